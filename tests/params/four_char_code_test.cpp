/*
 * Checks how four-character codes pack into 32-bit integers, first character in the highest byte,
 * both at compile time and through a round trip back to text. It also checks that the list of
 * media codes is sorted and agrees with IsMediumCode.
 */
#include "params/four_char_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

static_assert(FourCC("FiMO") == 0x46694D4F);
// The space is part of the code and fills the low byte as 0x20.
static_assert(Code::Clr_ == 0x436C7220);
static_assert(FourCC('F', 'M', 'A', 'F') == Code::FMAF);

TEST(FourCharCodeTest, ConvertsToAndFromBigEndianIntegers) {
  struct Case { std::string text; int32_t value; };
  const Case cases[] = {
      {"FiMO", 1181306191},  // a preset file writes this keyid
      {"FMAF", 1179468102},
      {"PTbs", 1347707507},
      {"Clr ", 1131180576},  // trailing space
      {"CVp1", 1129738289},  // a digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FourCC(c.text[0], c.text[1], c.text[2], c.text[3]), c.value);
    EXPECT_EQ(std::string(FourCCToText(c.value).c_str()), c.text);
  }
}

TEST(FourCharCodeTest, MediaArePositiveAndAscending) {
  EXPECT_TRUE(std::is_sorted(Code::kMedia.begin(), Code::kMedia.end()));
  EXPECT_EQ(Code::kMedia.front(), Code::FiCO);
  EXPECT_EQ(Code::kMedia.back(), Code::FiWA);
  for (int32_t m : Code::kMedia) {
    EXPECT_GT(m, 0);
    EXPECT_TRUE(IsMediumCode(m));
  }
  // FMAF is a well-formed positive code, so being positive is not enough to count as a medium.
  EXPECT_FALSE(IsMediumCode(Code::FMAF));
  EXPECT_FALSE(IsMediumCode(0));
  EXPECT_FALSE(IsMediumCode(-1));
}

}  // namespace
