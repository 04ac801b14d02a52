/*
 * Tests the dab renderer at three depths: dab lists go through RenderBrushDabs, single spans
 * through BrushDabRasterizer, and polygons straight through the scan converter. The simpler tests
 * use flat textures, so the painted pixels form a set that can be compared with a rectangle; the
 * larger ones build a reference by a second route and compare channel values. The test keeps its
 * own typed pointers to the operations it hands to the renderer, which lets it read back colours
 * and call counts after a run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "image/random_generator.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/paint_composite.h"
#include "paint/toolkit/scan_conversion.h"
#include "stroke_test_support.h"

namespace {

using stroke_test::FillImage;
using stroke_test::RecordingColorOperation;

// Operations whose textures are fully covered everywhere, so a dab paints its
// whole quad.
template <typename T>
std::vector<std::shared_ptr<RecordingColorOperation<T>>> SolidOps(int count) {
  std::vector<std::shared_ptr<RecordingColorOperation<T>>> ops;
  for (int i = 0; i < count; ++i) {
    ops.push_back(std::make_shared<RecordingColorOperation<T>>(8));
    // 32768 is full scale for the 16-bit channels, so value, height and coverage are all at their
    // maximum and the dab colour arrives on the tile unchanged.
    FillImage<unsigned short>(*ops.back()->texture, 32768);
  }
  return ops;
}

// The list shares ownership of the same operation objects, so what the renderer does to them shows
// up in the caller's vector.
template <typename T>
RasterOperationList ListOf(const std::vector<std::shared_ptr<RecordingColorOperation<T>>>& ops) {
  return RasterOperationList(ops.begin(), ops.end());
}

// The colour has different red, green and blue values, so swapped channels would show. With the
// default zero vector the dab has no direction of its own.
BrushDab Dab(float x, float y, float width, float dx = 0, float dy = 0) {
  BrushDab d;
  d.x = x;
  d.y = y;
  d.width = width;
  d.dx = dx;
  d.dy = dy;
  d.color = stroke_test::Rgba8(255, 128, 0, 255);
  return d;
}

// A cleared pair of tile and relief on the same 32 x 32 area. The tile has to start with zero
// alpha, because Painted takes a nonzero alpha as the sign that a dab reached the pixel.
struct Layers {
  Image<unsigned char> tile{PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 32, 32)};
  Image<unsigned short> relief{PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 32, 32)};
  Layers() {
    FillImage<unsigned char>(tile, 0);
    FillImage<unsigned short>(relief, 0);
  }
  // Reads channel 3, which is alpha in this tile format. The loop limits repeat the size of the
  // tile's rectangle and must change with it.
  std::set<std::pair<int, int>> Painted() const {
    std::set<std::pair<int, int>> result;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (tile.PixelAddress(x, y)[3] != 0) result.insert({x, y});
    return result;
  }
};

// Right and bottom are exclusive, as in the layers' own rectangles, so Rect(8, 8, 12, 12) gives 16
// pixels and an empty rectangle gives an empty set.
std::set<std::pair<int, int>> RectPixels(const Rect& r) {
  std::set<std::pair<int, int>> result;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) result.insert({x, y});
  return result;
}

// A dab starts half a width behind its centre and ends at the tip of its vector or half a width
// ahead, whichever is farther. For "along +x" that is 10 - 2 = 8 to 10 + 6 = 16, with 2 pixels to
// either side. With width 6 and a vector of 1, the half width of 3 wins and the quad runs from 7
// to 13. The last case would span -2..4 by 27..33 and is cut to the tile.
TEST(BrushDabRendererTest, DabQuadsReachHalfAWidthBackAndTheVectorAhead) {
  const struct { const char* name; BrushDab dab; Rect covered; } cases[] = {
      {"zero vector: square along +x", Dab(10, 10, 4), Rect(8, 8, 12, 12)},
      {"width 1 drawn as 2", Dab(10, 10, 1), Rect(9, 9, 11, 11)},
      {"along +x", Dab(10, 10, 4, 6, 0), Rect(8, 8, 16, 12)},
      {"along +y", Dab(10, 10, 4, 0, 6), Rect(8, 8, 12, 16)},
      {"along -x", Dab(20, 10, 4, -6, 0), Rect(14, 8, 22, 12)},
      {"vector shorter than half width", Dab(10, 10, 6, 1, 0), Rect(7, 7, 13, 13)},
      {"clipped at the tile edge", Dab(1, 30, 6, 0, 0), Rect(0, 27, 4, 32)},
  };
  for (const auto& c : cases) {
    // New layers for each case, since paint left from an earlier dab would be counted in the next
    // set.
    Layers layers;
    const auto ops = SolidOps<unsigned char>(2);
    DummyAbortTester abort;
    stroke_test::RecordingProgress progress;
    RenderBrushDabs<unsigned char>({c.dab}, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                   WorkToImageTransformF{}, &abort, &progress);
    // Comparing whole sets catches both missing pixels and stray ones outside the quad.
    EXPECT_EQ(layers.Painted(), RectPixels(c.covered)) << c.name;
    const unsigned char* p = layers.tile.PixelAddress(c.covered.left, c.covered.top);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[3], 255);
    // The relief must receive the texture's height under the same pixel, not just the tile its
    // colour.
    EXPECT_EQ(layers.relief.PixelAddress(c.covered.left, c.covered.top)[0], 32768);
  }
}

// Twenty operations make ten pairs, and dab 13 takes pair 13 mod 10 = 3, which is operations 6 and
// 7. Within the pair, the length of the vector decides: below 0.75 of the width takes the first,
// from 0.75 on the second. With width 4 the switch lies at exactly 3.0, so 2.9 still gives 6.
TEST(BrushDabRendererTest, OperationPairFollowsPositionAndElongation) {
  const struct { const char* name; float dx; int op; } cases[] = {
      {"short", 0.0f, 6}, {"0.725 w", 2.9f, 6}, {"exactly 0.75 w", 3.0f, 7}, {"long", 10.0f, 7},
  };
  for (const auto& c : cases) {
    // The skipped dabs still count towards the position. If they did not, the visible dab would be
    // number 0 and use operations 0 and 1.
    std::vector<BrushDab> dabs(13, Dab(-100, -100, 4));  // outside bounds, not drawn
    dabs.push_back(Dab(10, 10, 4, c.dx, 0));             // dab 13
    Layers layers;
    const auto ops = SolidOps<unsigned char>(20);
    DummyAbortTester abort;
    stroke_test::RecordingProgress progress;
    RenderBrushDabs<unsigned char>(dabs, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                   WorkToImageTransformF{}, &abort, &progress);
    // Checking the other nineteen for zero calls also proves that the dabs outside the bounds
    // never set a colour.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ops[size_t(i)]->setColorCalls, i == c.op ? 1 : 0) << c.name << " op " << i;
  }
}

// The centre alone decides. The dab at x = -1 with width 10 would reach to x = 4, yet paints
// nothing. The bounds are half-open: y = 32 is already outside, while x = 0 below is inside. A NaN
// centre must count as outside too.
TEST(BrushDabRendererTest, CentreOutsideBoundsIsSkippedEvenIfTheQuadOverlaps) {
  Layers layers;
  const auto ops = SolidOps<unsigned char>(2);
  DummyAbortTester abort;
  stroke_test::RecordingProgress progress;
  RenderBrushDabs<unsigned char>({Dab(-1, 10, 10), Dab(10, 32, 10), Dab(std::nanf(""), 10, 10)}, layers.tile,
                                 layers.relief, layers.tile.GetRect(), ListOf(ops), WorkToImageTransformF{}, &abort,
                                 &progress);
  EXPECT_TRUE(layers.Painted().empty());
  // Skipped dabs report no progress either, so a list without a visible dab leaves the recorder
  // empty.
  EXPECT_TRUE(progress.values.empty());
  RenderBrushDabs<unsigned char>({Dab(0, 10, 10)}, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                 WorkToImageTransformF{}, &abort, &progress);
  EXPECT_FALSE(layers.Painted().empty());
}

TEST(BrushDabRendererTest, ProgressCountsTheWholeListAndAbortComesFirst) {
  std::vector<BrushDab> dabs(5, Dab(-50, -50, 3));
  // Only the 95 added elements get the new value; the first five stay outside the bounds.
  dabs.resize(100, Dab(10, 10, 3));
  Layers layers;
  const auto ops = SolidOps<unsigned char>(2);
  DummyAbortTester abort;
  stroke_test::RecordingProgress progress;
  RenderBrushDabs<unsigned char>(dabs, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                 WorkToImageTransformF{}, &abort, &progress);
  // Reports come at the first drawn dab and again 50 dabs later, as a share of the full list
  // including the skipped ones: 5 / 100 and 55 / 100. The next would be at index 105, past the
  // end.
  EXPECT_EQ(progress.values, (std::vector<double>{0.05, 0.55}));

  Layers untouched;
  stroke_test::AlwaysAborted aborted;
  // The abort has to surface as an exception before the first pixel is written, which the empty
  // set below confirms.
  EXPECT_THROW(RenderBrushDabs<unsigned char>(dabs, untouched.tile, untouched.relief, untouched.tile.GetRect(),
                                              ListOf(ops), WorkToImageTransformF{}, &aborted, &progress),
               RenderAbortException);
  EXPECT_TRUE(untouched.Painted().empty());
}

// Eight-bit dab colours are scaled from 0..255 to 0..32768 before they reach the operation: 255
// becomes 32768 and 128 becomes 128 x 32768 / 255 = 16448. Full coverage then carries those values
// to the tile unchanged.
TEST(BrushDabRendererTest, SixteenBitTilesGetWidenedColours) {
  Image<unsigned short> tile(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 16, 16));
  Image<unsigned short> relief(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 16, 16));
  FillImage<unsigned short>(tile, 0);
  FillImage<unsigned short>(relief, 0);
  const auto ops = SolidOps<unsigned short>(2);
  DummyAbortTester abort;
  stroke_test::RecordingProgress progress;
  RenderBrushDabs<unsigned short>({Dab(8, 8, 4)}, tile, relief, tile.GetRect(), ListOf(ops), WorkToImageTransformF{},
                                  &abort, &progress);
  EXPECT_EQ(ops[0]->color.data[0], 32768);
  EXPECT_EQ(ops[0]->color.data[1], 16448);
  const unsigned short* p = tile.PixelAddress(8, 8);
  EXPECT_EQ(p[0], 32768);
  EXPECT_EQ(p[1], 16448);
  EXPECT_EQ(p[3], 32768);
}

// The dab sampler's weights add up to exactly 65536: a flat texture samples
// flat at every fraction. The relief of an empty layer takes the height as is.
TEST(BrushDabRendererTest, DabSamplerWeightsAddUpExactly) {
  RecordingColorOperation<unsigned char> op(3);
  FillImage<unsigned short>(*op.texture, 32768);
  // The heights lie on the plane 1000 x + 3000 y, so a correct blend of four texels gives exactly
  // that plane between them as well. This makes the expected values easy to work out by hand.
  const int heights[3][3] = {{0, 1000, 2000}, {3000, 4000, 5000}, {6000, 7000, 8000}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) op.texture->PixelAddress(x, y)[1] = static_cast<unsigned short>(heights[y][x]);
  // DrawSpan is called directly here, so the test must set the colour that RenderBrushDabs would
  // otherwise set for the dab.
  op.SetColor(stroke_test::Rgba8(255, 255, 255, 255));
  // Positions are 16.16 fixed point, with 65536 as one texel. "Quarter of a row" is column 1, row
  // 1.25: 4000 + 3000 / 4 = 4750. The odd fractions give 175308000 / 65536 = 2674.99, which is cut
  // to 2674, so a sampler that rounds up would fail.
  const struct { const char* name; int64_t u, v; int height; } cases[] = {
      {"texel (0, 0)", 0, 0, 0},
      {"texel (1, 1)", 65536, 65536, 4000},
      {"half a column", 32768, 0, 500},
      {"centre of four", 32768, 32768, 2000},
      {"quarter of a row", 65536, 65536 + 16384, 4750},
      {"odd fractions", 12345, 54321, (1000 * 12345 + 3000 * 54321) >> 16},
  };
  for (const auto& c : cases) {
    Layers layers;
    BrushDabRasterizer<unsigned char> r(layers.tile, layers.relief);
    // One pixel only, row 4 and columns 5 up to but not including 6, so the zero steps play no
    // part in the result.
    r.DrawSpan(op, 4, 5, 6, c.u, c.v, 0, 0);
    EXPECT_EQ(layers.relief.PixelAddress(5, 4)[0], c.height) << c.name;
    EXPECT_EQ(layers.relief.PixelAddress(5, 4)[1], 32768) << c.name << ": flat coverage stays exact";
    EXPECT_EQ(layers.tile.PixelAddress(5, 4)[3], 255) << c.name;
  }
}

// Operations are used in pairs, so a single one is too few. A 1 x 1 texture has no neighbouring
// texels to blend, and null entries have no texture at all.
TEST(BrushDabRendererTest, RefusesOperationListsItCannotUse) {
  Layers layers;
  DummyAbortTester abort;
  stroke_test::RecordingProgress progress;
  auto run = [&](const RasterOperationList& ops) {
    RenderBrushDabs<unsigned char>({Dab(10, 10, 4)}, layers.tile, layers.relief, layers.tile.GetRect(), ops,
                                   WorkToImageTransformF{}, &abort, &progress);
  };
  EXPECT_THROW(run(ListOf(SolidOps<unsigned char>(1))), RenderException);
  auto tiny = SolidOps<unsigned char>(2);
  // The dab is number 0 with a zero vector and would use operation 0, yet the bad texture sits in
  // operation 1. The refusal must therefore cover the whole list, not just the operation a dab
  // needs.
  tiny[1]->texture = std::make_shared<Image<unsigned short>>(PaintTextureFormat(), Rect(0, 0, 1, 1));
  EXPECT_THROW(run(ListOf(tiny)), RenderException);
  EXPECT_THROW(run(RasterOperationList{nullptr, nullptr}), RenderException);
  // The three refusals share these layers, so this also shows that none of them painted before
  // throwing.
  EXPECT_TRUE(layers.Painted().empty());
}

}  // namespace

// Overlapping dabs of every direction over a textured brush, so that texture
// positions and the order of the composites both show in the bytes.
TEST(BrushDabRendererTest, CellsGetTheBytesOfTheWholeLayerAndTheRestStaysUntouched) {
  std::vector<BrushDab> dabs;
  // Multiplying by 37 and 23 scatters the centres over 64 x 48 pixels instead of lining them up.
  // Widths run from 3 to 11 and vector lengths are 0, 3, 6 or 9, so both operations of a pair get
  // used.
  for (int i = 0; i < 40; ++i) {
    const float angle = 0.7f * float(i);
    BrushDab d = Dab(float((i * 37) % 64) + 0.3f, float((i * 23) % 48) + 0.6f, 3.0f + float(i % 9),
                     float(i % 4) * 3.0f * std::cos(angle), float(i % 4) * 3.0f * std::sin(angle));
    // The blue value passes 255 from i = 37 on and wraps in the cast, which does no harm: the
    // colours only need to differ between dabs.
    d.color = stroke_test::Rgba8(uint8_t(40 + 5 * i), uint8_t(200 - 3 * i), uint8_t(7 * i), 255);
    dabs.push_back(d);
  }
  const auto ops = SolidOps<unsigned char>(4);
  for (const auto& op : ops) {
    Image<unsigned short>& texture = *op->texture;
    const Rect& r = texture.GetRect();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        unsigned short* p = texture.PixelAddress(x, y);
        // With x and y up to 7, the values stay within full scale: at most 24500 for the paint,
        // 15000 for the height and 26500 for the coverage. The zeros on every third diagonal leave
        // holes through which earlier dabs remain visible.
        p[0] = static_cast<unsigned short>(3000 * x + 500 * y);
        p[1] = static_cast<unsigned short>(1000 + 2000 * y);
        p[2] = static_cast<unsigned short>((x + y) % 3 == 0 ? 0 : 9000 + 2500 * x);
      }
  }
  const Rect area(-6, -4, 70, 52);
  const PixelFormat colour(kColorModelRGB, 3, true, 0, 1), grey(kColorModelGray, 1, true, 0, 1);
  // Renders the same dabs on new zeroed layers, in cells if given and otherwise as a whole, so the
  // two results can differ only through the cells. A null progress is passed on both routes.
  auto render = [&](const DabCells* cells) {
    auto layers = std::make_pair(std::make_unique<Image<unsigned char>>(colour, area),
                                 std::make_unique<Image<unsigned short>>(grey, area));
    FillImage<unsigned char>(*layers.first, 0);
    FillImage<unsigned short>(*layers.second, 0);
    DummyAbortTester abort;
    if (cells)
      RenderBrushDabsInCells<unsigned char>(dabs, *layers.first, *layers.second, area, ListOf(ops),
                                            WorkToImageTransformF{}, &abort, nullptr, *cells);
    else
      RenderBrushDabs<unsigned char>(dabs, *layers.first, *layers.second, area, ListOf(ops),
                                     WorkToImageTransformF{}, &abort, nullptr);
    return layers;
  };
  const auto whole = render(nullptr);
  DabCells cells(area, 7);
  cells.Mark(Point{20, 20});
  // (69, 51) is the last pixel inside the area, whose right and bottom edges are exclusive.
  cells.Mark(Point{69, 51});
  cells.Mark(Rect(0, 30, 25, 33));
  cells.Mark(Point{500, 500});  // outside: marks nothing
  const auto part = render(&cells);
  // Built from the rectangles that ForEachMarked reports, so the check below does not depend on
  // how marks are rounded to cells.
  std::set<std::pair<int, int>> marked;
  cells.ForEachMarked(area, [&](const Rect& cell) {
    const auto pixels = RectPixels(cell);
    marked.insert(pixels.begin(), pixels.end());
  });
  ASSERT_FALSE(marked.empty());
  int painted = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const bool inCell = marked.count({x, y}) != 0;
      const unsigned char* a = whole.first->PixelAddress(x, y);
      const unsigned char* b = part.first->PixelAddress(x, y);
      // Inside the cells the bytes must match the full render; outside they must still be the
      // zeros from the fill, even where the full render has paint.
      for (int c = 0; c < 4; ++c) ASSERT_EQ(int(b[c]), inCell ? int(a[c]) : 0) << x << "," << y << " channel " << c;
      ASSERT_EQ(int(part.second->PixelAddress(x, y)[0]), inCell ? int(whole.second->PixelAddress(x, y)[0]) : 0)
          << x << "," << y;
      painted += inCell && a[3] != 0 ? 1 : 0;
    }
  // Without a minimum of painted pixels, the comparison could pass on cells that no dab touches.
  EXPECT_GT(painted, 50);
}

namespace {

// A span's pixel as the shared composite paints it, sampled in 64 bits.
template <typename T>
void ReferenceSpan(Image<T>& tile, Image<unsigned short>& relief, const ColorOperation<T>& op, int y, int x0, int x1,
                   int64_t u, int64_t v, int64_t su, int64_t sv) {
  const Image<unsigned short>& texture = *op.texture;
  // The caller must keep the whole walk inside the texture with one texel to spare on the right
  // and below, because four neighbours are read without a bounds check.
  for (int x = x0; x < x1; ++x, u += su, v += sv) {
    const int64_t fu = u & 0xFFFF, fv = v & 0xFFFF;
    const unsigned short* p00 = texture.PixelAddress(int(u >> 16), int(v >> 16));
    const unsigned short* p10 = p00 + texture.pixelStride;
    const unsigned short* p01 = p00 + texture.rowStride;
    const unsigned short* p11 = p01 + texture.pixelStride;
    // The product is cut once and the other weights are derived from it, so they sum to exactly
    // 65536 whatever was lost. Half a texel both ways gives hi = 16384 and four equal weights of
    // 16384.
    const int64_t hi = (fu * fv) >> 16;
    const int64_t w11 = hi, w10 = fu - hi, w01 = fv - hi, w00 = 65536 - fu - fv + hi;
    auto sample = [&](int c) { return (w00 * p00[c] + w01 * p01[c] + w10 * p10[c] + w11 * p11[c]) >> 16; };
    const int64_t coverage = sample(2);
    // A pixel without coverage is left alone entirely, relief included.
    if (coverage == 0) continue;
    paint_detail::CompositePaint(tile.PixelAddress(x, y), tile.format, op.color, sample(0), sample(1), coverage,
                                 relief.PixelAddress(x, y), relief.format);
  }
}

template <typename T>
void FillRandom(Image<T>& image, RandomGenerator& random, int limit) {
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y) {
    T* row = image.PixelAddress(r.left, y);
    // Fills across all channels of a row at once. The limit itself is meant to occur, hence the +
    // 1.
    for (int i = 0; i < r.Width() * image.pixelStride; ++i) row[i] = static_cast<T>(random.NextInt(limit + 1));
  }
}

// Random layers (not all truly premultiplied, so the clamps work), a random
// texture over the whole 16-bit range with zero-coverage holes (ringed: and
// empty around a disc, which its coverage rows skip), and spans of every
// slope: the dab renderer's pixels are the shared composite's.
template <typename T>
void CheckSpansAgainstTheSharedComposite(const PixelFormat& tileFormat, const PixelFormat& reliefFormat, bool ringed,
                                         const char* name) {
  // A fixed seed makes a failure repeatable. The draws below share this generator, so adding or
  // moving one changes all the data after it.
  RandomGenerator random(17);
  const Rect area(-3, 2, 45, 30);
  Image<T> tile(tileFormat, area), expectedTile(tileFormat, area);
  Image<unsigned short> relief(reliefFormat, area), expectedRelief(reliefFormat, area);
  FillRandom(tile, random, int(paint_detail::kFull<T>));
  FillRandom(relief, random, 32768);
  // Both pairs must start from identical bytes, since the composite depends on what is already in
  // the layers.
  expectedTile.CopyFrom(tile);
  expectedRelief.CopyFrom(relief);
  RecordingColorOperation<T> op(24);
  FillRandom(*op.texture, random, 65535);
  // The pattern clears one texel in five. In the ringed case everything more than 8 texels from
  // (11, 12) is cleared as well, which gives the coverage rows empty margins to skip.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x)
      if ((x * 7 + y * 3) % 5 == 0 || (ringed && (x - 11) * (x - 11) + (y - 12) * (y - 12) > 64))
        op.texture->PixelAddress(x, y)[2] = 0;
  Pixel<T> color(PixelFormat(kColorModelRGB, 3, true, 0, 1));
  for (int c = 0; c < 4; ++c) color.components[c] = static_cast<T>(random.NextInt(int(paint_detail::kFull<T>) + 1));
  op.SetColor(color);
  BrushDabRasterizer<T> r(tile, relief);
  typename BrushDabRasterizer<T>::CoverageRows rows;
  // Runs without coverage rows test the plain path. The rasterizer gets only a pointer, so rows
  // has to live until the last DrawSpan.
  if (ringed) {
    BrushDabRasterizer<T>::FindCoverageRows(*op.texture, rows);
    r.UseCoverageRows(&rows);
  }
  for (int y = area.top; y < area.bottom; ++y) {
    const int x0 = area.left + random.NextInt(10), x1 = area.right - random.NextInt(10);
    // These ranges keep the samples inside the 24 x 24 texture. A span has at most 48 pixels, so
    // 47 steps: u stays above 3 - 47 x 3000 / 65536 = 0.85 and below 19 + 47 x 4000 / 65536 =
    // 21.9, and its right neighbour is at most 22.
    const int64_t u = random.NextInt(3 * 65536, 19 * 65536), v = random.NextInt(3 * 65536, 19 * 65536);
    const int64_t su = random.NextInt(-3000, 4000), sv = random.NextInt(-2000, 3000);
    r.DrawSpan(op, y, x0, x1, u, v, su, sv);
    ReferenceSpan(expectedTile, expectedRelief, op, y, x0, x1, u, v, su, sv);
  }
  // Differences are counted over the whole area, including the pixels outside the spans, and
  // reported once per format instead of once per channel.
  int differing = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      for (int c = 0; c < tileFormat.totalChannels; ++c)
        differing += tile.PixelAddress(x, y)[c] != expectedTile.PixelAddress(x, y)[c];
      for (int c = 0; c < reliefFormat.totalChannels; ++c)
        differing += relief.PixelAddress(x, y)[c] != expectedRelief.PixelAddress(x, y)[c];
    }
  EXPECT_EQ(differing, 0) << name;
}

}  // namespace

TEST(BrushDabRendererTest, SpansPaintWhatTheSharedCompositePaints) {
  const PixelFormat rgbAlphaLast(kColorModelRGB, 3, true, 0, 1), rgbAlphaFirst(kColorModelRGB, 3, true, 0, 0);
  const PixelFormat greyAlpha(kColorModelGray, 1, true, 0, 1), rgb(kColorModelRGB, 3, false, 0, 1);
  const PixelFormat heightAlpha(kColorModelGray, 1, true, 0, 1), height(kColorModelGray, 1, false, 0, 1);
  const PixelFormat heightAlphaFirst(kColorModelGray, 1, true, 0, 0);
  const struct {
    const char* name;
    PixelFormat tile, relief;
  } cases[] = {
      {"RGBA over height and coverage", rgbAlphaLast, heightAlpha},
      {"ARGB over height and coverage", rgbAlphaFirst, heightAlphaFirst},
      {"RGBA over height alone", rgbAlphaLast, height},
      {"grey and alpha", greyAlpha, heightAlpha},
      {"RGB without alpha", rgb, heightAlpha},
  };
  // Five format pairs, with and without the ring, at two tile depths make twenty checks. The
  // formats vary where alpha sits and whether tile or relief has one.
  for (const auto& c : cases)
    for (bool ringed : {false, true}) {
      CheckSpansAgainstTheSharedComposite<unsigned char>(c.tile, c.relief, ringed, c.name);
      CheckSpansAgainstTheSharedComposite<unsigned short>(c.tile, c.relief, ringed, c.name);
    }
}

// A clip below a polygon's top gets the spans the converter walks to from
// the top, row by row: the edges' jump to the clip keeps every position.
TEST(BrushDabRendererTest, ClipsBelowThePolygonTopGetTheSpansOfTheWholeWalk) {
  struct Span {
    int32_t y, x0, x1;
    int64_t u, v, su, sv;
    // All seven fields count, since a jump that finds the right pixels but drifts in the texture
    // position would otherwise go unnoticed.
    bool operator==(const Span& o) const {
      return y == o.y && x0 == o.x0 && x1 == o.x1 && u == o.u && v == o.v && su == o.su && sv == o.sv;
    }
  };
  const struct {
    const char* name;
    std::vector<Point> vertices;
    bool odd;
  } cases[] = {
      {"steep right edge", {{3, -40}, {9, 37}, {-5, 20}}, false},
      {"shallow left edge", {{-30, -7}, {50, 2}, {-28, 30}}, true},
      {"edges of both directions", {{0, -50}, {40, 0}, {-35, 33}}, false},
      {"quad with a vertex inside the skip", {{10, -60}, {30, -5}, {12, 40}, {-20, -30}}, false},
      {"quad ending at the clip top", {{-10, -20}, {10, -20}, {10, 0}, {-10, 0}}, false},
  };
  for (const auto& c : cases) {
    const int n = int(c.vertices.size());
    // The triangles use only the first three of these points, as n comes from the polygon.
    const std::vector<Point> texture = {{0, 0}, {17, 3}, {5, 21}, {20, 20}};
    // The tops run from above most of the polygons to below some of them, so the cases include no
    // skip, a skip past a vertex and an empty result.
    for (int clipTop : {-45, -20, -1, 0, 11, 25}) {
      auto walk = [&](const Rect& clip, bool odd) {
        std::vector<Span> spans;
        scan_detail::ScanConvertPolygon(
            c.vertices.data(), texture.data(), n, clip, odd,
            [&](int32_t y, int32_t x0, int32_t x1, int64_t u, int64_t v, int64_t su, int64_t sv) {
              spans.push_back({y, x0, x1, u, v, su, sv});
            });
        return spans;
      };
      for (bool odd : {false, true}) {
        // A top of -1000 lies above every vertex, so this walk starts at the polygon's real top
        // and skips nothing.
        const std::vector<Span> whole = walk(Rect(-100, -1000, 100, 100), odd);
        std::vector<Span> expected;
        for (const Span& s : whole)
          if (s.y >= clipTop) expected.push_back(s);
        EXPECT_TRUE(walk(Rect(-100, clipTop, 100, 100), odd) == expected) << c.name << ", clip top " << clipTop;
      }
    }
  }
}

// Each row's columns reach from the one before its block's first covered
// texel to the last; rows without coverage (and the last row) have none.
TEST(BrushDabRendererTest, CoverageRowsBoundTheCoveredBlocks) {
  RecordingColorOperation<unsigned char> op(6);
  Image<unsigned short>& texture = *op.texture;
  // Channel 2 is the coverage; even the smallest nonzero value must count as covered.
  texture.PixelAddress(3, 1)[2] = 5;
  texture.PixelAddress(1, 2)[2] = 9;
  texture.PixelAddress(4, 2)[2] = 1;
  texture.PixelAddress(0, 5)[2] = 7;
  texture.PixelAddress(2, 4)[0] = 30000;  // paint alone is no coverage
  BrushDabRasterizer<unsigned char>::CoverageRows rows;
  BrushDabRasterizer<unsigned char>::FindCoverageRows(texture, rows);
  // First is greater than last, so no column can fall within the range.
  const std::pair<int32_t, int32_t> none{INT32_MAX, INT32_MIN};
  // Entry r stands for samples between rows r and r + 1, which also read columns c and c + 1. That
  // is why a covered texel counts one row up and one column to the left. Entry 1 sees texel 3 in
  // row 1 and texels 1 and 4 in row 2, giving 1 - 1 = 0 to 4. A first column of -1 is not clamped.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {2, 3},   // row 1's texel at 3
      {0, 4},   // rows 1 and 2: from 1 - 1 to 4
      {0, 4},   // row 2
      none,     // rows 3 and 4 are empty
      {-1, 0},  // row 5's texel at 0
      none,     // no row below the last
  };
  // The rows remember which texture they were found for, because they mean nothing for another
  // one.
  EXPECT_EQ(rows.texture, &texture);
  EXPECT_EQ(rows.columns, expected);
}
