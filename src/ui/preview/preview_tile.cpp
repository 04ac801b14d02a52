/*
 * Renders one preview picture stage by stage on the thread pool and turns it into pixmaps for
 * painting. SetGeometry works out the rectangles and marks the source stale, RefreshSource reads
 * the document's pixels, and Start fills the context, builds the stage list and launches the first
 * stage. After that the watcher's finished signal drives advanceStage, which checks the last
 * result and launches the next stage until Complete lays the output over the source. The pixmaps
 * are built lazily, when first asked for, through the resampler and the host's colour correction.
 * generation_ ties a job to the geometry and source it started from; a job with an outdated number
 * delivers no picture.
 */
#include "ui/preview/preview_tile.h"

#include <QException>
#include <QImage>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "image/render_exception.h"
#include "image/resample.h"
#include "params/mask_copy.h"
#include "render/pipeline/final_rendering_progress.h"
#include "render/pipeline/pipeline_data.h"
#include "ui/preview/display_alpha.h"
#include "ui/preview/nested_host_read.h"
#include "ui/services/screen_info.h"

namespace {

// The pixels stay as they are: with a ratio of 2, an 800 pixel wide pixmap is painted 400 logical
// pixels wide.
QPixmap AtRatio(QPixmap pixmap, double ratio) {
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

// Null while there is no filter. SetGeometry and BuildPixmap carry on with that case, whereas
// rendering goes through RequireFilter, which throws.
IHostAdapter* CurrentHost() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->GetHostAdapter() : nullptr;
}

// A tile cannot work without the process-wide filter and its host.
GeneralFilter& RequireFilter() {
  GeneralFilter* filter = GeneralFilter::Instance();
  if (!filter || !filter->GetHostAdapter()) throw RenderException("no filter or host");
  return *filter;
}

QSize OutputSize() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter && filter->GetHostAdapter() ? filter->GetOutputSize() : QSize(0, 0);
}

// Channel counts alone are not enough: RGBA and ARGB agree in everything but alphaLast, and mixing
// them would shift the colours.
bool SameLayout(const PixelFormat& a, const PixelFormat& b) {
  return a.colorModel == b.colorModel && a.colorChannels == b.colorChannels && a.hasAlpha == b.hasAlpha &&
         a.alphaLast == b.alphaLast;
}

// EnsureImage that also drops an image of another layout: a held image
// keeps its format, and a document of another format must not be read
// into it.
void EnsureImageOfLayout(std::shared_ptr<Image<unsigned char>>& holder, const PixelFormat& format, const Rect& rect) {
  if (holder && !SameLayout(holder->format, format)) holder.reset();
  // An empty rect leaves the holder null, so callers test it before use.
  EnsureImage(holder, format, rect);
}

constexpr int kBandRows = 64;

// First rows of the bands: 0 to 150 gives 0, 64 and 128. The last band is short, so callers clamp
// its end to the bottom.
std::vector<int> BandTops(int top, int bottom) {
  std::vector<int> tops;
  for (int y = top; y < bottom; y += kBandRows) tops.push_back(y);
  return tops;
}

// Each output row of the resamplers depends only on its own position, so
// bands of rows resampled on the pool give the pixels of one whole pass,
// without holding the GUI thread for a display-sized picture. The offset
// tables' resampler copies when the rectangles match, so it runs whole.
void ResampleInBands(Image<unsigned char>& destination, const Image<unsigned char>& source, const Rect& sourceRect,
                     const Rect& destRect, int filter) {
  const Rect& whole = destination.GetRect();
  if (filter == kResampleNearestTable || whole.Height() <= kBandRows) {
    destination.Resample(source, sourceRect, destRect, filter);
    return;
  }
  const KWImageBuffer& buffer = destination.buffer;
  std::vector<int> tops = BandTops(whole.top, whole.bottom);
  // Blocks until the last band is done, which keeps the captured references valid. Bands do not
  // overlap, so no two jobs write the same row.
  QtConcurrent::blockingMap(tops, [&](int top) {
    const Rect band(whole.left, top, whole.right, std::min(whole.bottom, top + kBandRows));
    // A view onto the destination's own rows. The full sourceRect and destRect are still passed
    // below, so a band keeps the scale and phase of the whole picture.
    Image<unsigned char> part(destination.format,
                              KWImageBuffer::Wrap(destination.PixelAddress(band.left, band.top), band,
                                                  buffer.bytesPerSample, buffer.channels, buffer.rowBytes));
    part.Resample(source, sourceRect, destRect, filter);
  });
}

