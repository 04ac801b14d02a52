/*
 * Turns Poisson seeds into brush dabs in two passes. The first walks the shuffled seeds in order,
 * drops those over fully transparent pixels, fixes the size of each kept dot and saves the state
 * of the colour generator for it. The second traces, places and colours the kept dots in parallel
 * bands, working only from those records and the feature images. Since the order-dependent draws
 * are settled in the first pass, the split into bands cannot change the result. The set-up task
 * calls this for the background and again for each active area, with the same feature images.
 */
#include "media/pointillism/pointillism_dots.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/parallel_rows.h"
#include "image/random_generator.h"
#include "image/render_exception.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/poisson_seeds.h"

namespace {

constexpr double kSqrt3 = 1.7320508075688772;
// The fewest dots in a band of the tracing.
constexpr int64_t kDotsPerBand = 2048;

// Truncation toward zero as a coordinate; values beyond the int range (which
// no dot reaches) are held at its ends instead of being undefined.
int32_t TruncateCoordinate(float v) {
  // The negated test also catches NaN, which becomes 0; converting NaN or an out-of-range float to
  // int is undefined in C++.
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return int32_t(v);
}

// RMS difference of the colour channels of two pixels of one format.
double ColourStep(const unsigned char* a, const unsigned char* b, int first, int count) {
  // The sum is divided by the root of three after its own root is taken: three channels each off
  // by 60 give sqrt(10800) / 1.732 = 60, past the limit of 51.
  double sum = 0.0;
  for (int k = first; k < first + count; ++k) {
    const double d = double(a[k]) - double(b[k]);
    sum += d * d;
  }
  return std::sqrt(sum) / kSqrt3;
}

}  // namespace

float PointillismDotSpacing(float size, float coverage) { return std::max(0.4f, (0.6f - 0.35f * coverage) * size); }

