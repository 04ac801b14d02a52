/*
 * Checks the pixel containers on which the image code rests: row layout and addressing, copies
 * between formats, fixed-point sampling, iteration with progress, and the merging of result codes.
 * Images are addressed in document coordinates, so many tests use rectangles away from the origin
 * to expose code that assumes (0, 0). Iterators follow a Begin, IsValid, Next loop and report to a
 * sink, which RecordingSink stores for inspection. ProgressRange passes its values on to another
 * sink, so ranges can be nested.
 */
#include "image/image.h"
#include "image/kw_result.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ImageBufferTest, RowsArePaddedToFourBytes) {
  struct Case { int width, bytesPerSample, channels, rowBytes; };
  // rowBytes is width * bytesPerSample * channels rounded up to a multiple of 4: 3 * 2 * 3 = 18
  // becomes 20. The strides count samples, not bytes, so that row has a rowStride of 20 / 2 = 10.
  const Case cases[] = {{3, 1, 3, 12}, {3, 2, 3, 20}, {5, 1, 1, 8}, {5, 4, 1, 20}, {4, 1, 4, 16}};
  for (const Case& c : cases) {
    KWImageBuffer b(Rect(0, 0, c.width, 2), c.bytesPerSample, c.channels);
    EXPECT_EQ(b.rowBytes, c.rowBytes);
    EXPECT_EQ(b.pixelStride, c.channels);
    EXPECT_EQ(b.rowStride, c.rowBytes / c.bytesPerSample);
    EXPECT_TRUE(b.ownsPixels);
  }
}

TEST(ImageBufferTest, AddressesInDocumentCoordinates) {
  Image<unsigned char> image(PixelFormat::RGB(), Rect(100, 50, 110, 60));
  EXPECT_EQ(image.PixelAddress(100, 50), reinterpret_cast<unsigned char*>(image.buffer.pixels));
  // One pixel right and one row down is 3 + 32 = 35 samples, because the 30 bytes of a row are
  // padded to 32.
  EXPECT_EQ(image.PixelAddress(101, 51) - image.PixelAddress(100, 50),
            image.pixelStride + image.rowStride);
  // A view keeps the coordinates of its parent, so (105, 56) names the same memory in both. It
  // does not own the pixels, so the parent must outlive it.
  auto view = Image<unsigned char>::ViewOf(image, Rect(104, 55, 106, 57));
  EXPECT_FALSE(view->buffer.ownsPixels);
  EXPECT_EQ(view->PixelAddress(105, 56), image.PixelAddress(105, 56));
}

TEST(ImageBufferTest, CopyRectClipsToBoth) {
  KWImageBuffer dst(Rect(0, 0, 4, 4), 1, 1), src(Rect(2, 2, 6, 6), 1, 1);
  for (int y = 0; y < 4; ++y) std::fill_n(dst.ByteAddress(0, y), 4, 0);
  for (int y = 2; y < 6; ++y) std::fill_n(src.ByteAddress(2, y), 4, 7);
  // The requested area is larger than both buffers. What is copied is the overlap of all three
  // rectangles, x and y from 2 to 3.
  dst.CopyRect(Rect(0, 0, 10, 10), src);
  EXPECT_EQ(*dst.ByteAddress(1, 1), 0);
  EXPECT_EQ(*dst.ByteAddress(2, 2), 7);
  EXPECT_EQ(*dst.ByteAddress(3, 3), 7);
}

template <typename T>
void FillPattern(Image<T>& image) {
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.totalChannels; ++c)
        image.PixelAddress(x, y)[c] = T((x * 7 + y * 13 + c * 3) & 0xff);
}

// The two formats differ just in the last argument: 0 puts alpha before the colour samples, 1 puts
// it after them.
const PixelFormat kAlphaFirst(kColorModelRGB, 3, true, 1, 0);
const PixelFormat kAlphaLast(kColorModelRGB, 3, true, 1, 1);

// A plain copy of the four bytes would put alpha into the first colour sample. The samples 200, 1,
// 2, 3 have to arrive as 1, 2, 3, 200.
TEST(ImageCopyTest, AlphaPositionIsConverted) {
  Image<unsigned char> src(kAlphaFirst, Rect(0, 0, 2, 1)), dst(kAlphaLast, Rect(0, 0, 2, 1));
  const unsigned char first[4] = {200, 1, 2, 3};
  std::copy(first, first + 4, src.PixelAddress(0, 0));
  std::copy(first, first + 4, src.PixelAddress(1, 0));
  dst.CopyFrom(src);
  const unsigned char* d = dst.PixelAddress(0, 0);
  EXPECT_EQ(std::vector<int>(d, d + 4), (std::vector<int>{1, 2, 3, 200}));
}

