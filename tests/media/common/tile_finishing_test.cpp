// The tile finishing of the four stroke media on synthetic layers, 8- and
// 16-bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "media/common/finishing_styles.h"
#include "media/common/tile_finishing.h"
#include "params/four_char_code.h"

namespace {

using media_test::FinishStyle;
using media_test::FinishingName;

// The level that stands for 1.0. At 16 bits it is 32768, not the type's 65535, so a 16-bit sample
// can hold values above full and the checks must bound against this instead of the type's maximum.
template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// Styles are told apart by address throughout these tests, so the entries must be the very objects
// the traits own, not copies of them.
const FinishStyle kMedia[] = {&PaintTraits::kFinishing, &ImpastoTraits::kFinishing, &PastelTraits::kFinishing,
                                &SketchTraits::kFinishing};
// Parallel to kMedia: entry i is the output factor of kMedia[i]. Reordering or extending one table
// needs the same change in the other.
const double kOutputFactor[] = {1.2, 1.1, 1.0, 1.0};
// Turns the style's position in kMedia into an index. The style must be listed there, because
// std::find answers the end for a stranger and that index, 4, lies past the last factor.
double OutputFactor(FinishStyle m) { return kOutputFactor[std::find(std::begin(kMedia), std::end(kMedia), m) - std::begin(kMedia)]; }

const char* Name(FinishStyle m) { return FinishingName(m); }

// A tile of the render rectangle (0, 0, 100, 80) with its layers over the
// tile grown by margin, all 0; a flat paper; light from straight above
// without highlight, so a flat pixel keeps its colour.
template <typename T>
struct Finishing {
  // With the default arguments the tile is (20, 10, 30, 18) and the layers cover (18, 8, 32, 20).
  // Tests insert their own parameters and paint the layers after construction, then call Finish
  // once.
  Finishing(FinishStyle m, const PixelFormat& format = PixelFormat::RGB(), const Rect& tileRect = Rect(20, 10, 30, 18),
            int margin = 2)
      : medium(m),
        work(tileRect.Inflated(margin)),
        tile(format, tileRect),
        source(std::make_shared<Image<T>>(format, Rect(0, 0, 100, 80))),
        paintLayer(PixelFormat(format.colorModel, format.colorChannels, true, 1, format.alphaLast), work),
        heightLayer(PixelFormat(kColorModelGray, 1, true, 1, 1), work),
        greyLayer(PixelFormat(kColorModelGray, 1, true, 1, 1), work),
        canvasTile(work) {
    // Clears whole rows by their byte length, so each channel, coverage included, starts at 0. A
    // test that never calls Paint therefore finishes a tile with clear paint.
    for (auto* b : {&paintLayer.buffer, &greyLayer.buffer, &canvasTile.buffer})
      for (int y = work.top; y < work.bottom; ++y) std::memset(b->ByteAddress(work.left, y), 0, size_t(b->rowBytes));
    for (int y = work.top; y < work.bottom; ++y)
      std::memset(heightLayer.buffer.ByteAddress(work.left, y), 0, size_t(heightLayer.buffer.rowBytes));
    // Sets all channels, so with an RGBA format the tile also starts fully opaque. Tests that need
    // a hole lower the alpha themselves.
    FillTile(T(Full<T>()));
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x)
        for (int c = 0; c < format.totalChannels; ++c) source->PixelAddress(x, y)[c] = T(Full<T>());
    // These are only starting values. A later insert under the same key replaces the value, which
    // is how each test departs from the neutral look.
    params.insert(Code::CVct, QStringLiteral("RGB: 200 180 160 "));
    params.insert(Code::Clr_, QStringLiteral("RGB: 255 255 255 "));
    params.insert(Code::Brgh, 0);
    params.insert(Code::Shrp, 50);
    params.insert(Code::Drct, 0);
    params.insert(Code::INcl, 90);
    params.insert(Code::CVpa, 50);
    params.insert(Code::PTth, 50);
    params.insert(Code::CVpr, true);
    params.insert(Code::RndS, 3);
    context.filterRect = context.renderRect = Rect(0, 0, 100, 80);
    context.inputImage = source;
    // The context keeps a pointer to this object's own map, so parameters inserted after
    // construction still reach FinishTile. A copied Finishing would go on pointing at the first
    // object's map.
    context.parameters = &params;
    context.scale = 1.0;
  }

