// Pixel and colour services of the stand-alone adapter, answered from the
// current file's pixels.
//
// Every read works on its own reference to the current buffer, taken once
// at its start, so a selection on the GUI thread cannot free or swap the
// pixels under a thumbnail worker. A destination whose channel count
// differs from the source's (sized for the image selected before) gets -1
// and is not written.
#include <QThread>
#include <algorithm>
#include <cstring>
#include <new>

#include "host/standalone/standalone_host_adapter.h"
#include "image/bit_depth.h"
#include "image/color_conversion.h"
#include "image/image_resize.h"
#include "image/resample.h"
#include "imageio/image_io.h"

namespace {

// Typed view of a whole buffer.
template <typename T>
Image<T> ViewAs(const KWImageBuffer& buffer, const PixelFormat& format) {
  // sizeof(T) is passed on as the sample size, so T has to match the buffer's bytesPerSample; the
  // callers choose T only after testing the depth.
  return Image<T>(format, KWImageBuffer::Wrap(buffer.pixels, buffer.rect, int(sizeof(T)), buffer.channels,
                                              buffer.rowBytes));
}

}  // namespace

// Only a count of 4 switches alpha on. Any other count, 1 included, still yields RGB with three
// colour channels.
PixelFormat StandaloneHostAdapter::StandaloneFormat(int channels) {
  return PixelFormat(kColorModelRGB, 3, channels == 4, 1, 1);
}

KWResult StandaloneHostAdapter::ReadMaskPixels(Rect, KWImageBuffer& dst) {
  // No selection here: everything is fully selected.
  if (dst.bytesPerSample != 1 && dst.bytesPerSample != 2) return KWResult::kFailed;
  const Rect& r = dst.rect;
  if (r.IsEmpty()) return KWResult::kDone;
  const size_t samples = size_t(r.Width()) * size_t(dst.channels);
  // The address of the top-left pixel is taken only after the empty test, since an empty rectangle
  // has no such pixel.
  unsigned char* first = dst.ByteAddress(r.left, r.top);
  if (dst.bytesPerSample == 1) {
    std::fill(first, first + samples, static_cast<unsigned char>(255));
  } else {
    unsigned short* row = reinterpret_cast<unsigned short*>(first);
    // Full scale at 16 bits is 32768, not 65535.
    std::fill(row, row + samples, static_cast<unsigned short>(32768));
  }
  // Only the samples of a row are copied, not the distance between rows: 100 one-channel pixels at
  // 16 bits make 200 bytes, and any padding after them is left alone.
  const size_t rowBytes = samples * size_t(dst.bytesPerSample);
  for (int y = r.top + 1; y < r.bottom; ++y) std::memcpy(dst.ByteAddress(r.left, y), first, rowBytes);
  return KWResult::kDone;
}

// Equal depths are copied and 16-bit samples are narrowed to 8. The remaining combination, an
// 8-bit source for a 16-bit destination, is refused without writing.
KWResult StandaloneHostAdapter::ReadInputPixelsFrom(const KWImageBuffer& source, KWImageBuffer& dst) const {
  if (dst.channels != source.channels) return KWResult::kFailed;
  if (dst.bytesPerSample == source.bytesPerSample) {
    dst.CopyRect(dst.rect, source);
    return KWResult::kDone;
  }
  if (dst.bytesPerSample == 1 && source.bytesPerSample == 2) {
    const PixelFormat format = StandaloneFormat(source.channels);
    const Image<unsigned short> from = ViewAs<unsigned short>(source, format);
    Image<unsigned char> to = ViewAs<unsigned char>(dst, format);
    // The conversion covers the intersection of the two rectangles, so destination pixels outside
    // the source keep their old values.
    from.CopyTo8Bit(to);
    return KWResult::kDone;
  }
  return KWResult::kFailed;
}

KWResult StandaloneHostAdapter::ReadInputPixels(KWImageBuffer& dst) {
  const std::shared_ptr<KWImageBuffer> source = CurrentBuffer();
  if (!source) return KWResult::kFailed;
  return ReadInputPixelsFrom(*source, dst);
}

