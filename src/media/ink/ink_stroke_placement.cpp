/*
 * Turns scattered seed points into brush dabs: a position, a width and a vector giving the
 * stroke's direction and length. Both builders drive SeedWalk in the same order: check Empty,
 * generate the seeds, then for each index poll, fetch the seed and read the features at its
 * nearest usable pixel. Seeds that fail the feature test are skipped, and the rest have a gradient
 * or a set direction turned by 90 degrees through TurnedUnit. The random generators restart from
 * settings.seed on each call, so equal inputs give equal dabs, provided the draws keep their
 * order.
 */
#include "media/ink/ink_stroke_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "image/random_generator.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/poisson_seeds.h"
#include "render/stages/stage_family.h"

namespace {

// What both builders share: the seeds, their shuffled order and the pixel
// each one reads the features at.
class SeedWalk {
 public:
  // The area is the grey image less one pixel on each side, so that the differences read at x - 1,
  // x + 1, y - 1 and y + 1 stay inside the image. features.grey must be set, as it is dereferenced
  // here.
  SeedWalk(const InkFeatureImages& features, AbortTester& abort, ProgressUpdateSink& progress)
      : area_(features.grey->GetRect().Inflated(-1)),
        abort_(abort),
        seedRange_(&progress, 0.5, 1.0),
        loopRange_(&progress, 0.0, 0.5) {}

  bool Empty() const { return area_.IsEmpty(); }
  const Rect& Area() const { return area_; }

  // Seeds over the grey image grown by grow, then shuffled; returns their count.
  template <typename T>
  size_t Generate(const Rect& greyRect, double grow, double spacing, int seed) {
    // The growth is rounded up and capped, and a negative one counts as zero. Seeds may therefore
    // lie outside the image, which lets strokes start beyond the border and run into it.
    const int by = std::min(CeilToInt(grow), kMaximumMarginPixels);
    GenerateTiledPoissonSeeds<T>(points_, greyRect.Inflated(std::max(0, by)), spacing, seed, &abort_, &seedRange_);
    const int n = int(points_.size());
    RandomGenerator shuffle(seed);
    for (int i = 0; i < n; ++i) std::swap(points_[size_t(i)], points_[size_t(shuffle.NextInt(n))]);
    step_ = std::max(1, n / 10);
    return points_.size();
  }

  // Generate's seeds for these arguments, taken from kept when it holds
  // them, else made and stored there.
  template <typename T>
  size_t GenerateOrReuse(InkSeedList* kept, const Rect& greyRect, double grow, double spacing, int seed) {
    // The sizes are compared exactly: the slightest difference makes new seeds rather than reusing
    // ones that nearly fit.
    if (kept && kept->valid && kept->greyRect == greyRect && kept->grow == grow && kept->spacing == spacing &&
        kept->seed == seed) {
      // The kept points are already shuffled. Shuffling them again would pair the seeds with other
      // random draws than a fresh Generate does.
      points_ = kept->points;
      seedRange_.SetProgress(1.0);
      const int n = int(points_.size());
      step_ = std::max(1, n / 10);
      return points_.size();
    }
    const size_t n = Generate<T>(greyRect, grow, spacing, seed);
    // Stored after Generate has returned, so an abort during generation leaves the kept list as it
    // was.
    if (kept) *kept = InkSeedList{true, greyRect, grow, spacing, seed, points_};
    return n;
  }

  const PointD& operator[](size_t j) const { return points_[j]; }

  // Before seed j.
  void Poll(size_t j) {
    // step_ is at least 1, so the modulo is defined for short lists too: 1000 seeds poll at every
    // 100th, 7 seeds at each one.
    if (j % size_t(step_) != 0) return;
    abort_.ThrowIfAborted();
    loopRange_.SetProgress(std::clamp(double(j) / double(points_.size()), 0.0, 1.0));
  }

  // Rounds to the nearest pixel with halves going up, also for the negative coordinates of seeds
  // in the margin: 2.5 gives 3 and -2.5 gives -2.
  static Point Pixel(const PointD& p) {
    return Point{int32_t(std::floor(p.x + 0.5)), int32_t(std::floor(p.y + 0.5))};
  }

