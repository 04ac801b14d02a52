/*
 * Turns tones into screens of round dots on a rotated lattice: the darker the tone, the larger the
 * dot. For each pixel, Screen gives the distance to the nearest lattice centre and the point whose
 * tone to read; the ink amount S, one minus the tone, is compared with that distance to give the
 * coverage. The monochrome path thresholds and blurs luminance first, while the colour path runs
 * three screens over the layer's own samples. Both gather ink as light on black and invert it
 * afterwards.
 */
#include "media/comics/comics_halftone.h"

#include <algorithm>
#include <array>
#include <optional>
#include <cmath>

#include "image/bit_depth.h"
#include "media/comics/comics_traits.h"
#include "media/common/pixel_compositing.h"
#include "paint/analysis/blur_plan.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

namespace {

// The geometry of one screen: where a pixel lies against the dot lattice and
// which pixel's tone decides its dot.
struct Screen {
  double cosine;
  double sine;
  double cell;
  double edge;  // F

  // Distance in cells from (x, y) to the nearest centre, and the lookup point.
  double Locate(int x, int y, Point& lookup) const {
    // Turned into the lattice and divided by the cell, the centres lie on whole numbers. With cell
    // 10 and angle 0, pixel (13, 4) is at (1.3, 0.4); the nearest centre is (1, 0), the offsets
    // are -0.3 and -0.4, and the distance is 0.5. It cannot exceed about 0.707, half a cell's
    // diagonal.
    const double u = (double(x) * cosine + double(y) * sine) / cell;
    const double v = (double(y) * cosine - double(x) * sine) / cell;
    const double du = std::floor(u + 0.5) - u;
    const double dv = std::floor(v + 0.5) - v;
    // U and V come from u and v, not from the rounded centre, so the lookup is the pixel itself.
    // The conversion to int cuts towards zero, so 4.9999 becomes 4: the point can be one pixel
    // off, which kLookupStray and the colour bands allow for.
    const double U = cell * u;
    const double V = cell * v;
    // The back rotation is the turn by -angle: same cosine, sine negated.
    lookup.x = int(cosine * U - sine * V);
    lookup.y = int(sine * U + cosine * V);
    return std::sqrt(du * du + dv * dv);
  }

  // What a dot adds of `full` at distance d for ink amount S.
  template <typename T>
  int Coverage(double S, double d, int colour) const {
    if (!(S > d)) return 0;
    // Solid up to S - edge, then fading to nothing at S. With S 0.75, d 0.5 and edge 0.5, t is 0.5
    // and a colour of 255 yields 127. An edge of 0 returns here, so the division below does not
    // see it.
    if (S - edge > d) return colour;
    const double t = std::clamp((d + edge - S) / edge, 0.0, 1.0);
    return int(T(double(colour) * (1.0 - t)));
  }
};

// The renderer's dots are never finer than this at full size.
constexpr double kSmallestFullSizeCell = 3.0;
// A screen finer than this many pixels cannot draw its dots (they break into
// a pixel pattern); it lays the ink they average to. Only reduced renders
// ask for such cells.
constexpr double kSmallestDrawnCell = 2.0;

// The share of a cell the dot of ink amount S covers (soft edge included),
// tabulated over S in 0..1 by sampling one cell on a fixed grid.
class DotInkShares {
 public:
  // Averages the dot over 64 x 64 points of one cell for each step of S. With edge 0 and S 0.5 the
  // dot is a disc of radius half a cell, so the share comes near 0.785.
  explicit DotInkShares(double edge) {
    constexpr int kGrid = 64;
    for (int i = 0; i <= kSteps; ++i) {
      const double S = double(i) / kSteps;
      double sum = 0.0;
      for (int v = 0; v < kGrid; ++v)
        for (int u = 0; u < kGrid; ++u) {
          const double du = (u + 0.5) / kGrid - 0.5, dv = (v + 0.5) / kGrid - 0.5;
          const double d = std::sqrt(du * du + dv * dv);
          if (!(S > d)) continue;
          // The same rule as Screen::Coverage with a colour of 1; the two have to change together,
          // or reduced renders drift in tone from drawn dots.
          sum += S - edge > d ? 1.0 : 1.0 - std::clamp((d + edge - S) / edge, 0.0, 1.0);
        }
      shares_[size_t(i)] = sum / (kGrid * kGrid);
    }
  }

