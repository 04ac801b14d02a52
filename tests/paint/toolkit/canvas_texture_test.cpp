/*
 * Checks PrepareCanvasTexture, which scales a paper image into a one-channel canvas, and
 * FillCanvasTile, which repeats that canvas over a tile of 8-bit or 16-bit samples. The tests
 * build small papers or canvases in memory, run one or both calls, and compare sizes and samples
 * with values worked out by hand. The canvas is handed on as a shared pointer, and a null one is a
 * legal input to the fill. The tile tests rest on one formula: full x (value - minimum) / maximum,
 * truncated, with full 255 or 32768 and both levels taken from the whole canvas.
 */
#include <gtest/gtest.h>

#include <QtGlobal>

#include <cmath>
#include <limits>
#include <vector>

#include "paint/toolkit/canvas_texture.h"

namespace {

// Neighbours differ by 7 across and by 3 down, wrapping at 256, so the paper is the same on each
// run and is not symmetric in x and y.
std::shared_ptr<Image<unsigned char>> GreyPaper(int w, int h) {
  auto paper = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, false, 1, 1),
                                                       Rect(0, 0, w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) paper->PixelAddress(x, y)[0] = uchar((x * 7 + y * 3) & 0xFF);
  return paper;
}

// A one-channel canvas with the given rows.
std::shared_ptr<Image<unsigned char>> Canvas(const std::vector<std::vector<int>>& rows) {
  // The first row sets the width, so rows must not be empty and no row may be longer than the
  // first: its extra samples would be addressed outside the image.
  auto canvas = std::make_shared<Image<unsigned char>>(
      PixelFormat::OneChannel(), Rect(0, 0, int(rows[0].size()), int(rows.size())));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) canvas->PixelAddress(int(x), int(y))[0] = uchar(rows[y][x]);
  return canvas;
}

// The expected factors fit f x (1 + 2 x zoom) / scale, where f is the smaller of a quarter of the
// document's width and the paper's 1024, divided by 400 and not below 0.05. For 2000 x 1000 at
// zoom 0.25 and scale 2, f = 500 / 400 = 1.25, the factor is 1.25 x 1.5 / 2 = 0.9375, and the side
// is 1024 x 0.9375 = 960.
TEST(CanvasTextureTest, CanvasSizeFollowsDocumentZoomAndScale) {
  const auto paper = GreyPaper(1024, 1024);
  // A side loses its fraction: 1024 x 0.05 = 51.2 gives 51. A factor of 0 still leaves one pixel,
  // and the empty document in the last row takes the same floor as a tiny one.
  const struct { Rect document; double zoom, scale, factor; int side; } cases[] = {
      {{0, 0, 4000, 3000}, 0.0, 1.0, 2.5, 2560},
      {{0, 0, 4000, 3000}, 0.0, 4.0, 0.625, 640},
      {{0, 0, 200, 100}, 0.0, 1.0, 0.125, 128},     // D = 50 below the paper
      {{0, 0, 100, 100}, 0.0, 1.0, 0.0625, 64},
      {{0, 0, 40, 40}, 0.0, 1.0, 0.05, 51},         // f 0.025 raised to 0.05
      {{0, 0, 4000, 3000}, -0.5, 1.0, 0.0, 1},      // zoom -0.5: one pixel
      {{0, 0, 2000, 1000}, 0.25, 2.0, 0.9375, 960},
      {{0, 0, 0, 0}, 0.0, 1.0, 0.05, 51},
  };
  for (const auto& c : cases) {
    std::shared_ptr<Image<unsigned char>> canvas;
    const double factor = PrepareCanvasTexture(paper, canvas, c.zoom, c.document, c.scale);
    EXPECT_DOUBLE_EQ(factor, c.factor) << c.document.right << " zoom " << c.zoom;
    // ASSERT, since the lines after it dereference the canvas.
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->GetRect(), Rect(0, 0, c.side, c.side));
    EXPECT_EQ(canvas->format.totalChannels, 1);
    EXPECT_EQ(canvas->format.colorModel, kColorModelNone);
  }
}

