// The Ink brush table, for LoadBrushTable: per group three tone brushes
// (slot 0) and one edge brush (slot 1).
// The texture generator draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& InkBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "InkBrush1-00.png"}, {1, 0, "InkBrush1-01.png"}, {1, 0, "InkBrush1-02.png"}, {1, 1, "InkBrush1-10.png"},
      {2, 0, "InkBrush2-00.png"}, {2, 0, "InkBrush2-01.png"}, {2, 0, "InkBrush2-02.png"}, {2, 1, "InkBrush2-10.png"},
      {3, 0, "InkBrush3-00.png"}, {3, 0, "InkBrush3-01.png"}, {3, 0, "InkBrush3-02.png"}, {3, 1, "InkBrush3-10.png"},
      {4, 0, "InkBrush4-00.png"}, {4, 0, "InkBrush4-01.png"}, {4, 0, "InkBrush4-02.png"}, {4, 1, "InkBrush4-10.png"},
  };
  return kFiles;
}
