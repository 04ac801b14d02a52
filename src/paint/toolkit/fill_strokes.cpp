#include "paint/toolkit/fill_strokes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "image/parallel_rows.h"
#include "image/random_generator.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/detail_narrowing.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/poisson_seeds.h"
#include "paint/toolkit/summed_area.h"

namespace {

constexpr double kColorEdge = 25.0;
// The length of the strokes the detail seeds add, as a share of a broad
// stroke's: short touches. At full length they ran on along the skin about
// a feature and cost a tenth more of the render.
constexpr double kDetailTouchLength = 0.35;
// What is left of a step when a trace that stops short keeps none: enough
// to hold the stroke's direction.
constexpr float kLeastStepShare = 0.01f;
constexpr int kAbortInterval = 100;
// Traces per band on the pool: a trace costs a few dozen pixel reads.
constexpr int64_t kTracesPerBand = 2048;
// Seeds per band of the narrowing and the dabs it lays: a few reads of
// summed-area tables each.
constexpr int64_t kSeedsPerBand = 2048;
// Colour jitters per band: a round trip through HSV each.
constexpr int64_t kJittersPerBand = 4096;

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
  // One stable sort by narrowing, made in two parts: every broad key lies
  // above every narrow one, and the broad ones, nearly all at 1, are
  // mostly in order already.
  std::vector<std::pair<float, size_t>> broad, narrow;
  broad.reserve(dabs.size());
  for (size_t i = 0; i < dabs.size(); ++i) {
    const float scale = narrowing[i].scale;
    if (!(scale < 1.0f)) {
      broad.push_back({scale, i});
      continue;
    }
    const int layers = again ? DetailLayers(double(size), double(dabs[i].width)) : 1;
    for (int k = 0; k < layers; ++k) narrow.push_back({scale, i});
  }
  const auto wider = [](const auto& a, const auto& b) { return a.first > b.first; };
  if (!std::is_sorted(broad.begin(), broad.end(), wider)) std::stable_sort(broad.begin(), broad.end(), wider);
  std::stable_sort(narrow.begin(), narrow.end(), wider);
  std::vector<BrushDab> laid;
  laid.reserve(broad.size() + narrow.size());
  for (const auto& entry : broad) laid.push_back(dabs[entry.second]);
  for (const auto& entry : narrow) laid.push_back(dabs[entry.second]);
  dabs.swap(laid);
  return broad.size();
}

