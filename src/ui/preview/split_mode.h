// The preview's split view: where the unprocessed original shows beside the
// effect. The names also form the window's usage counters
// ("SplitMode-HORIZONTAL_BA") and the stored "split mode" is the number.
#pragma once

#include <QString>

enum SPLITMODE : int {
  NO_SPLIT = 0,       // nowhere
  HORIZONTAL = 1,     // top half
  VERTICAL = 2,       // left half
  HORIZONTAL_BA = 3,  // bottom half
  VERTICAL_BA = 4,    // right half
};

// A stored or chosen number as a mode; anything out of range is NO_SPLIT.
inline SPLITMODE SplitModeFromInt(int value) {
  return value >= NO_SPLIT && value <= VERTICAL_BA ? SPLITMODE(value) : NO_SPLIT;
}

inline QString SplitModeName(SPLITMODE mode) {
  switch (mode) {
    case HORIZONTAL: return QStringLiteral("HORIZONTAL");
    case VERTICAL: return QStringLiteral("VERTICAL");
    case HORIZONTAL_BA: return QStringLiteral("HORIZONTAL_BA");
    case VERTICAL_BA: return QStringLiteral("VERTICAL_BA");
    case NO_SPLIT: break;
  }
  return QStringLiteral("NO_SPLIT");
}