TEST(CanvasTextureTest, SixteenBitPipelineMakesTheSameCanvas) {
  const auto paper = GreyPaper(64, 32);
  std::shared_ptr<Image<unsigned char>> a, b;
  const double fa = PrepareCanvasTexture(paper, a, 0.3, {0, 0, 500, 300}, 2.0);
  const double fb = PrepareCanvasTexture(paper, b, 0.3, {0, 0, 500, 300}, 2.0);
  EXPECT_EQ(fa, fb);
  // The loop below indexes b with a's bounds, so the test has to stop here if the sizes differ.
  ASSERT_EQ(a->GetRect(), b->GetRect());
  // The paper is the smaller term here, 64 against 500 / 4 = 125. The factor is 0.16 x 1.6 / 2 =
  // 0.128, which gives 8.19 by 4.10 pixels.
  EXPECT_EQ(a->GetRect(), Rect(0, 0, 8, 4));  // f = 64 / 400, factor 1.6 f / 2
  for (int y = 0; y < a->Height(); ++y)
    for (int x = 0; x < a->Width(); ++x) EXPECT_EQ(a->PixelAddress(x, y)[0], b->PixelAddress(x, y)[0]);
}

TEST(CanvasTextureTest, SameSizeCanvasCopiesTheFirstChannel) {
  // With alpha the paper's pixels are two samples wide, while the canvas has one. A plain byte
  // copy would carry the 7s along; stepping by the paper's pixel size makes x = 300 read 300 % 251
  // = 49.
  auto paper = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1),
                                                       Rect(0, 0, 400, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 400; ++x) {
      paper->PixelAddress(x, y)[0] = uchar(x % 251);
      paper->PixelAddress(x, y)[1] = 7;
    }
  std::shared_ptr<Image<unsigned char>> canvas;
  // D = 1600 / 4 = 400 = P, so f = 1 and the canvas keeps the paper's size.
  EXPECT_EQ(PrepareCanvasTexture(paper, canvas, 0.0, {0, 0, 1600, 10}, 1.0), 1.0);
  ASSERT_EQ(canvas->GetRect(), paper->GetRect());
  EXPECT_EQ(canvas->PixelAddress(300, 1)[0], 300 % 251);
}

TEST(CanvasTextureTest, EmptyPaperLeavesNoCanvasAndFlatTiles) {
  // Starts from an existing canvas, because a null one would pass even if the call left the
  // pointer alone.
  std::shared_ptr<Image<unsigned char>> canvas = GreyPaper(4, 4);
  EXPECT_EQ(PrepareCanvasTexture({}, canvas, 0.0, {0, 0, 4000, 3000}, 1.0), 0.0);
  EXPECT_FALSE(canvas);
  SingleChannelImage<unsigned short> tile(Rect(-3, 5, 7, 9));
  // The non-zero fill proves that the zeros checked below were written by FillCanvasTile.
  tile.Fill(1234, tile.GetRect());
  FillCanvasTile(canvas, tile, nullptr, nullptr);
  for (int y = 5; y < 9; ++y)
    for (int x = -3; x < 7; ++x) EXPECT_EQ(tile.At(x, y), 0);
}

TEST(CanvasTextureTest, HostileScalesAndHugeCanvasesAreRefusedSoundly) {
  const auto paper = GreyPaper(1024, 1024);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::shared_ptr<Image<unsigned char>> canvas;
  // A NaN zoom makes the factor NaN, and the scale of -1 makes it negative. Converting such a size
  // straight to int could be undefined, so both have to end as the one-pixel canvas.
  PrepareCanvasTexture(paper, canvas, nan, {0, 0, 4000, 3000}, 1.0);
  EXPECT_EQ(canvas->GetRect(), Rect(0, 0, 1, 1));
  PrepareCanvasTexture(paper, canvas, 0.0, {0, 0, 4000, 3000}, -1.0);
  EXPECT_EQ(canvas->GetRect(), Rect(0, 0, 1, 1));
  // Scale 0 gives an infinite factor. The case after it gives 2.5 x 3 / 0.1 = 75, a side of 76800
  // and about 5.9 billion pixels. A pixel count wrapped in 32 bits would allocate too little, so
  // both must throw.
  EXPECT_THROW(PrepareCanvasTexture(paper, canvas, 0.0, {0, 0, 4000, 3000}, 0.0),
               std::bad_alloc);
  EXPECT_THROW(PrepareCanvasTexture(paper, canvas, 1.0, {0, 0, 4000, 3000}, 0.1),
               std::bad_alloc);
  // The width is 4294967294. Computed without overflow it makes the paper's 1024 the smaller term,
  // so f = 2.56 and the side is 1024 x 2.56 = 2621.4, cut to 2621.
  PrepareCanvasTexture(paper, canvas, 0.0, {-2147483647, 0, 2147483647, 1}, 1.0);  // wider than int32
  EXPECT_EQ(canvas->GetRect(), Rect(0, 0, 2621, 2621));                             // f = 1024 / 400
}

