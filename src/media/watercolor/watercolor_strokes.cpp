#include "media/watercolor/watercolor_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/parallel_rows.h"
#include "image/render_exception.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/poisson_seeds.h"

namespace {

Rect Shrunk(const Rect& r) { return r.Inflated(-1); }

constexpr int kAbortInterval = 50;
constexpr int64_t kTracesPerBand = 1024;
constexpr int64_t kBlurPixelsPerBand = int64_t(1) << 16;
constexpr int64_t kSumPixelsPerBand = int64_t(1) << 16;
constexpr int64_t kSumColumnsPerStrip = 256;
constexpr int64_t kCellsPerBand = 256;

// A wash's seed that the thinning kept, with its draws: the length's, and
// the tracing and jitter streams as they stood for this stroke.
struct WashSeed {
  Point seed;
  Point pixel;  // the seed reflected into the colour image
  float length;
  RandomGenerator tracing;
  RandomGenerator jitter;
};

// A wash traced from its seed, before its colour is jittered.
struct WashStroke {
  CurveStroke stroke;
  float unclamped = 0.0f;  // the narrowed size before the minimum
  int status = -1;
};

template <typename F>
F FieldAt(const SingleChannelImage<F>& field, Point p) {
  const Point q = field.GetRect().ReflectPoint(p);
  return field.At(q.x, q.y);
}

// Truncation toward zero, held inside the int range.
int32_t TruncatedCoordinate(double v) {
  if (!(std::fabs(v) < 2.0e9)) return v > 0 ? INT32_MAX / 2 : INT32_MIN / 2;
  return int32_t(v);
}

// The mean of the colours at p, 8-bit premultiplied.
int MeanColour(const Image<unsigned char>& image, Point p, int first, int colours) {
  const unsigned char* px = image.PixelAddress(p.x, p.y);
  int sum = 0;
  for (int c = 0; c < colours; ++c) sum += px[first + c];
  return sum / std::max(colours, 1);
}

// The share of pixels in the square of a radius about a point where the
// blur lost at least kMarkLoss, from a summed table of the whole rectangle.
class LostDetailShare {
 public:
  LostDetailShare(const Image<unsigned char>& colour, const Image<unsigned char>& sharp, int first, int colours,
                  int64_t radius)
      : rect_(colour.GetRect()), radius_(radius) {
    if (radius_ <= 0) return;
    const int64_t w = int64_t(rect_.right) - rect_.left, h = int64_t(rect_.bottom) - rect_.top;
    stride_ = w + 1;
    sums_.assign(size_t(stride_ * (h + 1)), 0);
    // Each row's running count in row bands, then the rows added down in
    // strips of columns: integer sums, the same in any order.
    ForEachRowBand(rect_, [&](const Rect& band) {
      for (int64_t y = band.top - rect_.top; y < band.bottom - rect_.top; ++y) {
        int32_t row = 0;
        for (int64_t x = 0; x < w; ++x) {
          const Point p{int32_t(rect_.left + x), int32_t(rect_.top + y)};
          row += MeanColour(colour, p, first, colours) - MeanColour(sharp, p, first, colours) >= kMarkLoss ? 1 : 0;
          sums_[size_t((y + 1) * stride_ + x + 1)] = row;
        }
      }
    }, kSumPixelsPerBand);
    const int strips = int((w + kSumColumnsPerStrip - 1) / kSumColumnsPerStrip);
    ForEachIndexBand(strips, [&](int begin, int end) {
      const int64_t from = 1 + int64_t(begin) * kSumColumnsPerStrip;
      const int64_t to = std::min(w, int64_t(end) * kSumColumnsPerStrip) + 1;
      for (int64_t y = 1; y < h; ++y)
        for (int64_t x = from; x < to; ++x) sums_[size_t((y + 1) * stride_ + x)] += sums_[size_t(y * stride_ + x)];
    }, 1);
  }
  double At(Point p) const {
    if (radius_ <= 0) return 0.0;
    const int64_t w = stride_ - 1, h = int64_t(rect_.bottom) - rect_.top;
    const int64_t x0 = std::clamp<int64_t>(int64_t(p.x) - rect_.left - radius_, 0, w);
    const int64_t x1 = std::clamp<int64_t>(int64_t(p.x) - rect_.left + radius_ + 1, 0, w);
    const int64_t y0 = std::clamp<int64_t>(int64_t(p.y) - rect_.top - radius_, 0, h);
    const int64_t y1 = std::clamp<int64_t>(int64_t(p.y) - rect_.top + radius_ + 1, 0, h);
    const int64_t area = (x1 - x0) * (y1 - y0);
    if (area <= 0) return 0.0;
    const int64_t lost = int64_t(sums_[size_t(y1 * stride_ + x1)]) - sums_[size_t(y0 * stride_ + x1)] -
                         sums_[size_t(y1 * stride_ + x0)] + sums_[size_t(y0 * stride_ + x0)];
    return double(lost) / double(area);
  }

