/*
 * Checks that a resize split into pieces gives the same bytes as one Resample over the whole
 * destination, and that the split itself yields the expected bands. The helpers fill caller-owned
 * buffers with repeatable bytes, run the single-pass reference through views of them, and compare
 * pixel by pixel. ScaleBuffer then runs on an identically prepared buffer, so a difference points
 * to the tiling and not to the filter. Further tests cover equal sizes, empty destinations,
 * unsupported sample sizes and exhausted memory, and the last one examines the tile list directly.
 */
#include "image/image_resize.h"

#include <gtest/gtest.h>

#include <QThread>
#include <cstring>
#include <string>
#include <vector>

#include "failing_allocation.h"

namespace {

// A caller's buffer filled with repeatable bytes.
KWImageBuffer NoiseBuffer(const Rect& rect, int bytesPerSample, int channels, uint32_t seed) {
  KWImageBuffer buffer(rect, bytesPerSample, channels);
  // The same seed gives the same bytes on each run, so a reported first difference can be
  // reproduced.
  uint32_t state = seed;
  for (int y = rect.top; y < rect.bottom; ++y) {
    unsigned char* row = buffer.ByteAddress(rect.left, y);
    for (int i = 0; i < rect.Width() * buffer.pixelBytes; ++i) {
      // Unsigned arithmetic wraps modulo 2^32. The top byte is taken because the low bits of such
      // a generator repeat after short periods.
      state = state * 1664525u + 1013904223u;
      // For two-byte samples the odd byte, the high one on a little-endian machine, is masked
      // below: 0xff becomes 0x7f, so the largest sample is 0x7fff = 32767.
      row[i] = (unsigned char)(state >> 24);
    }
    // 16-bit samples stay within 0..32768.
    if (bytesPerSample == 2)
      for (int i = 1; i < rect.Width() * buffer.pixelBytes; i += 2) row[i] &= 0x7f;
  }
  return buffer;
}

KWImageBuffer FilledBuffer(const Rect& rect, int bytesPerSample, int channels, unsigned char value) {
  KWImageBuffer buffer(rect, bytesPerSample, channels);
  // Fills the row padding as well. The value is repeated per byte, so 0x11 gives two-byte samples
  // of 0x1111.
  std::memset(buffer.pixels, value, size_t(rect.Height()) * size_t(buffer.rowBytes));
  return buffer;
}

::testing::AssertionResult SameBytes(const KWImageBuffer& a, const KWImageBuffer& b) {
  // Checked before the loop, so that b is not read outside its rectangle. The loop then compares
  // pixelBytes at each position and so leaves out the row padding.
  if (a.rect != b.rect || a.pixelBytes != b.pixelBytes) return ::testing::AssertionFailure() << "different buffers";
  for (int y = a.rect.top; y < a.rect.bottom; ++y)
    for (int x = a.rect.left; x < a.rect.right; ++x)
      if (std::memcmp(a.ByteAddress(x, y), b.ByteAddress(x, y), size_t(a.pixelBytes)) != 0)
        return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << ")";
  return ::testing::AssertionSuccess();
}

// The same resize as one Image<T>::Resample over views of the buffers.
template <typename T>
void ResampleOnce(KWImageBuffer& destination, const KWImageBuffer& source, const PixelFormat& format,
                  const Rect& sourceRect, const Rect& destRect, int filter) {
  // The image lies over a view of the caller's buffer, so Resample writes straight into
  // destination and nothing has to be copied back.
  Image<T> out(format, destination.View(destination.rect));
  const Image<T> in(format, source.View(source.rect));
  out.Resample(in, sourceRect, destRect, filter);
}

void ResampleOnce(int bytesPerSample, KWImageBuffer& destination, const KWImageBuffer& source,
                  const PixelFormat& format, const Rect& sourceRect, const Rect& destRect, int filter) {
  // Turns the run-time sample size into a template argument. Anything but 1 is treated as two
  // bytes, so callers must pass 1 or 2.
  if (bytesPerSample == 1) ResampleOnce<unsigned char>(destination, source, format, sourceRect, destRect, filter);
  else ResampleOnce<unsigned short>(destination, source, format, sourceRect, destRect, filter);
}

TEST(ScaleBufferTest, TiledResultEqualsOneResample) {
  const PixelFormat format = PixelFormat::RGB();
  // The scales, 301 / 117 = 2.57 and 203 / 89 = 2.28, are not whole numbers, so the sampling
  // position shifts from pixel to pixel. A piece that derived its scale from its own rows would
  // show a difference at once.
  const Rect sourceRect(0, 0, 301, 203), destRect(0, 0, 117, 89);
  const int pieceCounts[] = {1, 2, QThread::idealThreadCount(), 64};
  for (int bytesPerSample : {1, 2}) {
    const KWImageBuffer source = NoiseBuffer(sourceRect, bytesPerSample, 3, 99);
    for (int filter : {0, 1, 2, 3, 4}) {
      // Both buffers start with the same bytes, so a pixel that one of the two runs leaves out
      // keeps 0x11 and shows up as a difference.
      KWImageBuffer expected = FilledBuffer(destRect, bytesPerSample, 3, 0x11);
      ResampleOnce(bytesPerSample, expected, source, format, sourceRect, destRect, filter);
      for (int pieces : pieceCounts) {
        SCOPED_TRACE(std::to_string(bytesPerSample) + " bytes, filter " + std::to_string(filter) + ", " +
                     std::to_string(pieces) + " pieces");
        KWImageBuffer actual = FilledBuffer(destRect, bytesPerSample, 3, 0x11);
        KWResult result(-1);
        ImageResize::ScaleBuffer(result, actual, source, bytesPerSample, format, sourceRect, destRect, filter,
                                 pieces);
        EXPECT_EQ(result.Code(), KWResult::kDone);
        EXPECT_TRUE(SameBytes(actual, expected));
      }
    }
  }
}

TEST(ScaleBufferTest, MorePiecesThanPixelsStillWritesEveryPixel) {
  const PixelFormat format = PixelFormat::RGBA();
  const KWImageBuffer source = NoiseBuffer(Rect(0, 0, 40, 30), 1, 4, 5);
  // Six pixels in two rows for 50 requested pieces: the surplus pieces must neither fail nor leave
  // a row out.
  const Rect destRect(0, 0, 3, 2);
  KWImageBuffer expected = FilledBuffer(destRect, 1, 4, 0xee);
  ResampleOnce(1, expected, source, format, source.rect, destRect, kResampleCubic);
  KWImageBuffer actual = FilledBuffer(destRect, 1, 4, 0xee);
  KWResult result(-1);
  ImageResize::ScaleBuffer(result, actual, source, 1, format, source.rect, destRect, kResampleCubic, 50);
  EXPECT_EQ(result.Code(), KWResult::kDone);
  EXPECT_TRUE(SameBytes(actual, expected));
}

TEST(ScaleBufferTest, DestinationBeyondDestRectIsWrittenByTheSameMapping) {
  const PixelFormat format = PixelFormat::RGB();
  const KWImageBuffer source = NoiseBuffer(Rect(0, 0, 120, 80), 2, 3, 8);
  // The buffer extends past destRect on all four sides. destRect sets the scale, 120 / 50 = 2.4
  // across, and does not clip: x = 60 maps to about 144, beyond the source's right edge at 120.
  const Rect buffer(-5, -5, 65, 45), destRect(0, 0, 50, 30);
  KWImageBuffer expected = FilledBuffer(buffer, 2, 3, 0);
  ResampleOnce(2, expected, source, format, source.rect, destRect, kResampleLinear);
  KWImageBuffer actual = FilledBuffer(buffer, 2, 3, 0);
  KWResult result(-1);
  ImageResize::ScaleBuffer(result, actual, source, 2, format, source.rect, destRect, kResampleLinear, 6);
  EXPECT_EQ(result.Code(), KWResult::kDone);
  EXPECT_TRUE(SameBytes(actual, expected));
}

// Both rectangles are 20 x 20, so no scaling takes place, and their offset is ignored. Destination
// pixel (10, 10) receives source pixel (10, 10), not (30, 30) as the mapping between the
// rectangles would suggest.
TEST(ScaleBufferTest, EqualSizesCopyAtTheSameCoordinates) {
  const PixelFormat format = PixelFormat::RGB();
  const KWImageBuffer source = NoiseBuffer(Rect(0, 0, 40, 40), 1, 3, 2);
  KWImageBuffer destination = FilledBuffer(Rect(10, 10, 30, 30), 1, 3, 0);
  KWResult result(-1);
  ImageResize::ScaleBuffer(result, destination, source, 1, format, Rect(20, 20, 40, 40), Rect(0, 0, 20, 20),
                           kResampleLinear, 4);
  EXPECT_EQ(result.Code(), KWResult::kDone);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) ASSERT_EQ(std::memcmp(destination.ByteAddress(x, y), source.ByteAddress(x, y), 3), 0);
}

