// Ink stroke placement: tone strokes that shade the darker parts of the
// picture (run twice, the second set crossing the first) and edge strokes
// along its contours. Both scatter Poisson-disc seeds over the working area,
// visit them in an order shuffled from the seed, keep those that pass a
// feature test and turn each into one BrushDab in working coordinates.
//
// The feature images are 8-bit or float in both depths, so both place the
// same dabs. Runs in the set-up task, on one thread.
#pragma once

#include <memory>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_context.h"

// All over the working rectangle.
struct InkFeatureImages {
  std::shared_ptr<Image<unsigned char>> grey;                  // premultiplied, blurred
  std::shared_ptr<SingleChannelImage<float>> edgeStrength;      // normalised 0..1
  std::shared_ptr<SingleChannelImage<float>> smoothedStrength;  // edge strength blurred by 2
  std::shared_ptr<SingleChannelImage<unsigned short>> luminance;  // blurred, 0..32768
  // The luminance gradient's prevailing orientation over a stroke's reach, a
  // unit vector scaled by how well the gradients there agree (0..1). Without
  // it the tone strokes read the gradient at their seed alone.
  std::shared_ptr<SingleChannelImage<float>> orientationX;
  std::shared_ptr<SingleChannelImage<float>> orientationY;
};

// Below this agreement the prevailing orientation is noise (fur, grain,
// foliage): a tone stroke there is laid as in a flat area.
constexpr float kInkReliableOrientation = 0.3f;

// The edge strength below which a tone seed counts as flat: 0.4 - 0.39 k,
// in single precision.
float InkFlatnessThreshold(float k);

// The shuffled seeds of one tone placement and what they were made from:
// the tone and the cross-hatch passes of a stroke set scatter the very same
// seeds, so the second takes them from the first.
struct InkSeedList {
  bool valid = false;
  Rect greyRect;
  double grow = 0.0;
  double spacing = 0.0;
  int seed = 0;
  std::vector<PointD> points;
};

// Tone dabs of width max(minWidth, size) where the luminance lies in
// [low, high] (fractions of white) and the grey image is not transparent.
// Flat seeds run along direction turned by 90 degrees, jittered; the others
// across the luminance gradient: its prevailing orientation where the
// features hold one, counted as flat where that is unreliable. A grey image of 2 pixels or less across
// leaves dabs as they were. seeds, when given, supplies the seeds if it
// holds those of the same arguments and keeps them otherwise.
template <typename T>
void GenerateInkToneStrokes(std::vector<BrushDab>& dabs, float size, const RenderContext<T>& context,
                            const InkFeatureImages& features, const StrokeSettings& settings, double low, double high,
                            float minWidth, double lengthFactor, PointD direction, float k,
                            ProgressUpdateSink& progress, InkSeedList* seeds = nullptr);

// Edge dabs where the edge strength reaches threshold, along the contour of
// the smoothed strength; spacing (0.35 - 0.05 photorealism) widths.
template <typename T>
void GenerateInkEdgeStrokes(std::vector<BrushDab>& dabs, float size, const RenderContext<T>& context,
                            const InkFeatureImages& features, const StrokeSettings& settings, float photorealism,
                            double threshold, float minWidth, double lengthFactor, ProgressUpdateSink& progress);