  void FillTile(T value) {
    for (int y = tile.GetRect().top; y < tile.GetRect().bottom; ++y)
      for (int x = tile.GetRect().left; x < tile.GetRect().right; ++x)
        for (int c = 0; c < tile.format.totalChannels; ++c) tile.PixelAddress(x, y)[c] = value;
  }
  // Paint of one colour and coverage everywhere (the sketch: grey tone).
  void Paint(int value, int alpha) {
    // Writes the same value and coverage to the colour layer and the grey layer, margin included,
    // so a test can call it without knowing the medium. Finish then hands over only the layer its
    // medium uses. Heights are left alone, so the paint stays flat.
    for (int y = work.top; y < work.bottom; ++y)
      for (int x = work.left; x < work.right; ++x) {
        T* p = paintLayer.PixelAddress(x, y);
        // Colour and alpha positions come from the format because alpha may stand before or after
        // the colours, depending on the format the tile was built with.
        for (int c = 0; c < paintLayer.format.colorChannels; ++c) p[paintLayer.format.FirstColorIndex() + c] = T(value);
        p[paintLayer.format.AlphaIndex()] = T(alpha);
        T* g = greyLayer.PixelAddress(x, y);
        g[0] = T(value);
        g[1] = T(alpha);
      }
  }
  void Finish(bool canvasEnabled = true) {
    TileFinishingInput<T> input;
    input.style = medium;
    input.context = &context;
    input.tile = &tile;
    // The sketch works from grey tone alone, while the other three media take colour paint
    // together with its height. Each gets only its own layers.
    if (medium == &SketchTraits::kFinishing) {
      input.greyLayer = &greyLayer;
    } else {
      input.paintLayer = &paintLayer;
      input.heightLayer = &heightLayer;
    }
    input.canvasTile = &canvasTile;
    // Brush size and canvas scale feed the relief gains, so they are held constant here and two
    // Finishing objects differ only in what the test changed.
    input.brushSize = 20.0f;
    input.canvasEnabled = canvasEnabled;
    input.canvasScale = 1.0;
    FinishTile(input);
  }
  T At(int x, int y, int c) const { return tile.PixelAddress(x, y)[c]; }

  FinishStyle medium;
  // Must stay declared ahead of the layers and canvasTile: members are initialised in declaration
  // order, and all of those take their rectangle from work.
  Rect work;
  Image<T> tile;
  std::shared_ptr<Image<T>> source;
  Image<T> paintLayer;
  // Heights are 16-bit at both depths, unlike the other layers, which follow T.
  Image<unsigned short> heightLayer;
  Image<T> greyLayer;
  SingleChannelImage<T> canvasTile;
  ParameterMap params;
  RenderContext<T> context;
};

// Follows the finishing's two truncations, one before the output factor and one after it, then
// holds the result at full. At 8 bits, 204.9 with factor 1.2 becomes 204, then 244.8, then 244,
// where a single truncation would give 245. A sample of 220 gives 264 and is held to 255.
template <typename T>
int Expected(double sample, double factor) {
  return int(std::min(double(Full<T>()), std::trunc(std::trunc(sample) * factor)));
}

template <typename T>
class TileFinishingTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(TileFinishingTest, Depths);

TYPED_TEST(TileFinishingTest, CanvasColourFromText) {
  using T = TypeParam;
  ParameterMap params;
  params.insert(Code::CVct, QStringLiteral("RGB: 200 180 160 "));
  const double v[3] = {200, 180, 160};
  for (FinishStyle m : kMedia) {
    SCOPED_TRACE(Name(m));
    const Pixel<T> color = CanvasColor<T>(params, PixelFormat::RGB(), m->canvasLightening);
    for (int c = 0; c < 3; ++c) {
      double f = v[c] / 255.0;
      // The sketch moves the canvas 15 percent of the remaining way to white. Red 200 becomes 200
      // + 55 x 0.15 = 208.25 at 8 bits, while the other media keep 200.
      if (m == &SketchTraits::kFinishing) f += (1.0 - f) * 0.15;
      // One level of tolerance accepts either rounding or truncation of the scaled colour.
      EXPECT_NEAR(color[c], f * Full<T>(), 1.0);
    }
    // The RGB format carries no alpha of its own, yet the colour must still read as fully opaque,
    // since it serves as the ground under the paint.
    EXPECT_EQ(*color.Alpha(), Full<T>());
  }
}