template <typename T>
void GeneratePointillismDots(std::vector<BrushDab>& dots, float baseSize, const RenderContext<T>& context,
                             const StrokeSettings& settings, const PointillismFeatureImages& features,
                             float coverage, float colorVariation, float lengthFactor, float minimumSize,
                             ProgressUpdateSink& progress) {
  const Rect& workRect = settings.workRect;
  const Rect inner = workRect.Inflated(-1);
  if (inner.IsEmpty()) return;
  if (!features.colour || !features.orientationX || !features.orientationY)
    throw RenderException("pointillism dots without feature images");
  const Image<unsigned char>& colour = *features.colour;
  const SingleChannelImage<float>& fieldX = *features.orientationX;
  const SingleChannelImage<float>& fieldY = *features.orientationY;
  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  const int seed = settings.seed;

  // The colour, shuffle and size generators start from one seed but are separate streams, so an
  // extra draw in one does not shift the others.
  RandomGenerator colourRandom(seed);
  ProgressRange seedProgress(&progress, 0.0, 0.2);

  // With a minimum of 5 and a base of 2, s is 4 and the sizes drawn below run from 4 to 5.2; the
  // final width is then raised to at least 5.
  const float s = std::max(0.8f * minimumSize, baseSize);
  // Seeds are also laid up to one dot size outside the working rectangle, so its border is covered
  // by dots centred beyond it. The limit is tested as a double, before the conversion to int could
  // overflow.
  const double grow = std::ceil(double(s));
  const Rect seedRect = workRect.Inflated(grow < double(1 << 16) ? int(grow) : (1 << 16));
  const float spacing = PointillismDotSpacing(s, coverage);

  std::vector<PointD> seeds;
  const int n = GenerateTiledPoissonSeeds<T>(seeds, seedRect, double(spacing), seed, &abort, &seedProgress);
  dots.clear();
  dots.reserve(size_t(n));

  RandomGenerator shuffle(seed);
  // The order of the list no longer follows the order in which the seeds were generated. This must
  // come before the size and colour draws, which are handed out by position in the shuffled list.
  for (int p = 0; p < n; ++p) std::swap(seeds[size_t(p)], seeds[size_t(shuffle.NextInt(n))]);
  RandomGenerator sizeRandom(seed);
  const float G = s * lengthFactor;
  const double halfG = 0.5 * double(G);

  const PixelFormat& format = colour.format;
  const int channels = format.totalChannels;
  const int firstColour = format.FirstColorIndex();
  const int colourCount = format.colorChannels;
  const bool hasAlpha = format.hasAlpha;
  const int alphaIndex = format.AlphaIndex();
  const Rect& colourRect = colour.GetRect();

  // The seeds that make dots and their sizes, in seed order: the size
  // stream is drawn once per dot, and the colour stream's place is taken
  // for each (JitterDotColor draws three numbers from an RGB pixel, none
  // otherwise).
  struct Kept {
    int seed;
    float size;
    RandomGenerator colourRandom;
  };
  const int colourDraws = format.colorModel == kColorModelRGB ? 3 : 0;
  std::vector<Kept> kept;
  kept.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) abort.ThrowIfAborted();
    const PointD& seedPoint = seeds[size_t(i)];
    // Seeds may lie outside the picture, so the rounded position is clamped to one pixel inside
    // the border. The second pass repeats this expression and must keep matching it, or a dot
    // could take its colour from a pixel whose alpha was not tested.
    const Point sample =
        inner.ClampPoint(Point{int32_t(std::floor(seedPoint.x + 0.5)), int32_t(std::floor(seedPoint.y + 0.5))});
    if (hasAlpha && colour.PixelAddress(sample.x, sample.y)[alphaIndex] == 0) continue;
    // The generator is copied before the loop below moves it on, so each dot owns the three
    // numbers that follow its copy. Skipped seeds draw nothing from either stream.
    kept.push_back(Kept{i, s * sizeRandom.NextFloat(1.0f, 1.3f), colourRandom});
    for (int k = 0; k < colourDraws; ++k) colourRandom.NextFloat(1.0f);
  }
  progress.SetProgress(0.3);

  // Each dot's trace reads only the feature images, so the dots are traced
  // and coloured in bands on the pool, each from its own copy of the colour
  // stream.
  dots.resize(kept.size());
  // Each index writes only its own entry of dots, which is already at full size, so the bands need
  // no lock.
  ForEachIndexBand(int(kept.size()), [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      if ((j - begin) % 100 == 0) abort.ThrowIfAborted();
      const PointD& seedPoint = seeds[size_t(kept[size_t(j)].seed)];
      const Point sample =
          inner.ClampPoint(Point{int32_t(std::floor(seedPoint.x + 0.5)), int32_t(std::floor(seedPoint.y + 0.5))});
      const unsigned char* reference = colour.PixelAddress(sample.x, sample.y);

      float x = float(seedPoint.x), y = float(seedPoint.y);
      const float size = kept[size_t(j)].size;

      const Point onField = fieldX.GetRect().ReflectPoint(sample);
      const float a = fieldX.At(onField.x, onField.y);
      const float b = fieldY.At(onField.x, onField.y);
      const float L = float(std::sqrt(double(b) * double(b) + double(a) * double(a)));
      // A flat (or unreadable) tensor falls back to the x axis.
      float ux = 1.0f, uy = 0.0f;
      // The field points across the edge; a quarter turn gives the direction along it. For a = 3
      // and b = 4, L is 5 and the direction (0.8, -0.6), at right angles to (3, 4).
      if (L >= 1e-10f) {
        ux = b / L;
        uy = -a / L;
      }

      // The unit vector stands as the offset when the length G is 0 and no tracing takes place.
      float ox = ux, oy = uy;
      // The step is chosen so that about twice the dot's size in steps covers G. With G = 8 and
      // size 8 the step is 0.5, and 16 steps reach 8 pixels.
      const float step = float(halfG / double(size));
      const float stepX = step * ux, stepY = step * uy;
      if (G != 0.0f) {
        const float steps = std::ceil(G / step);
        // The cap is applied while the count is still a float; a count below 1 or NaN gives no
        // steps.
        const int maximumSteps = steps >= 1.0f ? (steps < float(1 << 20) ? int(steps) : (1 << 20)) : 0;
        for (int k = 1; k <= maximumSteps; ++k) {
          ox = float(k) * stepX;
          oy = float(k) * stepY;
          const Point probe =
              colourRect.ReflectPoint(Point{TruncateCoordinate(x + ox), TruncateCoordinate(y + oy)});
          // Each probe is compared with the dot's own colour, not the previous probe, so a slow
          // gradient also ends the trace. The offset is already set here, so it includes the step
          // that crossed the limit.
          if (ColourStep(colour.PixelAddress(probe.x, probe.y), reference, firstColour, colourCount) > kDotColourStep)
            break;
        }
      }

      const float offsetLength = float(std::sqrt(double(ox) * double(ox) + double(oy) * double(oy)));
      // A trace longer than the dot's size shifts the start back by one step cut to whole pixels:
      // a step of 1.4 along x moves it by 1, a step of 0.4 not at all.
      if (offsetLength > size && x >= float(colourRect.left) && x < float(colourRect.right) &&
          y >= float(colourRect.top) && y < float(colourRect.bottom)) {
        const PointF back = colourRect.ReflectPointF(
            PointF{x - float(TruncateCoordinate(stepX)), y - float(TruncateCoordinate(stepY))});
        x = back.x;
        y = back.y;
      }

      BrushDab& dot = dots[size_t(j)];
      dot.color = Pixel<unsigned char>(format);
      std::copy(reference, reference + channels, dot.color.data);
      dot.x = x;
      dot.y = y;
      dot.width = std::max(minimumSize, size);
      float vx = 1.0f, vy = 0.0f;
      if (!(offsetLength < 1e-10f)) {
        vx = ox / offsetLength;
        vy = oy / offsetLength;
      }
      // The dab stores half the traced offset: (6, 8) has length 10, so dx and dy become 3 and 4.
      const float half = std::sqrt(ox * ox + oy * oy) * 0.5f;
      dot.dx = vx * half;
      dot.dy = vy * half;
      JitterDotColor(dot.color, colorVariation, kept[size_t(j)].colourRandom);
    }
  }, kDotsPerBand);
  progress.SetProgress(1.0);
}

// The header declares these two instances extern, so they must be defined here; another depth
// needs an entry in both places.
template void GeneratePointillismDots<unsigned char>(std::vector<BrushDab>&, float, const RenderContext<unsigned char>&,
                                                     const StrokeSettings&, const PointillismFeatureImages&, float,
                                                     float, float, float, ProgressUpdateSink&);
template void GeneratePointillismDots<unsigned short>(std::vector<BrushDab>&, float,
                                                      const RenderContext<unsigned short>&, const StrokeSettings&,
                                                      const PointillismFeatureImages&, float, float, float, float,
                                                      ProgressUpdateSink&);