 private:
  Rect rect_;
  int64_t radius_ = 0;
  int64_t stride_ = 0;
  std::vector<int32_t> sums_;
};

}  // namespace

LostDetailRange WatercolorLostDetailRange(double size, const Rect& work, bool darker) {
  const double side = 0.5 * (double(int64_t(work.right) - work.left) + double(int64_t(work.bottom) - work.top));
  const double scale = kWashNarrowingShare * side / size;
  if (!(scale > 0.0 && scale < 1.0)) return LostDetailRange{};
  return LostDetailRange{kLostDetailFrom * scale, darker ? kDetailSmallest * scale : kDetailSmallest};
}

void NarrowWatercolorEdgeStrokes(std::vector<CurveStroke>& strokes, const Image<unsigned char>& colour,
                                 const Image<unsigned char>& sharp, float minimumSize) {
  if (!SharpMatches(&sharp, colour)) return;
  const Rect r = colour.GetRect();
  if (r.IsEmpty()) return;
  const int colours = std::min(colour.format.colorChannels, 3);
  for (CurveStroke& s : strokes) {
    float scale = 1.0f;
    Point worst{0, 0};
    // The points on the curve, not the handles between them.
    for (size_t i = 0; i < s.points.size(); i += 3) {
      const Point p = r.ClampPoint(
          Point{TruncatedCoordinate(std::floor(s.points[i].x)), TruncatedCoordinate(std::floor(s.points[i].y))});
      const float here = LostDetailScale(LostDetail(colour, sharp, p));
      if (here < scale) scale = here, worst = p;
    }
    if (!(scale < 1.0f)) continue;
    s.width = std::max(double(minimumSize), std::min(s.width, s.width * double(scale)));
    // The stroke moves toward the unblurred colour where the blur lost most,
    // so an eyelid's edge is drawn the lid's colour. Its colour was taken
    // off the edge, not there: adding the loss measured there instead ran
    // past the picture's darkest colour into black at nostrils and lips.
    if (s.color.format.totalChannels != colour.format.totalChannels) continue;
    TakeSharpColor(s.color, sharp.PixelAddress(worst.x, worst.y), scale, colours);
  }
}

