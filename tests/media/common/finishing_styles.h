// The media's finishing styles by name, for the tests of the shared
// finishing and tile frame.
#pragma once

#include "media/colorpencil/color_pencil_traits.h"
#include "media/comics/comics_traits.h"
#include "media/common/tile_finishing.h"
#include "media/impasto/impasto_traits.h"
#include "media/ink/ink_traits.h"
#include "media/paint/paint_traits.h"
#include "media/pastel/pastel_traits.h"
#include "media/pointillism/pointillism_traits.h"
#include "media/sketch/sketch_traits.h"
#include "media/stylize/stylize_traits.h"
#include "media/watercolor/watercolor_traits.h"

namespace media_test {

// A medium's finishing, named by its address.
using FinishStyle = const TileFinishingStyle*;

inline const char* FinishingName(FinishStyle style) {
  const struct { FinishStyle style; const char* name; } names[] = {
      {&PaintTraits::kFinishing, "paint"},         {&ImpastoTraits::kFinishing, "impasto"},
      {&PastelTraits::kFinishing, "pastel"},       {&SketchTraits::kFinishing, "sketch"},
      {&InkTraits::kFinishing, "ink"},             {&ColorPencilTraits::kFinishing, "colour pencil"},
      {&ComicsTraits::kFinishing, "comics"},       {&WatercolorTraits::kFinishing, "watercolour"},
      {&PointillismTraits::kFinishing, "pointillism"}, {&StylizeTraits::kFinishing, "stylize"},
  };
  for (const auto& n : names)
    if (n.style == style) return n.name;
  return "?";
}

}  // namespace media_test
