/*
 * Composites one pixel over another in 8-bit and 16-bit samples, and fills whole images with one
 * value. Both overs deal first with a bottom that has no alpha, where the top's alpha simply mixes
 * the two colours, and only then weigh the bottom by what the top leaves uncovered. The 8-bit
 * version takes those weights from OverBlendTable, the 16-bit one computes them in 64-bit
 * integers.
 */
#include "media/common/pixel_compositing.h"

#include <algorithm>
#include <cstdint>

#include "image/over_blend_table.h"

void OverPixel(const Pixel<unsigned char>& top, const Pixel<unsigned char>& bottom, Pixel<unsigned char>& result) {
  const int colors = result.format.colorChannels;
  const int rf = result.format.FirstColorIndex(), tf = top.format.FirstColorIndex();
  const int bf = bottom.format.FirstColorIndex();
  const int ta = *top.Alpha();
  if (!bottom.format.hasAlpha) {
    for (int c = 0; c < colors; ++c) {
      const int t = top[tf + c], b = bottom[bf + c];
      // The division truncates toward zero, so a mix leans to the bottom: t = 100, b = 201, ta =
      // 51 gives 201 - 20 = 181.
      result[rf + c] = (unsigned char)(ta == 255 ? t : ta == 0 ? b : b + (t - b) * ta / 255);
    }
    return;
  }
  const int ba = *bottom.Alpha();
  if (ta == 255) {
    for (int c = 0; c < colors; ++c) result[rf + c] = top[tf + c];
    *result.Alpha() = 255;
    return;
  }
  if (ta == 0) {
    if (ba != 0)
      for (int c = 0; c < colors; ++c) result[rf + c] = bottom[bf + c];
    *result.Alpha() = (unsigned char)ba;
    return;
  }
  const OverBlendTable::Entry& e = OverBlendTable::Get().At(ta, ba);
  const int w = e.bottom, a = e.alpha;
  for (int c = 0; c < colors; ++c) result[rf + c] = (unsigned char)((w * bottom[bf + c] + top[tf + c] * ta) / a);
  *result.Alpha() = (unsigned char)a;
}

void OverPixel(const Pixel<unsigned short>& top, const Pixel<unsigned short>& bottom,
               Pixel<unsigned short>& result) {
  const int colors = result.format.colorChannels;
  const int rf = result.format.FirstColorIndex(), tf = top.format.FirstColorIndex();
  const int bf = bottom.format.FirstColorIndex();
  // Coverage beyond full scale counts as full, so no weight turns negative.
  const int64_t ta = std::min<int64_t>(*top.Alpha(), 32768);
  if (!bottom.format.hasAlpha) {
    for (int c = 0; c < colors; ++c) {
      const int64_t b = bottom[bf + c];
      result[rf + c] = (unsigned short)(b + (int64_t(top[tf + c]) - b) * ta / 32768);
    }
    return;
  }
  const int64_t ba = *bottom.Alpha();
  const int64_t w = ba * (32768 - ta) / 32768;
  const int64_t a = ta + w;
  // a is 0 only when both alphas are 0, and the division must then be skipped. Otherwise, with ta
  // = 16384 and ba = 16384, w = 8192 and a = 24576, so top 30000 over bottom 10000 gives 23333.
  if (a != 0)
    for (int c = 0; c < colors; ++c)
      result[rf + c] = (unsigned short)((w * bottom[bf + c] + int64_t(top[tf + c]) * ta) / a);
  *result.Alpha() = (unsigned short)std::min<int64_t>(a, 65535);
}

namespace {

template <typename ImageT, typename T>
void FillRows(ImageT& image, T value) {
  const Rect& r = image.GetRect();
  if (r.IsEmpty()) return;
  T* first = image.PixelAddress(r.left, r.top);
  std::fill(first, first + ptrdiff_t(r.Width()) * image.pixelStride, value);
  const size_t rowBytes = size_t(r.Width()) * size_t(image.pixelStride) * sizeof(T);
  // Rows are addressed one by one, so nothing is assumed about the memory between the end of one
  // row and the start of the next.
  for (int y = r.top + 1; y < r.bottom; ++y) std::copy_n(first, rowBytes / sizeof(T), image.PixelAddress(r.left, y));
}

}  // namespace

template <typename T>
void FillValue(Image<T>& image, T value) {
  FillRows(image, value);
}

template <typename T>
void FillValue(SingleChannelImage<T>& image, T value) {
  FillRows(image, value);
}

// The template bodies are visible only here, so another sample type needs a line here and an
// extern one in the header.
template void FillValue<unsigned char>(Image<unsigned char>&, unsigned char);
template void FillValue<unsigned short>(Image<unsigned short>&, unsigned short);
template void FillValue<unsigned char>(SingleChannelImage<unsigned char>&, unsigned char);
template void FillValue<unsigned short>(SingleChannelImage<unsigned short>&, unsigned short);
