// The engine's pixel requests: source tiles, mask tiles and result blocks,
// moved between its shared buffers and the host's advance-state data.
//
// Nothing from the engine is trusted: every rectangle, row length and
// layout is checked against the opened buffer and against what the host
// delivered before a byte moves, and a request that fails a check gets a
// failure answer (the engine never waits for one that cannot come).
#include <cstring>

#include "image/image.h"
#include "ipc/ipc_error.h"
#include "plugin/filter_globals.h"
#include "plugin/host_data.h"
#include "plugin/module_state.h"

namespace {

constexpr int32_t kFailed = -1;

bool SupportedSampleSize(int32_t bytes) { return bytes == 1 || bytes == 2; }

// The request's rectangle and row length lie inside the buffer.
bool FitsBuffer(const IPCMemoryBuffer &buffer, const Rect &r, int32_t rowBytes, int32_t bytesPerSample,
                int32_t channels) {
  if (r.IsEmpty() || !SupportedSampleSize(bytesPerSample) || channels < 1 || channels > 16) return false;
  const int64_t rowNeeded = int64_t(r.Width()) * bytesPerSample * channels;
  if (rowBytes < rowNeeded) return false;
  return int64_t(rowBytes) * r.Height() <= int64_t(buffer.Size());
}

// What the host handed out for a request: data there and rows long enough.
bool HostDeliveryValid(const void *data, const Rect &delivered, int32_t rowBytes, int32_t pixelBytes) {
  if (delivered.IsEmpty()) return true;  // nothing to copy
  return data != nullptr && rowBytes >= int64_t(delivered.Width()) * pixelBytes;
}

KWImageBuffer BufferView(IPCMemoryBuffer &buffer, const Rect &r, int32_t rowBytes, int32_t bytesPerSample,
                         int32_t channels) {
  return KWImageBuffer::Wrap(buffer.Data(), r, bytesPerSample, channels, rowBytes);
}

// Row copy of the overlap of two views of the same pixel size.
void CopyOverlap(const KWImageBuffer &from, KWImageBuffer &to) {
  const Rect overlap = from.rect.Intersected(to.rect);
  if (overlap.IsEmpty()) return;
  const size_t bytes = size_t(overlap.Width()) * size_t(to.pixelBytes);
  for (int y = overlap.top; y < overlap.bottom; ++y)
    std::memcpy(to.ByteAddress(overlap.left, y), from.ByteAddress(overlap.left, y), bytes);
}

// 16-bit samples to 8-bit over the overlap: (v x 255 + 16384) >> 15.
void ConvertOverlapTo8Bit(const PixelFormat &format, const KWImageBuffer &from, KWImageBuffer &to,
                          const PixelFormat &toFormat) {
  Image<unsigned short> source(format, from.View(from.rect));
  Image<unsigned char> destination(toFormat, to.View(to.rect));
  source.CopyTo8Bit(destination);
}

}  // namespace

bool FilterGlobals::OpenNamed(std::unique_ptr<IPCMemoryBuffer> &slot, const std::string &name, bool reopen) {
  if (!slot || slot->Server() != ServerName()) slot = std::make_unique<IPCMemoryBuffer>(ServerName(), true);
  if (!reopen && slot->Data() != nullptr && slot->FullName() == name) return true;
  try {
    slot->Close();
    slot->Open(name);
  } catch (const InterProcessException &e) {
    DebugOutput("Cannot open the engine's buffer \"" + name + "\": " + e.what());
    slot->Close();
    return false;
  }
  return slot->Data() != nullptr;
}