std::vector<Point> WatercolorMarkSeeds(const Image<unsigned char>& colour, const Image<unsigned char>& sharp, int cell,
                                       int reach, int spread) {
  std::vector<Point> seeds;
  const Rect r = colour.GetRect();
  const PixelFormat& cf = colour.format;
  const int first = cf.FirstColorIndex();
  const int colours = std::min(cf.colorChannels, 3);
  if (r.IsEmpty() || !SharpMatches(&sharp, colour)) return seeds;
  const int64_t side = std::max(cell, 1);
  static constexpr int kDirections[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  const auto at = [&](Point p, int64_t dx, int64_t dy) {
    const Point q{int32_t(std::clamp<int64_t>(p.x + dx, r.left, int64_t(r.right) - 1)),
                  int32_t(std::clamp<int64_t>(p.y + dy, r.top, int64_t(r.bottom) - 1))};
    return MeanColour(sharp, q, first, colours);
  };
  const auto small = [&](Point p, int level) {
    const int lighter = level + kMarkDepth;
    for (const auto& d : kDirections)
      if (at(p, int64_t(reach) * d[0], int64_t(reach) * d[1]) >= lighter &&
          at(p, -int64_t(reach) * d[0], -int64_t(reach) * d[1]) >= lighter)
        return true;
    return false;
  };
  // One candidate per cell at most, with its level; -1 where there is none.
  const int64_t columns = (int64_t(r.right) - r.left + side - 1) / side;
  const int64_t rows = (int64_t(r.bottom) - r.top + side - 1) / side;
  std::vector<Point> found(size_t(columns * rows));
  std::vector<int> levels(found.size(), -1);
  // Each cell reads the pictures only and writes its own slot, so rows of
  // cells are searched in bands on the pool.
  const int64_t cellsPerBand = std::max<int64_t>(1, kCellsPerBand / std::max<int64_t>(columns, 1));
  ForEachIndexBand(int(rows), [&](int beginRow, int endRow) {
    for (int64_t row = beginRow; row < endRow; ++row)
      for (int64_t column = 0; column < columns; ++column) {
        const int64_t top = r.top + row * side, left = r.left + column * side;
        const int bottom = int(std::min<int64_t>(top + side, r.bottom));
        const int right = int(std::min<int64_t>(left + side, r.right));
        int most = kMarkLoss - 1;
        Point best{0, 0};
        for (int y = int(top); y < bottom; ++y)
          for (int x = int(left); x < right; ++x) {
            const Point p{x, y};
            const int loss = MeanColour(colour, p, first, colours) - MeanColour(sharp, p, first, colours);
            if (loss > most) most = loss, best = p;
          }
        if (most < kMarkLoss) continue;
        const int level = MeanColour(sharp, best, first, colours);
        if (!small(best, level)) continue;
        const size_t i = size_t(row * columns + column);
        found[i] = best;
        levels[i] = level;
      }
  }, cellsPerBand);
  const int64_t radius = std::max(spread, 0);
  const LostDetailShare textured(colour, sharp, first, colours, radius);
  const int64_t near = (radius + side - 1) / side;
  const auto outshone = [&](int64_t row, int64_t column) {
    const size_t i = size_t(row * columns + column);
    const Point p = found[i];
    for (int64_t j = std::max<int64_t>(0, row - near); j <= std::min(rows - 1, row + near); ++j)
      for (int64_t k = std::max<int64_t>(0, column - near); k <= std::min(columns - 1, column + near); ++k) {
        const size_t other = size_t(j * columns + k);
        if (levels[other] < 0 || levels[other] + kMarkDepth >= levels[i]) continue;
        const int64_t dx = int64_t(found[other].x) - p.x, dy = int64_t(found[other].y) - p.y;
        if (dx * dx + dy * dy <= radius * radius) return true;
      }
    return false;
  };
  std::vector<unsigned char> kept(found.size(), 0);
  ForEachIndexBand(int(rows), [&](int beginRow, int endRow) {
    for (int64_t row = beginRow; row < endRow; ++row)
      for (int64_t column = 0; column < columns; ++column) {
        const size_t i = size_t(row * columns + column);
        kept[i] = levels[i] >= 0 && !(radius > 0 && outshone(row, column)) &&
                  !(radius > 0 && textured.At(found[i]) > kMarkTextureShare);
      }
  }, cellsPerBand);
  for (size_t i = 0; i < found.size(); ++i)
    if (kept[i]) seeds.push_back(found[i]);
  return seeds;
}

Image<unsigned char> WatercolorDetailColour(const Image<unsigned char>& sharp) {
  const Rect r = sharp.GetRect();
  Image<unsigned char> out(sharp.format, r);
  const int channels = sharp.format.totalChannels;
  static constexpr int kWeights[3] = {1, 2, 1};
  ForEachRowBand(r, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        int sums[8] = {};
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            const Point q = r.ReflectPoint(Point{x + i, y + j});
            const unsigned char* p = sharp.PixelAddress(q.x, q.y);
            const int w = kWeights[i + 1] * kWeights[j + 1];
            for (int c = 0; c < channels && c < 8; ++c) sums[c] += w * int(p[c]);
          }
        unsigned char* o = out.PixelAddress(x, y);
        for (int c = 0; c < channels && c < 8; ++c) o[c] = (unsigned char)((sums[c] + 8) / 16);
      }
  }, kBlurPixelsPerBand);
  return out;
}

