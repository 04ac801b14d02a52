/*
 * Checks the helpers that cut, pack and convert pixel blocks, working on memory in this process
 * with no adapter, link or peer. Blocks are filled from a formula of absolute position, so a pixel
 * that lands in the wrong place shows up as a wrong value. The tests follow a block's way: it is
 * cut into tiles, sized for the wire, copied in or out of a payload and then converted to another
 * depth or colour model. Refusals are tested next to the successes, often with a payload one byte
 * too short.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/remote/pixel_blocks.h"

using namespace remote_pixels;

namespace {

// Sample value of (x, y, channel) in the generated pictures.
unsigned char Sample8(int x, int y, int c) { return static_cast<unsigned char>(x * 7 + y * 13 + c * 31); }

// Neighbours differ by 7 across, 13 down and 31 between channels, wrapping at 256, so a block
// shifted by one pixel, row or channel does not match.
void Fill8(KWImageBuffer& b) {
  for (int y = b.rect.top; y < b.rect.bottom; ++y)
    for (int x = b.rect.left; x < b.rect.right; ++x)
      for (int c = 0; c < b.channels; ++c) b.ByteAddress(x, y)[c] = Sample8(x, y, c);
}

TEST(HostTilesTest, TwelveHundredByEightHundredIsSixTilesBottomRowFirst) {
  const std::vector<Rect> expected = {
      {0, 300, 500, 800}, {500, 300, 1000, 800}, {1000, 300, 1200, 800},
      {0, 0, 500, 300},   {500, 0, 1000, 300},   {1000, 0, 1200, 300},
  };
  EXPECT_EQ(HostTiles(Rect(0, 0, 1200, 800)), expected);
  // Exactly 500 x 500 stays one tile, and the tile keeps the rectangle's own origin instead of
  // starting at zero.
  EXPECT_EQ(HostTiles(Rect(10, 20, 510, 520)), (std::vector<Rect>{{10, 20, 510, 520}}));
  EXPECT_TRUE(HostTiles(Rect()).empty());
}

TEST(WireBytesTest, RowsRoundUpToFourBytes) {
  struct Case {
    int width, bytesPerSample, channels;
    int64_t row;
  };
  // Five RGB pixels take 15 bytes and round up to 16; three at 16 bits take 18 and round up to 20.
  // A row of 4000 is already a multiple of four and stays, and zero width gives zero.
  const Case cases[] = {{1, 1, 3, 4}, {5, 1, 3, 16}, {3, 2, 3, 20}, {500, 2, 4, 4000}, {7, 1, 1, 8}, {0, 1, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(WireRowBytes(c.width, c.bytesPerSample, c.channels), c.row) << c.width;
    EXPECT_EQ(WireBlockBytes(Rect(0, 0, c.width, 3), c.bytesPerSample, c.channels), c.row * 3);
  }
}

TEST(CopyTileTest, TileRowsUseTheWholeBlocksStride) {
  // A 700 x 4 block; the tile (500, 1)-(700, 3) travels with the block's
  // row bytes, its own pixels from offset 0.
  KWImageBuffer dst(Rect(0, 0, 700, 4), 1, 3);
  std::memset(dst.pixels, 0, size_t(dst.rowBytes) * 4);
  const Rect tile(500, 1, 700, 3);
  std::vector<unsigned char> payload(size_t(dst.rowBytes) * 2, 0);
  // The second row starts a whole block stride after the first, although the tile fills just 200 x
  // 3 = 600 bytes of each.
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 200; ++x)
      for (int c = 0; c < 3; ++c) payload[size_t(r * dst.rowBytes + x * 3 + c)] = Sample8(500 + x, 1 + r, c);

  ASSERT_TRUE(CopyTileFromPayload(payload.data(), payload.size(), tile, dst));
  // Stepping by 33 visits columns on both sides of x = 500, and rows 0 and 3 lie outside the tile,
  // so stray writes would show as non-zero samples.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 700; x += 33) {
      const bool inside = tile.Contains(Point{x, y});
      EXPECT_EQ(dst.ByteAddress(x, y)[1], inside ? Sample8(x, y, 1) : 0) << x << "," << y;
    }
}

TEST(CopyTileTest, APayloadTooShortForTheTileIsRefusedUntouched) {
  KWImageBuffer dst(Rect(0, 0, 8, 4), 2, 1);
  std::memset(dst.pixels, 0x11, size_t(dst.rowBytes) * 4);
  const Rect tile(0, 0, 8, 4);
  // The last row needs just its own 8 x 2 = 16 bytes. Three strides and 15 bytes therefore miss by
  // one.
  std::vector<unsigned char> payload(size_t(dst.rowBytes) * 3 + 15, 0xEE);  // one byte short
  EXPECT_FALSE(CopyTileFromPayload(payload.data(), payload.size(), tile, dst));
  // The length is checked before anything is copied, so the first pixel still has its old value.
  EXPECT_EQ(dst.ByteAddress(0, 0)[0], 0x11);
  payload.push_back(0xEE);
  EXPECT_TRUE(CopyTileFromPayload(payload.data(), payload.size(), tile, dst));
  EXPECT_EQ(dst.ByteAddress(7, 3)[1], 0xEE);
}

TEST(PackBlockTest, AViewPacksAtWireStrideAndUnpacksBack) {
  KWImageBuffer whole(Rect(0, 0, 40, 10), 1, 3);
  Fill8(whole);
  // The view points into the larger block and steps by that block's 40-pixel rows. Packing has to
  // close the gap: 5 x 3 = 15 bytes, padded to 16.
  const KWImageBuffer view = whole.View(Rect(5, 2, 10, 6));  // rowBytes of the whole block
  const size_t bytes = size_t(WireBlockBytes(view.rect, 1, 3));
  ASSERT_EQ(bytes, 16u * 4u);
  std::vector<unsigned char> payload(bytes, 0);
  ASSERT_TRUE(PackBlock(view, payload.data(), payload.size()));
  // The offset is 30. Counted from the view's corner (5, 2), row 1 and pixel 4 are the picture's
  // (9, 3).
  EXPECT_EQ(payload[16 + 3 * 4 + 2], Sample8(9, 3, 2));  // row 1, pixel 4, channel 2

  KWImageBuffer back(view.rect, 1, 3);
  ASSERT_TRUE(UnpackBlock(payload.data(), payload.size(), back));
  // Compares the 15 pixel bytes of each row and leaves out the padding byte.
  for (int y = 2; y < 6; ++y)
    EXPECT_EQ(std::memcmp(back.ByteAddress(5, y), whole.ByteAddress(5, y), 15), 0) << y;
  EXPECT_FALSE(PackBlock(view, payload.data(), payload.size() - 1));
  EXPECT_FALSE(UnpackBlock(payload.data(), payload.size() - 1, back));
}

TEST(EightBitBlockTest, SharesAnEightBitSourceAndConvertsSixteenBitOnce) {
  auto eight = std::make_shared<KWImageBuffer>(Rect(0, 0, 3, 2), 1, 3);
  // Compares the pointers: a source that already has 8 bits is handed back itself, not a copy.
  EXPECT_EQ(EightBitBlock(eight, PixelFormat::RGB()), eight);

  auto sixteen = std::make_shared<KWImageBuffer>(Rect(4, 4, 7, 5), 2, 4);
  // Full scale is 32768, not 65535. 16384 gives 4194304 >> 15 = 128, while 127 and 128 both round
  // to 1. 40000 lies above full scale, would give 311 and is clamped to 255.
  const unsigned short values[] = {0, 32768, 16384, 128, 127, 40000};
  auto* samples = reinterpret_cast<unsigned short*>(sixteen->ByteAddress(4, 4));
  for (int i = 0; i < 12; ++i) samples[i] = values[i % 6];
  const auto converted = EightBitBlock(sixteen, PixelFormat::RGBA());
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->bytesPerSample, 1);
  EXPECT_EQ(converted->rect, sixteen->rect);
  const unsigned char expected[] = {0, 255, 128, 1, 1, 255};  // (v x 255 + 16384) >> 15, clamped
  for (int i = 0; i < 12; ++i) EXPECT_EQ(converted->ByteAddress(4, 4)[i], expected[i % 6]) << i;

  // An unsupported depth and a missing source both give an empty pointer, which the caller has to
  // check for.
  auto fourBytes = std::make_shared<KWImageBuffer>(Rect(0, 0, 2, 2), 4, 1);
  EXPECT_FALSE(EightBitBlock(fourBytes, PixelFormat::OneChannel()));
  EXPECT_FALSE(EightBitBlock(nullptr, PixelFormat::RGB()));
}

TEST(ConvertLocallyTest, GrayAndRgbWithoutTheHost) {
  struct Case {
    PixelFormat from;
    PixelFormat to;
    std::vector<unsigned char> in;
    std::vector<unsigned char> out;
  };
  const PixelFormat gray(kColorModelGray, 1, false, 1, 1);
  const PixelFormat grayAlphaFirst(kColorModelGray, 1, true, 1, 0);
  const PixelFormat rgbaFirst(kColorModelRGB, 3, true, 1, 0);
  // Gray is the largest of the three colour samples, not a weighted mean: 10, 200, 30 gives 200.
  // Alpha takes no part, so the 250 in the second and third rows is ignored. The other way, gray
  // is repeated in all three channels.
  const Case cases[] = {
      {PixelFormat::RGB(), gray, {10, 200, 30}, {200}},
      {PixelFormat::RGBA(), gray, {10, 20, 30, 250}, {30}},
      {rgbaFirst, gray, {250, 10, 20, 5}, {20}},  // alpha first is skipped
      {gray, PixelFormat::RGB(), {77}, {77, 77, 77}},
      {grayAlphaFirst, PixelFormat::RGB(), {9, 77}, {77, 77, 77}},
  };
  for (const Case& c : cases) {
    // Two equal pixels starting at (3, 3) show that the conversion goes on past the first pixel
    // and respects the origin.
    Image<unsigned char> source(c.from, Rect(3, 3, 5, 4));
    for (int x = 3; x < 5; ++x) std::memcpy(source.PixelAddress(x, 3), c.in.data(), c.in.size());
    Image<unsigned char> converted(ConversionTarget(c.to), source.GetRect());
    ASSERT_TRUE(ConvertLocally(source, converted));
    for (int x = 3; x < 5; ++x)
      EXPECT_EQ(std::vector<unsigned char>(converted.PixelAddress(x, 3), converted.PixelAddress(x, 3) + c.out.size()),
                c.out);
  }
}

TEST(ConvertLocallyTest, OtherPairsAreLeftToTheHost) {
  // Even a pair of equal formats is declined, so a false result means that nothing was converted
  // here, not that an error occurred.
  const PixelFormat pairs[][2] = {
      {PixelFormat::RGB(), PixelFormat::RGB()},
      {PixelFormat(kColorModelCMYK, 4, false, 1, 1), PixelFormat::RGB()},
      {PixelFormat::RGB(), PixelFormat(kColorModelLab, 3, false, 1, 1)},
  };
  for (const auto& pair : pairs) {
    const Image<unsigned char> source(pair[0], Rect(0, 0, 2, 2));
    Image<unsigned char> converted(ConversionTarget(pair[1]), source.GetRect());
    EXPECT_FALSE(ConvertLocally(source, converted));
  }
  // The target drops alpha, so RGBA becomes three plain channels, and the images made for a
  // conversion have to be sized by this format.
  EXPECT_EQ(ConversionTarget(PixelFormat::RGBA()).totalChannels, 3);
  EXPECT_FALSE(ConversionTarget(PixelFormat::RGBA()).hasAlpha);
}

}  // namespace
