#include "media/colorpencil/pencil_fill_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/color_conversion.h"
#include "image/parallel_rows.h"
#include "image/random_generator.h"
#include "image/render_exception.h"
#include "paint/toolkit/color_variation.h"
#include "paint/toolkit/poisson_seeds.h"

namespace {

// trunc(clamp(v, 0, 1) x 255); NaN gives 0.
unsigned char UnitToByte(double v) {
  if (!(v > 0.0)) return 0;
  return static_cast<unsigned char>(std::min(v, 1.0) * 255.0);
}

// ceil(byte x steps / 256) / steps, as a byte again.
unsigned char Band(unsigned char value, int steps) {
  const double up = std::ceil(double(value) * double(steps) / 256.0);
  return UnitToByte(double(int(up)) / double(steps));
}

// How much brighter areas thin the strokes out: identity at B = 0.5, else a
// hyperbola through (0, 0) and (1, 1) below the diagonal.
struct CoverageCurve {
  explicit CoverageCurve(float coverage) {
    const float b = 0.29f * coverage + 0.7f;
    identity = std::fabs(0.5f - b) < 1e-5f;
    if (!identity) bend = (1.0f - b) * 0.5f / (0.5f - b);
  }
  float operator()(float l) const {
    if (identity) return l;
    const float v = -(1.0f - bend) * bend / ((1.0f - bend) - l) + bend;
    return std::clamp(v, 0.0f, 1.0f);
  }
  bool identity = false;
  float bend = 0.0f;
};

// A seed the thinning kept, with the four streams as they stood for its dab.
struct PencilSeed {
  int index;
  RandomGenerator g1, g2, g3, g4;
};

constexpr int kAbortInterval = 256;
constexpr int64_t kDabsPerBand = 4096;

// Dabs of this length factor are as long as the seed spacing was made for;
// longer strokes are seeded further apart and stop at colour changes.
constexpr double kShortLengthFactor = 2.0;
// Root mean square difference per colour channel at which a long stroke
// stops, as the paint media's fill strokes do: the colour of an eye or a
// lip line stays out of the cheek. Lower, the strokes break up into specks.
constexpr float kStrokeColourReach = 25.0f;
constexpr double kLongSpacingExponent = 0.4;

// How far from the anchor along (ux, uy), in whole working pixels up to
// length, the colour stays within reach of the anchor's own.
float SameColourReach(const Image<unsigned char>& colour, const Rect& r, const PointD& anchor, float ux, float uy,
                      const unsigned char* own, float length) {
  const int first = colour.format.FirstColorIndex();
  const int channels = std::min(3, colour.format.colorChannels);
  const float limit = kStrokeColourReach * kStrokeColourReach * float(channels);
  float reach = 0.0f;
  for (float t = 1.0f; t <= length; t += 1.0f) {
    const Point q = r.ClampPoint(
        Point{int(std::floor(anchor.x + double(ux * t) + 0.5)), int(std::floor(anchor.y + double(uy * t) + 0.5))});
    const unsigned char* there = colour.PixelAddress(q.x, q.y);
    float sum = 0.0f;
    for (int k = 0; k < channels; ++k) {
      const float d = float(there[first + k]) - float(own[first + k]);
      sum += d * d;
    }
    if (sum > limit) break;
    reach = t;
  }
  return reach;
}

}  // namespace

float PosterizeThreshold(float colorVariation) {
  const float j = 0.14062504f / (0.125f + colorVariation) - 0.12500004f;
  if (!(j >= 0.0f)) return 0.0f;  // NaN too
  return std::min(1.0f, j);
}

