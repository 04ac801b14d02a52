// What makes pen and ink a medium of its own, read by the shared frame in
// media/common: its filter code, pipeline data, stroke constants and margin,
// tile finishing and brush table.
#pragma once

#include <memory>
#include <vector>

#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "media/ink/ink_brush_files.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

template <typename T, typename U> class InkStrokeRenderer;

template <typename T>
class InkPipelineData : public DauberyPipelineData<T> {
 public:
  WorkingImagePtr* WorkingImageHolder() override { return &workingImage; }

  std::shared_ptr<InkStrokeRenderer<T, unsigned char>> strokeRenderer;
  ByteFieldPtr mediumCanvasTexture;
  double canvasScale = 0.0;
  WorkingImagePtr workingImage;
  ParameterCache strokeCache;
};

struct InkTraits {
  static constexpr int kCode = Code::FiIN;
  // Finer than this, thumbnails are rendered larger and reduced: the marks'
  // tone depends on how many pixels each one covers, and a fine nib's lines
  // thin below a pixel at a quarter of the size.
  static constexpr double kFinestFaithfulScale = 2.0;
  template <typename T>
  using Data = InkPipelineData<T>;

  static constexpr MediumStrokeConstants kStrokes = {0.00425, 0.02125, 400, 5.0f, 0.008f, 0.2f, 2.0f, 0.1f, 0.0025f};
  static float StrokeMargin(const StrokeSettings& s, const ParameterMap& params, double scale);

  static constexpr TileFinishingStyle kFinishing = {
      TileStrokeLayer::kInkCoverage, false, ReliefSource::kPaperField, 0, ReliefShading::kHighlight,
      CanvasLightening::kDouble, {0.0f, false, 0.5f, 0.5f, false, 1.0, Code::CVpa, false}, kInkCoveragePlan};

  // The brush table the set-up task loads and the texture generator draws.
  static const std::vector<BrushFileEntry>& BrushFiles() { return InkBrushFiles(); }
};