 private:
  Rect area_;
  AbortTester& abort_;
  ProgressRange seedRange_;
  ProgressRange loopRange_;
  std::vector<PointD> points_;
  int step_ = 1;
};

// (-y, x) / |(x, y)| as float, (1, 0) when shorter than 1e-10.
void TurnedUnit(double x, double y, float& ux, float& uy) {
  // The negated comparison also sends a NaN length to the fallback. As an example, (3, 4) has
  // length 5 and becomes (-0.8, 0.6).
  const float length = float(std::sqrt(x * x + y * y));
  if (!(length >= 1e-10f)) {
    ux = 1.0f;
    uy = 0.0f;
    return;
  }
  ux = float(-y) / length;
  uy = float(x) / length;
}

// Scales a fraction to the luminance range of 0 to 32768, NaN counting as 0: 0.5 gives 16384, and
// 1.5 is held to 32768, which still fits 16 bits.
uint16_t BandLimit(double v) { return uint16_t(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 32768.0); }

AbortTester& AbortOf(AbortTester* given, DummyAbortTester& none) { return given ? *given : none; }

}  // namespace

float InkFlatnessThreshold(float k) { return 0.4f - 0.39f * k; }

template <typename T>
void GenerateInkToneStrokes(std::vector<BrushDab>& dabs, float size, const RenderContext<T>& context,
                            const InkFeatureImages& f, const StrokeSettings& settings, double low, double high,
                            float minWidth, double lengthFactor, PointD direction, float k,
                            ProgressUpdateSink& progress, InkSeedList* seeds) {
  // Declared before the walk, which keeps a reference to it when the context has no abort tester.
  DummyAbortTester none;
  SeedWalk walk(f, AbortOf(context.abortTester, none), progress);
  if (walk.Empty()) return;
  const float h = std::max(minWidth, size);
  const size_t n =
      walk.GenerateOrReuse<T>(seeds, f.grey->GetRect(), double(h), std::max(0.5, 0.5 * double(h)), settings.seed);
  // Cleared once the seeds exist, so an abort while they are made keeps the old dabs; an abort in
  // the loop leaves a partial list.
  dabs.clear();
  dabs.reserve(n);

  const uint16_t low16 = BandLimit(low), high16 = BandLimit(high);
  // Two generators, so that the jitter drawn for flat seeds does not shift the lengths of the
  // strokes after them.
  RandomGenerator jitter(settings.seed);
  RandomGenerator length(settings.seed);
  const float flat = InkFlatnessThreshold(k);
  // The jitter drawn below is at most half of q on each axis: 0.125 for k = 0 and 0.25 for k = 1.
  const float q = 0.25f + 0.25f * k;
  const float reach = float(lengthFactor * double(h));
  const Image<unsigned char>& grey = *f.grey;
  const SingleChannelImage<unsigned short>& lum = *f.luminance;
  const int alpha = grey.format.AlphaIndex();
  const bool oriented = f.orientationX && f.orientationY;
  for (size_t j = 0; j < n; ++j) {
    walk.Poll(j);
    const PointD& seed = walk[j];
    const Point p = walk.Area().ClampPoint(SeedWalk::Pixel(seed));
    const int l = lum.At(p.x, p.y);
    // Both limits belong to the band. Skipped seeds draw no random number, so the lengths go to
    // the kept seeds in turn.
    if (l < low16 || l > high16) continue;
    if (grey.format.hasAlpha && grey.PixelAddress(p.x, p.y)[alpha] == 0) continue;
    double mx = 0.0, my = 0.0;
    bool flatSeed = f.edgeStrength->At(p.x, p.y) < flat;
    if (!flatSeed && oriented) {
      // The gradient of one pixel turns from seed to seed in a texture, and
      // the strokes laid across it scribble.
      const float ox = f.orientationX->At(p.x, p.y), oy = f.orientationY->At(p.x, p.y);
      // Compares squares, which spares a root: (0.2, 0.2) gives 0.08, under 0.09, and counts as
      // flat. Written negated so that NaN is flat as well.
      flatSeed = !(ox * ox + oy * oy >= kInkReliableOrientation * kInkReliableOrientation);
      mx = double(ox);
      my = double(oy);
    } else if (!flatSeed) {
      mx = double(int(lum.At(p.x + 1, p.y)) - int(lum.At(p.x - 1, p.y)));
      my = double(int(lum.At(p.x, p.y + 1)) - int(lum.At(p.x, p.y - 1)));
    }
    // Replaces whatever orientation was read above. The sum need not be a unit vector, since
    // TurnedUnit normalises it.
    if (flatSeed) {
      mx = double(jitter.NextFloat(-0.5f, 0.5f) * q) + direction.x;
      my = double(jitter.NextFloat(-0.5f, 0.5f) * q) + direction.y;
    }
    float ux, uy;
    TurnedUnit(mx, my, ux, uy);
    // Half to one and a half times reach: with h = 8 and a length factor of 1, 4 to 12.
    const float L = length.NextFloat(0.5f, 1.5f) * reach;
    BrushDab dab;
    // The dab starts at the seed itself, not at the clamped pixel its features came from, so it
    // may lie outside the image.
    dab.x = float(seed.x);
    dab.y = float(seed.y);
    dab.width = h;
    dab.dx = ux * L;
    dab.dy = uy * L;
    dabs.push_back(dab);
  }
}

