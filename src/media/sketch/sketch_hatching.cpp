/*
 * Turns the tone, luminance and gradient images into lists of curved strokes and straight dabs.
 * The two hatching generators choose a spacing, a progress split and a steering field, then share
 * one loop that scatters seeds, thins them, copies the tone pixel as colour, walks a polyline from
 * the seed and fits a Bezier curve to it. Shading dabs have a loop of their own over shuffled
 * seeds and need no walk. Hatching is thinned by hashed draws tied to the seed's index, whereas
 * the walk and the dabs consume a sequential generator, where an added or reordered draw changes
 * the marks after it.
 */
#include "media/sketch/sketch_hatching.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/poisson_seeds.h"

namespace {

// Added to each component of a unit vector before it is normalised: from (1, 0) the direction
// turns by at most atan(0.15 / 0.85), about 10 degrees. Along a walk the turns add up.
constexpr double kJitter = 0.15;
constexpr double kLuminanceStep = 0.25;
// Marks thin out over this much luminance below their tone limit: a hard
// limit draws a contour across a smooth sky where the marks stop.
constexpr double kToneFade = 0.1;

// floor(v + 0.5), held inside int.
int Round(double v) {
  const double r = std::floor(v + 0.5);
  // Negated so that NaN lands here too; casting NaN or a value beyond int would be undefined.
  if (!(r > -1e9)) return -1000000000;
  return int(std::min(r, 1e9));
}

int Truncate(double v) {
  if (!(v > -1e9)) return -1000000000;
  return int(std::min(v, 1e9));
}

PointD UnitOrX(PointD p) {
  const double length = std::sqrt(p.x * p.x + p.y * p.y);
  if (!(length >= 1e-10)) return PointD{1.0, 0.0};
  return PointD{p.x / length, p.y / length};
}

// A limit of 0.7 becomes 22937. A limit of 0 yields no marks, since even black then lies at
// distance 0 in the fade.
uint16_t ToneThreshold(double limit) { return uint16_t(std::clamp(limit, 0.0, 1.0) * 32768.0); }

// Half the central difference of the field; neighbours outside read as its
// outside value.
PointD HalfGradient(const SingleChannelImage<float>& f, Point p) {
  return PointD{(double(f.Get(p.x + 1, p.y)) - double(f.Get(p.x - 1, p.y))) * 0.5,
                (double(f.Get(p.x, p.y + 1)) - double(f.Get(p.x, p.y - 1))) * 0.5};
}

// A draw in [0, 1) of its own for every seed point of a list and test, so
// thinning the hatching leaves the tracer's sequence alone.
double SeedDraw(int seed, int64_t index) {
  // The shift keeps 53 bits, which a double holds exactly, and the factor is 2^-53, so the result
  // stays below 1. Callers pass 2i and 2i + 1, which fit the 32 bits kept of the index, so the two
  // tests use different keys.
  return double(HashedDraw(uint64_t(uint32_t(index)) << 32, seed) >> 11) * (1.0 / 9007199254740992.0);
}

// The share of marks kept at `distance` inside a fade `width` wide: none at
// its start, all from its end on.
double FadeShare(double distance, double width) {
  // Testing the far end first keeps a width of 0 out of the division.
  if (distance >= width) return 1.0;
  return distance > 0.0 ? distance / width : 0.0;
}

// What sets hatching and cross-hatching apart in the shared seed loop.
struct HatchPass {
  double spacing;
  double seedsTo;          // end of the seeds' share of progress
  bool gradientTest;       // hatching: skip flat seeds; cross-hatching: none
  // Steers the walk; the flat-seed test reads smoothedGradient whatever is set here.
  const SingleChannelImage<float>* field;
};

void TraceSeeds(std::vector<CurveStroke>& out, float width, const SketchFeatureImages& images, int seed,
                float toneLimit, double gradientLimit, PointD direction, float curvature, float minimumWidth,
                float lengthFactor, const HatchPass& pass, AbortTester* abort, ProgressUpdateSink* progress) {
  const Image<unsigned char>& tone = *images.tone;
  const SingleChannelImage<unsigned short>& luminance = *images.luminance;
  const Rect R = tone.GetRect();
  const float g = HatchStrokeWidth(width, minimumWidth);
  const float t = HatchStraightThreshold(curvature);

  std::vector<PointD> seeds;
  ProgressRange seedProgress(progress, 0.0, pass.seedsTo);
  // Seeds reach a stroke width beyond the image, so strokes can enter from outside; such seeds
  // read the nearest edge pixel.
  const int n = GenerateTiledPoissonSeeds<unsigned char>(seeds, R.Inflated(int(std::ceil(g))), pass.spacing, seed,
                                                         abort, progress ? &seedProgress : nullptr);
  out.clear();
  out.reserve(size_t(n));
  const uint16_t darkest = ToneThreshold(double(toneLimit));
  // Shared by all strokes in seed order. A seed dropped before tracing takes nothing from it.
  RandomGenerator random(seed);
  CurveStroke stroke;
  stroke.color = Pixel<unsigned char>(tone.format);
  for (int i = 0; i < n; ++i) {
    if (i % 100 == 0) {
      if (abort) abort->ThrowIfAborted();
      if (progress) progress->SetProgress(pass.seedsTo + (1.0 - pass.seedsTo) * double(i) / double(n));
    }
    const PointD s = seeds[size_t(i)];
    const Point q = R.ClampPoint(Point{Round(s.x), Round(s.y)});
    // Flat spots fade in from half the gradient limit, so a sky whose
    // gradient hovers about the limit is not cut into hatched and bare patches.
    if (pass.gradientTest) {
      const double structure = double(images.smoothedGradient->At(q.x, q.y)) - 0.5 * gradientLimit;
      // With a limit of 0.2 a gradient of 0.15 lies halfway through the fade and keeps about half
      // its seeds. Because draws lie in [0, 1), the <= drops all at share 0 and none at share 1.
      if (FadeShare(structure, 0.5 * gradientLimit) <= SeedDraw(seed, 2 * int64_t(i))) continue;
    }
    const uint16_t v = luminance.At(q.x, q.y);
    if (v > darkest) continue;
    // The odd index makes this draw separate from the gradient test's. With a limit of 0.7,
    // luminance 0.65 is 0.05 inside the fade, an even chance.
    if (FadeShare(double(darkest - v) / 32768.0, kToneFade) <= SeedDraw(seed, 2 * int64_t(i) + 1)) continue;
    const unsigned char* c = tone.PixelAddress(q.x, q.y);
    std::copy(c, c + tone.format.totalChannels, stroke.color.data);
    if (TraceHatchStroke(stroke, tone, luminance, *pass.field, g, float(s.x), float(s.y), t, direction,
                         lengthFactor, random) != 0)
      continue;
    // Spacing and steps use 0.8 of the minimum at least, the recorded width the full minimum:
    // width 3 with minimum 5 is traced at 4 and stored as 5.
    stroke.width = std::max(stroke.width, double(minimumWidth));
    out.push_back(stroke);
  }
  if (progress) progress->SetProgress(1.0);
}

}  // namespace