  double At(double S) const {
    const double x = std::clamp(S, 0.0, 1.0) * kSteps;
    // Capped one below the last step so that S = 1 reads entries 255 and 256 with f = 1 and stays
    // inside the table.
    const int i = std::min(int(x), kSteps - 1);
    const double f = x - i;
    return shares_[size_t(i)] * (1.0 - f) + shares_[size_t(i) + 1] * f;
  }

 private:
  static constexpr int kSteps = 256;
  std::array<double, kSteps + 1> shares_{};
};

// Ink may fall on ink already there; summing in int and capping at full keeps 200 + 100 from
// wrapping in 8 bits.
template <typename T>
void SaturatingAdd(T& sample, int amount) {
  constexpr int full = int(kChannelFull<T>);
  sample = T(std::min(full, int(sample) + amount));
}

// The colour positions that the passes screen: the first three.
int ScreenedSamples(const PixelFormat& f) { return std::min(3, f.colorChannels); }

PixelFormat WithAlpha(const PixelFormat& f) {
  return PixelFormat(f.colorModel, f.colorChannels, true, f.straightAlpha, f.alphaLast);
}

template <typename T>
Pixel<T> BlackPixel(const PixelFormat& layerFormat) {
  Pixel<T> black(WithAlpha(layerFormat));
  black.Fill(0);
  *black.Alpha() = T(kChannelFull<T>);
  return black;
}

// The blur of the tones, and the pixels past a layer pixel that its dot's
// lookup reads (the lattice point turned back lands on it up to rounding).
float ToneSigma(double cellSize) { return float(0.6 * cellSize); }
constexpr int kLookupStray = 1;

}  // namespace

// The floor applies to the full-size cell and the division by scale follows it, so a reduced
// render may get less than 3. Fraction 0.1, size 10 and scale 4 give max(3, 4) / 4 = 1, a cell
// that is averaged rather than drawn.
double HalftoneCellSize(double brushFraction, double brushSize, double scale) {
  if (!(scale > 1.0)) return std::max(kSmallestFullSizeCell, brushFraction * brushSize);
  return std::max(kSmallestFullSizeCell, brushFraction * brushSize * scale) / scale;
}

// In cells, like S and d. Falls linearly with the parameter: 0 gives 0.5, 100 gives 0.25 and 200
// gives 0, a hard edge.
double HalftoneEdgeWidth(const ParameterMap& params) {
  return double(float(GetIntParameter(params, Code::PTbs)) * -0.0025f + 0.5f);
}

// Adds one screen to dots without clearing it, so calls with different samples and angles build up
// in one image that the caller fills first. sampled should be a different image, as its tones are
// read while dots is written. A cell size that is not positive, NaN included, adds nothing.
template <typename T>
void AddHalftoneScreen(Image<T>& dots, const Image<T>& sampled, int sampleIndex, const Pixel<T>& colour,
                       double cellSize, double angle, const RenderContext<T>& context, AbortTester* abort,
                       ProgressUpdateSink* progress) {
  const Rect area = dots.GetRect();
  const Rect from = sampled.GetRect();
  if (area.IsEmpty() || from.IsEmpty() || !(cellSize > 0.0)) return;
  constexpr double full = double(kChannelFull<T>);
  const Screen screen{std::cos(angle), std::sin(angle), cellSize,
                      HalftoneEdgeWidth(context.parameters ? *context.parameters : ParameterMap())};
  const int screened = ScreenedSamples(dots.format);
  const int firstDot = dots.format.FirstColorIndex();
  const int tone = sampled.format.FirstColorIndex() + sampleIndex;
  const int firstColour = colour.format.FirstColorIndex();
  const int64_t rows = area.Height();
  if (cellSize < kSmallestDrawnCell) {
    const DotInkShares shares(screen.edge);
    for (int y = area.top; y < area.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      T* dot = dots.PixelAddress(area.left, y);
      for (int x = area.left; x < area.right; ++x, dot += dots.pixelStride) {
        const Point p = from.ClampPoint(Point{x, y});
        const double share = shares.At(1.0 - double(sampled.PixelAddress(p.x, p.y)[tone]) / full);
        for (int k = 0; k < screened; ++k)
          SaturatingAdd(dot[firstDot + k], int(T(double(colour[firstColour + k]) * share)));
      }
      if (progress) progress->SetProgress(double(y - area.top + 1) / double(rows));
    }
    return;
  }
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* dot = dots.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, dot += dots.pixelStride) {
      Point p;
      const double d = screen.Locate(x, y, p);
      p = from.ClampPoint(p);
      const double S = 1.0 - double(sampled.PixelAddress(p.x, p.y)[tone]) / full;
      if (!(S > d)) continue;
      for (int k = 0; k < screened; ++k)
        SaturatingAdd(dot[firstDot + k], screen.Coverage<T>(S, d, int(colour[firstColour + k])));
    }
    if (progress) progress->SetProgress(double(y - area.top + 1) / double(rows));
  }
}