// Where the paint is clear the canvas colour shows, changed only by the
// paper's relief (and the medium's output factor).
TYPED_TEST(TileFinishingTest, ClearPaintShowsTheCanvasLitByThePaper) {
  using T = TypeParam;
  for (FinishStyle m : kMedia) {
    SCOPED_TRACE(Name(m));
    const double k = OutputFactor(m);
    Finishing<T> flat(m);
    // The reference colour is taken at the tile's depth and with the medium's own lightening, so
    // only the output factor remains to be applied to it.
    const Pixel<T> canvas = CanvasColor<T>(flat.params, flat.tile.format, m->canvasLightening);
    flat.Finish();
    for (int y = 10; y < 18; ++y)
      for (int x = 20; x < 30; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(flat.At(x, y, c), Expected<T>(canvas[c], k), k + 0.5);

    // A paper step at x = 25 under a slanting, bright light: only the
    // pixels beside the step change, and only with the canvas on.
    for (bool enabled : {true, false}) {
      // The pair shares all parameters and differs only in the paper, so any difference between
      // the two results is the paper's relief and not the changed light.
      Finishing<T> ridge(m), plain(m);
      for (auto* f : {&ridge, &plain}) {
        f->params.insert(Code::Brgh, 60);
        f->params.insert(Code::Shrp, 100);
        f->params.insert(Code::INcl, 50);
        f->params.insert(Code::CVpa, 100);
      }
      for (int y = ridge.work.top; y < ridge.work.bottom; ++y)
        for (int x = 25; x < ridge.work.right; ++x) ridge.canvasTile.At(x, y) = T(Full<T>());
      ridge.Finish(enabled);
      plain.Finish(enabled);
      for (int x = 20; x < 30; ++x) {
        const bool changed = ridge.At(x, 13, 0) != plain.At(x, 13, 0);
        // The two pixels touching the step are the only ones whose neighbours differ in paper
        // level. With the canvas off the step must leave no trace, so the same columns are then
        // expected to be equal.
        EXPECT_EQ(changed, enabled && (x == 24 || x == 25)) << "x " << x << " canvas " << enabled;
      }
    }
  }
}

TYPED_TEST(TileFinishingTest, TransparentSourcePixel) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  for (FinishStyle m : kMedia) {
    for (bool preserve : {true, false}) {
      SCOPED_TRACE(std::string(Name(m)) + (preserve ? " preserving" : " replacing"));
      Finishing<T> f(m, PixelFormat::RGBA());
      f.params.insert(Code::CVpr, preserve);
      f.Paint(M / 4, M);
      T* hole = f.tile.PixelAddress(22, 12);
      // The hole is made in the tile's own alpha while the source image stays opaque, so the
      // expected values rest on FinishTile taking the source's coverage from the tile.
      hole[3] = 0;
      const Pixel<T> canvas = CanvasColor<T>(f.params, f.tile.format, m->canvasLightening);
      f.Finish();
      const double k = OutputFactor(m);
      for (int c = 0; c < 3; ++c) {
        // The paint's coverage goes with the source's; the sketch darkens
        // its tone by it instead.
        const double expected = m == &SketchTraits::kFinishing ? 0.0 : Expected<T>(canvas[c], k);
        EXPECT_NEAR(f.At(22, 12, c), expected, k + 0.5);
        // A control pixel away from the hole. It keeps full coverage, so the paint shows: at 8
        // bits 63 with factor 1.2 gives 75.6, stored as 75.
        EXPECT_NEAR(f.At(26, 15, c), Expected<T>(M / 4, k), k + 0.5);
      }
      // The flag changes only the alpha that is written: preserving keeps the hole at 0, replacing
      // makes it opaque. The colours expected above are the same in both cases.
      EXPECT_EQ(f.At(22, 12, 3), preserve ? 0 : M);
      EXPECT_EQ(f.At(26, 15, 3), M);
    }
  }
}

