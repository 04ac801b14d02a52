// What makes watercolour a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "media/watercolor/watercolor_brush_files.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class WatercolorStrokeRenderer;

// Keeps its scaled paper in the base's canvasTexture.
template <typename T>
class WatercolorPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<WatercolorStrokeRenderer<T, unsigned char>> strokeRenderer;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  WorkingImagePtr smoothedImage;
  WordFieldPtr luminanceField;
  ByteFieldPtr detailMap;
  FloatFieldPtr orientationStrength;
  FloatFieldPtr orientationX;
  FloatFieldPtr orientationY;
  ParameterCache strokeCache;
};

struct WatercolorTraits {
  static constexpr int kCode = Code::FiWA;
  // Finer than this, thumbnails are rendered larger and reduced: the marks'
  // tone depends on how many pixels each one covers.
  static constexpr double kFinestFaithfulScale = 4.0;
  template <typename T>
  using Data = WatercolorPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.00595, 0.0595, 400, 5.0f, 0.0075f, 0.25f, 4.0f, 0.2f, 0.0f};
  // A stroke is culled by its first point, half a size before its seed; it
  // runs its length, half a size more, half its width sideways and the
  // bulge of its curve: 1.5 sizes beyond the length term.
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
    return ComputeAreaStrokeReach(kStrokes, s, params, scale, std::max(s.minBrushSize, s.brushSize)).reach + 1.0f;
  }

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kColor, false, ReliefSource::kPaper, 0, ReliefShading::kMattePaper,
      CanvasLightening::kNone, {0.0f, false, 0.5f, 0.5f, true, 1.05, Code::CVpa, false}, kBrushMediaPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return WatercolorBrushFiles(); }
};
