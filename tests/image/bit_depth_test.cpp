/*
 * Checks conversion between 8-bit samples, full scale 255, and 16-bit samples, full scale 32768,
 * and the straight-alpha "over" compositing offered at both depths. Literal tables pin the scalar
 * conversions; the row and area conversions are then compared with To8Bit sample by sample, so
 * those tests lean on the scalar function being right. Compositing is covered the same two ways,
 * by hand-worked pixels and by recomputing the integer formula over the 8-bit alphas. The last
 * tests read the shared blend table directly and race several threads for its first use.
 */
#include "image/bit_depth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "image/over_blend_table.h"

namespace {

TEST(BitDepthTest, SixteenToEightBit) {
  struct Case {
    unsigned short in;
    unsigned char out;
  };
  // The results agree with in / 128 truncated and capped at 255: 64 gives 0 rather than rounding
  // up, 128 gives 1, and 32768 / 128 = 256 is capped to 255.
  const Case cases[] = {
      {0, 0},     {1, 0},       {64, 0},      {128, 1},     {16384, 128},
      {32767, 255}, {32768, 255}, {40000, 255}, {65535, 255},  // above full scale clamps
  };
  for (const Case& c : cases) EXPECT_EQ(To8Bit(c.in), c.out) << c.in;
}

// Every 16-bit value through the row conversion against To8Bit, at row widths
// that take each of the 32-sample (AVX2), 16-sample and one-by-one steps.
TEST(BitDepthTest, CopyTo8BitMatchesTo8BitForEveryValueAndWidth) {
  const PixelFormat gray(kColorModelGray, 1, false, 1, 1);
  for (const int width : {1, 7, 15, 16, 17, 31, 32, 33, 47, 48, 63, 256, 257}) {
    // Rounded up so that the image holds at least 65536 samples. Width 7 gives 9363 rows, or 65541
    // samples, and the mask below wraps the last five back to 0 to 4.
    const int height = (65536 + width - 1) / width;
    Image<unsigned short> source(gray, Rect(0, 0, width, height));
    Image<unsigned char> destination(gray, Rect(0, 0, width, height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        source.PixelAddress(x, y)[0] = static_cast<unsigned short>((y * width + x) & 0xffff);
    source.CopyTo8Bit(destination);
    // Mismatches are counted, not expected one by one, so a broken conversion reports one failure
    // per width instead of thousands.
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        mismatches += destination.PixelAddress(x, y)[0] != To8Bit(source.PixelAddress(x, y)[0]);
    EXPECT_EQ(mismatches, 0) << "width " << width;
  }
}

// Destinations of 16 MiB and more are written with streaming stores from the
// first 32-byte boundary of each row on: row widths that leave each offset of
// that boundary, and every value, must still equal To8Bit.
TEST(BitDepthTest, LargeConversionsMatchTo8Bit) {
  const PixelFormat gray(kColorModelGray, 1, false, 1, 1);
  // 4099 is 3 over a multiple of 32, 4128 is an exact multiple, and 63 is one short of 64, so the
  // rows differ in what is left over after whole 32-byte steps.
  for (const int width : {4099, 4128, 63}) {
    // The division rounds up to reach 16 MiB of one-byte samples, and the extra row puts the image
    // past that threshold.
    const int height = (int(16 << 20) + width - 1) / width + 1;
    SCOPED_TRACE("width " + std::to_string(width));
    Image<unsigned short> source(gray, Rect(0, 0, width, height));
    Image<unsigned char> destination(gray, Rect(0, 0, width, height));
    // The pattern runs up to 39999, so values above 32768 exercise the clamp too. At width 63, y
    // reaches 266306 and y * 7919 is 2108877214, just below the int limit of 2147483647; a width
    // of 61 would already overflow.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        source.PixelAddress(x, y)[0] = static_cast<unsigned short>((y * 7919 + x * 13) % 40000);
    source.CopyTo8Bit(destination);
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        mismatches += destination.PixelAddress(x, y)[0] != To8Bit(source.PixelAddress(x, y)[0]);
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(BitDepthTest, EightToSixteenBitRoundTrips) {
  struct Case {
    unsigned char in;
    unsigned short out;
  };
  // These match in * 32768 / 255 rounded to nearest: 1 gives 128.502, so 129, and 254 gives
  // 32639.498, so 32639.
  const Case cases[] = {{0, 0}, {1, 129}, {128, 16448}, {254, 32639}, {255, 32768}};
  for (const Case& c : cases) EXPECT_EQ(To16Bit(c.in), c.out) << int(c.in);
  // The round trip depends on how the two roundings fit together: 254 becomes 32639, one below
  // 32640 = 255 * 128, so truncation on the way back still yields 254.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(To8Bit(To16Bit(static_cast<unsigned char>(v))), v);
}

// A step in x moves the 8-bit result by about 23 and a step in y by about 5, so a shifted row or
// column shows. A channel step of 90 is under 128, so neighbouring channels can convert to the
// same value.
unsigned short SourceSample(int x, int y, int c) {
  return static_cast<unsigned short>(x * 3000 + y * 700 + c * 90);
}

TEST(BitDepthTest, CopyTo8BitConvertsOnlyTheOverlap) {
  Image<unsigned short> source(PixelFormat::RGB(), Rect(0, 0, 4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) source.PixelAddress(x, y)[c] = SourceSample(x, y, c);
  // Rectangles exclude their right and bottom edges, so this one shares only x 2 to 3 and y 1 to 2
  // with the source. PixelAddress takes image coordinates, which makes (2, 1) the first pixel
  // here.
  Image<unsigned char> destination(PixelFormat::RGB(), Rect(2, 1, 6, 5));
  // Filled row by row, which assumes nothing about how one row follows another in memory. The
  // marker 7 cannot pass for a converted sample, since the smallest in the overlap is 6700, which
  // converts to 52.
  for (int y = 1; y < 5; ++y) std::fill_n(destination.PixelAddress(2, y), 4 * 3, 7);

  source.CopyTo8Bit(destination);

  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 6; ++x)
      for (int c = 0; c < 3; ++c) {
        // Only the upper limits need testing, because the loops already start at the destination's
        // left and top edges.
        const bool overlap = x < 4 && y < 3;
        const int expected = overlap ? To8Bit(SourceSample(x, y, c)) : 7;
        EXPECT_EQ(destination.PixelAddress(x, y)[c], expected) << x << "," << y << "," << c;
      }
}

TEST(BitDepthTest, CopyRectTo8BitConvertsOnlyTheArea) {
  Image<unsigned short> source(PixelFormat::RGBA(), Rect(0, 0, 4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) source.PixelAddress(x, y)[c] = SourceSample(x, y, c);
  Image<unsigned char> destination(PixelFormat::RGBA(), Rect(0, 0, 4, 4));
  for (int y = 0; y < 4; ++y) std::fill_n(destination.PixelAddress(0, y), 4 * 4, 7);

  // Covers two pixels, x 1 and 2 in row 2. Their smallest sample, 4400, converts to 34, well clear
  // of the marker 7.
  source.CopyRectTo8Bit(destination, Rect(1, 2, 3, 3));

  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) {
        const bool inside = x >= 1 && x < 3 && y == 2;
        const int expected = inside ? To8Bit(SourceSample(x, y, c)) : 7;
        EXPECT_EQ(destination.PixelAddress(x, y)[c], expected) << x << "," << y << "," << c;
      }
}

// One-pixel images for the compositing table: top, bottom, and a separate
// output preset to 9 so untouched samples show.
template <typename T>
struct CompositeCase {
  T top[4];
  // The fourth value is used only when bottomAlpha is set; the three-value initialisers leave it
  // 0.
  T bottom[4];
  bool bottomAlpha;
  T expected[4];  // colour, then alpha when the bottom has one
};

template <typename T>
void RunCompositeCase(const CompositeCase<T>& c) {
  // The single pixel sits away from the origin, so image coordinates and offsets from the image's
  // corner are not interchangeable here.
  const Rect r(5, 5, 6, 6);
  const PixelFormat bottomFormat = c.bottomAlpha ? PixelFormat::RGBA() : PixelFormat::RGB();
  Image<T> top(PixelFormat::RGBA(), r), bottom(bottomFormat, r), output(bottomFormat, r);
  // 4 with a bottom alpha, 3 without; it bounds the copy, the preset and the comparison, so the
  // unused fourth entries are not touched.
  const int n = bottomFormat.totalChannels;
  std::copy(c.top, c.top + 4, top.PixelAddress(5, 5));
  std::copy(c.bottom, c.bottom + n, bottom.PixelAddress(5, 5));
  std::fill_n(output.PixelAddress(5, 5), n, T(9));

  CompositeStraightOver<T>(r, top, bottom, output);

  for (int k = 0; k < n; ++k) EXPECT_EQ(output.PixelAddress(5, 5)[k], c.expected[k]) << "sample " << k;
}

TEST(CompositeStraightOverTest, EightBitCases) {
  // J is the bottom's weight, b2 * (255 - a1) / 255 truncated, and I = a1 + J is the output alpha.
  // For 100 over 200, J = 200 * 155 / 255 = 121 and red is (121 * 200 + 100 * 10) / 221 = 114.
  // Without bottom alpha the first red is 200 + (-19000 / 255) = 200 - 74 = 126, where rounding
  // down would give 125.
  const CompositeCase<unsigned char> cases[] = {
      // Opaque top: its colour, opaque output.
      {{10, 20, 30, 255}, {200, 100, 50, 80}, true, {10, 20, 30, 255}},
      // 128 over 255: J = 127, I = 255, o = (127 b + 128 t) / 255.
      {{10, 20, 30, 128}, {200, 100, 50, 255}, true, {104, 59, 39, 255}},
      // 100 over 200: J = 121, I = 221.
      {{10, 20, 30, 100}, {200, 100, 50, 200}, true, {114, 63, 40, 221}},
      // Transparent top: the bottom's colour and alpha.
      {{10, 20, 30, 0}, {200, 100, 50, 80}, true, {200, 100, 50, 80}},
      // Both transparent: alpha 0, colour left as it was.
      {{10, 20, 30, 0}, {200, 100, 50, 0}, true, {9, 9, 9, 0}},
      // No bottom alpha: b + (t - b) * a1 / 255 truncated toward zero.
      {{10, 10, 250, 100}, {200, 10, 10}, false, {126, 10, 104}},
      {{10, 20, 30, 255}, {200, 100, 50}, false, {10, 20, 30}},
      {{10, 20, 30, 0}, {200, 100, 50}, false, {200, 100, 50}},
  };
  for (const auto& c : cases) {
    // Alphas are cast to int so that they print as numbers rather than characters; -1 stands for a
    // bottom without alpha.
    SCOPED_TRACE(testing::Message() << "top alpha " << int(c.top[3]) << " bottom alpha "
                                    << (c.bottomAlpha ? int(c.bottom[3]) : -1));
    RunCompositeCase(c);
  }
}

TEST(CompositeStraightOverTest, SixteenBitCases) {
  // Opaque is 32768 here, not 65535. In the half-transparent case green is (4000 + 2001) / 2 =
  // 3000.5, truncated to 3000.
  const CompositeCase<unsigned short> cases[] = {
      {{1000, 2000, 3000, 32768}, {9000, 8000, 7000, 100}, true, {1000, 2000, 3000, 32768}},
      // 16384 over 32768: J = 16384, I = 32768, o = (b + t) / 2 truncated.
      {{1000, 2001, 30000, 16384}, {3000, 4000, 0, 32768}, true, {2000, 3000, 15000, 32768}},
      {{1000, 2000, 3000, 0}, {9000, 8000, 7000, 0}, true, {9, 9, 9, 0}},
      {{1000, 2000, 3000, 16384}, {3000, 2000, 1000}, false, {2000, 2000, 2000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "top alpha " << c.top[3]);
    RunCompositeCase(c);
  }
}

// The top and bottom patterns use different steps, so swapping the two images or mixing up
// channels changes the expected colours.
unsigned char TopColor(int x, int y, int c) { return static_cast<unsigned char>((x * 7 + y * 3 + c * 50) % 256); }
unsigned char BottomColor(int x, int y, int c) {
  return static_cast<unsigned char>((x * 11 + y * 13 + c * 90 + 5) % 256);
}

// The table and the shortcuts of the 8-bit form must give exactly the plain
// integer formula, for every pair of alphas.
TEST(CompositeStraightOverTest, EightBitMatchesFormulaForAllAlphas) {
  // Each pixel stands for one pair of alphas: x is the top's alpha and y the bottom's.
  const Rect r(0, 0, 256, 256);
  Image<unsigned char> top(PixelFormat::RGBA(), r), bottom(PixelFormat::RGBA(), r),
      output(PixelFormat::RGBA(), r);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      unsigned char* t = top.PixelAddress(x, y);
      unsigned char* b = bottom.PixelAddress(x, y);
      for (int c = 0; c < 3; ++c) {
        t[c] = TopColor(x, y, c);
        b[c] = BottomColor(x, y, c);
      }
      t[3] = static_cast<unsigned char>(x);
      b[3] = static_cast<unsigned char>(y);
      std::fill_n(output.PixelAddress(x, y), 4, 9);
    }

  CompositeStraightOver<unsigned char>(r, top, bottom, output);

  int mismatches = 0;
  for (int a2 = 0; a2 < 256; ++a2)
    for (int a1 = 0; a1 < 256; ++a1) {
      const int j = a2 * (255 - a1) / 255, i = a1 + j;
      const unsigned char* o = output.PixelAddress(a1, a2);
      for (int c = 0; c < 3; ++c) {
        // i is 0 only when both alphas are 0, since a1 = 0 makes j equal to a2. That one pixel
        // keeps its preset colour of 9 and avoids a division by zero, yet its alpha must still be
        // written as 0.
        const int expected = i ? (j * BottomColor(a1, a2, c) + a1 * TopColor(a1, a2, c)) / i : 9;
        if (o[c] != expected) ++mismatches;
      }
      if (o[3] != i) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(CompositeStraightOverTest, EightBitWithoutBottomAlphaMatchesFormula) {
  // Without a bottom alpha, the rows only vary the colours; y * 17 spreads the 16 rows over 0 to
  // 255.
  const Rect r(0, 0, 256, 16);
  Image<unsigned char> top(PixelFormat::RGBA(), r), bottom(PixelFormat::RGB(), r);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 256; ++x) {
      unsigned char* t = top.PixelAddress(x, y);
      for (int c = 0; c < 3; ++c) {
        t[c] = TopColor(x, y * 17, c);
        bottom.PixelAddress(x, y)[c] = BottomColor(x, y * 17, c);
      }
      t[3] = static_cast<unsigned char>(x);
    }

  // The bottom is also the output, so its old colours are gone afterwards and the check below has
  // to recompute them with BottomColor.
  CompositeStraightOver<unsigned char>(r, top, bottom, bottom);

  int mismatches = 0;
  for (int y = 0; y < 16; ++y)
    for (int a1 = 0; a1 < 256; ++a1)
      for (int c = 0; c < 3; ++c) {
        const int t = TopColor(a1, y * 17, c), b = BottomColor(a1, y * 17, c);
        // t - b may be negative, and C++ integer division then truncates toward zero, which is the
        // rounding the compositing has to reproduce.
        if (bottom.PixelAddress(a1, y)[c] != b + (t - b) * a1 / 255) ++mismatches;
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(CompositeStraightOverTest, WritesOnlyInsideTheArea) {
  const Rect r(0, 0, 3, 3);
  Image<unsigned char> top(PixelFormat::RGBA(), r), bottom(PixelFormat::RGBA(), r);
  for (int y = 0; y < 3; ++y) {
    std::fill_n(top.PixelAddress(0, y), 12, 255);
    std::fill_n(bottom.PixelAddress(0, y), 12, 40);
  }

  CompositeStraightOver<unsigned char>(Rect(1, 1, 1, 3), top, bottom, bottom);  // empty
  // The area holds the single pixel (1, 1). The opaque top turns it to 255, while its eight
  // neighbours must keep 40 after both calls.
  CompositeStraightOver<unsigned char>(Rect(1, 1, 2, 2), top, bottom, bottom);

  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(bottom.PixelAddress(x, y)[0], x == 1 && y == 1 ? 255 : 40) << x << "," << y;
}

TEST(OverBlendTableTest, Entries) {
  struct Case {
    int top, bottom;
    int bottomWeight, alpha;
  };
  const Case cases[] = {
      {0, 0, 0, 0},       {0, 200, 200, 200}, {255, 0, 0, 255},     {255, 255, 0, 255},
      {128, 255, 127, 255}, {100, 200, 121, 221}, {1, 1, 0, 1},  // floor(1 * 254 / 255) = 0
  };
  // The first index is the top's alpha and the second the bottom's; swapping them would read 100
  // over 200 as 200 over 100.
  const OverBlendTable& table = OverBlendTable::Get();
  for (const Case& c : cases) {
    EXPECT_EQ(table[c.top][c.bottom].bottom, c.bottomWeight) << c.top << "," << c.bottom;
    EXPECT_EQ(table[c.top][c.bottom].alpha, c.alpha) << c.top << "," << c.bottom;
  }
}

// Several threads racing for the first use must all see one complete table.
// The death-test child starts fresh, so the race really is the first use.
void RaceForFirstUse() {
  constexpr int kThreads = 8;
  // Serves as a starting gate: each thread counts itself in and spins until all eight have
  // arrived, so the calls to Get come as close together as possible. Yielding lets the rest arrive
  // even with fewer cores than threads.
  std::atomic<int> ready{0};
  // Every thread writes only its own slot, and the slots are read after the joins, so no lock is
  // needed.
  std::vector<const OverBlendTable*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int n = 0; n < kThreads; ++n)
    threads.emplace_back([&, n] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      seen[size_t(n)] = &OverBlendTable::Get();
    });
  for (std::thread& t : threads) t.join();

  // Passing takes both one shared address and correct contents; checking all 65536 entries would
  // expose a table handed out half filled.
  bool ok = true;
  for (const OverBlendTable* table : seen) ok = ok && table == seen[0];
  for (int i = 0; i < 256 && ok; ++i)
    for (int j = 0; j < 256; ++j) {
      const int bottom = j * (255 - i) / 255;
      const OverBlendTable::Entry& e = (*seen[0])[i][j];
      ok = ok && e.bottom == bottom && e.alpha == i + bottom;
    }
  // The exit status carries the verdict to the parent process, where EXPECT_EXIT requires 0.
  std::exit(ok ? 0 : 1);
}

TEST(OverBlendTableDeathTest, ConcurrentFirstUseBuildsOneTable) {
  // In this style the child runs the test binary anew instead of continuing from a fork of the
  // current process. A forked child would inherit a table that earlier tests had already built,
  // leaving no first use to race for.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RaceForFirstUse(), testing::ExitedWithCode(0), "");
}

}  // namespace