float WatercolorDropCurve(float coverage, float luminance) {
  const float m = 0.34999996f * coverage * coverage + 0.6f;
  const float o = (1.0f - m) * 0.5f / (0.5f - m);
  return std::clamp(o * (o - 1.0f) / (1.0f - luminance - o) + o, 0.0f, 1.0f);
}

void TraceWatercolorStroke(int& status, CurveStroke& stroke, const WatercolorFeatureImages& features, float size,
                           Point seed, double length, float colorTolerance, const Pixel<unsigned char>& reference,
                           float edgeThreshold, RandomGenerator& random) {
  const Image<unsigned char>& colour = *features.colorSource;
  const Rect inside = Shrunk(colour.GetRect());
  if (inside.IsEmpty()) {
    status = -1;
    return;
  }
  stroke.width = double(size);
  std::vector<PointD> polyline;
  polyline.reserve(10);
  polyline.push_back(PointD{double(seed.x), double(seed.y)});

  double h = random.NextDouble(-0.1, 0.1);
  double g = 1.0;
  const Point q = inside.ClampPoint(seed);
  if (FieldAt(*features.strengthField, q) > edgeThreshold) {
    h = double(FieldAt(*features.orientationX, q));
    g = double(FieldAt(*features.orientationY, q));
  }
  const double n = std::sqrt(g * g + h * h);
  const double dx = n < 1e-10 ? 1.0 : g / n;
  const double dy = n < 1e-10 ? 0.0 : -h / n;

  const int limit = int(std::trunc(std::clamp(colorTolerance, 0.0f, 1.0f) * 255.0f));
  const PixelFormat& cf = colour.format;
  const int first = cf.FirstColorIndex();
  const int refFirst = reference.format.FirstColorIndex();
  const int colours = std::min(cf.colorChannels, reference.format.colorChannels);
  // sqrt(sum) / sqrt(3) > bound, compared in integers so that a step of
  // exactly the bound in every component stays within it.
  const auto differsBeyond = [&](Point p, int64_t bound) {
    const unsigned char* px = colour.PixelAddress(p.x, p.y);
    int64_t sum = 0;
    for (int c = 0; c < colours; ++c) {
      const int64_t diff = int64_t(px[first + c]) - int64_t(reference.data[refFirst + c]);
      sum += diff * diff;
    }
    return sum > 3 * bound * bound;
  };
  // A wide stroke running along a strong edge would lay its far side over
  // the shape beside it (an eye, a dark head): it is halved when one of its
  // sides at the seed lies across such an edge. Softer changes keep the full
  // width, or the wash would break up into paper gaps. It is a smaller brush,
  // so it runs half as far too: at full length, laid twice, it read as a
  // line drawn along the edge (a nose's side) rather than a wash.
  const int64_t strong = 4 * int64_t(limit);
  const auto acrossEdge = [&](double along) {
    const Point p{TruncatedCoordinate(std::floor(double(seed.x) - along * dy + 0.5)),
                  TruncatedCoordinate(std::floor(double(seed.y) + along * dx + 0.5))};
    return inside.Contains(p) && differsBeyond(p, strong);
  };
  if (acrossEdge(0.5 * stroke.width) || acrossEdge(-0.5 * stroke.width)) {
    stroke.width *= 0.5;
    length *= 0.5;
  }

  const double width = stroke.width;
  const double u = double(float(length / width));
  const double steps = u > 0.0 && std::isfinite(u) ? std::ceil(length / u) : 0.0;
  // Hostile sizes cannot make the walk longer than a stroke can be wide.
  const int64_t count = steps > 0.0 ? int64_t(std::min(steps, 1.0e6)) : 0;
  const int64_t stride = std::max<int64_t>(1, int64_t(std::min(std::floor(width), 1.0e6)));
  // Every sample is tested, so a wide stroke stops at the first colour
  // change on its way; only every stride-th becomes a point of its line. A
  // test at the stride alone would let a wide stroke jump across a rim.
  // The walk goes both ways from the seed, half the samples each: a stroke
  // that only ran forward would leave the paper bare behind every feature
  // that stopped the strokes coming from the other side.
  const auto walk = [&](double sign, int64_t samples, std::vector<PointD>& line) {
    PointD lastKept{double(seed.x), double(seed.y)};
    bool pending = false;
    for (int64_t i = 1; i <= samples; ++i) {
      const double x = double(seed.x) + sign * double(i) * u * dx;
      const double y = double(seed.y) + sign * double(i) * u * dy;
      const Point p{TruncatedCoordinate(std::floor(x + 0.5)), TruncatedCoordinate(std::floor(y + 0.5))};
      if (!inside.Contains(p) || differsBeyond(p, limit)) break;
      lastKept = PointD{x, y};
      pending = (i + 1) % stride != 0;
      if (!pending) line.push_back(lastKept);
    }
    if (pending) line.push_back(lastKept);
  };
  walk(-1.0, count / 2, polyline);
  std::reverse(polyline.begin(), polyline.end());
  walk(1.0, count - count / 2, polyline);

  FitBezierToPolyline(*features.luminance, polyline, stroke.width, stroke.points);
  // The ends grow by half the stroke's own width, so a narrowed stroke does
  // not run on past the colour change that stopped it.
  ExtendPolylineEnds(stroke.points, 0.5 * stroke.width,
                     colour.GetRect().Inflated(int(std::min(std::ceil(0.25 * double(size)), 1.0e6))));
  status = 0;
}

