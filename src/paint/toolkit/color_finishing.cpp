/*
 * Recolours a tile in place. AdjustColors turns each pixel into 0..1 fractions, tints them, bends
 * the lightness and scales the distance from grey; the vignette steps compute a coverage mask and
 * blend the border toward a tint with it. The mask needs its calls in order: Allocate, Build, then
 * ApplyVignette, and Build does nothing without an allocated mask. AdjustColors spreads its rows
 * over bands and guards their common row count with a lock. Channel supplies the sample scale, so
 * one body serves both depths.
 */
#include "paint/toolkit/color_finishing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "image/color_conversion.h"
#include "image/parallel_rows.h"

namespace {

template <typename T>
struct Channel;

template <>
struct Channel<unsigned char> {
  static constexpr int kMax = 255;
  static double ToDouble(unsigned char v) { return v / 255.0; }
  static float ToFloat(unsigned char v) { return float(v) / 255.0f; }
};

template <>
struct Channel<unsigned short> {
  static constexpr int kMax = 32768;
  static double ToDouble(unsigned short v) { return v * (1.0 / 32768.0); }
  static float ToFloat(unsigned short v) { return float(v) * (1.0f / 32768.0f); }
};

// The comparison form sends NaN to 0, so it never reaches an integer cast.
template <typename F>
F UnitClamp(F v) {
  return v > F(0) ? (v < F(1) ? v : F(1)) : F(0);
}

// trunc(clamp(v, 0, 1) x max).
template <typename T, typename F>
T StoreFraction(F v) {
  return T(UnitClamp(v) * F(Channel<T>::kMax));
}

// A double narrowed to float without leaving float's range (NaN stays NaN).
float NarrowToFloat(double v) {
  const double top = double(std::numeric_limits<float>::max());
  if (v > top) return std::numeric_limits<float>::infinity();
  if (v < -top) return -std::numeric_limits<float>::infinity();
  return float(v);
}

// The fewest pixels worth a band of a colour pass.
constexpr int64_t kColorPixelsPerBand = int64_t(1) << 14;

void ReportRow(ProgressUpdateSink* progress, const Rect& area, int y) {
  if (progress) progress->SetProgress(double(y - area.top + 1) / double(area.Height()));
}

// Per-channel gains that tint toward the warm reference (warmth > 0) or the
// cool one; only the two hues are used, at a fixed saturation.
template <typename T>
void WarmthGains(const ColorAdjuster<T>& adjuster, double warmth, float gains[3]) {
  double warm[3] = {1.0, 1.0, 1.0};
  double cool[3] = {1.0, 1.0, 1.0};
  double hsv[3];
  RgbToHsv(adjuster.warm.data + adjuster.warm.format.FirstColorIndex(), hsv);
  // With saturation 0.4 and value 1 the channels of both tints lie in 0.6..1, so the ratio taken
  // below never divides by zero and stays within 0.6..1.67.
  const double warmHsv[3] = {hsv[0], 0.4, 1.0};
  HsvToRgb(warmHsv, warm);
  RgbToHsv(adjuster.cool.data + adjuster.cool.format.FirstColorIndex(), hsv);
  const double coolHsv[3] = {hsv[0], 0.4, 1.0};
  HsvToRgb(coolHsv, cool);

  const double* toward = warmth >= 0.0 ? warm : cool;
  const double* away = warmth >= 0.0 ? cool : warm;
  const float spread = NarrowToFloat(std::fabs(0.4 * warmth));
  // A gain is the ratio of the wanted tint to the opposite one, faded in by 0.4 x |warmth|. With a
  // red warm hue (1, 0.6, 0.6), a blue cool hue (0.6, 0.6, 1) and warmth 1, red gets 1 + 0.667 x
  // 0.4 = 1.27, green 1 and blue 1 - 0.4 x 0.4 = 0.84. Warmth 0 gives three gains of 1.
  for (int i = 0; i < 3; ++i) gains[i] = (NarrowToFloat(toward[i] / away[i]) - 1.0f) * spread + 1.0f;
}

}  // namespace

