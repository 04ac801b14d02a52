/*
 * Enters every medium in the pipelines' table by calling each one's own registration function in
 * turn. The media know nothing of each other here; a new one needs its header included and its
 * call added.
 */
#include "media/media_registry.h"

#include "media/colorpencil/color_pencil_medium.h"
#include "media/comics/comics_medium.h"
#include "media/impasto/impasto_medium.h"
#include "media/ink/ink_medium.h"
#include "media/paint/paint_medium.h"
#include "media/pastel/pastel_medium.h"
#include "media/pointillism/pointillism_medium.h"
#include "media/sketch/sketch_medium.h"
#include "media/stylize/stylize_medium.h"
#include "media/watercolor/watercolor_medium.h"

void RegisterMedia() {
  RegisterPaintMedium();
  RegisterImpastoMedium();
  RegisterPastelMedium();
  RegisterSketchMedium();
  RegisterInkMedium();
  RegisterColorPencilMedium();
  RegisterComicsMedium();
  RegisterWatercolorMedium();
  RegisterPointillismMedium();
  RegisterStylizeMedium();
}
