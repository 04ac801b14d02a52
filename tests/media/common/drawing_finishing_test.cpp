// The tile finishing of the drawing media on synthetic stroke layers, 8-
// and 16-bit: the lit canvas of an empty layer, ink coverage, transparency
// in both alpha layouts, relief gains and progress plans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "media/common/finishing_styles.h"
#include "media/common/tile_finishing.h"
#include "paint/toolkit/relief_lighting.h"
#include "params/four_char_code.h"

namespace {

using media_test::FinishStyle;
using media_test::FinishingName;

// Full-scale sample value of each depth: 255 for one byte, 32768 (not 65535) for two. Expected
// values are worked out as fractions of it, so M / 2 is 127 in 8 bits and 16384 in 16 bits.
template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// The last argument clears alphaLast, so alpha is stored ahead of the colours. Code that takes
// colour 0 to be at index 0, or alpha at index 3, fails with this format.
const PixelFormat kAlphaFirst(kColorModelRGB, 3, true, 1, 0);

const char* Name(FinishStyle m) { return FinishingName(m); }

// Compares the address of the finishing constants, so a copy of ink's constants would count as a
// colour medium. The answer picks both the layer format in the constructor and the input pointer
// in Finish.
bool GreyLayer(FinishStyle m) { return m == &InkTraits::kFinishing; }

// A tile of the render rectangle (0, 0, 100, 80) with an empty stroke layer
// over the tile grown by 2 and a flat paper.
template <typename T>
struct DrawingTile {
  // The work rectangle comes out as (18, 8, 32, 20), and the three layers are built on it. The
  // context keeps a pointer to this object's own params, so a copied DrawingTile would still read
  // the parameters of the one it was copied from.
  explicit DrawingTile(FinishStyle m, const PixelFormat& format = PixelFormat::RGB())
      : medium(m),
        work(Rect(20, 10, 30, 18).Inflated(2)),
        tile(format, Rect(20, 10, 30, 18)),
        source(std::make_shared<Image<T>>(format, Rect(0, 0, 100, 80))),
        strokeLayer(GreyLayer(m) ? PixelFormat(kColorModelGray, 1, true, 1, 1)
                                 : PixelFormat(format.colorModel, format.colorChannels, true, 1, format.alphaLast),
                    work),
        heightLayer(PixelFormat(kColorModelGray, 1, true, 1, 1), work),
        canvasTile(work) {
    // Zero alpha means nothing is painted, and an all-zero canvas tile has no slopes. Tests that
    // want paint or ridges write over these zeros before Finish.
    for (auto* b : {&strokeLayer.buffer, &heightLayer.buffer, &canvasTile.buffer})
      for (int y = work.top; y < work.bottom; ++y) std::memset(b->ByteAddress(work.left, y), 0, size_t(b->rowBytes));
    // The tile carries the input colour and alpha into the finishing, so it starts white and
    // opaque. A test that needs other input calls SetTile again before Finish.
    SetTile(Full<T>(), Full<T>());
    params.insert(Code::CVct, QStringLiteral("RGB: 200 180 160 "));
    params.insert(Code::Clr_, QStringLiteral("RGB: 255 255 255 "));
    // Brgh 0 is what removes the highlight: at INcl 90 the sine is 1, so the power term stays 1
    // whatever the exponent. Tests that want a highlight insert their own Brgh, which replaces
    // this value.
    params.insert(Code::Brgh, 0);
    params.insert(Code::Shrp, 50);
    params.insert(Code::INcl, 90);
    params.insert(Code::CVpa, 50);
    params.insert(Code::PTth, 50);
    context.filterRect = context.renderRect = Rect(0, 0, 100, 80);
    context.inputImage = source;
    context.parameters = &params;
    context.scale = 1.0;
  }

