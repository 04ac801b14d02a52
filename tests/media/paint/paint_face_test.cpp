// Oil paint keeps a portrait's eyes and mouth under its factory presets:
// the fill strokes narrow over small dark features and go on last, over
// the full strokes and the edge strokes, so the broad skin strokes of "Bold
// Strokes" do not paint them over.
#include <gtest/gtest.h>

#include "media/common/portrait_face.h"
#include "params/four_char_code.h"

namespace {

TEST(PaintFaceTest, EyesAndMouthKeepTheirContrastUnderTheFactoryPresets) {
  // With the narrowed strokes laid last the eyes keep 0.42 and 0.43 of
  // their contrast and the mouth 0.70 under "Bold Strokes"; with the
  // touches of its detail seeds 0.82, 0.86 and 0.83. 0.91, 0.87 and 0.76
  // under "Fine Detail", 0.65, 0.75 and 0.88 under "Heavy Canvas".
  media_test::ExpectPortraitFeaturesKept(Code::FiOP, {
      {"Oil Paint__Bold Strokes.f1s", 0.72, 0.75},
      {"Oil Paint__Fine Detail.f1s", 0.7, 0.7},
      {"Oil Paint__Heavy Canvas.f1s", 0.55, 0.75},
  });
}

} // namespace
