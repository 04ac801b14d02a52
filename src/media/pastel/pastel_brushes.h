// The pastel medium's brush images: four groups of two slots (slot 0 for the
// fill pass, slot 1 for the edge pass), loaded once per pipeline data from
// the factory data folder's "BrushTextures/".
#pragma once

#include <memory>
#include <vector>

#include "image/progress.h"

class TextureList;

// One file of the table, in load order: group 1..4 is
// TextureList::GetBrush(group - 1).
struct PastelBrushFile {
  int group;
  int slot;
  const char* file;
};
const std::vector<PastelBrushFile>& PastelBrushFiles();

// A new list with every file of the table; progress 0, then after each group
// its share. A file that does not load throws RenderException; running out
// of memory leaves as std::bad_alloc.
std::shared_ptr<TextureList> LoadPastelBrushes(ProgressUpdateSink& progress);
