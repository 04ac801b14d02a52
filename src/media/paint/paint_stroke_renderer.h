// The oil-paint stroke renderer: every stroke of one Paint render, planned
// once by the set-up task in working-area pixels, painted into one tile's
// colour and height layers at a time.
//
// A tile is painted in two textured passes (fill dabs, then curved edge
// strokes, then the fill dabs narrowed over detail) over the background, pulled toward the blurred photograph, and
// then the same for each painted mask area, cut by that area's mask and laid
// over what is there. The renderer is filled by the set-up task and only read
// afterwards: any number of tile tasks call Render at once, each with layers
// of its own. T is the tile's channel type; brushes are 8-bit in both depths.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "media/common/brush_stroke_plan.h"
#include "media/paint/paint_traits.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"

template <typename T, typename U>
class PaintStrokeRenderer : public BrushStrokePlan {
 public:
  // Paints the strokes over paintLayer (premultiplied, all 0 on entry, over
  // the tile grown by the stroke margin) and their relief into heightLayer
  // (grey + alpha over the same rectangle), and leaves paintLayer with
  // straight colour. source is the render's input image; only tile's
  // rectangle is read. Layers of 2 pixels or less across stay all 0. Leaves
  // by RenderAbortException, RenderException or std::bad_alloc.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& paintLayer,
              const Image<T>& source, const Image<T>& tile, const PaintPipelineData<T>& data,
              Image<unsigned short>& heightLayer, const SingleChannelImage<T>& canvasTile,
              ProgressUpdateSink& progress) const;

  // The fill dabs narrowed over eyes, lips and the like, laid after the edge
  // strokes with the fill pass's brushes: the edge strokes beside a lip line
  // would otherwise paint its dark stroke over with the colours about it.
  std::vector<BrushDab> detailStrokes;
  std::vector<std::vector<BrushDab>> layerDetailStrokes;
};

// Thickness, relief and streak of the two passes at stroke thickness t
// (PTth / 100, or an area's adjustment of it).
struct PaintPassValues {
  float sizeFactor;  // of the brush size
  double thickness;
  double relief;
  float streakJitter;
  int slot;  // of the brush group
};
PaintPassValues PaintFillPassValues(float t);
PaintPassValues PaintEdgePassValues(float t);

// The photorealism blend of the background, clamp(PTet x 0.0025, 0, 1), and
// of a mask area, its BEpr adjustment of PTet / 100, times 0.25.
float PaintBackgroundBlend(int photorealism);
float PaintAreaBlend(int photorealism, float areaRelative);

extern template class PaintStrokeRenderer<unsigned char, unsigned char>;
extern template class PaintStrokeRenderer<unsigned short, unsigned char>;
