/*
 * Moves pixels between flat payloads and image buffers, and converts depth and simple colour
 * models locally. Two payload layouts are in use: CopyTileFromPayload steps by the destination's
 * own row length, while PackBlock and UnpackBlock use rows padded to four bytes. These three check
 * the payload's size before copying and return false when it is too short; an empty area counts as
 * success.
 */
#include "host/remote/pixel_blocks.h"

#include <algorithm>
#include <cstring>

namespace remote_pixels {

std::vector<Rect> HostTiles(const Rect& area) { return area.SplitIntoTiles(kHostTileEdge); }

int64_t WireRowBytes(int64_t width, int bytesPerSample, int channels) {
  if (width <= 0 || bytesPerSample <= 0 || channels <= 0) return 0;
  // Rounds up to a multiple of four: 5 pixels of 3 one-byte channels need 15 bytes and take 16.
  // The 64-bit width comes first, so the whole product is computed in 64 bits.
  return (width * bytesPerSample * channels + 3) / 4 * 4;
}

int64_t WireBlockBytes(const Rect& rect, int bytesPerSample, int channels) {
  if (rect.IsEmpty()) return 0;
  return WireRowBytes(rect.Width(), bytesPerSample, channels) * rect.Height();
}

bool CopyTileFromPayload(const void* payload, size_t payloadBytes, const Rect& tile, KWImageBuffer& dst) {
  // The tile may reach past dst; only the overlap is copied, and none at all is a success even
  // with a null payload.
  const Rect clipped = tile.Intersected(dst.rect);
  if (clipped.IsEmpty()) return true;
  const auto* from = static_cast<const unsigned char*>(payload);
  const size_t rowBytes = size_t(dst.rowBytes);
  const size_t rowLength = size_t(clipped.Width()) * size_t(dst.pixelBytes);
  const size_t firstRow = size_t(clipped.top - tile.top);
  const size_t skip = size_t(clipped.left - tile.left) * size_t(dst.pixelBytes);
  // End of the last byte needed, so the final row need not be complete. With 12-byte rows, an
  // overlap of 2 rows of 9 bytes at the tile's corner needs 1 * 12 + 0 + 9 = 21 bytes, not 24.
  const size_t lastRowEnd = (firstRow + size_t(clipped.Height()) - 1) * rowBytes + skip + rowLength;
  if (!payload || lastRowEnd > payloadBytes) return false;
  for (int y = clipped.top; y < clipped.bottom; ++y) {
    const size_t at = size_t(y - tile.top) * rowBytes + skip;
    std::memcpy(dst.ByteAddress(clipped.left, y), from + at, rowLength);
  }
  return true;
}

namespace {

// Both directions of the whole-block copy; rows of the payload are
// WireRowBytes apart, those of the image its own rowBytes.
template <typename Copy>
bool ForEachBlockRow(const KWImageBuffer& image, size_t payloadBytes, Copy copy) {
  const Rect& r = image.rect;
  if (r.IsEmpty()) return true;
  const size_t wireRow = size_t(WireRowBytes(r.Width(), image.bytesPerSample, image.channels));
  // Unlike the tile copy, this asks for the last row's padding as well.
  if (size_t(WireBlockBytes(r, image.bytesPerSample, image.channels)) > payloadBytes) return false;
  const size_t rowLength = size_t(r.Width()) * size_t(image.pixelBytes);
  for (int y = r.top; y < r.bottom; ++y) copy(image.ByteAddress(r.left, y), size_t(y - r.top) * wireRow, rowLength);
  return true;
}

}  // namespace

bool PackBlock(const KWImageBuffer& src, void* payload, size_t payloadBytes) {
  if (!payload) return src.rect.IsEmpty();
  auto* to = static_cast<unsigned char*>(payload);
  return ForEachBlockRow(src, payloadBytes, [to](const unsigned char* row, size_t at, size_t length) {
    std::memcpy(to + at, row, length);
  });
}

bool UnpackBlock(const void* payload, size_t payloadBytes, KWImageBuffer& dst) {
  if (!payload) return dst.rect.IsEmpty();
  const auto* from = static_cast<const unsigned char*>(payload);
  return ForEachBlockRow(dst, payloadBytes, [from](unsigned char* row, size_t at, size_t length) {
    std::memcpy(row, from + at, length);
  });
}

std::shared_ptr<KWImageBuffer> EightBitBlock(const std::shared_ptr<KWImageBuffer>& source,
                                             const PixelFormat& format) {
  if (!source) return nullptr;
  // The source itself is handed back, not a copy, so a later write to the result changes the
  // source too.
  if (source->bytesPerSample == 1) return source;
  // Both images below are read through this one format, so its channel count must match the
  // buffer's.
  if (source->bytesPerSample != 2 || format.totalChannels != source->channels) return nullptr;
  auto eightBit = std::make_shared<KWImageBuffer>(source->rect, 1, source->channels);
  const Image<unsigned short> from(
      format, KWImageBuffer::Wrap(source->pixels, source->rect, 2, source->channels, source->rowBytes));
  // Laid over eightBit's own pixels, since that buffer is what the caller receives.
  Image<unsigned char> to(
      format, KWImageBuffer::Wrap(eightBit->pixels, eightBit->rect, 1, eightBit->channels, eightBit->rowBytes));
  from.CopyTo8Bit(to);
  return eightBit;
}

PixelFormat ConversionTarget(const PixelFormat& target) {
  PixelFormat f = target;
  f.hasAlpha = false;
  // Kept in step with hasAlpha: 4 channels of which 3 are colour become 3.
  f.totalChannels = f.colorChannels;
  return f;
}

// Handles only RGB to gray and gray to RGB; for other pairs it returns false and leaves converted
// untouched, so the caller must convert by another way.
bool ConvertLocally(const Image<unsigned char>& source, Image<unsigned char>& converted) {
  const PixelFormat& from = source.format;
  const PixelFormat& to = converted.format;
  const bool toGray = from.colorModel == kColorModelRGB && to.colorModel == kColorModelGray;
  const bool toRgb = from.colorModel == kColorModelGray && to.colorModel == kColorModelRGB;
  if (!toGray && !toRgb) return false;
  const Rect r = source.GetRect().Intersected(converted.GetRect());
  // Only the source is offset to its first colour sample. Output starts at sample 0 of each pixel,
  // which suits the alpha-free formats ConversionTarget gives.
  const int first = from.FirstColorIndex();
  const int inStep = from.totalChannels;
  const int outStep = to.totalChannels;
  for (int y = r.top; y < r.bottom; ++y) {
    const unsigned char* in = source.PixelAddress(r.left, y) + first;
    unsigned char* out = converted.PixelAddress(r.left, y);
    for (int x = r.left; x < r.right; ++x, in += inStep, out += outStep) {
      if (toGray) {
        // Gray is the largest of the three samples, not a weighted mean: (10, 200, 30) gives 200.
        out[0] = std::max({in[0], in[1], in[2]});
      } else {
        std::fill(out, out + 3, in[0]);
      }
    }
  }
  return true;
}

}  // namespace remote_pixels
