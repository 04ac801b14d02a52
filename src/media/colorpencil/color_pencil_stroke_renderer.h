// The colour pencil's stroke renderer: every stroke of one render, painted
// into one tile's stroke layer at a time. Fill hatches, then edge ribbons,
// both with pencil brushes; the strokes are pulled toward the softened
// photograph; each painted area repaints with its own hatches and the
// background's edges and replaces the background through its mask; the
// paper's grain goes in last.
//
// Built and filled by the set-up task, read-only afterwards: any number of
// tile tasks call Render on one renderer at once. Everything Render writes
// is its own or the calling tile's. Stroke colours are 8-bit in both depths.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_settings.h"
#include "paint/toolkit/work_to_image_transform.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_context.h"

class TextureList;

// Draws every dab whose mapped anchor lies in clip: a quad from half a
// width behind the anchor to max(half width, length) ahead, dab j with
// ops[j mod ops.size()], so every tile gives a dab the same texture.
// Progress j / m and an abort poll every 50 drawn dabs. ops must be colour
// operations with textures (RenderException otherwise); none draws nothing.
template <typename T>
void RenderPencilDabs(const std::vector<BrushDab>& dabs, Image<T>& target, const Rect& clip,
                      const WorkToImageTransformF& transform, const RasterOperationList& ops, AbortTester* abort,
                      ProgressUpdateSink* progress);

template <typename T, typename U>
class ColorPencilStrokeRenderer {
 public:
  static constexpr int kOperationsPerPass = 20;

  // Paints the strokes that reach strokeLayer (premultiplied, all 0, over
  // the tile grown by the stroke margin or by a few pixels) and leaves it
  // with straight alpha; a dab is drawn when its anchor lies in `anchors`
  // (strokeLayer's rectangle when null). paperTile covers strokeLayer's
  // rectangle. tile is not read.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& strokeLayer,
              const Image<T>& source, const Image<T>& tile, const DauberyPipelineData<T>& data,
              const SingleChannelImage<T>& paperTile, ProgressUpdateSink& progress,
              const Rect* anchors = nullptr) const;

  std::shared_ptr<TextureList> brushTextures;
  std::vector<CurveStroke> edgeStrokes;
  std::vector<BrushDab> fillDabs;
  // One list per painted area; an area inactive at set-up time has none.
  std::vector<std::vector<BrushDab>> layerDabs;
};

// The pressures of the two passes from the paint thickness as a fraction.
double PencilFillPressure(float thickness);
double PencilEdgePressure(float thickness);
// 0.3 of CVpa as a fraction; 0 with the canvas disabled.
float PencilGrainAmount(const StrokeSettings& settings);

extern template class ColorPencilStrokeRenderer<unsigned char, unsigned char>;
extern template class ColorPencilStrokeRenderer<unsigned short, unsigned char>;
