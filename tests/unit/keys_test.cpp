#include "platform/Keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavrel {
namespace {

// X keysyms, as X11/keysymdef.h numbers them.
constexpr std::uint32_t kKeysym_n = 0x006E;
constexpr std::uint32_t kKeysym_N = 0x004E;
constexpr std::uint32_t kKeysym_7 = 0x0037;
constexpr std::uint32_t kKeysym_ampersand = 0x0026;
constexpr std::uint32_t kKeysym_Cyrillic_te = 0x06D4;
constexpr std::uint32_t kKeysym_F5 = 0xFFC2;
constexpr std::uint32_t kKeysym_F12 = 0xFFC9;
constexpr std::uint32_t kKeysym_KP_3 = 0xFFB3;
constexpr std::uint32_t kKeysym_Return = 0xFF0D;
constexpr std::uint32_t kKeysym_KP_Enter = 0xFF8D;
constexpr std::uint32_t kKeysym_Control_R = 0xFFE4;
constexpr std::uint32_t kKeysym_ISO_Left_Tab = 0xFE20;
constexpr std::uint32_t kKeysym_KP_Left = 0xFF96;
constexpr std::uint32_t kKeysym_Delete = 0xFFFF;
constexpr std::uint32_t kKeysym_eacute = 0x00E9;
constexpr std::uint32_t kKeysym_2 = 0x0032;
constexpr std::uint32_t kKeysym_at = 0x0040;

TEST(Keys, EachKeysymHasTheCodeTheFormsTest) {
  struct Case {
    std::uint32_t Keysym;
    int Code;
  };
  const Case cases[] = {
      {kKeysym_n, 'N'},
      {kKeysym_N, 'N'},
      {kKeysym_7, '7'},
      {kKeysym_F5, VK_F5},
      {kKeysym_F12, 0x7B},
      {kKeysym_KP_3, VK_NUMPAD0 + 3},
      {kKeysym_Return, VK_RETURN},
      {kKeysym_KP_Enter, VK_RETURN},
      {kKeysym_Control_R, VK_CONTROL},
      {kKeysym_ISO_Left_Tab, VK_TAB},
      {kKeysym_KP_Left, VK_LEFT},
      {kKeysym_Delete, VK_DELETE},
      {kKeysym_ampersand, 0},  // a sign, not a key
      {kKeysym_eacute, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOfKeysym(c.Keysym), c.Code) << std::hex << c.Keysym;
  }
}

TEST(Keys, AKeyTheTableDoesNotNameTakesItsLatinLetterOrDigit) {
  struct Case {
    const char* Name;
    std::uint32_t Keysym;
    std::vector<std::uint32_t> OnKey;
    int Code;
  };
  const Case cases[] = {
      {"a shifted digit is its digit key", kKeysym_ampersand, {kKeysym_7, kKeysym_ampersand}, '7'},
      {"another layout's letter is the key's Latin letter",
       kKeysym_Cyrillic_te,
       {kKeysym_n, kKeysym_N, kKeysym_Cyrillic_te},
       'N'},
      {"the first letter or digit on the key counts",
       kKeysym_at,
       {kKeysym_eacute, kKeysym_2, kKeysym_at},
       '2'},
      {"a named key keeps its own code", kKeysym_F5, {kKeysym_n}, VK_F5},
      {"a key with no letter or digit has none", kKeysym_eacute, {kKeysym_eacute}, 0},
      {"a key the map does not know has none", kKeysym_at, {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyOfKey(c.Keysym, c.OnKey), c.Code) << c.Name;
  }
}

}  // namespace
}  // namespace tavrel
