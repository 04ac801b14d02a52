#include "image/image_pyramid.h"

#include <QString>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <new>

#include "image/debug_output.h"
#include "image/resample.h"

namespace {

// log2 in single precision, with the constant the level formula names.
float Log2(int m) { return std::log(float(m)) / 0.6931472f; }

}  // namespace

ImagePyramid::ImagePyramid() : QObject(nullptr) {
  Clear();
  connect(&watcher, &QFutureWatcher<KWResult>::finished, this, &ImagePyramid::advancePyramid);
}

ImagePyramid::~ImagePyramid() { StopJob(); }

int ImagePyramid::LevelCount(int smallerSide) {
  if (smallerSide < 1) return 1;
  const int l = int(std::floor(Log2(smallerSide)));
  return std::max(1, l - 4);
}

std::vector<Rect> ImagePyramid::LevelRects(const Rect& source) {
  const int n = LevelCount(std::min(source.Width(), source.Height()));
  std::vector<Rect> rects(size_t(n), source);
  for (size_t k = 1; k < rects.size(); ++k) {
    rects[k] = rects[k - 1];
    rects[k].DivideCeil(2);
  }
  return rects;
}

void ImagePyramid::Build(KWResult& result, const LevelPtr& source, const LevelPtr& mask) {
  Clear();
  if (!source) {
    result = KWResult(KWResult::kFailed);
    return;
  }
  try {
    hasMask = bool(mask);
    const std::vector<Rect> rects = LevelRects(source->GetRect());
    levels.resize(rects.size());
    if (hasMask) maskLevels.resize(rects.size());
    levels[0] = source;
    if (hasMask) {
      const PixelFormat oneChannel = PixelFormat::OneChannel();
      maskLevels[0] = std::make_shared<Image<unsigned char>>(oneChannel, rects[0]);
      Pixel<unsigned char> zero(oneChannel);
      zero.Fill(0);
      maskLevels[0]->FillRect(zero, rects[0]);
      maskLevels[0]->CopyFrom(*mask, mask->GetRect());
    }
    for (size_t k = 1; k < rects.size(); ++k) {
      levels[k] = std::make_shared<Image<unsigned char>>(source->format, rects[k]);
      if (hasMask) maskLevels[k] = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), rects[k]);
    }
    currentLevel = 0;
    advancePyramid();
    result = KWResult();
  } catch (const std::bad_alloc& e) {
    DebugOutputString(QStringLiteral("Ran out of memory creating the image pyramid (%1). Cleaning up...")
                          .arg(QString::fromLocal8Bit(e.what()))
                          .toLocal8Bit());
    Clear();
    result = KWResult(KWResult::kOutOfMemory);
  } catch (...) {
    Clear();
    result = KWResult(KWResult::kFailed);
  }
}

std::vector<ImagePyramid::LevelPtr> ImagePyramid::BuildLevels(const LevelPtr& source) {
  std::vector<LevelPtr> made;
  if (!source) return made;
  try {
    const std::vector<Rect> rects = LevelRects(source->GetRect());
    made.push_back(source);
    // The renderers wait for the switch: every thread may take a piece.
    const int pieces = std::max(1, QThread::idealThreadCount());
    for (size_t k = 1; k < rects.size(); ++k) {
      const LevelPtr& from = made.back();
      auto to = std::make_shared<Image<unsigned char>>(source->format, rects[k]);
      ImageResize::ScaleTileList<unsigned char> levelTiles;
      ImageResize::MakeScaleTiles<unsigned char>(levelTiles, to, from, from->GetRect(), to->GetRect(),
                                                 kResampleLinear, pieces);
      const KWResult result = QtConcurrent::blockingMappedReduced<KWResult>(
          levelTiles, ImageResize::ScaleTile<unsigned char>(), ReduceResult,
          QtConcurrent::ReduceOptions(QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce));
      if (result != KWResult::kDone) return {};
      made.push_back(std::move(to));
    }
  } catch (...) {
    // Out of memory or a failed tile: readers use the full image.
    return {};
  }
  return made;
}

void ImagePyramid::Adopt(std::vector<LevelPtr> complete) {
  Clear();
  levels = std::move(complete);
  currentLevel = int32_t(levels.size());
}

