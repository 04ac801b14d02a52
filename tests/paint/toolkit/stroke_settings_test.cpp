/*
 * Checks how StrokeSettings::Setup turns a document rectangle and a parameter map into a working
 * rectangle and brush sizes, how relative amounts shift a percentage, and how ParameterCache tells
 * changed parameters from stored ones. The tests are tables of inputs and expected results.
 * Out-of-range parameter values are expected to act like the nearest end of their range.
 */
#include <gtest/gtest.h>

#include "paint/toolkit/parameter_cache.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"

namespace {

TEST(StrokeSettingsTest, WorkingRectangleFollowsTheDocument) {
  // Both sides shrink by the same factor while the left top corner stays: the ink case turns 2000
  // x 1500 at (100, 50) into 400 x 300 at the same corner. A small document keeps its size and is
  // not enlarged. The comics case has a height of 533.33, which becomes 533, and a zero width
  // passes through as zero.
  const struct { const char* name; double lo, hi; int size; Rect document; Rect work; } cases[] = {
      {"paint landscape", 0.00425, 0.051, 500, {0, 0, 3000, 2000}, {0, 0, 600, 400}},
      {"paint portrait", 0.00425, 0.051, 500, {0, 0, 2000, 3000}, {0, 0, 400, 600}},
      {"pastel wide", 0.00425, 0.034, 500, {0, 0, 10000, 5000}, {0, 0, 1000, 500}},
      {"paint small", 0.00425, 0.051, 500, {0, 0, 400, 300}, {0, 0, 400, 300}},
      {"ink offset", 0.00425, 0.02125, 400, {100, 50, 2100, 1550}, {100, 50, 500, 350}},
      {"comics", 0.0085, 0.0425, 400, {0, 0, 6000, 4000}, {0, 0, 800, 533}},
      {"empty", 0.00425, 0.051, 500, {0, 0, 0, 300}, {0, 0, 0, 300}},
  };
  ParameterMap params;
  params.insert(Code::PTbs, 25);
  params.insert(Code::RndS, 7);
  for (const auto& c : cases) {
    StrokeSettings s;
    StrokeSettings::Setup(s, params, c.lo, c.hi, c.size, c.document, 5.0f, true, 1.0);
    EXPECT_EQ(s.workRect, c.work) << c.name;
    EXPECT_EQ(s.seed, 7);
    EXPECT_TRUE(s.valid);
  }
}

TEST(StrokeSettingsTest, BrushSizesOfTheReferenceDocument) {
  ParameterMap params;
  params.insert(Code::PTbs, 25);
  StrokeSettings s;
  StrokeSettings::Setup(s, params, 0.00425, 0.051, 500, Rect(0, 0, 4000, 3000), 5.0f, false, 1.0);
  // The figures agree with a size 25 percent of the way from 0.00425 to 0.051, which is 0.0159375,
  // times the mean side of 3500. The working size is a fifth of it, as 4000 shrinks to 800.
  EXPECT_EQ(s.brushSize, 55.78125f);
  EXPECT_EQ(s.workBrushSize, 11.15625f);
  EXPECT_EQ(s.workRect, Rect(0, 0, 800, 600));
  EXPECT_FALSE(s.canvasEnabled);
  StrokeSettings::Setup(s, params, 0.00425, 0.051, 500, Rect(0, 0, 100, 100), 5.0f, true, 1.0);
  // The same proportion of a 100 pixel document would be about 1.6, so the 5.0 passed to Setup
  // acts as the lower limit.
  EXPECT_EQ(s.brushSize, 5.0f);
}

// A preset's brush size beyond the control paints as the control's end.
TEST(StrokeSettingsTest, BrushSizeIsHeldToTheControlsRange) {
  const struct { int value, heldTo; } cases[] = {{1000000000, 100}, {101, 100}, {-1000000000, 0}, {-1, 0}};
  for (const auto& c : cases) {
    StrokeSettings hostile, held;
    ParameterMap params;
    params.insert(Code::PTbs, c.value);
    StrokeSettings::Setup(hostile, params, 0.00425, 0.051, 500, Rect(0, 0, 4000, 3000), 5.0f, true, 1.0);
    // Replaces the value under the same key, which is why the first Setup has to run before this
    // line.
    params.insert(Code::PTbs, c.heldTo);
    StrokeSettings::Setup(held, params, 0.00425, 0.051, 500, Rect(0, 0, 4000, 3000), 5.0f, true, 1.0);
    EXPECT_EQ(hostile.brushSize, held.brushSize) << c.value;
    EXPECT_EQ(hostile.workBrushSize, held.workBrushSize) << c.value;
  }
}

TEST(RelativeAmountTest, MovesTowardTheEnds) {
  // A positive amount covers that share of the way to 100, a negative one that share of the way to
  // 0: 40 with 50 gives 40 + 30 = 70, and 40 with -50 gives 20. Base and amount are each held to
  // their range first, so huge values land on an end without overflow.
  const struct { int base, relative, result; } cases[] = {
      {100, 100, 100}, {0, -100, 0}, {50, 0, 50}, {30, 100, 100}, {30, -100, 0}, {40, 50, 70}, {40, -50, 20},
      {50, 1000000000, 100}, {50, -1000000000, 0}, {1000000000, 0, 100}, {-1000000000, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(AdjustPercentByRelative(c.base, c.relative), c.result) << c.base << " " << c.relative;
  EXPECT_FLOAT_EQ(AdjustFractionByRelative(0.4f, 0.5f), 0.7f);
  EXPECT_FLOAT_EQ(AdjustFractionByRelative(0.4f, -0.5f), 0.2f);
}

TEST(ParameterCacheTest, MatchesOnlyWhatWasStored) {
  ParameterCache cache;
  ParameterMap params;
  params.insert(Code::PTbs, 25);
  EXPECT_FALSE(cache.Matches(params));
  // With nothing stored yet, every lookup has to count as changed.
  EXPECT_TRUE(cache.HasChanged(params, Code::PTbs));
  cache.Store(params, 2.0);
  EXPECT_TRUE(cache.Matches(params));
  EXPECT_FALSE(cache.HasChanged(params, Code::PTbs));
  // Changing the caller's map after Store must not reach the cache, or the comparison would still
  // report a match.
  params.insert(Code::PTbs, 26);
  EXPECT_FALSE(cache.Matches(params));
  EXPECT_TRUE(cache.HasChanged(params, Code::PTbs));
  cache.Invalidate();
  EXPECT_TRUE(cache.invalid);
  EXPECT_EQ(cache.scale, 0.0);
}

}  // namespace
