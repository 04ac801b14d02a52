/*
 * Checks the number and token helpers of the mask text format, in which unreadable numbers become
 * 0, numbers too large for their type are held to its limits, and empty tokens count.
 */
#include "masks/mask_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using mask_text::FormatFloat;
using mask_text::ReadFloat;
using mask_text::ReadInt;

// The whole token must be a decimal integer, so "2.5" and "9-9" give 0, not the digits before the
// stray character.
TEST(MaskTextTest, ReadInt) {
  const struct { const char* token; int value; } cases[] = {
      {"0", 0}, {"-3", -3}, {"+12", 12}, {"1111847785", 1111847785},
      {"", 0}, {"abc", 0}, {"2.5", 0}, {"0x10", 0}, {"1e3", 0},
      {"2147483648", std::numeric_limits<int>::max()},
      {"-2147483649", std::numeric_limits<int>::min()},
      {"99999999999999999999999999", std::numeric_limits<int>::max()},
      {"-99999999999999999999999999", std::numeric_limits<int>::min()},
      {"-", 0}, {"9-9", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadInt(QString::fromLatin1(c.token)), c.value) << c.token;
}

// Overflow and infinity are kept apart: "1e39" exceeds float and "1e400" even double, and both
// become the largest float, while the word "inf" gives 0.
TEST(MaskTextTest, ReadFloat) {
  constexpr float kMax = std::numeric_limits<float>::max();
  const struct { const char* token; float value; } cases[] = {
      {"0.25", 0.25f}, {"-1", -1.0f}, {"1e-05", 1e-5f}, {"3", 3.0f},
      {"", 0.0f}, {"x", 0.0f}, {"1,5", 0.0f}, {"nan", 0.0f}, {"inf", 0.0f}, {"-inf", 0.0f},
      {"1e39", kMax}, {"-1e39", -kMax}, {"1e400", kMax}, {"-1e400", -kMax}, {"1e-400", 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadFloat(QString::fromLatin1(c.token)), c.value) << c.token;
}

// Six significant digits shorten some values: 123456789 is written as 1.23457e+08 and does not
// read back exactly.
TEST(MaskTextTest, FormatFloatIsShortestOfSixDigits) {
  const struct { float value; const char* text; } cases[] = {
      {0.4f, "0.4"}, {0.3125f, "0.3125"}, {-1.0f, "-1"}, {0.0f, "0"},
      {1e-5f, "1e-05"}, {123456789.0f, "1.23457e+08"}, {1.0f / 3.0f, "0.333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text);
}

TEST(MaskTextTest, TextTokensKeepEmptyTokens) {
  const QString text = QStringLiteral("a  b ");
  mask_text::TextTokens tokens(text);
  // Three blanks separate four tokens: "a", an empty one, "b" and an empty one after the final
  // blank. Since taking past the end also gives an empty string, Remaining is what tells the two
  // apart.
  EXPECT_EQ(tokens.Remaining(), 4);
  EXPECT_EQ(tokens.Take(), "a");
  EXPECT_EQ(tokens.Take(), "");
  EXPECT_EQ(tokens.Take(), "b");
  EXPECT_EQ(tokens.Take(), "");
  EXPECT_EQ(tokens.Remaining(), 0);
  EXPECT_EQ(tokens.Take(), "");
}

}  // namespace
