/*
 * Registers the impasto setup and tile tasks under ImpastoTraits through one template call.
 */
#include "media/impasto/impasto_medium.h"

#include "media/common/medium_registration.h"
#include "media/impasto/impasto_setup_task.h"
#include "media/impasto/impasto_tile_task.h"

void RegisterImpastoMedium() {
  RegisterMediumStages<ImpastoTraits, ImpastoSetupTask, ImpastoTileTask>();
}
