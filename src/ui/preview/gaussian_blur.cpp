/*
 * Blurs an 8-bit image in place, choosing the method by sigma: nothing for tiny values, a 5 x 5
 * kernel for small ones and a recursive filter for the rest. The recursive path runs one reusable
 * line filter over the rows and then the columns of each channel, so its cost per sample hardly
 * depends on sigma. The kernel path reads from a padded copy while it writes to the image. Both
 * report progress and look for an abort as they go.
 */
#include "ui/preview/gaussian_blur.h"

#include <algorithm>
#include <cmath>

#include "image/rect.h"

namespace {

constexpr double kUnchangedBelow = 0.01;
constexpr double kRecursiveFrom = 0.5;
constexpr int kDirectRadius = 2;
constexpr int kDirectTaps = 2 * kDirectRadius + 1;
// The recursive filter needs a few samples either side to settle.
constexpr int kSmallestRecursiveSide = 4;

bool Aborted(AbortTester* abort) { return abort != nullptr && abort->IsAborted(); }

void Report(ProgressUpdateSink* progress, double fraction) {
  if (progress != nullptr) progress->SetProgress(fraction);
}

// The edge-extended source of padded pixel index i (0 is 2 before the
// first pixel) along a side of `size` pixels: mirrored, with a period of
// 2 x size - 1.
int MirroredIndex(int i, int size) {
  // For size 4 the period is 7, and i = 0 to 7 gives 1 0 0 1 2 3 2 1: the first pixel is repeated
  // at its edge, the last one is not.
  int u = PositiveModulo(i - kDirectRadius, 2 * size - 1);
  if (u >= size) u = 2 * size - u - 2;
  return u;
}

}  // namespace

GaussianBlurPath GaussianBlurPathFor(double sigma) {
  // Negative values end here too. The lower bounds belong to the next path: 0.01 is already direct
  // and 0.5 already recursive.
  if (sigma < kUnchangedBelow) return GaussianBlurPath::kUnchanged;
  if (sigma < kRecursiveFrom) return GaussianBlurPath::kDirect;
  return GaussianBlurPath::kRecursive;
}

RecursiveGaussianCoefficients RecursiveGaussianCoefficients::ForSigma(double sigma) {
  RecursiveGaussianCoefficients c;
  // The square root's argument turns negative from a sigma of about 3.72, well above the 2.5 where
  // the linear form takes over. A sigma of 3 gives q = 2.96133 - 0.9633, about 1.998.
  c.q = sigma >= 2.5 ? 0.98711 * sigma - 0.96330
                     : 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma);
  const double q = c.q, q2 = q * q, q3 = q2 * q;
  c.b0 = 1.57825 + 2.44413 * q + 1.4281 * q2 + 0.422205 * q3;
  c.b1 = 2.44413 * q + 2.85619 * q2 + 1.26661 * q3;
  c.b2 = -1.4281 * q2 - 1.26661 * q3;
  c.b3 = 0.422205 * q3;
  // B and the three feedback weights over b0 add up to 1, so a constant line keeps its value.
  c.B = 1.0 - (c.b1 + c.b2 + c.b3) / c.b0;
  return c;
}

int RecursiveGaussianMargin(double sigma, bool extendEdges) {
  // Rounded to the nearest whole number: sigma 2 gives 12 here and 6 below, sigma 1 gives 10 and
  // 3. The margin must not fall below 3, as Filter() looks three samples back and starts its
  // return pass from three zeros behind the last sample.
  if (extendEdges) return std::max(10, int(std::floor(6.0 * sigma + 0.5)));
  return std::max(3, int(std::floor(3.0 * sigma + 0.5)));
}

RecursiveGaussianLine::RecursiveGaussianLine(double sigma, bool extendEdges, int longestLine)
    : coefficients_(RecursiveGaussianCoefficients::ForSigma(sigma)),
      margin_(RecursiveGaussianMargin(sigma, extendEdges)),
      extendEdges_(extendEdges),
      forward_(size_t(std::max(longestLine, 0)) + 2 * size_t(margin_), 0.0),
      backward_(forward_.size(), 0.0) {}

