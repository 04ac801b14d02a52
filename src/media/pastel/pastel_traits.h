// What makes pastel a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <memory>
#include <vector>

#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "media/pastel/pastel_brush_files.h"
#include "paint/toolkit/fill_strokes.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class PastelStrokeRenderer;

template <typename T>
class PastelPipelineData : public BrushPipelineData<T, PastelStrokeRenderer> {};

struct PastelTraits {
  static constexpr int kCode = Code::FiPA;
  template <typename T>
  using Data = PastelPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.00425, 0.034, 500, 5.0f, 0.008f, 0.2f, 3.0f, 0.12f, 0.0f};
  // Fill strokes narrow over eyes and other small features.
  static constexpr bool kFillNarrowsOverDetail = true;
  // Chalk covers thinly: strokes that ran only ahead of their seeds left a
  // band behind every colour change where few of them lay, and a toned
  // paper showed through it as grey marks.
  static constexpr FillStrokeReach kFillReach = FillStrokeReach::kAboutSeed;
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
    return AreaStrokeMargin(kStrokes, s, params, scale);
  }

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kColor, true, ReliefSource::kPaintField, 0, ReliefShading::kHighlight,
      CanvasLightening::kNone, {0.05f, false, 0.5f, 0.5f, true, 1.0, Code::CVpa, false}, kBrushMediaPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return PastelBrushFiles(); }
};
