// The colour pencil's brush images: one group of two slots (slot 0 for the
// fill hatches, slot 1 for the edge ribbons), loaded once per pipeline data
// from the factory data folder's "BrushTextures/".
#pragma once

#include <vector>

#include "media/common/brush_media_setup.h"

// The table, in load order, for EnsureBrushTextures.
const std::vector<BrushFileEntry>& ColorPencilBrushFiles();