// The margins nest: a dot may look one pixel past the layer, and the blur that feeds that pixel
// reads its own radius further.
Rect MonochromeToneRect(const Rect& layerRect, const Rect& toneArea, double cellSize) {
  return GrownWithin(GrownWithin(layerRect, kLookupStray, toneArea), BlurSupportRadius(ToneSigma(cellSize)), toneArea);
}

// Replaces the layer with black dots on white. luminance is read without a bounds step and has to
// cover MonochromeToneRect, while source is reflected at its edges. A toneArea larger than the
// layer lets the blur near the layer's edges use the tones beyond them. Threshold 0 leaves the
// layer as it is.
template <typename T>
void RenderMonochromeHalftone(Image<T>& layer, const SingleChannelImage<unsigned short>& luminance,
                              const Image<T>& source, double cellSize, float threshold,
                              const RenderContext<T>& context, AbortTester* abort, ProgressUpdateSink* progress,
                              const Rect* toneArea) {
  if (threshold == 0.0f) return;
  const Rect area = toneArea ? *toneArea : layer.GetRect();
  const Rect layerRect = layer.GetRect();
  if (area.IsEmpty() || layerRect.IsEmpty() || !(cellSize > 0.0)) return;
  constexpr int full = int(kChannelFull<T>);
  NullProgressSink silent;
  ProgressUpdateSink* sink = progress ? progress : &silent;
  ProgressRange blurRange(sink, 0.0, 0.3);
  ProgressRange dotRange(sink, 0.3, 1.0);

  // The dots read the tones only around the layer: the blur delivers just
  // there, from tones worked out as far as it reads.
  const Rect toneRect = MonochromeToneRect(layerRect, area, cellSize);
  const Rect toneRead = GrownWithin(layerRect, kLookupStray, area);
  SingleChannelImage<T> toneImage(toneRect);
  // The threshold in Q15, the scale of luminance: 0.5 gives 16384. Tones from k upwards become
  // full, which means no ink.
  const int k = int(std::clamp(threshold, 0.0f, 1.0f) * 32768.0f);
  const Rect sourceRect = source.GetRect();
  const bool sourceAlpha = source.format.hasAlpha && !sourceRect.IsEmpty();
  const int sourceAlphaIndex = source.format.AlphaIndex();
  for (int y = toneRect.top; y < toneRect.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* out = toneImage.PixelAddress(toneRect.left, y);
    for (int x = toneRect.left; x < toneRect.right; ++x, out += toneImage.pixelStride) {
      if (sourceAlpha) {
        const Point q = sourceRect.ReflectPoint(Point{x, y});
        if (source.PixelAddress(q.x, q.y)[sourceAlphaIndex] == 0) {
          *out = T(full);
          continue;
        }
      }
      const int lum = luminance.At(x, y);
      // Eight bits need rescaling with rounding: lum 16384 gives 128.
      if (lum < k)
        *out = sizeof(T) == 1 ? T((lum * 255 + 16384) >> 15) : T(lum);
      else
        *out = T(full);
    }
  }

  const float sigma = ToneSigma(cellSize);
  if (double(sigma) >= 0.01) {
    BlurPlan plan;
    plan.Build(sigma, sigma, toneRead, 1, DirectBlurSigma<T>());
    plan.Apply<T>(toneImage, abort, &blurRange, 0.0, 1.0);
  }

  // The source's alpha has been read by now; filling earlier would lose it if the layer shared its
  // pixels.
  layer.FillRect(BlackPixel<T>(layer.format), layerRect);

  const Screen screen{std::cos(double(kMonochromeScreenAngle)), std::sin(double(kMonochromeScreenAngle)), cellSize,
                      HalftoneEdgeWidth(context.parameters ? *context.parameters : ParameterMap())};
  const int screened = ScreenedSamples(layer.format);
  const int first = layer.format.FirstColorIndex();
  const int64_t rows = layerRect.Height();
  const bool drawDots = cellSize >= kSmallestDrawnCell;
  std::optional<DotInkShares> shares;
  if (!drawDots) shares.emplace(screen.edge);
  for (int y = layerRect.top; y < layerRect.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* pixel = layer.PixelAddress(layerRect.left, y);
    for (int x = layerRect.left; x < layerRect.right; ++x, pixel += layer.pixelStride) {
      if (!drawDots) {
        // Reads the pixel's own tone without clamping, so the layer has to lie within the tone
        // area.
        const int ink = int(T(double(full) * shares->At(1.0 - double(toneImage.At(x, y)) / double(full))));
        for (int c = 0; c < screened; ++c) SaturatingAdd(pixel[first + c], ink);
        continue;
      }
      Point p;
      const double d = screen.Locate(x, y, p);
      p = area.ClampPoint(p);
      const double S = 1.0 - double(toneImage.At(p.x, p.y)) / double(full);
      if (!(S > d)) continue;
      const int ink = screen.Coverage<T>(S, d, full);
      for (int c = 0; c < screened; ++c) SaturatingAdd(pixel[first + c], ink);
    }
    dotRange.SetProgress(double(y - layerRect.top + 1) / double(rows));
  }

  // Ink was added as light on black: turn it into black on white paper.
  for (int y = layerRect.top; y < layerRect.bottom; ++y) {
    // Alpha is outside the loop and keeps its value. In 8 bits an ink of 200 turns into 55, and no
    // ink into 255.
    T* pixel = layer.PixelAddress(layerRect.left, y);
    for (int x = layerRect.left; x < layerRect.right; ++x, pixel += layer.pixelStride)
      for (int c = 0; c < layer.format.colorChannels; ++c) pixel[first + c] = T(full - pixel[first + c]);
  }
}