void StandaloneHostAdapter::ScaleBuffer(KWResult& result, KWImageBuffer& destination,
                                        const KWImageBuffer& source, int bytesPerSample,
                                        const PixelFormat& format, const Rect& sourceRect,
                                        const Rect& scaledRect) {
  ImageResize::ScaleBuffer(result, destination, source, bytesPerSample, format, sourceRect, scaledRect,
                           kResampleLinear, QThread::idealThreadCount());
}

const KWImageBuffer* StandaloneHostAdapter::EightBitCopyOf(const KWImageBuffer& source,
                                                          std::shared_ptr<const EightBitCopy>& keep) const {
  // The returned pointer points into the object held by `keep`, so the caller must let `keep` live
  // as long as it uses the buffer. The atomic load gets that reference even if another thread
  // replaces the member meanwhile.
  keep = std::atomic_load(&eightBitCopy);
  // The match is by buffer address, not by content: a copy made from a previously selected image
  // is rejected here.
  if (!keep || keep->of.get() != &source || !keep->image) return nullptr;
  return &keep->image->buffer;
}

KWResult StandaloneHostAdapter::ReadScaledInputPixels(KWImageBuffer& dst, Point scaledSize) {
  const std::shared_ptr<KWImageBuffer> source = CurrentBuffer();
  if (!source) return KWResult::kFailed;
  // A 16-bit image read at 8 bits comes from its kept 8-bit copy, which
  // holds the very samples the conversion below would make.
  std::shared_ptr<const EightBitCopy> keep;
  const KWImageBuffer* eightBit = dst.bytesPerSample == 1 ? EightBitCopyOf(*source, keep) : nullptr;
  const KWImageBuffer& from = eightBit ? *eightBit : *source;
  const Rect& bounds = from.rect;
  // At equal size nothing is resampled. This comes before the channel test because
  // ReadInputPixelsFrom makes its own, and it also handles a difference in depth.
  if (bounds.Width() == scaledSize.x && bounds.Height() == scaledSize.y) return ReadInputPixelsFrom(from, dst);
  if (dst.channels != from.channels) return KWResult::kFailed;

  const PixelFormat format = StandaloneFormat(from.channels);
  // This is the whole image at the requested size, not just the part that `dst` holds.
  const Rect scaledRect(0, 0, scaledSize.x, scaledSize.y);
  KWResult result;
  // A kept 8-bit copy ends up here, because `from` then already has the destination's depth.
  if (dst.bytesPerSample == from.bytesPerSample) {
    ScaleBuffer(result, dst, from, from.bytesPerSample, format, bounds, scaledRect);
    return result;
  }
  if (dst.bytesPerSample == 1 && source->bytesPerSample == 2) {
    // Without a kept copy: converted whole on this call; no copy outlives it.
    KWImageBuffer copy(bounds, 1, source->channels);
    // Narrowing before scaling gives the scaler one depth on both sides and follows the same order
    // as the path through the kept copy.
    Image<unsigned char> to = ViewAs<unsigned char>(copy, format);
    ViewAs<unsigned short>(*source, format).CopyTo8Bit(to);
    ScaleBuffer(result, dst, copy, 1, format, bounds, scaledRect);
    return result;
  }
  return KWResult::kFailed;
}

KWResult StandaloneHostAdapter::ReadPyramidPixels(Image<unsigned char>& dst, Point scaledSize,
                                                  bool usePyramid) {
  // An empty destination succeeds before any source is looked up, even when no file is loaded.
  if (dst.GetRect().IsEmpty()) return KWResult::kDone;
  const Rect scaledRect(0, 0, scaledSize.x, scaledSize.y);
  if (usePyramid && pyramid.CurrentLevel() >= 1) {
    const ImagePyramid::LevelPtr level = pyramid.LevelForArea(scaledRect);
    // A level with another channel count is not an error here; control falls through to the direct
    // read, which applies its own checks to the current buffer.
    if (level && level->buffer.channels == dst.buffer.channels) {
      KWResult result;
      ScaleBuffer(result, dst.buffer, level->buffer, 1, level->format, level->GetRect(), scaledRect);
      return result;
    }
  }
  return ReadScaledInputPixels(dst.buffer, scaledSize);
}

