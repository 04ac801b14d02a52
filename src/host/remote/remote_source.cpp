// Source and mask pixels of the remote adapter.
//
// The host is asked for each pixel once per image: the filter rectangle is
// fetched at full resolution in 500 x 500 tiles, the mask the same way, and
// every scaled, thumbnail and pyramid read resamples those blocks here.
//
// Threads: only the GUI thread talks to the plug-in, so only it makes the
// blocks. Pool threads (thumbnail workers, scaled reads) take their own
// reference with an atomic load and get -1, with nothing sent, while a
// block is not made yet. Blocks are published whole with an atomic store.
#include <QThread>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "host/remote/pixel_blocks.h"
#include "host/remote/remote_host_adapter.h"
#include "image/bit_depth.h"
#include "image/image_resize.h"
#include "image/render_exception.h"
#include "image/resample.h"
#include "ipc/ipc_error.h"
#include "ipc/memory_buffer.h"
#include "ipc/wire/messages.h"
#include "ui/services/clock.h"

using namespace remote_pixels;

namespace {

template <typename T>
Image<T> ViewAs(const KWImageBuffer& buffer, const PixelFormat& format) {
  return Image<T>(format, KWImageBuffer::Wrap(buffer.pixels, buffer.rect, int(sizeof(T)), buffer.channels,
                                              buffer.rowBytes));
}

// A new block of zeros, so that tiles a failed fetch never filled hold no
// stale memory.
std::shared_ptr<KWImageBuffer> ZeroedBlock(const Rect& rect, int bytesPerSample, int channels) {
  auto block = std::make_shared<KWImageBuffer>(rect, bytesPerSample, channels);
  if (!rect.IsEmpty()) std::memset(block->pixels, 0, size_t(block->rowBytes) * size_t(rect.Height()));
  return block;
}

// A new block that the host's tiles will cover whole: only the row padding
// no tile reaches is zeroed here; a failed fetch zeroes what it left.
std::shared_ptr<KWImageBuffer> BlockForTiles(const Rect& rect, int bytesPerSample, int channels) {
  auto block = std::make_shared<KWImageBuffer>(rect, bytesPerSample, channels);
  const size_t used = size_t(rect.Width()) * size_t(block->pixelBytes);
  const size_t padding = size_t(block->rowBytes) - used;
  if (padding > 0 && !rect.IsEmpty()) {
    for (int y = rect.top; y < rect.bottom; ++y) std::memset(block->ByteAddress(rect.left, y) + used, 0, padding);
  }
  return block;
}

// Zeroes the tiles from `first` on, which a failed fetch never filled.
void ZeroTilesFrom(KWImageBuffer& dst, const std::vector<Rect>& tiles, size_t first) {
  for (size_t i = first; i < tiles.size(); ++i) {
    const Rect r = tiles[i].Intersected(dst.rect);
    if (r.IsEmpty()) continue;
    const size_t bytes = size_t(r.Width()) * size_t(dst.pixelBytes);
    for (int y = r.top; y < r.bottom; ++y) std::memset(dst.ByteAddress(r.left, y), 0, bytes);
  }
}

// Copies the overlap of dst's rectangle and the source's, row by row.
KWResult CopyOverlap(const KWImageBuffer& source, KWImageBuffer& dst) {
  if (dst.pixelBytes != source.pixelBytes) return KWResult::kFailed;
  dst.CopyRect(dst.rect, source);
  return KWResult::kDone;
}


// Payload of a tile buffer: 500 rows of the whole block. Zero when that
// does not fit a buffer's size word.
int TileBufferBytes(int32_t rowBytes) {
  const int64_t bytes = int64_t(kHostTileEdge) * rowBytes;
  return bytes > 0 && bytes <= int64_t(std::numeric_limits<int>::max()) - 8 ? int(bytes) : 0;
}

}  // namespace

std::shared_ptr<KWImageBuffer> RemoteHostAdapter::SourceBlock() const { return std::atomic_load(&sourceBlock); }
std::shared_ptr<KWImageBuffer> RemoteHostAdapter::SourceBlock8() const { return std::atomic_load(&sourceBlock8); }

void RemoteHostAdapter::DropSourceBlocks() {
  std::atomic_store(&sourceBlock8, std::shared_ptr<KWImageBuffer>());
  std::shared_ptr<KWImageBuffer> old = std::atomic_exchange(&sourceBlock, std::shared_ptr<KWImageBuffer>());
  // Unpublished, so a count of one cannot grow: no reader is left on it.
  if (IsGuiThread() && old && old.use_count() == 1 && old->ownsPixels) spareSourceBlock = std::move(old);
}

