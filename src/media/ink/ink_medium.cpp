/*
 * Registers ink by naming its traits, set-up task and tile task.
 */
#include "media/ink/ink_medium.h"

#include "media/common/medium_registration.h"
#include "media/ink/ink_setup_task.h"
#include "media/ink/ink_tile_task.h"

void RegisterInkMedium() {
  RegisterMediumStages<InkTraits, InkSetupTask, InkTileTask>();
}
