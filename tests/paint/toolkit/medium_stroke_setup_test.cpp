/*
 * Checks how a medium's stroke row, the user's brush size, the document and the preview scale
 * combine into stroke settings. The expected brush is a fraction of the document's mean side,
 * interpolated between the row's first two numbers by size / 100, divided by the preview scale and
 * then raised to the row's minimum. Further tests compare the media with each other, hold the
 * working brush fixed under preview scaling and feed in degenerate documents and scales.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filter/four_char_code.h"
#include "paint/toolkit/medium_stroke_setup.h"

namespace {

// The four media's rows, as the render stages' stroke table gives them.
const MediumStrokeSetupArgs kPaint{0.00425, 0.051, 500, 5.0f, kPaintBlurFactor};
const MediumStrokeSetupArgs kImpasto{0.00425, 0.034, 400, 6.0f, kImpastoBlurFactor};
const MediumStrokeSetupArgs kPastel{0.00425, 0.034, 500, 5.0f, kPastelBlurFactor};
const MediumStrokeSetupArgs kSketch{0.00255, 0.01275, 400, 3.0f, kSketchBlurFactor};

// An invalid QVariant leaves its key out, so a case can test a missing entry apart from a stored
// 0.
ParameterMap Params(QVariant size, QVariant seed) {
  ParameterMap p;
  if (size.isValid()) p.insert(Code::PTbs, size);
  if (seed.isValid()) p.insert(Code::RndS, seed);
  return p;
}

// Paint at 25 gives 0.00425 + 0.25 * (0.051 - 0.00425) = 0.0159375, times the mean side of 2500,
// or 39.84375. At size 0 on 400 x 300 it gives 0.00425 * 350 = 1.4875, which the minimum lifts to
// 5. At half scale the minimum is still 5 and not 10, because it applies after the division.
TEST(MediumStrokeSetupTest, WorkedBrushSizes) {
  const struct {
    const char* name; const MediumStrokeSetupArgs& medium; QVariant size; Rect document; double scale;
    float brush, minimum; double blur;
  } cases[] = {
      {"paint", kPaint, 25, {0, 0, 3000, 2000}, 1.0, 39.84375f, 5.0f, 0.11999999731779099},
      {"impasto", kImpasto, 25, {0, 0, 3000, 2000}, 1.0, 29.21875f, 6.0f, 0.15000000596046448},
      {"pastel", kPastel, 25, {0, 0, 3000, 2000}, 1.0, 29.21875f, 5.0f, 0.11999999731779099},
      {"sketch", kSketch, 25, {0, 0, 3000, 2000}, 1.0, 12.75f, 3.0f, 0.15000000596046448},
      {"paint at the floor", kPaint, 0, {0, 0, 400, 300}, 1.0, 5.0f, 5.0f, 0.11999999731779099},
      {"paint full size", kPaint, 100, {0, 0, 3000, 2000}, 1.0, 0.051f * 2500, 5.0f, 0.11999999731779099},
      {"sketch full size", kSketch, 100, {0, 0, 3000, 2000}, 1.0, 0.01275f * 2500, 3.0f, 0.15000000596046448},
      {"paint half preview", kPaint, 25, {0, 0, 3000, 2000}, 0.5, 2 * 39.84375f, 5.0f, 0.11999999731779099},
      {"floor at half preview", kPaint, 0, {0, 0, 400, 300}, 0.5, 5.0f, 5.0f, 0.11999999731779099},
      {"missing size", kImpasto, QVariant(), {0, 0, 3000, 2000}, 1.0, 0.00425f * 2500, 6.0f, 0.15000000596046448},
  };
  for (const auto& c : cases) {
    StrokeSettings s;
    SetupMediumStrokeSettings(s, Params(c.size, 9), c.document, false, c.scale, c.medium);
    EXPECT_TRUE(s.valid) << c.name;
    EXPECT_NEAR(s.brushSize, c.brush, 1e-3) << c.name;
    EXPECT_EQ(s.minBrushSize, c.minimum) << c.name;
    // Exact equality holds because the table spells out the float factors as they read once
    // widened to double.
    EXPECT_EQ(s.smoothingFactor, c.blur) << c.name;
    EXPECT_FALSE(s.canvasEnabled) << c.name;
    EXPECT_EQ(s.seed, 9) << c.name;
    EXPECT_EQ(s.documentRect, c.document) << c.name;
  }
}

TEST(MediumStrokeSetupTest, MissingKeysAndPreviewScale) {
  StrokeSettings s;
  SetupMediumStrokeSettings(s, ParameterMap(), Rect(0, 0, 3000, 2000), true, 1.0, kPaint);
  EXPECT_EQ(s.brushFraction, 0.0f);
  EXPECT_EQ(s.seed, 0);
  EXPECT_TRUE(s.canvasEnabled);

  // The working brush is the unscaled one: preview scale must not move it.
  StrokeSettings full, half;
  SetupMediumStrokeSettings(full, Params(25, 1), Rect(0, 0, 3000, 2000), true, 1.0, kPastel);
  SetupMediumStrokeSettings(half, Params(25, 1), Rect(0, 0, 3000, 2000), true, 0.5, kPastel);
  EXPECT_EQ(full.workBrushSize, half.workBrushSize);
  EXPECT_EQ(full.workRect, half.workRect);
  // 3000 is at least 5 x 500, so the working side is 3000 / 5.
  EXPECT_NEAR(full.workBrushSize, 29.21875f * 600 / 3000, 1e-4);

  // Full size: sketch a quarter of paint, impasto and pastel two thirds.
  StrokeSettings paint, impasto, pastel, sketch;
  SetupMediumStrokeSettings(paint, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0, kPaint);
  SetupMediumStrokeSettings(impasto, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0, kImpasto);
  SetupMediumStrokeSettings(pastel, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0, kPastel);
  SetupMediumStrokeSettings(sketch, Params(100, 0), Rect(0, 0, 3000, 2000), true, 1.0, kSketch);
  // The mean side cancels out at size 100, leaving the ratios of the second row numbers: 0.01275 /
  // 0.051 = 0.25 and 0.034 / 0.051 = 2 / 3.
  EXPECT_NEAR(sketch.brushSize / paint.brushSize, 0.25, 1e-6);
  EXPECT_NEAR(impasto.brushSize / paint.brushSize, 2.0 / 3.0, 1e-6);
  EXPECT_NEAR(pastel.brushSize / paint.brushSize, 2.0 / 3.0, 1e-6);
}

TEST(MediumStrokeSetupTest, HostileInputsStayFinite) {
  // The second document is 4294967294 wide, more than a 32-bit int holds. Scales of 0 and NaN
  // cannot serve as divisors.
  const struct { Rect document; double scale; } cases[] = {
      {{0, 0, 0, 0}, 1.0},
      {{-2147483647, -2147483647, 2147483647, 2147483647}, 1.0},
      {{0, 0, 3000, 2000}, 0.0},
      {{0, 0, 3000, 2000}, std::numeric_limits<double>::quiet_NaN()},
      {{0, 0, 3000, 1}, 1.0},
  };
  for (const auto& c : cases) {
    StrokeSettings s;
    // A size of 1000000 lies far beyond the 100 that stands for full size.
    SetupMediumStrokeSettings(s, Params(1000000, 1), c.document, true, c.scale, kImpasto);
    EXPECT_TRUE(std::isfinite(s.brushSize));
    EXPECT_TRUE(std::isfinite(s.workBrushSize));
    // 6 is the impasto row's minimum, which has to hold even for an empty document.
    EXPECT_GE(s.brushSize, 6.0f);
  }
}

}  // namespace
