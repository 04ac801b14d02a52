#include <gtest/gtest.h>

#include <vector>

#include "media/common/stroke_costs.h"

namespace {

BrushDab Dab(float x, float y, float width, float dx, float dy) {
  BrushDab dab;
  dab.x = x, dab.y = y, dab.width = width, dab.dx = dx, dab.dy = dy;
  return dab;
}

CurveStroke Curve(double width, std::vector<PointD> points) {
  CurveStroke curve;
  curve.width = width;
  curve.points = std::move(points);
  return curve;
}

// Working pixels twice the image's, the image offset by (100, 0).
WorkToImageTransformF HalfDabs() {
  WorkToImageTransformF t;
  t.imageX = 100.0f, t.scaleX = t.scaleY = 0.5f;
  return t;
}
WorkToImageTransform HalfCurves() {
  WorkToImageTransform t;
  t.imageX = 100.0, t.scaleX = t.scaleY = 0.5;
  return t;
}

TEST(StrokeCostsTest, DabsWeighTheirSweptAreaAtTheirMiddle) {
  // In image pixels: width w, length l as the chord's estimate; cost w (l + w).
  const struct { BrushDab dab; Rect at; double cost; } cases[] = {
      {Dab(20, 20, 8, 0, 0), {110, 10, 111, 11}, 4.0 * 4.0},                // a round dab
      {Dab(20, 20, 4, 40, 0), {120, 10, 121, 11}, 2.0 * (20.0 + 2.0)},      // middle 10 right of its start
      {Dab(20, 20, 4, 40, 20), {120, 15, 121, 16}, 2.0 * (25.0 + 2.0)},     // 20 + 10 / 2
      {Dab(20, 20, 4, -20, -40), {105, 0, 106, 1}, 2.0 * (25.0 + 2.0)},
  };
  for (const auto& c : cases) {
    PieceCostMap map(Rect(0, 0, 400, 400), 1);
    AddDabCosts(map, std::vector<BrushDab>{c.dab}, HalfDabs());
    EXPECT_DOUBLE_EQ(map.CostOf(c.at), c.cost) << c.at.left << " " << c.at.top;
    EXPECT_DOUBLE_EQ(map.CostOf(Rect(0, 0, 400, 400)), c.cost);
  }
}

TEST(StrokeCostsTest, CurvesWeighEachSegmentAtItsChordsMiddle) {
  // Two segments in image pixels: (100, 0) -> (140, 0) -> (140, 30); width 2.
  // The first adds the round start.
  const CurveStroke curve = Curve(4.0, {{0, 0}, {20, 10}, {60, -10}, {80, 0}, {90, 20}, {70, 40}, {80, 60}});
  PieceCostMap map(Rect(0, 0, 400, 400), 1);
  AddCurveCosts(map, std::vector<CurveStroke>{curve}, HalfCurves());
  EXPECT_DOUBLE_EQ(map.CostOf(Rect(120, 0, 121, 1)), 2.0 * (40.0 + 2.0));
  EXPECT_DOUBLE_EQ(map.CostOf(Rect(140, 15, 141, 16)), 2.0 * 30.0);
  EXPECT_DOUBLE_EQ(map.CostOf(Rect(0, 0, 400, 400)), 2.0 * (40.0 + 2.0) + 2.0 * 30.0);
  // A curve of a single point is a round mark; none at all adds nothing.
  PieceCostMap dots(Rect(0, 0, 400, 400), 1);
  AddCurveCosts(dots, std::vector<CurveStroke>{Curve(4.0, {{10, 10}}), Curve(4.0, {})}, HalfCurves());
  EXPECT_DOUBLE_EQ(dots.CostOf(Rect(105, 5, 106, 6)), 4.0);
  EXPECT_DOUBLE_EQ(dots.CostOf(Rect(0, 0, 400, 400)), 4.0);
}

TEST(StrokeCostsTest, LongListsAreSampledToTheSameTotal) {
  // Equal dabs: a sample standing for those it skips keeps the total, and
  // the share of each half of the picture, close to the whole list's.
  for (const size_t count : {size_t(1000), size_t(50000), size_t(123457)}) {
    std::vector<BrushDab> dabs;
    size_t upper = 0;  // dabs above y = 200 in the image
    for (size_t i = 0; i < count; ++i) {
      dabs.push_back(Dab(float(i % 400) * 2.0f, float(i % 397) * 2.0f, 2, 0, 0));
      upper += i % 397 < 200 ? 1 : 0;
    }
    PieceCostMap map(Rect(0, 0, 500, 400), 10);
    AddDabCosts(map, dabs, HalfDabs());
    const double total = map.CostOf(Rect(0, 0, 500, 400));
    EXPECT_DOUBLE_EQ(total, double(count)) << count;
    EXPECT_NEAR(map.CostOf(Rect(0, 0, 500, 200)) / total, double(upper) / double(count), 0.01) << count;
  }
}

TEST(StrokeCostsTest, PlansAddEveryListTheyHold) {
  BrushStrokePlan plan;
  plan.fillStrokes = {Dab(20, 20, 8, 0, 0)};
  plan.edgeStrokes = {Curve(4.0, {{40, 40}})};
  plan.layerFillStrokes = {{}, {Dab(60, 60, 8, 0, 0)}};
  plan.layerEdgeStrokes = {{Curve(4.0, {{80, 80}})}};
  PieceCostMap map(Rect(0, 0, 400, 400), 1);
  AddPlanCosts(map, plan, HalfDabs(), HalfCurves());
  const struct { Rect at; double cost; } cases[] = {
      {{110, 10, 111, 11}, 16.0}, {{120, 20, 121, 21}, 4.0}, {{130, 30, 131, 31}, 16.0}, {{140, 40, 141, 41}, 4.0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(map.CostOf(c.at), c.cost) << c.at.left;
  EXPECT_DOUBLE_EQ(map.CostOf(Rect(0, 0, 400, 400)), 40.0);
}

}  // namespace
