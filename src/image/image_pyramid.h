// The image pyramid: ever smaller copies of the current image, each half the
// size of the one before, so reduced reads resize from a level near the size
// asked for. Levels are filled one at a time by a tiled resize job on the
// global thread pool; the bookkeeping stays on the thread that owns the
// pyramid (the user-interface thread), which never blocks during a build.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/image_resize.h"
#include "image/kw_result.h"
#include "image/rect.h"

class ImagePyramid : public QObject {
  Q_OBJECT

 public:
  using LevelPtr = std::shared_ptr<Image<unsigned char>>;

  ImagePyramid();
  // Waits for a running level job; owners normally cleared already.
  ~ImagePyramid() override;

  // Sets up every level (level 0 is `source` itself, shared) and starts
  // filling level 1; returns at once with 0, -108 or -1. `mask` is a
  // one-channel image or empty; where it does not cover the source, the mask
  // levels are 0. Stops whatever an earlier build still runs.
  void Build(KWResult& result, const LevelPtr& source, const LevelPtr& mask);
  // Stops a running level job and empties the pyramid, without signalling.
  void Clear();
  // Every level of `source` filled before returning, the tiles of each on
  // the global pool, with the pixels Build gives them; empty when a level
  // fails or memory runs out. Touches no pyramid: any thread may make the
  // levels for one that adopts them later.
  static std::vector<LevelPtr> BuildLevels(const LevelPtr& source);
  // Takes levels from BuildLevels as a complete pyramid without a mask,
  // without signalling; stops whatever an earlier build still runs.
  void Adopt(std::vector<LevelPtr> complete);
  // The complete level to resize `area` (level 0 coordinates) from: the one
  // matching the area's smaller side, or a larger one if that does not cover
  // the area with 2 pixels to spare. Needs CurrentLevel() >= 1.
  LevelPtr LevelForArea(const Rect& area) const;

  // max(1, floor(log2 m) - 4) for a source whose smaller side is m, the
  // logarithm taken in single precision.
  static int LevelCount(int smallerSide);
  // The rectangles of every level, each the previous halved upward.
  static std::vector<Rect> LevelRects(const Rect& source);

  // The level being built; the number of levels once all are complete.
  int CurrentLevel() const { return currentLevel; }
  const std::vector<LevelPtr>& Levels() const { return levels; }
  const std::vector<LevelPtr>& MaskLevels() const { return maskLevels; }

 signals:
  void PyramidCompleted();

 public slots:
  // Judges the level job just finished and starts the next one, or signals
  // completion after the last level. Notifications of stale jobs are ignored.
  void advancePyramid();

 private:
  void StartLevelJob(int level);
  KWResult FinishedJobResult() const;
  void StopJob();
  void Empty();

  int32_t currentLevel = 0;
  std::vector<LevelPtr> levels;
  std::vector<LevelPtr> maskLevels;
  ImageResize::ScaleTileList<unsigned char> tiles;
  ImageResize::ScaleTileList<unsigned char> maskTiles;
  QFuture<KWResult> job;
  QFutureWatcher<KWResult> watcher;
  bool hasMask = false;
  // Every Build and Clear starts a new generation; a level job's result is
  // judged only while jobGeneration equals it, so a job of an earlier build
  // (failed, cancelled or merely late) can neither stop nor advance this one.
  uint64_t generation = 1;
  uint64_t jobGeneration = 0;
};
