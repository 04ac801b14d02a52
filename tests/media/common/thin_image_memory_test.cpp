// Thin pictures cost what their pixels cost: the working layers and brush
// textures of a 4 x 20000 render stay within twice those of a square render
// of the same pixel count, in both orientations and depths, measured by an
// allocation meter over the global operator new. Brush sizes follow the
// picture's mean side, so unbounded buffers grow with the square of the
// longer side. And a render that cannot fit the memory it is given ends as
// out of memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "image/kw_result.h"
#include "media/common/media_test_helpers.h"
#include "media/common/medium_tile_task.h"
#include "media/common/render_driver_main.h"
#include "media/media_registry.h"
#include "paint/toolkit/raster_operations.h"
#include "params/four_char_code.h"
#include "render/pipeline/render_pipeline.h"

namespace {

// Live heap bytes while the meter runs: the peak and the largest block.
std::atomic<bool> gMetering{false};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};
std::atomic<int64_t> gLargest{0};

void RaiseTo(std::atomic<int64_t>& value, int64_t candidate) {
  int64_t seen = value.load();
  while (candidate > seen && !value.compare_exchange_weak(seen, candidate)) {
  }
}

void* Allocate(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  if (gMetering.load(std::memory_order_relaxed)) {
    const int64_t bytes = int64_t(malloc_usable_size(p));
    RaiseTo(gPeak, gLive.fetch_add(bytes) + bytes);
    RaiseTo(gLargest, int64_t(size));
  }
  return p;
}

void Release(void* p) {
  if (!p) return;
  // Blocks from before the meter started may be released while it runs:
  // the live count only rises the peak, so an early drop never hides one.
  if (gMetering.load(std::memory_order_relaxed)) gLive.fetch_sub(int64_t(malloc_usable_size(p)));
  std::free(p);
}

struct Footprint {
  int64_t peak = 0;     // live bytes above the render's start
  int64_t largest = 0;  // one allocation
};

class Meter {
 public:
  Meter() {
    gLive = 0;
    gPeak = 0;
    gLargest = 0;
    gMetering = true;
  }
  ~Meter() { gMetering = false; }
  Footprint Read() const { return {gPeak.load(), gLargest.load()}; }
};

struct MediumCase {
  const char* name;
  int code;
};

constexpr MediumCase kMedia[] = {
    {"oil paint", Code::FiOP},   {"impasto", Code::FiIM},    {"pencil sketch", Code::FiPS},
    {"ink", Code::FiIN},         {"comics", Code::FiCO},     {"watercolour", Code::FiWA},
    {"pointillism", Code::FiPO},
};

// One thread and a fixed cut: the peak is the same on every machine.
media_test::RenderOptions OneThread() {
  media_test::RenderOptions options;
  options.threads = 1;
  options.pieces = 4;
  return options;
}

template <typename T>
Footprint Measure(int code, int width, int height, KWResult* result) {
  const auto picture = media_test::Picture<T>(width, height);
  ParameterMap params = media_test::MediumDefaults(code, 7);
  // No paper: the scaled paper follows the longer side only up to a fixed
  // multiple of the paper's own size, the same as for any large photo.
  params.insert(Code::CVpt, Code::CVp0);
  media_test::RenderDriver driver;
  media_test::RenderOutcome<T> outcome;
  Footprint footprint;
  {
    Meter meter;
    outcome = driver.Render(params, *picture, OneThread());
    footprint = meter.Read();
  }
  *result = outcome.result;
  return footprint;
}

template <typename T>
void ExpectThinCostsAsSquare() {
  // 80000 pixels each; the square's side rounds up.
  constexpr int kThin = 4, kLong = 20000, kSquare = 283;
  for (const MediumCase& medium : kMedia) {
    KWResult result = KWResult::kFailed;
    const Footprint square = Measure<T>(medium.code, kSquare, kSquare, &result);
    ASSERT_EQ(int(result), 0) << medium.name;
    for (const bool tall : {true, false}) {
      const Footprint thin = Measure<T>(medium.code, tall ? kThin : kLong, tall ? kLong : kThin, &result);
      const std::string what = std::string(medium.name) + (tall ? " tall" : " wide") + ", " +
                               std::to_string(8 * sizeof(T)) + "-bit";
      EXPECT_EQ(int(result), 0) << what;
      EXPECT_LE(thin.largest, 2 * square.largest) << what << ": square " << square.largest;
      EXPECT_LE(thin.peak, 2 * square.peak) << what << ": square " << square.peak;
    }
  }
}