TEST(ScaleBufferTest, UnsupportedSampleSizeFailsWithoutWriting) {
  const KWImageBuffer source = NoiseBuffer(Rect(0, 0, 20, 20), 4, 3, 1);
  for (int bytesPerSample : {0, 4}) {
    // Allocated with four bytes per sample whatever size is passed to ScaleBuffer, so the buffer
    // is valid and the sample size argument alone causes the failure.
    KWImageBuffer destination = FilledBuffer(Rect(0, 0, 10, 10), 4, 3, 0x5a);
    const KWImageBuffer untouched = FilledBuffer(Rect(0, 0, 10, 10), 4, 3, 0x5a);
    KWResult result;
    ImageResize::ScaleBuffer(result, destination, source, bytesPerSample, PixelFormat::RGB(), source.rect,
                             destination.rect, kResampleLinear, 4);
    EXPECT_EQ(result.Code(), KWResult::kFailed);
    EXPECT_TRUE(SameBytes(destination, untouched));
  }
}

TEST(ScaleBufferTest, EmptyDestinationIsDone) {
  const KWImageBuffer source = NoiseBuffer(Rect(0, 0, 20, 20), 1, 3, 1);
  // The buffer has no width while destRect is a valid 5 x 5, so it is the buffer that leaves
  // nothing to write. The result starts at -1, so kDone has to be set by the call.
  KWImageBuffer destination(Rect(0, 0, 0, 10), 1, 3);
  KWResult result(-1);
  ImageResize::ScaleBuffer(result, destination, source, 1, PixelFormat::RGB(), source.rect, Rect(0, 0, 5, 5),
                           kResampleLinear, 4);
  EXPECT_EQ(result.Code(), KWResult::kDone);
}

