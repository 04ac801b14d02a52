/*
 * Stores pixels and selection as packed rows in two byte vectors and copies rectangles between
 * them and a caller's block. Gather and GatherSelection clip the request, write the clipped
 * rectangle back to the caller and return the block; Scatter takes that rectangle with the same
 * planes and rowBytes to put a step 1 block back. Offset fixes the layout for each pixel access.
 * The single-sample methods do not check coordinates or planes, while the rectangle methods clip
 * what they are given.
 */
#include "support/plugin_host/test_document.h"

#include <algorithm>
#include <cstring>

TestDocument::TestDocument(int width, int height, int bytesPerSample, bool transparency, bool selection)
    : filterRect(0, 0, width, height),
      width_(width),
      height_(height),
      bytesPerSample_(bytesPerSample == 2 ? 2 : 1),
      transparency_(transparency),
      pixels_(size_t(width) * size_t(height) * size_t(transparency ? 4 : 3) * size_t(bytesPerSample_), 0) {
  if (selection) selection_.assign(size_t(width) * size_t(height), 255);
}

size_t TestDocument::Offset(int x, int y, int plane) const {
  // For a document 10 wide with 3 planes of 2 bytes, sample (2, 1) of plane 1 lies at ((10 + 2) *
  // 3 + 1) * 2 = 74.
  return ((size_t(y) * size_t(width_) + size_t(x)) * size_t(Planes()) + size_t(plane)) * size_t(bytesPerSample_);
}

uint16_t TestDocument::Sample(int x, int y, int plane) const {
  const uint8_t* at = pixels_.data() + Offset(x, y, plane);
  if (bytesPerSample_ == 1) return *at;
  uint16_t v;
  std::memcpy(&v, at, 2);
  return v;
}

void TestDocument::SetSample(int x, int y, int plane, uint16_t value) {
  uint8_t* at = pixels_.data() + Offset(x, y, plane);
  if (bytesPerSample_ == 1) *at = uint8_t(value);
  else std::memcpy(at, &value, 2);
}

uint8_t TestDocument::Selection(int x, int y) const {
  return selection_.empty() ? 255 : selection_[size_t(y) * size_t(width_) + size_t(x)];
}

void TestDocument::SetSelection(int x, int y, uint8_t value) {
  if (!selection_.empty()) selection_[size_t(y) * size_t(width_) + size_t(x)] = value;
}

uint16_t TestDocument::PatternSample(int x, int y, int plane, int bytesPerSample, int seed) {
  // The 16-bit result stays in 0..32768. At x = 60 with y, plane and seed 0, v is 300: 300 & 255 =
  // 44 for one byte, 300 * 113 % 32769 = 1131 for two.
  const uint32_t v = uint32_t(x * 5 + y * 11 + plane * 71 + seed * 29);
  return bytesPerSample == 2 ? uint16_t((v * 113u) % 32769u) : uint16_t(v & 255u);
}

void TestDocument::FillPattern(int seed) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      for (int p = 0; p < Planes(); ++p) SetSample(x, y, p, PatternSample(x, y, p, bytesPerSample_, seed));
}

void TestDocument::FillSelection(uint8_t value) { std::fill(selection_.begin(), selection_.end(), value); }

// filterRect and filterCase are not compared. A document without a selection differs from one
// selected fully at 255, though Selection reads the same in both.
bool TestDocument::operator==(const TestDocument& o) const {
  return width_ == o.width_ && height_ == o.height_ && bytesPerSample_ == o.bytesPerSample_ &&
         transparency_ == o.transparency_ && pixels_ == o.pixels_ && selection_ == o.selection_;
}

namespace {

// The request clipped to the scaled grid of a width x height document.
Rect ClipScaled(const Rect& request, int width, int height, int step, const Rect& clip) {
  const int s = std::max(step, 1);
  // Rounded up, so a partial last step still counts: width 10 at step 4 gives 3 columns, read from
  // x = 0, 4 and 8, all inside the document.
  Rect r = request.Intersected(Rect(0, 0, (width + s - 1) / s, (height + s - 1) / s));
  if (!clip.IsEmpty()) r = r.Intersected(clip);
  return r.IsEmpty() ? Rect() : r;
}

}  // namespace