void ImagePyramid::advancePyramid() {
  if (levels.empty()) return;
  const bool jobPending = jobGeneration == generation;
  // Still building this level, or nothing to advance (complete, or a late
  // notification of a job that no longer counts).
  if (jobPending ? !job.isFinished() : currentLevel != 0) return;

  ++currentLevel;
  if (jobPending) {
    jobGeneration = 0;
    if (FinishedJobResult() != KWResult::kDone) {
      // A failed level empties the pyramid silently; readers use the full image.
      Empty();
      return;
    }
  }
  if (currentLevel >= int(levels.size())) {
    // Emptied before signalling: a receiver may clear or rebuild right away.
    tiles.clear();
    maskTiles.clear();
    emit PyramidCompleted();
    return;
  }
  StartLevelJob(currentLevel);
}

void ImagePyramid::StartLevelJob(int level) {
  const int pieces = std::max(1, QThread::idealThreadCount() / 2);
  const LevelPtr& from = levels[size_t(level - 1)];
  const LevelPtr& to = levels[size_t(level)];
  ImageResize::MakeScaleTiles<unsigned char>(tiles, to, from, from->GetRect(), to->GetRect(), kResampleLinear,
                                             pieces);
  if (hasMask) {
    const LevelPtr& maskFrom = maskLevels[size_t(level - 1)];
    const LevelPtr& maskTo = maskLevels[size_t(level)];
    ImageResize::MakeScaleTiles<unsigned char>(maskTiles, maskTo, maskFrom, maskFrom->GetRect(),
                                               maskTo->GetRect(), kResampleLinear, pieces);
    // One job fills the level and its mask.
    tiles.insert(tiles.end(), maskTiles.begin(), maskTiles.end());
  }
  job = QtConcurrent::mappedReduced<KWResult>(
      tiles, ImageResize::ScaleTile<unsigned char>(), ReduceResult,
      QtConcurrent::ReduceOptions(QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce));
  jobGeneration = generation;
  if (job.isFinished()) {
    advancePyramid();
    return;
  }
  watcher.setFuture(job);
}

KWResult ImagePyramid::FinishedJobResult() const {
  // Only Clear cancels, and a cleared job is never judged: a cancelled job here
  // was stopped by an exception inside the job machinery itself.
  if (job.isCanceled() || !job.isResultReadyAt(0)) return KWResult(KWResult::kFailed);
  try {
    return job.resultAt(0);
  } catch (...) {
    return KWResult(KWResult::kFailed);
  }
}

void ImagePyramid::Clear() {
  // A new generation first: whatever the stopped job reports later is stale,
  // so clearing neither signals completion nor starts another level.
  ++generation;
  jobGeneration = 0;
  StopJob();
  Empty();
}

void ImagePyramid::StopJob() {
  if (!job.isRunning()) return;
  // Tiles already running complete; the others are skipped.
  job.cancel();
  try {
    job.waitForFinished();
  } catch (...) {
    // A failure inside the stopped job no longer matters.
  }
}

void ImagePyramid::Empty() {
  currentLevel = 0;
  levels.clear();
  maskLevels.clear();
  tiles.clear();
  maskTiles.clear();
  hasMask = false;
}

ImagePyramid::LevelPtr ImagePyramid::LevelForArea(const Rect& area) const {
  if (levels.empty()) return nullptr;
  const Rect& base = levels[0]->GetRect();
  const int complete = std::min(currentLevel, int32_t(levels.size()));
  const int smallerArea = std::min(area.Width(), area.Height());
  int start = 0;
  if (smallerArea <= 0) {
    start = complete - 1;  // an empty area: any complete level covers it
  } else {
    const double e = std::floor(double(Log2(std::min(base.Width(), base.Height()))) - double(Log2(smallerArea)));
    start = e < 0.0 ? 0 : int(std::min(e, double(complete - 1)));
  }
  start = std::max(start, 0);
  if (area.IsInside(base)) {
    for (int k = start; k > 0; --k) {
      const LevelPtr& level = levels[size_t(k)];
      if (area.IsInside(level->GetRect().Inflated(2))) return level;
    }
  }
  return levels[0];
}
