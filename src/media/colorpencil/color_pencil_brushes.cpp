/*
 * Builds the brush table on the first call and hands out a reference to that one static vector.
 */
#include "media/colorpencil/color_pencil_brushes.h"

const std::vector<BrushFileEntry>& ColorPencilBrushFiles() {
  static const std::vector<BrushFileEntry> kFiles = {
      {1, 0, "ColorPencilBrush-00.png"},
      {1, 0, "ColorPencilBrush-01.png"},
      {1, 1, "ColorPencilBrush-10.png"},
  };
  return kFiles;
}