// Means of the samples of an 8-bit image over squares, from a summed-area
// table per channel with one extra row and column.
class BoxMeans {
 public:
  explicit BoxMeans(const Image<unsigned char>& image)
      : rect_(image.GetRect()),
        channels_(image.format.totalChannels),
        stride_(int64_t(rect_.Width()) + 1),
        sums_(new uint32_t[size_t(stride_ * (int64_t(rect_.Height()) + 1) * channels_)]) {
    // Left unset: every sample is written below, the rows by bands on the
    // pool, each its own running sums, then the columns are summed down.
    const size_t rowZero = Index(0, 1, 0);
    std::fill(sums_.get(), sums_.get() + (rect_.IsEmpty() ? rowZero * size_t(rect_.Height() + 1) : rowZero), 0u);
    ForEachRowBand(rect_, [&](const Rect& band) {
      std::vector<uint32_t> row(size_t(channels_), 0);
      for (int y = band.top; y < band.bottom; ++y) {
        std::fill(row.begin(), row.end(), 0u);
        const unsigned char* p = image.PixelAddress(rect_.left, y);
        uint32_t* out = sums_.get() + Index(0, y - rect_.top + 1, 0);
        out = std::fill_n(out, channels_, 0u);
        for (int x = rect_.left; x < rect_.right; ++x, p += image.pixelStride)
          for (int c = 0; c < channels_; ++c) *out++ = row[size_t(c)] += p[c];
      }
    }, kSummedAreaPixelsPerBand);
    if (!rect_.IsEmpty()) SumColumnsDown(sums_.get(), stride_ * channels_, int64_t(rect_.Height()) + 1);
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
  std::unique_ptr<uint32_t[]> sums_;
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

// What the walk over the seeds draws for a seed on paint.
struct SeedDraw {
  float x, y;
  float width;
  float length;
  Point pixel;  // the seed's pixel in the area, where its colour comes from
};

// A seed's width and length draws; none for a seed on a transparent pixel,
// which takes its width draw only, as the strokes always have.
std::optional<SeedDraw> DrawSeed(const PointD& seed, const Rect& area, const Image<unsigned char>& source,
                                 float size, float lengthScale, RandomGenerator& drawRandom) {
  SeedDraw draw;
  draw.x = float(seed.x);
  draw.y = float(seed.y);
  draw.width = size * drawRandom.NextFloat(0.9f, 1.1f);
  draw.pixel = area.ClampPoint(NearestPixel(draw.x, draw.y));
  const PixelFormat& format = source.format;
  if (format.hasAlpha && source.PixelAddress(draw.pixel.x, draw.pixel.y)[format.AlphaIndex()] == 0)
    return std::nullopt;
  draw.length = drawRandom.NextFloat(0.8f, 1.2f) * lengthScale;
  return draw;
}

// The narrowing of the stroke of a seed at p (paint/toolkit/detail_narrowing.h),
// narrower still with sharpMeans where the sharp pixel stands out from its
// mean under the full brush more than the colour source does.
float SeedNarrowing(const DetailCounts& details, const Image<unsigned char>& source, const Image<unsigned char>* sharp,
                    const BoxMeans* sharpMeans, Point p, float size, unsigned char* mean) {
  float scale = DetailNarrowing(details, source, sharp, p, double(size));
  if (sharpMeans) {
    // A full stroke lays one colour over its whole width: where the sharp
    // pixel stands out from the mean under that width more than the blur
    // left it, as teeth and the line between the lips do, the stroke would
    // paint over what the light blur of the colour source only began to
    // take away.
    sharpMeans->Around(p, int(std::min(std::floor(0.5 * double(size)), 4096.0)), mean);
    const double d = SampleDistance(sharp->PixelAddress(p.x, p.y), mean, source.format);
    if (d > kLostDetailFrom && d > SampleDistance(source.PixelAddress(p.x, p.y), mean, source.format))
      scale = std::min(scale, float(std::max(kSharpDetailSmallest, kLostDetailFrom / d)));
  }
  return scale;
}

// Replaces out with the untraced dabs of the drawn seeds, in their order,
// and lengths and narrowing (when given) with theirs. details is null when
// the strokes do not narrow; with sharpMeans a narrowed stroke keeps its
// full one under it and takes its colour now. On the pool in bands of seeds,
// each writing only its own seeds' slots.
void PlanDabs(std::vector<BrushDab>& out, const std::vector<SeedDraw>& draws, const Image<unsigned char>& source,
              const Image<unsigned char>* sharp, const DetailCounts* details, const BoxMeans* sharpMeans, float size,
              std::vector<float>* lengths, std::vector<DabNarrowing>* narrowing = nullptr) {
  const PixelFormat& format = source.format;
  const int n = int(draws.size());
  std::vector<float> scales(size_t(details ? n : 0), 1.0f);
  if (details)
    ForEachIndexBand(n, [&](int begin, int end) {
      std::vector<unsigned char> mean(size_t(format.totalChannels), 0);
      for (int k = begin; k < end; ++k)
        scales[size_t(k)] = SeedNarrowing(*details, source, sharp, sharpMeans, draws[size_t(k)].pixel, size, mean.data());
    }, kSeedsPerBand);
  // Where each seed's dabs start in the list.
  std::vector<size_t> first(size_t(n) + 1, 0);
  for (int k = 0; k < n; ++k)
    first[size_t(k) + 1] = first[size_t(k)] + (details && sharpMeans && scales[size_t(k)] < 1.0f ? 2 : 1);
  const size_t total = first[size_t(n)];
  out.assign(total, BrushDab());
  if (lengths) lengths->assign(total, 0.0f);
  if (narrowing) narrowing->assign(total, DabNarrowing{1.0f, Point{0, 0}});
  ForEachIndexBand(n, [&](int begin, int end) {
    std::vector<unsigned char> mean(size_t(format.totalChannels), 0);
    for (int k = begin; k < end; ++k) {
      const SeedDraw& draw = draws[size_t(k)];
      BrushDab dab;
      dab.x = draw.x;
      dab.y = draw.y;
      dab.width = draw.width;
      dab.color = Pixel<unsigned char>(format);
      const unsigned char* sample = source.PixelAddress(draw.pixel.x, draw.pixel.y);
      std::copy(sample, sample + format.totalChannels, dab.color.components);
      size_t at = first[size_t(k)];
      auto lay = [&](const BrushDab& laid, float scale) {
        out[at] = laid;
        if (lengths) (*lengths)[at] = draw.length;
        if (narrowing) (*narrowing)[at] = DabNarrowing{scale, draw.pixel};
        ++at;
      };
      if (!details) {
        lay(dab, 1.0f);
        continue;
      }
      // Over eyes and lips the stroke is narrower, so its sides do not lay
      // the skin over them; it keeps its length and follows the blurred
      // colour, so the strokes about a feature still run their course.
      const float scale = scales[size_t(k)];
      const bool underLaid = scale < 1.0f && sharpMeans;
      // The full stroke stays under the narrow one, or the paper shows
      // between the narrow strokes about an eye as bright flecks.
      if (underLaid) lay(dab, 1.0f);
      dab.width *= scale;
      if (underLaid) {
        // The darker of the sharp colour at the seed and its mean over half
        // the stroke's width: a lip line or a pupil is painted in its dark,
        // but a catchlight smaller than the stroke does not paint it white.
        // Traced in the sharp twin, a stroke that took an eye's white stops
        // where that colour does instead of running on along the skin. The
        // square does not shrink with the narrowest strokes, or an eye's
        // white would come out as light slashes across the eye.
        const double across = std::max(double(dab.width), kDetailSmallest * double(size));
        sharpMeans->Around(draw.pixel, int(std::min(std::floor(0.25 * across), 4096.0)), mean.data());
        const unsigned char* seedSharp = sharp->PixelAddress(draw.pixel.x, draw.pixel.y);
        TakeSharpColor(dab.color,
                       ColourSum(seedSharp, format) <= ColourSum(mean.data(), format) ? seedSharp : mean.data(),
                       float(kDetailSmallest), dab.color.format.colorChannels);
      }
      lay(dab, scale);
    }
  }, kSeedsPerBand);
}

// Appends the strokes that seeds at spacing, drawn as the broad walk draws
// its own but from a stream of their own and lengthScale long, narrow to
// below `below`: at a bold brush a feature finer than the broad spacing, a
// lip line or the corner of a mouth, got one narrowed stroke or none. They
// lie over the broad ones, so none needs a full stroke under it.
template <typename T>
void AddDetailSeeds(std::vector<BrushDab>& out, std::vector<float>& lengths, std::vector<DabNarrowing>& narrowing,
                    const Rect& seedArea, const Rect& area, double spacing, int seed,
                    const Image<unsigned char>& source, const Image<unsigned char>* sharp, const DetailCounts& details,
                    const BoxMeans& sharpMeans, float size, float lengthScale, float below, AbortTester* abort) {
  const int detailSeed = int(uint32_t(seed) ^ 0x9E3779B9u);
  std::vector<PointD> seeds;
  GenerateTiledPoissonSeeds<T>(seeds, seedArea, spacing, detailSeed, abort, nullptr);
  RandomGenerator drawRandom(detailSeed);
  std::vector<SeedDraw> draws;
  draws.reserve(seeds.size());
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (i % kAbortInterval == 0 && abort) abort->ThrowIfAborted();
    if (auto draw = DrawSeed(seeds[i], area, source, size, lengthScale, drawRandom)) draws.push_back(*draw);
  }
  std::vector<BrushDab> dabs;
  std::vector<float> dabLengths;
  std::vector<DabNarrowing> dabNarrowing;
  PlanDabs(dabs, draws, source, sharp, &details, &sharpMeans, size, &dabLengths, &dabNarrowing);
  // The full strokes PlanDabs lays under narrowed ones are at 1, so they
  // drop out with the seeds that do not narrow enough.
  for (size_t k = 0; k < dabs.size(); ++k) {
    if (!(dabNarrowing[k].scale < below)) continue;
    out.push_back(dabs[k]);
    lengths.push_back(dabLengths[k]);
    narrowing.push_back(dabNarrowing[k]);
  }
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
                     float narrowing, bool keepEdgeStep) {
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
    if (ColorDistance(source.PixelAddress(sample.x, sample.y), dab.color) > kColorEdge) {
      if (!keepEdgeStep) {
        const float kept = std::max(float(k - 1), kLeastStepShare);
        dab.dx = kept * sx;
        dab.dy = kept * sy;
      }
      break;
    }
  }

