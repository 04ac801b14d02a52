// The comics passes on small images: halftone dots, shading textures, the
// line ink and the luminance sampling, with the worked values beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/render_exception.h"
#include "media/comics/comics_halftone.h"
#include "media/comics/comics_setup_task.h"
#include "media/comics/comics_shading.h"
#include "media/comics/comics_stroke_renderer.h"
#include "media/common/pixel_compositing.h"
#include "params/four_char_code.h"

namespace {

template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

template <typename T>
struct Context {
  explicit Context(const Rect& frame, int brushSize = 25) {
    params.insert(Code::PTbs, brushSize);
    context.renderRect = context.filterRect = frame;
    context.parameters = &params;
    context.scale = 1.0;
  }
  ParameterMap params;
  RenderContext<T> context;
};

template <typename T>
Image<T> Uniform(const Rect& r, int colour, int alpha) {
  Image<T> image(PixelFormat::RGBA(), r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      T* p = image.PixelAddress(x, y);
      p[0] = p[1] = p[2] = T(colour);
      p[3] = T(alpha);
    }
  return image;
}

template <typename T>
bool Same(const Image<T>& a, const Image<T>& b) {
  const Rect r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < a.format.totalChannels; ++c)
        if (a.PixelAddress(x, y)[c] != b.PixelAddress(x, y)[c]) return false;
  return true;
}

template <typename T>
bool ColoursAre(const Image<T>& image, int value) {
  const Rect r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c)
        if (image.PixelAddress(x, y)[c] != value) return false;
  return true;
}

SingleChannelImage<unsigned short> Luminance(const Rect& r, int value) {
  SingleChannelImage<unsigned short> g(r);
  g.Fill((unsigned short)value, r);
  return g;
}

template <typename T>
class ComicsPassTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ComicsPassTest, Depths);

// ---- halftone -------------------------------------------------------------

TYPED_TEST(ComicsPassTest, ColorDotsLeaveWhiteAndZeroOpacityAlone) {
  using T = TypeParam;
  const Rect r(0, 0, 24, 16);
  Context<T> c(r);
  Image<T> layer = Uniform<T>(r, Full<T>() / 3, Full<T>());
  const Image<T> before = Uniform<T>(r, Full<T>() / 3, Full<T>());
  RenderColorHalftone<T>(layer, 6.0, 0.0f, c.context, nullptr, nullptr);
  EXPECT_TRUE(Same(layer, before));

  Image<T> white = Uniform<T>(r, Full<T>(), Full<T>());
  RenderColorHalftone<T>(white, 6.0, 1.0f, c.context, nullptr, nullptr);
  EXPECT_TRUE(ColoursAre(white, Full<T>()));
}

TYPED_TEST(ComicsPassTest, HalfOpacityMixesTheOverlayIntoTheLayer) {
  using T = TypeParam;
  // A grey layer: at (0, 0), a dot centre of every screen, all three inks
  // cover fully (PTbs 100), so the overlay is black there.
  const Rect r(0, 0, 12, 12);
  Context<T> c(r, 100);
  const int grey = sizeof(T) == 1 ? 128 : 16448;
  Image<T> layer = Uniform<T>(r, grey, Full<T>());
  RenderColorHalftone<T>(layer, 6.0, 0.5f, c.context, nullptr, nullptr);
  // (128 x P + 127 x O) / 255 in 8 bits; in 16 bits alpha 16384 halves P.
  const int expected = sizeof(T) == 1 ? (128 * 128 + 127 * 0) / 255 : 8224;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(int(layer.PixelAddress(0, 0)[k]), expected);
  EXPECT_EQ(int(layer.PixelAddress(0, 0)[3]), Full<T>());
}