// Flat paint lit from 65 degrees: two layers of black at 1 - sin 65 (about
// 0.094) and three quarters of that (about 0.070), no highlight without
// brightness, then the factor 1.2. A bright white highlight clamps at M.
TYPED_TEST(TileFinishingTest, FlatPaintUnderInclinedLight) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  // std::acos(-1.0) is pi, which turns the 65 degrees into the radians std::sin takes.
  const double first = 1.0 - std::sin(65.0 * std::acos(-1.0) / 180.0);
  const double second = 0.75 * first;
  EXPECT_NEAR(first, 0.094, 0.0005);
  EXPECT_NEAR(second, 0.070, 0.0005);
  // Chosen so that the clamp stays out of play. The largest, 229 at 8 bits, is lit to about
  // 192.96, truncated to 192 and scaled to 230, still below 255.
  for (int value : {M / 5, M / 2, M * 9 / 10}) {
    Finishing<T> f(&PaintTraits::kFinishing);
    f.params.insert(Code::INcl, 65);
    f.Paint(value, M);
    f.Finish();
    // The two black layers multiply to about 0.8426. At 8 bits 127 becomes 107.01, and Expected
    // turns that into 107 x 1.2 = 128.4, stored as 128.
    const double lit = double(value) / M * (1.0 - first) * (1.0 - second) * M;
    EXPECT_NEAR(f.At(25, 14, 1), Expected<T>(lit, 1.2), 2.0) << value;
  }
  // Starts from the same mid tone and the same light angle; only brightness and sharpness are
  // raised, so reaching M in all three channels is the highlight's doing.
  Finishing<T> bright(&PaintTraits::kFinishing);
  bright.params.insert(Code::INcl, 65);
  bright.params.insert(Code::Brgh, 100);
  bright.params.insert(Code::Shrp, 100);
  bright.Paint(M / 2, M);
  bright.Finish();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(bright.At(25, 14, c), M);
}

TYPED_TEST(TileFinishingTest, VignetteOnlyWithAmount) {
  using T = TypeParam;
  for (FinishStyle m : kMedia) {
    SCOPED_TRACE(Name(m));
    // At the corner of the render rectangle, beyond the ellipse.
    const Rect corner(0, 0, 10, 8);
    Finishing<T> none(m, PixelFormat::RGB(), corner), wild(m, PixelFormat::RGB(), corner),
        dark(m, PixelFormat::RGB(), corner);
    // Sets shape, feather, darkening and colour of the vignette but leaves out its amount, BKva.
    // Finishing must then give exactly the bytes of a tile without any vignette settings.
    wild.params.insert(Code::BKvs, 100);
    wild.params.insert(Code::BKvf, 0);
    wild.params.insert(Code::BKda, 100);
    wild.params.insert(Code::BKvc, QStringLiteral("RGB: 0 0 0 "));
    dark.params = wild.params;
    // Copying the map first means the amount is the one difference between dark and wild.
    dark.params.insert(Code::BKva, 100);
    for (auto* f : {&none, &wild, &dark}) f->Finish();
    EXPECT_EQ(std::memcmp(none.tile.buffer.pixels, wild.tile.buffer.pixels, size_t(8 * none.tile.buffer.rowBytes)), 0);
    // Shows that the corner is bright without the vignette, so the black expected of the dark tile
    // cannot come from the canvas or the light.
    EXPECT_GT(none.At(0, 0, 0), Full<T>() / 2);
    EXPECT_EQ(dark.At(0, 0, 0), 0);
  }
}

