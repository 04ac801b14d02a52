// Impasto keeps a portrait's eyes and mouth under its factory presets: the
// fill and traced strokes narrow over small dark features and take their
// colour, so the paste does not smear them into the skin.
#include <gtest/gtest.h>

#include "media/common/portrait_face.h"
#include "params/four_char_code.h"

namespace {

TEST(ImpastoFaceTest, EyesAndMouthKeepTheirContrastUnderTheFactoryPresets) {
  // Narrowed, the eyes keep 0.68 and 0.66 of their contrast and the mouth
  // 0.73 under "Fine Knife" (0.59 at one width), 0.81, 0.79 and 0.74 under
  // "Thick Paste" (0.72 and 0.71 at one width), 0.71, 0.60 and 0.64 under
  // "Soft Relief".
  media_test::ExpectPortraitFeaturesKept(Code::FiIM, {
      {"Impasto__Fine Knife.f1s", 0.6, 0.68},
      {"Impasto__Thick Paste.f1s", 0.76, 0.72},
      {"Impasto__Soft Relief.f1s", 0.55, 0.58},
  });
}

} // namespace