// The pixmap's own opaque format, filled in bands on the pool: converting
// a display-sized picture in one go on the GUI thread stalls it. The same
// pixels as Qt's own conversion from RGB888, and the pixmap adopts them.
QImage ToRgb32(const Image<unsigned char>& image) {
  const int width = image.Width(), height = image.Height();
  QImage picture(width, height, QImage::Format_RGB32);
  // QImage reports a failed allocation as a null image; as bad_alloc it reaches the handler in
  // BuildPixmap.
  if (picture.isNull()) throw std::bad_alloc();
  const int first = image.format.FirstColorIndex();
  const ptrdiff_t step = image.pixelStride;
  const Rect& r = image.GetRect();
  // Taken once: scanLine() on a writable image detaches, which is not for
  // several threads at once.
  uchar* const bits = picture.bits();
  const qsizetype rowBytes = picture.bytesPerLine();
  std::vector<int> tops = BandTops(0, height);
  QtConcurrent::blockingMap(tops, [&](int top) {
    for (int y = top; y < std::min(height, top + kBandRows); ++y) {
      const unsigned char* p = image.PixelAddress(r.left, r.top + y) + first;
      QRgb* q = reinterpret_cast<QRgb*>(bits + y * rowBytes);
      // Reads three samples per pixel, so a one-channel gray image must not come here; BuildPixmap
      // sends those down its ARGB path.
      for (int x = 0; x < width; ++x, p += step) q[x] = qRgb(p[0], p[1], p[2]);
    }
  });
  return picture;
}

// Unlike a plain cast, this rounds down below zero too: -0.5 gives -1, not 0. Round takes halves
// upwards, so 2.5 gives 3 and -2.5 gives -2.
int Floor(double v) { return int(std::floor(v)); }
int Round(double v) { return int(std::floor(v + 0.5)); }

}  // namespace

void EnsureImage(std::shared_ptr<Image<unsigned char>>& holder, const PixelFormat& format, const Rect& rect) {
  if (rect.IsEmpty()) {
    holder.reset();
    return;
  }
  if (holder && holder->Width() == rect.Width() && holder->Height() == rect.Height()) {
    const Rect& old = holder->GetRect();
    // Same size: the buffer is kept and just its rectangle moves. The old pixels now stand at the
    // new position, so the caller has to refill them, and everyone sharing this image sees the
    // move. The format is not compared here; EnsureImageOfLayout does that first.
    holder->buffer.rect.Offset(Point{rect.left - old.left, rect.top - old.top});
    return;
  }
  holder = std::make_shared<Image<unsigned char>>(format, rect);
}

// Maps an exception to the code shown to the user, where 0 means nothing to report. An abort is
// caught ahead of the general RenderException, so a cancelled render does not count as a failure.
int PreviewFailureCode(std::exception_ptr failure) {
  if (!failure) return 0;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return KWResult::kOutOfMemory;
  } catch (const RenderAbortException&) {
    return 0;
  } catch (const RenderException&) {
    return KWResult::kFailed;
  } catch (...) {
    return 0;
  }
}

PreviewTile::PreviewTile(double reduction, int resampleFilter, QObject* parent)
    : QObject(parent), reduction_(reduction), resampleFilter_(resampleFilter), parameterCopy_(NewParameterMap()) {
  nextStage_ = stages_.end();
  connect(&watcher_, &QFutureWatcher<KWResult>::finished, this, &PreviewTile::advanceStage);
  connect(&watcher_, &QFutureWatcher<KWResult>::canceled, this, &PreviewTile::OnFutureCanceled);
}

PreviewTile::~PreviewTile() {
  // Disconnected first, so that the cancel below cannot call slots of an object being destroyed.
  disconnect(&watcher_, nullptr, this, nullptr);
  abortTester_.SetAborted(true);
  // Drops the tasks that have not started; those already running stop through the abort flag set
  // above, which shortens the wait.
  watcher_.cancel();
  // The tasks read this tile's images and context; they poll the abort flag.
  watcher_.waitForFinished();
}