// The dots are made a band of rows at a time; each still reads the layer as
// it was before any dot was laid, as one dot image over the whole layer does.
TYPED_TEST(ComicsPassTest, ColorDotsInRowBandsReadTheLayerBeforeAnyDot) {
  using T = TypeParam;
  const Rect r(-7, -5, 45, 120);
  for (const double cell : {1.5, 3.0, 7.0}) {
    SCOPED_TRACE(cell);
    Context<T> c(r, 40);
    Image<T> layer(PixelFormat::RGBA(), r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        T* p = layer.PixelAddress(x, y);
        for (int k = 0; k < 3; ++k) p[k] = T(((x + 37) * 73 + (y + 11) * 151 + k * 97) % (Full<T>() + 1));
        p[3] = T(Full<T>());
      }
    Image<T> dots(PixelFormat::RGBA(), r), expected(PixelFormat::RGBA(), r);
    expected.CopyFrom(layer);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        T* d = dots.PixelAddress(x, y);
        d[0] = d[1] = d[2] = 0;
        d[3] = T(Full<T>());
      }
    for (int i = 0; i < 3; ++i) {
      Pixel<T> colour(PixelFormat::RGB());
      colour.Fill(0);
      colour[i] = T(Full<T>());
      AddHalftoneScreen<T>(dots, layer, i, colour, cell, double(kColorScreenAngles[i]), c.context, nullptr, nullptr);
    }
    Pixel<T> overlay(PixelFormat::RGBA());
    overlay.Fill(0);
    *overlay.Alpha() = T(Full<T>() * 3 / 4);
    Pixel<T> target(PixelFormat::RGBA());
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        for (int k = 0; k < 3; ++k) overlay[k] = T(Full<T>() - dots.PixelAddress(x, y)[k]);
        target.data = expected.PixelAddress(x, y);
        OverPixel(overlay, target, target);
      }
    RenderColorHalftone<T>(layer, cell, 0.75f, c.context, nullptr, nullptr);
    EXPECT_TRUE(Same(layer, expected));
  }
}

TYPED_TEST(ComicsPassTest, MonochromeDotsStayWhiteAboveTheThresholdAndWhereTransparent) {
  using T = TypeParam;
  const Rect r(0, 0, 20, 20);
  Context<T> c(r);
  const Image<T> source = Uniform<T>(r, 0, Full<T>());
  Image<T> layer = Uniform<T>(r, 77, 99);
  const Image<T> before = Uniform<T>(r, 77, 99);
  RenderMonochromeHalftone<T>(layer, Luminance(r, 0), source, 4.0, 0.0f, c.context, nullptr, nullptr);
  EXPECT_TRUE(Same(layer, before));  // threshold 0

  // Luminance at or above k = 0.3 x 32768 everywhere: plain white.
  RenderMonochromeHalftone<T>(layer, Luminance(r, 9831), source, 4.0, 0.3f, c.context, nullptr, nullptr);
  EXPECT_TRUE(ColoursAre(layer, Full<T>()));
  EXPECT_EQ(int(layer.PixelAddress(3, 3)[3]), Full<T>());

  // A fully transparent source: white whatever its tone.
  const Image<T> clear = Uniform<T>(r, 0, 0);
  RenderMonochromeHalftone<T>(layer, Luminance(r, 0), clear, 4.0, 1.0f, c.context, nullptr, nullptr);
  EXPECT_TRUE(ColoursAre(layer, Full<T>()));
}

TYPED_TEST(ComicsPassTest, TheBlackScreenClosesFromBrushSize83) {
  using T = TypeParam;
  // Cells of 2 sqrt 2 put whole pixels on the cell corners, sqrt(0.5) cell
  // from every centre: fully inked only when 1 - F reaches that.
  const Rect r(0, 0, 16, 16);
  const Image<T> source = Uniform<T>(r, 0, Full<T>());
  const struct {
    int brushSize;
    bool closed;
  } cases[] = {{25, false}, {82, false}, {83, true}, {100, true}};
  for (const auto& k : cases) {
    Context<T> c(r, k.brushSize);
    Image<T> layer = Uniform<T>(r, Full<T>(), Full<T>());
    RenderMonochromeHalftone<T>(layer, Luminance(r, 0), source, 2.0 * std::sqrt(2.0), 1.0f, c.context, nullptr,
                                nullptr);
    EXPECT_EQ(ColoursAre(layer, 0), k.closed) << "PTbs " << k.brushSize;
  }
  Context<T> c(r);
  EXPECT_DOUBLE_EQ(HalftoneEdgeWidth(c.params), double(0.4375f));
}

