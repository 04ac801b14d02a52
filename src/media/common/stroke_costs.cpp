#include "media/common/stroke_costs.h"

#include <algorithm>
#include <cmath>

namespace {

// Within 12 % of the length, without a square root: the order of the pieces
// needs no more.
double ChordLength(double dx, double dy) {
  const double a = std::fabs(dx), b = std::fabs(dy);
  return a > b ? a + 0.5 * b : b + 0.5 * a;
}

// A long list by an even sample of its strokes, each standing for those
// it skips: the sums serve only to rank pieces, and the tile stage waits on
// them.
constexpr size_t kMostSampled = 8192;

template <class Stroke, class AddOne>
void AddSampled(const std::vector<Stroke>& strokes, const AddOne& add) {
  const size_t stride = (strokes.size() + kMostSampled - 1) / kMostSampled;
  if (stride == 0) return;
  for (size_t i = 0; i < strokes.size(); i += stride) add(strokes[i], double(std::min(stride, strokes.size() - i)));
}

}  // namespace

void AddDabCosts(PieceCostMap& map, const std::vector<BrushDab>& dabs, const WorkToImageTransformF& t) {
  const double sx = std::fabs(double(t.scaleX)), sy = std::fabs(double(t.scaleY));
  const double widthScale = 0.5 * (sx + sy);
  AddSampled(dabs, [&](const BrushDab& dab, double count) {
    const double width = double(dab.width) * widthScale;
    const double length = ChordLength(double(dab.dx) * sx, double(dab.dy) * sy);
    const PointF middle = t.Map(PointF{dab.x + 0.5f * dab.dx, dab.y + 0.5f * dab.dy});
    map.Add(double(middle.x), double(middle.y), count * width * (length + width));
  });
}

void AddCurveCosts(PieceCostMap& map, const std::vector<CurveStroke>& curves, const WorkToImageTransform& t) {
  const double widthScale = 0.5 * (std::fabs(t.scaleX) + std::fabs(t.scaleY));
  AddSampled(curves, [&](const CurveStroke& curve, double count) {
    const std::vector<PointD>& points = curve.points;
    if (points.empty()) return;
    const double width = curve.width * widthScale;
    const double weight = count * width;
    const size_t segments = points.size() >= 4 ? (points.size() - 1) / 3 : 0;
    PointD from = t.Map(points.front());
    if (segments == 0) map.Add(from.x, from.y, weight * width);
    // Each segment by its chord, at the chord's middle; the start adds the
    // round end.
    for (size_t s = 0; s < segments; ++s) {
      const PointD to = t.Map(points[3 * s + 3]);
      const double cap = s == 0 ? width : 0.0;
      map.Add(0.5 * (from.x + to.x), 0.5 * (from.y + to.y), weight * (ChordLength(to.x - from.x, to.y - from.y) + cap));
      from = to;
    }
  });
}

void AddDabCosts(PieceCostMap& map, const std::vector<std::vector<BrushDab>>& lists, const WorkToImageTransformF& t) {
  for (const std::vector<BrushDab>& dabs : lists) AddDabCosts(map, dabs, t);
}

void AddCurveCosts(PieceCostMap& map, const std::vector<std::vector<CurveStroke>>& lists,
                   const WorkToImageTransform& t) {
  for (const std::vector<CurveStroke>& curves : lists) AddCurveCosts(map, curves, t);
}

void AddPlanCosts(PieceCostMap& map, const BrushStrokePlan& plan, const WorkToImageTransformF& dabs,
                  const WorkToImageTransform& curves) {
  AddDabCosts(map, plan.fillStrokes, dabs);
  AddCurveCosts(map, plan.edgeStrokes, curves);
  AddDabCosts(map, plan.layerFillStrokes, dabs);
  AddCurveCosts(map, plan.layerEdgeStrokes, curves);
}