TEST(ScaleBufferTest, TilesOutOfMemoryGiveMinus108) {
  // Both buffers are allocated before the fault takes effect; the source's 1200 * 800 * 3 bytes
  // would otherwise fail themselves. The result is checked after the fault's scope ends.
  const KWImageBuffer source = NoiseBuffer(Rect(0, 0, 1200, 800), 1, 3, 4);
  KWImageBuffer destination = FilledBuffer(Rect(0, 0, 600, 400), 1, 3, 0);
  KWResult result;
  {
    // Every pass's working arrays exceed 4 KiB here; the job's own bookkeeping does not.
    ScopedAllocationFault fault(AllocationFault::kFailEverywhere, 4096);
    ImageResize::ScaleBuffer(result, destination, source, 1, PixelFormat::RGB(), source.rect, destination.rect,
                             kResampleLinear, 4);
  }
  EXPECT_EQ(result.Code(), KWResult::kOutOfMemory);
}

TEST(MakeScaleTilesTest, OneViewPerBandOfWholeRowsTopToBottom) {
  const PixelFormat format = PixelFormat::RGB();
  const auto source = std::make_shared<Image<unsigned char>>(format, Rect(0, 0, 10, 10));
  struct Case { Rect destination; int pieces; std::vector<Rect> expected; };
  // Band edges are top + height * i / pieces in whole numbers, so neighbours share an edge and no
  // row is lost or written twice. The number of pieces is held between 1 and the height: 8 pieces
  // for two rows give 2 bands, and 0 pieces give 1.
  const Case cases[] = {
      // Heights 100 * i / 3: 33, 33, 34.
      {{0, 0, 200, 100}, 3, {{0, 0, 200, 33}, {0, 33, 200, 66}, {0, 66, 200, 100}}},
      {{-4, 10, 96, 110}, 4, {{-4, 10, 96, 35}, {-4, 35, 96, 60}, {-4, 60, 96, 85}, {-4, 85, 96, 110}}},
      {{5, 5, 105, 7}, 8, {{5, 5, 105, 6}, {5, 6, 105, 7}}},  // two rows high: fewer bands than asked
      {{0, 0, 0, 0}, 4, {}},                  // nothing to write
      {{0, 0, 7, 3}, 0, {{0, 0, 7, 3}}},      // at least one piece
  };
  for (const Case& c : cases) {
    const auto destination = std::make_shared<Image<unsigned char>>(format, c.destination);
    // Starts with five null entries; any left in place would make the size check fail.
    ImageResize::ScaleTileList<unsigned char> tiles(5);  // cleared first
    ImageResize::MakeScaleTiles<unsigned char>(tiles, destination, source, Rect(1, 2, 9, 8), Rect(0, 0, 30, 30),
                                               kResampleCubic, c.pieces);
    ASSERT_EQ(tiles.size(), c.expected.size()) << c.pieces << " pieces";
    for (size_t i = 0; i < tiles.size(); ++i) {
      const auto& tile = *tiles[i];
      EXPECT_EQ(tile.destination->GetRect(), c.expected[i]);
      // A tile's destination is a view without pixels of its own, so the destination image must
      // outlive the tiles. The address check shows that the view points into that image.
      EXPECT_FALSE(tile.destination->buffer.ownsPixels);
      EXPECT_EQ(tile.destination->PixelAddress(c.expected[i].left, c.expected[i].top),
                destination->PixelAddress(c.expected[i].left, c.expected[i].top));
      EXPECT_EQ(tile.source, source);
      // Each tile carries the full source and destination rectangles, not its own share. That
      // keeps the mapping identical in every band and avoids seams between them.
      EXPECT_EQ(tile.sourceRect, Rect(1, 2, 9, 8));
      EXPECT_EQ(tile.destRect, Rect(0, 0, 30, 30));
      EXPECT_EQ(tile.filter, kResampleCubic);
    }
  }
}

}  // namespace
