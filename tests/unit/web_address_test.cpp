#include "platform/WebAddress.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrel {
namespace {

struct EncodeCase {
  const char* what;
  std::string url;
  std::string encoded;
};

class EncodeBeyondAsciiCases : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeBeyondAsciiCases, EscapesEachByteBeyondAsciiAndNothingElse) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(EncodeBeyondAscii(c.url), c.encoded);
  // What the server reads is what the page sent.
  EXPECT_EQ(PercentDecoded(EncodeBeyondAscii(c.url)), PercentDecoded(c.url));
  EXPECT_EQ(EncodeBeyondAscii(EncodeBeyondAscii(c.url)), EncodeBeyondAscii(c.url));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeBeyondAsciiCases,
    testing::Values(
        EncodeCase{"Empty", "", ""},
        // Spaces, escapes and ASCII controls are the engine's to handle, as for any address.
        EncodeCase{"AsciiStaysAsItIs", "http://h/a b?x=%41&y=%zz#\x01\x7f",
                   "http://h/a b?x=%41&y=%zz#\x01\x7f"},
        EncodeCase{"TwoByteCharacter", "http://h/game?name=\xC3\xA9t\xC3\xA9",
                   "http://h/game?name=%C3%A9t%C3%A9"},
        EncodeCase{"ThreeByteCharacters", "http://h/\xE6\xB8\xB8\xE6\x88\x8F",
                   "http://h/%E6%B8%B8%E6%88%8F"},
        EncodeCase{"FourByteCharacter", "http://h/?\xF0\x9F\x8E\xAE", "http://h/?%F0%9F%8E%AE"},
        // Not UTF-8, still each byte as it stands: the server gets the bytes the page sent.
        EncodeCase{"BytesThatAreNoCharacter", "\x80\xFF%\xC3", "%80%FF%%C3"},
        EncodeCase{"NulStays", std::string("a\0\xE9", 3), std::string("a\0%E9", 5)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PercentDecoded, DecodesWellFormedEscapesAndLeavesTheRest) {
  EXPECT_EQ(PercentDecoded("a%20b%e9%C3%A9"), "a b\xE9\xC3\xA9");
  EXPECT_EQ(PercentDecoded("100%25%zz%4"), "100%%zz%4");
  EXPECT_EQ(PercentDecoded("%%41%"), "%A%");
}

}  // namespace
}  // namespace tavrel