// Rows of dots made at a time. A pixel's dot reads the layer at most one
// row away, so a band is laid over the layer only once the next band's dots
// are made: every dot still reads the layer's own colours, and no dot image
// over the whole layer is needed.
constexpr int kHalftoneBandRows = 32;

// Lays the dots over the layer in place, with opacity as the overlay's alpha. A layer without
// alpha is left unchanged. An abort while dots are made leaves the earlier bands laid and the rest
// as they were.
template <typename T>
void RenderColorHalftone(Image<T>& layer, double cellSize, float opacity, const RenderContext<T>& context,
                         AbortTester* abort, ProgressUpdateSink* progress) {
  if (opacity == 0.0f) return;
  const Rect area = layer.GetRect();
  if (area.IsEmpty() || !(cellSize > 0.0) || !layer.format.hasAlpha) return;
  constexpr int full = int(kChannelFull<T>);
  NullProgressSink silent;
  ProgressUpdateSink* sink = progress ? progress : &silent;

  Pixel<T> overlay(WithAlpha(layer.format));
  overlay.Fill(0);
  *overlay.Alpha() = T(int(std::clamp(opacity, 0.0f, 1.0f) * float(full)));
  const int first = layer.format.FirstColorIndex();
  Pixel<T> target(layer.format);
  // Puts one finished band over the layer. Inverting the sums makes the added light subtractive:
  // in RGB, dots of (255, 0, 0) become cyan (0, 255, 255), and where no dot fell the overlay is
  // white.
  auto lay = [&](const Image<T>& dots) {
    const Rect band = dots.GetRect();
    for (int y = band.top; y < band.bottom; ++y) {
      const T* dot = dots.PixelAddress(band.left, y);
      T* pixel = layer.PixelAddress(band.left, y);
      for (int x = band.left; x < band.right; ++x, dot += dots.pixelStride, pixel += layer.pixelStride) {
        for (int c = 0; c < layer.format.colorChannels; ++c) overlay[first + c] = T(full - dot[first + c]);
        target.data = pixel;
        OverPixel(overlay, target, target);
      }
    }
  };

  const int bandRows = std::min(kHalftoneBandRows, area.Height());
  // Two buffers used in turn are enough, as just the previous band waits while the current one is
  // made.
  Image<T> storage[2] = {Image<T>(layer.format, Rect(area.left, 0, area.right, bandRows)),
                         Image<T>(layer.format, Rect(area.left, 0, area.right, bandRows))};
  std::optional<Image<T>> made[2];
  int current = 0;
  const int64_t rows = area.Height();
  for (int top = area.top; top < area.bottom; top += bandRows) {
    const KWImageBuffer& b = storage[current].buffer;
    const Rect band(area.left, top, area.right, std::min(area.bottom, top + bandRows));
    // Wraps the storage under the band's own rectangle, so dots and layer share coordinates and
    // the lattice runs on unbroken between bands. The last band may have fewer rows than the
    // buffer.
    Image<T>& dots = made[current].emplace(
        layer.format, KWImageBuffer::Wrap(b.pixels, band, b.bytesPerSample, b.channels, b.rowBytes));
    dots.FillRect(BlackPixel<T>(layer.format), band);
    for (int i = 0; i < 3; ++i) {
      Pixel<T> colour(PixelFormat::RGB());
      colour.Fill(0);
      colour[i] = T(full);
      // Reads colour sample i and, in an RGB layer, adds ink to that sample alone, which keeps the
      // three screens apart in the sums.
      AddHalftoneScreen<T>(dots, layer, i, colour, cellSize, double(kColorScreenAngles[i]), context, abort, nullptr);
    }
    std::optional<Image<T>>& previous = made[1 - current];
    // With 70 rows the bands are 32, 32 and 6. The second is made while the first still waits,
    // since its top row may look up one row; only then is the first laid.
    if (previous) lay(*previous);
    previous.reset();
    current = 1 - current;
    sink->SetProgress(double(std::min<int64_t>(rows, int64_t(band.bottom) - area.top)) / double(rows));
  }
  // The last band made has no successor to wait for and is still pending here.
  if (made[1 - current]) lay(*made[1 - current]);
}

