/*
 * Registers pastel by tying its traits, set-up task and tile task together.
 */
#include "media/pastel/pastel_medium.h"

#include "media/common/medium_registration.h"
#include "media/pastel/pastel_setup_task.h"
#include "media/pastel/pastel_tile_task.h"

void RegisterPastelMedium() { RegisterMediumStages<PastelTraits, PastelSetupTask, PastelTileTask>(); }
