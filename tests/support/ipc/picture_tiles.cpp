/*
 * Generates a picture and a mask whose samples follow from position alone, and writes tiles of
 * them into named shared buffers. Answer picks the serving method by the request's selector and
 * wraps its result in a reply slot. Both serving methods work out the bytes needed first, then get
 * the buffer through Buffer, check its size and write rows at the request's stride. Source and
 * mask each keep a buffer of their own open between calls, so alternating requests do not close
 * each other's. PeerPicture fills a whole image from the same sample function, so it can be
 * compared with what was served.
 */
#include "support/ipc/picture_tiles.h"

#include <cstring>
#include <exception>
#include <utility>

#include "ipc/memory_buffer.h"

uint16_t PeerPictureSample(int x, int y, int channel, int bytesPerSample) {
  // At x 1, y 2, channel 1 the sum is 7 + 26 + 61 = 94: sample 94 at one byte, 94 * 97 = 9118 at
  // two. Negative coordinates wrap as unsigned, which is well defined.
  const uint32_t v = uint32_t(x * 7 + y * 13 + channel * 61);
  return bytesPerSample == 2 ? uint16_t((v * 97u) % 32769u) : uint16_t(v & 255u);
}

uint16_t PeerMaskSample(int x, int y, int bytesPerSample) {
  // At x 100, y 100 this is 300: 300 & 255 = 44 at one byte, 300 * 53 = 15900 at two.
  const uint32_t v = uint32_t(x + 2 * y);
  return bytesPerSample == 2 ? uint16_t((v * 53u) % 32769u) : uint16_t(v & 255u);
}

namespace {

void PutSample(unsigned char* at, int bytesPerSample, uint16_t value) {
  if (bytesPerSample == 2) std::memcpy(at, &value, 2);
  else *at = static_cast<unsigned char>(value);
}

// Bytes a tile takes in a buffer of that row stride; 0 for a tile or a
// layout that no buffer can hold.
size_t TileBytes(const Rect& tile, int32_t rowBytes, int bytesPerSample, int channels) {
  // An empty tile must stop here, since the height less one is taken below as an unsigned size.
  if (tile.IsEmpty() || (bytesPerSample != 1 && bytesPerSample != 2) || channels <= 0) return 0;
  const size_t row = size_t(tile.Width()) * size_t(bytesPerSample) * size_t(channels);
  if (rowBytes <= 0 || size_t(rowBytes) < row) return 0;
  // The last row counts without its padding: 10 x 4 pixels of 3 one-byte channels at stride 32
  // need 3 * 32 + 30 = 126 bytes.
  return size_t(tile.Height() - 1) * size_t(rowBytes) + row;
}

}  // namespace

std::unique_ptr<KWImageBuffer> PeerPicture(const Rect& rect, int bytesPerSample, int channels) {
  auto picture = std::make_unique<KWImageBuffer>(rect, bytesPerSample, channels);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      for (int c = 0; c < channels; ++c)
        PutSample(picture->ByteAddress(x, y) + c * bytesPerSample, bytesPerSample,
                  PeerPictureSample(x, y, c, bytesPerSample));
  return picture;
}

PictureTileServer::PictureTileServer(std::string server) : server_(std::move(server)) {}

PictureTileServer::~PictureTileServer() = default;

IPCMemoryBuffer* PictureTileServer::Buffer(std::unique_ptr<IPCMemoryBuffer>& held, const std::string& name,
                                           bool reopen) {
  if (held && !reopen && held->FullName() == name) return held.get();
  held = std::make_unique<IPCMemoryBuffer>(server_, true);
  try {
    held->Open(name);
  } catch (const std::exception&) {
    // Dropping the unopened buffer makes the caller see null and the next call try again.
    held.reset();
  }
  return held.get();
}

int32_t PictureTileServer::ServeSource(const msgReadScaledInputPixels& request, bool fastFill) {
  const Rect tile = request.TileRect().To<Rect>();
  const int bps = request.BytesPerSample();
  const int channels = request.Channels();
  const size_t rowBytes = size_t(request.RowBytes());
  const size_t need = TileBytes(tile, request.RowBytes(), bps, channels);
  // A negative stride also ends here, because TileBytes gives 0 for it, before rowBytes is used as
  // an offset.
  if (need == 0 || request.Step() != 1) return -1;
  IPCMemoryBuffer* buffer = Buffer(source_, request.BufferName(), request.ReopenBuffer());
  if (!buffer || size_t(buffer->Size()) < need) return -1;
  auto* payload = static_cast<unsigned char*>(buffer->Data());
  const size_t row = size_t(tile.Width()) * size_t(bps) * size_t(channels);
  for (int y = tile.top; y < tile.bottom; ++y) {
    unsigned char* line = payload + size_t(y - tile.top) * rowBytes;
    if (fastFill) {
      // Row 300 is filled with 300 & 255 = 44; the padding after the row stays untouched.
      std::memset(line, y & 255, row);
      continue;
    }
    for (int x = tile.left; x < tile.right; ++x)
      for (int c = 0; c < channels; ++c)
        PutSample(line + size_t(((x - tile.left) * channels + c) * bps), bps, PeerPictureSample(x, y, c, bps));
  }
  return 0;
}

bool PictureTileServer::ServeMask(const msgReadScaledMaskPixels& request) {
  if (request.DoNotServe()) return false;
  const Rect tile = request.TileRect().To<Rect>();
  const int bps = request.BytesPerSample();
  const size_t rowBytes = size_t(request.RowBytes());
  const size_t need = TileBytes(tile, request.RowBytes(), bps, 1);
  if (need == 0) return false;
  IPCMemoryBuffer* buffer = Buffer(mask_, request.BufferName(), request.ReopenBuffer());
  if (!buffer || size_t(buffer->Size()) < need) return false;
  auto* payload = static_cast<unsigned char*>(buffer->Data());
  for (int y = tile.top; y < tile.bottom; ++y)
    for (int x = tile.left; x < tile.right; ++x)
      PutSample(payload + size_t(y - tile.top) * rowBytes + size_t((x - tile.left) * bps), bps,
                PeerMaskSample(x, y, bps));
  return true;
}

bool PictureTileServer::Answer(const msgBase* request, WireSlot& reply) {
  switch (request->Selector()) {
    case kMsgReadScaledInputPixels: {
      msgReadScaledInputPixelsResponse answer;
      answer.SetStatus(ServeSource(request->As<msgReadScaledInputPixels>()));
      reply = WireSlot(answer);
      return true;
    }
    case kMsgReadScaledMaskPixels: {
      msgReadScaledMaskPixelsResponse answer;
      answer.SetServed(ServeMask(request->As<msgReadScaledMaskPixels>()));
      reply = WireSlot(answer);
      return true;
    }
    default:
      return false;
  }
}