TYPED_TEST(TileFinishingTest, OverAnOpaqueCanvasForEveryCoverage) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  const PixelFormat f = PixelFormat::RGBA();
  Pixel<T> top(f), bottom(f), out(f);
  // Pairs of top and bottom level: both extremes, a middle pair and one that sits a single level
  // inside the range, where a lost or gained level would show.
  const int colors[][2] = {{0, M}, {M, 0}, {M / 3, M * 2 / 3}, {M - 1, 1}};
  for (const auto& pair : colors) {
    for (int c = 0; c < 3; ++c) {
      top[c] = T(pair[0]);
      bottom[c] = T(pair[1]);
    }
    bottom[3] = T(M);
    // Walks each coverage from clear to full, ends included, which makes 256 steps at 8 bits and
    // 32769 at 16 bits for each pair.
    for (int a = 0; a <= M; ++a) {
      top[3] = T(a);
      OverPixel(top, bottom, out);
      // Both products are summed before the one truncating division. At 8 bits, 85 over 170 with a
      // = 128 is (21590 + 10880) / 255 = 127; truncating each product first would give 84 + 42 =
      // 126.
      const int64_t expected = (int64_t(pair[1]) * (M - a) + int64_t(pair[0]) * a) / M;
      ASSERT_EQ(out[0], expected) << "a " << a;
      ASSERT_EQ(out[3], M) << "a " << a;
    }
  }
}

// Layers that end at the tile read their nearest sample beyond it, the same
// as layers one pixel larger that repeat their edge.
TYPED_TEST(TileFinishingTest, ReadsBeyondTheLayersTakeTheNearestSample) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  for (FinishStyle m : {&PaintTraits::kFinishing, &PastelTraits::kFinishing}) {
    SCOPED_TRACE(Name(m));
    // The tight layers stop exactly at the tile, so relief at its border has to read past them.
    // The grown ones have a real ring of one pixel to read from.
    Finishing<T> tight(m, PixelFormat::RGB(), Rect(20, 10, 30, 18), 0);
    Finishing<T> grown(m, PixelFormat::RGB(), Rect(20, 10, 30, 18), 1);
    for (auto* f : {&tight, &grown}) {
      f->params.insert(Code::Brgh, 70);
      f->params.insert(Code::INcl, 40);
      f->params.insert(Code::Drct, 30);
      f->params.insert(Code::CVpa, 100);
      f->params.insert(Code::PTth, 100);
      for (int y = f->work.top; y < f->work.bottom; ++y)
        for (int x = f->work.left; x < f->work.right; ++x) {
          // Holds the position inside the tile before computing the pattern, so the outer ring of
          // the grown layers repeats the nearest tile pixel. The tight layers have no such ring
          // and the clamp changes nothing there.
          const int cx = std::clamp(x, 20, 29), cy = std::clamp(y, 10, 17);
          f->canvasTile.At(x, y) = T((cx * 13 + cy * 29) % 7 * (M / 7));
          unsigned short* h = f->heightLayer.PixelAddress(x, y);
          h[0] = (unsigned short)((cx * cx + cy * 5) % 9 * 3000);
          T* p = f->paintLayer.PixelAddress(x, y);
          // The paint has one colour and is opaque all over, so differences between neighbouring
          // pixels come from the height and paper relief.
          p[0] = T(M / 2), p[1] = T(M / 3), p[2] = T(M / 4), p[3] = T(M);
        }
      f->Finish();
    }
    for (int y = 10; y < 18; ++y)
      ASSERT_EQ(std::memcmp(tight.tile.PixelAddress(20, y), grown.tile.PixelAddress(20, y), 10 * 3 * sizeof(T)), 0)
          << "row " << y;
  }
}