  // Goes through the format's own indices, so one helper serves RGB and both alpha layouts. The
  // alpha argument is ignored when the tile has no alpha channel.
  void SetTile(int color, int alpha) {
    const Rect& r = tile.GetRect();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        T* p = tile.PixelAddress(x, y);
        for (int c = 0; c < 3; ++c) p[tile.format.FirstColorIndex() + c] = T(color);
        if (tile.format.hasAlpha) p[tile.format.AlphaIndex()] = T(alpha);
      }
  }
  // Fills the whole work rectangle, the 2-pixel border included, so no edge of the paint falls
  // beside the tile and adds a slope of its own. The grey layer has one colour channel, so the
  // colour loop runs once there.
  void Paint(int color, int alpha) {
    const PixelFormat& f = strokeLayer.format;
    for (int y = work.top; y < work.bottom; ++y)
      for (int x = work.left; x < work.right; ++x) {
        T* p = strokeLayer.PixelAddress(x, y);
        for (int c = 0; c < f.colorChannels; ++c) p[f.FirstColorIndex() + c] = T(color);
        p[f.AlphaIndex()] = T(alpha);
      }
  }
  // Hands the finishing pointers into this object and lets it write its result over the tile. The
  // tile is both input and output, so a second call would start from finished pixels; each test
  // builds a new DrawingTile for each result.
  void Finish() {
    TileFinishingInput<T> input;
    input.style = medium;
    input.context = &context;
    input.tile = &tile;
    // One of greyLayer and paintLayer is set and the other keeps its default. Pointillism also
    // gets a height layer, here all zero, so in these tests its relief can come from the canvas
    // alone.
    if (GreyLayer(medium)) {
      input.greyLayer = &strokeLayer;
    } else {
      input.paintLayer = &strokeLayer;
      if (medium == &PointillismTraits::kFinishing) input.heightLayer = &heightLayer;
    }
    input.canvasTile = &canvasTile;
    input.brushSize = 20.0f;
    input.canvasEnabled = true;
    input.canvasScale = 1.0;
    FinishTile(input);
  }
  // The default pixel (24, 13) lies well inside the tile (20, 10, 30, 18), away from its borders.
  // On flat layers it stands for the whole tile.
  int Color(int c, int x = 24, int y = 13) const { return tile.PixelAddress(x, y)[tile.format.FirstColorIndex() + c]; }
  int Alpha(int x = 24, int y = 13) const { return tile.PixelAddress(x, y)[tile.format.AlphaIndex()]; }

  // Members are initialised in this order, not in that of the initializer list. The layers are
  // built from work, so it has to stay declared ahead of them.
  FinishStyle medium;
  Rect work;
  Image<T> tile;
  std::shared_ptr<Image<T>> source;
  Image<T> strokeLayer;
  Image<unsigned short> heightLayer;
  SingleChannelImage<T> canvasTile;
  ParameterMap params;
  RenderContext<T> context;
};

template <typename T>
class DrawingFinishingTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(DrawingFinishingTest, Depths);

// The media whose bare canvas takes the highlight. Watercolour is left out because its matte look
// has a test of its own.
const FinishStyle kHighlightMedia[] = {&InkTraits::kFinishing, &ColorPencilTraits::kFinishing, &ComicsTraits::kFinishing,
                                         &StylizeTraits::kFinishing};

// Nothing painted: the canvas colour (ink: 15 % lighter) under the flat
// highlight pow(sin INcl, exponent) x Brgh / 100 of the light colour.
TYPED_TEST(DrawingFinishingTest, EmptyLayerGivesTheLitCanvas) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  for (FinishStyle m : kHighlightMedia) {
    SCOPED_TRACE(Name(m));
    DrawingTile<T> d(m);
    d.params.insert(Code::Brgh, 40);
    d.params.insert(Code::INcl, 60);
    d.Finish();
    // The exponent comes from the lighting code itself, built from the same values: highlight size
    // 50 is the fixture's Shrp. The test therefore checks how the finishing applies the highlight,
    // not how the exponent is derived.
    LightingSettings settings;
    settings.SetBrightness(40.0f);
    settings.SetHighlightSize(50.0f);
    settings.inclination = 60.0f;
    const LightSource light(settings, PixelFormat::RGBA());
    const double highlight = std::pow(std::sin(60.0 * M_PI / 180.0), double(light.specularExponent)) * 0.4;
    const double canvas[3] = {200, 180, 160};
    // Blue on ink in 8 bits: 160 / 255 moved 15 % towards white gives 174.25 levels, cut to 174
    // before the light is added. The other media keep 160. The light then blends that value
    // towards white by the highlight share.
    for (int c = 0; c < 3; ++c) {
      double v = canvas[c] / 255.0;
      if (m == &InkTraits::kFinishing) v += (1.0 - v) * 0.15;
      const double base = std::trunc(v * M) / M;
      EXPECT_NEAR(d.Color(c), std::trunc((base * (1.0 - highlight) + highlight) * M), 1.0) << c;
    }
    // Red 200 and blue 160 have to stay apart, which catches a finishing that writes one channel
    // into all three.
    EXPECT_NE(d.Color(0), d.Color(2));
  }
}