// When the formats differ in having alpha, or in the fourth format argument, the colour samples
// are copied and the destination's alpha keeps its value.
TEST(ImageCopyTest, DifferentLayoutsCopyColourOnly) {
  struct Case { PixelFormat src, dst; };
  const PixelFormat premultiplied(kColorModelRGB, 3, true, 0, 1);
  const Case cases[] = {{kAlphaLast, PixelFormat::RGB()},
                        {PixelFormat::RGB(), kAlphaLast},
                        {kAlphaLast, premultiplied}};
  for (const Case& c : cases) {
    Image<unsigned short> src(c.src, Rect(0, 0, 3, 2)), dst(c.dst, Rect(0, 0, 3, 2));
    FillPattern(src);
    Pixel<unsigned short> marker(dst.format);
    // 999 lies above the pattern's maximum of 255, so an alpha of 999 after the copy cannot have
    // come from the source.
    marker.Fill(999);
    dst.FillRect(marker, dst.GetRect());
    dst.CopyFrom(src);
    for (int x = 0; x < 3; ++x) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(dst.PixelAddress(x, 1)[k], src.PixelAddress(x, 1)[k]);
      if (dst.format.hasAlpha) {
        EXPECT_EQ(dst.PixelAddress(x, 1)[3], 999) << "alpha left as it was";
      }
    }
  }
}

// kColorModelNone matches RGB if the channel counts agree, whereas Lab with the same counts does
// not. The alpha position is left out of the comparison, since CopyFrom can convert it.
TEST(ImageCopyTest, OneChannelModelCountsAsSameLayout) {
  const PixelFormat none(kColorModelNone, 3, false, 1, 1);
  EXPECT_TRUE(PixelFormat::SameLayout(PixelFormat::RGB(), none));
  EXPECT_FALSE(PixelFormat::SameLayout(PixelFormat::RGB(), PixelFormat(kColorModelLab, 3, false, 1, 1)));
  EXPECT_FALSE(PixelFormat::SameLayout(kAlphaLast, PixelFormat(kColorModelRGB, 3, true, 0, 1)));
  EXPECT_TRUE(PixelFormat::SameLayout(kAlphaLast, kAlphaFirst));
}

TEST(ImageCopyTest, CopiesOnlyTheOverlap) {
  Image<unsigned char> src(PixelFormat::RGB(), Rect(5, 5, 15, 15)), dst(PixelFormat::RGB(), Rect(0, 0, 10, 10));
  FillPattern(src);
  Pixel<unsigned char> zero(dst.format);
  zero.Fill(0);
  dst.FillRect(zero, dst.GetRect());
  // Pixel (9, 9) lies in the overlap of the two images and is 180 in the source's first channel,
  // so it would change here if the given rectangle were ignored.
  dst.CopyFrom(src, Rect(20, 20, 30, 30));  // misses the source: nothing
  EXPECT_EQ(dst.PixelAddress(9, 9)[0], 0);
  dst.CopyFrom(src);
  EXPECT_EQ(dst.PixelAddress(4, 4)[0], 0);
  EXPECT_EQ(dst.PixelAddress(9, 9)[1], src.PixelAddress(9, 9)[1]);
}

TEST(PixelTest, FillSetColorAndCopy) {
  Pixel<unsigned char> p(kAlphaFirst);
  p.Fill(9);
  // SetColor writes the colour samples and leaves alpha alone. With alpha first these are samples
  // 1 to 3, and sample 0 keeps the 9 from Fill.
  p.SetColor(200);
  EXPECT_EQ(*p.Alpha(), 9);
  EXPECT_EQ(p[1], 200);
  EXPECT_EQ(p[3], 200);
  Pixel<unsigned char> copy = p;
  copy.Fill(1);
  EXPECT_EQ(p[0], 9) << "a copied free-standing value has its own samples";
  EXPECT_EQ(PixelFormat(kAlphaFirst).totalChannels, 4);
}

