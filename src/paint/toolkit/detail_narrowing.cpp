#include "paint/toolkit/detail_narrowing.h"

#include <algorithm>
#include <cmath>

#include "image/parallel_rows.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/summed_area.h"

float DetailCrowdScale(int64_t detailPixels, int radius) {
  // A single contour crosses the window about once (2r + 1 pixels of edge
  // line); eyes, lips and lashes cross it several times. Past one and a half
  // crossings the stroke shrinks in proportion, down to the smallest.
  const double crossings = double(detailPixels) / double(2 * int64_t(std::max(radius, 0)) + 1);
  if (!(crossings > kDetailCrossings)) return 1.0f;
  return float(std::max(kDetailSmallest, kDetailCrossings / crossings));
}

float LostDetailScale(double difference, const LostDetailRange& range) {
  if (!(difference > range.from)) return 1.0f;
  return float(std::max(range.smallest, range.from / difference));
}

double LostDetail(const Image<unsigned char>& colour, const Image<unsigned char>& sharp, Point p) {
  const PixelFormat& cf = colour.format;
  const int first = cf.FirstColorIndex();
  const int colours = std::min(cf.colorChannels, 3);
  const unsigned char* a = colour.PixelAddress(p.x, p.y);
  const unsigned char* b = sharp.PixelAddress(p.x, p.y);
  int64_t sum = 0;
  for (int c = 0; c < colours; ++c) {
    const int64_t d = int64_t(b[first + c]) - int64_t(a[first + c]);
    sum += d * d;
  }
  return std::sqrt(double(sum) / 3.0);
}

bool SharpMatches(const Image<unsigned char>* sharp, const Image<unsigned char>& colour) {
  return sharp && sharp->format.totalChannels == colour.format.totalChannels &&
         sharp->format.FirstColorIndex() == colour.format.FirstColorIndex() &&
         sharp->GetRect().Intersected(colour.GetRect()) == colour.GetRect();
}

Image<unsigned char> UnblurredTwin(const Image<unsigned char>& working, const Image<unsigned char>& colour) {
  // Nothing to premultiply: a copy would only add a full-size image to the
  // set-up's peak.
  const Rect& r = colour.GetRect();
  if (!working.format.hasAlpha && working.GetRect().Intersected(r) == r)
    return Image<unsigned char>(working.format, working.buffer.View(r));
  // In the working image's own layout, so its alpha is copied too; once
  // premultiplied it has the colour image's.
  Image<unsigned char> sharp(working.format, colour.GetRect());
  sharp.CopyFrom(working);
  PremultiplyImage(sharp);
  return sharp;
}

double SharpColorShare(float scale) { return (1.0 - double(scale)) / (1.0 - kDetailSmallest); }

void TakeSharpColor(Pixel<unsigned char>& color, const unsigned char* sharp, float scale, int colours) {
  const double share = SharpColorShare(scale);
  const PixelFormat& format = color.format;
  const int first = format.FirstColorIndex();
  const long top = format.hasAlpha ? long(color.components[format.AlphaIndex()]) : 255L;
  for (int c = first; c < first + colours; ++c)
    color.components[c] = (unsigned char)std::clamp(
        std::lround(double(color.components[c]) + share * (double(sharp[c]) - double(color.components[c]))), 0L,
        top);
}

int DetailLayers(double size, double width) {
  return int(std::clamp(std::round(size / std::max(width, 1e-6)), 1.0, 3.0));
}

DetailCounts::DetailCounts(const SingleChannelImage<unsigned char>* map) {
  if (!map) return;
  rect = map->GetRect();
  const int64_t w = int64_t(rect.Width()) + 1;
  const int64_t h = int64_t(rect.Height()) + 1;
  if (w < 2 || h < 2) return;
  // Left unset: every sample is written below, the rows by bands on the
  // pool, each its own running count, then the columns are summed down.
  sums.reset(new int32_t[size_t(w * h)]);
  stride = w;
  std::fill(sums.get(), sums.get() + w, 0);
  ForEachRowBand(rect, [&](const Rect& band) {
    for (int y = band.top; y < band.bottom; ++y) {
      int32_t row = 0;
      int32_t* out = sums.get() + (int64_t(y - rect.top) + 1) * w;
      *out++ = 0;
      for (int x = rect.left; x < rect.right; ++x) *out++ = row += map->At(x, y) != 0;
    }
  }, kSummedAreaPixelsPerBand);
  SumColumnsDown(sums.get(), w, h);
}

int64_t DetailCounts::Around(Point p, int radius) const {
  if (!sums) return 0;
  const int64_t l = std::clamp<int64_t>(int64_t(p.x) - radius, rect.left, rect.right) - rect.left;
  const int64_t r = std::clamp<int64_t>(int64_t(p.x) + radius + 1, rect.left, rect.right) - rect.left;
  const int64_t t = std::clamp<int64_t>(int64_t(p.y) - radius, rect.top, rect.bottom) - rect.top;
  const int64_t b = std::clamp<int64_t>(int64_t(p.y) + radius + 1, rect.top, rect.bottom) - rect.top;
  return int64_t(sums[size_t(b * stride + r)]) - sums[size_t(t * stride + r)] - sums[size_t(b * stride + l)] +
         sums[size_t(t * stride + l)];
}

float DetailNarrowing(const DetailCounts& details, const Image<unsigned char>& colour,
                      const Image<unsigned char>* sharp, Point p, double size, const LostDetailRange& range) {
  const int radius = int(std::min(std::floor(0.5 * size), 4096.0));
  const float crowd = DetailCrowdScale(details.Around(p, radius), radius);
  return sharp ? std::min(crowd, LostDetailScale(LostDetail(colour, *sharp, p), range)) : crowd;
}
