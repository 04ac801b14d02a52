// The test host's document: interleaved RGB samples of 1 or 2 bytes (16-bit
// samples span 0..32768), an optional transparency plane after the colour
// planes, an optional 8-bit selection, and the filter's rectangle and case.
//
// The host hands out and takes back pixels one rectangle at a time. A
// rectangle asked for at an integer step s is a rectangle of the scaled
// grid: its pixel (x, y) is the document's (x s, y s). What the host
// delivers is the request clipped to the scaled document (and to a clip a
// test sets); rows of the delivered block are tightly packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/rect.h"

class TestDocument {
 public:
  TestDocument(int width, int height, int bytesPerSample, bool transparency, bool selection);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BytesPerSample() const { return bytesPerSample_; }
  bool HasTransparency() const { return transparency_; }
  bool HasSelection() const { return !selection_.empty(); }
  // Colour planes plus the transparency plane.
  int Planes() const { return transparency_ ? 4 : 3; }
  Rect Bounds() const { return Rect(0, 0, width_, height_); }

  uint16_t Sample(int x, int y, int plane) const;
  void SetSample(int x, int y, int plane, uint16_t value);
  uint8_t Selection(int x, int y) const;
  void SetSelection(int x, int y, uint8_t value);
  // Every sample from the generated pattern; every selection value the same.
  void FillPattern(int seed);
  void FillSelection(uint8_t value);
  static uint16_t PatternSample(int x, int y, int plane, int bytesPerSample, int seed);

  const std::vector<uint8_t>& Bytes() const { return pixels_; }
  const std::vector<uint8_t>& SelectionBytes() const { return selection_; }
  bool operator==(const TestDocument& o) const;
  bool operator!=(const TestDocument& o) const { return !(*this == o); }

  // The pixels of planes lo..hi over `request` at `step`, clipped to the
  // document and to clip (empty: no clip); the delivered rectangle is
  // written back to `request`. Empty when nothing of it lies in the document.
  std::vector<uint8_t> Gather(Rect& request, int lo, int hi, int step, const Rect& clip, int32_t& rowBytes) const;
  // The selection over `request` at `step`, clipped the same way; one byte a sample.
  std::vector<uint8_t> GatherSelection(Rect& request, int step, int32_t& rowBytes) const;
  // Puts back planes lo..hi of a block delivered by Gather at step 1.
  void Scatter(const Rect& delivered, int lo, int hi, const uint8_t* data, int32_t rowBytes);

  Rect filterRect;
  int filterCase = 1;

 private:
  size_t Offset(int x, int y, int plane) const;

  int width_;
  int height_;
  int bytesPerSample_;
  bool transparency_;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> selection_;
};