void PreviewTile::SetGeometry(const QRectF& sceneRect, const QRectF& deviceRect, const QSize& scaledSize,
                              double zoom) {
  // Marks a job still in flight as outdated: advanceStage and Complete compare this number with
  // the one taken in Start.
  ++generation_;
  sceneRect_ = sceneRect;
  deviceRect_ = deviceRect;
  scaledSize_ = scaledSize;
  zoom_ = zoom;
  const double dpr = devicePixelRatio_;
  pixmapRatio_ = 1.0;
  // At or below one image pixel per device pixel the tile works in device pixels. With a ratio of
  // 2 and a zoom of 0.5, a scaled size of 400 x 300 becomes 800 x 600, and the pixmap gets ratio 2
  // so that it is still painted at 400 x 300.
  if (zoom <= 1.0 / dpr) {
    deviceRect_ = QRectF(deviceRect.x() * dpr, deviceRect.y() * dpr, deviceRect.width() * dpr,
                         deviceRect.height() * dpr);
    scaledSize_ = QSize(scaledSize.width() * int(dpr), scaledSize.height() * int(dpr));
    pixmapRatio_ = std::max(1, int(dpr));
  }
  const QSize out = OutputSize();
  IHostAdapter* host = CurrentHost();
  const Rect filter = host ? host->GetFilterRect() : Rect();
  const int h = int(reduction_);
  // Whether the tile is rendered at image size. At ratio 1 and zoom 1.5, a tile with reduction 1
  // is, but one with reduction 2 stays reduced until the zoom reaches 2.
  const bool fullSize = zoom > 1.0 / dpr && (h == 1 || zoom >= 2.0 / dpr);
  const int scaledWidth = std::max(1, scaledSize_.width());
  const int scaledHeight = std::max(1, scaledSize_.height());
  if (fullSize) {
    tileRect_ = Rect(0, 0, std::max(1, out.width()), std::max(1, out.height()));
    displayRect_ = Rect(0, 0, scaledWidth, scaledHeight);
    renderRegion_ = Rect(0, 0, filter.Width(), filter.Height());
  } else {
    // Integer division: a scaled width of 801 with reduction 2 gives 400. The lower bound of 1
    // keeps later divisions by the tile's size valid.
    tileRect_ = Rect(0, 0, std::max(1, scaledSize_.width() / h), std::max(1, scaledSize_.height() / h));
    displayRect_ = Rect(0, 0, scaledWidth, scaledHeight);
    renderRegion_ = tileRect_;
  }
  sourceDirty_ = true;
  resultPending_ = true;
  // A tile caught between two stages is not cancelled here; the changed generation stops it at the
  // next advanceStage.
  if (watcher_.isRunning()) CancelJob();
}

bool PreviewTile::RefreshSource() {
  if (!sourceDirty_) return false;
  // Another host read is already open further up the stack. The source stays dirty, so a later
  // call does the reading; true here means a refresh was due, not that it took place.
  if (NestedHostRead::Depth() != 0) return true;
  IHostAdapter& host = *RequireFilter().GetHostAdapter();
  const NestedHostRead read;
  const double dpr = devicePixelRatio_;
  const int h = zoom_ >= 2.0 / dpr ? 1 : int(reduction_);
  // Saved before deviceRect_ may be replaced below: BuildPixmap needs the rectangle in display
  // pixels.
  pixmapRectF_ = deviceRect_;
  const QSize out = OutputSize();
  // Shown at h times its size or more: the visible part in image pixels.
  if (out.width() * h <= displayRect_.Width() || out.height() * h <= displayRect_.Height()) deviceRect_ = sceneRect_;
  const double dx = deviceRect_.x(), dy = deviceRect_.y();
  const double dw = deviceRect_.width(), dh = deviceRect_.height();
  // Widened by one pixel on every side against rounding. At ratio 1 with h 2, x 101 and width 400,
  // the columns run from Round(50.5) - 1 = 50 to Round(250.5) + 1 = 252; the intersection then
  // trims what lies outside the tile.
  visibleRect_ = Rect(Round(dx / h) - 1, Round(dy / h) - 1, Round((dx + dw) / h * dpr) + 1,
                      Round((dy + dh) / h * dpr) + 1);
  visibleRect_.Intersect(tileRect_);

  const Image<unsigned char>* held = source_.get();
  EnsureImageOfLayout(source_, host.GetPixelFormat(nullptr), renderRegion_);
  // The source's pixels are about to change, so a job started on the old ones must not deliver. A
  // Start after this refresh takes the new number.
  ++generation_;
  if (source_) {
    KWResult read = KWResult::kFailed;
    try {
      read = host.ReadPyramidPixels(*source_, Point{renderRegion_.Width(), renderRegion_.Height()}, true);
    } catch (...) {
      if (source_.get() != held) source_.reset();
      throw;
    }
    // A buffer allocated for this read holds no picture until it succeeds;
    // shown, it would put uninitialised memory on screen.
    if (read != KWResult::kDone && source_.get() != held) source_.reset();
    ThrowForResult(read);
  }
  // Drops the cached pixmap, so the next SourcePixmap builds one from the new pixels.
  sourcePixmap_ = QPixmap();
  sourceDirty_ = false;
  return true;
}