TEST(ComicsHalftoneCellTest, AReducedRenderKeepsTheFullSizeCellReduced) {
  const struct {
    double fraction, brushSize, scale, cell;
  } cases[] = {
      {0.3, 40.0, 1.0, 12.0},       // 0.3 b
      {0.3, 5.0, 1.0, 3.0},         // never under 3 at full size
      {0.3, 5.0, 0.5, 3.0},         // an enlarged render as well
      {0.3, 1.6, 25.0, 0.48},       // the full size's 12 pixels, reduced
      {0.25, 0.2, 25.0, 3.0 / 25},  // the full size's 3-pixel floor, reduced
  };
  for (const auto& k : cases)
    EXPECT_NEAR(HalftoneCellSize(k.fraction, k.brushSize, k.scale), k.cell, 1e-12)
        << k.fraction << " " << k.brushSize << " " << k.scale;
}

// A thumbnail's screen is finer than a pixel: it must lay the grey its dots
// average to, as the full-size screen reduced shows it, not a coarse pattern
// of pixel dots.
TYPED_TEST(ComicsPassTest, AScreenFinerThanTwoPixelsLaysTheToneOfItsDots) {
  using T = TypeParam;
  auto mean = [](const Image<T>& image, int& lowest, int& highest) {
    const Rect r = image.GetRect();
    double sum = 0.0;
    lowest = Full<T>(), highest = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const int v = image.PixelAddress(x, y)[0];
        sum += v, lowest = std::min(lowest, v), highest = std::max(highest, v);
      }
    return sum / (double(r.Area()) * Full<T>());
  };
  for (const int tone : {3277, 9830, 16384, 22938}) {
    SCOPED_TRACE(tone);
    int lowest = 0, highest = 0;
    const Rect big(0, 0, 240, 240);
    Context<T> full(big);
    Image<T> dots = Uniform<T>(big, Full<T>(), Full<T>());
    RenderMonochromeHalftone<T>(dots, Luminance(big, tone), Uniform<T>(big, 0, Full<T>()), 12.0, 1.0f,
                                full.context, nullptr, nullptr);
    const double fullMean = mean(dots, lowest, highest);
    ASSERT_LT(lowest, highest);  // dots at full size

    const Rect small(0, 0, 24, 24);
    Context<T> reduced(small);
    reduced.context.scale = 10.0;
    Image<T> toned = Uniform<T>(small, Full<T>(), Full<T>());
    RenderMonochromeHalftone<T>(toned, Luminance(small, tone), Uniform<T>(small, 0, Full<T>()), 1.2, 1.0f,
                                reduced.context, nullptr, nullptr);
    EXPECT_NEAR(mean(toned, lowest, highest), fullMean, 0.02);
    EXPECT_EQ(lowest, highest);  // one grey, no pixel dots
  }
}

// ---- shading --------------------------------------------------------------

using BrushImage = std::shared_ptr<Image<unsigned char>>;

// A grey-with-alpha pattern; `value(x)` gives each column's grey.
template <typename F>
BrushImage Pattern(int width, int height, F value) {
  auto image = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1),
                                                      Rect(0, 0, width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      image->PixelAddress(x, y)[0] = (unsigned char)value(x);
      image->PixelAddress(x, y)[1] = 255;
    }
  return image;
}
BrushImage Solid(int value, int side = 4) {
  return Pattern(side, side, [value](int) { return value; });
}

template <typename T>
SingleChannelImage<T> Line(const Rect& r) {
  SingleChannelImage<T> line(r);
  line.Fill(T(Full<T>()), r);
  return line;
}

