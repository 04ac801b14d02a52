/*
 * Checks how a premultiplied colour and a three-channel texture (paint, height, coverage) are
 * composited into a colour tile and its relief layer, and how those textures are built and shared.
 * The single-pixel tests give an operation its texture, sample and colour by hand and then call
 * DrawPixel, in that order. The builder tests go through BuiltVariants, which keeps the two layers
 * together with the operations that draw into them. The sharing tests compare pointers for
 * identity and texels against FreshTexture, and the threaded ones hold their threads at an atomic
 * flag so that they start together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "image/over_blend_table.h"
#include "paint/toolkit/raster_operations.h"
#include "stroke_test_support.h"

namespace {

using stroke_test::FillImage;
using stroke_test::Rgba8;
using stroke_test::UniformBrush;

// Each row pairs a source pixel with the premultiplied pixel that SetColor must leave in op.color.
// Colour is multiplied by alpha over 255, so 200 at alpha 128 is 100.4 and is stored as 100. A
// source that is already premultiplied must not be multiplied a second time, and one without alpha
// gains a fourth component of 255.
TEST(ColorOperationTest, SetColorKeepsAlphaAndPremultiplies) {
  const struct { const char* name; PixelFormat format; std::vector<int> in; std::vector<int> out; } cases[] = {
      {"straight RGBA", PixelFormat::RGBA(), {200, 100, 50, 128}, {100, 50, 25, 128}},
      {"straight, alpha 0", PixelFormat::RGBA(), {200, 100, 50, 0}, {0, 0, 0, 0}},
      {"premultiplied copied", PixelFormat(kColorModelRGB, 3, true, 0, 1), {90, 60, 30, 128}, {90, 60, 30, 128}},
      {"alpha first", PixelFormat(kColorModelRGB, 3, true, 1, 0), {128, 200, 100, 50}, {128, 100, 50, 25}},
      {"no alpha gains opaque", PixelFormat::RGB(), {10, 20, 30}, {10, 20, 30, 255}},
  };
  for (const auto& c : cases) {
    Pixel<unsigned char> source(c.format);
    for (size_t i = 0; i < c.in.size(); ++i) source.components[i] = static_cast<unsigned char>(c.in[i]);
    stroke_test::RecordingColorOperation<unsigned char> op;
    op.SetColor(source);
    EXPECT_TRUE(op.color.format.hasAlpha) << c.name;
    EXPECT_EQ(op.color.format.straightAlpha, 0) << c.name;
    // Alpha stays at the end where the source had it, which is why the alpha-first row lists its
    // expected values alpha first as well.
    EXPECT_EQ(op.color.format.alphaLast, c.format.alphaLast) << c.name;
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(op.color.data[i], c.out[i]) << c.name << " " << i;
    EXPECT_EQ(op.scaledColor.format.totalChannels, 4) << c.name;
  }
  // 16-bit rounding: 32768 x 16384 / 32768 exactly, 1 x 16384 rounds up.
  Pixel<unsigned short> wide(PixelFormat::RGBA());
  wide.components[0] = 32768;
  wide.components[1] = 1;
  wide.components[2] = 0;
  wide.components[3] = 16384;
  stroke_test::RecordingColorOperation<unsigned short> op16;
  op16.SetColor(wide);
  EXPECT_EQ(op16.color.data[0], 16384);
  EXPECT_EQ(op16.color.data[1], 1);
  EXPECT_EQ(op16.color.data[3], 16384);
}

TEST(ColorOperationTest, EightBitColoursWidenToSixteenBits) {
  // The scale factor is 32768 / 255 with rounding to nearest: 128 gives 16448.25 and becomes
  // 16448, 1 gives 128.5 and becomes 129. Full scale must land exactly on 32768, or an opaque
  // colour would no longer count as opaque at 16 bits.
  const struct { int in; int out; } cases[] = {{255, 32768}, {128, 16448}, {1, 129}, {0, 0}};
  for (const auto& c : cases) {
    const Pixel<unsigned short> p = ColorTo16Bit(Rgba8(c.in, c.in, c.in, c.in));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.data[i], c.out) << c.in;
    EXPECT_EQ(p.format.totalChannels, 4);
  }
}

// One texel value everywhere, for exact composites.
std::shared_ptr<Image<unsigned short>> FlatTexture(int paint, int height, int coverage) {
  auto t = std::make_shared<Image<unsigned short>>(PaintTextureFormat(), Rect(0, 0, 4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      unsigned short* p = t->PixelAddress(x, y);
      p[0] = static_cast<unsigned short>(paint);
      p[1] = static_cast<unsigned short>(height);
      p[2] = static_cast<unsigned short>(coverage);
    }
  return t;
}

TEST(PaintOperationTest, CompositesPremultipliedOver) {
  // With paint P and coverage A on 0..32768, the tile gets colour x P over what was there, and the
  // relief gets height + old - old x A. In the half row the colour's alpha 255 becomes 127, so the
  // red channel is 100 + 100 - 49 = 151, the division by 255 being cut to a whole number. The
  // relief height there is 1000 + 4096 - 500 = 4596 and its coverage 24576. The transparent row
  // shows that the relief changes even when the colour adds nothing.
  const struct {
    const char* name;
    int paint, height, coverage;   // texture sample
    std::vector<int> color;        // premultiplied RGBA
    std::vector<int> tile;         // before
    std::vector<int> tileAfter;
    std::vector<int> reliefAfter;  // relief starts at (1000, 16384)
  } cases[] = {
      {"coverage 0 untouched", 30000, 30000, 0, {255, 255, 255, 255}, {10, 20, 30, 40}, {10, 20, 30, 40}, {1000, 16384}},
      {"opaque replaces", 32768, 8192, 32768, {200, 100, 50, 255}, {10, 20, 30, 40}, {200, 100, 50, 255}, {8192, 32768}},
      {"transparent colour adds nothing", 32768, 0, 32768, {0, 0, 0, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}, {0, 32768}},
      {"half paint half cover", 16384, 4096, 16384, {200, 100, 50, 255}, {100, 100, 100, 100},
       {100 + 100 - 100 * 127 / 255, 100 + 50 - 100 * 127 / 255, 100 + 25 - 100 * 127 / 255, 127 + 100 - 127 * 100 / 255},
       {1000 + 4096 - 500, 16384 + 16384 - 8192}},
  };
  for (const auto& c : cases) {
    // The layers start at (5, 5) rather than at the origin, so an address worked out without the
    // rectangle's corner would miss the pixel.
    Image<unsigned char> tile(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(5, 5, 7, 7));
    Image<unsigned short> relief(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(5, 5, 7, 7));
    for (int y = 5; y < 7; ++y)
      for (int x = 5; x < 7; ++x) {
        for (int k = 0; k < 4; ++k) tile.PixelAddress(x, y)[k] = static_cast<unsigned char>(c.tile[k]);
        relief.PixelAddress(x, y)[0] = 1000;
        relief.PixelAddress(x, y)[1] = 16384;
      }
    PaintOperation<unsigned char> op(tile, relief);
    op.texture = FlatTexture(c.paint, c.height, c.coverage);
    // The operation reads the texture into this scratch pixel, so it needs the texture's own
    // format, and the texture has to be set first.
    op.sample = Pixel<unsigned short>(op.texture->format);
    op.SetColor(Rgba8(c.color[0], c.color[1], c.color[2], c.color[3]));
    // SetColor premultiplied the straight input; tests give premultiplied values.
    for (int k = 0; k < 4; ++k) op.color.data[k] = static_cast<unsigned char>(c.color[k]);
    // The second point is the tile pixel that is written. The texture is flat, so the position
    // given for it has no influence on the expected values.
    op.DrawPixel(Point{65536, 65536}, Point{6, 5});
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(tile.PixelAddress(6, 5)[k], c.tileAfter[k]) << c.name << " channel " << k;
      // The pixel to the left must keep its starting value, which shows that one call touches one
      // pixel.
      EXPECT_EQ(tile.PixelAddress(5, 5)[k], c.tile[k]) << c.name << " neighbour";
    }
    EXPECT_EQ(relief.PixelAddress(6, 5)[0], c.reliefAfter[0]) << c.name;
    EXPECT_EQ(relief.PixelAddress(6, 5)[1], c.reliefAfter[1]) << c.name;
  }
}

// Paint, height, coverage and colour alpha are all at full scale here, so the colour must replace
// the 16384 fill outright. Taking 65535 as full scale would leave part of the old tile value
// behind.
TEST(PaintOperationTest, SixteenBitTileUsesFullScale32768) {
  Image<unsigned short> tile(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 1, 1));
  Image<unsigned short> relief(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 1, 1));
  FillImage<unsigned short>(tile, 16384);
  FillImage<unsigned short>(relief, 0);
  PaintOperation<unsigned short> op(tile, relief);
  op.texture = FlatTexture(32768, 32768, 32768);
  op.sample = Pixel<unsigned short>(op.texture->format);
  op.SetColor(ColorTo16Bit(Rgba8(255, 0, 128, 255)));
  op.DrawPixel(Point{0, 0}, Point{0, 0});
  const int expected[4] = {32768, 0, 16448, 32768};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(tile.PixelAddress(0, 0)[k], expected[k]) << k;
}

// Owns both layers and the operations built on them. The operations keep the addresses of tile and
// relief, so an object must stay where it was constructed; the threaded test therefore holds its
// objects through unique_ptr. The list is declared last and so is destroyed before the layers it
// points to.
struct BuiltVariants {
  Image<unsigned char> tile{PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 4, 4)};
  Image<unsigned short> relief{PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 4, 4)};
  RasterOperationList ops;

  BuiltVariants(double thickness, double relief_, float jitter, const BrushImageList& brushes, float size = 12.0f) {
    BuildPaintOperations<unsigned char>(tile, relief, ops, 20, size, thickness, relief_, 7, jitter, brushes);
  }
  // The cast is unchecked and holds because the constructor builds its operations with the
  // unsigned char instantiation.
  const Image<unsigned short>& Texture(int i) const {
    return *static_cast<PaintOperation<unsigned char>&>(*ops[size_t(i)]).texture;
  }
};

TEST(BuildPaintOperationsTest, PressureReliefAndStreakShapeTheVariants) {
  const auto white = UniformBrush(255, 255);
  {
    // relief 1: base 0, height = grey x pressure, rising from 0.525 to 1.
    const BuiltVariants v(1.0, 1.0, 0.0f, {white});
    ASSERT_EQ(v.ops.size(), 20u);
    // Pressure climbs by 0.025 for each variant: 0.525 x 32768 = 17203.2 for variant 0, 0.55 x
    // 32768 = 18022.4 for variant 1 and the full 32768 for variant 19. Fractions are cut off.
    const struct { int variant; int height; } cases[] = {{0, 17203}, {1, 18022}, {19, 32768}};
    for (const auto& c : cases) {
      const unsigned short* p = v.Texture(c.variant).PixelAddress(6, 6);
      EXPECT_EQ(p[1], c.height) << c.variant;
      EXPECT_EQ(p[2], 32768) << c.variant;
      EXPECT_EQ(p[0], 32768) << "streak 0 gives P = A";
    }
  }
  {
    // relief 0: base 32768, every height equals the coverage.
    const BuiltVariants v(0.5, 0.0, 0.0f, {UniformBrush(40, 255)});
    // Coverage is thickness x 32768, here 0.5 x 32768 = 16384. With relief 0 neither the grey of
    // 40 nor the variant's pressure may show in the height.
    for (int i : {0, 10, 19}) {
      const unsigned short* p = v.Texture(i).PixelAddress(5, 7);
      EXPECT_EQ(p[2], 16384);
      EXPECT_EQ(p[1], p[2]);
    }
  }
  {
    // A streak darkens the paint amount where the brush is grey, never above A.
    const BuiltVariants v(1.0, 0.0, 1.5f, {UniformBrush(0, 255)});
    // The bounds inside the loop would also hold if no variant had a streak, so the flag demands
    // at least one that really darkens the paint.
    bool someStreak = false;
    for (int i = 0; i < 20; ++i) {
      const unsigned short* p = v.Texture(i).PixelAddress(6, 6);
      EXPECT_LE(p[0], p[2]);
      // The floor allows a streak of up to 0.75, half of the 1.5 passed in: 32768 x 0.25 = 8192,
      // less one unit for rounding.
      EXPECT_GE(p[0], int(32768 * (1 - 0.75)) - 1);
      someStreak |= p[0] < p[2];
    }
    EXPECT_TRUE(someStreak);
  }
}

TEST(BuildPaintOperationsTest, TexturesHaveAZeroRingAndCycleTheBrushes) {
  const BuiltVariants v(1.0, 0.0, 0.0f, {UniformBrush(255, 255), UniformBrush(255, 128)}, 11.2f);
  for (int i = 0; i < 20; ++i) {
    const Image<unsigned short>& t = v.Texture(i);
    // A size of 11.2 is rounded up to a side of 12. This has to be an assertion, since the reads
    // below go up to index 11.
    ASSERT_EQ(t.GetRect(), Rect(0, 0, 12, 12));
    // One k visits a texel on each of the four sides, so the loop walks the whole ring; the
    // corners are simply read twice.
    for (int k = 0; k < 12; ++k)
      for (const Point p : {Point{k, 0}, Point{k, 11}, Point{0, k}, Point{11, k}})
        for (int c = 0; c < 3; ++c) EXPECT_EQ(t.PixelAddress(p.x, p.y)[c], 0);
    // Variants take the brushes in turn by index. The second brush has alpha 128, which is 16448
    // on the 32768 scale.
    EXPECT_EQ(t.PixelAddress(5, 5)[2], i % 2 == 0 ? 32768 : 16448) << i;
  }
}

TEST(BuildPaintOperationsTest, RefusesAnEmptyBrushListAndTinySizes) {
  Image<unsigned char> tile(PixelFormat::RGBA(), Rect(0, 0, 2, 2));
  Image<unsigned short> relief(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 2, 2));
  RasterOperationList ops;
  EXPECT_THROW(BuildPaintOperations<unsigned char>(tile, relief, ops, 20, 8.0f, 1.0, 0.0, 1, 0.0f, {}),
               RenderException);
  // Sizes below a texel still give a texture the sampler can read (all zero).
  for (float size : {0.0f, -4.0f, std::nanf("")}) {
    // The same list is passed on each round and must hold two operations afterwards, so a build
    // replaces the old contents and does not append to them.
    BuildPaintOperations<unsigned char>(tile, relief, ops, 2, size, 1.0, 0.0, 1, 0.0f, {UniformBrush(255, 255)});
    ASSERT_EQ(ops.size(), 2u);
    const auto& t = *static_cast<PaintOperation<unsigned char>&>(*ops[0]).texture;
    // A NaN or negative size must end at the same side of 1 as zero does. The only texel is then
    // border, hence the coverage of 0.
    EXPECT_EQ(t.GetRect(), Rect(0, 0, 1, 1));
    EXPECT_EQ(t.PixelAddress(0, 0)[2], 0);
  }
}

// A texture as RenderPaintBrushTexture draws it on its own.
Image<unsigned short> FreshTexture(const Image<unsigned char>& brush, int side, uint16_t base, uint16_t pressure,
                                   double thickness, double streak) {
  Image<unsigned short> texture(PaintTextureFormat(), Rect(0, 0, side, side));
  RenderPaintBrushTexture<unsigned char>(brush, texture, base, pressure, thickness, streak);
  return texture;
}

// Exact comparison. Rectangle and channel count are compared first, because the loop uses the
// bounds of a to index b as well.
bool SameTexels(const Image<unsigned short>& a, const Image<unsigned short>& b) {
  if (a.GetRect() != b.GetRect() || a.format.totalChannels != b.format.totalChannels) return false;
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < a.format.totalChannels; ++c)
        if (a.PixelAddress(x, y)[c] != b.PixelAddress(x, y)[c]) return false;
  return true;
}

TEST(PaintBrushTextureTest, ABrushAsLargeAsTheInnerRectangleLandsWholeInsideTheBorder) {
  // A 6 x 6 brush on an 8 x 8 texture is not scaled at all: every brush
  // pixel lands one texel in, the border stays empty. Full cover, no streak
  // scaling (streak 1): the paint channel is the grey on 0..32768.
  auto brush = UniformBrush(0, 255, 6);
  // The greys run from 20 to 220 and no two pixels share one, since 5 x y stays below the step of
  // 35 for x. A shift, a flip or a swap of the axes therefore shows up.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) brush->PixelAddress(x, y)[0] = static_cast<unsigned char>(20 + 35 * x + 5 * y);
  // The same pixels are placed at two rectangles, one with a negative top, because the result must
  // not depend on where the brush image lies.
  for (const Rect& at : {Rect(0, 0, 6, 6), Rect(3, -2, 9, 4)}) {
    Image<unsigned char> placed(brush->format, at);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        std::copy_n(brush->PixelAddress(x, y), 2, placed.PixelAddress(at.left + x, at.top + y));
    Image<unsigned short> texture(PaintTextureFormat(), Rect(0, 0, 8, 8));
    // Starting from 777 proves that the border is written with zeros and not merely left alone.
    for (int y = 0; y < 8; ++y) std::fill_n(texture.PixelAddress(0, y), 8 * 3, static_cast<unsigned short>(777));
    RenderPaintBrushTexture<unsigned char>(placed, texture, 0, 32768, 1.0, 1.0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= 1 && x < 7 && y >= 1 && y < 7;
        const int grey = inside ? brush->PixelAddress(x - 1, y - 1)[0] : 0;
        // The scaled grey is cut, not rounded: 55 gives 7067.6 and is stored as 7067.
        ASSERT_EQ(texture.PixelAddress(x, y)[0], inside ? int(grey / 255.0 * 32768) : 0) << x << ", " << y;
        ASSERT_EQ(texture.PixelAddress(x, y)[2], inside ? 32768 : 0) << x << ", " << y;
      }
  }
}

TEST(SharedPaintBrushTextureTest, OneTextureForEqualArgumentsAndItsOwnForEachDifference) {
  const auto brush = UniformBrush(200, 255, 9);
  const auto other = UniformBrush(200, 255, 9);  // equal pixels, another brush
  struct Request {
    const char* name;
    std::shared_ptr<Image<unsigned char>> brush;
    int side;
    uint16_t base, pressure;
    double thickness, streak;
  };
  // Each case below differs from this request in exactly one argument, so a key that left that
  // argument out would hand back the held texture.
  const Request held{"held", brush, 14, 1000, 20000, 0.8, 0.25};
  const Request cases[] = {
      {"another brush", other, 14, 1000, 20000, 0.8, 0.25}, {"side", brush, 15, 1000, 20000, 0.8, 0.25},
      {"base", brush, 14, 1001, 20000, 0.8, 0.25},          {"pressure", brush, 14, 1000, 20001, 0.8, 0.25},
      {"thickness", brush, 14, 1000, 20000, 0.81, 0.25},    {"streak", brush, 14, 1000, 20000, 0.8, 0.26},
  };
  auto get = [](const Request& r) {
    return SharedPaintBrushTexture(r.brush, r.side, r.base, r.pressure, r.thickness, r.streak);
  };
  // Held until the end of the test, so a texture at another address is truly another one and not a
  // reuse of freed memory.
  const auto first = get(held);
  EXPECT_TRUE(SameTexels(*first, FreshTexture(*brush, 14, 1000, 20000, 0.8, 0.25)));
  EXPECT_EQ(get(held), first);
  for (const Request& c : cases) {
    const auto texture = get(c);
    EXPECT_NE(texture, first) << c.name;
    EXPECT_TRUE(SameTexels(*texture, FreshTexture(*c.brush, c.side, c.base, c.pressure, c.thickness, c.streak)))
        << c.name;
  }
}

TEST(SharedPaintBrushTextureTest, ABrushThatWentIsNeverTakenForANewOne) {
  auto brush = UniformBrush(255, 255);
  // The old texture is kept alive on purpose: if the lookup went by the brush's address alone, it
  // could still be found after the brush is gone. The arguments of the second request are the same
  // apart from the brush.
  const auto kept = SharedPaintBrushTexture(brush, 10, 0, 32768, 1.0, 0.0);
  brush.reset();
  // The new brush may well sit where the old one was.
  const auto dim = UniformBrush(255, 64);
  const auto texture = SharedPaintBrushTexture(dim, 10, 0, 32768, 1.0, 0.0);
  EXPECT_TRUE(SameTexels(*texture, FreshTexture(*dim, 10, 0, 32768, 1.0, 0.0)));
  EXPECT_FALSE(SameTexels(*texture, *kept));
}

TEST(SharedPaintBrushTextureTest, TilesBuildingTogetherShareTheirTextures) {
  // One list serves all eight tiles, because sharing goes by brush identity and not by equal
  // pixels.
  const BrushImageList brushes{UniformBrush(255, 255), UniformBrush(90, 200)};
  // Sized before any thread starts. Each thread assigns its own element, so the vector needs no
  // lock.
  std::vector<std::unique_ptr<BuiltVariants>> tiles(8);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (auto& tile : tiles)
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      tile = std::make_unique<BuiltVariants>(0.9, 0.5, 1.0f, brushes, 16.0f);
    });
  go = true;
  for (auto& t : threads) t.join();
  // One texture per variant, the same in every tile; each tile paints its own layers.
  for (int i = 0; i < 20; ++i) {
    for (const auto& t : tiles) EXPECT_EQ(&t->Texture(i), &tiles[0]->Texture(i)) << i;
    // The variants of one tile must still differ from each other, otherwise a lookup that gave
    // everyone the same texture would pass.
    for (int j = 0; j < i; ++j) EXPECT_NE(&tiles[0]->Texture(j), &tiles[0]->Texture(i)) << j << " " << i;
  }
  const auto& sixth = static_cast<const PaintOperation<unsigned char>&>(*tiles[3]->ops[5]);
  EXPECT_EQ(sixth.colorTile, &tiles[3]->tile);
  EXPECT_EQ(sixth.reliefLayer, &tiles[3]->relief);
}

TEST(SharedPaintBrushTextureTest, TexturesAskedForAtOnceAreDrawnApartAndRight) {
  // Threads asking for different textures, each in its own order, all at
  // once: every texture is drawn once, as alone, and the same for everyone.
  // The brush is scaled onto every texture's inner square (never its own
  // size).
  const auto brush = UniformBrush(180, 255, 9);
  constexpr int kTextures = 12, kThreads = 8;
  // The slots exist before the threads start and each thread writes its own row, so no lock is
  // needed. Holding the pointers also keeps the textures alive for the comparison afterwards.
  std::vector<std::vector<std::shared_ptr<Image<unsigned short>>>> got(
      kThreads, std::vector<std::shared_ptr<Image<unsigned short>>>(kTextures));
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int k = 0; k < kTextures; ++k) {
        // Thread t starts at 5 x t modulo 12, that is at 0, 5, 10, 3, 8, 1, 6 and 11, so no two
        // threads begin with the same texture, and each still passes through all twelve.
        const int i = (k + 5 * t) % kTextures;
        // Sides run from 12 to 23, so the inner squares run from 10 to 21 and never match the
        // brush's 9. Pressure falls from 30000 to 19000 and stays within 16 bits.
        got[size_t(t)][size_t(i)] = SharedPaintBrushTexture(brush, 12 + i, 0, uint16_t(30000 - 1000 * i), 0.9, 0.1);
      }
    });
  go = true;
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kTextures; ++i) {
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[size_t(t)][size_t(i)], got[0][size_t(i)]) << i;
    EXPECT_TRUE(SameTexels(*got[0][size_t(i)], FreshTexture(*brush, 12 + i, 0, uint16_t(30000 - 1000 * i), 0.9, 0.1)))
        << i;
  }
}

TEST(OverBlendTableTest, FilledOnceUnderConcurrentFirstUse) {
  // Mismatches are counted across threads and judged once after the join, so a bad table gives one
  // failure and not thousands.
  std::atomic<int> wrong{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i)
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      const OverBlendTable& table = OverBlendTable::Get();
      for (int a = 0; a < 256; ++a)
        for (int d = 0; d < 256; ++d) {
          // For a = 128 and d = 200 this is 200 x 127 / 255 = 99, so the entry holds bottom 99 and
          // alpha 227.
          const int t = d * (255 - a) / 255;
          if (table.At(a, d).bottom != t || table.At(a, d).alpha != t + a) ++wrong;
        }
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(&OverBlendTable::Get(), &OverBlendTable::Get());
}

}  // namespace
