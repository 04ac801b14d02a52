// The drawing media's stroke set-ups in both depths: brush sizes, minimum
// brushes and the smoothing factors.
#include <gtest/gtest.h>

#include "media/colorpencil/color_pencil_traits.h"
#include "media/comics/comics_traits.h"
#include "media/common/medium_stroke_settings.h"
#include "media/ink/ink_traits.h"
#include "media/pointillism/pointillism_traits.h"
#include "media/stylize/stylize_traits.h"
#include "media/watercolor/watercolor_traits.h"
#include "params/four_char_code.h"

namespace {

// A plain function pointer type, so set-ups made from different traits fit in one table and go
// through the same Run.
template <typename T>
using Setup = void (*)(StrokeSettings&, const ParameterMap&, const RenderContext<T>&, bool, double);

// The scale is passed twice, in the context and as the last argument, and both have to agree. The
// settings start at their defaults, and what the set-up writes into them is returned.
template <typename T>
StrokeSettings Run(Setup<T> setup, const ParameterMap& params, const Rect& document, double scale) {
  RenderContext<T> context;
  context.filterRect = context.renderRect = document;
  context.scale = scale;
  StrokeSettings s;
  setup(s, params, context, true, scale);
  return s;
}

// Holds PTbs and nothing else, so a set-up run with it has to fall back on its own default for any
// other key, as the ink row without PTet shows.
ParameterMap Sized(int brushSize) {
  ParameterMap p;
  p.insert(Code::PTbs, brushSize);
  return p;
}

template <typename T>
class DrawingStrokeSetupTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(DrawingStrokeSetupTest, Depths);

TYPED_TEST(DrawingStrokeSetupTest, InkBrushSizes) {
  using T = TypeParam;
  // The half perimeter of 3000 x 2000 is 2500. At PTbs 25 ink's fraction is 0.0085, a quarter of
  // the way from 0.00425 to 0.02125, which gives 21.25. At scale 4 the result of 5.3125 is still
  // above the floor.
  const struct {
    Rect document;
    double scale;
    float brush;
  } cases[] = {
      {{0, 0, 3000, 2000}, 1.0, 21.25f},   // lerp(10.625, 53.125, 0.25)
      {{0, 0, 400, 300}, 1.0, 5.0f},       // 2.975 is below the 5 px floor
      {{0, 0, 3000, 2000}, 4.0, 5.3125f},  // 21.25 / 4
  };
  for (const auto& c : cases) {
    const StrokeSettings s = Run<T>(&SetupMediumStrokeSettings<InkTraits, T>, Sized(25), c.document, c.scale);
    EXPECT_FLOAT_EQ(s.brushSize, c.brush) << c.document.right;
  }
}

TYPED_TEST(DrawingStrokeSetupTest, SmoothingFactors) {
  using T = TypeParam;
  ParameterMap photo = Sized(25);
  photo.insert(Code::PTet, 25);
  // The factors are compared exactly, so the wanted values are floats widened to double:
  // 0.20000000298023224 is double(0.2f), not 0.2. Ink gives 0.1625 at PTet 25 and 0.1 without the
  // key.
  const struct {
    const char* name;
    Setup<T> setup;
    ParameterMap params;
    double factor;
  } cases[] = {
      {"ink, PTet 25", &SetupMediumStrokeSettings<InkTraits, T>, photo, double(0.1625f)},
      {"ink, no PTet", &SetupMediumStrokeSettings<InkTraits, T>, Sized(25), double(0.1f)},
      {"colour pencil", &SetupMediumStrokeSettings<ColorPencilTraits, T>, photo, 0.20000000298023224},
      {"comics", &SetupMediumStrokeSettings<ComicsTraits, T>, photo, 0.5},
      {"watercolour", &SetupMediumStrokeSettings<WatercolorTraits, T>, photo, double(0.2f)},
      {"pointillism", &SetupMediumStrokeSettings<PointillismTraits, T>, photo, 0.15000000596046448},
      {"stylize", &SetupMediumStrokeSettings<StylizeTraits, T>, photo, double(0.2f)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run<T>(c.setup, c.params, Rect(0, 0, 3000, 2000), 1.0).smoothingFactor, c.factor) << c.name;
}

// Fractions of the half perimeter at PTbs 0 and 100, and the floor of each
// medium on a tiny picture.
TYPED_TEST(DrawingStrokeSetupTest, FractionsAndFloors) {
  using T = TypeParam;
  const struct {
    const char* name;
    Setup<T> setup;
    double minFraction, maxFraction;
    float floor;
  } cases[] = {
      {"ink", &SetupMediumStrokeSettings<InkTraits, T>, 0.00425, 0.02125, 5.0f},
      {"colour pencil", &SetupMediumStrokeSettings<ColorPencilTraits, T>, 0.00255, 0.01275, 3.0f},
      {"comics", &SetupMediumStrokeSettings<ComicsTraits, T>, 0.0085, 0.0425, 1.0f},
      {"watercolour", &SetupMediumStrokeSettings<WatercolorTraits, T>, 0.00595, 0.0595, 5.0f},
      {"pointillism", &SetupMediumStrokeSettings<PointillismTraits, T>, 0.0085, 0.0255, 5.0f},
      {"stylize", &SetupMediumStrokeSettings<StylizeTraits, T>, 0.00425, 0.051, 5.0f},
  };
  const Rect big(0, 0, 6000, 4000);  // half perimeter 5000
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PTbs 0 and 100 have to hit the ends of the range. For colour pencil that is 0.00255 x 5000 =
    // 12.75 and 0.01275 x 5000 = 63.75, both far above its floor of 3.
    EXPECT_FLOAT_EQ(Run<T>(c.setup, Sized(0), big, 1.0).brushSize, float(c.minFraction * 5000));
    EXPECT_FLOAT_EQ(Run<T>(c.setup, Sized(100), big, 1.0).brushSize, float(c.maxFraction * 5000));
    // The half perimeter is 35 here, so even comics, with 0.0085 x 35 = 0.2975, falls below its
    // floor. The brush then has to equal the minimum exactly.
    const StrokeSettings tiny = Run<T>(c.setup, Sized(0), Rect(0, 0, 40, 30), 1.0);
    EXPECT_EQ(tiny.minBrushSize, c.floor);
    EXPECT_EQ(tiny.brushSize, c.floor);
  }
}

}  // namespace