std::vector<uint8_t> TestDocument::Gather(Rect& request, int lo, int hi, int step, const Rect& clip,
                                          int32_t& rowBytes) const {
  // Written back even when the plane range turns out empty, so callers go by the block or by
  // rowBytes being 0, not by the rectangle alone.
  request = ClipScaled(request, width_, height_, step, clip);
  lo = std::max(lo, 0);
  hi = std::min(hi, Planes() - 1);
  rowBytes = 0;
  if (request.IsEmpty() || hi < lo) return {};
  const int planes = hi - lo + 1;
  const int s = std::max(step, 1);
  rowBytes = request.Width() * planes * bytesPerSample_;
  std::vector<uint8_t> block(size_t(rowBytes) * size_t(request.Height()));
  // With lo and hi clamped, a full plane count means lo is 0, so each row can be copied from plane
  // 0 in one run.
  if (s == 1 && planes == Planes()) {
    // Whole rows of the document: the layout is the block's own.
    for (int y = request.top; y < request.bottom; ++y)
      std::memcpy(block.data() + size_t(y - request.top) * size_t(rowBytes), pixels_.data() + Offset(request.left, y, 0),
                  size_t(rowBytes));
    return block;
  }
  for (int y = request.top; y < request.bottom; ++y)
    for (int x = request.left; x < request.right; ++x)
      for (int p = 0; p < planes; ++p) {
        uint8_t* to = block.data() + size_t(y - request.top) * size_t(rowBytes) +
                      (size_t(x - request.left) * size_t(planes) + size_t(p)) * size_t(bytesPerSample_);
        std::memcpy(to, pixels_.data() + Offset(x * s, y * s, lo + p), size_t(bytesPerSample_));
      }
  return block;
}

std::vector<uint8_t> TestDocument::GatherSelection(Rect& request, int step, int32_t& rowBytes) const {
  // No test clip applies here, so this rectangle can be larger than the one Gather delivers for
  // the same request.
  request = ClipScaled(request, width_, height_, step, Rect());
  rowBytes = 0;
  if (request.IsEmpty() || selection_.empty()) return {};
  const int s = std::max(step, 1);
  rowBytes = request.Width();
  std::vector<uint8_t> block(size_t(rowBytes) * size_t(request.Height()));
  if (s == 1) {
    for (int y = request.top; y < request.bottom; ++y)
      std::memcpy(block.data() + size_t(y - request.top) * size_t(rowBytes),
                  selection_.data() + size_t(y) * size_t(width_) + size_t(request.left), size_t(rowBytes));
    return block;
  }
  for (int y = request.top; y < request.bottom; ++y)
    for (int x = request.left; x < request.right; ++x)
      block[size_t(y - request.top) * size_t(rowBytes) + size_t(x - request.left)] = Selection(x * s, y * s);
  return block;
}

void TestDocument::Scatter(const Rect& delivered, int lo, int hi, const uint8_t* data, int32_t rowBytes) {
  const Rect r = delivered.Intersected(Bounds());
  lo = std::max(lo, 0);
  hi = std::min(hi, Planes() - 1);
  if (r.IsEmpty() || hi < lo || !data) return;
  // The block is taken to hold just the clamped planes per pixel, as Gather packs it.
  const int planes = hi - lo + 1;
  if (planes == Planes()) {
    // Source offsets count from delivered, not from the clipped r: with delivered.left = -2 and
    // r.left = 0, each row skips its first two pixels.
    const size_t runBytes = size_t(r.Width()) * size_t(planes) * size_t(bytesPerSample_);
    for (int y = r.top; y < r.bottom; ++y)
      std::memcpy(pixels_.data() + Offset(r.left, y, 0),
                  data + size_t(y - delivered.top) * size_t(rowBytes) +
                      size_t(r.left - delivered.left) * size_t(planes) * size_t(bytesPerSample_),
                  runBytes);
    return;
  }
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int p = 0; p < planes; ++p) {
        const uint8_t* from = data + size_t(y - delivered.top) * size_t(rowBytes) +
                              (size_t(x - delivered.left) * size_t(planes) + size_t(p)) * size_t(bytesPerSample_);
        std::memcpy(pixels_.data() + Offset(x, y, lo + p), from, size_t(bytesPerSample_));
      }
}