// Works in place on samples `step` bytes apart, so the same code serves rows and columns. A line
// longer than the constructor was told of makes the buffers grow.
void RecursiveGaussianLine::Filter(unsigned char* first, ptrdiff_t step, int count) {
  if (count <= 0) return;
  const int m = margin_;
  const int n = count + 2 * m;
  if (size_t(n) > forward_.size()) {
    forward_.resize(size_t(n), 0.0);
    backward_.resize(size_t(n), 0.0);
  }
  double* line = forward_.data();
  double* back = backward_.data();
  // Without edge extension the surroundings count as 0, and the ends of the line fade towards it.
  const double firstPad = extendEdges_ ? first[0] : 0.0;
  const double lastPad = extendEdges_ ? first[ptrdiff_t(count - 1) * step] : 0.0;
  std::fill(line, line + m, firstPad);
  for (int x = 0; x < count; ++x) line[m + x] = first[ptrdiff_t(x) * step];
  std::fill(line + m + count, line + n, lastPad);

  const RecursiveGaussianCoefficients& c = coefficients_;
  // The pad values before the first sample feed the forward pass unfiltered.
  for (int i = m; i < n; ++i)
    line[i] = c.B * line[i] + (c.b1 * line[i - 1] + c.b2 * line[i - 2] + c.b3 * line[i - 3]) / c.b0;
  // The return pass starts from zeros whatever the pad value is; the trailing margin keeps them
  // outside the samples. Running the same recursion backwards cancels the shift the forward pass
  // causes.
  back[n - 3] = back[n - 2] = back[n - 1] = 0.0;
  for (int i = n - 4; i >= m; --i)
    back[i] = c.B * line[i] + (c.b1 * back[i + 1] + c.b2 * back[i + 2] + c.b3 * back[i + 3]) / c.b0;

  for (int x = 0; x < count; ++x) {
    // Adding a half rounds to nearest: 99.6 becomes 100.1 and is cut to 100. The limits are
    // applied before the cast, which is undefined for a double out of range.
    const double v = back[m + x] + 0.5;
    first[ptrdiff_t(x) * step] = v < 0.0 ? 0 : (unsigned char)std::min(v, 255.0);
  }
}

KWResult GaussianBlur(Image<unsigned char>& image, double sigma, AbortTester* abort,
                      bool extendEdges, ProgressUpdateSink* progress, double progressFrom,
                      double progressTo) {
  switch (GaussianBlurPathFor(sigma)) {
    case GaussianBlurPath::kUnchanged: return KWResult::kDone;
    case GaussianBlurPath::kDirect:
      return GaussianBlurDirect(image, sigma, abort, extendEdges, progress, progressFrom,
                                progressTo);
    case GaussianBlurPath::kRecursive: break;
  }
  const Rect& rect = image.GetRect();
  const int width = rect.Width(), height = rect.Height();
  // An image 3 pixels high comes back unchanged, and still as done.
  if (width < kSmallestRecursiveSide || height < kSmallestRecursiveSide) return KWResult::kDone;

  // Sized for the longer side, so one object does rows and columns without growing.
  RecursiveGaussianLine line(sigma, extendEdges, std::max(width, height));
  const int channels = image.format.totalChannels;
  const double span = progressTo - progressFrom;
  for (int c = 0; c < channels; ++c) {
    const double start = progressFrom + double(c) / channels * span;
    const double end = progressFrom + double(c + 1) / channels * span;
    // Rows take the first half of a channel's share and columns the second. With four channels
    // from 0 to 1, channel 1 runs from 0.25 to 0.5 and changes over at 0.375.
    const double mid = (start + end) / 2.0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      Report(progress, start + double(y - rect.top) / height * (mid - start));
      // An abort leaves this path as an exception, while the direct path returns kAborted; callers
      // meet both. Either way the image may be partly blurred.
      if (Aborted(abort)) throw RenderAbortException();
      line.Filter(image.PixelAddress(rect.left, y) + c, image.pixelStride, width);
    }
    // The columns read the rows' result as rounded to 8 bits.
    for (int x = rect.left; x < rect.right; ++x) {
      Report(progress, mid + double(x - rect.left) / width * (end - mid));
      if (Aborted(abort)) throw RenderAbortException();
      line.Filter(image.PixelAddress(x, rect.top) + c, image.rowStride, height);
    }
  }
  return KWResult::kDone;
}

