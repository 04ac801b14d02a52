// The colour pencil's brush images: one group of two slots (slot 0 for the
// fill hatches, slot 1 for the edge ribbons), in load order for
// EnsureBrushTextures. The texture generator draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& ColorPencilBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "ColorPencilBrush-00.png"},
      {1, 0, "ColorPencilBrush-01.png"},
      {1, 1, "ColorPencilBrush-10.png"},
  };
  return kFiles;
}
