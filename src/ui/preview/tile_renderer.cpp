/*
 * Runs the two-pass preview: a change leads to a quick picture, whose completion schedules the
 * full one. SetGeometry gives both tiles the same visible rectangle and picks one or two passes;
 * Step1 then starts a pass, or arms a retry timer while a tile is busy. The timer slots repeat the
 * busy check and start the pass, and the tiles' completion slots drive the next step and ask for a
 * repaint. The repaint comes back through CurrentPixmap, which picks the best picture ready. The
 * flag lowResPending ties the paths together: while it is set, a finished quick pass does not lead
 * to a full one.
 */
#include "ui/preview/tile_renderer.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

#include "filter/general_filter.h"
#include "params/settings_keys.h"
#include "ui/services/clock.h"
#include "ui/services/screen_info.h"

namespace {

constexpr double kLowResReduction = 3.0;
constexpr int kLowResFilter = 1;
constexpr double kFullResReduction = 1.0;
constexpr int kFullResFilter = 5;
constexpr int kLowResRetryMs = 20;
constexpr int kFullResRetryMs = 5;
// Compared with a strict greater-than in IsSlow: 1000 ms is not yet slow, 1001 ms is.
constexpr int64_t kSlowRenderMs = 1000;

void StopAndReset(Stopwatch& watch) {
  if (watch.IsRunning()) watch.Stop();
  watch.Reset();
}

}  // namespace

// Rounds half up: a width of 1001 at zoom 0.5 gives 500.5 and so 501. Without a filter or host the
// 0 x 0 output becomes 1 x 1, so callers never get an empty size.
QSize ScaledImageSize(double zoom) {
  GeneralFilter* filter = GeneralFilter::Instance();
  const QSize out = filter && filter->GetHostAdapter() ? filter->GetOutputSize() : QSize(0, 0);
  return QSize(std::max(1, int(std::floor(out.width() * zoom + 0.5))),
               std::max(1, int(std::floor(out.height() * zoom + 0.5))));
}

TileRenderer::TileRenderer()
    : lowResTile(kLowResReduction, kLowResFilter),
      fullResTile(kFullResReduction, kFullResFilter),
      lowResWatch(ClockStopwatch()),
      fullResWatch(ClockStopwatch()) {
  SetDevicePixelRatio(InterfaceDevicePixelRatio());
  // The timers come from the clock installed at this moment; a clock installed later does not take
  // them over.
  IClock& clock = CurrentClock();
  fullResTimer = clock.CreateTimer(this, IClock::Repeat::kRepeating, [this] { ProcessFullRes(); });
  lowResRetry_ = clock.CreateTimer(this, IClock::Repeat::kSingleShot, [this] { ProcessLowRes(); });
  fullResStart_ = clock.CreateTimer(this, IClock::Repeat::kSingleShot, [this] { ProcessFullRes(); });

  connect(&lowResTile, &PreviewTile::processDone, this, &TileRenderer::LowResProcessingDone);
  connect(&fullResTile, &PreviewTile::processDone, this, &TileRenderer::FullResProcessingDone);
  for (PreviewTile* tile : {&lowResTile, &fullResTile}) {
    connect(tile, &PreviewTile::renderingError, this, &TileRenderer::processError);
    connect(tile, &PreviewTile::forcePipelineRerun, this, &TileRenderer::forwardRerunRequest);
  }
}

// The timers go first (members in reverse), then the tiles, each waiting
// for its own job.
TileRenderer::~TileRenderer() = default;

void TileRenderer::SetDevicePixelRatio(double ratio) {
  lowResTile.SetDevicePixelRatio(ratio);
  fullResTile.SetDevicePixelRatio(ratio);
}

void TileRenderer::SetGeometry(QPoint& offset, const QRectF& exposedRect, const QRectF& sceneRect,
                               const QRectF& viewportRect, double zoom) {
  const double dpr = DevicePixelRatio();
  const bool wanted = ReadBoolSetting(QSettings(), SharedSettings::kUseProgressivePreview);
  // The limit shrinks as the pixel ratio grows: at ratio 1 the quick pass runs below zoom 2.0, at
  // ratio 2 below 1.0. At exactly the limit it is off.
  progressive = wanted && zoom < 2.0 / dpr;

  const QRectF r = exposedRect.intersected(sceneRect);
  const QSize size = ScaledImageSize(zoom);
  const int vw = int(viewportRect.width());
  const int vh = int(viewportRect.height());

  // A viewport larger than the picture centres it and shows all of it.
  int x0 = 0, w = size.width(), y0 = 0, h = size.height();
  // Each axis is decided by itself. With a viewport 800 wide, a picture 500 wide keeps x0 = 0 and
  // its full width and gets the offset (800 - 500) / 2 = 150. A picture 2000 wide gets offset 0,
  // and only the exposed part, scaled by zoom, is rendered.
  if (vw < size.width()) {
    offset.setX(0);
    x0 = int(std::floor(zoom * r.x() + 0.5));
    w = int(zoom * r.width());
  } else {
    offset.setX((vw - size.width()) / 2);
  }
  if (vh < size.height()) {
    offset.setY(0);
    y0 = int(std::floor(zoom * r.y() + 0.5));
    h = int(zoom * r.height());
  } else {
    offset.setY((vh - size.height()) / 2);
  }

  lowResTile.Cancel();
  fullResTile.Cancel();
  StopAndReset(lowResWatch);
  StopAndReset(fullResWatch);

  // Both tiles get the same rectangle at displayed size; the quick tile's reduction was given to
  // it at construction.
  const QRectF device(x0, y0, w, h);
  lowResTile.SetGeometry(r, device, size, zoom);
  fullResTile.SetGeometry(r, device, size, zoom);
}

