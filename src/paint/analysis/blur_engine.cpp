// The multirate blur engine: BlurPlan::Apply and its two rate-changing stages.
#include <algorithm>
#include <climits>
#include <type_traits>
#include <vector>

#include "paint/analysis/blur_direct.h"
#include "paint/analysis/blur_passes.h"
#include "paint/analysis/blur_plan.h"

namespace {

void Poll(AbortTester* abort) {
  if (abort) abort->ThrowIfAborted();
}

void Report(ProgressUpdateSink* progress, double fraction) {
  if (progress) progress->SetProgress(fraction);
}

// [from, to] of a parent that may be absent. The end maps to exactly `to` and
// nothing maps outside the range, so a chain of stages never steps back.
class StageRange final : public ProgressUpdateSink {
 public:
  StageRange(ProgressUpdateSink* parent, double from, double to)
      : parent_(parent), from_(from), to_(to) {}
  // Stages hold this object by its address, so it stays where it was made and must outlive the
  // stage it is passed to.
  StageRange(const StageRange&) = delete;
  StageRange& operator=(const StageRange&) = delete;

  // Without a parent the stage gets null and skips its reports, which is why SetProgress can use
  // parent_ unchecked. Ranges nest through this call.
  ProgressUpdateSink* Sink() { return parent_ ? this : nullptr; }
  void SetProgress(double fraction) override {
    // from + (to - from) * 1.0 can miss `to` by a rounding error, so the end is taken directly.
    double v = fraction >= 1.0 ? to_ : from_ + (to_ - from_) * fraction;
    // std::clamp needs its lower limit first, and the min and max keep that true even for a range
    // that runs downwards.
    v = std::clamp(v, std::min(from_, to_), std::max(from_, to_));
    parent_->SetProgress(v);
  }