template <typename T>
void AdjustColors(ColorAdjuster<T>& adjuster, double warmth, double saturation, double contrast,
                  double brightness, AbortTester* abort, ProgressUpdateSink* progress) {
  if (warmth == 0.0 && saturation == 0.0 && contrast == 0.0 && brightness == 0.0) return;
  Image<T>& image = *adjuster.image;
  const PixelFormat& format = image.format;
  if (format.colorChannels < 3) return;
  const Rect area = image.GetRect();
  if (area.IsEmpty()) return;

  float gains[3];
  WarmthGains(adjuster, warmth, gains);
  const double gainR = gains[0];
  const double gainG = gains[1];
  const double gainB = gains[2];

  const double chroma = saturation >= 0.0 ? 1.0 + 0.75 * saturation : 1.0 + saturation;

  // A hyperbola through (0, 0) and (1, 1); w / (1 - L - u) may be 0 / 0 at
  // the extreme brightnesses, which the clamp turns into 0.
  const double t = double(0.2f) * brightness;
  // As t nears 0 the curve nears a straight line while u grows without bound, so the step is
  // skipped for a negligible brightness.
  const bool tone = std::fabs(2.0 * t) >= 1e-5;
  double u = 0.0;
  double w = 0.0;
  if (tone) {
    // Brightness 1 gives t = 0.2, u = 0.49 / 0.4 = 1.225 and w = 0.2756; a lightness of 0.5 then
    // becomes 0.2756 / (0.5 - 1.225) + 1.225 = 0.845, while 0 and 1 stay put.
    u = (0.5 + t) * (0.5 + t) / (2.0 * t);
    w = (u - 1.0) * u;
  }

  const double kPi = 3.141592654;
  const double kHalfPi = 1.570796327;
  double contrastScale = 0.0;
  double contrastNorm = 1.0;
  // The divisor makes 0, 0.5 and 1 map to themselves. Contrast 1 takes a lightness of 0.75 to 0.5
  // (sin(pi / 4) + 1) = 0.854, away from the middle; contrast -1 takes it to 0.656 through the
  // tangent. The factor 0.7 keeps that angle within 0.35 pi, short of the tangent's pole at pi /
  // 2. Contrast 0 would be 0 / 0 and is passed over.
  if (contrast > 0.0) {
    contrastScale = contrast * kPi;
    contrastNorm = std::sin(contrast * kHalfPi);
  } else if (contrast < 0.0) {
    contrastScale = 0.7 * contrast * kPi;
    contrastNorm = std::tan(0.7 * contrast * kHalfPi);
  }

  const int first = format.FirstColorIndex();
  // Rows of every band count toward one report, under a lock, so the sink
  // sees one writer at a time and a count that only grows.
  std::mutex reportLock;
  // Starts one below the top so that the first row to finish, whichever it is, reports as 1 /
  // height.
  int rowsDone = area.top - 1;
  ForEachRowBand(area, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      T* p = image.PixelAddress(area.left, y) + first;
      for (int x = area.left; x < area.right; ++x, p += image.pixelStride) {
        const double r = Channel<T>::ToDouble(p[0]) * gainR;
        const double g = Channel<T>::ToDouble(p[1]) * gainG;
        const double b = Channel<T>::ToDouble(p[2]) * gainB;
        const double k = 0.2125 * r + 0.7154 * g + 0.0721 * b;
        double l = UnitClamp(k);
        if (tone) l = UnitClamp(w / (1.0 - l - u) + u);
        if (contrast > 0.0)
          l = 0.5 * (std::sin(contrastScale * (l - 0.5)) / contrastNorm + 1.0);
        else if (contrast < 0.0)
          l = 0.5 * (std::tan(contrastScale * (l - 0.5)) / contrastNorm + 1.0);
        l = UnitClamp(l);
        // The differences are measured from the unclamped k and added to the new lightness, so l
        // takes the place of k and the colour offset survives: r = 0.6, k = 0.5, l = 0.7 and
        // chroma 1 give 0.8.
        p[0] = StoreFraction<T>(l + (r - k) * chroma);
        p[1] = StoreFraction<T>(l + (g - k) * chroma);
        p[2] = StoreFraction<T>(l + (b - k) * chroma);
      }
      std::lock_guard<std::mutex> guard(reportLock);
      ReportRow(progress, area, ++rowsDone);
    }
  }, kColorPixelsPerBand);
}