TYPED_TEST(ComicsPassTest, ShadingWeighsThePatternsByTheTone) {
  using T = TypeParam;
  const Rect r(0, 0, 8, 4);
  Context<T> c(r);
  const std::vector<BrushImage> dark = {Solid(0)}, light = {Solid(255)};
  // amount 0.5: tA 0.25, tB 0.325, tK 0.05.
  const struct {
    int luminance;
    int expected8, expected16;
  } cases[] = {
      {10814, 255, 32768},  // at or above tB: unchanged
      {8028, 127, 16368},   // 0.005 below tA: half weight on a black texel
      {6000, 0, 0},         // far below tA: the black texel in full
      {1000, 0, 0},         // below tK: solid ink
  };
  for (const auto& k : cases) {
    SingleChannelImage<T> line = Line<T>(r);
    ApplyShadingTextures<T>(c.context, line, Luminance(r, k.luminance), 16.0, 1, 0.5f, dark, light, nullptr,
                            nullptr);
    EXPECT_EQ(int(line.At(3, 2)), sizeof(T) == 1 ? k.expected8 : k.expected16) << k.luminance;
  }
  SingleChannelImage<T> line = Line<T>(r);
  ApplyShadingTextures<T>(c.context, line, Luminance(r, 0), 16.0, 1, 0.0f, dark, light, nullptr, nullptr);
  EXPECT_EQ(int(line.At(3, 2)), Full<T>());  // amount 0
}

TYPED_TEST(ComicsPassTest, ShadingCellsAreWholePixelsFromThePictureOrigin) {
  using T = TypeParam;
  // Left half black, right half white, stretched over cells of ceil(15.2).
  const Rect r(0, 0, 40, 2);
  Context<T> c(r);
  const std::vector<BrushImage> dark = {Pattern(2, 1, [](int x) { return x == 0 ? 0 : 255; })};
  SingleChannelImage<T> line = Line<T>(r);
  ApplyShadingTextures<T>(c.context, line, Luminance(r, 6554), 15.2, 1, 0.5f, dark, {}, nullptr, nullptr);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(int(line.At(x, 1)), (x % 16) < 8 ? 0 : Full<T>()) << x;

  // Beyond the picture frame a pixel takes the frame's nearest pixel.
  c.context.renderRect = Rect(0, 0, 6, 2);
  SingleChannelImage<T> wide = Line<T>(r);
  ApplyShadingTextures<T>(c.context, wide, Luminance(r, 6554), 16.0, 1, 0.5f, dark, {}, nullptr, nullptr);
  EXPECT_EQ(int(wide.At(12, 0)), 0);
}

TYPED_TEST(ComicsPassTest, NeighbouringTilesShowTheSamePatterns) {
  using T = TypeParam;
  const Rect frame(0, 0, 64, 48);
  Context<T> c(frame);
  const std::vector<BrushImage> dark = {Solid(40), Solid(120), Solid(200)};
  SingleChannelImage<T> whole = Line<T>(frame);
  ApplyShadingTextures<T>(c.context, whole, Luminance(frame, 6554), 16.0, 7, 0.5f, dark, {}, nullptr, nullptr);
  for (const Rect& piece : {Rect(0, 0, 24, 48), Rect(24, 0, 64, 30), Rect(24, 30, 64, 48)}) {
    SingleChannelImage<T> tile = Line<T>(piece);
    ApplyShadingTextures<T>(c.context, tile, Luminance(piece, 6554), 16.0, 7, 0.5f, dark, {}, nullptr, nullptr);
    for (int y = piece.top; y < piece.bottom; ++y)
      for (int x = piece.left; x < piece.right; ++x) ASSERT_EQ(tile.At(x, y), whole.At(x, y)) << x << "," << y;
  }
  // The cells do pick different variants.
  bool varied = false;
  for (int y = 0; y < 48; y += 16)
    for (int x = 0; x < 64; x += 16) varied = varied || whole.At(x, y) != whole.At(0, 0);
  EXPECT_TRUE(varied);
}

TYPED_TEST(ComicsPassTest, UnequalPatternSizesFailBeforeDrawing) {
  using T = TypeParam;
  const Rect r(0, 0, 8, 8);
  Context<T> c(r);
  SingleChannelImage<T> line = Line<T>(r);
  EXPECT_THROW(ApplyShadingTextures<T>(c.context, line, Luminance(r, 0), 16.0, 1, 0.5f, {Solid(0, 4), Solid(0, 5)},
                                       {}, nullptr, nullptr),
               RenderException);
  EXPECT_EQ(int(line.At(4, 4)), Full<T>());
}

