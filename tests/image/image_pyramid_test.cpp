/*
 * Checks how a pyramid plans, fills, offers and drops its halved levels when a build completes,
 * fails, is stopped or is replaced. Build reports through a KWResult, while larger sources are
 * filled by pool threads whose notifications arrive through the event loop, so a test must process
 * events to see progress. The fixture shares one pyramid and a count of completion signals with
 * its helpers. Allocation faults hold or fail the workers at a known point, which makes half-built
 * and failing states repeatable. Expected pixels come from a direct linear Resample of the level
 * before.
 */
#include "image/image_pyramid.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "failing_allocation.h"
#include "image/resample.h"

namespace {

using LevelPtr = ImagePyramid::LevelPtr;

const PixelFormat kGray(kColorModelGray, 1, false, 1, 1);

// Values depend on both column and row and wrap modulo 256, so a shifted or swapped row shows up
// in a comparison. For i = 1, y = 4 the byte is (7 + 52) ^ 1 = 58.
LevelPtr PatternImage(const PixelFormat& format, const Rect& rect) {
  auto image = std::make_shared<Image<unsigned char>>(format, rect);
  for (int y = rect.top; y < rect.bottom; ++y) {
    unsigned char* p = image->PixelAddress(rect.left, y);
    for (int i = 0; i < rect.Width() * format.totalChannels; ++i) p[i] = (unsigned char)((i * 7 + y * 13) ^ (y >> 2));
  }
  return image;
}

// Rows are compared one at a time because the padding at their ends is not image data. The
// rectangles are checked first, which keeps the reads of b inside its rows; the channel counts are
// not checked and must agree.
bool SamePixels(const Image<unsigned char>& a, const Image<unsigned char>& b) {
  if (a.GetRect() != b.GetRect()) return false;
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    if (!std::equal(a.PixelAddress(r.left, y), a.PixelAddress(r.right, y), b.PixelAddress(r.left, y))) return false;
  return true;
}

class ImagePyramidTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these must
    // be static. The application is not deleted and serves the later tests too.
    static int argc = 1;
    static char name[] = "image_pyramid_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    // Start every pool thread now, so that no thread is being created while
    // the allocation faults are in force.
    std::vector<int> work(size_t(QThread::idealThreadCount()) * 4);
    // The short sleep keeps a worker occupied, so that the remaining items go to further threads
    // instead of being finished by the first one.
    QtConcurrent::blockingMap(work, [](int&) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  }

  void SetUp() override {
    // Without a context object the lambda runs directly in the emitting thread. The plain int
    // counter therefore relies on the signal being emitted in the test's thread.
    QObject::connect(&pyramid, &ImagePyramid::PyramidCompleted, [this] { ++completed; });
  }

  // Clear ends a build that a failed assertion may have left running, before the counter, which is
  // destroyed ahead of the pyramid, goes away.
  void TearDown() override { pyramid.Clear(); }

  // Runs the event loop until `done` holds (or a generous guard expires).
  static bool ProcessEventsUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked once more, so a condition that became true in the last round before the time limit
    // still counts.
    return done();
  }

  // Lets every job in the pool end and every notification arrive.
  static void Settle() {
    // The pool is drained first so that the jobs' notifications are already queued. Several passes
    // follow because handling one event can post another.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }

  bool BuildAndWait(const LevelPtr& source, const LevelPtr& mask = nullptr) {
    KWResult result(-1);
    // Read before Build, since a one-level source signals inside that call and would otherwise be
    // missed. The && skips the wait when Build reports an error, which avoids sitting out the 60
    // seconds.
    const int before = completed;
    pyramid.Build(result, source, mask);
    return result == KWResult::kDone && ProcessEventsUntil([&] { return completed > before; });
  }

  ImagePyramid pyramid;
  int completed = 0;
};

TEST_F(ImagePyramidTest, LevelsHalveUpward) {
  struct Case { Rect source; std::vector<Rect> levels; };
  // Odd sizes round up: 1001 gives 501, 251, 126, 63. The shorter side sets the number of levels:
  // for 751, floor(log2 751) = 9 and 9 - 4 = 5; for 63 it is 5 - 4 = 1.
  const Case cases[] = {
      {{0, 0, 6000, 4000},
       {{0, 0, 6000, 4000}, {0, 0, 3000, 2000}, {0, 0, 1500, 1000}, {0, 0, 750, 500}, {0, 0, 375, 250},
        {0, 0, 188, 125}, {0, 0, 94, 63}}},
      {{0, 0, 1001, 751},
       {{0, 0, 1001, 751}, {0, 0, 501, 376}, {0, 0, 251, 188}, {0, 0, 126, 94}, {0, 0, 63, 47}}},
      {{0, 0, 600, 63}, {{0, 0, 600, 63}}},
      {{0, 0, 127, 500}, {{0, 0, 127, 500}, {0, 0, 64, 250}}},  // the smallest level may keep 64
  };
  for (const Case& c : cases) EXPECT_EQ(ImagePyramid::LevelRects(c.source), c.levels);
}

