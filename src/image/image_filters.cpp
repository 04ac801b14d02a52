#include "image/image_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

using Image8 = Image<unsigned char>;

double AxisScale(int sourceLength, int destinationLength) {
  return destinationLength >= 2 ? double(sourceLength - 1) / (destinationLength - 1) : 0.5;
}

void Report(ProgressUpdateSink* sink, double from, double to, double fraction) {
  if (sink) sink->SetProgress(from + (to - from) * fraction);
}

bool Aborted(AbortTester* abort) { return abort && abort->IsAborted(); }

void CopySameSize(const Image8& source, Image8& destination,
                  ProgressUpdateSink* sink, double from, double to) {
  const Rect& s = source.GetRect();
  const Rect& d = destination.GetRect();
  const size_t rowBytes = size_t(d.Width()) * size_t(source.format.totalChannels);
  const int rows = d.Height();
  for (int row = 0; row < rows; ++row) {
    std::memcpy(destination.PixelAddress(d.left, d.top + row), source.PixelAddress(s.left, s.top + row),
                rowBytes);
    Report(sink, from, to, double(row + 1) / rows);
  }
}

// The taps of one destination position along a shrinking axis; the weights
// are the same for every line, so they are worked out once per pass.
struct TapSpan {
  int first = 0;  // first source position inside the source, along the axis
  int count = 0;
  size_t weights = 0;  // index of the first weight
};

}  // namespace

void ShrinkPass(const Image8& source, Image8& destination, bool horizontal,
                AbortTester* abort, ProgressUpdateSink* sink, double from, double to) {
  const Rect& s = source.GetRect();
  const Rect& d = destination.GetRect();
  const int sourceStart = horizontal ? s.left : s.top;
  const int sourceLength = horizontal ? s.Width() : s.Height();
  const int length = horizontal ? d.Width() : d.Height();
  const int lines = horizontal ? d.Height() : d.Width();
  const ptrdiff_t sourceStep = horizontal ? source.pixelStride : source.rowStride;
  const ptrdiff_t destinationStep = horizontal ? destination.pixelStride : destination.rowStride;

  const double scale = AxisScale(sourceLength, length);
  const double half = scale / 2;
  const double sigma = scale / 4;
  const double k = -0.5 / (sigma * sigma);

  std::vector<TapSpan> spans(size_t(std::max(length, 0)));
  std::vector<double> weights;
  for (int i = 0; i < length; ++i) {
    const double c = i * scale + sourceStart;
    TapSpan& span = spans[size_t(i)];
    span.weights = weights.size();
    const int lo = std::max(int(std::floor(c - half)), sourceStart);
    const int hi = std::min(int(std::ceil(c + half)), sourceStart + sourceLength);
    span.first = lo;
    for (int p = lo; p < hi; ++p) weights.push_back(std::exp(k * (p - c) * (p - c)));
    span.count = std::max(hi - lo, 0);
  }

  const int channels = destination.format.totalChannels;
  std::vector<double> sums(size_t(std::max(channels, 0)));
  for (int line = 0; line < lines; ++line) {
    Report(sink, from, to, double(line) / lines);
    if (Aborted(abort)) throw RenderAbortException();
    // Equal sizes across the axis: line i of the destination reads line i.
    const unsigned char* sourceLine = horizontal ? source.PixelAddress(sourceStart, s.top + line)
                                                 : source.PixelAddress(s.left + line, sourceStart);
    unsigned char* out = horizontal ? destination.PixelAddress(d.left, d.top + line)
                                    : destination.PixelAddress(d.left + line, d.top);
    for (int i = 0; i < length; ++i, out += destinationStep) {
      const TapSpan& span = spans[size_t(i)];
      std::fill(sums.begin(), sums.end(), 0.0);
      double weightSum = 0.0;
      const unsigned char* tap = sourceLine + ptrdiff_t(span.first - sourceStart) * sourceStep;
      for (int t = 0; t < span.count; ++t, tap += sourceStep) {
        const double w = weights[span.weights + size_t(t)];
        for (int ch = 0; ch < channels; ++ch) sums[size_t(ch)] += w * tap[ch];
        weightSum += w;
      }
      // Every position has at least the tap under it, so weightSum > 0.
      for (int ch = 0; ch < channels; ++ch)
        out[ch] = static_cast<unsigned char>(std::clamp(sums[size_t(ch)] / weightSum + 0.5, 0.0, 255.0));
    }
  }
}