TEST(ThinImageMemoryTest, ThinPicturesCostWhatSquaresOfTheirPixelsCost8Bit) {
  ExpectThinCostsAsSquare<unsigned char>();
}

TEST(ThinImageMemoryTest, ThinPicturesCostWhatSquaresOfTheirPixelsCost16Bit) {
  ExpectThinCostsAsSquare<unsigned short>();
}

uint64_t SixtyFourKilobytes() { return 64ull << 10; }

TEST(ThinImageMemoryTest, TooLittleMemoryEndsAsOutOfMemory) {
  SetPhysicalMemoryQuery(&SixtyFourKilobytes);
  for (const MediumCase& medium : kMedia) {
    KWResult result = KWResult::kDone;
    Measure<unsigned char>(medium.code, 4, 20000, &result);
    EXPECT_EQ(int(result), int(KWResult::kOutOfMemory)) << medium.name;
  }
  SetPhysicalMemoryQuery(nullptr);
}

// The layers' rectangle: the full margin wherever the picture is wide
// enough to hold it, cut at twice the shorter side past a thin one.
TEST(ThinImageMemoryTest, WorkingLayersReachTwiceTheShorterSidePastThePicture) {
  struct Case {
    Rect tile;
    int margin;
    Rect image;
    Rect expected;
  };
  const Case cases[] = {
      // Square picture, margin well inside its side: tile grown by 40.
      {Rect(0, 0, 100, 100), 40, Rect(0, 0, 1000, 1000), Rect(-40, -40, 140, 140)},
      // Margin exactly twice the shorter side (300 x 1000): uncut.
      {Rect(0, 0, 300, 100), 600, Rect(0, 0, 300, 1000), Rect(-600, -600, 900, 700)},
      // 8 x 30000, margin 2000: across cut to 16 either side, along to 16
      // before the top; inside the picture the full margin is kept.
      {Rect(0, 0, 8, 500), 2000, Rect(0, 0, 8, 30000), Rect(-16, -16, 24, 2500)},
      {Rect(0, 10000, 8, 10500), 2000, Rect(0, 0, 8, 30000), Rect(-16, 8000, 24, 12500)},
      // 30000 x 4, the last tile: cut past the right edge as well.
      {Rect(29500, 0, 30000, 4), 3000, Rect(0, 0, 30000, 4), Rect(26500, -8, 30008, 12)},
      // No picture given: uncut.
      {Rect(0, 0, 8, 8), 500, Rect(), Rect(-500, -500, 508, 508)},
  };
  for (const Case& c : cases) {
    const Rect r = WorkingLayerRect(c.tile, c.margin, c.image);
    EXPECT_EQ(r, c.expected) << c.tile.left << "," << c.tile.top << " margin " << c.margin;
  }
}

// Brush textures: the brush's size up to three times the shorter side.
TEST(ThinImageMemoryTest, TexturesAreDrawnAtMostThreeShorterSidesWide) {
  struct Case {
    float size;
    Rect image;
    float expected;
  };
  const Case cases[] = {
      {150.0f, Rect(0, 0, 1200, 800), 150.0f},    // an ordinary photo: the brush
      {2400.0f, Rect(0, 0, 1200, 800), 2400.0f},  // exactly three sides
      {900.0f, Rect(0, 0, 8, 30000), 24.0f},      // 8 x 30000: 3 x 8
      {900.0f, Rect(0, 0, 30000, 4), 12.0f},      // 30000 x 4: 3 x 4
      {5.0f, Rect(0, 0, 4, 100000), 5.0f},        // a brush below the bound
      {900.0f, Rect(), 900.0f},                   // no picture given
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TextureSizeWithinImage(c.size, c.image), c.expected) << c.size;
}

}  // namespace

// Every form, so that no block is freed by another allocator than its own.
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterMedia); }