// Straight down and no highlight: the canvas colour times the medium's gain.
TYPED_TEST(DrawingFinishingTest, FlatUnlitCanvasTimesTheGain) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  const struct {
    FinishStyle medium;
    double gain;
  } cases[] = {{&ColorPencilTraits::kFinishing, 1.0}, {&ComicsTraits::kFinishing, 1.0}, {&StylizeTraits::kFinishing, 1.0},
               {&WatercolorTraits::kFinishing, 1.05}, {&PointillismTraits::kFinishing, 1.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.medium));
    DrawingTile<T> d(c.medium);
    d.Finish();
    // The canvas is cut to a whole level before the gain. In 8 bits blue is 160, which gives 168
    // for watercolour and 192 for pointillism; in 16 bits it is 20560, and pointillism gives
    // 24672. The clamp to M would matter for a lighter canvas.
    const double canvas = std::trunc(160.0 / 255.0 * M);
    EXPECT_NEAR(d.Color(2), std::min(double(M), std::trunc(canvas * c.gain)), 1.0);
  }
}

// A wash is matte: flat paint under an inclined light with the brightest,
// smallest highlight keeps its colour, times the gain; the paper's slopes
// lighten and darken it about that value.
TYPED_TEST(DrawingFinishingTest, WatercolourWashIsMatte) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  for (int inclination : {65, 30}) {
    DrawingTile<T> d(&WatercolorTraits::kFinishing);
    d.params.insert(Code::INcl, inclination);
    d.params.insert(Code::Brgh, 100);
    d.params.insert(Code::Shrp, 100);
    d.Paint(M / 2, M);
    d.Finish();
    // In 8 bits the paint is 127, and 127 x 1.05 = 133.35 is cut to 133. Both inclinations have to
    // give this value, although Brgh and Shrp are at 100.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(d.Color(c), std::trunc(std::trunc(0.5 * M) * 1.05), 1.0) << inclination;

    DrawingTile<T> ridged(&WatercolorTraits::kFinishing);
    // Copies the contents of the map. The context of ridged already points at this member, so it
    // sees the new values without being set again.
    ridged.params = d.params;
    // A sawtooth across x: in 8 bits the columns repeat 0, 63, 126, 189 and then drop back to 0.
    // It has gentle rises and one steep fall every four pixels, so the ten columns of the tile
    // hold slopes of both signs.
    for (int x = ridged.work.left; x < ridged.work.right; ++x)
      for (int y = ridged.work.top; y < ridged.work.bottom; ++y)
        *ridged.canvasTile.PixelAddress(x, y) = T((x % 4) * (M / 4));
    ridged.Paint(M / 2, M);
    ridged.Finish();
    int lighter = 0, darker = 0;
    for (int x = 20; x < 30; ++x) {
      const double v = ridged.Color(0, x, 13);
      // A column counts when it is more than one level away from the flat result, so rounding
      // alone can't pass the test. In 8 bits lighter means 135 or more and darker means 132 or
      // less.
      lighter += v > std::trunc(0.5 * M) * 1.05 + 1.0;
      darker += v < std::trunc(0.5 * M) * 1.05 - 1.0;
    }
    EXPECT_GT(lighter, 0) << inclination;
    EXPECT_GT(darker, 0) << inclination;
  }
}

// With white there is nothing left for the 15 % lightening or the highlight to add, since both
// blend towards white. The comparison is exact, so a rounding loss of one level fails.
TYPED_TEST(DrawingFinishingTest, WhiteInkCanvasStaysWhite) {
  using T = TypeParam;
  for (int brightness : {0, 40}) {
    DrawingTile<T> d(&InkTraits::kFinishing);
    d.params.insert(Code::CVct, QStringLiteral("RGB: 255 255 255 "));
    d.params.insert(Code::Brgh, brightness);
    d.Finish();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d.Color(c), Full<T>()) << brightness;
  }
}

