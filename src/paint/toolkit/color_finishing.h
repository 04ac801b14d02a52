// The last colour steps of every medium's tile: colour temperature,
// saturation, contrast and brightness, and the vignette that darkens or tints
// the picture's border along a noise-roughened ellipse.
//
// Shared by all three operations:
// - T is unsigned char (0..255) or unsigned short (0..32768); masks use the
//   same scale, full value meaning "keep the pixel".
// - Work is in place, row by row: the abort tester is polled at the start of
//   every row and progress 0..1 reported once per row (both may be null). An
//   abort leaves the rows already done changed.
// - Alpha is never touched. Float results are truncated into samples after a
//   clamp that sends NaN to 0, so no preset value reaches an undefined cast.
#pragma once

#include <memory>

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "paint/toolkit/media_helpers.h"
#include "paint/toolkit/noise_field.h"

// Amounts are fractions, normally -1..1 (the percent parameters x 0.01).
// All four exactly 0 return at once, reporting nothing. Images with fewer
// than three colour channels are left as they are.
template <typename T>
void AdjustColors(ColorAdjuster<T>& adjuster, double warmth, double saturation, double contrast,
                  double brightness, AbortTester* abort, ProgressUpdateSink* progress);

// One tile's vignette coverage: 1.0 inside the ellipse, 0 beyond its
// feathered edge.
template <typename T>
struct VignetteMask {
  std::shared_ptr<SingleChannelImage<T>> mask;
  Rect area;

  // A new zero-filled mask over area; std::bad_alloc on failure.
  void Allocate(const Rect& newArea);
  // Writes every value of the area. The noise fields displace the edge (x
  // and y); scale x and y are the inverse radii of the ellipse, so r = 1 on
  // its edge, and feather is the half width of the soft edge in r (raised
  // to 1e-7, which gives a hard step).
  void Build(const NoiseField<double>& noiseX, const NoiseField<double>& noiseY, Point centre, float scaleX,
             float scaleY, float sine, float cosine, float feather, float amount);
};

// Blends the colour samples toward colour (a pixel of the image's format)
// by strength x (1 - mask) over the part of the image the mask covers.
template <typename T>
void ApplyVignette(Image<T>& image, const SingleChannelImage<T>& mask, float strength, const Pixel<T>& color,
                   AbortTester* abort, ProgressUpdateSink* progress);
