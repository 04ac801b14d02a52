#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "paint/toolkit/brush_dab_renderer.h"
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
    FillImage<unsigned short>(*ops.back()->texture, 32768);
  }
  return ops;
}

template <typename T>
RasterOperationList ListOf(const std::vector<std::shared_ptr<RecordingColorOperation<T>>>& ops) {
  return RasterOperationList(ops.begin(), ops.end());
}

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

struct Layers {
  Image<unsigned char> tile{PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 32, 32)};
  Image<unsigned short> relief{PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 32, 32)};
  Layers() {
    FillImage<unsigned char>(tile, 0);
    FillImage<unsigned short>(relief, 0);
  }
  std::set<std::pair<int, int>> Painted() const {
    std::set<std::pair<int, int>> result;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (tile.PixelAddress(x, y)[3] != 0) result.insert({x, y});
    return result;
  }
};

std::set<std::pair<int, int>> RectPixels(const Rect& r) {
  std::set<std::pair<int, int>> result;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) result.insert({x, y});
  return result;
}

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
    Layers layers;
    const auto ops = SolidOps<unsigned char>(2);
    DummyAbortTester abort;
    stroke_test::RecordingProgress progress;
    RenderBrushDabs<unsigned char>({c.dab}, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                   WorkToImageTransformF{}, &abort, &progress);
    EXPECT_EQ(layers.Painted(), RectPixels(c.covered)) << c.name;
    const unsigned char* p = layers.tile.PixelAddress(c.covered.left, c.covered.top);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(layers.relief.PixelAddress(c.covered.left, c.covered.top)[0], 32768);
  }
}

TEST(BrushDabRendererTest, OperationPairFollowsPositionAndElongation) {
  const struct { const char* name; float dx; int op; } cases[] = {
      {"short", 0.0f, 6}, {"0.725 w", 2.9f, 6}, {"exactly 0.75 w", 3.0f, 7}, {"long", 10.0f, 7},
  };
  for (const auto& c : cases) {
    std::vector<BrushDab> dabs(13, Dab(-100, -100, 4));  // outside bounds, not drawn
    dabs.push_back(Dab(10, 10, 4, c.dx, 0));             // dab 13
    Layers layers;
    const auto ops = SolidOps<unsigned char>(20);
    DummyAbortTester abort;
    stroke_test::RecordingProgress progress;
    RenderBrushDabs<unsigned char>(dabs, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                   WorkToImageTransformF{}, &abort, &progress);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ops[size_t(i)]->setColorCalls, i == c.op ? 1 : 0) << c.name << " op " << i;
  }
}

TEST(BrushDabRendererTest, CentreOutsideBoundsIsSkippedEvenIfTheQuadOverlaps) {
  Layers layers;
  const auto ops = SolidOps<unsigned char>(2);
  DummyAbortTester abort;
  stroke_test::RecordingProgress progress;
  RenderBrushDabs<unsigned char>({Dab(-1, 10, 10), Dab(10, 32, 10), Dab(std::nanf(""), 10, 10)}, layers.tile,
                                 layers.relief, layers.tile.GetRect(), ListOf(ops), WorkToImageTransformF{}, &abort,
                                 &progress);
  EXPECT_TRUE(layers.Painted().empty());
  EXPECT_TRUE(progress.values.empty());
  RenderBrushDabs<unsigned char>({Dab(0, 10, 10)}, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                 WorkToImageTransformF{}, &abort, &progress);
  EXPECT_FALSE(layers.Painted().empty());
}

TEST(BrushDabRendererTest, ProgressCountsTheWholeListAndAbortComesFirst) {
  std::vector<BrushDab> dabs(5, Dab(-50, -50, 3));
  dabs.resize(100, Dab(10, 10, 3));
  Layers layers;
  const auto ops = SolidOps<unsigned char>(2);
  DummyAbortTester abort;
  stroke_test::RecordingProgress progress;
  RenderBrushDabs<unsigned char>(dabs, layers.tile, layers.relief, layers.tile.GetRect(), ListOf(ops),
                                 WorkToImageTransformF{}, &abort, &progress);
  EXPECT_EQ(progress.values, (std::vector<double>{0.05, 0.55}));

  Layers untouched;
  stroke_test::AlwaysAborted aborted;
  EXPECT_THROW(RenderBrushDabs<unsigned char>(dabs, untouched.tile, untouched.relief, untouched.tile.GetRect(),
                                              ListOf(ops), WorkToImageTransformF{}, &aborted, &progress),
               RenderAbortException);
  EXPECT_TRUE(untouched.Painted().empty());
}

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
  const int heights[3][3] = {{0, 1000, 2000}, {3000, 4000, 5000}, {6000, 7000, 8000}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) op.texture->PixelAddress(x, y)[1] = static_cast<unsigned short>(heights[y][x]);
  op.SetColor(stroke_test::Rgba8(255, 255, 255, 255));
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
    r.DrawSpan(op, 4, 5, 6, c.u, c.v, 0, 0);
    EXPECT_EQ(layers.relief.PixelAddress(5, 4)[0], c.height) << c.name;
    EXPECT_EQ(layers.relief.PixelAddress(5, 4)[1], 32768) << c.name << ": flat coverage stays exact";
    EXPECT_EQ(layers.tile.PixelAddress(5, 4)[3], 255) << c.name;
  }
}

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
  tiny[1]->texture = std::make_shared<Image<unsigned short>>(PaintTextureFormat(), Rect(0, 0, 1, 1));
  EXPECT_THROW(run(ListOf(tiny)), RenderException);
  EXPECT_THROW(run(RasterOperationList{nullptr, nullptr}), RenderException);
  EXPECT_TRUE(layers.Painted().empty());
}

}  // namespace

// Overlapping dabs of every direction over a textured brush, so that texture
// positions and the order of the composites both show in the bytes.
TEST(BrushDabRendererTest, CellsGetTheBytesOfTheWholeLayerAndTheRestStaysUntouched) {
  std::vector<BrushDab> dabs;
  for (int i = 0; i < 40; ++i) {
    const float angle = 0.7f * float(i);
    BrushDab d = Dab(float((i * 37) % 64) + 0.3f, float((i * 23) % 48) + 0.6f, 3.0f + float(i % 9),
                     float(i % 4) * 3.0f * std::cos(angle), float(i % 4) * 3.0f * std::sin(angle));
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
        p[0] = static_cast<unsigned short>(3000 * x + 500 * y);
        p[1] = static_cast<unsigned short>(1000 + 2000 * y);
        p[2] = static_cast<unsigned short>((x + y) % 3 == 0 ? 0 : 9000 + 2500 * x);
      }
  }
  const Rect area(-6, -4, 70, 52);
  const PixelFormat colour(kColorModelRGB, 3, true, 0, 1), grey(kColorModelGray, 1, true, 0, 1);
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
  cells.Mark(Point{69, 51});
  cells.Mark(Rect(0, 30, 25, 33));
  cells.Mark(Point{500, 500});  // outside: marks nothing
  const auto part = render(&cells);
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
      for (int c = 0; c < 4; ++c) ASSERT_EQ(int(b[c]), inCell ? int(a[c]) : 0) << x << "," << y << " channel " << c;
      ASSERT_EQ(int(part.second->PixelAddress(x, y)[0]), inCell ? int(whole.second->PixelAddress(x, y)[0]) : 0)
          << x << "," << y;
      painted += inCell && a[3] != 0 ? 1 : 0;
    }
  EXPECT_GT(painted, 50);
}