// The stroke layer's alpha is the coverage of black ink; the tile's alpha
// scales it, so a transparent source pixel shows the canvas.
TYPED_TEST(DrawingFinishingTest, InkCoverageIsBlackInk) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  // Red of the lightened ink canvas: 200 becomes 208.25 in 8 bits and is cut to 208.
  const double canvas = std::trunc((200.0 / 255.0 + (1.0 - 200.0 / 255.0) * 0.15) * M);
  {
    DrawingTile<T> d(&InkTraits::kFinishing);
    d.Paint(M / 3, M / 2 + 1);  // the grey sample is not read
    d.Finish();
    // In 8 bits the coverage is 128, so 127 / 255 of the canvas remains: 208 x 127 / 255 is about
    // 103.6.
    EXPECT_NEAR(d.Color(0), canvas * (M - (M / 2 + 1)) / M, 1.0);
  }
  for (const PixelFormat& format : {PixelFormat::RGBA(), kAlphaFirst}) {
    DrawingTile<T> shown(&InkTraits::kFinishing, format), hidden(&InkTraits::kFinishing, format);
    shown.Paint(0, M);
    hidden.Paint(0, M);
    // The ink layer is fully covered in both tiles, so the zero tile alpha is the one difference
    // between them. It has to cancel the ink completely.
    hidden.SetTile(M, 0);
    shown.Finish();
    hidden.Finish();
    EXPECT_EQ(shown.Color(0), 0);
    EXPECT_NEAR(hidden.Color(0), canvas, 1.0);
  }
}

// CVpr keeps the input alpha, in either alpha position; without it the
// output is opaque. The colours are the same either way.
TYPED_TEST(DrawingFinishingTest, PreserveTransparencyKeepsTheInputAlpha) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  // 102 of 255, or 13107 of 32768: a value that can't be mistaken for zero, full scale or the
  // layer's own alpha of M / 3.
  const int inputAlpha = M * 2 / 5;
  for (FinishStyle m : {&InkTraits::kFinishing, &ColorPencilTraits::kFinishing, &ComicsTraits::kFinishing}) {
    for (const PixelFormat& format : {PixelFormat::RGBA(), kAlphaFirst}) {
      SCOPED_TRACE(std::string(Name(m)) + (format.alphaLast ? ", alpha last" : ", alpha first"));
      DrawingTile<T> kept(m, format), dropped(m, format);
      // Both tiles get the same input and the same partly covering paint, so CVpr is their one
      // difference. Partial coverage brings the canvas into the compared colours as well.
      for (auto* d : {&kept, &dropped}) {
        d->SetTile(M / 7, inputAlpha);
        d->Paint(M / 2, M / 3);
      }
      kept.params.insert(Code::CVpr, true);
      kept.Finish();
      dropped.Finish();
      EXPECT_EQ(kept.Alpha(), inputAlpha);
      EXPECT_EQ(dropped.Alpha(), M);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(kept.Color(c), dropped.Color(c));
    }
  }
}

// Colour pencil and comics show their layer's colour where it is opaque;
// the colour adjustment acts on it, not on ink.
TYPED_TEST(DrawingFinishingTest, ColourLayerOverTheCanvas) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  for (FinishStyle m : {&ColorPencilTraits::kFinishing, &ComicsTraits::kFinishing}) {
    SCOPED_TRACE(Name(m));
    DrawingTile<T> plain(m), adjusted(m);
    plain.Paint(M / 4, M);
    adjusted.Paint(M / 4, M);
    // The paint is opaque and the same in both tiles, so a brighter result can come from the
    // adjusted layer colour alone. The base value of a quarter leaves room to rise before
    // clipping.
    adjusted.params.insert(Code::CObb, 60);
    plain.Finish();
    adjusted.Finish();
    EXPECT_NEAR(plain.Color(1), M / 4, 1.0);
    EXPECT_GT(adjusted.Color(1), plain.Color(1));
  }
  DrawingTile<T> ink(&InkTraits::kFinishing), brighter(&InkTraits::kFinishing);
  ink.Paint(0, M);
  brighter.Paint(0, M);
  brighter.params.insert(Code::CObb, 60);
  ink.Finish();
  brighter.Finish();
  // Full ink stays black whether or not CObb is set. Exact equality is asked for, because the
  // adjustment has to be left out for ink, not just be small.
  EXPECT_EQ(ink.Color(0), brighter.Color(0));
}