// Starts a render of the current source, so RefreshSource has to come first. False means a render
// was still running: it is told to stop and the caller has to start again later. A failure of the
// first stage still returns true and arrives through renderingError.
bool PreviewTile::Start() {
  GeneralFilter& general = RequireFilter();
  IHostAdapter& host = *general.GetHostAdapter();
  const Rect filter = host.GetFilterRect();
  const double sx = std::max(1.0, double(filter.Width()) / double(std::max(1, tileRect_.Width())));
  const double sy = std::max(1.0, double(filter.Height()) / double(std::max(1, tileRect_.Height())));
  // Tested before anything is written, because running tasks read context_ and the images it
  // points to.
  if (IsBusy()) {
    Cancel();
    return false;
  }
  // The tile's plane starts at the filter rectangle's corner, so the
  // selection's rectangle moves with it.
  Rect bounds = host.GetMaskBounds();
  bounds.Offset(Point{-filter.left, -filter.top});
  parameterCopy_ = general.CurrentParameters();
  // Cleared once no job is left; any earlier, the tasks of a cancelled job would carry on.
  abortTester_.SetAborted(false);

  const QSize out = general.GetOutputSize();
  const double zx = double(displayRect_.Width()) / double(std::max(1, out.width()));
  const double zy = double(displayRect_.Height()) / double(std::max(1, out.height()));
  const int f = std::max(1, int(reduction_));
  // Selection in reduced display pixels, rounded outwards before the division by f. With zx 0.25
  // and f 2, columns 801 to 1203 become 200 / 2 = 100 to 301 / 2 = 150. Columns 801 to 803 become
  // 100 to 100, an empty rectangle, which the fallbacks below handle.
  Rect m(Floor(bounds.left * zx) / f, Floor(bounds.top * zy) / f, int(std::ceil(bounds.right * zx)) / f,
         int(std::ceil(bounds.bottom * zy)) / f);
  if (zx > 1.0 && zy > 1.0 && f == 1) m = bounds;
  m.Intersect(renderRegion_);

  const bool hasMask = host.HasMask();
  if (hasMask) {
    // The full mask is fetched once per image.
    const int imageId = host.GetCurrentImageID();
    if (!fullMask_ || imageId != maskImageId_) {
      // Dropped before the fetch, so that a throw on the way leaves it null and the next Start
      // fetches again.
      fullMask_.reset();
      const std::shared_ptr<KWImageBuffer> buffer = host.GetMaskImage();
      if (!buffer || !buffer->pixels) throw RenderException("no mask image");
      if (buffer->bytesPerSample == 1) {
        maskBuffer_ = buffer;
      } else {
        maskBuffer_ = std::make_shared<KWImageBuffer>(buffer->rect, 1, 1);
        CopyMaskBuffer(PixelFormat(kColorModelGray, 1, false, 1, 1), buffer, *maskBuffer_);
      }
      // Wraps the memory of maskBuffer_ without a copy, so maskBuffer_ has to live as long as
      // fullMask_.
      fullMask_ = std::make_shared<SingleChannelImage<unsigned char>>(KWImageBuffer::Wrap(
          maskBuffer_->pixels, maskBuffer_->rect, 1, 1, maskBuffer_->rowBytes));
      maskImageId_ = imageId;
    }
    // A selection too small to survive the scaling keeps one pixel next to
    // where it lies.
    if (m.IsEmpty()) {
      const int ix = std::max(1, int(sx)), iy = std::max(1, int(sy));
      m = Rect(bounds.left / ix, bounds.top / iy, bounds.left / ix + 1, bounds.top / iy + 1);
      m.Intersect(renderRegion_);
      if (m.IsEmpty()) {
        // The pixel lay beyond the region's edge, so the last one before it is taken. With a
        // region 200 wide and ix 4, columns 801 to 803 first give 200 to 201, which is outside;
        // now right is 803 / 4 = 200 and left 199.
        m.right = std::min(renderRegion_.right, bounds.right / ix);
        m.bottom = std::min(renderRegion_.bottom, bounds.bottom / iy);
        m.left = m.right - 1;
        m.top = m.bottom - 1;
        m.Intersect(renderRegion_);
      }
      if (m.IsEmpty()) m = renderRegion_;
    }
    if (!scaledMask_ || m != scaledMask_->GetRect()) {
      scaledMask_.reset();
      auto mask = std::make_shared<SingleChannelImage<unsigned char>>(m);
      ThrowForResult(host.ReadScaledMaskPixels(*mask, Point{renderRegion_.Width(), renderRegion_.Height()}));
      // Stored after the read has succeeded; a failed read leaves scaledMask_ null, and the next
      // Start reads again.
      scaledMask_ = mask;
    }
  }

  context_.filterRect = filter;
  context_.maskRect = host.GetMaskBounds();
  context_.imageRect = host.GetImageBounds();
  context_.filterRectCopy = filter;
  context_.renderRect = renderRegion_;
  context_.outputBounds = tileRect_;
  context_.scaledMaskRect = m;
  // Without this, a render whose stages produce no output would hand the previous run's picture to
  // Complete.
  context_.inputImage.reset();
  context_.outputImage.reset();
  // Plain pointers into masks the tile owns. They stay valid during a render because the masks are
  // replaced in Start alone, after its busy check.
  context_.hostMask = hasMask ? scaledMask_.get() : nullptr;
  context_.fullHostMask = hasMask ? fullMask_.get() : nullptr;
  context_.parameters = &parameterCopy_;
  context_.abortTester = &abortTester_;
  // The sides are rounded apart, so sx and sy differ, yet the painting is
  // laid at one scale. The longer side's ratio has the smallest rounding
  // error: with it the painting lines up with the picture and reaches its
  // last column and row; the larger ratio falls short of a panorama's long
  // side by several pixels.
  context_.scale = tileRect_.Width() >= tileRect_.Height() ? sx : sy;
  context_.maskFromTransparency = host.IsMaskFromTransparency();
  context_.isPreview = true;
  context_.passCode = reduction_ < 2.0 ? kPassPreviewFull : kPassPreviewReduced;
  context_.imageSeed = host.GetImageSeed(host.GetCurrentImageID());
  context_.blockIndex = 0;
  context_.blockCount = 1;
  context_.outputOnNewLayer = host.IsOutputOnNewLayer();

  RenderPipeline<unsigned char>& pipeline = general.GetFilter()->GetPipeline8();
  pipeline.BuildStages(parameterCopy_);
  // Tasks of the previous render would otherwise still count in Progress.
  tasks_.clear();
  stages_ = pipeline.GetStages();

  doneWeight_ = stageWeight_ = totalWeight_ = 0.0;
  // Needs the filled context, since a stage's weight is computed from it.
  for (const auto& stage : stages_) totalWeight_ += stage->GetProgressWeight(context_);

  nextStage_ = stages_.begin();
  // Has to be set before advanceStage is called, which returns at once on a tile that is not busy.
  busy_ = true;
  errorReported_ = false;
  canceled_ = false;
  jobPending_ = false;
  startedGeneration_ = generation_;
  advanceStage();
  return true;
}

