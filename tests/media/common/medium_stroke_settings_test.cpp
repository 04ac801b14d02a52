/*
 * Checks how a medium's size setting, the document rectangle and the preview scale turn into a
 * brush size, a working brush and a smoothing factor. Tables of cases go through RunSetup, which
 * fills a bare context and calls the setup function it is handed, so one loop can cover several
 * media. Other cases skip the context and pass a medium's row of constants directly, and the last
 * loop requires both routes to give equal results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "media/colorpencil/color_pencil_traits.h"
#include "media/comics/comics_traits.h"
#include "media/common/medium_stroke_settings.h"
#include "media/impasto/impasto_traits.h"
#include "media/ink/ink_traits.h"
#include "media/paint/paint_traits.h"
#include "media/pastel/pastel_traits.h"
#include "media/pointillism/pointillism_traits.h"
#include "media/sketch/sketch_traits.h"
#include "media/stylize/stylize_traits.h"
#include "media/watercolor/watercolor_traits.h"
#include "params/four_char_code.h"

namespace {

using SetupFunction = void (*)(StrokeSettings&, const ParameterMap&, const RenderContext<unsigned char>&, bool,
                               double);
// Function pointers let a table row carry its medium as a plain value. The sample type is fixed to
// 8 bits here.
const SetupFunction kPaintSetup = SetupMediumStrokeSettings<PaintTraits, unsigned char>;
const SetupFunction kImpastoSetup = SetupMediumStrokeSettings<ImpastoTraits, unsigned char>;
const SetupFunction kPastelSetup = SetupMediumStrokeSettings<PastelTraits, unsigned char>;
const SetupFunction kSketchSetup = SetupMediumStrokeSettings<SketchTraits, unsigned char>;

// An invalid QVariant leaves its key out of the map, which is how a case asks for a missing
// setting rather than a zero one.
ParameterMap Params(QVariant size, QVariant seed) {
  ParameterMap p;
  if (size.isValid()) p.insert(Code::PTbs, size);
  if (seed.isValid()) p.insert(Code::RndS, seed);
  return p;
}

// Of the context only filterRect is filled in. The preview scale goes in as an argument, apart
// from the context.
void RunSetup(SetupFunction setup, StrokeSettings& s, const ParameterMap& params, const Rect& document,
           bool canvasEnabled, double previewScale) {
  RenderContext<unsigned char> context;
  context.filterRect = document;
  setup(s, params, context, canvasEnabled, previewScale);
}

// The size picks a fraction linearly between the medium's least and greatest, which is multiplied
// by the mean side and divided by the preview scale. Paint at 25 on 3000 x 2000: 0.00425 + 0.25 x
// (0.051 - 0.00425) = 0.0159375, times 2500 is 39.84375, and half preview doubles it. At size 0 on
// 400 x 300, 350 x 0.00425 = 1.4875 is raised to the floor of 5. At half preview 2.975 is still
// below the floor, which is not itself doubled.
TEST(MediumStrokeSettingsTest, WorkedBrushSizes) {
  const struct {
    const char* name; SetupFunction medium; QVariant size; Rect document; double scale;
    float brush, minimum; double blur;
  } cases[] = {
      {"paint", kPaintSetup, 25, {0, 0, 3000, 2000}, 1.0, 39.84375f, 5.0f, 0.11999999731779099},
      {"impasto", kImpastoSetup, 25, {0, 0, 3000, 2000}, 1.0, 29.21875f, 6.0f, 0.15000000596046448},
      {"pastel", kPastelSetup, 25, {0, 0, 3000, 2000}, 1.0, 29.21875f, 5.0f, 0.11999999731779099},
      {"sketch", kSketchSetup, 25, {0, 0, 3000, 2000}, 1.0, 12.75f, 3.0f, 0.15000000596046448},
      {"paint at the floor", kPaintSetup, 0, {0, 0, 400, 300}, 1.0, 5.0f, 5.0f, 0.11999999731779099},
      {"paint full size", kPaintSetup, 100, {0, 0, 3000, 2000}, 1.0, 0.051f * 2500, 5.0f, 0.11999999731779099},
      {"sketch full size", kSketchSetup, 100, {0, 0, 3000, 2000}, 1.0, 0.01275f * 2500, 3.0f, 0.15000000596046448},
      {"paint half preview", kPaintSetup, 25, {0, 0, 3000, 2000}, 0.5, 2 * 39.84375f, 5.0f, 0.11999999731779099},
      {"floor at half preview", kPaintSetup, 0, {0, 0, 400, 300}, 0.5, 5.0f, 5.0f, 0.11999999731779099},
      {"missing size", kImpastoSetup, QVariant(), {0, 0, 3000, 2000}, 1.0, 0.00425f * 2500, 6.0f, 0.15000000596046448},
  };
  for (const auto& c : cases) {
    StrokeSettings s;
    RunSetup(c.medium, s, Params(c.size, 9), c.document, false, c.scale);
    EXPECT_TRUE(s.valid) << c.name;
    EXPECT_NEAR(s.brushSize, c.brush, 1e-3) << c.name;
    EXPECT_EQ(s.minBrushSize, c.minimum) << c.name;
    // The expected doubles are widened floats, 0.12f and 0.15f, so this exact comparison fails if
    // the factor is computed from double constants instead.
    EXPECT_EQ(s.smoothingFactor, c.blur) << c.name;
    EXPECT_FALSE(s.canvasEnabled) << c.name;
    EXPECT_EQ(s.seed, 9) << c.name;
    EXPECT_EQ(s.documentRect, c.document) << c.name;
  }
}

TEST(MediumStrokeSettingsTest, MissingKeysAndPreviewScale) {
  StrokeSettings s;
  RunSetup(kPaintSetup, s, ParameterMap(), Rect(0, 0, 3000, 2000), true, 1.0);
  EXPECT_EQ(s.brushFraction, 0.0f);
  EXPECT_EQ(s.seed, 0);
  EXPECT_TRUE(s.canvasEnabled);

  // The working brush is the unscaled one: preview scale must not move it.
  StrokeSettings full, half;
  RunSetup(kPastelSetup, full, Params(25, 1), Rect(0, 0, 3000, 2000), true, 1.0);
  RunSetup(kPastelSetup, half, Params(25, 1), Rect(0, 0, 3000, 2000), true, 0.5);
  EXPECT_EQ(full.workBrushSize, half.workBrushSize);
  EXPECT_EQ(full.workRect, half.workRect);
  // 3000 is at least 5 x 500, so the working side is 3000 / 5.
  EXPECT_NEAR(full.workBrushSize, 29.21875f * 600 / 3000, 1e-4);

  // Full size: sketch a quarter of paint, impasto and pastel two thirds.
  StrokeSettings paint, impasto, pastel, sketch;
  RunSetup(kPaintSetup, paint, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0);
  RunSetup(kImpastoSetup, impasto, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0);
  RunSetup(kPastelSetup, pastel, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0);
  RunSetup(kSketchSetup, sketch, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0);
  EXPECT_NEAR(sketch.brushSize / paint.brushSize, 0.25, 1e-6);
  EXPECT_NEAR(impasto.brushSize / paint.brushSize, 2.0 / 3.0, 1e-6);
  EXPECT_NEAR(pastel.brushSize / paint.brushSize, 2.0 / 3.0, 1e-6);
}

TEST(MediumStrokeSettingsTest, HostileInputsStayFinite) {
  const struct { Rect document; double scale; } cases[] = {
      {{0, 0, 0, 0}, 1.0},
      {{-2147483647, -2147483647, 2147483647, 2147483647}, 1.0},
      {{0, 0, 3000, 2000}, 0.0},
      {{0, 0, 3000, 2000}, std::numeric_limits<double>::quiet_NaN()},
      {{0, 0, 3000, 1}, 1.0},
  };
  for (const auto& c : cases) {
    StrokeSettings s;
    // The size goes in unbounded, ten thousand times its full value. Of the rectangles, one is
    // empty and gives a zero side, and one has a width that does not fit in an int. The bad scales
    // would divide by zero or spread NaN.
    RunSetup(kImpastoSetup, s, Params(1000000, 1), c.document, true, c.scale);
    EXPECT_TRUE(std::isfinite(s.brushSize));
    EXPECT_TRUE(std::isfinite(s.workBrushSize));
    // 6 is impasto's floor, so even an empty document gets a usable brush. A NaN fails this
    // comparison too.
    EXPECT_GE(s.brushSize, 6.0f);
  }
}

// Ink's smoothing follows its photorealism; the others are constants. The
// margins read the same rows, so a set-up and a margin see one brush.
TEST(MediumStrokeSettingsTest, SmoothingFactorsAndSharedRows) {
  const struct { const MediumStrokeConstants* medium; int photorealism; float expected; } cases[] = {
      {&InkTraits::kStrokes, 0, 0.1f},
      {&InkTraits::kStrokes, 40, 40.0f * 0.0025f + 0.1f},
      {&ColorPencilTraits::kStrokes, 40, 0.2f},
      {&ComicsTraits::kStrokes, 0, 0.5f},
      {&WatercolorTraits::kStrokes, 0, 0.2f},
      {&PointillismTraits::kStrokes, 0, 0.15f},
      {&StylizeTraits::kStrokes, 0, 0.2f},
  };
  for (const auto& c : cases) {
    ParameterMap p = Params(25, 3);
    p.insert(Code::PTet, c.photorealism);
    StrokeSettings s;
    // This overload takes the document and the constants row without a context. At photorealism 40
    // ink gives 40 x 0.0025 + 0.1 = 0.2, four tenths of the way through a range of 100 adding 0.1
    // to its base.
    SetupMediumStrokeSettings(s, p, Rect(0, 0, 3000, 2000), true, 1.0, *c.medium);
    EXPECT_EQ(s.smoothingFactor, double(c.expected)) << c.photorealism;
  }

  const MediumStrokeConstants* named[] = {&PaintTraits::kStrokes, &ImpastoTraits::kStrokes, &PastelTraits::kStrokes,
                                         &SketchTraits::kStrokes};
  const SetupFunction functions[] = {kPaintSetup, kImpastoSetup, kPastelSetup, kSketchSetup};
  // The two arrays run in step, so index i must name the same medium in both. The comparisons are
  // exact because the same row has to give identical floats by either route, not merely close
  // ones.
  for (int i = 0; i < 4; ++i) {
    StrokeSettings a, b;
    RunSetup(functions[i], a, Params(60, 1), Rect(0, 0, 5000, 3000), true, 1.0);
    const MediumStrokeConstants& row = *named[i];
    StrokeSettings::Setup(b, Params(60, 1), row.minFraction, row.maxFraction, row.workSize, Rect(0, 0, 5000, 3000),
                          row.minBrushSize, true, 1.0);
    EXPECT_EQ(a.brushSize, b.brushSize) << i;
    EXPECT_EQ(a.workBrushSize, b.workBrushSize) << i;
    EXPECT_EQ(a.workRect, b.workRect) << i;
  }
}

}  // namespace