TEST_F(ImagePyramidTest, LevelCountFollowsTheSinglePrecisionLogarithm) {
  for (int m = 1; m <= 70000; ++m) {
    // The float arithmetic is repeated on purpose. Close to a power of two the quotient can round
    // to either side of the whole number, where a double logarithm might give another count.
    const int l = int(std::floor(std::log(float(m)) / 0.6931472f));
    ASSERT_EQ(ImagePyramid::LevelCount(m), std::max(1, l - 4)) << m;
    const std::vector<Rect> rects = ImagePyramid::LevelRects(Rect(0, 0, m, m));
    // A single level is the source itself and may be smaller than 32, as with m = 20, so the size
    // range applies from two levels up.
    if (rects.size() > 1) {
      ASSERT_GE(rects.back().Width(), 32) << m;
      ASSERT_LE(rects.back().Width(), 64) << m;
    }
  }
  EXPECT_EQ(ImagePyramid::LevelCount(63), 1);
  EXPECT_EQ(ImagePyramid::LevelCount(64), 2);
  // Zero stays out of the loop above because its logarithm is minus infinity, which cannot be
  // converted to int.
  EXPECT_EQ(ImagePyramid::LevelCount(0), 1);
}

// The shorter side of 50 gives max(1, 5 - 4) = 1 level, so there is nothing to compute and the
// signal comes from within Build. The count is checked again after Settle to show that no second
// signal was queued.
TEST_F(ImagePyramidTest, SmallSourceCompletesBeforeBuildReturns) {
  KWResult result(-1);
  pyramid.Build(result, PatternImage(PixelFormat::RGB(), Rect(0, 0, 100, 50)), nullptr);
  EXPECT_EQ(result.Code(), KWResult::kDone);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(pyramid.CurrentLevel(), 1);
  ASSERT_EQ(pyramid.Levels().size(), 1u);
  Settle();
  EXPECT_EQ(completed, 1);
}

TEST_F(ImagePyramidTest, EachLevelIsTheLinearHalvingOfTheOneBefore) {
  const LevelPtr source = PatternImage(PixelFormat::RGB(), Rect(0, 0, 600, 400));
  ASSERT_TRUE(BuildAndWait(source));
  const auto& levels = pyramid.Levels();
  ASSERT_EQ(levels.size(), 4u);
  EXPECT_EQ(pyramid.CurrentLevel(), 4);
  EXPECT_EQ(levels[0], source);  // shared, not copied
  // Each level is compared with a resample of the pyramid's own previous level, not of the source,
  // because repeated halving and one large reduction give different pixels.
  for (size_t k = 1; k < levels.size(); ++k) {
    Image<unsigned char> expected(source->format, levels[k]->GetRect());
    expected.Resample(*levels[k - 1], levels[k - 1]->GetRect(), levels[k]->GetRect(), kResampleLinear);
    EXPECT_TRUE(SamePixels(*levels[k], expected)) << "level " << k;
  }
  Settle();
  EXPECT_EQ(completed, 1);
}

// Levels made off the pyramid hold what its own build fills; adopted, they
// serve at once and nothing is announced.
TEST_F(ImagePyramidTest, LevelsBuiltAwayFromThePyramidEqualItsOwnAndAreAdoptedComplete) {
  const LevelPtr source = PatternImage(PixelFormat::RGB(), Rect(0, 0, 600, 400));
  ASSERT_TRUE(BuildAndWait(source));
  const std::vector<LevelPtr> own = pyramid.Levels();
  const int announced = completed;

  std::vector<LevelPtr> made;
  // BuildLevels runs here on a plain thread without an event loop. The join before the first read
  // of made is what makes the capture by reference valid.
  std::thread away([&] { made = ImagePyramid::BuildLevels(source); });
  away.join();
  ASSERT_EQ(made.size(), own.size());
  EXPECT_EQ(made[0], source);
  for (size_t k = 1; k < made.size(); ++k) EXPECT_TRUE(SamePixels(*made[k], *own[k])) << "level " << k;

  ImagePyramid adopting;
  adopting.Adopt(made);
  EXPECT_EQ(adopting.CurrentLevel(), int(made.size()));
  // 400 / 50 = 8 = 2^3, so level 3, which is exactly 75 x 50, is the match.
  EXPECT_EQ(adopting.LevelForArea(Rect(0, 0, 75, 50)), made[3]);
  EXPECT_TRUE(ImagePyramid::BuildLevels(nullptr).empty());
  Settle();
  EXPECT_EQ(completed, announced);
}