// Returns 0 when a render was told to stop and 1 when there was none. It does not wait: the tile
// can stay busy for a while after a 0.
int PreviewTile::Cancel() {
  if (watcher_.isRunning()) {
    CancelJob();
    return 0;
  }
  // Between two stages: the boundary already queued only stops the render.
  if (busy_) {
    canceled_ = true;
    return 0;
  }
  return 1;
}

// Three parts are needed: the flag stops running tasks, the watcher's cancel drops those not yet
// started, and canceled_ keeps advanceStage from going on to the next stage.
void PreviewTile::CancelJob() {
  abortTester_.SetAborted(true);
  canceled_ = true;
  watcher_.cancel();
}

// OnFutureCanceled clears busy_ while cancelled tasks may still be running, so the watcher is
// asked as well; otherwise Start could rewrite the context under them.
bool PreviewTile::IsBusy() const { return busy_ || watcher_.isRunning(); }

// Fraction of the whole render, from 0 to 1. The current stage counts as far as its slowest task
// has come: with a total weight of 4, 1 done, a current stage of weight 2 and the slowest task at
// 0.5, it is (0.5 * 2 + 1) / 4 = 0.5.
double PreviewTile::Progress() const {
  if (totalWeight_ <= 0.0) return 0.0;
  double slowest = 1.0;
  for (const auto& task : tasks_) {
    const std::shared_ptr<ProgressUpdateSink> sink = task->GetProgressSink();
    if (auto* progress = dynamic_cast<RenderStageTaskProgress*>(sink.get()))
      slowest = std::min(slowest, progress->Fraction());
  }
  return std::min(1.0, (slowest * stageWeight_ + doneWeight_) / totalWeight_);
}

void PreviewTile::OnFutureCanceled() {
  nextStage_ = stages_.end();
  busy_ = false;
}