template <typename T>
void VignetteMask<T>::Allocate(const Rect& newArea) {
  // The members change only once the new mask exists and is filled, so a failed allocation leaves
  // the former mask and area in place.
  auto fresh = std::make_shared<SingleChannelImage<T>>(newArea);
  fresh->Fill(T(0), newArea);
  mask = std::move(fresh);
  area = newArea;
}

template <typename T>
void VignetteMask<T>::Build(const NoiseField<double>& noiseX, const NoiseField<double>& noiseY, Point centre,
                            float scaleX, float scaleY, float sine, float cosine, float feather, float amount) {
  if (!mask) return;
  const Rect r = area.Intersected(mask->GetRect());
  if (r.IsEmpty()) return;
  // Also catches NaN and the very negative feathers of hostile presets.
  const float f = feather > 1e-7f ? feather : 1e-7f;
  const float inner = 1.0f - f;
  const float outer = 1.0f + f;
  const float cx = float(centre.x);
  const float cy = float(centre.y);
  for (int y = r.top; y < r.bottom; ++y) {
    T* out = mask->PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, out += mask->pixelStride) {
      const Point at{x, y};
      const float u = float(x) + NarrowToFloat(noiseX.ClampedValueAt(at)) - cx;
      const float v = float(y) + NarrowToFloat(noiseY.ClampedValueAt(at)) - cy;
      const float p = (cosine * u - sine * v) * scaleX;
      const float q = (sine * u + cosine * v) * scaleY;
      const float radius = std::sqrt(p * p + q * q);
      float fall;
      if (radius < inner) {
        fall = 0.0f;
      } else if (radius > outer) {
        fall = 1.0f;
      } else {
        // t runs from 0 at the inner edge to 1 at the outer one and is smoothed at both ends:
        // feather 0.2 and radius 1.1 give t = 0.75 and a fall of 0.5625 x 1.5 = 0.84.
        const float t = (radius - 1.0f + f) / (2.0f * f);
        fall = t * t * (3.0f - 2.0f * t);
      }
      // A NaN radius fails both tests above and ends here as 0, so its pixel gets the full amount
      // like one inside the ellipse.
      fall = UnitClamp(fall);
      *out = StoreFraction<T>((1.0f - fall) * amount);
    }
  }
}

template <typename T>
void ApplyVignette(Image<T>& image, const SingleChannelImage<T>& mask, float strength, const Pixel<T>& color,
                   AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect area = image.GetRect().Intersected(mask.GetRect());
  if (area.IsEmpty()) return;
  const int count = std::min(image.format.colorChannels, color.format.colorChannels);
  const int first = image.format.FirstColorIndex();
  const T* tint = color.data + color.format.FirstColorIndex();
  const float top = float(Channel<T>::kMax);
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* p = image.PixelAddress(area.left, y) + first;
    const T* g = mask.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, p += image.pixelStride, g += mask.pixelStride) {
      // A full mask keeps the sample whatever the strength; an empty one keeps 1 - strength of it.
      // Strength 0.5, mask 0 and a tint of 0 turn 200 into 100.
      const float keep = (Channel<T>::ToFloat(*g) - 1.0f) * strength + 1.0f;
      for (int i = 0; i < count; ++i) {
        // Strengths beyond 0..1 overshoot the sample range; NaN gives 0.
        const float v = float(tint[i]) * (1.0f - keep) + float(p[i]) * keep;
        p[i] = v > 0.0f ? T(v < top ? v : top) : T(0);
      }
    }
    ReportRow(progress, area, y);
  }
}

template void AdjustColors<unsigned char>(ColorAdjuster<unsigned char>&, double, double, double, double,
                                          AbortTester*, ProgressUpdateSink*);
template void AdjustColors<unsigned short>(ColorAdjuster<unsigned short>&, double, double, double, double,
                                           AbortTester*, ProgressUpdateSink*);
template struct VignetteMask<unsigned char>;
template struct VignetteMask<unsigned short>;
template void ApplyVignette<unsigned char>(Image<unsigned char>&, const SingleChannelImage<unsigned char>&,
                                           float, const Pixel<unsigned char>&, AbortTester*,
                                           ProgressUpdateSink*);
template void ApplyVignette<unsigned short>(Image<unsigned short>&, const SingleChannelImage<unsigned short>&,
                                            float, const Pixel<unsigned short>&, AbortTester*,
                                            ProgressUpdateSink*);