float HatchStrokeWidth(float width, float minimumWidth) { return std::max(0.8f * minimumWidth, width); }

float HatchStraightThreshold(float curvature) {
  const float h = 0.7912328f / (-0.52040815f - curvature) + 1.5204082f;
  // Clamp would let NaN through, so it counts as curvature 0. Curvature 0.5 gives h = 0.745 and a
  // threshold near 0.084.
  const float c = std::isnan(h) ? 0.0f : std::clamp(h, 0.0f, 1.0f);
  return c * -0.29000002f + 0.3f;
}

int TraceHatchStroke(CurveStroke& stroke, const Image<unsigned char>& tone,
                     const SingleChannelImage<unsigned short>& luminance, const SingleChannelImage<float>& field,
                     float width, float sx, float sy, float straightThreshold, PointD direction, float lengthFactor,
                     RandomGenerator& random) {
  const Rect toneRect = tone.GetRect();
  const Point q0 = field.GetRect().ClampPoint(Point{Round(double(sx)), Round(double(sy))});
  stroke.width = double(width);
  std::vector<PointD> points;
  points.push_back(PointD{double(sx), double(sy)});

  PointD u;
  if (field.Get(q0.x, q0.y) <= straightThreshold) {
    const double jx = random.NextDouble(-kJitter, kJitter);
    const double jy = random.NextDouble(-kJitter, kJitter);
    u = PointD{direction.x + jx, direction.y + jy};
  } else {
    u = HalfGradient(field, q0);
  }
  u = UnitOrX(u);
  PointD step{-u.y, u.x};  // across the given direction, along the field's contours

  // Each step is compared with the seed's luminance, not the previous point's, so a slow drift
  // ends the stroke as well: from 0.40 it stops above 0.65 or below 0.15.
  const double w0 = double(luminance.Get(q0.x, q0.y)) / 32768.0;
  // A length factor of 4 gives up to 5 steps, each one width long. Factors of -1 or less, and NaN,
  // give no step and so a failed trace.
  const double steps = std::ceil(double(lengthFactor) + 1.0);
  const int stepCount = steps > 0.0 ? int(std::min(steps, 64.0)) : 0;
  PointD position = points.front();
  for (int i = 0; i < stepCount; ++i) {
    position.x += double(width) * step.x;
    position.y += double(width) * step.y;
    // The clamp serves the reads alone; the stored position may lie outside the image.
    const Point p = toneRect.ClampPoint(Point{Truncate(position.x), Truncate(position.y)});
    if (std::fabs(double(luminance.Get(p.x, p.y)) / 32768.0 - w0) > kLuminanceStep) break;
    points.push_back(position);
    PointD next;
    if (field.Get(p.x, p.y) < straightThreshold) {
      const double jx = random.NextDouble(-kJitter, kJitter);
      const double jy = random.NextDouble(-kJitter, kJitter);
      next = PointD{step.x + jx, step.y + jy};
    } else {
      const PointD g = HalfGradient(field, p);
      next = PointD{-g.y, g.x};
    }
    next = UnitOrX(next);
    // The perpendicular of a gradient can point either way along the contour. Flipping it to
    // within 90 degrees of the last step keeps the stroke from doubling back: after (0, 1), (0.6,
    // -0.8) becomes (-0.6, 0.8).
    if (next.x * step.x + next.y * step.y < 0.0) next = PointD{-next.x, -next.y};
    step = UnitOrX(next);
  }
  if (points.size() < 2) return -1;
  FitBezierToPolyline(luminance, points, double(width), stroke.points);
  ExtendPolylineEnds(stroke.points, 0.25 * double(width), toneRect);
  return 0;
}