 private:
  ProgressUpdateSink* parent_;
  double from_;
  double to_;
};

int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// The part of the image that can influence bounds. Per side it adds half the interpolation kernel,
// half the residual kernel and one spare reduced sample, scaled to full pixels, plus the radius of
// the decimation filter. A width of 4, a residual length of 11, a factor of 2 and a radius of 3
// give (2 + 5 + 1) * 2 + 3 = 19 pixels.
Rect BlurPlan::ProcessingRect(const Rect& imageRect) const {
  const int64_t dx = int64_t(interpX.Width() / 2 + residualX.length / 2 + 1) * preX.factor + preX.Radius();
  const int64_t dy = int64_t(interpY.Width() / 2 + residualY.length / 2 + 1) * preY.factor + preY.Radius();
  // The margins are added in 64 bits and clamped, so bounds near the limits of int do not wrap
  // around.
  const Rect grown(ClampToInt(bounds.left - dx), ClampToInt(bounds.top - dy),
                   ClampToInt(bounds.right + dx), ClampToInt(bounds.bottom + dy));
  return grown.Intersected(imageRect);
}

template <typename T>
void BlurPlan::ApplyRounded(SingleChannelImage<T>& image, AbortTester* abort,
                            ProgressUpdateSink* progress, double from, double to,
                            BlurRounding rounding) const {
  const Rect& ir = image.GetRect();
  // Progress still jumps to the end, so that a caller's range completes when there is no work.
  if (ir.IsEmpty() || preX.factor < 1 || preY.factor < 1) {
    // Every cost is 0 (or the plan was never built): nothing to split.
    Report(progress, to);
    return;
  }
  // Neither axis changes rate, so the fused sweep blurs the whole image and bounds plays no part.
  if (preX.factor == 1 && preY.factor == 1) {
    // The rounding is floor(v + 0.5) here whatever the caller asks.
    StageRange all(progress, from, to);
    BlurUndecimated(image, 1, residualX, residualY, edgeMode, abort, all.Sink());
    Report(progress, to);
    return;
  }
  const float fx = float(preX.factor);
  const float fy = float(preY.factor);
  const float area = float(ir.Area());
  // At least 1, so that total stays positive for a non-empty image and the divisions below are
  // defined.
  const float wx = float(std::max(1, interpX.Width()));
  const float wy = float(std::max(1, interpY.Width()));
  // The costs are taps times samples produced, and they only steer the progress split. With both
  // factors 2, decimation lengths 8, residual lengths 10 and interpolation widths 4, decimation
  // costs 6, filtering 5 and interpolation 6 times the area, so t1 lies 6/17 and t2 11/17 of the
  // way.
  const float decimation = float(preX.length) * (area / fx) + float(preY.length) * (area / fx / fy);
  const float filtering = float(residualX.length + residualY.length) * (area / fx / fy);
  const float total = wx * area + decimation + filtering + wy * (area / fx);
  const double t1 = from + double(decimation) / double(total) * (to - from);
  const double t2 = t1 + double(filtering) / double(total) * (to - from);

  StageRange first(progress, from, t1);
  StageRange second(progress, t1, t2);
  StageRange third(progress, t2, to);
  FloatPlanePtr reduced = Decimate(image, abort, first.Sink());
  // Both residual passes run over the same plane, so their kernel lengths alone divide the time:
  // 21 and 7 taps give q = 0.75.
  const double q = double(residualX.length) / double(residualX.length + residualY.length);
  {
    StageRange rows(second.Sink(), 0.0, q);
    FilterRows(*reduced, residualX, edgeMode, rows.Sink());
  }
  Poll(abort);
  {
    StageRange columns(second.Sink(), q, 1.0);
    FilterColumns(*reduced, residualY, edgeMode, columns.Sink());
  }
  Poll(abort);
  Interpolate(*reduced, image, abort, third.Sink(), rounding);
}

// Returns the plane that the residual filters then change in place. X is reduced first, so the Y
// stage has fewer columns to work on.
template <typename T>
FloatPlanePtr BlurPlan::Decimate(SingleChannelImage<T>& image, AbortTester* abort,
                                 ProgressUpdateSink* progress) const {
  const Rect& ir = image.GetRect();
  const Rect processing = ProcessingRect(ir);
  Poll(abort);
  FloatPlanePtr reduced;
  if (preX.factor >= 2) {
    const float rowArea = float(ir.Area()) / float(preX.factor);
    const float rowCost = float(preX.length) * rowArea;
    // The share of the X stage. With equal filter lengths and a Y factor of 2 the Y stage costs
    // half as much, so m is 2/3.
    const double m =
        double(rowCost) / double(float(preY.length) * rowArea / float(preY.factor) + rowCost);
    {
      StageRange rows(progress, 0.0, m);
      reduced = DecimateRows<T>(image, processing, preX, edgeMode, rows.Sink());
    }
    Poll(abort);
    if (preY.factor >= 2) {
      StageRange columns(progress, m, 1.0);
      // The X-reduced plane is released once the plane reduced along both axes has replaced it.
      reduced = DecimateColumns<float>(*reduced, processing, preY, edgeMode, columns.Sink());
    }
  } else if (preY.factor >= 2) {
    reduced = DecimateColumns<T>(image, processing, preY, edgeMode, progress);
  } else if (std::is_same_v<T, float> && image.pixelStride == 1) {
    // The residual passes then work on the image itself.
    reduced = std::make_shared<FloatPlane>(image.buffer.View(ir));
  } else {
    // A float copy of the whole image, since with no axis reduced the whole image is delivered.
    reduced = std::make_shared<FloatPlane>(ir);
    const ptrdiff_t stride = image.pixelStride;
    for (int y = ir.top; y < ir.bottom; ++y) {
      Report(progress, double(float(y - ir.top) / float(ir.Height())));
      const T* s = image.PixelAddress(ir.left, y);
      float* d = reduced->PixelAddress(ir.left, y);
      if (stride == 1) {
        for (int x = 0; x < ir.Width(); ++x) d[x] = float(s[x]);
      } else {
        for (int x = 0; x < ir.Width(); ++x, s += stride) d[x] = float(*s);
      }
    }
  }
  Report(progress, 1.0);
  Poll(abort);
  return reduced;
}

// Brings the filtered plane back to full rate and stores it in image. A reduced axis limits what
// is written to bounds; rounding applies to the step that writes the image.
template <typename T>
void BlurPlan::Interpolate(const FloatPlane& reduced, SingleChannelImage<T>& image,
                           AbortTester* abort, ProgressUpdateSink* progress,
                           BlurRounding rounding) const {
  Poll(abort);
  const Rect& ir = image.GetRect();
  const Rect written = bounds.Intersected(ir);
  const bool reducedX = preX.factor >= 2;
  const bool reducedY = preY.factor >= 2;
  if (reducedY && !reducedX) {
    InterpolateColumns(reduced, image, written, interpY, edgeMode, progress, rounding);
  } else if (reducedY) {
    // Only the rows of bounds are ever filled, so only they are allocated.
    const Rect& rr = reduced.GetRect();
    FloatPlane columns(Rect(rr.left, written.top, rr.right, written.bottom));
    {
      StageRange first(progress, 0.0, 0.5);
      // This intermediate result stays in float, so rounding happens once, in the row step below.
      // Doing the columns first keeps the plane at its reduced width.
      InterpolateColumns(reduced, columns, written, interpY, edgeMode, first.Sink());
    }
    Poll(abort);
    StageRange second(progress, 0.5, 1.0);
    InterpolateRows(columns, image, written, interpX, edgeMode, second.Sink(), rounding);
  } else if (reducedX) {
    InterpolateRows(reduced, image, written, interpX, edgeMode, progress, rounding);
  } else if (reduced.buffer.pixels != image.buffer.pixels) {
    // With no axis reduced, a separate plane is rounded back row by row. When Decimate returned a
    // view of the image, the filters have already left the result there and the pointer test skips
    // this copy.
    std::vector<int32_t> rounded;
    for (int y = ir.top; y < ir.bottom; ++y) {
      Report(progress, double(float(y - ir.top) / float(ir.Height())));
      StoreLine(reduced.PixelAddress(ir.left, y), ir.Width(), image.PixelAddress(ir.left, y),
                image.pixelStride, BlurRounding::kFloorHalfUp, rounded);
    }
  }
  Report(progress, 1.0);
  Poll(abort);
}

// Instantiates the three member templates for one sample type; a new type needs its own line
// below.
#define DAUBERY_BLUR_ENGINE(T)                                                               \
  template void BlurPlan::ApplyRounded<T>(SingleChannelImage<T>&, AbortTester*,              \
                                          ProgressUpdateSink*, double, double, BlurRounding) \
      const;                                                                                 \
  template FloatPlanePtr BlurPlan::Decimate<T>(SingleChannelImage<T>&, AbortTester*,         \
                                               ProgressUpdateSink*) const;                   \
  template void BlurPlan::Interpolate<T>(const FloatPlane&, SingleChannelImage<T>&,          \
                                         AbortTester*, ProgressUpdateSink*, BlurRounding)    \
      const;

DAUBERY_BLUR_ENGINE(float)
DAUBERY_BLUR_ENGINE(unsigned short)
DAUBERY_BLUR_ENGINE(unsigned char)
#undef DAUBERY_BLUR_ENGINE
