// The watercolour's stroke renderer: every stroke of one render, painted
// into one tile's stroke layer at a time. Watercolour strokes, then edge
// strokes, each through twenty watercolour operations; the paint is pulled
// toward the softened photograph; each painted area repaints with its own
// strokes into a layer image blended in through its mask.
//
// Built and filled by the set-up task, read-only afterwards: any number of
// tile tasks call Render on one renderer at once. Stroke colours are 8-bit
// in both depths.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/stroke_settings.h"
#include "paint/toolkit/work_to_image_transform.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_context.h"

class TextureList;

// Paints every stroke whose first control point maps into cull, stroke n
// with ops[n mod ops.size()], clipped to target. Progress n / total and an
// abort poll every 50 painted strokes.
template <typename T>
void RenderWatercolorStrokes(const std::vector<CurveStroke>& strokes, Image<T>& target, const Rect& cull,
                             const RasterOperationList& ops, const WorkToImageTransform& transform, AbortTester* abort,
                             ProgressUpdateSink* progress);

template <typename T, typename U>
class WatercolorStrokeRenderer {
 public:
  static constexpr int kOperationsPerPass = 20;

  // Paints the strokes that reach strokeLayer (premultiplied, all 0, over
  // the tile grown by the stroke margin) and leaves it with straight
  // colours. paperTile covers strokeLayer's rectangle; tile gives the
  // rectangle the softened source and the photo blend cover. A layer 2
  // pixels thin or less is left alone.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& strokeLayer,
              const Image<T>& source, const Image<T>& tile, const DauberyPipelineData<T>& data,
              const SingleChannelImage<T>& paperTile, ProgressUpdateSink& progress) const;
  // The same with strokeLayer over only part of workRect, the tile grown by
  // the stroke margin: the strokes chosen are those of a layer over all of
  // it, so the layer's pixels come out the same.
  void Render(const RenderContext<T>& context, const StrokeSettings& settings, Image<T>& strokeLayer,
              const Image<T>& source, const Image<T>& tile, const DauberyPipelineData<T>& data,
              const SingleChannelImage<T>& paperTile, ProgressUpdateSink& progress, const Rect& workRect) const;

  std::shared_ptr<TextureList> brushTextures;
  std::vector<CurveStroke> watercolorStrokes;
  // Strokes with more control points first.
  std::vector<CurveStroke> edgeStrokes;
  // One list per painted area; an area inactive at set-up time has empty ones.
  std::vector<std::vector<CurveStroke>> layerStrokes;
  std::vector<std::vector<CurveStroke>> layerEdgeStrokes;
};

// 0.4 + 0.5 x coverage.
double WatercolorPressure(double coverage);
// An area's coverage from the base fraction and its BEco, held to -100..100.
double AreaWatercolorCoverage(double base, int relativePercent);

extern template class WatercolorStrokeRenderer<unsigned char, unsigned char>;
extern template class WatercolorStrokeRenderer<unsigned short, unsigned char>;