void GenerateHatchStrokes(std::vector<CurveStroke>& out, float width, const SketchFeatureImages& images, int seed,
                          float toneLimit, double gradientLimit, PointD direction, float curvature,
                          float minimumWidth, float lengthFactor, AbortTester* abort, ProgressUpdateSink* progress) {
  const float g = HatchStrokeWidth(width, minimumWidth);
  // Seeds lie 0.6 stroke widths apart at curvature 0 and 0.9 at 1; the floor of 0.5 pixels bounds
  // their number for tiny widths.
  const HatchPass pass{std::max(0.5, (0.30000000000000004 * double(curvature) + 0.6) * double(g)), 0.4, true,
                       images.smoothedGradient};
  TraceSeeds(out, width, images, seed, toneLimit, gradientLimit, direction, curvature, minimumWidth, lengthFactor,
             pass, abort, progress);
}

void GenerateCrossHatchStrokes(std::vector<CurveStroke>& out, float width, const SketchFeatureImages& images,
                               int seed, float density, float toneLimit, PointD direction, float curvature,
                               float minimumWidth, float lengthFactor, AbortTester* abort,
                               ProgressUpdateSink* progress) {
  const float g = HatchStrokeWidth(width, minimumWidth);
  // Density 0 spaces the seeds 0.6 stroke widths apart and 1 a full width, so a higher value gives
  // fewer strokes.
  const HatchPass pass{std::max(0.5, (0.4 * double(density) + 0.6) * double(g)), 0.2, false, images.gradient};
  TraceSeeds(out, width, images, seed, toneLimit, 0.0, direction, curvature, minimumWidth, lengthFactor, pass,
             abort, progress);
}

