/*
 * Ties the colour pencil's traits to its set-up task and tile task in one registration call.
 */
#include "media/colorpencil/color_pencil_medium.h"

#include "media/colorpencil/color_pencil_setup_task.h"
#include "media/colorpencil/color_pencil_tile_task.h"
#include "media/common/medium_registration.h"

void RegisterColorPencilMedium() {
  RegisterMediumStages<ColorPencilTraits, ColorPencilSetupTask, ColorPencilTileTask>();
}
