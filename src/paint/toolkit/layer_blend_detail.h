// The component scale, the truncating store and the per-row progress report
// of the layer blends (masked_blending.h, photorealism.h), so both keep one
// set of their shared conventions. Internal to the toolkit.
#pragma once

#include <cstdint>

#include "image/bit_depth.h"
#include "image/image.h"
#include "image/progress.h"

namespace layer_blend_detail {

template <typename T>
constexpr int64_t kFull = kChannelFull<T>;

// Truncates into 0..full; the comparison form sends NaN to 0.
template <typename T>
T ToComponent(double v) {
  constexpr double kTop = double(kFull<T>);
  return T(v > 0.0 ? (v < kTop ? v : kTop) : 0.0);
}

inline void ReportRow(ProgressUpdateSink* sink, const Rect& area, int y) {
  if (sink) sink->SetProgress(double(y + 1 - area.top) / double(area.Height()));
}

}  // namespace layer_blend_detail
