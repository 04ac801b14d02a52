/*
 * Turns a colour image and its orientation fields into curved strokes, one for each usable seed
 * point. Seeds are scattered over the whole rectangle first, then each is walked step by step
 * across the local gradient until the colour drifts too far, and the path is fitted with a curve.
 * Width and colour are adjusted after the walk, so neither changes the path. One random generator
 * for turns runs through all strokes in seed order, so the result depends on that order.
 */
#include "media/impasto/impasto_tracer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "media/common/medium_parameters.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/detail_narrowing.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/poisson_seeds.h"
#include "params/four_char_code.h"

namespace {

// Colour distance above which a stroke stops, per channel on the 0..255 scale.
constexpr float kColorLimit = 63.0f;
// The start point plus the 30 steps allowed below, so the path does not reallocate while it grows.
constexpr size_t kReservedPoints = 31;
// A traced stroke has 2 to 4 steps from in-range lengths; this only bounds
// values from outside.
constexpr int kMostSteps = 30;

// At most a tenth of pi either way, about 18 degrees.
double RandomTurn(RandomGenerator& random) { return random.NextDouble(double(-0.1f), double(0.1f)) * 3.141592654; }

// The stroke direction at q: across the gradient, (1, 0) where it is flat.
PointD StrokeDirectionAt(const FillStrokeFields& fields, Point q) {
  double a = double(fields.orientationX->At(q.x, q.y));
  double b = -double(fields.orientationY->At(q.x, q.y));
  const double length = std::sqrt(a * a + b * b);
  if (length < 1e-10 || !std::isfinite(length)) {
    a = 0.0;
    b = 1.0;
  } else {
    a /= length;
    b /= length;
  }
  return PointD{b, a};
}

// Rotates v by t radians and keeps its length; with y pointing down, a positive t turns (1, 0)
// upward.
PointD Turned(PointD v, double t) {
  const double c = std::cos(t), s = std::sin(t);
  return PointD{v.x * c + v.y * s, v.y * c - v.x * s};
}

// Alpha is left out. The divisor is the root of 3, so three channels each off by 63 give 63, while
// a single channel alone must be off by about 109 to reach the same value.
float ColorDistance(const Image<unsigned char>& source, Point q, const Pixel<unsigned char>& seedColor) {
  const unsigned char* p = source.PixelAddress(q.x, q.y);
  double sum = 0.0;
  for (int c = 0; c < source.format.colorChannels; ++c) {
    const double d = double(p[c]) - double(seedColor.data[c]);
    sum += d * d;
  }
  return float(std::sqrt(sum) / 1.7320508075688772);
}

// Right and bottom are exclusive. A NaN coordinate fails the comparisons and counts as outside,
// which ends the walk before the point is cast to integers.
bool Inside(const Rect& r, PointD p) {
  return p.x >= double(r.left) && p.x < double(r.right) && p.y >= double(r.top) && p.y < double(r.bottom);
}

Point Truncated(PointD p) { return Point{int32_t(p.x), int32_t(p.y)}; }

// Whether the detail map has a non-zero pixel in the window of half side h
// around (x, y).
bool NearDetail(const SingleChannelImage<unsigned char>& detail, const Rect& r, double x, double y, double h) {
  // For y = 10 and h = 3 the rows run from 7 to 12. Positions beyond the rectangle are clamped, so
  // near a border the edge pixels are tested again.
  const int top = int(std::ceil(y - h)), bottom = int(std::floor(y + h)) - 1;
  const int left = int(std::ceil(x - h)), right = int(std::floor(x + h)) - 1;
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      const Point q = r.ClampPoint(Point{column, row});
      if (detail.At(q.x, q.y) != 0) return true;
    }
  return false;
}

}  // namespace