// ---- line ink and luminance -----------------------------------------------

TYPED_TEST(ComicsPassTest, AnIsolatedPixelFlipsExceptOnTheOuterRing) {
  using T = TypeParam;
  const Rect r(0, 0, 5, 5);
  const struct {
    Point speck;
    int background, speckValue;
    int expectedAtSpeck;  // layer colour there, on a white layer
  } cases[] = {
      {{2, 2}, Full<T>(), 0, Full<T>()},  // black speck on white: flipped white
      {{0, 0}, Full<T>(), 0, 0},          // the same on the ring stays black
      {{4, 2}, Full<T>(), 0, 0},
      {{2, 2}, 0, Full<T>(), 0},          // white speck on black: flipped black
  };
  for (const auto& k : cases) {
    SingleChannelImage<T> line(r);
    line.Fill(T(k.background), r);
    line.At(k.speck.x, k.speck.y) = T(k.speckValue);
    Image<T> layer = Uniform<T>(r, Full<T>(), Full<T>());
    ApplyLineInk<T>(layer, line);
    EXPECT_EQ(int(layer.PixelAddress(k.speck.x, k.speck.y)[0]), k.expectedAtSpeck);
    EXPECT_EQ(int(layer.PixelAddress(k.speck.x, k.speck.y)[3]), Full<T>());
  }
}

TYPED_TEST(ComicsPassTest, ALayerOfTwoPixelsOrLessIsLeftAsHandedIn) {
  using T = TypeParam;
  ComicsStrokeRenderer<T, unsigned char> renderer;  // no brushes: never reached
  for (const Rect& r : {Rect(0, 0, 2, 30), Rect(0, 0, 30, 2), Rect(5, 5, 6, 6)}) {
    Context<T> c(r);
    Image<T> layer = Uniform<T>(r, 33, 44);
    const Image<T> source = Uniform<T>(r, 10, Full<T>());
    ComicsPipelineData<T> data;
    StrokeSettings settings;
    renderer.Render(c.context, settings, layer, source, data, nullptr);
    EXPECT_TRUE(Same(layer, Uniform<T>(r, 33, 44)));
  }
}

TEST(ComicsLuminanceTest, SamplesGreyOnTheSixteenBitScale) {
  const Rect r(0, 0, 3, 1);
  Image<unsigned char> eight(PixelFormat::RGBA(), r);
  const unsigned char px[3][4] = {{255, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 0}};
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 4; ++c) eight.PixelAddress(x, 0)[c] = px[x][c];
  // Reads beyond the source reflect into it.
  SingleChannelImage<unsigned short> g(Rect(0, 0, 4, 1));
  SampleLuminance16<unsigned char>(eight, g);
  EXPECT_EQ(int(g.At(0, 0)), 9766);  // (9798 x 255 + 16384) >> 15 = 76, on the 16-bit scale
  EXPECT_EQ(int(g.At(1, 0)), 0);
  EXPECT_EQ(int(g.At(2, 0)), 0);     // transparent
  EXPECT_EQ(g.At(3, 0), g.At(2, 0));

  Image<unsigned short> grey(PixelFormat(kColorModelGray, 1, false, 1, 1), Rect(0, 0, 1, 1));
  grey.PixelAddress(0, 0)[0] = 20000;
  SingleChannelImage<unsigned short> h(Rect(0, 0, 1, 1));
  SampleLuminance16<unsigned short>(grey, h);
  EXPECT_EQ(int(h.At(0, 0)), 20000);
}

TEST(ComicsSetupValuesTest, PosterizationTrainsThreeToTwelveClusters) {
  const struct {
    int posterization, clusters;
  } cases[] = {{0, 3}, {2, 3}, {8, 8}, {12, 12}, {13, 12}, {1000000, 12}, {-5, 3}};
  for (const auto& k : cases) EXPECT_EQ(ComicsClusterCount(k.posterization), k.clusters) << k.posterization;
  EXPECT_EQ(ComicsBrushFiles().size(), 16u);
}

}  // namespace
