// The oil-paint brush table, for LoadBrushTable. Group 4's edge brush is
// group 1's.
// The texture generator draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& PaintBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "PaintBrush1-00.png"}, {1, 0, "PaintBrush1-01.png"}, {1, 0, "PaintBrush1-02.png"},
      {1, 0, "PaintBrush1-03.png"}, {1, 1, "PaintBrush1-10.png"},
      {2, 0, "PaintBrush2-00.png"}, {2, 0, "PaintBrush2-01.png"}, {2, 1, "PaintBrush2-10.png"},
      {3, 0, "PaintBrush3-00.png"}, {3, 0, "PaintBrush3-01.png"}, {3, 1, "PaintBrush3-10.png"},
      {4, 0, "PaintBrush4-00.png"}, {4, 0, "PaintBrush4-01.png"}, {4, 0, "PaintBrush4-02.png"},
      {4, 0, "PaintBrush4-03.png"}, {4, 1, "PaintBrush1-10.png"},
  };
  return kFiles;
}
