// The pastel brush table, in load order, for LoadBrushTable: per group the
// fill brushes (slot 0) and one edge brush (slot 1). The texture generator
// draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& PastelBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "PastelBrush1-00.png"}, {1, 0, "PastelBrush1-01.png"}, {1, 0, "PastelBrush1-02.png"},
      {1, 0, "PastelBrush1-03.png"}, {1, 1, "PastelBrush1-10.png"},
      {2, 0, "PastelBrush2-00.png"}, {2, 0, "PastelBrush2-01.png"}, {2, 1, "PastelBrush2-10.png"},
      {3, 0, "PastelBrush3-00.png"}, {3, 0, "PastelBrush3-01.png"}, {3, 1, "PastelBrush3-10.png"},
      {4, 0, "PastelBrush4-00.png"}, {4, 0, "PastelBrush4-01.png"}, {4, 0, "PastelBrush4-02.png"},
      {4, 0, "PastelBrush4-03.png"}, {4, 1, "PastelBrush4-10.png"},
  };
  return kFiles;
}
