// Output blocks and colour services of the remote adapter.
//
// Output is pipelined one deep: a block is posted without waiting for its
// own acknowledgement; the next write waits for the previous one's.
// Colour answers are cached for the whole process (color_cache.h).
// Only the GUI thread talks to the plug-in; elsewhere a write fails, a
// colour is answered from the cache or left as given, and pixels stay
// uncorrected. Nothing here throws to its caller: a failed request is a
// log line and the documented fallback.
#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "host/remote/color_cache.h"
#include "host/remote/pixel_blocks.h"
#include "host/remote/remote_host_adapter.h"
#include "ipc/memory_buffer.h"
#include "ipc/wire/messages.h"

using namespace remote_pixels;

namespace {

// Makes the buffer hold at least bytes; true when it was re-created.
bool GrowTo(IPCMemoryBuffer& buffer, int64_t bytes) {
  // Buffers only grow. A smaller block reuses the existing one, and the false result is passed on
  // as the "recreated" flag.
  if (bytes <= buffer.Size()) return false;
  // The size must fit an int with 8 bytes to spare, at most 2,147,483,639. A request for
  // 3,200,000,000 bytes throws here, before the cast below could cut it short, and the callers'
  // handlers catch it.
  if (bytes > int64_t(std::numeric_limits<int>::max() - 8)) throw std::bad_alloc();
  return buffer.Grow(int(bytes));
}

// All four components are carried over, however many the colour model uses.
WireComponents ToWire(const HostColor& c) {
  return {c.components[0], c.components[1], c.components[2], c.components[3]};
}

HostColor FromWire(const WireComponents& c) {
  HostColor color;
  std::copy(c.begin(), c.end(), color.components);
  return color;
}

}  // namespace

KWResult RemoteHostAdapter::WriteOutputPixels(const KWImageBuffer& block) {
  if (!IsGuiThread()) return KWResult::kFailed;
  // After an abort, blocks are dropped but reported as done. So kDone does not prove that the host
  // took the block; a refusal shows only once its answer has been handled.
  if (aborted) return KWResult::kDone;
  try {
    HandleOneMessage(0);
    // The previous block's answer; the handlers of whatever else arrives
    // meanwhile run here too.
    if (!WaitForOutputAck()) return KWResult::kFailed;
    // The host refused the previous block: nothing more goes to it.
    if (aborted) return KWResult::kDone;
    // Only now may outData be touched: until the previous block is acknowledged, the plug-in may
    // still be reading it.
    const int64_t bytes = WireBlockBytes(block.rect, block.bytesPerSample, block.channels);
    const bool recreated = GrowTo(*outData, bytes);
    // The colour model and alpha come from the current image, while sample size and channel count
    // come from the block itself.
    const PixelFormat format = GetPixelFormat(nullptr);
    msgWriteOutputPixels message;
    message.SetBlockRect(WireRect::From(block.rect));
    message.SetRowBytes(int32_t(WireRowBytes(block.rect.Width(), block.bytesPerSample, block.channels)));
    message.SetBytesPerSample(block.bytesPerSample);
    message.SetChannels(block.channels);
    message.SetColorModel(format.colorModel);
    message.SetColorChannels(format.colorChannels);
    message.SetHasAlpha(format.hasAlpha);
    // Taken after GrowTo, so that the message names the buffer as it is after any re-creation.
    message.SetBufferName(outData->FullName());
    message.SetBufferRecreated(recreated);
    // The pixels must be in place before the message goes out. A failure here returns before
    // outputAckPending is set, so the next write does not wait for an answer to a block that was
    // never posted.
    if (!PackBlock(block, outData->Data(), size_t(outData->Size()))) return KWResult::kFailed;
    outputAckPending = true;
    sendMessage(message);
    return KWResult::kDone;
  } catch (const std::exception& e) {
    Log(QStringLiteral("output block to the host failed: %1").arg(QString::fromUtf8(e.what())));
    return KWResult::kFailed;
  }
}

