#include "paint/toolkit/feature_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "image/parallel_rows.h"
#include "paint/analysis/blur_plan.h"

namespace {

// The plug-in's colour model for duotone documents, read as grey.
constexpr int32_t kColorModelDuotone = 500;

// The comparison form sends NaN to 0, so nothing undefined reaches a store.
float Clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
double Clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

void Poll(AbortTester* abort) {
  if (abort) abort->ThrowIfAborted();
}

// One report per finished row into [from, to] of the sink.
struct RowProgress {
  ProgressUpdateSink* sink;
  double from;
  double to;
  int rows;

  void RowDone(int done) const {
    if (sink) sink->SetProgress(from + (to - from) * double(done) / double(rows));
  }
};

// Rows finished by any band, reported under a lock, so the sink sees one
// writer at a time and a count that only grows.
class SharedRowProgress {
 public:
  explicit SharedRowProgress(const RowProgress& progress) : progress_(progress) {}
  void RowDone() {
    std::lock_guard<std::mutex> guard(lock_);
    progress_.RowDone(++done_);
  }

 private:
  const RowProgress progress_;
  std::mutex lock_;
  int done_ = 0;
};

// A band of a field pass costs a few thousand pixels' work at the least.
constexpr int64_t kFieldPixelsPerBand = int64_t(1) << 14;

// Band size for a pass that writes at reflected positions: bands only while
// the area lies inside the source, where reflection is the identity and two
// bands never write the same pixel.
int64_t ReflectingBandPixels(const Rect& area, const Rect& source) {
  return area.IsInside(source) ? kFieldPixelsPerBand : std::numeric_limits<int64_t>::max();
}

// The largest of the bands' maxima: the same whatever the order.
class SharedMaximum {
 public:
  void Offer(float v) {
    std::lock_guard<std::mutex> guard(lock_);
    value_ = std::max(value_, v);
  }
  float Value() const { return value_; }

 private:
  std::mutex lock_;
  float value_ = 0.0f;
};

template <typename T>
constexpr int64_t FullScale() {
  return sizeof(T) == 1 ? 255 : 32768;
}

struct Tensor {
  float xx;
  float xy;
  float yy;
};

// The colour structure tensor at p, which lies inside the image.
Tensor ColorTensor(const Image<unsigned char>& image, Point p) {
  const Rect& r = image.GetRect();
  const unsigned char* left = image.PixelAddress(r.ReflectPoint(Point{p.x - 1, p.y}).x, p.y);
  const unsigned char* right = image.PixelAddress(r.ReflectPoint(Point{p.x + 1, p.y}).x, p.y);
  const unsigned char* up = image.PixelAddress(p.x, r.ReflectPoint(Point{p.x, p.y - 1}).y);
  const unsigned char* down = image.PixelAddress(p.x, r.ReflectPoint(Point{p.x, p.y + 1}).y);
  const int first = image.format.FirstColorIndex();
  // A grey source has fewer than three colours; the missing ones count as flat.
  const int colors = std::min(image.format.colorChannels, 3);
  Tensor t{0.0f, 0.0f, 0.0f};
  for (int i = first; i < first + colors; ++i) {
    const float dx = float(right[i]) / 255.0f - float(left[i]) / 255.0f;
    const float dy = float(down[i]) / 255.0f - float(up[i]) / 255.0f;
    t.xx += dx * dx;
    t.xy += dx * dy;
    t.yy += dy * dy;
  }
  return t;
}

struct Eigen {
  float lambda;
  float vx;
  float vy;
};

// The larger eigenvalue and its eigenvector, which points across edges.
Eigen LargestEigen(float gxx, float gxy, float gyy) {
  const float trace = gxx + gyy;
  const float det = gxx * gyy - gxy * gxy;
  Eigen e{(trace + std::sqrt(trace * trace - 4.0f * det)) / 2.0f, -gxy, 0.0f};
  e.vy = gxx - e.lambda;
  if (e.lambda < 0.0f) {
    e.lambda = -e.lambda;
    e.vx = -e.vx;
    e.vy = -e.vy;
  }
  return e;
}

// alpha / 255 at p (inside the image), or 1 without alpha.
float AlphaWeight(const Image<unsigned char>& image, Point p) {
  if (!image.format.hasAlpha) return 1.0f;
  return float(image.PixelAddress(p.x, p.y)[image.format.AlphaIndex()]) / 255.0f;
}

float Strength(float lambda, float weight) { return Clamp01(std::sqrt(lambda) * weight); }

float OrZero(float v) { return std::isnan(v) ? 0.0f : v; }

// Values above the floor become value / maximum, clamped; the rest 0.
void NormaliseField(SingleChannelImage<float>& field, float floor, float maximum, AbortTester* abort,
                    const RowProgress& progress) {
  SharedRowProgress rows(progress);
  ForEachRowBand(field.GetRect(), [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      Poll(abort);
      float* v = field.PixelAddress(band.left, y);
      for (int x = band.left; x < band.right; ++x, v += field.pixelStride)
        *v = *v > floor ? Clamp01(*v / maximum) : 0.0f;
      rows.RowDone();
    }
  }, kFieldPixelsPerBand);
}