TEST_F(ImagePyramidTest, MaskSmallerThanTheSourceIsZeroOutsideIt) {
  const Rect maskRect(100, 50, 300, 250);
  const auto mask = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), maskRect);
  for (int y = maskRect.top; y < maskRect.bottom; ++y) std::fill_n(mask->PixelAddress(maskRect.left, y), maskRect.Width(), 255);
  ASSERT_TRUE(BuildAndWait(PatternImage(PixelFormat::RGB(), Rect(0, 0, 600, 400)), mask));
  const auto& masks = pyramid.MaskLevels();
  ASSERT_EQ(masks.size(), pyramid.Levels().size());
  struct Probe { int x, y, value; };
  // The right and bottom edges are exclusive: (299, 249) is the last pixel inside the mask, and x
  // = 300 is already outside.
  for (const Probe& p : {Probe{0, 0, 0}, Probe{99, 120, 0}, Probe{100, 50, 255}, Probe{299, 249, 255}, Probe{300, 100, 0},
                         Probe{599, 399, 0}})
    EXPECT_EQ(masks[0]->PixelAddress(p.x, p.y)[0], p.value) << p.x << ", " << p.y;
  for (size_t k = 1; k < masks.size(); ++k) {
    EXPECT_EQ(masks[k]->GetRect(), pyramid.Levels()[k]->GetRect());
    Image<unsigned char> expected(PixelFormat::OneChannel(), masks[k]->GetRect());
    expected.Resample(*masks[k - 1], masks[k - 1]->GetRect(), masks[k]->GetRect(), kResampleLinear);
    EXPECT_TRUE(SamePixels(*masks[k], expected)) << "mask level " << k;
  }
}

// The search starts at e = floor(log2 of the source's shorter side - log2 of the area's shorter
// side) and falls back to larger levels until one covers the area. The area's coordinates are
// compared unscaled with the level's rectangle, so its position matters as well as its size.
TEST_F(ImagePyramidTest, LevelForAreaStartsAtTheMatchingScale) {
  // One channel keeps the 6000 x 4000 build cheap.
  ASSERT_TRUE(BuildAndWait(PatternImage(kGray, Rect(0, 0, 6000, 4000))));
  ASSERT_EQ(pyramid.CurrentLevel(), 7);
  struct Case { Rect area; int level; };
  // For 40 x 30, e = floor(11.97 - 4.91) = 7, which is limited to the last index, 6. For 753 x
  // 400, e = 3, but 750 + 2 = 752 is one short, so level 2 is returned.
  const Case cases[] = {
      {{0, 0, 400, 300}, 3},          // e = floor(11.97 - 8.23) = 3; level 3 (750 x 500) covers it
      {{0, 0, 100, 70}, 5},           // e = 5: 188 x 125
      {{0, 0, 80, 60}, 6},            // e = 6, and 94 x 63 grown by 2 covers it
      {{0, 0, 40, 30}, 6},            // only seven levels
      {{0, 0, 753, 400}, 2},          // e = 3, but level 3 is too narrow even with 2 to spare
      {{0, 0, 752, 400}, 3},          // ... 2 pixels to spare are enough
      {{5000, 3000, 5400, 3300}, 0},  // away from the origin no smaller level covers it
      {{0, 0, 6001, 4000}, 0},        // larger than the source
      {{0, 0, 0, 0}, 6},              // an empty area fits any complete level
  };
  for (const Case& c : cases) {
    const LevelPtr level = pyramid.LevelForArea(c.area);
    EXPECT_EQ(level, pyramid.Levels()[size_t(c.level)])
        << c.area.left << ", " << c.area.top << ", " << c.area.right << ", " << c.area.bottom;
  }
}

TEST_F(ImagePyramidTest, LevelForAreaOffersOnlyCompleteLevels) {
  const LevelPtr source = PatternImage(PixelFormat::RGB(), Rect(0, 0, 1024, 768));
  ScopedAllocationFault hold(AllocationFault::kHoldWorkers, 1024);
  KWResult result(-1);
  pyramid.Build(result, source, nullptr);
  ASSERT_EQ(result.Code(), KWResult::kDone);
  // CurrentLevel counts complete levels, so 1 means that just the source can be served. The 40 x
  // 30 area would otherwise select level 4, the 64 x 48 image.
  EXPECT_EQ(pyramid.CurrentLevel(), 1);  // level 1 is held in flight
  EXPECT_EQ(pyramid.LevelForArea(Rect(0, 0, 40, 30)), source);
  // Has to come before the wait, because the held workers cannot finish and the wait would run to
  // its time limit.
  hold.Lift();
  ASSERT_TRUE(ProcessEventsUntil([&] { return completed == 1; }));
  EXPECT_EQ(pyramid.LevelForArea(Rect(0, 0, 40, 30)), pyramid.Levels().back());
}

