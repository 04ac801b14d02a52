// The pencil sketch's stroke renderer: every mark of one render, drawn into
// one tile's grey layer at a time. Hatching, cross-hatching and shading dabs
// with textured pencil operations, their coverage then following the
// picture's tone as far as the photorealism asks; the outlines over them, as
// dark as their edges are strong and only softened by a light tone; each
// painted area draws its own marks and is blended in through its mask; the
// paper's grain roughens the result.
//
// Built and filled by the set-up task, read-only afterwards: any number of
// tile tasks call Render on one renderer at once. Everything Render writes is
// its own or the calling tile's. Marks are in working-rectangle pixels.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "media/sketch/pencil_sketch_operation.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_settings.h"
#include "paint/toolkit/work_to_image_transform.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_context.h"

class TextureList;

// The parameters the set-up task and the renderer read alike, held to their
// sliders: PTco and PTth as fractions.
float SketchCoverage(const ParameterMap& params);
float SketchPaintThickness(const ParameterMap& params);
// Half the paper thickness CVpa as a fraction; 0 with the canvas disabled.
float SketchGrainAmount(const StrokeSettings& settings);

template <typename T, typename U>
class PencilSketchStrokeRenderer {
 public:
  static constexpr int kOperationsPerList = 20;

  // Draws into greyLayer (grey with alpha, premultiplied, all 0, over the
  // tile grown by at most the stroke margin) and leaves it with straight
  // alpha. Every mark that reaches the layer is drawn, so the layer's bytes
  // do not depend on how far it reaches. tile gives only the tile's
  // rectangle; canvasTile is the paper over greyLayer's rectangle. A layer
  // under 3 pixels wide or high stays as it is.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& greyLayer,
              const Image<T>& source, const Image<T>& tile, const DauberyPipelineData<T>& data,
              const SingleChannelImage<T>& canvasTile, ProgressUpdateSink& progress) const;

  // Draws the background marks' textures for a render of context with
  // settings, so that tiles share them; call before the tiles.
  void PrepareBackgroundTextures(const RenderContext<T>& context, const StrokeSettings& settings);

  // The background's four lists of textures (hatching, cross-hatching,
  // dabs, outlines) and the numbers they were drawn for; a tile whose
  // numbers differ draws its own.
  struct BackgroundTextures {
    int group = -1;
    float hatchSize = 0.0f;
    float size = 0.0f;
    float thickness = 0.0f;
    int seed = 0;
    PencilTextures lists[4];
  };
  BackgroundTextures backgroundTextures;

  std::shared_ptr<TextureList> brushTextures;
  std::vector<CurveStroke> edgeStrokes;
  std::vector<CurveStroke> crossHatchStrokes;
  std::vector<CurveStroke> hatchStrokes;
  std::vector<BrushDab> shadingDabs;
  // One list per painted area, empty for an area without marks.
  std::vector<std::vector<BrushDab>> layerShadingDabs;
  std::vector<std::vector<CurveStroke>> layerHatchStrokes;
};

// The narrowest mark a render at `scale` (document over rendered size) draws,
// in rendered pixels: a reduced render's marks can be narrower than the
// pixel corners they are snapped to and would vanish. 0 (no limit) at scale
// 1 or less, where marks are never that narrow.
float SketchNarrowestMark(double scale);

// Stroke k with ops[k mod their count], progress and abort every 50 strokes.
// Strokes that cannot reach the target are passed over. A stroke narrower
// than narrowest is drawn that wide with its colour and alpha thinned by the
// same factor, so that it lays the graphite of its own width.
template <typename T>
void RenderSketchCurveStrokes(const std::vector<CurveStroke>& strokes, Image<T>& target,
                              const RasterOperationList& ops, const WorkToImageTransform& transform,
                              AbortTester* abort, ProgressUpdateSink* progress, float narrowest = 0.0f);

// Every dab whose mapped centre lies in clip, as a textured quad, dab k with
// ops[k mod their count]; progress and abort every 50 drawn dabs. A dab
// narrower than narrowest is drawn that wide, its colour and alpha thinned by
// the quad's area before over after.
template <typename T>
void RenderSketchBrushDabs(const std::vector<BrushDab>& dabs, Image<T>& target, const Rect& clip,
                           const RasterOperationList& ops, const WorkToImageTransformF& transform,
                           AbortTester* abort, ProgressUpdateSink* progress, float narrowest = 0.0f);

extern template class PencilSketchStrokeRenderer<unsigned char, unsigned char>;
extern template class PencilSketchStrokeRenderer<unsigned short, unsigned char>;