// The grey level of one pixel with straight colours c, by colour model.
template <typename T>
int64_t GreyLevel(const PixelFormat& f, const int64_t* c) {
  switch (f.colorModel) {
    case kColorModelRGB:
      return (9798 * c[0] + 19234 * c[1] + 3736 * c[2] + 16384) >> 15;
    case kColorModelHSB:
      return c[2];
    case kColorModelCMYK: {
      const int64_t k = c[3];
      return (9798 * (c[0] * k / FullScale<T>()) + 19234 * (c[1] * k / FullScale<T>()) +
              3736 * (c[2] * k / FullScale<T>()) + 16384) >>
             15;
    }
    case kColorModelLab:
    case kColorModelGray:
    case kColorModelDuotone:
      return c[0];
    default:
      return 0;
  }
}

}  // namespace

void ComputeStrokeOrientation(const Image<unsigned char>& image, SingleChannelImage<float>& strength,
                              SingleChannelImage<float>& directionX, SingleChannelImage<float>& directionY,
                              float sigma, AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect area = strength.GetRect();
  const Rect& source = image.GetRect();
  if (area.IsEmpty() || source.IsEmpty()) return;

  const int64_t bandPixels = ReflectingBandPixels(area, source);
  SharedRowProgress first(RowProgress{progress, 0.0, 0.5, area.Height()});
  ForEachRowBand(area, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      Poll(abort);
      for (int x = band.left; x < band.right; ++x) {
        const Point r = source.ReflectPoint(Point{x, y});
        const Tensor t = ColorTensor(image, r);
        directionX.At(r.x, r.y) = t.xx;
        strength.At(x, y) = t.xy;
        directionY.At(r.x, r.y) = t.yy;
      }
      first.RowDone();
    }
  }, bandPixels);

  // Widened first: a single-precision 0.01 lies just below and smooths nothing.
  // The three blurs side by side on the pool, each with a plan of its own;
  // the first alone reports, so the sink sees one caller at a time.
  if (double(sigma) >= 0.01) {
    SingleChannelImage<float>* const fields[3] = {&directionX, &strength, &directionY};
    ForEachIndexBand(3, [&](int begin, int end) {
      BlurPlan plan;
      for (int i = begin; i < end; ++i) {
        plan.Build(sigma, sigma, fields[i]->GetRect(), 1);
        plan.Apply<float>(*fields[i], abort, i == 0 ? progress : nullptr, 0.0, 1.0);
      }
    }, 1);
  }

  SharedRowProgress second(RowProgress{progress, 0.5, 1.0, area.Height()});
  ForEachRowBand(area, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      Poll(abort);
      for (int x = band.left; x < band.right; ++x) {
        const Point r = source.ReflectPoint(Point{x, y});
        float& gxx = directionX.At(r.x, r.y);
        float& gyy = directionY.At(r.x, r.y);
        const Eigen e = LargestEigen(gxx, strength.At(x, y), gyy);
        strength.At(x, y) = Strength(e.lambda, AlphaWeight(image, r));
        gxx = std::isnan(e.vx) ? 1.0f : e.vx;
        gyy = OrZero(e.vy);
      }
      second.RowDone();
    }
  }, bandPixels);
}