void RemoteHostAdapter::ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                                    int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                                    const Rect& scaledRect) {
  ImageResize::ScaleBuffer(result, destination, source, bytesPerSample, format, sourceRect, scaledRect,
                           kResampleLinear, QThread::idealThreadCount());
}

KWResult RemoteHostAdapter::ReadHostTiles(KWImageBuffer& dst, int32_t step) {
  const int bufferBytes = TileBufferBytes(dst.rowBytes);
  // Off the GUI thread nothing is sent and the block is left as it is.
  if (!IsGuiThread() || dst.rect.IsEmpty()) return KWResult::kFailed;
  const std::vector<Rect> tiles = HostTiles(dst.rect);
  size_t filled = 0;
  const KWResult result = ReadHostTilesInto(dst, tiles, step, bufferBytes, filled);
  if (result != KWResult::kDone) ZeroTilesFrom(dst, tiles, filled);
  return result;
}

KWResult RemoteHostAdapter::ReadHostTilesInto(KWImageBuffer& dst, const std::vector<Rect>& tiles, int32_t step,
                                              int bufferBytes, size_t& filled) {
  if (bufferBytes == 0) return KWResult::kFailed;
  try {
    const std::string& server = ServerName();
    IPCMemoryBuffer buffer(server, "In", server, bufferBytes, true);
    for (size_t i = 0; i < tiles.size(); ++i) {
      msgReadScaledInputPixels request;
      request.SetTileRect(WireRect::From(tiles[i]));
      request.SetStep(step);
      request.SetReopenBuffer(i == 0);
      request.SetRowBytes(dst.rowBytes);
      request.SetBytesPerSample(dst.bytesPerSample);
      request.SetChannels(dst.channels);
      if (!request.SetBufferName(buffer.FullName())) return KWResult::kFailed;
      const auto reply = sendRequest<msgReadScaledInputPixels, msgReadScaledInputPixelsResponse>(request);
      const int32_t status = reply->Status();
      if (status == -128) {
        Clock().SingleShot(0, this, [this] { requestCancel(); });
        return KWResult::kAborted;
      }
      if (status != 0) return KWResult::kFailed;
      if (!CopyTileFromPayload(buffer.Data(), size_t(buffer.Size()), tiles[i], dst)) return KWResult::kFailed;
      filled = i + 1;
    }
    return KWResult::kDone;
  } catch (const std::runtime_error& e) {
    Log(QStringLiteral("source read from the host failed: %1").arg(QString::fromUtf8(e.what())));
    return KWResult::kFailed;
  } catch (const InterProcessException& e) {
    // No "In" buffer: a failed read, not a failed link.
    Log(QStringLiteral("source read from the host failed: %1").arg(QString::fromUtf8(e.what())));
    return KWResult::kFailed;
  }
}

void RemoteHostAdapter::FetchSourcePixels() {
  if (SourceBlock() || !IsGuiThread()) return;
  sourceFetchFailed.store(false);
  sourceFetchResult = KWResult::kDone;
  const Rect filter = GetFilterRect();
  const int bytesPerSample = GetBytesPerChannel();
  const int channels = GetPixelFormat(nullptr).totalChannels;
  KWResult result = KWResult::kFailed;
  std::shared_ptr<KWImageBuffer> block;
  if (!filter.IsEmpty() && (bytesPerSample == 1 || bytesPerSample == 2) && channels > 0) {
    try {
      const std::shared_ptr<KWImageBuffer> spare = std::move(spareSourceBlock);
      if (spare && spare->rect == filter && spare->bytesPerSample == bytesPerSample && spare->channels == channels)
        block = spare;
      else
        block = BlockForTiles(filter, bytesPerSample, channels);
      result = ReadHostTiles(*block, 1);
    } catch (const std::bad_alloc&) {
      result = KWResult::kOutOfMemory;
    }
  }
  if (result != KWResult::kDone) {
    sourceFetchFailed.store(true);
    sourceFetchResult = result;
  }
  if (block) std::atomic_store(&sourceBlock, block);
}

void RemoteHostAdapter::MakeSource8Bit() {
  if (SourceBlock8() || !IsGuiThread()) return;
  FetchSourcePixels();
  const std::shared_ptr<KWImageBuffer> source = SourceBlock();
  if (!source) return;
  std::shared_ptr<KWImageBuffer> eightBit = EightBitBlock(source, GetPixelFormat(nullptr));
  if (eightBit) std::atomic_store(&sourceBlock8, eightBit);
}

