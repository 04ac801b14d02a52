/*
 * Cuts a rectangle into horizontal bands and runs the callback on them in Qt's global thread pool,
 * returning once the last band is done. An area that yields a single band runs on the calling
 * thread.
 */
#include "render/pipeline/parallel_rows.h"

#include <QThread>
#include <QtConcurrent>
#include <vector>

void ForEachRowBand(const Rect& area, const std::function<void(const Rect& band)>& work) {
  if (area.IsEmpty()) return;
  // Small copies are not worth a hand-off.
  constexpr int64_t kMinimumPixelsPerBand = 1 << 18;
  const int64_t wanted = std::max<int64_t>(1, area.Area() / kMinimumPixelsPerBand);
  const int bands = int(std::min<int64_t>({wanted, int64_t(QThread::idealThreadCount()), int64_t(area.Height())}));
  if (bands <= 1) {
    work(area);
    return;
  }
  std::vector<Rect> list;
  // The last band takes the remainder: 10 rows in 3 bands give 3, 3 and 4.
  const int step = area.Height() / bands;
  for (int i = 0; i < bands; ++i)
    list.emplace_back(area.left, area.top + i * step, area.right, i + 1 == bands ? area.bottom : area.top + (i + 1) * step);
  QtConcurrent::blockingMap(list, [&work](const Rect& band) { work(band); });
}
