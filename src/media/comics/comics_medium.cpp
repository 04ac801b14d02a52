/*
 * Ties the comics traits to the set-up and tile tasks in one call.
 */
#include "media/comics/comics_medium.h"

#include "media/comics/comics_setup_task.h"
#include "media/comics/comics_tile_task.h"
#include "media/common/medium_registration.h"

void RegisterComicsMedium() { RegisterMediumStages<ComicsTraits, ComicsSetupTask, ComicsTileTask>(); }