void FilterGlobals::OnReadScaledInputPixels(msgBase *msg) {
  const auto request = msg->As<msgReadScaledInputPixels>();
  msgReadScaledInputPixelsResponse reply;
  auto answer = [&](int32_t status) {
    reply.SetStatus(status);
    SendResponse(reply);
  };
  if (!OpenNamed(sourceBuffer, request.BufferName(), request.ReopenBuffer())) return answer(kFailed);

  const Rect r = request.TileRect().To<Rect>();
  const int32_t hostBytes = HostBytesPerChannel();
  const int32_t hostPlanes = InputPlaneCount();
  const PixelFormat hostFormat = HostPixelFormat();
  const bool convert = request.EightBitFromSixteen() && hostBytes == 2;
  const PixelFormat bufferFormat(request.BufferColorModel(), request.BufferColorChannels(), request.BufferHasAlpha(), 1,
                                 1);
  // The buffer's layout must be the host's (or its 8-bit twin when asked).
  bool layoutMatches = request.Channels() == hostPlanes && request.Step() >= 1 && request.Step() <= 0x7FFF;
  if (convert) {
    layoutMatches = layoutMatches && request.BytesPerSample() == 1 && hostFormat.totalChannels == hostPlanes &&
                    bufferFormat.totalChannels == hostPlanes;
  } else {
    layoutMatches = layoutMatches && request.BytesPerSample() == hostBytes;
  }
  if (!layoutMatches ||
      !FitsBuffer(*sourceBuffer, r, request.RowBytes(), request.BytesPerSample(), request.Channels())) {
    DebugOutput("A source tile request does not fit its buffer or the host's layout.");
    return answer(kFailed);
  }

  DauberyFilterRecord &host = *Module().record;
  ClearHostRequests();
  host.inLoPlane = 0;
  host.inHiPlane = int16_t(hostPlanes - 1);
  host.inputRate = request.Step() << 16;
  SetHostInputRect(r);
  int32_t status = AdvanceHostState();
  if (status != 0) return answer(status);

  const Rect delivered = HostInputRect();
  if (!HostDeliveryValid(host.inData, delivered, host.inRowBytes, hostBytes * hostPlanes)) {
    DebugOutput("The host delivered source pixels that do not match the request.");
    ClearHostRequests();
    AdvanceHostState();
    return answer(kFailed);
  }
  if (!delivered.IsEmpty()) {
    KWImageBuffer to = BufferView(*sourceBuffer, r, request.RowBytes(), request.BytesPerSample(), request.Channels());
    const KWImageBuffer from = KWImageBuffer::Wrap(host.inData, delivered, hostBytes, hostPlanes, host.inRowBytes);
    if (convert)
      ConvertOverlapTo8Bit(hostFormat, from, to, bufferFormat);
    else
      CopyOverlap(from, to);
  }
  ClearHostRequests();
  status = AdvanceHostState();
  answer(status);
}

void FilterGlobals::OnReadScaledMaskPixels(msgBase *msg) {
  const auto request = msg->As<msgReadScaledMaskPixels>();
  if (request.DoNotServe() || maskImage == nullptr) {
    msgReadScaledMaskPixelsResponse reply;
    reply.SetStatus(0);
    reply.SetServed(false);
    SendResponse(reply);
    return;
  }
  CopyMaskTile(msg);
}

void FilterGlobals::CopyMaskTile(msgBase *msg) {
  const auto request = msg->As<msgReadScaledMaskPixels>();
  msgReadScaledMaskPixelsResponse reply;
  auto fail = [&]() {
    reply.SetStatus(kFailed);
    reply.SetServed(false);
    SendResponse(reply);
  };
  if (maskImage == nullptr || !OpenNamed(maskBuffer, request.BufferName(), request.ReopenBuffer())) return fail();

  const Rect r = request.TileRect().To<Rect>();
  const int32_t wanted = request.BytesPerSample();
  const int32_t have = maskImage->bytesPerSample;
  // 1 from 1 and 2 from 2 copy; 1 from 2 converts; nothing else is served.
  const bool supported = (wanted == 1 && (have == 1 || have == 2)) || (wanted == 2 && have == 2);
  if (!supported || request.Channels() != 1 || maskImage->channels != 1 ||
      !FitsBuffer(*maskBuffer, r, request.RowBytes(), wanted, 1)) {
    DebugOutput("A mask tile request does not fit its buffer or the mask.");
    return fail();
  }
  KWImageBuffer to = BufferView(*maskBuffer, r, request.RowBytes(), wanted, 1);
  if (wanted == have) {
    CopyOverlap(*maskImage, to);
  } else {
    const PixelFormat maskFormat(666, 1, false, 1, 1);
    ConvertOverlapTo8Bit(maskFormat, *maskImage, to, maskFormat);
  }
  reply.SetStatus(0);
  reply.SetServed(true);
  SendResponse(reply);
}

