#include "paint/toolkit/fill_strokes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "image/parallel_rows.h"
#include "image/random_generator.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/detail_narrowing.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/poisson_seeds.h"

namespace {

constexpr double kColorEdge = 25.0;
// The narrowest a stroke laid once in the sharp colour gets: teeth and the
// line between the lips are finer than half a bold brush.
constexpr double kSharpDetailSmallest = 0.3;
constexpr int kAbortInterval = 100;
// Traces per band on the pool: a trace costs a few dozen pixel reads.
constexpr int64_t kTracesPerBand = 2048;

// Pixel coordinates stay far inside int, so later reflections cannot overflow.
constexpr double kCoordinateLimit = 1073741824.0;

int32_t SaturatedPixel(double v) {
  if (!(v == v)) return 0;
  return int32_t(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// The nearest pixel of a position: (floor(x + 0.5), floor(y + 0.5)).
Point NearestPixel(float x, float y) {
  return Point{SaturatedPixel(std::floor(double(x) + 0.5)), SaturatedPixel(std::floor(double(y) + 0.5))};
}

// The unit vector along the edges, (fy, -fx) / |(fx, fy)|; straight up for a
// vector too short to have a direction.
PointF AlongEdges(float fx, float fy) {
  const float length = float(std::sqrt(double(fx) * fx + double(fy) * fy));
  if (length < 1e-10f) return PointF{0.0f, -1.0f};
  return PointF{fy / length, -fx / length};
}

// Steps of a trace as an int; NaN (a zero width and length) takes none.
int StepCount(float steps) {
  if (!(steps > 0.0f)) return 0;
  return steps >= float(INT_MAX) ? INT_MAX : int(steps);
}

// Root mean square over three channels of the colour difference.
double ColorDistance(const unsigned char* a, const Pixel<unsigned char>& b) {
  const int first = b.format.FirstColorIndex();
  int sum = 0;
  for (int c = first; c < first + b.format.colorChannels; ++c) {
    const int d = int(a[c]) - int(b.data[c]);
    sum += d * d;
  }
  return std::sqrt(double(sum)) / 1.7320508075688772;
}

// How a dab narrows over detail: the factor of its width and the pixel its
// colour came from.
struct DabNarrowing {
  float scale;
  Point pixel;
};

// A narrow stroke covers less of the paper than a full one: when again (no
// full stroke lies under it) it is laid again as often as it fits into the
// brush size, or the feature would come out as pale dabs. Broad
// strokes first, narrow ones over them, as a painter lays detail last; the
// narrowing decides, so strokes that were not narrowed keep their seed order
// among themselves. Returns the count of the broad ones.
size_t LayDetailLast(std::vector<BrushDab>& dabs, const std::vector<DabNarrowing>& narrowing, float size, bool again) {
  std::vector<std::pair<float, size_t>> order;
  order.reserve(dabs.size());
  size_t broad = 0;
  for (size_t i = 0; i < dabs.size(); ++i) {
    const float scale = narrowing[i].scale;
    broad += scale < 1.0f ? 0 : 1;
    const int layers = again && scale < 1.0f ? DetailLayers(double(size), double(dabs[i].width)) : 1;
    for (int k = 0; k < layers; ++k) order.push_back({scale, i});
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<BrushDab> laid;
  laid.reserve(order.size());
  for (const auto& entry : order) laid.push_back(dabs[entry.second]);
  dabs.swap(laid);
  return broad;
}

// Means of the samples of an 8-bit image over squares, from a summed-area
// table per channel with one extra row and column.
class BoxMeans {
 public:
  explicit BoxMeans(const Image<unsigned char>& image)
      : rect_(image.GetRect()),
        channels_(image.format.totalChannels),
        stride_(int64_t(rect_.Width()) + 1),
        sums_(size_t(stride_ * (int64_t(rect_.Height()) + 1) * channels_), 0) {
    for (int y = rect_.top; y < rect_.bottom; ++y) {
      std::vector<uint32_t> row(size_t(channels_), 0);
      const unsigned char* p = image.PixelAddress(rect_.left, y);
      for (int x = rect_.left; x < rect_.right; ++x, p += image.pixelStride)
        for (int c = 0; c < channels_; ++c) {
          row[size_t(c)] += p[c];
          const size_t i = Index(x - rect_.left + 1, y - rect_.top + 1, c);
          sums_[i] = sums_[Index(x - rect_.left + 1, y - rect_.top, c)] + row[size_t(c)];
        }
    }
  }
  // The rounded means over the square of half-side radius about p, clipped
  // to the image, into out (one sample per channel).
  void Around(Point p, int radius, unsigned char* out) const {
    const int64_t l = std::clamp<int64_t>(int64_t(p.x) - radius, rect_.left, rect_.right) - rect_.left;
    const int64_t r = std::clamp<int64_t>(int64_t(p.x) + radius + 1, rect_.left, rect_.right) - rect_.left;
    const int64_t t = std::clamp<int64_t>(int64_t(p.y) - radius, rect_.top, rect_.bottom) - rect_.top;
    const int64_t b = std::clamp<int64_t>(int64_t(p.y) + radius + 1, rect_.top, rect_.bottom) - rect_.top;
    const int64_t n = (r - l) * (b - t);
    for (int c = 0; c < channels_; ++c) {
      if (n <= 0) {
        out[c] = 0;
        continue;
      }
      const int64_t sum =
          int64_t(sums_[Index(r, b, c)]) - sums_[Index(l, b, c)] - sums_[Index(r, t, c)] + sums_[Index(l, t, c)];
      out[c] = (unsigned char)std::clamp<int64_t>((sum + n / 2) / n, 0, 255);
    }
  }

 private:
  size_t Index(int64_t x, int64_t y, int c) const { return size_t((y * stride_ + x) * channels_ + c); }
  Rect rect_;
  int channels_;
  int64_t stride_;
  std::vector<uint32_t> sums_;
};

// The sum of a pixel's colour samples.
int ColourSum(const unsigned char* p, const PixelFormat& format) {
  const int first = format.FirstColorIndex();
  int sum = 0;
  for (int c = first; c < first + format.colorChannels; ++c) sum += p[c];
  return sum;
}

// Colour distance as LostDetail measures it between two pixels' samples.
double SampleDistance(const unsigned char* a, const unsigned char* b, const PixelFormat& format) {
  const int first = format.FirstColorIndex();
  int64_t sum = 0;
  for (int c = first; c < first + std::min(format.colorChannels, 3); ++c) {
    const int64_t d = int64_t(a[c]) - int64_t(b[c]);
    sum += d * d;
  }
  return std::sqrt(double(sum) / 3.0);
}

// The steps a trace takes from the dab's seed by (sx, sy), at most limit: it
// stops on the first step whose pixel changes colour, and keeps that step.
int StepsToColorEdge(const BrushDab& dab, const Image<unsigned char>& source, float sx, float sy, int limit) {
  const Rect& sourceRect = source.GetRect();
  for (int k = 1; k <= limit; ++k) {
    const Point sample = sourceRect.ReflectPoint(Point{SaturatedPixel(std::trunc(dab.x + float(k) * sx)),
                                                       SaturatedPixel(std::trunc(dab.y + float(k) * sy))});
    if (ColorDistance(source.PixelAddress(sample.x, sample.y), dab.color) > kColorEdge) return k;
  }
  return limit;
}

}  // namespace

void TraceFillStroke(BrushDab& dab, const FillStrokeFields& fields, float length, FillStrokeReach reach,
                     float narrowing) {
  const Image<unsigned char>& source = *fields.colorSource;
  const Rect& sourceRect = source.GetRect();
  const Point seed = NearestPixel(dab.x, dab.y);

  if (!sourceRect.Inflated(-1).Contains(seed)) {
    // Border pixels have no neighbours to trace: half the length, as it is.
    const Point at = fields.orientationX->GetRect().ReflectPoint(seed);
    const PointF u = AlongEdges(fields.orientationX->At(at.x, at.y), fields.orientationY->At(at.x, at.y));
    dab.dx = 0.5f * length * u.x;
    dab.dy = 0.5f * length * u.y;
    return;
  }

  const float strength = fields.strengthField->At(seed.x, seed.y);
  dab.width *= std::clamp(1.1f - strength, 0.5f, 1.4f);
  const PointF u = AlongEdges(fields.orientationX->At(seed.x, seed.y), fields.orientationY->At(seed.x, seed.y));
  dab.dx = u.x;
  dab.dy = u.y;

  const float step = length * std::clamp(narrowing, float(kSharpDetailSmallest), 1.0f) / dab.width;
  const float sx = step * u.x, sy = step * u.y;
  if (reach == FillStrokeReach::kAboutSeed) {
    const int half = StepCount(std::ceil(0.5f * length / step));
    // No steps (a width that is not a number) keeps the unit vector.
    if (half == 0) return;
    const int ahead = StepsToColorEdge(dab, source, sx, sy, half);
    const int behind = StepsToColorEdge(dab, source, -sx, -sy, half);
    const PointF start = sourceRect.ReflectPointF(PointF{dab.x - float(behind) * sx, dab.y - float(behind) * sy});
    dab.x = start.x;
    dab.y = start.y;
    dab.dx = float(ahead + behind) * sx;
    dab.dy = float(ahead + behind) * sy;
    return;
  }

  const int steps = StepCount(std::ceil(length / step));
  for (int k = 1; k <= steps; ++k) {
    dab.dx = float(k) * sx;
    dab.dy = float(k) * sy;
    const Point sample = sourceRect.ReflectPoint(
        Point{SaturatedPixel(std::trunc(dab.x + dab.dx)), SaturatedPixel(std::trunc(dab.y + dab.dy))});
    // The step that crosses the colour edge stays in the vector.
    if (ColorDistance(source.PixelAddress(sample.x, sample.y), dab.color) > kColorEdge) break;
  }

  if (dab.width < std::sqrt(dab.dx * dab.dx + dab.dy * dab.dy)) {
    // A long stroke starts one whole step back, so it covers its seed.
    const PointF start = sourceRect.ReflectPointF(PointF{dab.x - std::trunc(sx), dab.y - std::trunc(sy)});
    dab.x = start.x;
    dab.y = start.y;
    dab.dx += 0.5f * sx;
    dab.dy += 0.5f * sy;
  }
}

template <typename T>
size_t GenerateFillStrokes(std::vector<BrushDab>& out, float size, const FillStrokeFields& fields, int seed,
                           double density, float minWidth, double lengthFactor, float colorJitter, AbortTester* abort,
                           ProgressUpdateSink* progress, const Image<unsigned char>* sharp, FillStrokeReach reach,
                           ColorJitter jitter, DetailTrace trace) {
  RandomGenerator jitterRandom(seed);
  size = std::max(minWidth, size);
  out.clear();
  const Rect area = fields.areaField->GetRect();
  // No pixel to take a colour from.
  if (area.IsEmpty()) return 0;

  const Rect seedArea = area.Inflated(CeilToInt(size));
  const double spacing = std::max(0.1, double(size) * ((1.0 - density) * 0.6000000000000001 + 0.2));
  std::vector<PointD> seeds;
  ProgressRange seedProgress(progress, 0.0, 0.4);
  GenerateTiledPoissonSeeds<T>(seeds, seedArea, spacing, seed, abort, progress ? &seedProgress : nullptr);

  out.clear();
  out.reserve(seeds.size());
  const int count = int(seeds.size());
  RandomGenerator shuffle(seed);
  for (int p = 0; p < count; ++p) std::swap(seeds[p], seeds[shuffle.NextInt(count)]);

  // The draws in seed order, the traces (which only read the fields and
  // leave the colour alone) in bands on the pool, then the colour jitter in
  // seed order: each random sequence is drawn as one walk would draw it.
  RandomGenerator drawRandom(seed);
  const Image<unsigned char>& source = *fields.colorSource;
  const PixelFormat& format = source.format;
  const float lengthScale = float((lengthFactor + 0.5) * size);
  std::vector<float> lengths;
  lengths.reserve(seeds.size());
  const bool narrows = SharpMatches(sharp, source) && sharp->GetRect().Intersected(area) == area;
  const DetailCounts details(narrows ? fields.areaField : nullptr);
  std::vector<DabNarrowing> narrowing;
  if (narrows) narrowing.reserve(seeds.size());
  std::unique_ptr<BoxMeans> sharpMeans;
  if (narrows && trace == DetailTrace::kSharp) sharpMeans = std::make_unique<BoxMeans>(*sharp);
  std::vector<unsigned char> mean(size_t(format.totalChannels), 0);
  for (int i = 0; i < count; ++i) {
    if (i % kAbortInterval == 0) {
      if (abort) abort->ThrowIfAborted();
      if (progress) progress->SetProgress(0.4 + 0.3 * double(i) / double(count));
    }
    BrushDab dab;
    dab.x = float(seeds[i].x);
    dab.y = float(seeds[i].y);
    dab.width = size * drawRandom.NextFloat(0.9f, 1.1f);

    const Point pixel = area.ClampPoint(NearestPixel(dab.x, dab.y));
    dab.color = Pixel<unsigned char>(format);
    const unsigned char* sample = source.PixelAddress(pixel.x, pixel.y);
    std::copy(sample, sample + format.totalChannels, dab.color.components);
    if (format.hasAlpha && *dab.color.Alpha() == 0) continue;

    lengths.push_back(drawRandom.NextFloat(0.8f, 1.2f) * lengthScale);
    if (narrows) {
      // Over eyes and lips the stroke is narrower, so its sides do not lay
      // the skin over them; it keeps its length and follows the blurred
      // colour, so the strokes about a feature still run their course.
      float scale = DetailNarrowing(details, source, sharp, pixel, double(size));
      if (sharpMeans) {
        // A full stroke lays one colour over its whole width: where the
        // sharp pixel stands out from the mean under that width more than
        // the blur left it, as teeth and the line between the lips do, the
        // stroke would paint over what the light blur of the colour source
        // only began to take away.
        sharpMeans->Around(pixel, int(std::min(std::floor(0.5 * double(size)), 4096.0)), mean.data());
        const double d = SampleDistance(sharp->PixelAddress(pixel.x, pixel.y), mean.data(), format);
        if (d > kLostDetailFrom && d > SampleDistance(source.PixelAddress(pixel.x, pixel.y), mean.data(), format))
          scale = std::min(scale, float(std::max(kSharpDetailSmallest, kLostDetailFrom / d)));
      }
      if (scale < 1.0f && sharpMeans) {
        // The full stroke stays under the narrow one, or the paper shows
        // between the narrow strokes about an eye as bright flecks.
        out.push_back(dab);
        lengths.push_back(lengths.back());
        narrowing.push_back({1.0f, pixel});
      }
      dab.width *= scale;
      narrowing.push_back({scale, pixel});
      // The darker of the sharp colour at the seed and its mean over half
      // the stroke's width: a lip line or a pupil is painted in its dark,
      // but a catchlight smaller than the stroke does not paint it white.
      // Traced in the sharp twin, a stroke that took an eye's white stops
      // where that colour does instead of running on along the skin.
      if (scale < 1.0f && sharpMeans) {
        // The square does not shrink with the narrowest strokes, or an
        // eye's white would come out as light slashes across the eye.
        const double across = std::max(double(dab.width), kDetailSmallest * double(size));
        sharpMeans->Around(pixel, int(std::min(std::floor(0.25 * across), 4096.0)), mean.data());
        const unsigned char* at = sharp->PixelAddress(pixel.x, pixel.y);
        TakeSharpColor(dab.color, ColourSum(at, format) <= ColourSum(mean.data(), format) ? at : mean.data(),
                       float(kDetailSmallest), dab.color.format.colorChannels);
      }
    }
    out.push_back(dab);
  }
  const bool sharpTraces = narrows && trace == DetailTrace::kSharp;

  // Strokes about their seeds are placed on the unblurred picture where
  // they narrow: traced on the blur in the blurred colour, a stroke seeded
  // in an eye's white or iris ran across the lids and the skin, and took
  // the sharp colour only afterwards, a pale or dark streak over the eye.
  const bool placedSharp = narrows && reach == FillStrokeReach::kAboutSeed;
  FillStrokeFields sharpFields = fields;
  if (placedSharp || sharpTraces) sharpFields.colorSource = sharp;
  ForEachIndexBand(int(out.size()), [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      if ((i - begin) % kAbortInterval == 0 && abort) abort->ThrowIfAborted();
      BrushDab& dab = out[size_t(i)];
      const bool narrowed = narrows && narrowing[size_t(i)].scale < 1.0f;
      if (narrowed && placedSharp) {
        const DabNarrowing& n = narrowing[size_t(i)];
        TakeSharpColor(dab.color, sharp->PixelAddress(n.pixel.x, n.pixel.y), n.scale,
                       dab.color.format.colorChannels);
        TraceFillStroke(dab, sharpFields, lengths[size_t(i)], reach, n.scale);
      } else {
        // With kSharp the colour is taken already; the narrowed stroke steps
        // as finely as a full one, or a light one hops over the lid it
        // should stop at, a slash across the eye.
        if (narrowed && sharpTraces)
          TraceFillStroke(dab, sharpFields, lengths[size_t(i)], reach, narrowing[size_t(i)].scale);
        else
          TraceFillStroke(dab, fields, lengths[size_t(i)], reach);
      }
    }
  }, kTracesPerBand);
  if (progress) progress->SetProgress(0.9);

  for (size_t i = 0; i < out.size(); ++i) {
    BrushDab& dab = out[i];
    // A narrowed stroke takes the unblurred colour in proportion, or it
    // would paint an eye the colour of the skin around it.
    if (narrows && !placedSharp && !sharpTraces && narrowing[i].scale < 1.0f) {
      const Point seed = narrowing[i].pixel;
      TakeSharpColor(dab.color, sharp->PixelAddress(seed.x, seed.y), narrowing[i].scale, dab.color.format.colorChannels);
    }
    jitter(dab.color, colorJitter, jitterRandom);
    dab.width = std::max(minWidth, dab.width);
  }
  return narrows ? LayDetailLast(out, narrowing, size, !sharpTraces) : out.size();
}

template size_t GenerateFillStrokes<unsigned char>(std::vector<BrushDab>&, float, const FillStrokeFields&, int, double,
                                                   float, double, float, AbortTester*, ProgressUpdateSink*,
                                                   const Image<unsigned char>*, FillStrokeReach, ColorJitter,
                                                   DetailTrace);
template size_t GenerateFillStrokes<unsigned short>(std::vector<BrushDab>&, float, const FillStrokeFields&, int, double,
                                                    float, double, float, AbortTester*, ProgressUpdateSink*,
                                                    const Image<unsigned char>*, FillStrokeReach, ColorJitter,
                                                    DetailTrace);
