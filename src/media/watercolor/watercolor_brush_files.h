// The fifteen watercolour brush files in load order. The texture generator
// draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& WatercolorBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "WatercolorBrush1-00.png"}, {1, 0, "WatercolorBrush1-01.png"}, {1, 0, "WatercolorBrush1-02.png"},
      {1, 1, "WatercolorBrush1-10.png"}, {2, 0, "WatercolorBrush2-00.png"}, {2, 0, "WatercolorBrush2-01.png"},
      {2, 0, "WatercolorBrush2-02.png"}, {2, 1, "WatercolorBrush2-10.png"}, {3, 0, "WatercolorBrush3-00.png"},
      {3, 0, "WatercolorBrush3-01.png"}, {3, 1, "WatercolorBrush3-10.png"}, {4, 0, "WatercolorBrush4-00.png"},
      {4, 0, "WatercolorBrush4-01.png"}, {4, 0, "WatercolorBrush4-02.png"}, {4, 1, "WatercolorBrush4-10.png"},
  };
  return kFiles;
}