void RemoteHostAdapter::ConvertColor(int fromModel, const HostColor& color, int toModel, HostColor& result) {
  // Held through the host request as well, so conversions run one at a time.
  QMutexLocker hold(&colorLock);
  try {
    ColorCache::Shared().Convert(fromModel, color, toModel, result, [&]() {
      // On another thread a colour missing from the cache ends in the handler below, just like a
      // failed request.
      if (!IsGuiThread()) throw std::runtime_error("not on the thread of the link");
      msgConvertColor request;
      request.SetSourceSpace(uint8_t(fromModel));
      request.SetComponents(ToWire(color));
      request.SetTargetSpace(uint8_t(toModel));
      // The answer has the same message type as the request, with the converted components in
      // place of the given ones.
      return FromWire(sendRequest<msgConvertColor, msgConvertColor>(request)->Components());
    });
  } catch (const std::exception& e) {
    Log(QStringLiteral("colour conversion by the host failed, the colour stays as given: %1")
            .arg(QString::fromUtf8(e.what())));
    result = color;
  }
}

KWResult RemoteHostAdapter::ConvertImageColorSpace(Image<unsigned char>& image) {
  // Wraps the caller's pixels without copying them, so that the shared pointer overload can read
  // them.
  auto converted = std::make_shared<Image<unsigned char>>(image.format, KWImageBuffer::Wrap(
      image.buffer.pixels, image.GetRect(), 1, image.buffer.channels, image.buffer.rowBytes));
  const KWResult result = ConvertImageColorSpace(converted, GetPixelFormat(nullptr));
  // On kDone the other overload has put a newly made image behind the pointer, so what is moved
  // here is no longer the view of the caller's own pixels.
  if (result == KWResult::kDone) image = std::move(*converted);
  return result;
}

KWResult RemoteHostAdapter::ConvertImageColorSpace(std::shared_ptr<Image<unsigned char>>& image,
                                                   const PixelFormat& target) {
  if (!image) return KWResult::kFailed;
  try {
    const Image<unsigned char>& source = *image;
    // ConversionTarget settles the format actually produced, and the request below describes this
    // image's format rather than the target passed in.
    auto converted = std::make_shared<Image<unsigned char>>(ConversionTarget(target), source.GetRect());
    // Tried first because it needs no link and so works on any thread; only the host route is
    // bound to the GUI thread.
    if (ConvertLocally(source, *converted)) {
      image = converted;
      return KWResult::kDone;
    }
    if (!IsGuiThread()) return KWResult::kFailed;
    QMutexLocker hold(&conversionLock);
    const Rect rect = source.GetRect();
    const int sourceChannels = source.format.totalChannels;
    // One buffer carries the source out and the result back, so it must hold the larger. For 100 x
    // 100 pixels going from 3 to 4 channels, leaving row padding aside, that is 40,000 bytes and
    // not 30,000.
    const int64_t bytes = std::max(WireBlockBytes(rect, 1, sourceChannels),
                                   WireBlockBytes(rect, 1, converted->format.totalChannels));
    if (bytes <= 0 || bytes > int64_t(std::numeric_limits<int>::max() - 8)) return KWResult::kFailed;
    const std::string& server = ServerName();
    IPCMemoryBuffer buffer(server, "imagecnvcolor", server, int(bytes), false);
    msgConvertByteImageColorSpace request;
    request.SetImageRect(WireRect::From(rect));
    // Row bytes and channel count describe the source as packed; the result is described by the
    // target fields alone.
    request.SetRowBytes(int32_t(WireRowBytes(rect.Width(), 1, sourceChannels)));
    request.SetBytesPerSample(1);
    request.SetChannels(sourceChannels);
    request.SetSourceColorModel(uint8_t(source.format.colorModel));
    request.SetSourceColorChannels(uint8_t(source.format.colorChannels));
    request.SetSourceHasAlpha(source.format.hasAlpha);
    request.SetTargetColorModel(uint8_t(converted->format.colorModel));
    request.SetTargetColorChannels(uint8_t(converted->format.colorChannels));
    request.SetTargetHasAlpha(false);
    if (!request.SetBufferName(buffer.FullName())) return KWResult::kFailed;
    if (!PackBlock(source.buffer, buffer.Data(), size_t(buffer.Size()))) return KWResult::kFailed;
    const auto reply = sendRequest<msgConvertByteImageColorSpace, msgConverByteImageColorSpaceResponse>(request);
    const KWResult result(reply->Status());
    // A refused conversion leaves the caller's image as it was: the
    // buffer then holds nothing defined.
    if (result != KWResult::kDone) return result;
    if (!UnpackBlock(buffer.Data(), size_t(buffer.Size()), converted->buffer)) return KWResult::kFailed;
    // The caller's pointer changes only after the whole result is unpacked, so every failure
    // leaves the old image in place.
    image = converted;
    return KWResult::kDone;
  } catch (const std::bad_alloc&) {
    // Must come before the general handler, which would also catch bad_alloc and report it as a
    // plain failure.
    return KWResult::kOutOfMemory;
  } catch (const std::exception& e) {
    Log(QStringLiteral("image conversion by the host failed: %1").arg(QString::fromUtf8(e.what())));
    return KWResult::kFailed;
  }
}