KWResult GaussianBlurDirect(Image<unsigned char>& image, double sigma, AbortTester* abort,
                            bool extendEdges, ProgressUpdateSink* progress, double progressFrom,
                            double progressTo) {
  const Rect& rect = image.GetRect();
  const int width = rect.Width(), height = rect.Height();
  if (width <= 0 || height <= 0) return KWResult::kDone;

  double weights[kDirectTaps][kDirectTaps];
  double total = 0.0;
  for (int dy = -kDirectRadius; dy <= kDirectRadius; ++dy)
    for (int dx = -kDirectRadius; dx <= kDirectRadius; ++dx) {
      // Sigma must not be 0 in a direct call, since the exponent divides by its square.
      const double w = std::exp(-(dx * dx + dy * dy) / (2.0 * sigma * sigma));
      weights[dy + kDirectRadius][dx + kDirectRadius] = w;
      total += w;
    }
  // Weights that add up to 1 keep flat areas at their brightness.
  for (auto& row : weights)
    for (double& w : row) w /= total;

  // A padded copy, so the kernel never reads past the image.
  const int channels = image.format.totalChannels;
  const int paddedWidth = width + 2 * kDirectRadius;
  const int paddedHeight = height + 2 * kDirectRadius;
  const ptrdiff_t paddedRow = ptrdiff_t(paddedWidth) * channels;
  std::vector<unsigned char> padded(size_t(paddedRow) * size_t(paddedHeight), 0);
  auto paddedPixel = [&](int px, int py) { return padded.data() + py * paddedRow + px * channels; };
  for (int py = 0; py < paddedHeight; ++py) {
    const int v = py - kDirectRadius;
    for (int px = 0; px < paddedWidth; ++px) {
      const int u = px - kDirectRadius;
      const bool inside = u >= 0 && u < width && v >= 0 && v < height;
      // The buffer was filled with zeros, so a skipped pixel counts as 0 in every channel.
      if (!inside && !extendEdges) continue;
      const int su = inside ? u : MirroredIndex(px, width);
      const int sv = inside ? v : MirroredIndex(py, height);
      const unsigned char* source = image.PixelAddress(rect.left + su, rect.top + sv);
      std::copy(source, source + channels, paddedPixel(px, py));
    }
  }

  const bool hasAlpha = image.format.hasAlpha;
  const int alphaIndex = image.format.AlphaIndex();
  const double pixels = double(width) * height;
  for (int x = 0; x < width; ++x) {
    if (Aborted(abort)) return KWResult::kAborted;
    for (int y = 0; y < height; ++y) {
      const unsigned char* own = paddedPixel(x + kDirectRadius, y + kDirectRadius);
      // Transparent pixels keep their colour: nothing shows of it.
      if (hasAlpha && own[alphaIndex] == 0) continue;
      unsigned char* target = image.PixelAddress(rect.left + x, rect.top + y);
      for (int c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (int ky = 0; ky < kDirectTaps; ++ky) {
          // The pixel's own copy lies at (x + 2, y + 2), which makes (x, y) the top left corner of
          // its kernel.
          const unsigned char* tap = paddedPixel(x, y + ky) + c;
          for (int kx = 0; kx < kDirectTaps; ++kx) sum += weights[ky][kx] * tap[kx * channels];
        }
        target[c] = (unsigned char)std::min(sum, 255.0);
      }
      // The loop blurred the alpha like the other channels; this puts the pixel's own value back.
      if (hasAlpha) target[alphaIndex] = own[alphaIndex];
    }
    Report(progress, progressFrom + double(x + 1) * height / pixels * (progressTo - progressFrom));
  }
  return KWResult::kDone;
}