KWResult RemoteHostAdapter::ReadInputPixels(KWImageBuffer& dst) {
  FetchSourcePixels();
  const std::shared_ptr<KWImageBuffer> source = SourceBlock();
  // A failed fetch leaves a block of zeros and whatever tiles arrived: no
  // read passes that off as the picture. The host's cancel stays a cancel.
  if (sourceFetchFailed.load()) return sourceFetchResult;
  if (!source) return KWResult::kFailed;
  if (dst.bytesPerSample == source->bytesPerSample) {
    if (&dst == source.get()) return ReadHostTiles(dst, 1);
    return CopyOverlap(*source, dst);
  }
  if (dst.bytesPerSample == 1) {
    MakeSource8Bit();
    if (const std::shared_ptr<KWImageBuffer> eightBit = SourceBlock8()) return CopyOverlap(*eightBit, dst);
  }
  return KWResult::kFailed;
}

KWResult RemoteHostAdapter::ReadScaledInputPixels(KWImageBuffer& dst, Point scaledSize) {
  const Rect filter = GetFilterRect();
  if (filter.Width() == scaledSize.x && filter.Height() == scaledSize.y) return ReadInputPixels(dst);
  FetchSourcePixels();
  const std::shared_ptr<KWImageBuffer> source = SourceBlock();
  if (sourceFetchFailed.load()) return sourceFetchResult;
  if (!source) return KWResult::kFailed;
  std::shared_ptr<KWImageBuffer> from;
  if (dst.bytesPerSample == source->bytesPerSample) {
    from = source;
  } else if (dst.bytesPerSample == 1) {
    MakeSource8Bit();
    from = SourceBlock8();
  }
  if (!from || from->channels != dst.channels) return KWResult::kFailed;
  KWResult result;
  ScaleBuffer(result, dst, *from, from->bytesPerSample, GetPixelFormat(nullptr), filter,
              Rect(0, 0, scaledSize.x, scaledSize.y));
  return result;
}

KWResult RemoteHostAdapter::ReadPyramidPixels(Image<unsigned char>& dst, Point scaledSize, bool usePyramid) {
  if (dst.GetRect().IsEmpty()) return KWResult::kDone;
  if (sourceFetchFailed.load()) return KWResult::kFailed;
  const Rect frame(0, 0, scaledSize.x, scaledSize.y);
  if (usePyramid && pyramid.CurrentLevel() >= 1) {
    const ImagePyramid::LevelPtr level = pyramid.LevelForArea(frame);
    if (level && level->buffer.channels == dst.buffer.channels) {
      KWResult result;
      ScaleBuffer(result, dst.buffer, level->buffer, 1, GetPixelFormat(nullptr), level->GetRect(), frame);
      return result;
    }
  }
  return ReadScaledInputPixels(dst.buffer, scaledSize);
}

void RemoteHostAdapter::FetchMask() {
  if (std::atomic_load(&maskBlock) || maskFetchFailed.load() || !IsGuiThread()) return;
  const Rect bounds = GetMaskBounds();
  const int bytesPerSample = GetBytesPerChannel();
  if (bounds.IsEmpty() || (bytesPerSample != 1 && bytesPerSample != 2)) return;
  std::shared_ptr<KWImageBuffer> block = ZeroedBlock(bounds, bytesPerSample, 1);
  const int bufferBytes = TileBufferBytes(block->rowBytes);
  if (bufferBytes == 0) return;
  bool fullySelected = false;
  try {
    const std::string& server = ServerName();
    IPCMemoryBuffer buffer(server, "MaskBuffer", server, bufferBytes, true);
    const std::vector<Rect> tiles = HostTiles(bounds);
    for (size_t i = 0; i < tiles.size() && !fullySelected; ++i) {
      msgReadScaledMaskPixels request;
      request.SetTileRect(WireRect::From(tiles[i]));
      request.SetReopenBuffer(i == 0);
      request.SetRowBytes(block->rowBytes);
      request.SetBytesPerSample(bytesPerSample);
      request.SetChannels(1);
      if (!request.SetBufferName(buffer.FullName())) fullySelected = true;
      if (fullySelected) break;
      const auto reply = sendRequest<msgReadScaledMaskPixels, msgReadScaledMaskPixelsResponse>(request);
      if (reply->Status() != 0) {
        // The plug-in could not read its own mask: selecting everything
        // would paint outside the selection.
        Log(QStringLiteral("the plug-in failed to read the mask (%1)").arg(reply->Status()));
        maskFetchFailed.store(true);
        return;
      }
      if (!reply->Served() || !CopyTileFromPayload(buffer.Data(), size_t(buffer.Size()), tiles[i], *block))
        fullySelected = true;
    }
  } catch (const std::runtime_error& e) {
    Log(QStringLiteral("mask read from the host failed, all of it counts as selected: %1")
            .arg(QString::fromUtf8(e.what())));
    fullySelected = true;
  } catch (const InterProcessException& e) {
    // No "MaskBuffer": no mask this time; a later read tries again.
    Log(QStringLiteral("mask read from the host failed: %1").arg(QString::fromUtf8(e.what())));
    return;
  }
  if (fullySelected) {
    if (bytesPerSample == 1) {
      SingleChannelImage<unsigned char>(KWImageBuffer::Wrap(block->pixels, bounds, 1, 1, block->rowBytes))
          .Fill(255, bounds);
    } else {
      SingleChannelImage<unsigned short>(KWImageBuffer::Wrap(block->pixels, bounds, 2, 1, block->rowBytes))
          .Fill(32768, bounds);
    }
  }
  std::atomic_store(&maskBlock, block);
}

