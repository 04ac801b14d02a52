// The pencil brushes in load order: per group, two hatching textures
// (slot 0) and one outline texture (slot 1).
// The texture generator draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& SketchBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "PencilBrush1-00.png"}, {1, 0, "PencilBrush1-01.png"}, {1, 1, "PencilBrush1-10.png"},
      {2, 0, "PencilBrush2-00.png"}, {2, 0, "PencilBrush2-01.png"}, {2, 1, "PencilBrush2-10.png"},
      {3, 0, "PencilBrush3-00.png"}, {3, 0, "PencilBrush3-01.png"}, {3, 1, "PencilBrush3-10.png"},
      {4, 0, "PencilBrush4-00.png"}, {4, 0, "PencilBrush4-01.png"}, {4, 1, "PencilBrush4-10.png"},
  };
  return kFiles;
}