void PosterizeDabColor(Pixel<unsigned char>& colour, float colorVariation) {
  PixelFormat& f = colour.format;
  if (f.colorChannels < 3) return;
  unsigned char* c = colour.data + f.FirstColorIndex();
  const bool premultiplied = f.hasAlpha && f.straightAlpha == 0;
  const int a = f.hasAlpha ? colour.data[f.AlphaIndex()] : 255;
  if (premultiplied) {
    f.straightAlpha = 1;
    if (a > 0)
      for (int i = 0; i < 3; ++i) c[i] = static_cast<unsigned char>(std::min(255, (c[i] * 255 + a / 2) / a));
  }
  double rgb[3] = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0};
  double hsv[3] = {0.0, 0.0, 0.0};
  RgbToHsv(rgb, hsv);
  // 8 saturation steps at variation 0, 15 at 1; never fewer than one, so a
  // hostile variation cannot divide by zero.
  const float steps = std::ceil(7.0f * colorVariation + 8.0f);
  const int k = steps >= 1.0f ? (steps <= 255.0f ? int(steps) : 255) : 1;
  const unsigned char h = Band(UnitToByte(hsv[0]), 30);
  const unsigned char s = Band(UnitToByte(hsv[1]), k);
  const unsigned char v = Band(UnitToByte(hsv[2]), 20);
  const double banded[3] = {h / 255.0, s / 255.0, v / 255.0};
  double out[3] = {0.0, 0.0, 0.0};
  HsvToRgb(banded, out);
  for (int i = 0; i < 3; ++i) c[i] = UnitToByte(out[i]);
  if (premultiplied) {
    f.straightAlpha = 0;
    for (int i = 0; i < 3; ++i) c[i] = static_cast<unsigned char>((c[i] * a + 127) / 255);
  }
}

