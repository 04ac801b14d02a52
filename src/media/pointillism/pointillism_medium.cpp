/*
 * Passes pointillism's traits, set-up task and tile task to the shared registration template.
 */
#include "media/pointillism/pointillism_medium.h"

#include "media/common/medium_registration.h"
#include "media/pointillism/pointillism_setup_task.h"
#include "media/pointillism/pointillism_tile_task.h"

void RegisterPointillismMedium() {
  RegisterMediumStages<PointillismTraits, PointillismSetupTask, PointillismTileTask>();
}
