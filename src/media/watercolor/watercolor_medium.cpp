/*
 * Binds the watercolour traits, setup task and tile task together in one registration call.
 */
#include "media/watercolor/watercolor_medium.h"

#include "media/common/medium_registration.h"
#include "media/watercolor/watercolor_setup_task.h"
#include "media/watercolor/watercolor_tile_task.h"

void RegisterWatercolorMedium() {
  RegisterMediumStages<WatercolorTraits, WatercolorSetupTask, WatercolorTileTask>();
}
