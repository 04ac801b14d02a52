// What makes oil paint a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <memory>
#include <vector>

#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "media/paint/paint_brush_files.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class PaintStrokeRenderer;

template <typename T>
class PaintPipelineData : public BrushPipelineData<T, PaintStrokeRenderer> {};

struct PaintTraits {
  static constexpr int kCode = Code::FiOP;
  template <typename T>
  using Data = PaintPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.00425, 0.051, 500, 5.0f, 0.009f, 0.1f, 3.0f, 0.12f, 0.0f};
  // Fill strokes narrow over eyes, nostrils and lips: at a bold brush the
  // skin's strokes otherwise paint them into faint smudges.
  static constexpr bool kFillNarrowsOverDetail = true;
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
    return AreaStrokeMargin(kStrokes, s, params, scale);
  }

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kColor, true, ReliefSource::kPaperAndHeights, 0, ReliefShading::kPaperAndPaint,
      CanvasLightening::kNone, {0.03f, true, 0.5f, 1.0f, true, 1.2, Code::CVpa, false}, kBrushMediaPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return PaintBrushFiles(); }
};