void FilterGlobals::PostOutputWritten(int32_t status) {
  msgOutputWritten written;
  written.SetStatus(status);
  sendMessage(written);
}

void FilterGlobals::OnWriteOutputPixels(msgBase *msg) {
  const auto request = msg->As<msgWriteOutputPixels>();
  if (!OpenNamed(outputBuffer, request.BufferName(), request.BufferRecreated())) return PostOutputWritten(kFailed);

  const Rect r = request.BlockRect().To<Rect>();
  const int32_t hostBytes = HostBytesPerChannel();
  const int32_t hostPlanes = OutputPlaneCount();
  const PixelFormat hostFormat = HostPixelFormat();
  const int32_t channels = request.Channels();
  // Either the engine leaves out the host's transparency plane, or it sends
  // every plane.
  const bool keepTransparency = channels == hostPlanes - 1;
  const bool wholePixels = channels == hostPlanes;
  const bool layoutMatches = (keepTransparency || wholePixels) && request.BytesPerSample() == hostBytes &&
                             (!keepTransparency || hostFormat.colorChannels <= channels);
  if (!layoutMatches || !FitsBuffer(*outputBuffer, r, request.RowBytes(), request.BytesPerSample(), channels)) {
    DebugOutput("A result block does not fit its buffer or the host's layout.");
    ClearHostRequests();
    return PostOutputWritten(kFailed);
  }

  DauberyFilterRecord &host = *Module().record;
  ClearHostRequests();
  host.outLoPlane = 0;
  host.outHiPlane = int16_t(hostPlanes - 1);
  SetHostOutputRect(r);
  int32_t status = AdvanceHostState();
  if (status != 0) return PostOutputWritten(status);

  const Rect delivered = HostOutputRect();
  if (!HostDeliveryValid(host.outData, delivered, host.outRowBytes, hostBytes * hostPlanes)) {
    DebugOutput("The host delivered output rows that do not match the request.");
    ClearHostRequests();
    AdvanceHostState();
    return PostOutputWritten(kFailed);
  }
  if (!delivered.IsEmpty()) {
    const KWImageBuffer from = BufferView(*outputBuffer, r, request.RowBytes(), request.BytesPerSample(), channels);
    KWImageBuffer to = KWImageBuffer::Wrap(host.outData, delivered, hostBytes, hostPlanes, host.outRowBytes);
    if (wholePixels) {
      CopyOverlap(from, to);
    } else {
      // Colour samples only, pixel by pixel over the overlap: the host's
      // transparency keeps what the host delivered.
      const Rect overlap = r.Intersected(delivered);
      const size_t colorBytes = size_t(hostFormat.colorChannels) * size_t(hostBytes);
      for (int y = overlap.top; y < overlap.bottom; ++y)
        for (int x = overlap.left; x < overlap.right; ++x)
          std::memcpy(to.ByteAddress(x, y), from.ByteAddress(x, y), colorBytes);
    }
  }
  ClearHostRequests();
  status = AdvanceHostState();
  // A cancel in the host while the result comes back ends the run as a
  // cancel; the engine reports it once this answer arrives.
  if (status == 0 && host.abortProc != nullptr && host.abortProc() != 0) status = 1;
  PostOutputWritten(status);
}