// Walks from seed and leaves at least one cubic segment in stroke.points. The source must be more
// than 2 pixels across both ways, as directions are read one pixel inside its border.
void TraceImpastoStroke(const FillStrokeFields& fields, float size, Point seed, const Pixel<unsigned char>& seedColor,
                        float curvature, float length, RandomGenerator& random, CurveStroke& stroke) {
  const Image<unsigned char>& source = *fields.colorSource;
  const Rect r = source.GetRect();
  const Rect inner = r.Inflated(-1);
  stroke.width = double(size);

  std::vector<PointD> polyline;
  polyline.reserve(kReservedPoints);
  const PointD start{double(seed.x), double(seed.y)};
  polyline.push_back(start);

  const PointD along = StrokeDirectionAt(fields, inner.ClampPoint(seed));
  PointD direction = Turned(along, RandomTurn(random));

  // Works out as floor(length / size) + 1: size 10 with length 10 gives 2 steps of 5, with length
  // 30 gives 4 steps of 7.5. A size of 0 makes this non-finite and falls back to one step.
  const double steps = std::floor((double(length) - 0.5 * double(size)) / double(size) + 0.5) + 1.0;
  const int n = std::isfinite(steps) ? int(std::clamp(steps, 1.0, double(kMostSteps))) : 1;
  const float d = length / float(n);
  PointD p = start;
  for (int i = 0; i < n; ++i) {
    p = PointD{p.x + double(d) * direction.x, p.y + double(d) * direction.y};
    if (!Inside(r, p)) break;
    const Point q = inner.ClampPoint(Truncated(p));
    if (ColorDistance(source, q, seedColor) > kColorLimit) break;
    // Looks half a step further, so the stroke ends short of a colour edge instead of right on it.
    const PointD ahead{p.x + 0.5 * double(d) * direction.x, p.y + 0.5 * double(d) * direction.y};
    if (ColorDistance(source, r.ClampPoint(Truncated(ahead)), seedColor) > kColorLimit) break;

    PointD next = Turned(StrokeDirectionAt(fields, q), RandomTurn(random));
    // A direction across the gradient has no preferred sign; without the flip the stroke could
    // double back on itself.
    if (next.x * direction.x + next.y * direction.y < 0.0) next = PointD{-next.x, -next.y};
    if (curvature < 1.0f) {
      const double k = double(curvature);
      // Curvature 0 keeps the stroke straight and 1 follows the field fully. At 0.5, heading (1,
      // 0) with next (0, 1) gives (0.5, 0.5), rescaled to unit length so steps stay d long.
      next = PointD{k * next.x + (1.0 - k) * direction.x, k * next.y + (1.0 - k) * direction.y};
      const double norm = std::sqrt(next.x * next.x + next.y * next.y);
      if (norm > 0.0) next = PointD{next.x / norm, next.y / norm};
    }
    polyline.push_back(p);
    direction = next;
  }

  // The very first step was refused: lay a straight dab one size long, centred on the seed and
  // without the random turn. Inner control points at the thirds make the cubic an even straight
  // line.
  if (polyline.size() == 1) {
    const double half = 0.5 * double(size);
    const PointD first{start.x + half * along.x, start.y + half * along.y};
    const PointD last{start.x - half * along.x, start.y - half * along.y};
    stroke.points = {first,
                     {first.x + (last.x - first.x) / 3.0, first.y + (last.y - first.y) / 3.0},
                     {first.x + 2.0 * (last.x - first.x) / 3.0, first.y + 2.0 * (last.y - first.y) / 3.0},
                     last};
  } else {
    FitBezierToPolyline(*fields.luminance, polyline, double(size), stroke.points);
  }
  ExtendPolylineEnds(stroke.points, 0.01 * double(d) * double(stroke.points.size()), r);
}