float ComputeColorEdgeStrength(const Image<unsigned char>& image, SingleChannelImage<float>& strength,
                               SingleChannelImage<float>& directionX, SingleChannelImage<float>& directionY,
                               bool normalise, AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect area = strength.GetRect();
  const Rect& source = image.GetRect();
  if (area.IsEmpty() || source.IsEmpty()) return 0.0f;

  SharedMaximum largest;
  SharedRowProgress first(RowProgress{progress, 0.0, 0.5, area.Height()});
  ForEachRowBand(area, [&](const Rect& band) {
    float maximum = 0.0f;
    for (int y = band.top; y < band.bottom; ++y) {
      Poll(abort);
      for (int x = band.left; x < band.right; ++x) {
        const Point r = source.ReflectPoint(Point{x, y});
        const Tensor t = ColorTensor(image, r);
        const Eigen e = LargestEigen(t.xx, t.xy, t.yy);
        const float s = Strength(e.lambda, AlphaWeight(image, r));
        strength.At(x, y) = s;
        directionX.At(r.x, r.y) = OrZero(e.vx);
        directionY.At(r.x, r.y) = OrZero(e.vy);
        maximum = std::max(maximum, s);
      }
      first.RowDone();
    }
    largest.Offer(maximum);
  }, ReflectingBandPixels(area, source));

  const float maximum = largest.Value();
  if (maximum < 1e-7f) return 0.0f;
  if (normalise) NormaliseField(strength, 0.01f, maximum, abort, RowProgress{progress, 0.5, 1.0, area.Height()});
  return maximum;
}

float ComputeGradientMagnitude(const SingleChannelImage<unsigned short>& grey,
                               SingleChannelImage<float>& magnitude, const Image<unsigned char>& alphaSource,
                               AbortTester* abort, ProgressUpdateSink* progress, float threshold, bool normalise) {
  const Rect area = magnitude.GetRect();
  const Rect& source = grey.GetRect();
  const Rect& alphaRect = alphaSource.GetRect();
  const bool weighted = alphaSource.format.hasAlpha;
  // An empty weight image has no alpha to read.
  if (area.IsEmpty() || source.IsEmpty() || (weighted && alphaRect.IsEmpty())) return 0.0f;

  const float scale = 1.0f / 32768.0f;
  SharedMaximum largest;
  SharedRowProgress first(RowProgress{progress, 0.0, 0.5, area.Height()});
  // Each pixel is written at its own position: any area may be cut.
  ForEachRowBand(area, [&](const Rect& band) {
    float maximum = 0.0f;
    for (int y = band.top; y < band.bottom; ++y) {
      Poll(abort);
      float* out = magnitude.PixelAddress(band.left, y);
      for (int x = band.left; x < band.right; ++x, out += magnitude.pixelStride) {
        const Point r = source.ReflectPoint(Point{x, y});
        const float left = float(grey.At(source.ReflectPoint(Point{r.x - 1, r.y}).x, r.y)) * scale;
        const float right = float(grey.At(source.ReflectPoint(Point{r.x + 1, r.y}).x, r.y)) * scale;
        const float up = float(grey.At(r.x, source.ReflectPoint(Point{r.x, r.y - 1}).y)) * scale;
        const float down = float(grey.At(r.x, source.ReflectPoint(Point{r.x, r.y + 1}).y)) * scale;
        const float gx = right - left, gy = down - up;
        float m = std::sqrt(gx * gx + gy * gy);
        if (weighted) m *= AlphaWeight(alphaSource, alphaRect.ReflectPoint(Point{x, y}));
        maximum = std::max(maximum, m);
        *out = Clamp01(m);
      }
      first.RowDone();
    }
    largest.Offer(maximum);
  }, kFieldPixelsPerBand);

  const float maximum = largest.Value();
  if (maximum < 1e-7f) return 0.0f;
  if (normalise)
    NormaliseField(magnitude, threshold, maximum, abort, RowProgress{progress, 0.5, 1.0, area.Height()});
  return maximum;
}