TEST(DrawingReliefGainsTest, Amplitudes) {
  const struct {
    const char* name;
    FinishStyle medium;
    int passCode;
    bool canvas;
    double canvasScale;
    double contextScale;
    int full;
    double heightGain;
    double canvasGain;
  } cases[] = {
      // CVpa 100 (ink, comics, stylize, watercolour, pointillism) or PTth 50 (colour pencil).
      {"ink", &InkTraits::kFinishing, 0, true, 0.8, 1.0, 255, 0.0, 0.5},
      {"ink, preview, coarse paper", &InkTraits::kFinishing, 1, true, 0.8, 1.0, 255, 0.0, 0.4},
      {"ink, preview, fine paper", &InkTraits::kFinishing, 1, true, 0.2, 1.0, 32768, 0.0, 0.25},
      {"ink, canvas off", &InkTraits::kFinishing, 0, false, 0.8, 1.0, 255, 0.0, 0.0},
      {"colour pencil reads PTth", &ColorPencilTraits::kFinishing, 0, true, 1.6, 1.0, 255, 0.0, 0.5 * 0.8},
      {"comics per render scale", &ComicsTraits::kFinishing, 0, true, 0.8, 2.0, 255, 0.0, 0.25},
      {"stylize per render scale", &StylizeTraits::kFinishing, 1, true, 0.2, 4.0, 32768, 0.0, 0.0625},
      {"watercolour per level", &WatercolorTraits::kFinishing, 0, true, 0.8, 1.0, 255, 0.0, 0.5 / 255},
      {"pointillism", &PointillismTraits::kFinishing, 0, true, 0.8, 1.0, 32768, 1.0 / 32768, 0.8 / 32768},
      {"pointillism, preview", &PointillismTraits::kFinishing, 1, true, 0.2, 1.0, 255, 1.0 / 32768, 0.25 / 255},
  };
  ParameterMap params;
  // The two keys get different values on purpose of telling them apart: colour pencil has to
  // follow PTth at 50, and reading CVpa at 100 instead would change its gain.
  params.insert(Code::CVpa, 100);
  params.insert(Code::PTth, 50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ReliefGains g =
        ComputeReliefGains(*c.medium, params, 20.0f, c.passCode, c.canvas, c.canvasScale, c.full, c.contextScale);
    EXPECT_FLOAT_EQ(g.heightGain, float(c.heightGain));
    EXPECT_FLOAT_EQ(g.canvasGain, float(c.canvasGain));
  }
}

TEST(DrawingProgressPlanTest, SubRanges) {
  const struct {
    FinishStyle medium;
    TileProgressPlan plan;
  } cases[] = {
      {&InkTraits::kFinishing,
       {{0, 0.1}, {0.1, 0.7}, {0.7, 0.7}, {0.7, 0.8}, {0.8, 0.9}, {0.92, 1}, {0.1, 0.1}, {0.9, 0.92}}},
      {&ColorPencilTraits::kFinishing,
       {{0, 0.1}, {0.1, 0.85}, {0.85, 0.88}, {0.88, 0.9}, {0.9, 0.95}, {0.95, 1}, {0.1, 0.1}, {0.95, 0.95}}},
      {&ComicsTraits::kFinishing,
       {{0, 0.1}, {0.3, 0.85}, {0.85, 0.88}, {0.88, 0.9}, {0.9, 0.95}, {0.95, 1}, {0.1, 0.3}, {0.95, 0.95}}},
      {&StylizeTraits::kFinishing,
       {{0, 0.1}, {0.3, 0.85}, {0.85, 0.88}, {0.88, 0.9}, {0.9, 0.95}, {0.95, 1}, {0.1, 0.3}, {0.95, 0.95}}},
      {&PointillismTraits::kFinishing,
       {{0, 0.1}, {0.1, 0.85}, {0.85, 0.88}, {0.88, 0.9}, {0.9, 0.95}, {0.95, 1}, {0.1, 0.1}, {0.95, 0.95}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Name(c.medium));
    const TileProgressPlan& p = c.medium->plan;
    // Both lists name the fields in the same order, and the loop bound of 8 has to match their
    // length. The index printed on failure tells the step, for example 6 for the preparation.
    const double* got[] = {p.paper, p.strokes, p.colorAdjustment, p.vignette, p.relief, p.lighting, p.preparation,
                           p.coverage};
    const double* want[] = {c.plan.paper, c.plan.strokes, c.plan.colorAdjustment, c.plan.vignette, c.plan.relief,
                            c.plan.lighting, c.plan.preparation, c.plan.coverage};
    for (int i = 0; i < 8; ++i) {
      EXPECT_DOUBLE_EQ(got[i][0], want[i][0]) << i;
      EXPECT_DOUBLE_EQ(got[i][1], want[i][1]) << i;
    }
  }
}

}  // namespace