void GenerateShadingDabs(std::vector<BrushDab>& out, float width, const SketchFeatureImages& images, int seed,
                         float coverage, double toneLimit, float minimumWidth, float lengthFactor, PointD direction,
                         float curvature, AbortTester* abort, ProgressUpdateSink* progress) {
  const Image<unsigned char>& tone = *images.tone;
  const SingleChannelImage<unsigned short>& luminance = *images.luminance;
  const SingleChannelImage<float>& gradient = *images.gradient;
  const Rect R = tone.GetRect();
  // Pixels with all four neighbours inside the image, as the unchecked luminance differences below
  // need.
  const Rect inner = R.Inflated(-1);

  std::vector<PointD> seeds;
  // Coverage 0 gives 0.7 stroke widths between seeds, coverage 1 gives 0.4.
  const double spacing = std::max(0.25, ((1.0 - double(coverage)) * 0.29999999999999993 + 0.4) *
                                            double(HatchStrokeWidth(width, minimumWidth)));
  ProgressRange seedProgress(progress, 0.0, 0.5);
  const int n =
      GenerateTiledPoissonSeeds<unsigned char>(seeds, R, spacing, seed, abort, progress ? &seedProgress : nullptr);
  out.clear();
  out.reserve(size_t(n));
  {
    // A generator of its own, so the swaps take nothing from the draws of the dab loop.
    RandomGenerator shuffle(seed);
    for (int i = 0; i < n; ++i) std::swap(seeds[size_t(i)], seeds[size_t(shuffle.NextInt(n))]);
  }

  const uint16_t darkest = ToneThreshold(toneLimit);
  const int pollEvery = std::max(1, n / 10);
  const float jitter = 0.25f + 0.25f * curvature;
  // Higher curvature lets weaker gradients steer: the threshold falls from 0.4 to 0.01, while the
  // jitter of the remaining dabs doubles.
  const float flatGradient = 0.4f - 0.39f * curvature;
  // The minimum width affects the spacing alone; length and stored width use the width as passed.
  const float reach = width * lengthFactor;
  const int alphaIndex = tone.format.AlphaIndex();
  RandomGenerator random(seed);
  BrushDab dab;
  dab.color = Pixel<unsigned char>(tone.format);
  for (int i = 0; i < n; ++i) {
    if (i % pollEvery == 0) {
      if (abort) abort->ThrowIfAborted();
      if (progress) progress->SetProgress(0.5 + 0.5 * double(i) / double(n));
    }
    const PointD s = seeds[size_t(i)];
    const Point seedPixel{Round(s.x), Round(s.y)};
    // In an image with columns 0 to 99 a seed at 99.7 rounds to 100; reflection brings the reads
    // back inside, while the dab keeps its own position.
    const Point q = R.ReflectPoint(seedPixel);
    const uint16_t v = luminance.At(q.x, q.y);
    if (v > darkest) continue;
    // Below the fade the draw keeps a dab with probability 1 - v; within it
    // the same draw keeps fewer, down to none at the limit.
    const float lightness = float(v) / 32768.0f;
    const float share = float(FadeShare(double(darkest - v) / 32768.0, kToneFade));
    // With a limit of 0.7, luminance 0.65 has share 0.5 and skips above 1 - 0.35 x 0.5 = 0.825,
    // keeping 17.5% of the dabs instead of 35%.
    const float skipAbove = share < 1.0f ? 1.0f - (1.0f - lightness) * share : lightness;
    if (skipAbove > random.NextFloat(1.0f)) continue;
    const unsigned char* c = tone.PixelAddress(q.x, q.y);
    if (tone.format.hasAlpha && c[alphaIndex] == 0) continue;
    std::copy(c, c + tone.format.totalChannels, dab.color.data);

    float ex, ey;
    if (!inner.Contains(seedPixel) || gradient.At(q.x, q.y) < flatGradient) {
      const float a = random.NextFloat(-0.5f, 0.5f);
      const float b = random.NextFloat(-0.5f, 0.5f);
      ex = float(direction.x + double(a * jitter));
      ey = float(direction.y + double(b * jitter));
    } else {
      ex = float(int(luminance.At(q.x + 1, q.y)) - int(luminance.At(q.x - 1, q.y)));
      ey = float(int(luminance.At(q.x, q.y + 1)) - int(luminance.At(q.x, q.y - 1)));
    }
    // A quarter turn lays the dab along the contour, or across the given direction. Equal
    // neighbours give a zero vector and so a horizontal dab.
    const PointD along = UnitOrX(PointD{double(-ey), double(ex)});
    const float length = random.NextFloat(0.5f, 1.5f) * reach;
    dab.x = float(s.x);
    dab.y = float(s.y);
    dab.width = width;
    dab.dx = float(along.x * double(length));
    dab.dy = float(along.y * double(length));
    out.push_back(dab);
  }
  if (progress) progress->SetProgress(1.0);
}

void ShuffleCurveStrokes(std::vector<CurveStroke>::iterator first, std::vector<CurveStroke>::iterator last,
                         int seed) {
  const ptrdiff_t n = last - first;
  if (n <= 0) return;
  RandomGenerator random(seed);
  // The partner may be the position itself or one already visited. The draws depend on seed and
  // size alone, so equal ranges are permuted alike whatever they hold.
  for (auto p = first; p != last; ++p) std::swap(*p, first[random.NextInt(int(n))]);
}