  if (dab.width < std::sqrt(dab.dx * dab.dx + dab.dy * dab.dy)) {
    // A long stroke starts one whole step back, so it covers its seed.
    const PointF start = sourceRect.ReflectPointF(PointF{dab.x - std::trunc(sx), dab.y - std::trunc(sy)});
    // A stroke that stops short does not step back over the edge either: a
    // narrow light one seeded on a lower lid reached back across the iris.
    if (!keepEdgeStep) {
      const Point back = sourceRect.ReflectPoint(NearestPixel(start.x, start.y));
      if (ColorDistance(source.PixelAddress(back.x, back.y), dab.color) > kColorEdge) return;
    }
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
                           ColorJitter jitter, DetailTrace trace, float detailSeedsBelow) {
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

  const int count = int(seeds.size());
  RandomGenerator shuffle(seed);
  for (int p = 0; p < count; ++p) std::swap(seeds[p], seeds[shuffle.NextInt(count)]);

  // Only the draws walk the seeds in order: a seed's width, then, when it
  // lies on paint, its length. Its narrowing, its dabs and their traces
  // (which leave the colour alone) go to the pool in bands, each into its
  // own slots; the colour jitter then takes the numbers one walk would.
  RandomGenerator drawRandom(seed);
  const Image<unsigned char>& source = *fields.colorSource;
  const float lengthScale = float((lengthFactor + 0.5) * size);
  const bool narrows = SharpMatches(sharp, source) && sharp->GetRect().Intersected(area) == area;
  const bool sharpTraces = narrows && (trace == DetailTrace::kSharp || trace == DetailTrace::kSharpWithin);
  const bool keepEdgeStep = trace != DetailTrace::kSharpWithin;
  // Strokes about their seeds are placed on the unblurred picture where
  // they narrow: traced on the blur in the blurred colour, a stroke seeded
  // in an eye's white or iris ran across the lids and the skin, and took
  // the sharp colour only afterwards, a pale or dark streak over the eye.
  const bool placedSharp = narrows && reach == FillStrokeReach::kAboutSeed;
  const DetailCounts details(narrows ? fields.areaField : nullptr);
  std::unique_ptr<BoxMeans> sharpMeans;
  if (sharpTraces) sharpMeans = std::make_unique<BoxMeans>(*sharp);

  std::vector<SeedDraw> draws;
  draws.reserve(seeds.size());
  for (int i = 0; i < count; ++i) {
    if (i % kAbortInterval == 0) {
      if (abort) {
        try {
          abort->ThrowIfAborted();
        } catch (const RenderAbortException&) {
          // The dabs drawn so far stay, untraced.
          PlanDabs(out, draws, source, sharp, narrows ? &details : nullptr, sharpMeans.get(), size, nullptr);
          throw;
        }
      }
      if (progress) progress->SetProgress(0.4 + 0.3 * double(i) / double(count));
    }
    if (auto draw = DrawSeed(seeds[i], area, source, size, lengthScale, drawRandom)) draws.push_back(*draw);
  }
  std::vector<float> lengths;
  std::vector<DabNarrowing> narrowing;
  PlanDabs(out, draws, source, sharp, narrows ? &details : nullptr, sharpMeans.get(), size, &lengths,
           narrows ? &narrowing : nullptr);
  std::vector<SeedDraw>().swap(draws);
  if (sharpTraces && detailSeedsBelow > float(kSharpDetailSmallest))
    AddDetailSeeds<T>(out, lengths, narrowing, seedArea, area, 0.5 * spacing, seed, source, sharp, details,
                      *sharpMeans, size, float(kDetailTouchLength) * lengthScale, detailSeedsBelow, abort);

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
          TraceFillStroke(dab, sharpFields, lengths[size_t(i)], reach, narrowing[size_t(i)].scale, keepEdgeStep);
        else
          TraceFillStroke(dab, fields, lengths[size_t(i)], reach);
        // A narrowed stroke takes the unblurred colour in proportion, or it
        // would paint an eye the colour of the skin around it.
        if (narrowed && !sharpTraces) {
          const Point at = narrowing[size_t(i)].pixel;
          TakeSharpColor(dab.color, sharp->PixelAddress(at.x, at.y), narrowing[size_t(i)].scale,
                         dab.color.format.colorChannels);
        }
      }
      dab.width = std::max(minWidth, dab.width);
    }
  }, kTracesPerBand);
  if (progress) progress->SetProgress(0.9);

  // Every dab draws the same count of numbers, so a band's generator skips
  // to where the one walk would be at its first dab.
  const int64_t drawsPerDab = JitterDraws(source.format);
  ForEachIndexBand(int(out.size()), [&](int begin, int end) {
    RandomGenerator random = jitterRandom;
    random.Skip(int64_t(begin) * drawsPerDab);
    for (int i = begin; i < end; ++i) jitter(out[size_t(i)].color, colorJitter, random);
  }, kJittersPerBand);
  return narrows ? LayDetailLast(out, narrowing, size, !sharpTraces) : out.size();
}

template size_t GenerateFillStrokes<unsigned char>(std::vector<BrushDab>&, float, const FillStrokeFields&, int, double,
                                                   float, double, float, AbortTester*, ProgressUpdateSink*,
                                                   const Image<unsigned char>*, FillStrokeReach, ColorJitter,
                                                   DetailTrace, float);
template size_t GenerateFillStrokes<unsigned short>(std::vector<BrushDab>&, float, const FillStrokeFields&, int, double,
                                                    float, double, float, AbortTester*, ProgressUpdateSink*,
                                                    const Image<unsigned char>*, FillStrokeReach, ColorJitter,
                                                    DetailTrace, float);

void SplitDetail(std::vector<BrushDab>& fill, size_t broad, std::vector<BrushDab>& detail) {
  const size_t keep = std::min(broad, fill.size());
  detail.assign(fill.begin() + ptrdiff_t(keep), fill.end());
  fill.resize(keep);
}