// Has two modes. With argbOut null, the corrected pixels come back through ccOutBuffer and
// overwrite the image. Otherwise they arrive in ccInBuffer as four bytes per pixel and the image
// keeps its own. "Out" and "In" are seen from this side of the link.
void RemoteHostAdapter::ColorCorrectForDisplay(Image<unsigned char>& image, Point origin, unsigned char* argbOut) {
  const Rect rect = image.GetRect();
  if (rect.IsEmpty() || !IsGuiThread()) return;
  // Both buffers are kept between calls, so the lock must span packing, the request and copying
  // the result back.
  QMutexLocker hold(&correctionLock);
  try {
    const int32_t width = rect.Width();
    const int32_t height = rect.Height();
    // A negative origin is moved to 0 while the size is kept: a 100 x 50 image at (-5, 10) is sent
    // as left 0, top 10, right 100, bottom 60.
    const int32_t left = std::max(origin.x, 0);
    const int32_t top = std::max(origin.y, 0);
    const int channels = image.format.totalChannels;
    const bool outRecreated = GrowTo(*ccOutBuffer, WireBlockBytes(rect, 1, channels));
    msgColorCorrect request;
    request.SetCorrectRect(WireRect::From(Rect(left, top, left + width, top + height)));
    request.SetRowBytes(int32_t(WireRowBytes(width, 1, channels)));
    request.SetBytesPerSample(1);
    request.SetChannels(channels);
    // Equal to the channel count because each sample is one byte.
    request.SetBytesPerPixel(channels);
    request.SetColorModel(uint8_t(image.format.colorModel));
    request.SetColorChannels(uint8_t(image.format.colorChannels));
    request.SetHasAlpha(image.format.hasAlpha);
    request.SetOutBufferName(ccOutBuffer->FullName());
    request.SetOutBufferRecreated(outRecreated);
    // Rows follow each other without padding, so argbOut must have room for exactly this much:
    // 240,000 bytes for 300 x 200 pixels.
    const size_t argbBytes = size_t(width) * 4u * size_t(height);
    if (argbOut) {
      request.SetInBufferRecreated(GrowTo(*ccInBuffer, int64_t(argbBytes)));
      request.SetInBufferName(ccInBuffer->FullName());
      request.SetInPlace(false);
    } else {
      request.SetInPlace(true);
    }
    if (!PackBlock(image.buffer, ccOutBuffer->Data(), size_t(ccOutBuffer->Size()))) return;
    // Waits for the answer; only then do the buffers hold the corrected pixels read below.
    sendRequest<msgColorCorrect, msgColorCorrectResponse>(request);
    if (!argbOut) {
      UnpackBlock(ccOutBuffer->Data(), size_t(ccOutBuffer->Size()), image.buffer);
    } else if (size_t(ccInBuffer->Size()) >= argbBytes) {
      std::memcpy(argbOut, ccInBuffer->Data(), argbBytes);
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("display correction by the host failed, the pixels stay uncorrected: %1")
            .arg(QString::fromUtf8(e.what())));
  }
}
