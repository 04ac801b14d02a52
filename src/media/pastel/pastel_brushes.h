// The pastel medium's brush images: four groups of two slots (slot 0 for the
// fill pass, slot 1 for the edge pass), loaded once per pipeline data from
// the factory data folder's "BrushTextures/".
#pragma once

#include <memory>
#include <vector>

#include "media/common/brush_media_setup.h"
#include "media/pastel/pastel_brush_files.h"

// LoadBrushTable of the table.
std::shared_ptr<TextureList> LoadPastelBrushes(ProgressUpdateSink& progress);
