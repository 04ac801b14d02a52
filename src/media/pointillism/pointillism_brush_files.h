// The three pointillism brush images, for EnsureBrushTextures: one group,
// slot 0. The texture generator draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& PointillismBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "PointillismBrush-1.png"},
      {1, 0, "PointillismBrush-2.png"},
      {1, 0, "PointillismBrush-3.png"},
  };
  return kFiles;
}
