// The pattern files: groups 1..4 are the shading patterns Default, Angled,
// Lattice and Braided; three variants in slot 0, one in slot 1.
// The texture generator draws the files this table names.
#pragma once

#include <vector>

#include "media/common/brush_file_entry.h"

inline const std::vector<BrushFileEntry>& ComicsBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "Comics1-00.png"}, {1, 0, "Comics1-01.png"}, {1, 0, "Comics1-10.png"}, {1, 1, "Comics1-11.png"},
      {2, 0, "Comics2-00.png"}, {2, 0, "Comics2-01.png"}, {2, 0, "Comics2-10.png"}, {2, 1, "Comics2-11.png"},
      {3, 0, "Comics3-00.png"}, {3, 0, "Comics3-01.png"}, {3, 0, "Comics3-10.png"}, {3, 1, "Comics3-11.png"},
      {4, 0, "Comics4-00.png"}, {4, 0, "Comics4-01.png"}, {4, 0, "Comics4-10.png"}, {4, 1, "Comics4-11.png"},
  };
  return kFiles;
}
