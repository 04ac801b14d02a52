// The ink renderer on small tiles: where ink survives, the edge test, the
// tone shaping and the layers it leaves alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ink_test_support.h"
#include "media/common/brush_media_setup.h"
#include "media/ink/ink_setup_task.h"
#include "media/ink/ink_stroke_renderer.h"
#include "media/ink/ink_traits.h"
#include "paint/toolkit/brush_texture.h"

namespace {

// Sixteen-bit samples run from 0 to 32768, not 65535, so an expression such as an eighth of full
// is 31 in eight bits and 4096 in sixteen.
template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

TEST(InkEdgeTest, EdgeLimitsFollowThePhotorealism) {
  // The rows sit just on either side of the limits. Strength has to exceed its limit, 0.08 at
  // photorealism 0 and 0.06 at 1, while luminance may equal its own: 9830 is 0.3 of 32768 cut to
  // an integer, 27852 is 0.85. The last row shows that the strength limit moves between the ends:
  // 0.069 would pass at 1 but fails at 0.5.
  const struct {
    float strength;
    int luminance;  // of 32768
    float photorealism;
    bool inked;
  } cases[] = {
      {0.0801f, 9830, 0.0f, true},   {0.08f, 9830, 0.0f, false},  {0.0801f, 9831, 0.0f, false},
      {0.0601f, 27852, 1.0f, true},  {0.06f, 27852, 1.0f, false}, {0.0601f, 27853, 1.0f, false},
      {1.0f, 0, 0.5f, true},         {0.069f, 0, 0.5f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InkEdgeInked(c.strength, c.luminance, c.photorealism), c.inked)
        << c.strength << " " << c.luminance << " " << c.photorealism;
}

// The edge strength is brought to a picture of mean side 1000 as rendered:
// the document's mean side over the preview scale, over 1000, held to at
// least half.
TEST(InkEdgeTest, TheEdgeStrengthScaleFollowsTheRenderedSide) {
  // Traced for 1600 x 1200 at scale 2: the mean side is 1400, rendered 700, which gives 0.7. For
  // 3000 x 1000 at scale 8 it is 2000 / 8 = 250, and 0.25 is raised to 0.5.
  const struct {
    int width, height;
    double scale;
    float expected;
  } cases[] = {
      {3000, 1000, 1.0, 2.0f},  // mean side 2000
      {1000, 1000, 1.0, 1.0f},  {800, 600, 1.0, 0.7f},
      {500, 500, 1.0, 0.5f},    {240, 240, 1.0, 0.5f},  // held to half
      {3000, 1000, 2.0, 1.0f},  {1600, 1200, 2.0, 0.7f},
      {3000, 1000, 8.0, 0.5f},  // a 250 px preview
  };
  for (const auto& c : cases) {
    StrokeSettings settings;
    settings.documentRect = Rect(0, 0, c.width, c.height);
    EXPECT_FLOAT_EQ(InkEdgeStrengthScale(settings, c.scale), c.expected)
        << c.width << " x " << c.height << " / " << c.scale;
  }
}

TEST(InkOverlayTest, TheToneShapingOverlay) {
  // The base picks the formula. A dark base gives 2 * base * blend / 255, so 100 with 255 is 200;
  // a light one gives 255 - 2 * (255 - base) * (255 - blend) / 255, so 200 with 0 is 255 - 110 =
  // 145. For 128 with 128 the exact result is 128.5, and 129 is expected.
  const struct {
    int base, blend, eight;
  } cases8[] = {{100, 255, 200}, {100, 0, 0}, {126, 0, 0}, {200, 0, 145}, {200, 255, 255}, {255, 0, 255},
                {128, 128, 129}, {0, 255, 0}};
  for (const auto& c : cases8) EXPECT_EQ(InkOverlay8(c.base, c.blend), c.eight) << c.base << " " << c.blend;
  // At the middle base, 16384, both formulas return the blend itself, so the two rows there hold
  // whichever branch takes the boundary.
  const struct {
    int base, blend, sixteen;
  } cases16[] = {{8192, 32768, 16384}, {8192, 0, 0}, {16384, 0, 0}, {16384, 32768, 32768},
                 {24576, 16384, 24576}, {32768, 0, 32768}};
  for (const auto& c : cases16) EXPECT_EQ(InkOverlay16(c.base, c.blend), c.sixteen) << c.base << " " << c.blend;
}

// A renderer with the factory brushes and a grid of tone dabs over a
// document of 40 x 40 (its own working area).
template <typename T>
class InkRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to be set before the brush table is loaded from it. It is not part of the
    // fixture, so TearDown clears it for the tests that follow.
    SetFactoryDataFolder(ink_test::FactoryData());
    NullProgressSink none;
    renderer.textures = LoadBrushTable(InkBrushFiles(), none);
    // Centres run 2, 6, ... 38 on both axes: 100 dabs, as far apart as they are wide. Only the
    // tone list is filled; the cross-hatch, edge and area lists stay empty.
    for (int y = 2; y < 40; y += 4)
      for (int x = 2; x < 40; x += 4) {
        BrushDab d;
        d.x = float(x);
        d.y = float(y);
        d.width = 4.0f;
        d.dx = 4.0f;
        renderer.toneStrokes.push_back(d);
      }
    params = ink_test::InkDefaults();
    context.filterRect = context.renderRect = document;
    context.scale = 1.0;
    context.parameters = &params;
    // The settings are worked out from the parameters here, once. A test that changes params
    // afterwards must make this call again, or the renderer gets the old settings.
    SetupMediumStrokeSettings<InkTraits>(settings, params, context, true, 1.0);
  }
  void TearDown() override { SetFactoryDataFolder(QString()); }