TEST(SingleChannelImageTest, FillWritesOnlyTheArea) {
  SingleChannelImage<unsigned short> mask(Rect(0, 0, 5, 4));
  mask.Fill(0, mask.GetRect());
  // Right and bottom are exclusive, so this rectangle covers x = 1 to 3 in row 2.
  mask.Fill(32768, Rect(1, 2, 4, 3));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(mask.At(x, y), (y == 2 && x >= 1 && x < 4) ? 32768 : 0);
  // Get accepts positions outside the rectangle and returns outsideValue for them, which is 0
  // until it is set. Column 5 is the first one past the right edge.
  EXPECT_EQ(mask.Get(-1, 0), 0);
  mask.outsideValue = 5;
  EXPECT_EQ(mask.Get(5, 0), 5);
}

TEST(SampleBilinearFixedTest, CornersEdgesAndMidpoints) {
  Image<unsigned short> tex(PixelFormat::RGB(), Rect(10, 20, 12, 22));
  const unsigned short values[2][2] = {{0, 1000}, {2000, 32768}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) std::fill_n(tex.PixelAddress(10 + x, 20 + y), 3, values[y][x]);
  Pixel<unsigned short> out(tex.format);
  auto sample = [&](double x, double y) {
    // Positions are 16.16 fixed point in document coordinates: 10.5 becomes 10.5 * 65536 = 688128.
    // Whole numbers fall exactly on a pixel, so (10, 20) returns that pixel unmixed.
    const int32_t pos[2] = {int32_t(x * 65536), int32_t(y * 65536)};
    tex.SampleBilinearFixed(pos, out);
    return int(out[0]);
  };
  EXPECT_EQ(sample(10, 20), 0);
  EXPECT_EQ(sample(10.5, 20), 500);
  EXPECT_EQ(sample(10, 20.5), 1000);
  // Halfway in both directions the four pixels weigh the same: 35768 / 4 = 8942.
  EXPECT_EQ(sample(10.5, 20.5), (0 + 1000 + 2000 + 32768) / 4);
  EXPECT_EQ(sample(50, 20), sample(11.99923, 20)) << "beyond the right edge reads the last column";
  // On the last row only the pixel and its right neighbour count.
  EXPECT_EQ(sample(10.5, 21.5), (2000 + 32768) / 2);
}

// Stores the reports in order, so a test can check how many were made as well as their values.
class RecordingSink : public ProgressUpdateSink {
 public:
  void SetProgress(double f) override { reports.push_back(f); }
  std::vector<double> reports;
};

TEST(IteratorTest, RowMajorProgressAndRowStarts) {
  Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 8, 8));
  RecordingSink sink;
  Image<unsigned char>::LeftToRightTopToBottomIterator it(image);
  std::vector<bool> rowStarts;
  int visited = 0;
  // The last two arguments are the start and end of the progress, not a start and a length. After
  // the first of two rows the report is 0.2 + 0.4 * 3 / 6 = 0.4, and after the second it is 0.6.
  for (it.BeginRect(Rect(2, 3, 5, 5), &sink, 0.2, 0.6); it.IsValid(); it.Next()) {
    rowStarts.push_back(it.IsRowStart());
    // The iterator's pixel points into the image instead of holding a copy, so writing through it
    // changes the image.
    EXPECT_EQ(it.pixel.data, image.PixelAddress(it.X(), it.Y()));
    ++visited;
  }
  EXPECT_EQ(visited, 6);
  EXPECT_EQ(rowStarts, (std::vector<bool>{true, false, false, true, false, false}));
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_DOUBLE_EQ(sink.reports[0], 0.4);
  EXPECT_DOUBLE_EQ(sink.reports[1], 0.6);
}

TEST(IteratorTest, ColumnMajorReportsPerColumn) {
  Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 3, 2));
  RecordingSink sink;
  Image<unsigned char>::TopToBottomLeftToRightIterator it(image);
  std::vector<std::pair<int, int>> order;
  // Reports follow the inner run, here a column of two pixels, so the three columns give 2/6, 4/6
  // and 1.
  for (it.Begin(&sink, 0, 1); it.IsValid(); it.Next()) order.emplace_back(it.X(), it.Y());
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
  ASSERT_EQ(sink.reports.size(), 3u);
  EXPECT_DOUBLE_EQ(sink.reports[0], 2.0 / 6);
  EXPECT_DOUBLE_EQ(sink.reports[2], 1.0);
}

