#include "image/parallel_rows.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "image/render_exception.h"

namespace {

// The pool's size for the life of the object.
class PoolSize {
 public:
  explicit PoolSize(int threads) : saved_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
  }
  ~PoolSize() { QThreadPool::globalInstance()->setMaxThreadCount(saved_); }

 private:
  int saved_;
};

std::vector<Rect> BandsOf(const Rect& area, int64_t minimumPixels) {
  std::mutex lock;
  std::vector<Rect> bands;
  ForEachRowBand(area, [&](const Rect& band) {
    std::lock_guard<std::mutex> guard(lock);
    bands.push_back(band);
  }, minimumPixels);
  std::sort(bands.begin(), bands.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });
  return bands;
}

TEST(ParallelRowsTest, BandsAreWholeRowsInOrderCoveringTheArea) {
  const struct {
    Rect area;
    int64_t minimumPixels;
    size_t mostBands;  // 1: too small to cut
  } cases[] = {
      {Rect(0, 0, 4240, 2830), kCopyPixelsPerBand, 45},  // 12 megapixels / 2^18
      {Rect(-3, 5, 8, 1000), 16, 4 * size_t(QThread::idealThreadCount())},  // thin and off the origin
      {Rect(0, 0, 1000, 3), 1, 3},             // no band without a row
      {Rect(10, 10, 500, 20), kCopyPixelsPerBand, 1},
      {Rect(0, 0, 7, 1), 1, 1},
  };
  for (const auto& c : cases) {
    const std::vector<Rect> bands = BandsOf(c.area, c.minimumPixels);
    ASSERT_FALSE(bands.empty());
    EXPECT_LE(bands.size(), c.mostBands);
    EXPECT_EQ(bands.front().top, c.area.top);
    EXPECT_EQ(bands.back().bottom, c.area.bottom);
    for (size_t i = 0; i < bands.size(); ++i) {
      EXPECT_FALSE(bands[i].IsEmpty());
      EXPECT_EQ(bands[i].left, c.area.left);
      EXPECT_EQ(bands[i].right, c.area.right);
      if (i > 0) {
        EXPECT_EQ(bands[i].top, bands[i - 1].bottom);
      }
      if (c.minimumPixels > 1 && bands.size() > 1) {
        EXPECT_GE(bands[i].Area(), c.minimumPixels) << i;
      }
    }
  }
  EXPECT_TRUE(BandsOf(Rect(0, 0, 0, 10), 1).empty());
}

TEST(ParallelRowsTest, ABandsExceptionReachesTheCallerWithItsType) {
  const Rect area(0, 0, 64, 640);
  EXPECT_THROW(ForEachRowBand(area, [](const Rect& band) {
    if (band.top > 0) throw RenderAbortException();
  }, 64), RenderAbortException);
  EXPECT_THROW(ForEachRowBand(area, [](const Rect&) { throw std::bad_alloc(); }, 64), std::bad_alloc);
}

// One caller per pool thread, as the render's map runs its tile tasks.
struct CallingTask {
  using result_type = int;
  const Rect* area;
  std::vector<std::vector<int>>* rows;
  int operator()(int caller) const {
    ForEachRowBand(*area, [this, caller](const Rect& band) {
      for (int y = band.top; y < band.bottom; ++y) ++(*rows)[size_t(caller)][size_t(y)];
    }, 100);
    return 1;
  }
};

void AddCall(int& calls, const int& one) { calls += one; }

// The set-up and the tile tasks call it from pool threads, every thread of
// the pool at once when the tiles do: each caller then runs its own bands
// rather than waiting for threads that wait on it.
TEST(ParallelRowsTest, EveryPoolThreadMayCallAtOnce) {
  for (const int threads : {1, 2, 8}) {
    PoolSize pool(threads);
    const Rect area(0, 0, 100, 900);
    std::vector<std::vector<int>> rows(size_t(threads), std::vector<int>(size_t(area.Height()), 0));
    std::vector<int> callers;
    for (int t = 0; t < threads; ++t) callers.push_back(t);
    QFuture<int> calls = QtConcurrent::mappedReduced<int>(callers, CallingTask{&area, &rows}, AddCall);
    EXPECT_EQ(calls.result(), threads);
    for (int t = 0; t < threads; ++t)
      EXPECT_EQ(std::count(rows[size_t(t)].begin(), rows[size_t(t)].end(), 1), area.Height())
          << threads << " threads, caller " << t;
  }
}

}  // namespace