template <typename T>
void GenerateInkEdgeStrokes(std::vector<BrushDab>& dabs, float size, const RenderContext<T>& context,
                            const InkFeatureImages& f, const StrokeSettings& settings, float photorealism,
                            double threshold, float minWidth, double lengthFactor, ProgressUpdateSink& progress) {
  DummyAbortTester none;
  SeedWalk walk(f, AbortOf(context.abortTester, none), progress);
  if (walk.Empty()) return;
  const float s = std::max(minWidth, size);
  // Closer than tone seeds, which stand half a width apart: for s = 10, 3.5 at photorealism 0 and
  // 3 at 1. The floor of 0.5 bounds the number of seeds for thin strokes.
  const double spacing = std::max(0.5, (0.35 - 0.05 * double(photorealism)) * double(s));
  const size_t n = walk.Generate<T>(f.grey->GetRect(), double(size), spacing, settings.seed);
  dabs.clear();
  dabs.reserve(n);

  RandomGenerator length(settings.seed);
  const float reach = float(double(s) * lengthFactor);
  const SingleChannelImage<float>& strength = *f.edgeStrength;
  const SingleChannelImage<float>& smooth = *f.smoothedStrength;
  for (size_t j = 0; j < n; ++j) {
    walk.Poll(j);
    const PointD& seed = walk[j];
    const Point p = walk.Area().ReflectPoint(SeedWalk::Pixel(seed));
    if (double(strength.At(p.x, p.y)) < threshold) continue;
    // The raw strength decides whether there is an edge, the smoothed one where it runs. Beside an
    // edge the gradient points towards its crest, so the turned vector follows the contour; where
    // both differences are zero, TurnedUnit gives (1, 0).
    const float gx = smooth.At(p.x + 1, p.y) - smooth.At(p.x - 1, p.y);
    const float gy = smooth.At(p.x, p.y + 1) - smooth.At(p.x, p.y - 1);
    float ux, uy;
    TurnedUnit(double(gx), double(gy), ux, uy);
    const float L = reach * length.NextFloat(0.75f, 1.25f);
    BrushDab dab;
    dab.x = float(seed.x);
    dab.y = float(seed.y);
    dab.width = s;
    dab.dx = ux * L;
    dab.dy = uy * L;
    dabs.push_back(dab);
  }
}

// The template bodies are in this source file, so each pixel type that callers use needs its
// instantiation here.
#define DAUBERY_INK_PLACEMENT(T)                                                                                 \
  template void GenerateInkToneStrokes<T>(std::vector<BrushDab>&, float, const RenderContext<T>&,                \
                                          const InkFeatureImages&, const StrokeSettings&, double, double, float, \
                                          double, PointD, float, ProgressUpdateSink&, InkSeedList*);             \
  template void GenerateInkEdgeStrokes<T>(std::vector<BrushDab>&, float, const RenderContext<T>&,                \
                                          const InkFeatureImages&, const StrokeSettings&, float, double, float,  \
                                          double, ProgressUpdateSink&);

DAUBERY_INK_PLACEMENT(unsigned char)
DAUBERY_INK_PLACEMENT(unsigned short)