// Called directly by Start for the first stage and by the watcher after each job. One call does
// one step: stop, finish, or launch the next stage and return.
void PreviewTile::advanceStage() {
  if (!busy_) return;  // a stopped render's late signal
  if (canceled_) {
    nextStage_ = stages_.end();
    busy_ = false;
    return;
  }
  if (jobPending_) {
    // Every stage's result counts: a failed or aborted stage leaves nothing
    // the next one could build on.
    jobPending_ = false;
    // A stage without tasks yields no result and counts as done; calling result() on such a future
    // is not allowed.
    const KWResult result = future_.resultCount() > 0 ? future_.result() : KWResult(KWResult::kDone);
    if (result != KWResult::kDone) {
      busy_ = false;
      // An abort becomes code 0, which the reporting drops without a signal.
      ReportFailure(result.Code() == KWResult::kAborted ? 0 : result.Code());
      return;
    }
  }
  if (nextStage_ == stages_.end()) {
    Complete();
    return;
  }
  // The geometry or the source changed between two stages. Further stages would work with
  // rectangles that no longer fit, so the render ends and a new one is requested.
  if (!source_ || generation_ != startedGeneration_) {
    busy_ = false;
    emit forcePipelineRerun();
    return;
  }
  try {
    // The watcher reports through the event loop, so the iterator has moved on before advanceStage
    // is entered again.
    RunStage(**nextStage_);
    ++nextStage_;
  } catch (...) {
    StopAfterFailure();
    ReportFailure(std::current_exception());
  }
}