// A tile inside its layers is finished as the same pixels of a tile that
// covers the layers: the relief read at the tile's edges comes from its
// neighbours in the layers, however little of the layers is kept around it.
TYPED_TEST(TileFinishingTest, ATileInsideItsLayersMatchesTheWholeLayer) {
  using T = TypeParam;
  constexpr int M = Full<T>();
  for (FinishStyle m : kMedia) {
    SCOPED_TRACE(Name(m));
    // Growing (20, 10, 30, 18) by 6 gives (14, 4, 36, 24), which is the whole tile's rectangle
    // with no margin. Both objects thus own layers over the same area.
    Finishing<T> part(m, PixelFormat::RGB(), Rect(20, 10, 30, 18), 6);
    Finishing<T> whole(m, PixelFormat::RGB(), Rect(14, 4, 36, 24), 0);
    // Stops the test if the two areas drift apart, since the patterns below are functions of
    // absolute position and are only comparable over equal layers.
    ASSERT_EQ(part.work, whole.work);
    for (auto* f : {&part, &whole}) {
      f->params.insert(Code::Brgh, 70);
      f->params.insert(Code::INcl, 40);
      f->params.insert(Code::Drct, 30);
      f->params.insert(Code::CVpa, 100);
      f->params.insert(Code::PTth, 100);
      for (int y = f->work.top; y < f->work.bottom; ++y)
        for (int x = f->work.left; x < f->work.right; ++x) {
          // Unlike the test above, the position is not clamped: the samples around the part tile
          // go on varying, so repeating its edge in place of reading its neighbours would change
          // the bytes.
          f->canvasTile.At(x, y) = T((x * 13 + y * 29) % 7 * (M / 7));
          f->heightLayer.PixelAddress(x, y)[0] = (unsigned short)((x * x + y * 5) % 9 * 3000);
          T* p = f->paintLayer.PixelAddress(x, y);
          p[0] = T(M / 2), p[1] = T(M / 3), p[2] = T(M / 4), p[3] = T(M);
          T* g = f->greyLayer.PixelAddress(x, y);
          g[0] = T((x * 7 + y * 3) % 5 * (M / 5)), g[1] = T(M);
        }
      f->Finish();
    }
    // Compares only the part tile's rows. Addresses are in picture coordinates, so (20, y) is the
    // same place in both tiles although it is inside the larger one.
    for (int y = 10; y < 18; ++y)
      ASSERT_EQ(std::memcmp(part.tile.PixelAddress(20, y), whole.tile.PixelAddress(20, y), 10 * 3 * sizeof(T)), 0)
          << "row " << y;
  }
}

// Preset values far outside the controls' ranges, and texts that are not
// colours, still finish every pixel with defined arithmetic (the sanitizer
// build traps float-to-int overflow).
TYPED_TEST(TileFinishingTest, HostileValuesStayDefined) {
  using T = TypeParam;
  const int huge = std::numeric_limits<int>::max(), tiny = std::numeric_limits<int>::min();
  const struct {
    int key;
    QVariant value;
  } settings[] = {
      {Code::BKva, huge},  {Code::BKvs, tiny},  {Code::BKvf, huge}, {Code::BKda, huge},
      {Code::CVpa, huge},  {Code::PTth, tiny},  {Code::Brgh, huge}, {Code::Shrp, tiny},
      {Code::Drct, huge},  {Code::INcl, tiny},  {Code::COwa, huge}, {Code::COsb, tiny},
      {Code::COcb, huge},  {Code::CObb, tiny},  {Code::CVct, QStringLiteral("RGB: x 1e99 -7")},
      {Code::Clr_, QStringLiteral("Lab:")},     {Code::BKvc, QStringLiteral("CMYK: 99999 -99999 3 4 5")},
  };
  for (FinishStyle m : kMedia) {
    for (int flip = 0; flip < 2; ++flip) {
      SCOPED_TRACE(std::string(Name(m)) + (flip ? " negated" : ""));
      Finishing<T> f(m, PixelFormat::RGBA(), Rect(0, 0, 12, 9));
      for (const auto& s : settings) {
        QVariant v = s.value;
        // The second round swaps the two integer extremes, so each numeric setting is tried at
        // both ends. The colour texts are not integers and stay as they are.
        if (flip && v.type() == QVariant::Int) v = v.toInt() == tiny ? huge : tiny;
        f.params.insert(s.key, v);
      }
      f.Paint(Full<T>() / 3, Full<T>() / 2);
      for (int y = f.work.top; y < f.work.bottom; ++y)
        for (int x = f.work.left; x < f.work.right; ++x) {
          f.canvasTile.At(x, y) = T((x * 5 + y) % 3 * (Full<T>() / 2));
          // This tile starts at (0, 0), so the work rectangle begins at -2 and some products are
          // negative. The cast wraps them: x -1, y 1 gives -10000, stored as 55536.
          f.heightLayer.PixelAddress(x, y)[0] = (unsigned short)((x * y) % 4 * 10000);
        }
      f.Finish();
      // At 16 bits this bound has force, because the type could hold values up to 65535 while full
      // is 32768.
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
          for (int c = 0; c < 4; ++c) ASSERT_LE(f.At(x, y, c), Full<T>());
    }
  }
}