template void AddHalftoneScreen<unsigned char>(Image<unsigned char>&, const Image<unsigned char>&, int,
                                               const Pixel<unsigned char>&, double, double,
                                               const RenderContext<unsigned char>&, AbortTester*,
                                               ProgressUpdateSink*);
template void AddHalftoneScreen<unsigned short>(Image<unsigned short>&, const Image<unsigned short>&, int,
                                                const Pixel<unsigned short>&, double, double,
                                                const RenderContext<unsigned short>&, AbortTester*,
                                                ProgressUpdateSink*);
template void RenderMonochromeHalftone<unsigned char>(Image<unsigned char>&, const SingleChannelImage<unsigned short>&,
                                                      const Image<unsigned char>&, double, float,
                                                      const RenderContext<unsigned char>&, AbortTester*,
                                                      ProgressUpdateSink*, const Rect*);
template void RenderMonochromeHalftone<unsigned short>(Image<unsigned short>&,
                                                       const SingleChannelImage<unsigned short>&,
                                                       const Image<unsigned short>&, double, float,
                                                       const RenderContext<unsigned short>&, AbortTester*,
                                                       ProgressUpdateSink*, const Rect*);
template void RenderColorHalftone<unsigned char>(Image<unsigned char>&, double, float,
                                                 const RenderContext<unsigned char>&, AbortTester*,
                                                 ProgressUpdateSink*);
template void RenderColorHalftone<unsigned short>(Image<unsigned short>&, double, float,
                                                  const RenderContext<unsigned short>&, AbortTester*,
                                                  ProgressUpdateSink*);
