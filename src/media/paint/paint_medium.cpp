/*
 * Hands the paint traits, set-up task and tile task to the shared registration.
 */
#include "media/paint/paint_medium.h"

#include "media/common/medium_registration.h"
#include "media/paint/paint_setup_task.h"
#include "media/paint/paint_tile_task.h"

void RegisterPaintMedium() { RegisterMediumStages<PaintTraits, PaintSetupTask, PaintTileTask>(); }
