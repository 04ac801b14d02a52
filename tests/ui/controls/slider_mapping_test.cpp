#include "ui/controls/slider_mapping.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Integer mode, 0..100 on a 0..100 slider, the default 20 at half the travel.
SliderScale KneeHalfDefault20() { return {0, 100, 0, 100, 0.5, 20}; }

struct PositionCase {
  double position;
  double value;
};

TEST(SliderMappingTest, KneePutsTheDefaultAtItsFractionOfTheTravel) {
  const SliderScale scale = KneeHalfDefault20();
  // Lower piece: 0..50 covers 0..20 (0.4 per position); upper: 50..100
  // covers 20..100 (1.6 per position).
  const PositionCase cases[] = {{0, 0}, {25, 10}, {50, 20}, {75, 60}, {100, 100}};
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_DOUBLE_EQ(SliderValueOfPosition(scale, int(c.position)), c.value);
    EXPECT_EQ(SliderPositionOfValue(scale, c.value), int(c.position));
  }
}

TEST(SliderMappingTest, PositionsAreTruncatedAndValuesClamped) {
  const SliderScale linear{0, 100, 0, 100, 0, 0};
  const SliderScale symmetric{-100, 100, -100, 100, 0, 0};
  const SliderScale real{0, 1000, 0, 2.5, 0, 0};
  struct Case {
    SliderScale scale;
    double value;
    int position;
  } const cases[] = {
      {linear, 33.9, 33},         // truncated, not rounded
      {linear, 250, 100},         // clamped to the range
      {linear, -5, 0},
      {linear, std::nan(""), 0},  // not a number counts as 0
      {symmetric, -37.5, -37},    // truncated toward zero
      {symmetric, std::nan(""), 0},
      {real, 1.25, 500},          // real mode runs the slider 0..1000
      {KneeHalfDefault20(), 19.99, 49},
      {KneeHalfDefault20(), 20.01, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SliderPositionOfValue(c.scale, c.value), c.position);
  }
  EXPECT_DOUBLE_EQ(SliderValueOfPosition(real, 400), 1.0);
  EXPECT_DOUBLE_EQ(SliderValueOfPosition(linear, 130), 100.0);
  EXPECT_DOUBLE_EQ(SliderValueOfPosition(symmetric, -130), -100.0);
}

TEST(SliderMappingTest, EmptyPiecesGiveTheMinimum) {
  // Default at the minimum: the lower piece of the position mapping is 0/0.
  const SliderScale defaultAtMinimum{0, 100, 10, 100, 0.5, 10};
  EXPECT_EQ(SliderPositionOfValue(defaultAtMinimum, 10), 0);
  EXPECT_EQ(SliderPositionOfValue(defaultAtMinimum, 55), 75);

  // A range of zero width.
  const SliderScale flat{5, 5, 5, 5, 0, 5};
  EXPECT_EQ(SliderPositionOfValue(flat, 5), 5);
  EXPECT_DOUBLE_EQ(SliderValueOfPosition(flat, 5), 5.0);

  // A knee that truncates to the slider minimum (0.004 x 100 = 0.4 -> 0):
  // the lower piece is empty and its one position gives the minimum.
  const SliderScale tinyKnee{0, 100, 0, 100, 0.004, 20};
  EXPECT_DOUBLE_EQ(SliderValueOfPosition(tinyKnee, 0), 0.0);
  EXPECT_DOUBLE_EQ(SliderValueOfPosition(tinyKnee, 50), 60.0);

  // A knee that is not a number is one linear piece.
  const SliderScale nanKnee{0, 100, 0, 100, std::nan(""), 20};
  EXPECT_EQ(SliderPositionOfValue(nanKnee, 40), 40);
  EXPECT_DOUBLE_EQ(SliderValueOfPosition(nanKnee, 40), 40.0);
}

TEST(SliderMappingTest, UndoNeedsMoreThanAFiftiethOfTheRange) {
  struct Case {
    int minimum, maximum, press, release;
    bool undo;
  } const cases[] = {
      {0, 100, 50, 52, false},  // 100 / 50 = 2: two positions are not enough
      {0, 100, 50, 53, true},
      {0, 100, 50, 47, true},   // either direction
      {-100, 100, 0, 4, false}, // 200 / 50 = 4
      {-100, 100, 0, -5, true},
      {0, 1000, 500, 520, false},  // real mode: 20 positions
      {0, 1000, 500, 521, true},
      {0, 30, 10, 11, true},    // 30 / 50 = 0: any move counts
      {0, 30, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " " << c.press << "->" << c.release);
    EXPECT_EQ(SliderMoveIsUndoStep(c.press, c.release, c.minimum, c.maximum), c.undo);
  }
}

TEST(SliderMappingTest, RoundsHalvesUpward) {
  EXPECT_EQ(RoundHalfUp(2.5), 3);
  EXPECT_EQ(RoundHalfUp(-2.5), -2);
  EXPECT_EQ(RoundHalfUp(2.49), 2);
  EXPECT_EQ(RoundHalfUp(1e12), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundHalfUp(std::nan("")), 0);
}

}  // namespace