template <typename T>
void GeneratePencilFillStrokes(std::vector<BrushDab>& out, float size, const RenderContext<T>& context,
                               const Image<unsigned char>& colour, const SingleChannelImage<float>& strength,
                               const SingleChannelImage<unsigned short>& luminance, float smallestWidth,
                               double lengthFactor, float coverage, float curvature, int direction,
                               float colorVariation, int seed, ProgressUpdateSink& progress) {
  const Rect r = colour.GetRect();
  const Rect inner = r.Inflated(-1);
  if (inner.IsEmpty()) return;
  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;

  const int grow = std::clamp(int(std::ceil(double(size))), 0, 1 << 16);
  const Rect seedRect = r.Inflated(grow);
  const float base = std::max(0.8f * smallestWidth, size);
  // A stroke k times the short length covers k times the paper; seeds
  // k^0.8 times the area apart let the long strokes overlap a little more,
  // so that flat passages keep their tone while paper shows in the lights.
  const double longer = std::max(1.0, lengthFactor / kShortLengthFactor);
  const double apart = std::pow(longer, kLongSpacingExponent);
  const double spacing = std::max(0.1, (0.6 - 0.2 * double(coverage)) * double(base) * apart);
  std::vector<PointD> seeds;
  ProgressRange seedProgress(&progress, 0.0, 0.5);
  const int n = GenerateTiledPoissonSeeds<T>(seeds, seedRect, spacing, seed, &abort, &seedProgress);

  RandomGenerator shuffle(seed);
  for (int k = 0; k < n; ++k) std::swap(seeds[size_t(k)], seeds[size_t(shuffle.NextInt(n))]);

  const double theta = (90.0 - double(direction)) * 0.017453292;
  float bx = float(std::cos(theta)), by = float(std::sin(theta));
  const float baseLength = float(std::sqrt(double(bx) * bx + double(by) * by));
  if (baseLength < 1e-10f) {
    bx = 1.0f;
    by = 0.0f;
  } else {
    bx /= baseLength;
    by /= baseLength;
  }
  const float jitter = 0.25f + 0.25f * curvature;
  const float edgeThreshold = 0.05f - 0.05f * curvature;
  const CoverageCurve curve(coverage);
  const float lengthBase = float(lengthFactor * double(base));
  const float posterize = PosterizeThreshold(colorVariation);
  const int step = std::max(1, n / 10);

  RandomGenerator g1(seed), g2(seed), g3(seed), g4(seed), g5(seed);
  const bool alpha = colour.format.hasAlpha;
  const int alphaIndex = colour.format.AlphaIndex();
  const int channels = colour.format.totalChannels;
  const int jitterDraws = JitterDraws(colour.format);
  // The thinning and the streams' positions in seed order first; the dabs
  // are then made in bands on the pool, each from copies of the streams as
  // they stood at it, so every dab draws what one walk would have given it.
  std::vector<PencilSeed> kept;
  kept.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    if (i % step == 0) {
      abort.ThrowIfAborted();
      progress.SetProgress(0.5 + 0.25 * double(i) / double(n));
    }
    const PointD& seedPoint = seeds[size_t(i)];
    const Point p{int(std::floor(seedPoint.x + 0.5)), int(std::floor(seedPoint.y + 0.5))};
    const Point c = r.ClampPoint(p);
    const float lum = float(luminance.At(c.x, c.y)) * (1.0f / 32768.0f);
    if (coverage < 1.0f) {
      const float threshold = g5.NextFloat(0.05f, 1.0f);
      if (curve(lum) > threshold) continue;
    }
    if (alpha && colour.PixelAddress(c.x, c.y)[alphaIndex] == 0) continue;
    kept.push_back(PencilSeed{i, g1, g2, g3, g4});
    g1.NextFloat(1.0f);
    g1.NextFloat(1.0f);
    g2.NextFloat(1.0f);
    g3.NextFloat(1.0f);
    for (int k = 0; k <= jitterDraws; ++k) g4.NextFloat(1.0f);
  }

  out.assign(kept.size(), BrushDab{});
  ForEachIndexBand(int(kept.size()), [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      if ((k - begin) % kAbortInterval == 0) abort.ThrowIfAborted();
      PencilSeed& at = kept[size_t(k)];
      const PointD& seedPoint = seeds[size_t(at.index)];
      const Point p{int(std::floor(seedPoint.x + 0.5)), int(std::floor(seedPoint.y + 0.5))};
      const Point c = r.ClampPoint(p);
      const Point c1 = inner.ClampPoint(p);
      BrushDab& dab = out[size_t(k)];
      dab.color = Pixel<unsigned char>(colour.format);
      const unsigned char* source = colour.PixelAddress(c.x, c.y);
      std::copy(source, source + channels, dab.color.data);

      const float edge = strength.At(c1.x, c1.y);
      const float gx = (float(luminance.At(c1.x + 1, c1.y)) - float(luminance.At(c1.x - 1, c1.y))) * 0.5f;
      const float gy = (float(luminance.At(c1.x, c1.y + 1)) - float(luminance.At(c1.x, c1.y - 1))) * 0.5f;
      const float a = std::clamp(edge, 0.0f, 1.0f);
      const float u = 0.058641993f / (1.0555556f - a) - 0.05555557f;
      float bend = std::clamp(u, 0.0f, 1.0f) * curvature;
      const float gain = 1.0f + bend;
      if (edgeThreshold > edge) bend = 0.0f;
      float ex = bx + bend * (gx - bx);
      float ey = by + bend * (gy - by);
      const float jx = at.g1.NextFloat(-0.5f, 0.5f);
      const float jy = at.g1.NextFloat(-0.5f, 0.5f);
      ex += jitter * jx;
      ey += jitter * jy;
      const float m = float(std::sqrt(double(ex) * ex + double(ey) * ey));
      float ux = 1.0f, uy = 0.0f;
      if (!(m < 1e-10f)) {
        ux = -ey / m;
        uy = ex / m;
      }
      float length = at.g2.NextFloat(0.5f, 1.5f) * lengthBase;
      if (longer > 1.0) {
        const float shortest = float(double(length) / longer);
        length = std::max(shortest, SameColourReach(colour, r, seedPoint, ux, uy, source, length));
      }
      dab.dx = ux * length;
      dab.dy = uy * length;
      dab.width = std::max(smallestWidth, gain * base * at.g3.NextFloat(0.75f, 1.25f));
      dab.x = float(seedPoint.x);
      dab.y = float(seedPoint.y);
      if (at.g4.NextFloat(1.0f) > posterize) PosterizeDabColor(dab.color, colorVariation);
      JitterColor(dab.color, 0.5f * colorVariation, at.g4);
    }
  }, kDabsPerBand);
  progress.SetProgress(1.0);
}

template void GeneratePencilFillStrokes<unsigned char>(std::vector<BrushDab>&, float,
                                                       const RenderContext<unsigned char>&, const Image<unsigned char>&,
                                                       const SingleChannelImage<float>&,
                                                       const SingleChannelImage<unsigned short>&, float, double, float,
                                                       float, int, float, int, ProgressUpdateSink&);
template void GeneratePencilFillStrokes<unsigned short>(std::vector<BrushDab>&, float,
                                                        const RenderContext<unsigned short>&,
                                                        const Image<unsigned char>&, const SingleChannelImage<float>&,
                                                        const SingleChannelImage<unsigned short>&, float, double, float,
                                                        float, int, float, int, ProgressUpdateSink&);
