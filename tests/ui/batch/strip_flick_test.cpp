// The strip's drag arithmetic: click slop, the pull past the ends, the
// flick's speed, distance and animation, the height drag and the least
// preferred height.
#include "ui/batch/strip_flick.h"

#include <gtest/gtest.h>

namespace {

using Samples = std::vector<StripDragSample>;

TEST(StripDragTest, TenPixelsIsAClickElevenADrag) {
  struct Case {
    int delta;
    bool drag;
  } const cases[] = {{0, false}, {10, false}, {-10, false}, {11, true}, {-11, true}};
  for (const Case& c : cases) EXPECT_EQ(StripDrag::IsDragDelta(c.delta), c.drag) << c.delta;
}

TEST(StripDragTest, PastAnEndTheViewMovesAThirdAsFar) {
  struct Case {
    int64_t value;
    int expected;
  } const cases[] = {
      {500, 500},    // inside: unchanged
      {0, 0},        // on the limits
      {1000, 1000},
      {-90, -30},    // a 90 px pull before the start shows 30 px
      {-91, -30},    // toward zero
      {-2, 0},
      {1092, 1030},  // 92 past the end shows 30
      {1100, 1033},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripDrag::ResistedScrollValue(c.value, 0, 1000), c.expected) << c.value;
}

TEST(StripDragTest, FlickVelocityFromTheSamples) {
  const Samples drag = {{200, 0}, {150, 20}, {100, 40}};
  struct Case {
    const char* what;
    Samples samples;
    int64_t releaseMs;
    double velocity;
  } const cases[] = {
      // Last two 20 ms apart: measured over the whole drag, -100 px / 40 ms.
      {"steady drag", drag, 50, -2.5},
      {"release 100 ms after the last move", drag, 140, -2.5},
      {"release 101 ms after the last move", drag, 141, 0.0},
      // Last two 60 ms apart: measured over them alone, -60 px / 60 ms.
      {"slow last move", {{0, 0}, {100, 10}, {40, 70}}, 70, -1.0},
      {"one sample", {{100, 0}}, 0, 0.0},
      {"no time between samples", {{100, 5}, {200, 5}}, 5, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(StripDrag::FlickVelocity(c.samples, c.releaseMs), c.velocity) << c.what;
}

TEST(StripDragTest, FlickDistanceIsAQuarterOfTheSpeedOverTheAnimation) {
  EXPECT_EQ(StripDrag::FlickDistance(-2.5, 500), -312);  // floor(-312.5 + 0.5)
  EXPECT_EQ(StripDrag::FlickDistance(2.5, 500), 313);
  EXPECT_EQ(StripDrag::FlickDistance(0.0, 500), 0);
}

TEST(StripDragTest, FlickGlides) {
  const Samples leftward = {{200, 0}, {150, 20}, {100, 40}};
  const Samples overDrag = {{0, 0}, {90, 30}};
  struct Case {
    const char* what;
    Samples samples;
    int64_t releaseMs;
    int scrollValue;
    StripScrollGlide expected;
  } const cases[] = {
      {"glides 312 px toward the later items", leftward, 50, 100,
       {100, 412, 500, QEasingCurve::OutCubic}},
      // 900 + 312 lies past the end 1000: resisted to 1070, clamped, overshoots.
      {"flick into the end", leftward, 50, 900, {900, 1000, 500, QEasingCurve::OutBack}},
      // A 90 px pull showed 30 px before the start; a late release springs back.
      {"late release past the start", overDrag, 200, -30, {-30, 0, 250, QEasingCurve::OutBack}},
      {"late release inside", overDrag, 200, 300, {300, 300, 500, QEasingCurve::OutCubic}},
  };
  for (const Case& c : cases) {
    const StripScrollGlide glide =
        StripDrag::PlanFlick(c.samples, c.releaseMs, c.scrollValue, 0, 1000, 500);
    EXPECT_EQ(glide.from, c.expected.from) << c.what;
    EXPECT_EQ(glide.to, c.expected.to) << c.what;
    EXPECT_EQ(glide.durationMs, c.expected.durationMs) << c.what;
    EXPECT_EQ(glide.curve, c.expected.curve) << c.what;
  }
}

TEST(StripDragTest, HeightDragKeepsWithinTheLimits) {
  struct Case {
    const char* what;
    int globalY;
    int maximumHeight;
    int expected;
  } const cases[] = {
      {"40 px up from 120", 460, 1000, 160},
      {"capped by the maximum", 460, 150, 150},
      {"40 px down", 540, 1000, 100},  // raised to the minimum 100
      {"no move", 500, 1000, 120},
      // The minimum wins over a smaller maximum.
      {"maximum below minimum", 460, 80, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripDrag::HeightDragHeight(120, 500, c.globalY, 100, c.maximumHeight), c.expected)
        << c.what;
}

TEST(StripDragTest, PreferredHeightIsAtLeastFifty) {
  EXPECT_EQ(StripDrag::DefaultPreferredHeight(1080), 108);
  EXPECT_EQ(StripDrag::DefaultPreferredHeight(1085), 108);  // truncated
  struct Case {
    int stored;
    int expected;
  } const cases[] = {{0, 50}, {30, 50}, {50, 50}, {51, 51}, {200, 200}, {-5, 50}};
  for (const Case& c : cases)
    EXPECT_EQ(StripDrag::RaisedPreferredHeight(c.stored), c.expected) << c.stored;
}

}  // namespace
