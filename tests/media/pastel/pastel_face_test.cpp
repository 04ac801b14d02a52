// Pastel keeps a portrait's eyes under its factory presets: small dark
// features in a flat skin patch get fill strokes narrow enough, and coloured
// enough like the features, that the skin's strokes do not cover them.
#include <gtest/gtest.h>

#include "media/common/portrait_face.h"
#include "params/four_char_code.h"

namespace {

TEST(PastelFaceTest, EyesKeepTheirContrastUnderTheFactoryPresets) {
  // With strokes of one width the eyes kept 0.22 and 0.35 of their contrast
  // under "Broad Chalk", 0.36 and 0.37 with strokes narrowed over them, 0.45
  // and 0.43 once the skin's strokes reached only half their length toward
  // an eye, and 0.54 and 0.54 with the chalk laid thicker, 0.53 and 0.52
  // once the strokes in an eye stopped at its edge instead of streaking
  // past it (shorter strokes cover the iris a little less), 0.64 and 0.52
  // with thicker chalk, less paper grain and a steeper contrast, 0.68 and
  // 0.67 with wider, longer strokes, 0.74 and 0.78 with a little of the
  // photo, shorter strokes and a steeper curve; 0.67 and 0.66 under "Fine
  // Pastel" (0.62 and 0.61 with larger sticks), 0.57 and 0.55 under "Toned
  // Paper", 0.57 and 0.56 with chalk thin enough to show the ground between
  // strokes, a steeper curve and a little of the photo (thin chalk alone:
  // 0.50 and 0.60).
  media_test::ExpectPortraitFeaturesKept(Code::FiPA, {
      {"Pastel__Broad Chalk.f1s", 0.5, 0.55},
      {"Pastel__Fine Pastel.f1s", 0.55, 0.55},
      {"Pastel__Toned Paper.f1s", 0.5, 0.55},
  });
}

} // namespace
