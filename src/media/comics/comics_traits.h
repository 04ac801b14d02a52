// What makes comics a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/rect.h"
#include "media/comics/comics_brush_files.h"
#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class ComicsStrokeRenderer;
template <typename T, typename U> class Segmenter;

template <typename T>
class ComicsPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<ComicsStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  std::shared_ptr<Segmenter<T, unsigned char>> segmenter;
  WorkingImagePtr workingImage;
  ParameterCache strokeCache;
};

// Keeps its scaled paper in the base's canvasTexture.

struct ComicsTraits {
  static constexpr int kCode = Code::FiCO;
  template <typename T>
  using Data = ComicsPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.0085, 0.0425, 400, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f};
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale);

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kColor, false, ReliefSource::kPaperField, 0, ReliefShading::kHighlight,
      CanvasLightening::kNone, {0.0f, false, 0.5f, 0.5f, false, 1.0, Code::CVpa, true}, kSegmentedPlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return ComicsBrushFiles(); }
};
