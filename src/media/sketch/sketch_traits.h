// What makes the pencil sketch a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <memory>
#include <vector>

#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "media/sketch/sketch_brush_files.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class PencilSketchStrokeRenderer;
class TextureList;

template <typename T>
class PencilSketchPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<PencilSketchStrokeRenderer<T, unsigned char>> strokeRenderer;
  std::shared_ptr<TextureList> pencilTextures;  // not the base's brushTextures
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  ParameterCache strokeCache;
};

struct SketchTraits {
  static constexpr int kCode = Code::FiPS;
  // Finer than this, thumbnails are rendered larger and reduced: marks
  // widened to the narrowest drawn one come out darker than at full size.
  static constexpr double kFinestFaithfulScale = 8.0;
  template <typename T>
  using Data = PencilSketchPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.00255, 0.01275, 400, 3.0f, 0.008f, 0.2f, 4.0f, 0.15f, 0.0f};
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale) {
    return AreaStrokeMargin(kStrokes, s, params, scale);
  }

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kGreyTone, false, ReliefSource::kPaperField, 0, ReliefShading::kHighlight,
      CanvasLightening::kSingle, {0.0f, false, 0.5f, 0.5f, false, 1.0, Code::CVpa, false}, kGreyLayerPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return SketchBrushFiles(); }
};