KWResult StandaloneHostAdapter::ReadScaledMaskPixels(SingleChannelImage<unsigned char>&, Point) {
  return KWResult::kDone;
}

std::shared_ptr<KWImageBuffer> StandaloneHostAdapter::GetMaskImage() {
  // Dropping the member first means the returned pointer is always null.
  hostMask.reset();
  return hostMask;
}

KWResult StandaloneHostAdapter::WriteOutputPixels(const KWImageBuffer& src) {
  if (!imageIO) return KWResult::kFailed;
  try {
    const std::shared_ptr<KWImageBuffer>& output = imageIO->PrepareOutput(Rect());
    if (!output) return KWResult::kOutOfMemory;
    // Nothing is converted on the way out: source and output must agree in bytes per pixel, or the
    // write is refused.
    if (src.pixelBytes != output->pixelBytes) return KWResult::kFailed;
    // The output's rectangle, not the source's, sets the area copied.
    output->CopyRect(output->rect, src);
    return KWResult::kDone;
  } catch (...) {
    // Any exception ends as kOutOfMemory, whatever its type, so none leaves this method.
    return KWResult::kOutOfMemory;
  }
}

void StandaloneHostAdapter::PrepareOutputBuffer(Point size) {
  if (imageIO) imageIO->PrepareOutput(Rect(0, 0, size.x, size.y));
}

PixelFormat StandaloneHostAdapter::GetPixelFormat(std::shared_ptr<KWImageBuffer> buffer) {
  if (!buffer) buffer = CurrentBuffer();
  // With neither an argument nor a current image, the answer is three-channel RGB without alpha.
  return StandaloneFormat(buffer ? buffer->channels : 3);
}

// Handles equal models, RGB to gray and CMYK to RGB; for any other pair `result` stays as the
// caller left it.
void StandaloneHostAdapter::ConvertColor(int fromModel, const HostColor& color, int toModel,
                                         HostColor& result) {
  const int16_t* in = color.components;
  int16_t* out = result.components;
  if (fromModel == toModel) {
    std::copy(in, in + 4, out);
  } else if (fromModel == kColorModelRGB && toModel == kColorModelGray) {
    // Adding 1 rounds the mean to the nearest: 10, 20, 32 sum to 62, and 63 / 3 gives 21 where
    // plain division gives 20. The sum is formed in int, so it cannot overflow int16_t.
    const int16_t g = int16_t((in[0] + in[1] + in[2] + 1) / 3);
    std::fill(out, out + 4, g);
  } else if (fromModel == kColorModelCMYK && toModel == kColorModelRGB) {
    // Inks are stored inverted: 255 is no ink.
    double inks[4];
    // A stored 0 becomes ink 1.0, so stored (255, 255, 255, 0) is pure black ink and converts to
    // RGB 0, 0, 0.
    for (int i = 0; i < 4; ++i) inks[i] = (255 - in[i]) / 255.0;
    double rgb[3];
    CmykToRgb(inks, rgb);
    // The cast truncates: 0.5 becomes 127, not 128.
    for (int i = 0; i < 3; ++i) out[i] = int16_t(rgb[i] * 255.0);
    out[3] = 255;
  }
}

KWResult StandaloneHostAdapter::ConvertImageColorSpace(Image<unsigned char>&) { return KWResult::kDone; }

void StandaloneHostAdapter::GetForegroundColor(int& colorModel, HostColor& color) {
  colorModel = kColorModelRGB;
  // Only three components are set; the fourth keeps the caller's value.
  std::fill(color.components, color.components + 3, int16_t(170));
}

void StandaloneHostAdapter::GetBackgroundColor(int& colorModel, HostColor& color) {
  colorModel = kColorModelRGB;
  std::fill(color.components, color.components + 3, int16_t(85));
}
