// The impasto stroke renderer: every stroke of one Impasto render, planned
// once by the set-up task in working-area pixels, painted into one tile's
// colour and height layers at a time.
//
// A tile gets four passes over the background: fill dabs with the Paint
// operation, then the traced strokes and the edge strokes with the impasto
// operation, which mixes in the paint under each stroke's start, then the
// fill dabs narrowed over detail with the Paint operation; then a pull
// toward the blurred photograph, and the same for each painted mask area, cut
// by its mask and laid over. Strokes are drawn in list order, and a stroke
// picks up what the fills and earlier strokes laid down under its start
// over the whole picture, worked out once per render (PreparePickups), so a
// tile paints only what reaches it. Filled by the set-up task and only read
// afterwards: many tile tasks call Render at once, each with layers of its
// own. T is the tile's channel type; brushes are 8-bit.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "media/common/brush_stroke_plan.h"
#include "media/impasto/impasto_traits.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_settings.h"
#include "paint/toolkit/work_to_image_transform.h"
#include "render/pipeline/render_context.h"

// What every stroke of one layer's lists (the traced strokes, then the
// edge strokes) picks up, and whether it is drawn at all: the paint under
// its start once the fills and every stroke before it are down, as over the
// whole picture. A tile paints its strokes with these, wherever it is cut.
template <typename T>
struct ImpastoPickups {
  std::vector<Pixel<T>> colors;
  std::vector<unsigned char> drawn;
};

template <typename T, typename U>
class ImpastoStrokeRenderer : public BrushStrokePlan {
 public:
  static constexpr int kOperationsPerPass = 20;

  // Works out the pickups of every layer for the render of context (its
  // scale, image and output format) on the pool; the set-up task calls it
  // once the strokes are down, before any tile. Tiles of another render work
  // out their own.
  void PreparePickups(const RenderContext<T>& context, const StrokeSettings& settings,
                      const ImpastoPipelineData<T>& data);

  // Paints the strokes over paintLayer (premultiplied, all 0 on entry, over
  // the tile grown by the stroke margin) and their height into heightLayer
  // (grey + alpha over the same rectangle), and leaves paintLayer with
  // straight colour. source is the render's input image; only tile's
  // rectangle is read. Layers of 2 pixels or less across stay all 0. Leaves
  // by RenderAbortException, RenderException or std::bad_alloc.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& paintLayer,
              const Image<T>& source, const Image<T>& tile, const ImpastoPipelineData<T>& data,
              Image<unsigned short>& heightLayer, const SingleChannelImage<T>& canvasTile,
              ProgressUpdateSink& progress) const;

  // The traced strokes, background and one list per mask area.
  std::vector<CurveStroke> impastoStrokes;
  std::vector<std::vector<CurveStroke>> layerImpastoStrokes;
  // The fill dabs narrowed over eyes, teeth and lip lines, laid after the
  // traced and edge strokes: under them, a stroke's width of paste covered
  // the feature again. No stroke picks them up.
  std::vector<BrushDab> detailStrokes;
  std::vector<std::vector<BrushDab>> layerDetailStrokes;

 private:
  struct PickupSet {
    double scale = 0.0;
    Rect image;
    PixelFormat format;
    float brushSize = 0.0f;
    int seed = 0;
    ImpastoPickups<T> background;
    std::vector<ImpastoPickups<T>> areas;  // empty for an inactive area
  };
  std::shared_ptr<PickupSet> WorkOutPickups(const RenderContext<T>& context, const StrokeSettings& settings,
                                            const ImpastoPipelineData<T>& data, const PixelFormat& format,
                                            bool onPool) const;
  std::shared_ptr<const PickupSet> pickups_;
};

// Replaces out with count Paint operations for fill dabs over the two
// targets: brush image m mod the images for variant m, pressure rising from
// pressureFrom to pressureTo, textures of ceil(width) texels a side with a
// random grain contrast. images must not be empty (RenderException). With
// onPool the textures are drawn on the pool's free threads, for the one
// build of a render that draws them first; the operations are the same.
template <typename T>
void BuildImpastoPaintOperations(Image<T>& colorTarget, Image<unsigned short>& heightTarget, RasterOperationList& out,
                                 int count, float width, double pressureFrom, double pressureTo, double opacity,
                                 int seed, const BrushImageList& images, bool onPool = false);

// The same with ImpastoOperations for curved strokes; each variant's height
// strength lies between 0.875 and 1 times strength, and all share contrast,
// the pickup share in the dark parts of the brush.
template <typename T>
void BuildImpastoOperations(Image<T>& colorTarget, Image<unsigned short>& heightTarget, RasterOperationList& out,
                            int count, float width, double pressureFrom, double pressureTo, double strength,
                            double contrast, int seed, const BrushImageList& images, bool onPool = false);

// Draws the strokes in list order into target, stroke n with ops[n mod
// size], each picking up the target's colour under its mapped start. A
// stroke whose start maps outside the target grown by 2 x brushSize (image
// pixels) is not drawn. Given pickups (entry first + n for stroke n), every
// stroke they mark drawn whose box meets the target is drawn, with its
// pickup instead of the target's colour. ops must be ImpastoOperations over
// target (RenderException otherwise).
template <typename T>
void RenderImpastoStrokes(const std::vector<CurveStroke>& strokes, Image<T>& target, const RasterOperationList& ops,
                          const WorkToImageTransform& transform, float brushSize, AbortTester* abort,
                          ProgressUpdateSink* progress, const ImpastoPickups<T>* pickups = nullptr,
                          size_t first = 0);

// The box around every pixel the dabs and curves can paint and every start
// they pick up from, in image pixels, with a few to spare. The pickups need
// no more: what lies outside is never painted nor read. Empty
// when there is nothing to bound or a coordinate is not finite or too far
// off.
Rect ImpastoStrokeExtent(const std::vector<BrushDab>& fills, const std::vector<CurveStroke>& traced,
                         const std::vector<CurveStroke>& edges, const WorkToImageTransformF& dabTransform,
                         const WorkToImageTransform& curveTransform);

extern template class ImpastoStrokeRenderer<unsigned char, unsigned char>;
extern template class ImpastoStrokeRenderer<unsigned short, unsigned char>;
