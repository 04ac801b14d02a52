#include "image/over_blend_table.h"

OverBlendTable::OverBlendTable() {
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 256; ++j) {
      const int bottom = j * (255 - i) / 255;
      entries_[i][j] = Entry{static_cast<unsigned char>(bottom), static_cast<unsigned char>(i + bottom)};
    }
  }
}

const OverBlendTable& OverBlendTable::Get() {
  // A function-local static is initialised exactly once, and other threads
  // wait for it, so no reader ever sees a half-filled table.
  static const OverBlendTable table;
  return table;
}
