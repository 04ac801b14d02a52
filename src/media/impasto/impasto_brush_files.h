// The impasto brush table: per group a fill brush (slot 0), the traced
// strokes' brushes (slot 1, one per variant) and an edge brush (slot 2).
// The texture generator draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& ImpastoBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "ImpastoBrush1-00.png"}, {1, 1, "ImpastoBrush1-10.png"}, {1, 1, "ImpastoBrush1-11.png"},
      {1, 1, "ImpastoBrush1-12.png"}, {1, 2, "ImpastoBrush1-20.png"}, {2, 0, "ImpastoBrush2-00.png"},
      {2, 1, "ImpastoBrush2-10.png"}, {2, 1, "ImpastoBrush2-11.png"}, {2, 2, "ImpastoBrush2-20.png"},
      {3, 0, "ImpastoBrush3-00.png"}, {3, 1, "ImpastoBrush3-10.png"}, {3, 1, "ImpastoBrush3-11.png"},
      {3, 2, "ImpastoBrush3-20.png"}, {4, 0, "ImpastoBrush4-00.png"}, {4, 1, "ImpastoBrush4-10.png"},
      {4, 1, "ImpastoBrush4-11.png"}, {4, 2, "ImpastoBrush4-20.png"},
  };
  return kFiles;
}
