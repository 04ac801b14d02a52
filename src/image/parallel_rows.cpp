#include "image/parallel_rows.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kBandsPerThread = 4;

// The bands of one call, handed out one at a time to the caller and to the
// pool threads that were free when it began. Held by every helper: one that
// starts after the last band was taken finds none and touches nothing else.
struct BandQueue {
  std::vector<Rect> bands;
  const std::function<void(const Rect&)>* work = nullptr;
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  size_t done = 0;
  std::exception_ptr failure;

  // Runs bands until none is left to take.
  void Drain() {
    for (size_t i = next.fetch_add(1); i < bands.size(); i = next.fetch_add(1)) {
      std::exception_ptr thrown;
      try {
        (*work)(bands[i]);
      } catch (...) {
        thrown = std::current_exception();
      }
      std::lock_guard<std::mutex> guard(lock);
      if (thrown && !failure) failure = thrown;
      if (++done == bands.size()) finished.notify_all();
    }
  }
};

}  // namespace

void ForEachRowBand(const Rect& area, const std::function<void(const Rect& band)>& work, int64_t minimumPixels) {
  if (area.IsEmpty()) return;
  const int64_t wanted = std::max<int64_t>(1, area.Area() / std::max<int64_t>(1, minimumPixels));
  // A few bands per thread: a helper the machine holds back leaves a short
  // band behind, not a whole share.
  const int64_t most = int64_t(kBandsPerThread) * std::max(1, QThread::idealThreadCount());
  const int count = int(std::min<int64_t>({wanted, most, int64_t(area.Height())}));
  if (count <= 1) {
    work(area);
    return;
  }
  auto queue = std::make_shared<BandQueue>();
  const int step = area.Height() / count;
  for (int i = 0; i < count; ++i)
    queue->bands.emplace_back(area.left, area.top + i * step, area.right,
                              i + 1 == count ? area.bottom : area.top + (i + 1) * step);
  queue->work = &work;
  // Only threads free now help; the caller takes bands too and waits only
  // for bands already running. A tile task calling in from a full pool thus
  // does its bands itself instead of waiting for threads that wait on it.
  QThreadPool& pool = *QThreadPool::globalInstance();
  for (int i = 1; i < count; ++i)
    if (!pool.tryStart([queue] { queue->Drain(); })) break;
  queue->Drain();
  std::unique_lock<std::mutex> guard(queue->lock);
  queue->finished.wait(guard, [&] { return queue->done == queue->bands.size(); });
  // The bands keep their own exceptions: an abort or an allocation failure
  // reaches the caller as it was thrown.
  if (queue->failure) std::rethrow_exception(queue->failure);
}

int RowBandThreads() { return std::max(1, QThreadPool::globalInstance()->maxThreadCount()); }

void ForEachIndexBand(int count, const std::function<void(int begin, int end)>& work, int64_t minimumItems) {
  ForEachRowBand(Rect(0, 0, 1, count), [&](const Rect& band) { work(band.top, band.bottom); }, minimumItems);
}