  // A source of one grey level and alpha.
  std::shared_ptr<Image<T>> Source(int level, int alpha = -1) const {
    // A negative alpha means a picture without an alpha channel; 0 is a real value and makes a
    // fully transparent one.
    auto image =
        std::make_shared<Image<T>>(alpha < 0 ? PixelFormat::RGB() : PixelFormat::RGBA(), document);
    Pixel<T> value(image->format);
    value.Fill(T(level));
    // Written after the fill, so the grey level cannot end up in the alpha sample.
    if (alpha >= 0) *value.Alpha() = T(alpha);
    image->FillRect(value, document);
    return image;
  }

  std::unique_ptr<Image<T>> Render(const Image<T>& source, const Rect& layerRect) {
    auto layer = std::make_unique<Image<T>>(PixelFormat(kColorModelGray, 1, true, 0, 1), layerRect);
    // The layer starts out cleared because MaxAlpha looks for the largest sample, and a single
    // leftover value would pass for ink.
    layer->FillRect(Pixel<T>(layer->format), layerRect);
    NullProgressSink progress;
    SingleChannelImage<T> paper(layerRect);
    renderer.Render(context, settings, *layer, source, source, data, paper, progress);
    return layer;
  }

  // Sample 0 of a layer pixel is its grey, sample 1 its alpha. A result of 0 means that no pixel
  // holds ink, and a largest grey of 0 that every pixel is black.
  static int MaxAlpha(const Image<T>& layer, int* grey = nullptr) {
    int m = 0, g = 0;
    const Rect& r = layer.GetRect();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        m = std::max(m, int(layer.PixelAddress(x, y)[1]));
        g = std::max(g, int(layer.PixelAddress(x, y)[0]));
      }
    if (grey) *grey = g;
    return m;
  }

  const Rect document{0, 0, 40, 40};
  InkStrokeRenderer<T, unsigned char> renderer;
  InkPipelineData<T> data;
  RenderContext<T> context;
  ParameterMap params;
  StrokeSettings settings;
};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(InkRendererTest, Depths);

TYPED_TEST(InkRendererTest, InkStaysOnDarkPicturesAndLeavesLightOnes) {
  using T = TypeParam;
  int grey = -1;
  // The layer reaches five pixels past the document on each side, so places without any source
  // pixel are rendered too.
  const auto dark = this->Render(*this->Source(0), Rect(-5, -5, 45, 45));
  EXPECT_EQ(this->MaxAlpha(*dark, &grey), Full<T>());
  EXPECT_EQ(grey, 0);
  // Black has grey 0 with straight and with premultiplied alpha alike, so the samples cannot tell
  // the two apart and the flag is checked by itself.
  EXPECT_EQ(dark->format.straightAlpha, 1);
  const auto light = this->Render(*this->Source(Full<T>()), Rect(-5, -5, 45, 45));
  EXPECT_EQ(this->MaxAlpha(*light), 0);
}