void GrowBilinear(const Image8& source, Image8& destination, AbortTester* abort,
                  ProgressUpdateSink* sink, double from, double to) {
  const Rect& s = source.GetRect();
  const Rect& d = destination.GetRect();
  const double sx = AxisScale(s.Width(), d.Width());
  const double sy = AxisScale(s.Height(), d.Height());
  const PixelFormat& f = source.format;
  const int rows = d.Height();

  if (!f.hasAlpha) {
    const int channels = f.totalChannels;
    for (int y = d.top; y < d.bottom; ++y) {
      if (Aborted(abort)) throw RenderAbortException();
      const double cy = std::clamp((y - d.top) * sy + s.top, double(s.top), s.bottom - 0.01);
      const int iy = int(std::floor(cy));
      const double fy = cy - iy;
      const int iy1 = std::min(iy + 1, s.bottom - 1);
      unsigned char* out = destination.PixelAddress(d.left, y);
      for (int x = d.left; x < d.right; ++x, out += destination.pixelStride) {
        const double cx = std::clamp((x - d.left) * sx + s.left, double(s.left), s.right - 0.01);
        const int ix = int(std::floor(cx));
        const double fx = cx - ix;
        const int ix1 = std::min(ix + 1, s.right - 1);
        const unsigned char* p00 = source.PixelAddress(ix, iy);
        const unsigned char* p10 = source.PixelAddress(ix1, iy);
        const unsigned char* p01 = source.PixelAddress(ix, iy1);
        const unsigned char* p11 = source.PixelAddress(ix1, iy1);
        for (int ch = 0; ch < channels; ++ch)
          out[ch] = static_cast<unsigned char>(p00[ch] * (1 - fx) * (1 - fy) + p01[ch] * (1 - fx) * fy +
                                               p10[ch] * fx * (1 - fy) + p11[ch] * fx * fy);
      }
      Report(sink, from, to, double(y - d.top + 1) / rows);
    }
    return;
  }

  // With alpha, colours weigh by coverage so transparent pixels do not bleed
  // their (meaningless) colour into the edge.
  const int alpha = f.AlphaIndex();
  const int firstColor = f.FirstColorIndex();
  const int colors = f.colorChannels;
  auto at = [&](int x, int y) -> const unsigned char* {
    return s.Contains(Point{x, y}) ? source.PixelAddress(x, y) : nullptr;
  };
  auto coverage = [alpha](const unsigned char* p) -> double { return p ? p[alpha] : 0.0; };
  for (int y = d.top; y < d.bottom; ++y) {
    if (Aborted(abort)) throw RenderAbortException();
    const double cy = (y - d.top) * sy + s.top;
    const int iy = int(std::floor(cy));
    const double fy = cy - iy;
    unsigned char* out = destination.PixelAddress(d.left, y);
    for (int x = d.left; x < d.right; ++x, out += destination.pixelStride) {
      const double cx = (x - d.left) * sx + s.left;
      const int ix = int(std::floor(cx));
      const double fx = cx - ix;
      const unsigned char* p00 = at(ix, iy);
      const unsigned char* p01 = at(ix, iy + 1);
      const unsigned char* p10 = at(ix + 1, iy);
      const unsigned char* p11 = at(ix + 1, iy + 1);
      const double w00 = (1 - fx) * (1 - fy) * coverage(p00);
      const double w01 = (1 - fx) * fy * coverage(p01);
      const double w10 = fx * (1 - fy) * coverage(p10);
      const double w11 = fx * fy * coverage(p11);
      const double total = w00 + w01 + w10 + w11;
      out[alpha] = static_cast<unsigned char>(total);
      if (total == 0) continue;
      for (int k = firstColor; k < firstColor + colors; ++k) {
        double sum = 0;
        if (p00) sum += p00[k] * w00;
        if (p01) sum += p01[k] * w01;
        if (p10) sum += p10[k] * w10;
        if (p11) sum += p11[k] * w11;
        out[k] = static_cast<unsigned char>(sum / total);
      }
    }
    Report(sink, from, to, double(y - d.top + 1) / rows);
  }
}

