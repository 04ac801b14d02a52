/*
 * Combines layers, masks and tiles pixel by pixel: row pointers step by each image's own stride,
 * while the mask is looked up by coordinate and so may be smaller than the area. Masked blends and
 * multiplications work in float and store through a truncating clamp; the over operation stays in
 * integers. The operations that take an abort tester poll it before touching a row and report
 * after it, so an abort leaves the rows above already changed in place.
 */
#include "paint/toolkit/masked_blending.h"

#include <algorithm>
#include <cstdint>

#include "paint/toolkit/layer_blend_detail.h"
#include "paint/toolkit/pixel_values.h"

namespace {

using layer_blend_detail::kFull;
using layer_blend_detail::ReportRow;
using layer_blend_detail::ToComponent;

// A mask value or colour component as a fraction.
float MaskFraction(unsigned char v) { return float(v) / 255.0f; }
// Full scale is 32768, a power of two, so the factor is exact: 16384 gives 0.5 and 32768 gives 1.
float MaskFraction(unsigned short v) { return float(v) * (1.0f / 32768.0f); }

// Outside the rectangle the mask is 0, whatever its outsideValue says.
template <typename T>
T MaskValue(const SingleChannelImage<T>& mask, int x, int y) {
  // The test comes before the address, since a position outside has no pixel. The 0 makes a blend
  // keep its destination there and a multiplication clear it.
  return mask.GetRect().Contains(Point{x, y}) ? *mask.PixelAddress(x, y) : T(0);
}

}  // namespace

template <typename T>
void BlendThroughMask(const Rect& area, Image<T>& dst, const Image<T>& src, const SingleChannelImage<T>& mask) {
  if (area.IsEmpty()) return;
  // The source sets the count, so the destination needs at least as many components, in the same
  // order.
  const int channels = src.format.totalChannels;
  for (int y = area.top; y < area.bottom; ++y) {
    T* d = dst.PixelAddress(area.left, y);
    const T* s = src.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, d += dst.pixelStride, s += src.pixelStride) {
      const float m = MaskFraction(MaskValue(mask, x, y));
      // Mask 0 keeps d and a full mask gives s exactly. Between them truncation rounds down
      // whichever way the blend goes: in 8 bits with mask 128, d 100 towards s 200 gives 150.2,
      // stored as 150, and d 200 towards s 100 gives 149.8, stored as 149.
      for (int k = 0; k < channels; ++k)
        d[k] = ToComponent<T>(float(d[k]) + (float(s[k]) - float(d[k])) * m);
    }
  }
}

template <typename T>
void CompositeOverInRect(const Rect& area, const Image<T>& src, Image<T>& dst) {
  if (area.IsEmpty()) return;
  const int channels = dst.format.totalChannels;
  const int alpha = src.format.AlphaIndex();
  for (int y = area.top; y < area.bottom; ++y) {
    T* d = dst.PixelAddress(area.left, y);
    const T* s = src.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, d += dst.pixelStride, s += src.pixelStride) {
      // Widened so that the product with d is taken in 64 bits. The quotient is truncated before
      // it is subtracted, so the sum rounds up: s 100, alpha 128 over d 200 in 8 bits is 100 + 200
      // - 100 = 200. There is no clamp; the range holds only while no source component exceeds its
      // alpha.
      const int64_t sa = s[alpha];
      // Stored in the component's width: premultiplied input stays in range.
      for (int k = 0; k < channels; ++k) d[k] = T(s[k] + d[k] - int64_t(d[k]) * sa / kFull<T>);
    }
  }
}

template <typename T>
Rect MaskBoundingBox(const SingleChannelImage<T>& mask) {
  const Rect& r = mask.GetRect();
  // Starts inside out, so the first hit sets all four edges without a special case. Right and
  // bottom are exclusive: a lone value at (3, 4) gives (3, 4, 4, 5).
  Rect box(r.right, r.bottom, r.left, r.top);
  for (int y = r.top; y < r.bottom; ++y) {
    const T* p = mask.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, p += mask.pixelStride) {
      if (*p == 0) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  // Without a hit the box is still inside out and must not reach the caller.
  return box.IsEmpty() ? Rect() : box;
}

template <typename T>
void MultiplyLayerByMask(Image<unsigned short>& layer, const SingleChannelImage<T>& mask, const Rect& area,
                         float factor, AbortTester* abort, ProgressUpdateSink* sink) {
  if (area.IsEmpty()) return;
  const int channels = layer.format.totalChannels;
  for (int y = area.top; y < area.bottom; ++y) {
    // Rows already multiplied stay so after an abort; running the call again on the same layer
    // would multiply them twice.
    if (abort) abort->ThrowIfAborted();
    unsigned short* c = layer.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, c += layer.pixelStride) {
      const T v = MaskValue(mask, x, y);
      // T is the mask's type and picks only the mask's scale; the layer is 16-bit either way. A
      // factor above 1 can brighten up to the clamp: 20000 under a full mask with factor 2 gives
      // 40000, stored as 32768.
      const float g = sizeof(T) == 1 ? float(v) / 255.0f * factor : float(v) * ((1.0f / 32768.0f) * factor);
      for (int k = 0; k < channels; ++k) c[k] = ToComponent<unsigned short>(float(c[k]) * g);
    }
    ReportRow(sink, area, y);
  }
}

