// What makes colour pencil a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <memory>
#include <vector>

#include "media/colorpencil/color_pencil_brush_files.h"
#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class ColorPencilStrokeRenderer;

template <typename T>
class ColorPencilPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  ParameterCache strokeCache;
  std::shared_ptr<ColorPencilStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  WorkingImagePtr smoothedImage;
  WordFieldPtr luminanceField;
  ByteFieldPtr detailMap;
  FloatFieldPtr orientationStrength;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;
};

struct ColorPencilTraits {
  static constexpr int kCode = Code::FiCP;
  // Finer than this, thumbnails are rendered larger and reduced: strokes
  // much thinner than a pixel darken it more than their area would.
  static constexpr double kFinestFaithfulScale = 4.0;
  template <typename T>
  using Data = ColorPencilPipelineData<T>;

  // Fill strokes about six widths long: at two they read as grain, not as
  // the lines of a pencil.
  static constexpr double kFillLengthFactor = 6.0;
  static constexpr MediumStrokeConstants kStrokes = {0.00255, 0.01275, 400, 3.0f, 0.0f, 0.0f, 2.0f, 0.2f, 0.0f};
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale);

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kColor, false, ReliefSource::kPaperField, 0, ReliefShading::kHighlight,
      CanvasLightening::kNone, {0.0f, false, 0.5f, 0.5f, false, 1.0, Code::PTth, false}, kBrushMediaPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return ColorPencilBrushFiles(); }
};
