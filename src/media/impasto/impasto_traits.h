// What makes impasto a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <memory>
#include <vector>

#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "media/impasto/impasto_brush_files.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class ImpastoStrokeRenderer;

template <typename T>
class ImpastoPipelineData : public BrushPipelineData<T, ImpastoStrokeRenderer> {};

struct ImpastoTraits {
  static constexpr int kCode = Code::FiIM;
  template <typename T>
  using Data = ImpastoPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.00425, 0.034, 400, 6.0f, 0.008f, 0.2f, 3.5f, 0.15f, 0.0f};
  static constexpr bool kFillNarrowsOverDetail = true;
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
    return AreaStrokeMargin(kStrokes, s, params, scale);
  }

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kColor, true, ReliefSource::kPaintField, 1, ReliefShading::kShaded,
      CanvasLightening::kNone, {0.1f, true, 1.0f, 1.0f, true, 1.1, Code::CVpa, false}, kBrushMediaPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return ImpastoBrushFiles(); }
};