TEST(TileFinishingShapeTest, VignetteSizeAndFeather) {
  // Size 0 is neutral at 1.0, negative sizes widen and positive ones shrink. Feather runs evenly
  // from 0.004 to 0.4, hence 0.202 at 50. The size of -1000000 must still give a finite shape.
  const struct {
    int size, feather;
    double expectedSize, expectedFeather;
  } cases[] = {
      {-100, 0, 2.0, 0.004}, {100, 100, 1.0 / 1.4, 0.4}, {0, 50, 1.0, 0.202}, {-1000000, 0, 1e7, 0.004},
  };
  for (const auto& c : cases) {
    ParameterMap params;
    params.insert(Code::BKvs, c.size);
    params.insert(Code::BKvf, c.feather);
    const VignetteShape shape = ComputeVignetteShape(params);
    // The size tolerance is relative because expected sizes run from about 0.7 to 1e7; feather
    // stays below 1 and takes an absolute one.
    EXPECT_NEAR(shape.size, c.expectedSize, 1e-9 * c.expectedSize) << c.size;
    EXPECT_NEAR(shape.feather, c.expectedFeather, 1e-12) << c.feather;
  }
}

// Worked numbers: PTth 50, CVpa 40.
TEST(TileFinishingShapeTest, ReliefGains) {
  ParameterMap params;
  params.insert(Code::PTth, 50);
  params.insert(Code::CVpa, 40);
  // Heights are divided by 32768 whatever the tile's depth, since the height layer is 16-bit. The
  // paper follows the tile's depth, so its divisor is the row's full level, except for the sketch.
  const struct {
    FinishStyle medium;
    float brush;
    int pass;
    bool canvas;
    double canvasScale;
    int full;
    double height, paper;
  } cases[] = {
      // max(0.5, 39.84 x 0.03) x 0.01 x 50 / 32768; 0.4 x max(0.5, 0.8) / 255
      {&PaintTraits::kFinishing, 39.84f, 0, true, 0.8, 255, 1.1952 * 0.5 / 32768, 0.32 / 255},
      // a small brush takes the floor 0.5; the preview pass lowers the paper's floor to 0.25
      {&PaintTraits::kFinishing, 5.0f, 1, true, 0.2, 32768, 0.25 / 32768, 0.4 * 0.25 / 32768},
      {&PaintTraits::kFinishing, 5.0f, 0, true, 0.2, 32768, 0.25 / 32768, 0.4 * 0.5 / 32768},
      {&PaintTraits::kFinishing, 39.84f, 0, false, 0.8, 255, 1.1952 * 0.5 / 32768, 0.0},
      // max(0.5, 29.22 x 0.1) x 0.5 / 32768; 0.4 x max(1, 0.8) / 255, then max(0.5, 0.8)
      {&ImpastoTraits::kFinishing, 29.22f, 0, true, 0.8, 255, 2.922 * 0.5 / 32768, 0.4 / 255},
      {&ImpastoTraits::kFinishing, 29.22f, 1, true, 0.8, 255, 2.922 * 0.5 / 32768, 0.32 / 255},
      // max(0.5, 29.22 x 0.05) / 32768 without PTth; 0.4 x max(0.5, 0.4) / M
      {&PastelTraits::kFinishing, 29.22f, 0, true, 0.8, 32768, 1.461 / 32768, 0.2 / 32768},
      {&PastelTraits::kFinishing, 29.22f, 1, true, 0.8, 32768, 1.461 / 32768, 0.4 * 0.4 / 32768},
      // the sketch keeps the paper's levels: no division by M
      {&SketchTraits::kFinishing, 12.75f, 0, true, 3.0, 255, 0.0, 0.4 * 1.5},
      {&SketchTraits::kFinishing, 12.75f, 1, false, 3.0, 255, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    const ReliefGains g = ComputeReliefGains(*c.medium, params, c.brush, c.pass, c.canvas, c.canvasScale, c.full);
    // A relative tolerance becomes 0 where 0 is expected, so a medium without height, or a canvas
    // that is off, must give a gain of exactly 0.
    EXPECT_NEAR(g.heightGain, c.height, 1e-5 * c.height) << Name(c.medium);
    EXPECT_NEAR(g.canvasGain, c.paper, 1e-5 * c.paper) << Name(c.medium);
  }
}

}  // namespace