void TileRenderer::Step1() {
  // Whatever start an earlier change left waiting is replaced by this one.
  fullResStart_->Stop();
  if (!progressive) {
    // A quick start left waiting from before the geometry turned it off.
    lowResPending = false;
    lowResRetry_->Stop();
    // The full tile is cancelled because its job is outdated. The repeating timer then polls
    // through ProcessFullRes until both tiles are idle.
    if (EitherTileBusy()) {
      fullResTile.Cancel();
      fullResTimer->Start(kFullResRetryMs);
      return;
    }
    StartFullRes();
    return;
  }
  // Set before the busy check: if a quick render is still running, LowResProcessingDone sees the
  // flag and leaves the full pass to the newer quick one.
  lowResPending = true;
  fullResTimer->Stop();
  fullResTile.Cancel();
  // An active retry is left running. Restarting its 20 ms at every change would let changes
  // arriving every 10 ms put the quick start off for as long as they last.
  if (EitherTileBusy()) {
    // A running quick render is waited for, not cancelled.
    if (!lowResRetry_->IsActive()) lowResRetry_->Start(kLowResRetryMs);
    return;
  }
  StartLowRes();
}

void TileRenderer::StartLowRes() {
  // The flag and the retry are cleared before anything that can throw, so a failed start is not
  // tried again by the timer.
  lowResPending = false;
  lowResRetry_->Stop();
  lowResTile.RefreshSource();
  lowResWatch.Reset();
  lowResWatch.Start();
  lowResTile.Start();
  // Asks for a repaint as soon as the job has started, without waiting for its result.
  emit newPixmapAvailable();
}

void TileRenderer::StartFullRes() {
  // Ends the polling first. The timer repeats, so a refresh that throws would otherwise fail again
  // every 5 ms.
  fullResTimer->Stop();
  fullResWatch.Reset();
  fullResTile.RefreshSource();
  fullResWatch.Start();
  fullResTile.Start();
}

void TileRenderer::ProcessLowRes() {
  // A timeout whose request was already served or called off does nothing.
  if (!lowResPending) return;
  fullResTimer->Stop();
  fullResTile.Cancel();
  if (EitherTileBusy()) {
    lowResRetry_->Start(kLowResRetryMs);
    return;
  }
  try {
    StartLowRes();
  } catch (...) {
    ReportFailure(std::current_exception());
  }
}

// Reached from both the repeating retry and the single shot after a quick result. If a tile is
// busy, either way ends in the 5 ms polling.
void TileRenderer::ProcessFullRes() {
  if (EitherTileBusy()) {
    fullResTile.Cancel();
    fullResTimer->Start(kFullResRetryMs);
    return;
  }
  try {
    StartFullRes();
  } catch (...) {
    ReportFailure(std::current_exception());
  }
}

void TileRenderer::ReportFailure(std::exception_ptr failure) {
  // The slot runs from a timer: nobody above it would catch. Each failed
  // start is reported once, whatever the tile reported before.
  const int code = PreviewFailureCode(failure);
  if (code != 0) emit renderingError(PreviewErrorException(code));
}

// CurrentPixmap asks the full tile first, so its old result has to be marked pending for the quick
// one to be seen. The zero delay lets this slot return before the full pass starts from the event
// loop.
void TileRenderer::LowResProcessingDone() {
  // The older full picture must give way to the new quick one.
  if (progressive) fullResTile.SetResultPending();
  if (lowResWatch.IsRunning()) lowResWatch.Stop();
  emit newPixmapAvailable();
  if (!lowResPending) fullResStart_->Start(0);
}

void TileRenderer::FullResProcessingDone() {
  if (fullResWatch.IsRunning()) fullResWatch.Stop();
  // Directly connected listeners hear of the completion before the repaint request.
  emit FullResCompleted();
  emit newPixmapAvailable();
}

QPixmap* TileRenderer::CurrentPixmap(QPoint where) {
  // A tile that is not pending may still return null; the search then goes on to the next picture,
  // ending with the unprocessed one.
  if (!fullResTile.IsResultPending()) {
    if (QPixmap* pixmap = fullResTile.ResultPixmap(where)) return pixmap;
  }
  if (progressive && !lowResTile.IsResultPending()) {
    if (QPixmap* pixmap = lowResTile.ResultPixmap(where)) return pixmap;
  }
  return SplitSourcePixmap(where);
}

QPixmap* TileRenderer::SplitSourcePixmap(QPoint where) {
  // The full tile's source is preferred while it is up to date. After a change it stays dirty
  // until the full pass refreshes it, and the quick tile's source stands in.
  if (!fullResTile.IsSourceDirty()) return fullResTile.SourcePixmap(where);
  return lowResTile.SourcePixmap(where);
}

QPixmap* TileRenderer::FullSourcePixmap(QPoint where) { return fullResTile.SourcePixmap(where); }

bool TileRenderer::IsSlow() const { return fullResTile.IsBusy() && fullResWatch.ElapsedMs() > kSlowRenderMs; }

double TileRenderer::Progress() const { return fullResTile.IsBusy() ? fullResTile.Progress() : 0.0; }

void TileRenderer::AbortRendering() {
  // A start still waiting on a timer would undo the abort.
  lowResPending = false;
  lowResRetry_->Stop();
  fullResTimer->Stop();
  fullResStart_->Stop();
  lowResTile.Cancel();
  fullResTile.Cancel();
  StopAndReset(lowResWatch);
  StopAndReset(fullResWatch);
}
