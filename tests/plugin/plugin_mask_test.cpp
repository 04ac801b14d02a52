// The run's mask from the host's selection: cropping, sample conversion,
// the fully-selected test and the constant mask.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin/loopback.h"
#include "plugin/selection_mask.h"

namespace {

// One host selection (or none) within a 4 x 3 image and the mask it makes.
struct MaskCase {
  const char *name;
  // Bits per sample put in the host record; 12 and 24 are the values expected to be refused.
  int depth;
  Rect filter;
  const std::vector<uint8_t> *selection; // null: the host has none
  // 0 on success, -1 for a refused depth.
  int32_t result;
  Rect bounds; // the buffer's rectangle; empty: no buffer
  // Not compared when result is nonzero.
  bool fully;
  std::vector<double> samples; // the buffer's samples, row by row
};

// Takes image coordinates, not offsets from the buffer's corner. A double holds all three sample
// formats exactly, so results can be compared with ==.
double SampleOf(const KWImageBuffer &b, int x, int y) {
  const unsigned char *p = b.ByteAddress(x, y);
  if (b.bytesPerSample == 1)
    return *p;
  // 16-bit samples run from 0 to 32768, not 65535. The table expects 254 to give 32640 and 1 to
  // give 129, the exact quotients 32639.498 and 128.502 taken upwards.
  if (b.bytesPerSample == 2) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

TEST(PluginMaskTable, SelectionBecomesTheRunsMask) {
  const Rect whole(0, 0, 4, 3);
  // Rows of four: the nonzero values sit in columns 1 and 2 of rows 1 and 2, which gives the
  // cropped rectangle (1, 1, 3, 3) with right and bottom exclusive.
  const std::vector<uint8_t> blob = {0, 0, 0, 0, 0, 255, 254, 0, 0, 1, 255, 0};
  const std::vector<uint8_t> zero(12, 0);
  const std::vector<uint8_t> full(12, 255);
  const Rect cropped(1, 1, 3, 3);
  const Rect inner(1, 1, 3, 2);
  // Also contains all of the blob's nonzero pixels, yet its mask keeps the full rectangle:
  // cropping is expected only when the filter covers the whole image.
  const Rect lower(0, 1, 4, 3);
  const MaskCase cases[] = {
      // name, depth, filter, selection,
      // result, bounds, fully selected, samples
      {"no selection, whole image: no buffer", 8, whole, nullptr,
       0, {}, true, {}},
      {"no selection, smaller filter: a constant buffer", 16, inner, nullptr,
       0, inner, true, {32768, 32768}},
      {"8-bit selection cropped to its bounds", 8, whole, &blob,
       0, cropped, false, {255, 254, 1, 255}},
      {"16-bit samples", 16, whole, &blob,
       0, cropped, false, {32768, 32640, 129, 32768}},
      {"float samples", 32, whole, &blob,
       0, cropped, false, {1.0, 254.0f / 255.0f, 1.0f / 255.0f, 1.0}},
      {"a smaller filter rectangle is not cropped", 8, lower, &blob,
       0, lower, false, {0, 255, 254, 0, 0, 1, 255, 0}},
      {"16-bit, everything selected", 16, whole, &full,
       0, whole, true, std::vector<double>(12, 32768)},
      {"nothing selected keeps the whole rectangle, all zero", 8, whole, &zero,
       0, whole, false, std::vector<double>(12, 0)},
      {"depth 24 with a selection", 24, whole, &blob, -1, {}, false, {}},
      {"depth 12 without a selection", 12, inner, nullptr, -1, {}, true, {}},
  };
  for (const MaskCase &c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    // Only the 16-bit case gets a 16-bit document; 12, 24 and 32 are set in the record alone.
    host.SetDocument(4, 3, c.depth == 16 ? 16 : 8, false);
    host.record.depth = int16_t(c.depth);
    // The host order is top, left, bottom, right, while Rect takes left, top, right, bottom. The
    // 16-bit and 32-bit rectangles are kept equal.
    host.record.filterRect = {int16_t(c.filter.top), int16_t(c.filter.left),
                              int16_t(c.filter.bottom),
                              int16_t(c.filter.right)};
    host.big.filterRect32 = {c.filter.top, c.filter.left, c.filter.bottom,
                             c.filter.right};
    host.record.haveMask = c.selection != nullptr ? 1 : 0;
    if (c.selection != nullptr)
      host.mask = *c.selection;
    LoopbackCall link(host, false);
    std::unique_ptr<KWImageBuffer> mask;
    // Each output starts at a value the case does not expect, so one left unwritten is caught.
    bool fromTransparency = true, fully = !c.fully;
    int32_t result = 99;
    // ReadSelectionMask is handed no host, so it has to run inside the link's call.
    link.Run(
        [&] { result = ReadSelectionMask(mask, fromTransparency, fully); });
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(fromTransparency);
    // A refused depth must leave no buffer either. The assertion ends the whole test, so later
    // cases do not run after a failure here.
    ASSERT_EQ(mask != nullptr, !c.bounds.IsEmpty());
    if (c.result != 0)
      continue;
    EXPECT_EQ(fully, c.fully);
    if (!mask)
      continue;
    EXPECT_EQ(mask->rect, c.bounds);
    EXPECT_EQ(mask->channels, 1);
    // Rows may carry padding: a two-pixel 8-bit row still takes at least four bytes, so samples
    // are gathered through ByteAddress.
    EXPECT_EQ(mask->rowBytes % 4, 0);
    std::vector<double> samples;
    for (int y = mask->rect.top; y < mask->rect.bottom; ++y)
      for (int x = mask->rect.left; x < mask->rect.right; ++x)
        samples.push_back(SampleOf(*mask, x, y));
    EXPECT_EQ(samples, c.samples);
  }
}

TEST(PluginMaskTable, NonZeroBoundsOfNothingIsEmpty) {
  std::vector<uint8_t> bytes(12, 0);
  // The wrapped buffer refers to the vector's memory, which is why the later write to bytes is
  // seen through it.
  const KWImageBuffer none =
      KWImageBuffer::Wrap(bytes.data(), Rect(2, 3, 6, 6), 1, 1, 4);
  EXPECT_EQ(NonZeroBounds(none), Rect());
  bytes[11] = 9;
  // Byte 11 is the last column of the last row, 2 + 3 = 5 across and 3 + 2 = 5 down, so the bounds
  // are in image coordinates and one pixel wide.
  EXPECT_EQ(NonZeroBounds(none), Rect(5, 5, 6, 6));
}

} // namespace
