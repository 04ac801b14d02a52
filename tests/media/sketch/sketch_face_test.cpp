// Pencil sketch keeps a portrait's eyes and mouth under its factory presets:
// the irises and the mouth stay dark against light skin, so the hatching
// does not wash a face's features out to soft grey.
#include <gtest/gtest.h>

#include "media/common/portrait_face.h"
#include "params/four_char_code.h"

namespace {

TEST(SketchFaceTest, EyesAndMouthKeepTheirContrastUnderTheFactoryPresets) {
  // A steeper tone curve raised the eyes from 0.79 and 0.80 to 0.84 and
  // 0.87 under "Fine Lines", the mouth from 0.83 to 0.89; a smaller pencil
  // with less hatching from 0.81 and 0.67 to 1.06 and 1.01 under "Loose
  // Hatching", the mouth from 0.95 to 1.14. "Rough Paper" keeps 0.71, 0.74
  // and 0.66. Outlines as dark as their edges, laid after the tone blend,
  // raised them to 0.89, 0.93 and 1.02 (Fine Lines), 1.12, 1.08 and 1.26
  // (Loose Hatching), 0.76, 0.80 and 0.77 (Rough Paper).
  media_test::ExpectPortraitFeaturesKept(Code::FiPS, {
      {"Pencil Sketch__Fine Lines.f1s", 0.86, 0.95},
      {"Pencil Sketch__Loose Hatching.f1s", 1.0, 1.15},
      {"Pencil Sketch__Rough Paper.f1s", 0.72, 0.7},
  });
}

} // namespace