// Works out the output area and the larger or equal input it may need, provides both images and
// launches the tasks. Whatever it throws is handled in advanceStage.
void PreviewTile::RunStage(RenderStage<unsigned char>& stage) {
  GeneralFilter& general = RequireFilter();
  IHostAdapter& host = *general.GetHostAdapter();
  const PixelFormat format = source_->format;  // the copy recomputes the channel count

  Rect in;
  general.GetFilter()->GetRequiredInputRect(context_.scaledMaskRect, context_.imageRect, context_.scale,
                                            parameterCopy_, in);
  in.Intersect(tileRect_);
  // Limits the work to the part of the tile on screen.
  in.Intersect(visibleRect_);

  const Point size{renderRegion_.Width(), renderRegion_.Height()};
  Rect need;
  stage.GetRequiredInputRect(in, context_.scaledMaskRect, context_, size, need);
  need.Intersect(Rect(0, 0, size.x, size.y));
  if (!need.IsEmpty()) {
    EnsureImageOfLayout(stageInput_, format, need);
    // The source already holds these pixels, which spares another host read.
    if (need.IsInside(source_->GetRect())) {
      stageInput_->CopyFrom(*source_, source_->GetRect());
    } else {
      const NestedHostRead read;
      const bool usePyramid = tileRect_.Width() == size.x && tileRect_.Height() == size.y;
      if (read.IsOutermost()) ThrowForResult(host.ReadPyramidPixels(*stageInput_, size, usePyramid));
    }
    context_.inputImage = stageInput_;
  }

  // A stage that returns a buffer here wants it filled with the scaled input before its tasks are
  // created.
  if (KWImageBuffer* buffer = stage.Prepare(format, context_)) {
    // The buffer may sit at the filter rectangle's corner; it is filled as
    // if it began at the origin, so all of it is written.
    const Rect& r = buffer->rect;
    KWImageBuffer atOrigin = KWImageBuffer::Wrap(buffer->pixels, Rect(0, 0, r.Width(), r.Height()),
                                                 buffer->bytesPerSample, buffer->channels, buffer->rowBytes);
    KWResult read = KWResult::kFailed;
    try {
      read = host.ReadScaledInputPixels(atOrigin, Point{r.Width(), r.Height()});
    } catch (...) {
      // Turned into a result so that the working image is dropped below before the failure is
      // passed on.
      read = KWResult::kFailed;
    }
    if (read != KWResult::kDone) {
      // A half-read working image would be taken as read by every later start.
      auto* daubery = dynamic_cast<DauberyRenderPipeline<unsigned char>*>(&general.GetFilter()->GetPipeline8());
      if (daubery) {
        if (auto* data = dynamic_cast<DauberyPipelineData<unsigned char>*>(daubery->PipelineData().get()))
          data->DropWorkingImage();
      }
      ThrowForResult(read);
    }
  }

  // An empty area leaves the output null; Complete then shows the plain source.
  EnsureImageOfLayout(stageOutput_, format, in);
  context_.outputImage = stageOutput_;

  tasks_ = stage.CreateTasks(QThread::idealThreadCount(), context_);
  // Attached before the tasks are launched, so that Progress can read them from the start.
  for (auto& task : tasks_) task->SetProgressSink(std::make_shared<RenderStageTaskProgress>());

  // The previous stage moves to the finished share; for the first stage this adds 0.
  doneWeight_ += stageWeight_;
  stageWeight_ = stage.GetProgressWeight(context_);

  // The results may be merged in any order, but one at a time, so ReduceStageResult needs no lock.
  future_ = QtConcurrent::mappedReduced<KWResult>(tasks_, ProcessTask<unsigned char>(), ReduceStageResult,
                                                  QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
  jobPending_ = true;
  watcher_.setFuture(future_);
}

void PreviewTile::Complete() {
  busy_ = false;
  if (generation_ != startedGeneration_) return;  // an old geometry's picture
  if (!source_) {
    emit forcePipelineRerun();
    return;
  }
  EnsureImageOfLayout(composite_, source_->format, visibleRect_);
  const std::shared_ptr<Image<unsigned char>>& output = context_.outputImage;
  if (composite_) {
    if (output && output->GetRect() == composite_->GetRect())
      ResampleInBands(*composite_, *source_, context_.renderRect, context_.outputBounds, kResampleLobeWidened);
    else
      composite_->CopyFrom(*source_, source_->GetRect());
    // Laid over the source, so the picture around the rendered area shows the unfiltered image.
    if (output) composite_->CopyFrom(*output, output->GetRect());
  }
  // The cache and the pending flag are settled before the signal, so a slot that asks for the
  // pixmap at once gets the new picture.
  resultPixmap_ = QPixmap();
  resultPending_ = false;
  emit processDone();
}

// With a job still running, busy_ stays set until its cancellation is signalled; otherwise it is
// cleared right here.
void PreviewTile::StopAfterFailure() {
  canceled_ = true;
  if (watcher_.isRunning()) {
    CancelJob();
    return;
  }
  busy_ = false;
}

int PreviewTile::ReportFailure(std::exception_ptr failure) { return ReportFailure(PreviewFailureCode(failure)); }

// Emits at most one error per render, as Start resets the flag. The code is returned even when the
// signal was already sent; codes other than these two give 0.
int PreviewTile::ReportFailure(int code) {
  if (code != KWResult::kFailed && code != KWResult::kOutOfMemory) return 0;
  if (!errorReported_) {
    errorReported_ = true;
    emit renderingError(PreviewErrorException(code));
  }
  return code;
}

// Null from a geometry change until the next render completes. The pixmap stays the tile's own,
// and where matters just when it is built: a cached one keeps the correction made for the earlier
// position.
QPixmap* PreviewTile::ResultPixmap(QPoint where) {
  if (resultPending_ || !composite_) return nullptr;
  if (resultPixmap_.isNull()) resultPixmap_ = BuildPixmap(*composite_, tileRect_, where);
  return resultPixmap_.isNull() ? nullptr : &resultPixmap_;
}

QPixmap* PreviewTile::SourcePixmap(QPoint where) {
  // Painting must not throw; a failed read leaves the source dirty, and the
  // next render's refresh reports it.
  try {
    RefreshSource();
  } catch (...) {
  }
  if (!source_) return nullptr;
  if (sourcePixmap_.isNull()) sourcePixmap_ = BuildPixmap(*source_, renderRegion_, where);
  return sourcePixmap_.isNull() ? nullptr : &sourcePixmap_;
}

QPixmap PreviewTile::BuildPixmap(const Image<unsigned char>& image, const Rect& area, QPoint where) {
  IHostAdapter* host = CurrentHost();
  if (!host) return QPixmap();
  // Uses the rectangle saved by RefreshSource, so a refresh must have run for the current
  // geometry.
  Rect dst(int(pixmapRectF_.x()), int(pixmapRectF_.y()), int(pixmapRectF_.x() + pixmapRectF_.width()),
           int(pixmapRectF_.y() + pixmapRectF_.height()));
  dst.Intersect(displayRect_);
  try {
    EnsureImageOfLayout(displayImage_, image.format, dst);
    if (!displayImage_) return QPixmap();
    // The whole area is mapped to the whole displayRect_, while displayImage_ covers just the
    // visible part. This keeps the scale exact without computing hidden pixels.
    ResampleInBands(*displayImage_, image, area, displayRect_, resampleFilter_);

    const PixelFormat document = host->GetPixelFormat(nullptr);
    const int model = image.format.colorModel;
    const int width = displayImage_->Width(), height = displayImage_->Height();
    // Transparency needs an alpha channel in the picture, and gray or CMYK samples cannot be
    // copied as RGB, so the correction writes ARGB for these.
    if (document.hasAlpha || model == kColorModelCMYK || model == kColorModelGray) {
      // Zeroed: a correction that writes nothing shows black, not old memory.
      std::vector<unsigned char> argb(size_t(width) * size_t(height) * 4u, 0);
      ColorCorrect(*host, where, argb.data());
      // Follows the correction, so that the alpha written here is the one that stays.
      CopyAlphaToArgb(*displayImage_, argb.data());
      // The QImage borrows the vector's memory, so the pixmap has to be made before argb goes out
      // of scope.
      const QImage picture(argb.data(), width, height, 4 * width, QImage::Format_ARGB32);
      return AtRatio(QPixmap::fromImage(picture), pixmapRatio_);
    }
    // Without an ARGB buffer the corrected colours are taken from displayImage_ itself.
    ColorCorrect(*host, where, nullptr);
    return AtRatio(QPixmap::fromImage(ToRgb32(*displayImage_)), pixmapRatio_);
  } catch (const std::bad_alloc&) {
    // A null pixmap makes the callers return nullptr, and the next request tries again.
    return QPixmap();
  } catch (const QException&) {
    // A band that ran out of memory on the pool arrives wrapped.
    return QPixmap();
  }
}

void PreviewTile::ColorCorrect(IHostAdapter& host, QPoint where, unsigned char* argb) {
  const double dpr = devicePixelRatio_;
  if (host.GetHostKind() == IHostAdapter::Plugin && dpr > 1.0 && zoom_ <= 1.0 / dpr)
    ColorCorrectInPieces(host, where, argb);
  else
    host.ColorCorrectForDisplay(*displayImage_, Point{where.x(), where.y()}, argb);
}

// Corrects the picture in pieces no larger than the smallest width and height among the screens.
// With screens of 1920 x 1080 and 1280 x 1024, a 2560 x 1600 picture is cut into four: two columns
// of 1280 and rows of 1024 and 576. The origin passed is the corner of the screen containing
// where, or (0, 0) if none does.
void PreviewTile::ColorCorrectInPieces(IHostAdapter& host, QPoint where, unsigned char* argb) {
  Image<unsigned char>& display = *displayImage_;
  const Rect& whole = display.GetRect();
  int pieceWidth = std::numeric_limits<int>::max(), pieceHeight = std::numeric_limits<int>::max();
  QPoint corner(0, 0);
  bool cornerFound = false;
  for (const ScreenDescription& screen : CurrentScreenInfo().Screens()) {
    const QRect& geometry = screen.geometry;
    pieceWidth = std::min(pieceWidth, geometry.width());
    pieceHeight = std::min(pieceHeight, geometry.height());
    if (!cornerFound && geometry.contains(where)) {
      corner = geometry.topLeft();
      cornerFound = true;
    }
  }
  // Without any screen the limit is still the largest int; the clamp to the picture's size avoids
  // an overflow in x + pieceWidth. The lower bound of 1 keeps the loops advancing.
  pieceWidth = std::max(1, std::min(pieceWidth, whole.Width()));
  pieceHeight = std::max(1, std::min(pieceHeight, whole.Height()));
  const Point origin{corner.x(), corner.y()};
  const int rowBytes = 4 * whole.Width();
  for (int y = whole.top; y < whole.bottom; y += pieceHeight) {
    for (int x = whole.left; x < whole.right; x += pieceWidth) {
      const Rect piece(x, y, std::min(x + pieceWidth, whole.right), std::min(y + pieceHeight, whole.bottom));
      Image<unsigned char> part(display.format, piece);
      part.CopyFrom(display, piece);
      if (!argb) {
        host.ColorCorrectForDisplay(part, origin, nullptr);
        display.CopyFrom(part, piece);
        continue;
      }
      std::vector<unsigned char> pieceArgb(size_t(piece.Width()) * size_t(piece.Height()) * 4u, 0);
      host.ColorCorrectForDisplay(part, origin, pieceArgb.data());
      for (int row = 0; row < piece.Height(); ++row) {
        // argb has no rectangle of its own, so offsets count from the picture's corner. In a
        // picture 2560 wide, a piece starting 1280 columns in begins at byte 5120 of a 10240 byte
        // row.
        std::memcpy(argb + size_t(piece.top - whole.top + row) * size_t(rowBytes) + size_t(piece.left - whole.left) * 4u,
                    pieceArgb.data() + size_t(row) * size_t(piece.Width()) * 4u, size_t(piece.Width()) * 4u);
      }
    }
  }
}