KWResult RemoteHostAdapter::ReadMaskPixels(Rect area, KWImageBuffer& dst) {
  FetchMask();
  const std::shared_ptr<KWImageBuffer> mask = std::atomic_load(&maskBlock);
  if (!mask) return KWResult::kFailed;
  if (dst.pixelBytes == mask->pixelBytes) {
    dst.CopyRect(area.Intersected(mask->rect).Intersected(dst.rect), *mask);
    return KWResult::kDone;
  }
  if (mask->bytesPerSample != 2 || dst.bytesPerSample != 1 || dst.channels != 1) return KWResult::kFailed;
  const PixelFormat one = PixelFormat::OneChannel();
  Image<unsigned char> to = ViewAs<unsigned char>(dst, one);
  ViewAs<unsigned short>(*mask, one).CopyTo8Bit(to);
  return KWResult::kDone;
}

std::shared_ptr<KWImageBuffer> RemoteHostAdapter::GetMaskImage() {
  FetchMask();
  return std::atomic_load(&maskBlock);
}

KWResult RemoteHostAdapter::ReadScaledMaskPixels(SingleChannelImage<unsigned char>& dst, Point scaledSize) {
  const Rect target = dst.GetRect();
  if (target.IsEmpty()) return KWResult::kDone;
  const Rect frame(0, 0, scaledSize.x, scaledSize.y);
  const Rect filter = GetFilterRect();
  dst.Fill(0, target);
  FetchMask();
  const std::shared_ptr<KWImageBuffer> mask = std::atomic_load(&maskBlock);
  if (!mask) return KWResult::kFailed;
  if (frame.IsEmpty() || filter.IsEmpty()) return KWResult::kDone;
  Rect covered = GetMaskBounds();
  covered.DivideOutwardXY(double(filter.Width()) / frame.Width(), double(filter.Height()) / frame.Height());
  covered.Intersect(frame);
  if (covered.IsEmpty()) return KWResult::kDone;

  const PixelFormat one = PixelFormat::OneChannel();
  Image<unsigned char> scaled(one, covered);
  Image<unsigned char> maskView = ViewAs<unsigned char>(*mask, one);
  std::unique_ptr<Image<unsigned char>> converted;
  if (mask->bytesPerSample == 2) {
    converted = std::make_unique<Image<unsigned char>>(one, mask->rect);
    ViewAs<unsigned short>(*mask, one).CopyTo8Bit(*converted);
  }
  scaled.Resample(converted ? *converted : maskView, filter, frame, kResampleLinear);
  dst.buffer.CopyRect(covered, scaled.buffer);
  return KWResult::kDone;
}

void RemoteHostAdapter::BuildImagePyramid() {
  pyramid.Clear();
  try {
    const std::shared_ptr<KWImageBuffer> eightBit = SourceBlock8();
    if (!eightBit || sourceFetchFailed.load()) return;
    const PixelFormat format = GetPixelFormat(nullptr);
    // Level 0 views the 8-bit block and keeps it alive, whatever later
    // selections drop.
    ImagePyramid::LevelPtr source(new Image<unsigned char>(ViewAs<unsigned char>(*eightBit, format)),
                                  [eightBit](Image<unsigned char>* view) { delete view; });
    const auto fail = [](const KWResult& result) {
      if (result == KWResult::kAborted) throw RenderAbortException();
      if (result == KWResult::kOutOfMemory) throw std::bad_alloc();
      if (result != KWResult::kDone) throw RenderException("the image pyramid could not be built");
    };
    ImagePyramid::LevelPtr mask;
    if (HasMask()) {
      mask = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), GetMaskBounds());
      fail(ReadMaskPixels(mask->GetRect(), mask->buffer));
    }
    KWResult built;
    pyramid.Build(built, source, mask);
    fail(built);
  } catch (...) {
    pyramid.Clear();
  }
}