// Replaces out with the strokes for one source image. Without a colour source, or with one too
// small to have an interior, out is left empty.
template <typename T>
void TraceImpastoStrokes(std::vector<CurveStroke>& out, float size, const RenderContext<T>& context,
                         const FillStrokeFields& fields, const StrokeSettings& settings, float coverage,
                         float curvature, float minimumSize, float lengthFactor, float colorJitter,
                         ProgressUpdateSink& progress, const Image<unsigned char>* sharp) {
  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  RandomGenerator colorRandom(settings.seed);
  // Separate from the colour generator though equally seeded, so changing the colour jitter leaves
  // the paths as they were.
  RandomGenerator traceRandom(settings.seed);
  out.clear();
  if (!fields.colorSource) return;
  const Image<unsigned char>& source = *fields.colorSource;
  const Rect r = source.GetRect();
  if (r.Inflated(-1).IsEmpty()) return;

  const float strokeSize = std::max(minimumSize, size);
  // Coverage 1 spaces seeds one stroke size apart, coverage 0 one and a half: size 20 at coverage
  // 0.5 gives 25. The floor of 0.5 keeps the spacing positive.
  const double spacing = std::max(0.5, (1.0 + (1.0 - double(coverage)) * 0.5) * double(strokeSize));
  const double half = 0.5 * spacing;

  std::vector<PointD> seeds;
  ProgressRange seedProgress(&progress, 0.0, 0.2);
  const int count = GenerateTiledPoissonSeeds<T>(seeds, r, spacing, settings.seed, &abort, &seedProgress);
  out.reserve(size_t(count));

  const bool narrows = SharpMatches(sharp, source);
  const DetailCounts details(narrows ? fields.areaField : nullptr);
  const PixelFormat& format = source.format;
  const int alphaIndex = format.AlphaIndex();
  // At least 1, since fewer than 10 seeds would otherwise make the modulo below divide by zero.
  const int pollEvery = std::max(1, count / 10);
  const float longStroke = (1.0f + 2.0f * lengthFactor) * strokeSize;
  for (int i = 0; i < count; ++i) {
    if (i % pollEvery == 0) {
      abort.ThrowIfAborted();
      progress.SetProgress(0.2 + 0.8 * double(i) / double(count));
    }
    const PointD& s = seeds[size_t(i)];
    const Point seed = Truncated(s);
    if (!r.Contains(seed)) continue;
    CurveStroke stroke;
    stroke.color = Pixel<unsigned char>(format);
    const unsigned char* p = source.PixelAddress(seed.x, seed.y);
    std::copy(p, p + std::min(format.totalChannels, 6), stroke.color.components);
    // Fully transparent pixels start no stroke, and skipping here draws nothing from either
    // generator.
    if (format.hasAlpha && stroke.color.components[alphaIndex] == 0) continue;

    // Near detail the stroke is one size long, which makes 2 steps; elsewhere a length factor of 1
    // gives three sizes and 4 steps.
    const float length = NearDetail(*fields.areaField, r, s.x, s.y, half) ? strokeSize : longStroke;
    // Must come before the colour is sharpened or jittered, because the walk compares source
    // pixels with the seed's own colour.
    TraceImpastoStroke(fields, strokeSize, seed, stroke.color, curvature, length, traceRandom, stroke);
    if (narrows) {
      // Over a mouth or an eye the paste is laid narrower and in the
      // feature's own colour, or its sides drag the skin across it.
      const float scale = DetailNarrowing(details, source, sharp, seed, double(strokeSize));
      if (scale < 1.0f) {
        // Width 20 at scale 0.3 would be 6, but a minimum of 8 holds it at 8.
        stroke.width = std::max(double(minimumSize), stroke.width * double(scale));
        TakeSharpColor(stroke.color, sharp->PixelAddress(seed.x, seed.y), scale, format.colorChannels);
      }
    }
    JitterColor(stroke.color, colorJitter, colorRandom);
    out.push_back(std::move(stroke));
  }
}

template void TraceImpastoStrokes<unsigned char>(std::vector<CurveStroke>&, float, const RenderContext<unsigned char>&,
                                                 const FillStrokeFields&, const StrokeSettings&, float, float, float,
                                                 float, float, ProgressUpdateSink&, const Image<unsigned char>*);
template void TraceImpastoStrokes<unsigned short>(std::vector<CurveStroke>&, float,
                                                  const RenderContext<unsigned short>&, const FillStrokeFields&,
                                                  const StrokeSettings&, float, float, float, float, float,
                                                  ProgressUpdateSink&, const Image<unsigned char>*);
