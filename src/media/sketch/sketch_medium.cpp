/*
 * Registers the pencil sketch by binding its traits to its set-up and tile tasks.
 */
#include "media/sketch/sketch_medium.h"

#include "media/common/medium_registration.h"
#include "media/sketch/sketch_setup_task.h"
#include "media/sketch/sketch_tile_task.h"

void RegisterSketchMedium() {
  RegisterMediumStages<SketchTraits, SketchSetupTask, SketchTileTask>();
}
