// What makes pointillism a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <memory>
#include <vector>

#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "media/pointillism/pointillism_brush_files.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class PointillismStrokeRenderer;

template <typename T>
class PointillismPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<PointillismStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  WorkingImagePtr smoothedImage;
  WordFieldPtr luminanceField;
  ByteFieldPtr detailMap;
  FloatFieldPtr orientationStrength;
  FloatFieldPtr auxiliaryField;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;
  ParameterCache strokeCache;
};

struct PointillismTraits {
  static constexpr int kCode = Code::FiPO;
  template <typename T>
  using Data = PointillismPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.0085, 0.0255, 400, 5.0f, 0.025f, 0.5f, 2.0f, 0.15f, 0.0f};
  // Dots reach about 1.1 sizes from their centre, well inside the stroke
  // length; the pixel is for the rounding of their corners.
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
    return AreaStrokeMargin(kStrokes, s, params, scale) + 1.0f;
  }

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kColor, true, ReliefSource::kPaperAndHeights, 0, ReliefShading::kPaperAndPaint,
      CanvasLightening::kNone, {0.1f, true, 0.5f, 1.0f, true, 1.2, Code::CVpa, false}, kBrushMediaPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return PointillismBrushFiles(); }
};