void ScaleHorizontal(const Image8& source, Image8& destination, AbortTester* abort,
                     ProgressUpdateSink* sink, double from, double to) {
  const int sw = source.Width(), dw = destination.Width();
  if (sw == dw) CopySameSize(source, destination, sink, from, to);
  else if (dw < sw) ShrinkPass(source, destination, true, abort, sink, from, to);
  else GrowBilinear(source, destination, abort, sink, from, to);
}

void ScaleVertical(const Image8& source, Image8& destination, AbortTester* abort,
                   ProgressUpdateSink* sink, double from, double to) {
  const int sh = source.Height(), dh = destination.Height();
  if (sh == dh) CopySameSize(source, destination, sink, from, to);
  else if (dh < sh) ShrinkPass(source, destination, false, abort, sink, from, to);
  else GrowBilinear(source, destination, abort, sink, from, to);
}

void ScaleImageWithProgress(const Image8& source, Image8& destination,
                            AbortTester* abort, ProgressUpdateSink* sink, double from, double to) {
  const Rect& s = source.GetRect();
  const Rect& d = destination.GetRect();
  if (s.IsEmpty() || d.IsEmpty()) {
    // Nothing to map from or onto.
    return;
  }
  const int sw = s.Width(), sh = s.Height(), dw = d.Width(), dh = d.Height();
  if (sw == dw && sh == dh) {
    CopySameSize(source, destination, sink, from, to);
    return;
  }
  if (sw <= dw && sh <= dh) {
    GrowBilinear(source, destination, abort, sink, from, to);
    return;
  }
  if (sw == dw) {
    ScaleVertical(source, destination, abort, sink, from, to);
    return;
  }
  if (sh == dh) {
    ScaleHorizontal(source, destination, abort, sink, from, to);
    return;
  }

  // Both axes change and one shrinks: one axis at a time through an
  // intermediate, which keeps the Gaussian window one-dimensional.
  const double mid = from + (to - from) * 0.5;
  // A growth leaves the colour of uncovered pixels unwritten, and the shrink
  // reads it: cleared, the result never depends on what the memory held.
  auto cleared = [&source](const Rect& r) {
    Image8 intermediate(source.format, r);
    Pixel<unsigned char> clear(intermediate.format);
    clear.Fill(0);
    intermediate.FillRect(clear, r);
    return intermediate;
  };
  if (sw < dw) {
    Image8 intermediate = cleared(Rect(d.left, s.top, d.right, s.bottom));
    GrowBilinear(source, intermediate, abort, sink, from, mid);
    ScaleVertical(intermediate, destination, abort, sink, mid, to);
  } else {
    Image8 intermediate = cleared(Rect(s.left, d.top, s.right, d.bottom));
    ScaleVertical(source, intermediate, abort, sink, from, mid);
    ScaleHorizontal(intermediate, destination, abort, sink, mid, to);
  }
}