template <typename T>
void ComputeLuminance(const Image<T>& image, SingleChannelImage<unsigned short>& grey, AbortTester* abort) {
  const Rect area = grey.GetRect();
  if (area.IsEmpty()) return;
  const PixelFormat& f = image.format;
  const bool premultiplied = f.hasAlpha && f.straightAlpha == 0;
  const int first = f.FirstColorIndex();
  const int alphaIndex = f.AlphaIndex();
  // Models read at most four colours; a format with fewer reads the rest as 0.
  const int colors = std::min(f.colorChannels, 4);
  constexpr int64_t kFull = FullScale<T>();

  ForEachRowBand(area, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      Poll(abort);
      const T* p = image.PixelAddress(band.left, y);
      unsigned short* out = grey.PixelAddress(band.left, y);
      for (int x = band.left; x < band.right; ++x, p += image.pixelStride, out += grey.pixelStride) {
        // Straight colours in a temporary: the shared source is never written.
        int64_t c[4] = {0, 0, 0, 0};
        for (int i = 0; i < colors; ++i) c[i] = p[first + i];
        const int64_t a = premultiplied ? p[alphaIndex] : 0;
        if (a != 0)
          for (int i = 0; i < colors; ++i) c[i] = std::min(kFull, (kFull * c[i] + a / 2) / a);
        const int64_t l = GreyLevel<T>(f, c);
        *out = (unsigned short)(sizeof(T) == 1 ? (l * 32768 + 128) / 255 : l);
      }
    }
  }, kFieldPixelsPerBand);
}

template <typename T>
void CopyImage(const Image<T>& source, Image<T>& destination) {
  const Rect area = destination.GetRect();
  const Rect& from = source.GetRect();
  if (area.IsEmpty() || from.IsEmpty()) return;
  const PixelFormat& sf = source.format;
  const PixelFormat& df = destination.format;
  const int sourceFirst = sf.FirstColorIndex(), destinationFirst = df.FirstColorIndex();
  const int sourceAlpha = sf.AlphaIndex(), destinationAlpha = df.AlphaIndex();
  const int colors = std::min(sf.colorChannels, df.colorChannels);
  const T opaque = T(FullScale<T>());

  for (int y = area.top; y < area.bottom; ++y) {
    T* out = destination.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, out += destination.pixelStride) {
      const Point r = from.ReflectPoint(Point{x, y});
      const T* in = source.PixelAddress(r.x, r.y);
      for (int i = 0; i < colors; ++i) out[destinationFirst + i] = in[sourceFirst + i];
      if (df.hasAlpha) out[destinationAlpha] = sf.hasAlpha ? in[sourceAlpha] : opaque;
    }
  }
}

template <typename T>
void ApplyContrastCurve(SingleChannelImage<T>& image, double contrast, double brightness) {
  if (contrast == 0.0 && brightness == 0.0) return;
  const Rect area = image.GetRect();
  if (area.IsEmpty()) return;

  const double t = double(0.2f) * brightness;
  const bool tone = !(std::fabs(2.0 * t) < 1e-5);
  const double u = tone ? (0.5 + t) * (0.5 + t) / (2.0 * t) : 0.0;
  const double w = -(1.0 - u) * u;
  const double k = -0.7 * std::fabs(contrast);
  const double sinScale = std::sin(1.570796327 * contrast);
  const double tanScale = std::tan(1.570796327 * k);
  constexpr double kFull = double(FullScale<T>());

  for (int y = area.top; y < area.bottom; ++y) {
    T* s = image.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, s += image.pixelStride) {
      double v = Clamp01(double(*s) / kFull);
      // Extreme brightness can make the denominator 0; the clamp sends NaN to 0.
      if (tone) v = Clamp01(w / (1.0 - u - v) + u);
      if (contrast > 0.0)
        v = 0.5 * (std::sin(3.141592654 * contrast * (v - 0.5)) / sinScale + 1.0);
      else if (contrast < 0.0)
        v = 0.5 * (std::tan(k * 3.141592654 * (v - 0.5)) / tanScale + 1.0);
      *s = T(Clamp01(v) * kFull);
    }
  }
}

template void ComputeLuminance<unsigned char>(const Image<unsigned char>&, SingleChannelImage<unsigned short>&,
                                              AbortTester*);
template void ComputeLuminance<unsigned short>(const Image<unsigned short>&, SingleChannelImage<unsigned short>&,
                                               AbortTester*);
template void CopyImage<unsigned char>(const Image<unsigned char>&, Image<unsigned char>&);
template void CopyImage<unsigned short>(const Image<unsigned short>&, Image<unsigned short>&);
template void ApplyContrastCurve<unsigned char>(SingleChannelImage<unsigned char>&, double, double);
template void ApplyContrastCurve<unsigned short>(SingleChannelImage<unsigned short>&, double, double);
