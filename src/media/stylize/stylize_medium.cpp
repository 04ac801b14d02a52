/*
 * Ties the stylize traits, set-up task and tile task together for the medium table.
 */
#include "media/stylize/stylize_medium.h"

#include "media/common/medium_registration.h"
#include "media/stylize/stylize_setup_task.h"
#include "media/stylize/stylize_tile_task.h"

void RegisterStylizeMedium() {
  RegisterMediumStages<StylizeTraits, StylizeSetupTask, StylizeTileTask>();
}