template <typename T>
void MultiplyByMask(Image<T>& image, const SingleChannelImage<T>& mask, const Rect& area, AbortTester* abort,
                    ProgressUpdateSink* sink) {
  // Rows and progress both count the clipped area, so the last row reports 1 even when the given
  // area reaches past the image.
  const Rect clipped = area.Intersected(image.GetRect());
  if (clipped.IsEmpty()) return;
  const int channels = image.format.totalChannels;
  for (int y = clipped.top; y < clipped.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* c = image.PixelAddress(clipped.left, y);
    for (int x = clipped.left; x < clipped.right; ++x, c += image.pixelStride) {
      const float g = MaskFraction(MaskValue(mask, x, y));
      for (int k = 0; k < channels; ++k) c[k] = ToComponent<T>(float(c[k]) * g);
    }
    ReportRow(sink, clipped, y);
  }
}

template <typename T>
void ClearOutsideBand(Image<T>& image, const SingleChannelImage<unsigned short>& field, float low, float high,
                      AbortTester* abort, ProgressUpdateSink* sink) {
  const Rect& r = image.GetRect();
  if (r.IsEmpty()) return;
  // Both bounds go to the field's 16-bit scale once, so the test for each pixel compares integers.
  const unsigned short lo = FloatToShort(low);
  const unsigned short hi = FloatToShort(high);
  const Rect& fieldRect = field.GetRect();
  const int alpha = image.format.AlphaIndex();
  for (int y = r.top; y < r.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* p = image.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, p += image.pixelStride) {
      unsigned short f = 0;
      // An empty field has no pixel to mirror into; f stays 0, and pixels then survive only when
      // the low bound converts to 0.
      if (!fieldRect.IsEmpty()) {
        const Point q = fieldRect.ReflectPoint(Point{x, y});
        f = *field.PixelAddress(q.x, q.y);
      }
      // A low bound above the high one clears every pixel, as no value can meet both.
      if (f < lo || f > hi) p[alpha] = 0;
    }
    ReportRow(sink, r, y);
  }
}

template <typename T>
void ConvertToGray(const Image<T>& src, Image<T>& grey, float redWeight, float greenWeight, float blueWeight,
                   bool automatic, AbortTester* abort, ProgressUpdateSink* sink) {
  float w[3] = {redWeight, greenWeight, blueWeight};
  // Automatic grey is the luma of Rec. 709: a weighting that leaned on blue
  // made navy and other saturated dark blues read as light paper.
  if (automatic) {
    w[0] = 0.2126f;
    w[1] = 0.7152f;
    w[2] = 0.0722f;
  }
  const float sum = w[0] + w[1] + w[2];
  // Dividing by the sum keeps white at 1: weights 2, 1, 1 become 0.5, 0.25, 0.25. Only a sum of
  // exactly 0 takes equal thirds, which also covers weights that cancel, such as 1, -1, 0.
  for (float& weight : w) weight = sum == 0.0f ? 0.33333334f : weight / sum;

  const Rect area = src.GetRect().Intersected(grey.GetRect());
  if (area.IsEmpty()) return;
  ProgressRange range(sink, 0.2, 0.4);
  // The address of range is never null, so a missing sink has to be passed on as null here for the
  // row report to skip it.
  ProgressUpdateSink* rows = sink ? &range : nullptr;
  const int first = src.format.FirstColorIndex();
  const bool copyAlpha = src.format.hasAlpha && grey.format.hasAlpha;
  const int srcAlpha = src.format.AlphaIndex();
  const int greyAlpha = grey.format.AlphaIndex();
  const int greyColor = grey.format.FirstColorIndex();
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    const T* s = src.PixelAddress(area.left, y);
    T* g = grey.PixelAddress(area.left, y);
    for (int x = area.left; x < area.right; ++x, s += src.pixelStride, g += grey.pixelStride) {
      // The weights go by position from the first colour component, so the source needs three in a
      // row, with red first.
      const float value =
          w[0] * MaskFraction(s[first]) + w[1] * MaskFraction(s[first + 1]) + w[2] * MaskFraction(s[first + 2]);
      if constexpr (sizeof(T) == 1)
        g[greyColor] = FloatToByte(value);
      else
        g[greyColor] = FloatToShort(value);
      if (copyAlpha) g[greyAlpha] = s[srcAlpha];
    }
    ReportRow(rows, area, y);
  }
}

// The templates are defined only in this source file, so callers can link just the types
// instantiated below. A new operation needs a line in this list, and a new component type also
// needs its own MaskFraction.
#define DAUBERY_MASKED_BLENDING(T)                                                                               \
  template void BlendThroughMask<T>(const Rect&, Image<T>&, const Image<T>&, const SingleChannelImage<T>&);      \
  template void CompositeOverInRect<T>(const Rect&, const Image<T>&, Image<T>&);                                 \
  template Rect MaskBoundingBox<T>(const SingleChannelImage<T>&);                                                \
  template void MultiplyLayerByMask<T>(Image<unsigned short>&, const SingleChannelImage<T>&, const Rect&, float,  \
                                       AbortTester*, ProgressUpdateSink*);                                       \
  template void MultiplyByMask<T>(Image<T>&, const SingleChannelImage<T>&, const Rect&, AbortTester*,            \
                                  ProgressUpdateSink*);                                                          \
  template void ClearOutsideBand<T>(Image<T>&, const SingleChannelImage<unsigned short>&, float, float,          \
                                    AbortTester*, ProgressUpdateSink*);                                          \
  template void ConvertToGray<T>(const Image<T>&, Image<T>&, float, float, float, bool, AbortTester*,             \
                                 ProgressUpdateSink*);

DAUBERY_MASKED_BLENDING(unsigned char)
DAUBERY_MASKED_BLENDING(unsigned short)
