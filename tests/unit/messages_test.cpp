/*
 * Checks how PointParam packs a screen point into one message parameter, with x in the low 16 bits
 * and y in the 16 above them. The cases cover negative coordinates, fractions, values too large
 * for a word, infinities and NaN.
 */
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace tavrel {
namespace {

// The expected words are raw bit patterns. For example, x = -300.5 loses its fraction toward zero
// and becomes -300, which as a 16-bit word is 65536 - 300 = 65236, or 0xFED4.
struct PointCase {
  const char* what;
  double x;
  double y;
  std::uint16_t low;
  std::uint16_t high;
};

class PointParamWords : public testing::TestWithParam<PointCase> {};

TEST_P(PointParamWords, HoldTheSignedScreenPoint) {
  const PointCase& c = GetParam();
  const std::intptr_t param = PointParam(c.x, c.y);
  EXPECT_EQ(param & 0xFFFF, c.low);
  // On 32-bit Windows the parameter is 32 bits wide: a negative y makes it negative.
  EXPECT_EQ((param >> 16) & 0xFFFF, c.high);
  // Read back as a window reads a point: signed words.
  EXPECT_EQ(static_cast<std::int16_t>(param & 0xFFFF), static_cast<std::int16_t>(c.low));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Values beyond a signed word are held at its ends, so 1e10 gives 0x7FFF, and NaN gives 0. The
// what text becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointParamWords,
    testing::Values(PointCase{"Origin", 0, 0, 0, 0}, PointCase{"Primary", 300, 200, 300, 200},
                    PointCase{"LeftAndAbove", -300.5, -20, 0xFED4, 0xFFEC},
                    PointCase{"FractionsTowardZero", 0.9, -0.9, 0, 0},
                    PointCase{"WordEdges", 32767, -32768, 0x7FFF, 0x8000},
                    PointCase{"BeyondTheWords", 1e10, -1e10, 0x7FFF, 0x8000},
                    PointCase{"Infinite", kInfinity, -kInfinity, 0x7FFF, 0x8000},
                    PointCase{"NotANumber", kNaN, 5, 0, 5}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tavrel