template <typename T>
void SingleChannelImage<T>::SmoothAlongEdges(double threshold, AbortTester* abort,
                                             ProgressUpdateSink* sink) {
  static_assert(std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short>);
  constexpr double kFullScale = std::is_same_v<T, unsigned char> ? 255.0 : 32768.0;
  // The longest possible gradient, so edge strength runs 0..1.
  const float maxGradient = std::sqrt(float(2.0 * kFullScale * kFullScale));

  const Rect& r = GetRect();
  if (r.IsEmpty()) return;
  const Rect inner = r.Inflated(-1);
  // Every pixel reads the field as it was before the pass. Read in place, a
  // difference at the field's edge would ride along flat runs without end,
  // and a field cut into tiles would not smooth as the whole does. A pixel
  // reads at most one row above its own (two below, not yet written), so
  // only the rows from two above down to its own are kept as they were.
  const int width = r.Width();
  std::vector<T> kept(size_t(width) * 3);
  auto keptRow = [&](int y) { return kept.data() + size_t(((y % 3) + 3) % 3) * size_t(width); };
  // Rows y - 2 .. y + 2 of the field as it was: kept copies up to row y,
  // the field itself below it. Null where the row lies outside.
  const T* rowAt[5] = {};
  ptrdiff_t stepAt[5] = {};
  auto before = [&](int i, int j, int y) -> int {
    const int d = j - y + 2;
    if (d < 0 || d > 4 || !rowAt[d] || i < r.left || i >= r.right) return outsideValue;
    return rowAt[d][ptrdiff_t(i - r.left) * stepAt[d]];
  };

  auto sample = [&before](double u, double v, int y) -> int {
    const double fi = std::floor(u), fj = std::floor(v);
    const int i = int(fi), j = int(fj);
    const double fu = u - fi, fv = v - fj;
    const int t00 = before(i, j, y), t01 = before(i, j + 1, y), t10 = before(i + 1, j, y),
              t11 = before(i + 1, j + 1, y);
    if (t00 == t01 && t00 == t10 && t00 == t11) return t00;
    const double value = (t00 * (1 - fv) + t01 * fv) * (1 - fu) + (t10 * (1 - fv) + t11 * fv) * fu;
    return static_cast<T>(static_cast<int>(value));
  };

  // The gradient carries over to the ring pixels, which have none of their own.
  double gx = 0.0, gy = 0.0;
  const int rows = r.Height();
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    {
      const T* in = PixelAddress(r.left, y);
      T* out = keptRow(y);
      for (int i = 0; i < width; ++i, in += pixelStride) out[i] = *in;
    }
    for (int d = 0; d < 5; ++d) {
      const int j = y + d - 2;
      const bool inside = j >= r.top && j < r.bottom;
      rowAt[d] = !inside ? nullptr : d <= 2 ? keptRow(j) : PixelAddress(r.left, j);
      stepAt[d] = d <= 2 ? 1 : pixelStride;
    }
    const T* above = keptRow(y - 1);
    const T* own = keptRow(y);
    for (int x = r.left; x < r.right; ++x) {
      const int i = x - r.left;
      float strength = 0.0f;
      if (inner.Contains(Point{x, y})) {
        const int dx = int(own[i + 1]) - int(own[i - 1]);
        const int dy = int(At(x, y + 1)) - int(above[i]);
        gx = dx;
        gy = dy;
        const int64_t squared = int64_t(dx) * dx + int64_t(dy) * dy;
        strength = std::min(1.0f, std::sqrt(float(squared)) / maxGradient);
      }
      if (strength < threshold) continue;
      const double length = std::sqrt(gx * gx + gy * gy);
      if (length < 1e-10) {
        gx = 1.0;
        gy = 0.0;
      } else {
        gx /= length;
        gy /= length;
      }
      // One pixel to either side along the edge, across the gradient.
      const int a = sample(x + gy, y - gx, y);
      const int b = sample(x - gy, y + gx, y);
      At(x, y) = static_cast<T>((a + int(own[i]) + b) / 3);
    }
    if (sink) sink->SetProgress(double(y - r.top + 1) / rows);
  }
}

template void SingleChannelImage<unsigned char>::SmoothAlongEdges(double, AbortTester*,
                                                                  ProgressUpdateSink*);
template void SingleChannelImage<unsigned short>::SmoothAlongEdges(double, AbortTester*,
                                                                   ProgressUpdateSink*);