template <typename T>
void GenerateWatercolorStrokes(std::vector<CurveStroke>& out, float brushSize, float minimumSize,
                               const WatercolorFeatureImages& features, const StrokeSettings& settings, float coverage,
                               double spacingFactor, float colorTolerance, float lengthFactor, float colorVariation,
                               AbortTester* abort, ProgressUpdateSink* progress, const Image<unsigned char>* sharp) {
  if (!features.colorSource || !features.strengthField || !features.luminance || !features.orientationX ||
      !features.orientationY)
    throw RenderException("watercolour strokes without feature images");
  const int seed = settings.seed;
  RandomGenerator jitter(seed), lengths(seed), tracing(seed), thinning(seed), shuffle(seed);
  const Rect& work = settings.workRect;
  if (Shrunk(work).IsEmpty()) return;
  const Rect seedRect = work.Inflated(int(std::min(std::ceil(0.5 * double(brushSize)), 1.0e6)));
  NullProgressSink silent;
  if (!progress) progress = &silent;
  ProgressRange seeding(progress, 0.0, 0.2);
  ProgressRange strokes(progress, 0.2, 1.0);

  const double size = double(std::max(minimumSize, brushSize));
  const double spacing = std::max(0.5, spacingFactor * size);
  std::vector<PointD> seeds;
  GenerateTiledPoissonSeeds<T>(seeds, seedRect, spacing, seed, abort, &seeding);
  const size_t n = seeds.size();
  out.clear();
  out.reserve(n);
  if (n > size_t(INT32_MAX)) throw std::bad_alloc();
  for (size_t k = 0; k < n; ++k) std::swap(seeds[k], seeds[size_t(shuffle.NextInt(int(n)))]);

  const Image<unsigned char>& colour = *features.colorSource;
  const Rect colourRect = colour.GetRect();
  const PixelFormat& cf = colour.format;
  const DetailCounts details(features.areaField);
  const bool sharpUsable = SharpMatches(sharp, colour);
  const LostDetailRange darkerDetail = WatercolorLostDetailRange(size, work, true);
  const LostDetailRange lighterDetail = WatercolorLostDetailRange(size, work, false);
  const int firstColour = cf.FirstColorIndex();
  const int colours = std::min(cf.colorChannels, 3);
  // The seeds' draws are made in seed order first, the strokes then traced
  // and jittered in bands on the pool, each with its own copies of the
  // tracing and jitter streams as they stood at that stroke: every random
  // sequence is drawn as one walk through the seeds would. Every trace
  // succeeds when the colour image has an inside.
  const bool traced = !Shrunk(colourRect).IsEmpty();
  const int jitterDraws = traced ? JitterDraws(cf) : 0;
  std::vector<WashSeed> kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (i % kAbortInterval == 0 && abort) abort->ThrowIfAborted();
    const Point t{TruncatedCoordinate(seeds[i].x), TruncatedCoordinate(seeds[i].y)};
    const Point p = colourRect.ReflectPoint(t);
    const float luminance = float(FieldAt(*features.luminance, p)) / 32768.0f;
    if (coverage < 1.0f) {
      const float h = thinning.NextFloat(0.5f, 1.0f);
      if (WatercolorDropCurve(coverage, luminance) > h) continue;
    }
    if (cf.hasAlpha && colour.PixelAddress(p.x, p.y)[cf.AlphaIndex()] < 63) continue;
    const float length = lengths.NextFloat(0.5f, 1.0f);
    kept.push_back(WashSeed{t, p, length, tracing, jitter});
    // A trace draws once from its stream, when the colour image has an inside.
    if (traced) tracing.NextDouble(-0.1, 0.1);
    for (int k = 0; k < jitterDraws; ++k) jitter.NextFloat(1.0f);
  }
  strokes.SetProgress(0.2);

  std::vector<WashStroke> traces(kept.size());
  ForEachIndexBand(int(kept.size()), [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      if ((i - begin) % kAbortInterval == 0 && abort) abort->ThrowIfAborted();
      const WashSeed& k = kept[size_t(i)];
      WashStroke& w = traces[size_t(i)];
      const Point p = k.pixel;
      Pixel<unsigned char> color(cf);
      const unsigned char* px = colour.PixelAddress(p.x, p.y);
      std::copy(px, px + std::min(cf.totalChannels, 6), color.components);
      // Where the picture is busy (eyes, mouth) the stroke is narrower, so its
      // sides do not lay the skin's wash over the features; it keeps its
      // length, so the paper behind a feature is still covered. Busy is where
      // edge lines crowd, or where the blur that steadies the washes took
      // away a small feature (the unblurred picture differs from the colour).
      const unsigned char* sp = sharpUsable ? sharp->PixelAddress(p.x, p.y) : px;
      const bool darker =
          !sharpUsable || MeanColour(*sharp, p, firstColour, colours) <= MeanColour(colour, p, firstColour, colours);
      const float scale = DetailNarrowing(details, colour, sharpUsable ? sharp : nullptr, p, size,
                                          darker ? darkerDetail : lighterDetail);
      w.unclamped = float(size) * scale;
      const float strokeSize = std::max(minimumSize, w.unclamped);
      const double length = double(lengthFactor * k.length * float(size));
      RandomGenerator tracer = k.tracing;
      w.stroke.points.reserve(31);
      // The walk follows the blurred colour, so the washes about a feature
      // still run their length; only the paint comes from the sharper colour.
      TraceWatercolorStroke(w.status, w.stroke, features, strokeSize, k.seed, length, colorTolerance, color,
                            kWashEdgeStrength, tracer);
      if (w.status != 0) continue;
      // A narrowed stroke takes the unblurred colour in proportion to its
      // narrowing, or it would paint an eye the colour of the skin around it.
      if (scale < 1.0f) {
        // Narrower than half (a dark feature under a big brush) it takes
        // the unblurred colour in full, never past it.
        const double share = std::min(1.0, SharpColorShare(scale));
        for (int c = 0; c < std::min(cf.totalChannels, 6); ++c)
          color.components[c] =
              (unsigned char)std::clamp(std::lround(double(px[c]) + share * (double(sp[c]) - double(px[c]))), 0L, 255L);
      }
      RandomGenerator jitterer = k.jitter;
      JitterColor(color, colorVariation, jitterer);
      w.stroke.color = color;
      w.stroke.width = std::max(double(minimumSize), w.stroke.width);
    }
  }, kTracesPerBand);
  strokes.SetProgress(0.9);

  std::vector<std::pair<double, size_t>> order;
  order.reserve(n);
  for (WashStroke& w : traces) {
    if (w.status != 0) continue;
    // A narrow stroke covers a fraction of the paper a full one does; it is
    // laid again (as often as it fits into the full width, at most three
    // times, each through its own brush), or the eye would come out as pale
    // dabs on bare paper. That holds as well for a wash halved beside an
    // eye: laid once, it left a ring of paper about it.
    const int layers = DetailLayers(size, w.stroke.width);
    const double width = std::min(double(w.unclamped), w.stroke.width);
    for (int k = 0; k < layers; ++k) {
      order.push_back({width, order.size()});
      if (k + 1 < layers) out.push_back(w.stroke);
      else out.push_back(std::move(w.stroke));
    }
  }
  traces = {};
  // Broad washes first, narrow strokes over them, as a painter lays detail
  // last: a wash painted later would cover the eyes' small strokes. The
  // width before the minimum decides, so that among strokes held at the
  // minimum the finest detail comes last; equal ones keep their shuffled
  // order.
  std::stable_sort(
      order.begin(), order.end(),
      [](const std::pair<double, size_t>& a, const std::pair<double, size_t>& b) { return a.first > b.first; });
  std::vector<CurveStroke> sorted;
  sorted.reserve(out.size());
  for (const auto& entry : order) sorted.push_back(std::move(out[entry.second]));
  out.swap(sorted);

  // The features the washes lost come last, as short marks of the unblurred
  // colour that walk along it.
  if (sharpUsable) {
    if (abort) abort->ThrowIfAborted();
    const float markSize = std::max(minimumSize, kMarkShare * float(size));
    const int cell = int(std::clamp(std::ceil(1.5 * double(markSize)), 2.0, 4096.0));
    const int reach = int(std::clamp(std::lround(kMarkReach * size), 2L, 4096L));
    WatercolorFeatureImages markFeatures = features;
    markFeatures.colorSource = sharp;
    // A feature's darkest point within the washes' size outshines the rest.
    const int spread = int(std::clamp(std::lround(size), 1L, 4096L));
    // Drawn, traced and jittered in the same three steps as the washes.
    const bool marksTraced = !Shrunk(sharp->GetRect()).IsEmpty();
    std::vector<WashSeed> marks;
    for (const Point& p : WatercolorMarkSeeds(colour, *sharp, cell, reach, spread)) {
      if (cf.hasAlpha && sharp->PixelAddress(p.x, p.y)[cf.AlphaIndex()] < 63) continue;
      marks.push_back(WashSeed{p, p, lengths.NextFloat(0.5f, 1.0f), tracing, jitter});
      if (marksTraced) tracing.NextDouble(-0.1, 0.1);
    }
    std::vector<WashStroke> traced(marks.size());
    ForEachIndexBand(int(marks.size()), [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        if ((i - begin) % kAbortInterval == 0 && abort) abort->ThrowIfAborted();
        const WashSeed& k = marks[size_t(i)];
        WashStroke& w = traced[size_t(i)];
        Pixel<unsigned char> color(cf);
        const unsigned char* px = sharp->PixelAddress(k.pixel.x, k.pixel.y);
        std::copy(px, px + std::min(cf.totalChannels, 6), color.components);
        // Short, so a mark stays on its feature.
        const double length = double(kMarkLength * lengthFactor * k.length * markSize);
        RandomGenerator tracer = k.tracing;
        w.stroke.points.reserve(31);
        TraceWatercolorStroke(w.status, w.stroke, markFeatures, markSize, k.seed, length,
                              kMarkTolerance * colorTolerance, color, 0.0f, tracer);
        w.stroke.color = color;
      }
    }, kTracesPerBand);
    for (WashStroke& w : traced) {
      if (w.status != 0) continue;
      // Little of the washes' variation: an iris painted green reads as a
      // stray stroke, not as an eye.
      JitterColor(w.stroke.color, kMarkVariation * colorVariation, jitter);
      w.stroke.width = std::max(double(minimumSize), w.stroke.width);
      for (int k = 0; k < kMarkLayers; ++k) out.push_back(w.stroke);
    }
  }
  strokes.SetProgress(1.0);
}

template void GenerateWatercolorStrokes<unsigned char>(std::vector<CurveStroke>&, float, float,
                                                       const WatercolorFeatureImages&, const StrokeSettings&, float,
                                                       double, float, float, float, AbortTester*, ProgressUpdateSink*,
                                                       const Image<unsigned char>*);
template void GenerateWatercolorStrokes<unsigned short>(std::vector<CurveStroke>&, float, float,
                                                        const WatercolorFeatureImages&, const StrokeSettings&, float,
                                                        double, float, float, float, AbortTester*, ProgressUpdateSink*,
                                                        const Image<unsigned char>*);
