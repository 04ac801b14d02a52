// The process-wide blend terms of 8-bit straight-alpha "over".
//
// Entry [i][j] for top alpha i and bottom alpha j (0..255) holds
// bottom = floor(j * (255 - i) / 255) and alpha = i + bottom, so the 8-bit
// compositors need one lookup per pixel instead of two divisions. Built once,
// on first use from whichever thread comes first, read-only afterwards.
#pragma once

class OverBlendTable {
 public:
  struct Entry {
    unsigned char bottom;  // weight of the bottom colour
    unsigned char alpha;   // resulting alpha, the divisor of the blend
  };

  // The one table; safe to call from any thread, builds it on the first call.
  static const OverBlendTable& Get();

  const Entry* operator[](int topAlpha) const { return entries_[topAlpha]; }
  const Entry& At(int topAlpha, int bottomAlpha) const { return entries_[topAlpha][bottomAlpha]; }

  OverBlendTable(const OverBlendTable&) = delete;
  OverBlendTable& operator=(const OverBlendTable&) = delete;

 private:
  OverBlendTable();
  Entry entries_[256][256];
};
