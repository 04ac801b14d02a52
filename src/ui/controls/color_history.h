// ColorHistory: the six colours last picked in any colour control of the
// process, entry 0 the most recent, kept in the settings store (group
// "ColorHistory", keys "0" to "5", KWColor text). Every live colour control
// holds the one shared object; when the last control goes, it goes too,
// and the next control reads it back from the store. GUI thread.
#pragma once

#include <array>
#include <memory>

#include "color/kw_color.h"

class ColorHistory {
 public:
  static constexpr int kSize = 6;

  // The history the live colour controls share, read from the settings
  // store when none is alive.
  static std::shared_ptr<ColorHistory> Shared();

  // The stored entries; missing or empty keys stay the default grey.
  static ColorHistory ReadFromSettings();

  // Entry index (0 to 5); the default grey outside that range.
  KWColor Entry(int index) const;
  // color becomes entry 0, the others move down one and the last drops
  // out; a colour already present stands twice. All six are written.
  void Push(const KWColor& color);

 private:
  void WriteToSettings() const;

  std::array<KWColor, kSize> entries_;
};