TEST_F(ImagePyramidTest, FailedLevelEmptiesThePyramidSilentlyAndALaterBuildWorks) {
  const LevelPtr source = PatternImage(PixelFormat::RGB(), Rect(0, 0, 1200, 800));
  {
    // Level images are made on this thread; only the tiles' working arrays fail.
    ScopedAllocationFault fault(AllocationFault::kFailOnWorkers, 4096);
    // Build still reports kDone, as the failure happens later on a worker. The caller sees it as
    // an emptied pyramid without a completion signal.
    KWResult result(-1);
    pyramid.Build(result, source, nullptr);
    EXPECT_EQ(result.Code(), KWResult::kDone);
    ASSERT_TRUE(ProcessEventsUntil([&] { return pyramid.Levels().empty(); }));
    Settle();
  }
  EXPECT_EQ(pyramid.CurrentLevel(), 0);
  EXPECT_TRUE(pyramid.MaskLevels().empty());
  EXPECT_EQ(completed, 0);

  // The failed job is still the last one run; it must not stop the next pyramid.
  ASSERT_TRUE(BuildAndWait(source));
  EXPECT_EQ(pyramid.CurrentLevel(), 5);
  EXPECT_EQ(pyramid.Levels().size(), 5u);
  Settle();
  EXPECT_EQ(completed, 1);
}

TEST_F(ImagePyramidTest, ClearWhileALevelRunsNeitherSignalsNorStartsLevels) {
  const LevelPtr source = PatternImage(PixelFormat::RGB(), Rect(0, 0, 1200, 800));
  {
    ScopedAllocationFault hold(AllocationFault::kHoldWorkers, 1024);
    KWResult result(-1);
    pyramid.Build(result, source, nullptr);
    ASSERT_EQ(result.Code(), KWResult::kDone);
    // Clear waits for the held tiles; let them go once it is waiting.
    std::thread release([&hold] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      hold.Lift();
    });
    pyramid.Clear();
    release.join();
  }
  EXPECT_TRUE(pyramid.Levels().empty());
  EXPECT_EQ(pyramid.CurrentLevel(), 0);
  QThreadPool::globalInstance()->waitForDone();
  // Taken when the pool is idle but before the late notification is handled. If that notification
  // started another level, the count would rise.
  const uint64_t passes = LargeWorkerAllocations();
  Settle();  // the stopped job's notification arrives now
  EXPECT_EQ(LargeWorkerAllocations(), passes);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(pyramid.Levels().empty());
  EXPECT_EQ(pyramid.CurrentLevel(), 0);

  ASSERT_TRUE(BuildAndWait(source));
  EXPECT_EQ(pyramid.CurrentLevel(), 5);
}

TEST_F(ImagePyramidTest, RebuildWithoutClearStopsTheEarlierBuild) {
  const LevelPtr first = PatternImage(PixelFormat::RGB(), Rect(0, 0, 1200, 800));
  const LevelPtr second = PatternImage(PixelFormat::RGB(), Rect(0, 0, 600, 400));
  KWResult result(-1);
  // Not waited for, so the second Build meets a pyramid still in use. The first source would give
  // 5 levels and the second gives 4, which shows whose levels remain.
  pyramid.Build(result, first, nullptr);
  ASSERT_TRUE(BuildAndWait(second));
  Settle();
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(pyramid.Levels()[0], second);
  EXPECT_EQ(pyramid.CurrentLevel(), 4);
}

TEST_F(ImagePyramidTest, OutOfMemoryWhileAllocatingLevelsClearsThePyramid) {
  // A source whose levels cannot exist: rows of level 1 would exceed 2^31 bytes.
  const PixelFormat huge(kColorModelNone, 1 << 26, false, 1, 1);
  unsigned char pixel[4] = {};
  // The image claims 128 x 128 pixels over four bytes, so the test depends on Build failing before
  // it reads a pixel. A level 1 row would need 64 * 2^26 = 2^32 bytes.
  auto source = std::make_shared<Image<unsigned char>>(huge, KWImageBuffer::Wrap(pixel, Rect(0, 0, 128, 128), 1, 1, 4));
  KWResult result;
  pyramid.Build(result, source, nullptr);
  EXPECT_EQ(result.Code(), KWResult::kOutOfMemory);
  EXPECT_TRUE(pyramid.Levels().empty());
  EXPECT_EQ(pyramid.CurrentLevel(), 0);
  EXPECT_EQ(completed, 0);
}

}  // namespace