TYPED_TEST(InkRendererTest, ATransparentSourceGetsNoInk) {
  using T = TypeParam;
  // The control: the same black picture, opaque, does get ink, so the next line's zero is due to
  // the alpha alone.
  EXPECT_GT(this->MaxAlpha(*this->Render(*this->Source(0, Full<T>()), Rect(0, 0, 40, 40))), 0);
  EXPECT_EQ(this->MaxAlpha(*this->Render(*this->Source(0, 0), Rect(0, 0, 40, 40))), 0);
}

TYPED_TEST(InkRendererTest, ALayerTwoPixelsAcrossGetsNoInk) {
  // Two pixels across in either direction is enough to get no ink: the cases are narrow, low and
  // both. The 3 x 3 layer below marks the other side of the limit.
  for (const Rect& r : {Rect(10, 0, 12, 40), Rect(0, 10, 40, 12), Rect(5, 5, 7, 7)})
    EXPECT_EQ(this->MaxAlpha(*this->Render(*this->Source(0), r)), 0) << r.left << " " << r.top;
  EXPECT_GT(this->MaxAlpha(*this->Render(*this->Source(0), Rect(10, 10, 13, 13))), 0);
}

TYPED_TEST(InkRendererTest, CoverageZeroErasesToneStrokesExceptOnBlack) {
  using T = TypeParam;
  this->params.insert(Code::PTco, 0);
  SetupMediumStrokeSettings<InkTraits>(this->settings, this->params, this->context, true, 1.0);
  EXPECT_GT(this->MaxAlpha(*this->Render(*this->Source(0), Rect(0, 0, 40, 40))), 0);
  // An eighth of full is still a dark tone, yet at coverage 0 it already loses all its ink.
  EXPECT_EQ(this->MaxAlpha(*this->Render(*this->Source(Full<T>() / 8), Rect(0, 0, 40, 40))), 0);
}

// A tone blur and an edge reach of many pixels, a picture with detail: a
// layer over part of the working rectangle holds the bytes of that part of
// a layer over all of it, at the picture's corner, inside and in a strip.
TYPED_TEST(InkRendererTest, ALayerOverPartOfTheWorkingRectangleHoldsThatPartsBytes) {
  using T = TypeParam;
  // Set in the settings directly, not through params, so working the settings out again would undo
  // both values.
  this->settings.brushSize = 40.0f;
  this->settings.smoothingFactor = 0.35;
  // Guards the test's premise: with a reach above 15 pixels, a part's ink depends on source pixels
  // well outside the part. With a short reach the comparison would prove little.
  ASSERT_GT(InkToneReach(this->settings), 15);
  const auto source = media_test::Picture<T>(40, 40);
  const Rect work(-20, -20, 60, 60);
  const auto whole = this->Render(*source, work);
  // The last part is three pixels wide, one more than the width that gets no ink.
  for (const Rect& part : {Rect(-3, -3, 9, 9), Rect(12, 14, 26, 27), Rect(17, -20, 20, 60)}) {
    SCOPED_TRACE(testing::Message() << part.left << "," << part.top);
    Image<T> layer(PixelFormat(kColorModelGray, 1, true, 0, 1), part);
    layer.FillRect(Pixel<T>(layer.format), part);
    NullProgressSink progress;
    // This overload takes the working rectangle apart from the layer's own, which is what lets a
    // small layer be rendered as a piece of the larger one.
    this->renderer.Render(this->context, this->settings, layer, *source, this->data, progress, work);
    Image<T> expected(whole->format, part);
    expected.CopyFrom(*whole, part);
    EXPECT_TRUE(media_test::SameBytes(layer, expected));
  }
}

TYPED_TEST(InkRendererTest, WithoutBrushesTheRendererFails) {
  // The dabs are still in place, so a missing table has to end in an exception and not in an empty
  // layer that looks like a picture without ink.
  this->renderer.textures.reset();
  EXPECT_THROW(this->Render(*this->Source(0), Rect(0, 0, 40, 40)), RenderException);
}

}  // namespace