// An empty area must be invalid straight after Begin, because the usual loop tests IsValid before
// its first access. Zero width, a default Rect and a zero-sized Rect away from the origin are
// covered, and none of them may report progress.
TEST(IteratorTest, EmptyAreaIsInvalidAtOnce) {
  Image<unsigned short> image(PixelFormat::RGB(), Rect(0, 0, 3, 3));
  RecordingSink sink;
  Image<unsigned short>::LeftToRightTopToBottomIterator it(image);
  it.BeginRect(Rect(1, 1, 1, 3), &sink, 0, 1);
  EXPECT_FALSE(it.IsValid());
  SingleChannelImage<float> field(Rect(0, 0, 3, 3));
  SingleChannelImage<float>::LeftToRightTopToBottomIterator fit(field);
  fit.BeginRect(Rect(), &sink, 0, 1);
  EXPECT_FALSE(fit.IsValid());
  RectIteratorLeftToRightTopToBottom rit;
  rit.BeginRect(Rect(2, 2, 2, 2), &sink, 0, 1);
  EXPECT_FALSE(rit.IsValid());
  EXPECT_TRUE(sink.reports.empty());
}

TEST(IteratorTest, SingleChannelAndRectIteratorsReachTheEnd) {
  // Five columns and three rows from (-2, -2) make 15 samples, so the last one, at (2, 0),
  // receives 14. Negative coordinates show that the iterator starts from the rectangle's corner.
  SingleChannelImage<unsigned char> field(Rect(-2, -2, 3, 1));
  RecordingSink sink;
  int n = 0;
  SingleChannelImage<unsigned char>::LeftToRightTopToBottomIterator it(field);
  for (it.Begin(&sink, 0, 1); it.IsValid(); it.Next()) it.Sample() = (unsigned char)(n++);
  EXPECT_EQ(n, 15);
  EXPECT_EQ(field.At(2, 0), 14);
  EXPECT_DOUBLE_EQ(sink.reports.back(), 1.0);

  RectIteratorLeftToRightTopToBottom rit;
  RecordingSink rsink;
  int points = 0;
  for (rit.BeginRect(Rect(0, 0, 4, 3), &rsink, 0.5, 1.0); rit.IsValid(); rit.Next()) ++points;
  EXPECT_EQ(points, 12);
  EXPECT_EQ(rsink.reports.size(), 3u);
  EXPECT_DOUBLE_EQ(rsink.reports.back(), 1.0);
}

TEST(ProgressRangeTest, NestedRangesCompose) {
  RecordingSink root;
  ProgressRange outer(&root, 0.5, 1.0);
  outer.SetProgress(0.5);
  // Each range maps 0..1 onto its own part of its parent. The inner 1.0 becomes 0.5 in the outer
  // range, and that becomes 0.5 + 0.5 * 0.5 = 0.75 at the root.
  ProgressRange inner(&outer, 0.0, 0.5);
  inner.SetProgress(1.0);
  EXPECT_EQ(root.reports, (std::vector<double>{0.75, 0.75}));
}

TEST(KWResultTest, FromStatus) {
  struct Case { int status, code; };
  // The codes 0, 1, -1 and -108 pass through unchanged, -128 becomes 1 and -12100 becomes -108.
  // The remaining values, even a positive one such as 5, become -1.
  const Case cases[] = {{0, 0}, {1, 1}, {-1, -1}, {-108, -108}, {-128, 1}, {-12100, -108}, {5, -1}, {-2, -1}};
  for (const Case& c : cases) EXPECT_EQ(KWResult(c.status).Code(), c.code) << c.status;
}

TEST(KWResultTest, ReduceOrders) {
  struct Case { std::vector<int> results; int reduced, byPriority; };
  // In the plain reduction the last nonzero result decides and 1 turns into -1, so the order
  // matters: -108 then -1 gives -1, the reverse gives -108. By priority, -108 outranks the others
  // wherever it appears, and 1 is kept as 1.
  const Case cases[] = {
      {{0, -108, -1}, -1, -108}, {{-1, -108}, -108, -108}, {{0, 1}, -1, 1},
      {{0, 0}, 0, 0},            {{1, 0, 1}, -1, 1},       {{-108, 1, 0}, -1, -108},
  };
  for (const Case& c : cases) {
    // Both start from a default KWResult and take the results in one by one, so each step sees
    // just the value so far and the new code.
    KWResult plain, priority;
    for (int r : c.results) {
      ReduceResult(plain, r);
      ReduceResultByPriority(priority, r);
    }
    EXPECT_EQ(plain.Code(), c.reduced);
    EXPECT_EQ(priority.Code(), c.byPriority);
  }
}

}  // namespace
