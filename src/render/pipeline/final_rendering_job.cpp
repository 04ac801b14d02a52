/*
 * Supplies a rendering job with its scaled rectangles and moves its pixels in and out. Source
 * reads, mask reads and block writes go to the host when one is set; otherwise they use the job's
 * own buffers and fail if the needed buffer is absent or its layout does not fit. Without a host,
 * a source read may also narrow 16-bit samples to 8 and resize.
 */
#include "render/pipeline/final_rendering_job.h"

#include <cmath>
#include <limits>

#include <QThread>

#include "image/image.h"
#include "image/image_resize.h"
#include "image/parallel_rows.h"
#include "image/resample.h"

namespace {

// Rounds to the nearest integer with halves going up: at scale 0.5, edge 3 gives 2 and edge -3
// gives -1. The comparisons are negated so that a NaN also fails the first one and returns the
// minimum instead of reaching the cast, which is undefined for values out of range.
int32_t ScaledEdge(int32_t edge, double scale) {
  const double v = std::floor(double(edge) * scale + 0.5);
  if (!(v > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  if (!(v < double(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

// Scales edges, not width and height, so rectangles that share an edge still share it afterwards.
// At scale 0.5, left 1 and right 4 become 1 and 2: a width of 1, though 3 * 0.5 alone would round
// to 2.
Rect ScaledRect(const Rect& r, double scale) {
  return Rect(ScaledEdge(r.left, scale), ScaledEdge(r.top, scale), ScaledEdge(r.right, scale),
              ScaledEdge(r.bottom, scale));
}

// A format of the buffer's channel count, for typed views of it.
PixelFormat FormatFor(const KWImageBuffer& buffer, const PixelFormat& preferred) {
  if (preferred.totalChannels == buffer.channels) return preferred;
  switch (buffer.channels) {
    case 1: return PixelFormat::OneChannel();
    case 3: return PixelFormat::RGB();
    case 4: return PixelFormat::RGBA();
    // Any other count is treated as all colour channels, so that the total still matches the
    // buffer.
    default: {
      PixelFormat f = PixelFormat::OneChannel();
      f.colorChannels = buffer.channels;
      f.totalChannels = buffer.channels;
      return f;
    }
  }
}

// The source resized onto [0, size) in tiles on the pool, which give what
// one Image<T>::Resample of the whole destination would.
KWResult ResampleInto(KWImageBuffer& destination, const KWImageBuffer& source, Point size,
                      const PixelFormat& preferred) {
  KWResult result;
  // The source's sample size is passed for the whole operation, so ReadSource must have brought
  // both buffers to the same depth and channel count before this.
  ImageResize::ScaleBuffer(result, destination, source, source.bytesPerSample, FormatFor(source, preferred),
                           source.rect, Rect(0, 0, size.x, size.y), kResampleLinear, QThread::idealThreadCount());
  return result;
}

}  // namespace

// A scaled rectangle that was set explicitly wins; an empty one means it is derived from the
// unscaled one.
Rect FinalRenderingJob::GetScaledFilterRect() const {
  return scaledFilterRect.IsEmpty() ? ScaledRect(filterRect, scale) : scaledFilterRect;
}

Rect FinalRenderingJob::GetScaledMaskRect() const {
  return scaledMaskRect.IsEmpty() ? ScaledRect(maskRect, scale) : scaledMaskRect;
}

bool FinalRenderingJob::HasMask() const { return host ? host->HasMask() : bool(scaledMaskBuffer); }

// Without a host, 8 to 8, 16 to 16 and 16 to 8 bits are accepted; widening 8 to 16 fails.
KWResult FinalRenderingJob::ReadSource(KWImageBuffer& destination, Point size) const {
  if (host) return host->ReadScaledInputPixels(destination, size);
  if (!sourceBuffer) return KWResult::kFailed;
  const KWImageBuffer* source = sourceBuffer.get();
  // Owns the narrowed copy until the return, because source may point into it during the copy or
  // resize below.
  std::unique_ptr<KWImageBuffer> converted;
  // The origin counts too: a source of the right size that does not start at 0,0 goes through the
  // resampler.
  const bool sameSize = source->rect == Rect(0, 0, size.x, size.y);
  if (destination.bytesPerSample == 1 && source->bytesPerSample == 2 && sameSize) {
    // At the source's own size the samples go straight into the destination:
    // no image-sized 8-bit copy between.
    if (source->channels != destination.channels) return KWResult::kFailed;
    const PixelFormat format = FormatFor(*source, pixelFormat);
    const Image<unsigned short> deep(format, source->View(source->rect));
    Image<unsigned char> shallow(format, destination.View(destination.rect));
    ForEachRowBand(destination.rect.Intersected(source->rect),
                   [&](const Rect& band) { deep.CopyRectTo8Bit(shallow, band); });
    return KWResult::kDone;
  }
  if (destination.bytesPerSample == 1) {
    if (source->bytesPerSample == 2) {
      converted = std::make_unique<KWImageBuffer>(source->rect, 1, source->channels);
      const PixelFormat format = FormatFor(*source, pixelFormat);
      const Image<unsigned short> deep(format, source->View(source->rect));
      Image<unsigned char> shallow(format, converted->View(converted->rect));
      ForEachRowBand(deep.GetRect().Intersected(shallow.GetRect()),
                     [&](const Rect& band) { deep.CopyRectTo8Bit(shallow, band); });
      source = converted.get();
    } else if (source->bytesPerSample != 1) {
      return KWResult::kFailed;
    }
  } else if (destination.bytesPerSample != 2 || source->bytesPerSample != 2) {
    return KWResult::kFailed;
  }
  if (source->channels != destination.channels) return KWResult::kFailed;
  if (sameSize) {
    ForEachRowBand(destination.rect.Intersected(source->rect),
                   [&](const Rect& band) { destination.CopyRect(band, *source); });
  } else {
    return ResampleInto(destination, *source, size, pixelFormat);
  }
  return KWResult::kDone;
}

KWResult FinalRenderingJob::ReadMask(const Rect& area, KWImageBuffer& destination) const {
  if (host) return host->ReadMaskPixels(area, destination);
  // The copy converts nothing, so the bytes per pixel must agree.
  if (!maskBuffer || maskBuffer->pixelBytes != destination.pixelBytes) return KWResult::kFailed;
  destination.CopyRect(area, *maskBuffer);
  return KWResult::kDone;
}

KWResult FinalRenderingJob::WriteBlock(const KWImageBuffer& block) const {
  if (host) return host->WriteOutputPixels(block);
  if (!destinationBuffer || destinationBuffer->pixelBytes != block.pixelBytes) return KWResult::kFailed;
  KWImageBuffer& destination = *destinationBuffer;
  // Parts of the block outside the destination are dropped; a block wholly outside writes nothing
  // and still returns kDone.
  ForEachRowBand(block.rect.Intersected(destination.rect),
                 [&](const Rect& band) { destination.CopyRect(band, block); });
  return KWResult::kDone;
}
