/*
 * Exercises CopyMaskBuffer on small buffers with known contents. The usual pattern is to fill a
 * source with one value and the destination with a sentinel, copy, and read samples back, which
 * shows both what was converted and what had to stay untouched. Full scale is 255 in one byte and
 * 32768 in two, and the expected numbers follow from scaling between them.
 */
#include "params/mask_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Two-byte samples go through memcpy, which needs no alignment of the byte pointer and breaks no
// aliasing rule.
int Sample(const KWImageBuffer& b, int x, int y, int c = 0) {
  const unsigned char* p = b.ByteAddress(x, y) + c * b.bytesPerSample;
  if (b.bytesPerSample == 1) return *p;
  unsigned short v;
  std::memcpy(&v, p, 2);
  return v;
}

// Covers the buffer's own rect, right and bottom excluded. Any depth other than 1 takes the
// two-byte path, so a four-byte sample gets only its first two bytes written.
void Fill(KWImageBuffer& b, int value) {
  for (int y = b.rect.top; y < b.rect.bottom; ++y)
    for (int x = b.rect.left; x < b.rect.right; ++x)
      for (int c = 0; c < b.channels; ++c) {
        unsigned char* p = b.ByteAddress(x, y) + c * b.bytesPerSample;
        if (b.bytesPerSample == 1) {
          *p = static_cast<unsigned char>(value);
        } else {
          const unsigned short v = static_cast<unsigned short>(value);
          std::memcpy(p, &v, 2);
        }
      }
}

std::shared_ptr<KWImageBuffer> Source(const Rect& r, int bytesPerSample, int value,
                                      int channels = 1) {
  auto b = std::make_shared<KWImageBuffer>(r, bytesPerSample, channels);
  Fill(*b, value);
  return b;
}

// Differs from each converted value expected in these tests, so an untouched sample cannot pass
// for a written one.
constexpr int kSentinel = 77;

// Every depth pair; the 8-bit sources are one 4-byte row wide, so a copy
// that read a 16-bit row's worth from them would run off the block.
TEST(CopyMaskBufferTest, ConvertsBetweenDepths) {
  struct Case { int sourceDepth, destinationDepth, value, expected; };
  // Conversion rounds: 128 becomes (128 * 32768 + 127) / 255 = 16448, and 16384 scales to 127.5,
  // which gives 128. 40000 lies above full scale and is held at 255.
  const Case cases[] = {
      {1, 1, 200, 200},     {1, 2, 255, 32768},   {1, 2, 128, 16448},  {1, 2, 0, 0},
      {2, 1, 32768, 255},   {2, 1, 16384, 128},   {2, 1, 40000, 255},  {2, 1, 0, 0},
      {2, 2, 12345, 12345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceDepth << " -> " << c.destinationDepth << ", "
                                    << c.value);
    const Rect rect(10, 20, 14, 23);
    auto source = Source(rect, c.sourceDepth, c.value);
    KWImageBuffer destination(rect, c.destinationDepth, 1);
    Fill(destination, kSentinel);
    EXPECT_EQ(CopyMaskBuffer(PixelFormat::OneChannel(), source, destination).Code(), 0);
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) EXPECT_EQ(Sample(destination, x, y), c.expected);
  }
}

TEST(CopyMaskBufferTest, CopiesOnlyTheOverlap) {
  for (int depth : {1, 2}) {
    auto source = Source(Rect(2, 1, 6, 4), 1, 255);
    KWImageBuffer destination(Rect(0, 0, 4, 3), depth, 1);
    Fill(destination, kSentinel);
    CopyMaskBuffer(PixelFormat::OneChannel(), source, destination);
    const int full = depth == 1 ? 255 : 32768;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        // Source columns 2 to 5 and rows 1 to 3 meet destination columns 0 to 3 and rows 0 to 2 in
        // columns 2 to 3 and rows 1 to 2.
        const bool inside = x >= 2 && y >= 1;
        EXPECT_EQ(Sample(destination, x, y), inside ? full : kSentinel) << x << "," << y;
      }
  }
}

TEST(CopyMaskBufferTest, WritesOnlyTheSamplesBothPixelsHold) {
  auto source = Source(Rect(0, 0, 4, 2), 2, 32768, 1);
  KWImageBuffer destination(Rect(0, 0, 4, 2), 1, 2);
  Fill(destination, kSentinel);
  CopyMaskBuffer(PixelFormat::OneChannel(), source, destination);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(Sample(destination, x, 1, 0), 255);
    // The source pixel has no second sample, so the destination's second one keeps its old value.
    EXPECT_EQ(Sample(destination, x, 1, 1), kSentinel);
  }

  // A two-sample source into a one-sample destination takes the first.
  auto wide = std::make_shared<KWImageBuffer>(Rect(0, 0, 4, 2), 1, 2);
  Fill(*wide, 9);
  KWImageBuffer narrow(Rect(0, 0, 4, 2), 2, 1);
  Fill(narrow, kSentinel);
  CopyMaskBuffer(PixelFormat::OneChannel(), wide, narrow);
  // 9 * 32768 + 127 is 295039, and the integer division by 255 gives 1157.
  EXPECT_EQ(Sample(narrow, 3, 1), (9 * 32768 + 127) / 255);
}

TEST(CopyMaskBufferTest, CopiesNothingItCannotConvert) {
  KWImageBuffer destination(Rect(0, 0, 4, 2), 1, 1);
  Fill(destination, kSentinel);
  // In each case the result code is still 0, so a caller cannot tell from it that nothing was
  // copied.
  struct Case { const char* name; std::shared_ptr<KWImageBuffer> source; };
  const Case cases[] = {
      {"no source", nullptr},
      {"float source", Source(Rect(0, 0, 4, 2), 4, 0)},
      {"disjoint", Source(Rect(10, 10, 14, 12), 1, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyMaskBuffer(PixelFormat::OneChannel(), c.source, destination).Code(), 0) << c.name;
    EXPECT_EQ(Sample(destination, 3, 1), kSentinel) << c.name;
  }
  KWImageBuffer floats(Rect(0, 0, 4, 2), 4, 1);
  // Clears both rows by hand, because Fill would set just two bytes of each four-byte sample.
  std::memset(floats.pixels, 0, size_t(floats.rowBytes) * 2);
  CopyMaskBuffer(PixelFormat::OneChannel(), Source(Rect(0, 0, 4, 2), 1, 255), floats);
  EXPECT_EQ(floats.pixels[0], 0);
}

TEST(CopyMaskBufferTest, ViewsAddressDocumentCoordinates) {
  KWImageBuffer whole(Rect(0, 0, 8, 8), 2, 1);
  Fill(whole, kSentinel);
  // The view writes into the pixels of whole and keeps its coordinates. Source and view meet at 4
  // to 5 on both axes, so only those pixels change.
  KWImageBuffer view = whole.View(Rect(4, 4, 8, 8));
  CopyMaskBuffer(PixelFormat::OneChannel(), Source(Rect(0, 0, 6, 6), 1, 255), view);
  EXPECT_EQ(Sample(whole, 5, 5), 32768);
  EXPECT_EQ(Sample(whole, 6, 6), kSentinel);  // outside the source
  EXPECT_EQ(Sample(whole, 3, 3), kSentinel);  // outside the view
}

}  // namespace