TEST(CanvasTextureTest, TilesNormaliseByTheWholeCanvasRange) {
  // One canvas row holding 100..200: divided by the maximum, not the range.
  std::vector<int> row;
  for (int v = 100; v <= 200; ++v) row.push_back(v);
  const auto canvas = Canvas({row});
  // For 110 the formula gives 255 x 10 / 200 = 12.75, stored as 12, and 32768 x 10 / 200 = 1638.4,
  // stored as 1638. The brightest value, 200, reaches half scale, not full.
  const struct { int value; int byte; int word; } cases[] = {
      {100, 0, 0}, {110, 12, 1638}, {150, 63, 8192}, {151, 65, 8355}, {180, 102, 13107}, {200, 127, 16384}};
  // Two rows over a canvas of one: row 1, which is checked below, has to wrap vertically to find
  // its samples.
  SingleChannelImage<unsigned char> tile8(Rect(0, 0, 101, 2));
  SingleChannelImage<unsigned short> tile16(Rect(0, 0, 101, 2));
  FillCanvasTile(canvas, tile8, nullptr, nullptr);
  FillCanvasTile(canvas, tile16, nullptr, nullptr);
  for (const auto& c : cases) {
    EXPECT_EQ(tile8.At(c.value - 100, 1), c.byte) << c.value;
    EXPECT_EQ(tile16.At(c.value - 100, 1), c.word) << c.value;
  }

  // A tile that sees only part of the canvas keeps the canvas's levels.
  SingleChannelImage<unsigned char> part(Rect(50, 0, 61, 1));
  FillCanvasTile(canvas, part, nullptr, nullptr);
  // Levels taken from the tile's own 150..160 would give 0 here.
  EXPECT_EQ(part.At(50, 0), 63);  // 255 x 50 / 200
  EXPECT_EQ(part.At(60, 0), 76);  // 255 x 60 / 200

  // The maximum is the divisor, so an all-zero canvas has to be handled apart from the formula.
  const auto zeros = Canvas({{0, 0}, {0, 0}});
  SingleChannelImage<unsigned short> flat(Rect(0, 0, 5, 5));
  FillCanvasTile(zeros, flat, nullptr, nullptr);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(flat.At(x, y), 0);
}

// A tile cut from a larger area holds the area's own values there, wherever
// it sits, however the area wraps and whether or not either one sees the
// canvas's extremes: the cut never shows in the paper.
TEST(CanvasTextureTest, ATileHoldsTheValuesOfAnyAreaAroundIt) {
  std::vector<std::vector<int>> rows(7, std::vector<int>(9));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) rows[size_t(y)][size_t(x)] = 20 + (x * 37 + y * 53) % 200;
  // The pattern stays within 20..219, so these two samples are the canvas's sole maximum and
  // minimum. Few of the small tiles below can see them, which exposes levels taken per tile.
  rows[3][4] = 250;
  rows[5][1] = 5;
  const auto canvas = Canvas(rows);
  const struct {
    Rect area;
    Rect tile;
  } cases[] = {
      {Rect(-20, -15, 30, 25), Rect(0, 0, 3, 2)},   // more than a period each way
      {Rect(-20, -15, 30, 25), Rect(-20, 24, 30, 25)},
      {Rect(2, 1, 6, 4), Rect(3, 2, 5, 3)},         // less than a period: misses the extremes
      {Rect(-4, 3, 1, 12), Rect(-1, 5, 1, 12)},     // wraps left and down
      {Rect(10, 10, 11, 30), Rect(10, 29, 11, 30)}, // one column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.area.left << "," << c.area.top << " " << c.tile.left << "," << c.tile.top);
    SingleChannelImage<unsigned char> whole8(c.area), cut8(c.tile);
    SingleChannelImage<unsigned short> whole16(c.area), cut16(c.tile);
    FillCanvasTile(canvas, whole8, nullptr, nullptr);
    FillCanvasTile(canvas, whole16, nullptr, nullptr);
    FillCanvasTile(canvas, cut8, nullptr, nullptr);
    FillCanvasTile(canvas, cut16, nullptr, nullptr);
    // Cut and whole share one coordinate system, so (x, y) names the same canvas sample in both,
    // whatever the origin of each tile.
    for (int y = c.tile.top; y < c.tile.bottom; ++y)
      for (int x = c.tile.left; x < c.tile.right; ++x) {
        EXPECT_EQ(cut8.At(x, y), whole8.At(x, y)) << x << "," << y;
        EXPECT_EQ(cut16.At(x, y), whole16.At(x, y)) << x << "," << y;
      }
  }
  // The canvas's extremes map to 0 and full, wherever the tile lies.
  SingleChannelImage<unsigned short> any(Rect(2, 1, 6, 4));
  FillCanvasTile(canvas, any, nullptr, nullptr);
  const int v = rows[2][3];
  // Here v = 20 + (3 x 37 + 2 x 53) % 200 = 37, so the sample is 32768 x 32 / 250 = 4194 after
  // truncation.
  EXPECT_EQ(any.At(3, 2), 32768 * (v - 5) / 250);
}

