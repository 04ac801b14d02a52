// Impasto keeps a portrait's eyes and mouth under its factory presets: the
// fill and traced strokes narrow over small dark features and take their
// colour, and the narrowed fills go on last, so the paste does not smear
// them into the skin.
#include <gtest/gtest.h>

#include "media/common/portrait_face.h"
#include "params/four_char_code.h"

namespace {

TEST(ImpastoFaceTest, EyesAndMouthKeepTheirContrastUnderTheFactoryPresets) {
  // Narrowed in the sharp colour and laid over the traced strokes, the eyes
  // keep 0.79 and 0.76 of their contrast and the mouth 0.63 under "Fine
  // Knife", 0.87, 0.89 and 0.89 under "Thick Paste" (its bright highlight
  // and wide ridges take a little), 0.89, 0.83 and 0.91 under "Soft
  // Relief". The narrowed strokes stop short of the next colour, so a dark
  // one no longer reaches over its feature's rim either. Under "Fine Knife", whose strokes cannot narrow
  // below its smallest brush, the skin strokes along the flat six-pixel
  // mouth go on last as well and cover its edges (0.84 when they were laid
  // in the blurred colour under the traced strokes, which smeared a photo's
  // teeth line).
  media_test::ExpectPortraitFeaturesKept(Code::FiIM, {
      {"Impasto__Fine Knife.f1s", 0.75, 0.6},
      {"Impasto__Thick Paste.f1s", 0.85, 0.88},
      {"Impasto__Soft Relief.f1s", 0.7, 0.78},
  });
}

} // namespace