// Low paper values keep their steps: a floor under them would put a jump
// into the grain wherever the paper crosses it, lit as a crack.
TEST(CanvasTextureTest, GrainStaysContinuousDownToTheLowestValue) {
  const struct {
    int from, to;
  } ramps[] = {{0, 255}, {40, 90}, {1, 3}, {200, 210}};
  for (const auto& ramp : ramps) {
    SCOPED_TRACE(testing::Message() << ramp.from << ".." << ramp.to);
    std::vector<int> row;
    for (int v = ramp.from; v <= ramp.to; ++v) row.push_back(v);
    const auto canvas = Canvas({row});
    const int n = int(row.size());
    SingleChannelImage<unsigned char> tile8(Rect(0, 0, n, 1));
    SingleChannelImage<unsigned short> tile16(Rect(0, 0, n, 1));
    FillCanvasTile(canvas, tile8, nullptr, nullptr);
    FillCanvasTile(canvas, tile16, nullptr, nullptr);
    // One canvas step moves the tile by full / max, rounded either way.
    const int step8 = 255 / ramp.to + 1, step16 = 32768 / ramp.to + 1;
    EXPECT_EQ(tile8.At(0, 0), 0);
    EXPECT_EQ(tile16.At(0, 0), 0);
    for (int x = 1; x < n; ++x) {
      // Growth is strict because one canvas step is worth at least 255 / 255 = 1, so truncation
      // can't merge two neighbours. For 40..90 a step is 2.83, seen as 2 or 3, and the limit is
      // 255 / 90 + 1 = 3.
      EXPECT_GT(tile8.At(x, 0), tile8.At(x - 1, 0)) << x;
      EXPECT_LE(tile8.At(x, 0) - tile8.At(x - 1, 0), step8) << x;
      EXPECT_GT(tile16.At(x, 0), tile16.At(x - 1, 0)) << x;
      EXPECT_LE(tile16.At(x, 0) - tile16.At(x - 1, 0), step16) << x;
    }
  }
}

TEST(CanvasTextureTest, TilesLeftOfAndAboveTheOriginWrap) {
  // With minimum 0 and maximum 255 the values pass unchanged.
  const std::vector<std::vector<int>> rows = {{0, 20, 63, 90}, {100, 110, 120, 130}, {140, 150, 160, 255}};
  const auto canvas = Canvas(rows);
  SingleChannelImage<unsigned char> tile(Rect(-9, -7, 6, 5));
  FillCanvasTile(canvas, tile, nullptr, nullptr);
  // In C++ -9 % 4 is -1, which is no index; PositiveModulo gives 3. The tile's first pixel, (-9,
  // -7), therefore shows rows[2][3] = 255.
  for (int y = -7; y < 5; ++y)
    for (int x = -9; x < 6; ++x)
      EXPECT_EQ(tile.At(x, y), rows[size_t(PositiveModulo(y, 3))][size_t(PositiveModulo(x, 4))]) << x << "," << y;
}

class CountingSink : public ProgressUpdateSink {
 public:
  void SetProgress(double f) override { values.push_back(f); }
  std::vector<double> values;
};

// Answers false for the given number of polls and true from then on, so a test can choose the poll
// that aborts.
class AbortAfter : public AbortTester {
 public:
  explicit AbortAfter(int polls) : left_(polls) {}
  bool IsAborted() override { return left_-- <= 0; }

 private:
  int left_;
};

TEST(CanvasTextureTest, ProgressPerRowInTwoHalvesAndAbortAtRowStart) {
  const auto canvas = Canvas({{10, 20, 30}, {40, 50, 60}});
  SingleChannelImage<unsigned char> tile(Rect(0, 0, 8, 4));
  CountingSink sink;
  FillCanvasTile(canvas, tile, nullptr, &sink);
  // Four rows in two passes make eight equal steps. Multiples of 1/8 are exact in binary, so the
  // doubles can be compared with ==.
  const std::vector<double> expected = {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0};
  EXPECT_EQ(sink.values, expected);

  AbortAfter abort(5);  // the sixth row start: the second row of pass 2
  EXPECT_THROW(FillCanvasTile(canvas, tile, &abort, nullptr), RenderAbortException);
}

}  // namespace
