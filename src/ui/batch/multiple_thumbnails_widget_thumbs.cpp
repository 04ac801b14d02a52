// The batch strip's effect thumbnails: one job at a time on the global pool
// while the window's preview is done, nearest row first, the reduced source
// cached in the window's entry.
#include <QString>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>

#include "app/base/base_graphics_application.h"
#include "app/base/batch_image_entry.h"
#include "app/base/filter_window_interface.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "image/debug_output.h"
#include "image/resample.h"
#include "params/four_char_code.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/services/clock.h"

namespace {

using Image8 = Image<unsigned char>;

// One delay serves two ends: refresh requests that come close together share a pass, and a pass
// that finds the worker busy or the preview unfinished tries again after the same wait.
constexpr int kPassDelayMs = 50;

// An image's thumbnail crop, fractions of its width and height; optional,
// and nothing writes them yet.
constexpr int32_t kCropLeft = FourCC("Sscl");
constexpr int32_t kCropTop = FourCC("Ssct");
constexpr int32_t kCropRight = FourCC("Sscr");
constexpr int32_t kCropBottom = FourCC("Sscb");

IHostAdapter* StripHost() {
  GeneralFilter* general = GeneralFilter::Instance();
  return general ? general->GetHostAdapter() : nullptr;
}

// The shared pointer keeps the window alive for the step that asked for it. Null without an
// application, so callers test it each time.
std::shared_ptr<IFilterWindow> StripWindow() {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  return application ? application->MainWindowShared() : nullptr;
}

int ProcessFilterKind() {
  const GeneralFilter* general = GeneralFilter::Instance();
  return general && general->GetFilter() ? general->GetFilter()->Kind() : 0;
}

// Rounds halves up, also below zero: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut towards
// zero and shift mask edges that lie left of or above the filter rectangle.
int Rounded(double value) { return int(std::floor(value + 0.5)); }

// The fallback also covers a value that is present but does not convert to a number.
double ParameterOr(const ParameterMap& params, int32_t key, double fallback) {
  const auto it = params.constFind(key);
  if (it == params.constEnd()) return fallback;
  bool ok = false;
  const double value = it->toDouble(&ok);
  return ok ? value : fallback;
}

// The render record of one thumbnail, its rectangles filled as the
// thumbnail factory fills its own: the host's rectangles as the entry keeps
// them, the reduced source's plane, the output plane, and the mask's bounds
// carried onto the source's scale from the filter rectangle's corner.
std::shared_ptr<RenderContext<unsigned char>> BuildThumbnailContext(const BatchImageEntry& entry,
                                                                    const Rect& outputRect,
                                                                    const ParameterMap* parameters,
                                                                    bool maskFromTransparency) {
  // The entry must already hold its reduced source; both paths to StartThumbnailRender see to
  // that.
  const Image8& source = *entry.scaledSource;
  auto context = std::make_shared<RenderContext<unsigned char>>();
  context->filterRect = entry.filterRect;
  context->maskRect = entry.maskBounds;
  context->imageRect = entry.imageBounds;
  context->filterRectCopy = entry.filterRect;
  context->renderRect = Rect(0, 0, source.Width(), source.Height());
  context->outputBounds = outputRect;
  // Thumbnail pixels per host pixel. A filter rectangle 4000 wide reduced to 100 gives k = 0.025;
  // with its left edge at 200, a mask edge at 1000 lands on (1000 - 200) * 0.025 = 20. The
  // context's scale is the inverse, 40.
  const double k = double(source.Width()) / double(std::max(1, entry.filterRect.Width()));
  Rect mask = entry.maskBounds;
  mask.Offset(Point{-entry.filterRect.left, -entry.filterRect.top});
  context->scaledMaskRect = Rect(Rounded(mask.left * k), Rounded(mask.top * k), Rounded(mask.right * k),
                                 Rounded(mask.bottom * k));
  context->inputImage = entry.scaledSource;
  context->outputImage = std::make_shared<Image8>(entry.format, outputRect);
  // Borrowed, not owned: the map is the strip's renderingParameters_, which has to stay in place
  // until the job has reported.
  context->parameters = parameters;
  context->scale = 1.0 / k;
  context->maskFromTransparency = maskFromTransparency;
  return context;
}

// An 8-bit copy of what the adapter read; null for a sample size other
// than one or two bytes, or a format that does not match the buffer. Throws
// std::bad_alloc.
std::shared_ptr<Image8> EightBitCopy(const KWImageBuffer& buffer, const PixelFormat& format) {
  if (buffer.channels != format.totalChannels) return nullptr;
  const Rect rect = buffer.rect;
  auto image = std::make_shared<Image8>(format, rect);
  if (buffer.bytesPerSample == 1) {
    // The view reads the adapter's pixels in place, with their own row stride. Copying them into
    // image makes the result independent of the buffer's lifetime.
    const Image8 view(format, KWImageBuffer::Wrap(buffer.pixels, rect, 1, buffer.channels, buffer.rowBytes));
    image->CopyFrom(view);
  } else if (buffer.bytesPerSample == 2) {
    const Image<unsigned short> view(format,
                                     KWImageBuffer::Wrap(buffer.pixels, rect, 2, buffer.channels, buffer.rowBytes));
    view.CopyTo8Bit(*image);
  } else {
    return nullptr;
  }
  return image;
}

// The source half of a job, off the GUI thread: the read, the 8-bit copy,
// the geometry and the reduction. Everything it uses is its own.
StripThumbSource ReduceThumbnailSource(const std::function<ThumbnailSourceRead()>& read,
                                       const std::shared_ptr<Filter>& filter, int itemSize,
                                       const ParameterMap& params, const std::atomic<bool>& aborted) {
  StripThumbSource result;
  if (aborted.load()) {
    // The flag matters: TakeThumbnailSource takes a result with neither picture nor flag for an
    // unreadable image and removes it from the host.
    result.aborted = true;
    return result;
  }
  const ThumbnailSourceRead pixels = read();
  std::shared_ptr<Image8> loaded;
  try {
    const std::shared_ptr<KWImageBuffer>& buffer = pixels.pixels;
    // The view does not own the pixels, so its deleter holds a reference to the buffer and keeps
    // them alive as long as the view. Two-byte samples take the other branch, since they have to
    // be converted.
    if (buffer && buffer->bytesPerSample == 1 && buffer->channels == pixels.format.totalChannels) {
      // Only reduced from: a view of the read pixels spares a full copy.
      loaded = std::shared_ptr<Image8>(
          new Image8(pixels.format,
                     KWImageBuffer::Wrap(buffer->pixels, buffer->rect, 1, buffer->channels, buffer->rowBytes)),
          [buffer](Image8* view) { delete view; });
    } else if (buffer) {
      loaded = EightBitCopy(*buffer, pixels.format);
    }
  } catch (...) {
    // An exception while copying ends like an unreadable image: no picture, with whatever failure
    // text the read gave.
    loaded.reset();
  }
  if (!loaded) {
    result.failure = pixels.failure;
    return result;
  }
  // Asked again because the read may have taken long; an abort during it spares the reduction.
  // Past this point the function runs to its end and delivers the picture.
  if (aborted.load()) {
    result.aborted = true;
    return result;
  }
  result.format = loaded->format;
  result.imageBounds = loaded->GetRect();
  // Static, so the geometry comes from the arguments alone and no widget state is touched off the
  // GUI thread.
  MultipleThumbnailsWidget::ComputeThumbnailRects(*filter, loaded->Width(), loaded->Height(), itemSize, itemSize,
                                                  params, result.sourceScaleRect, result.outputRect, result.scale);
  auto reduced = std::make_shared<Image8>(result.format, result.sourceScaleRect);
  reduced->Resample(*loaded, loaded->GetRect(), result.sourceScaleRect, kResampleLobeWidened);
  result.picture = std::move(reduced);
  return result;
}

}  // namespace

void MultipleThumbnailsWidget::SetUpThumbnailRendering() {
  renderer_ = MakeStripThumbWorker();
  // Queued, so the slot runs from the GUI thread's event loop and not inside the worker's emit.
  connect(renderer_.get(), &StripThumbWorker::finished, this, &MultipleThumbnailsWidget::thumbIsReady,
          Qt::QueuedConnection);
  connect(renderer_.get(), &StripThumbWorker::sourceReady, this, [this] { TakeThumbnailSource(); },
          Qt::QueuedConnection);
  passScheduled_ = false;
  filter_ = CreateFilter(ProcessFilterKind());
}

void MultipleThumbnailsWidget::ShutDownThumbnailRendering() {
  // The worker's destructor waits for a running job; only then may its
  // context, the parameters it was given and the filter go. A finished
  // already queued to this strip is dropped with it.
  if (renderer_) {
    renderer_->Abort();
    // Cut off before the reset below waits, so that a run ending during that wait has no
    // connection left to report through.
    renderer_->disconnect(this);
    renderer_.reset();
  }
  renderingParameters_.reset();
  filter_.reset();
}

void MultipleThumbnailsWidget::RefreshAllThumbnails() {
  if (renderer_) renderer_->Abort();
  thumbnailQueue_.clear();
  // The aborted job's item is queued here as well; when that job reports, RetryRenderingImage
  // finds it in the queue and adds no second entry.
  for (int row = 0; row < count(); ++row) thumbnailQueue_.append(item(row));
  ScheduleNextPass();
}

void MultipleThumbnailsWidget::RefreshSelectedThumbnails(std::vector<int>* imageIDs) {
  if (imageIDs) imageIDs->clear();
  for (int row = 0; row < count(); ++row) {
    QListWidgetItem* candidate = item(row);
    if (!candidate->isSelected()) continue;
    // An item whose job is running has already left the queue, so it is queued again and rendered
    // once more with the parameters of that later pass. One still waiting keeps its place.
    if (!thumbnailQueue_.contains(candidate)) thumbnailQueue_.append(candidate);
    if (imageIDs) imageIDs->push_back(ImageIDOf(candidate));
  }
  ScheduleNextPass();
}

bool MultipleThumbnailsWidget::IsRenderingThumbnail() const { return renderer_ && renderer_->IsBusy(); }

bool MultipleThumbnailsWidget::CancelThumbnailRendering() {
  // The queue is kept. The aborted job may still schedule a pass, which then returns at this flag.
  // Clearing the flag starts nothing by itself; a pass has to be scheduled again.
  renderingCancelled_ = true;
  if (renderer_) renderer_->Abort();
  return true;
}

bool MultipleThumbnailsWidget::LoadBatchImage(int imageID, std::shared_ptr<Image<unsigned char>>& out) {
  out.reset();
  IHostAdapter* host = StripHost();
  if (!host) return false;
  try {
    PixelFormat format(kColorModelNone, 0, false, 1, 1);
    const std::shared_ptr<KWImageBuffer> buffer = host->LoadThumbnailSource(imageID, format);
    if (buffer) out = EightBitCopy(*buffer, format);
  } catch (...) {
    // Out of memory or a failing conversion: the image cannot be shown.
    out.reset();
  }
  return out != nullptr;
}

void MultipleThumbnailsWidget::ComputeThumbnailRects(Filter& filter, int sourceWidth, int sourceHeight,
                                                     int itemWidth, int itemHeight, const ParameterMap& params,
                                                     Rect& sourceScaleRect, Rect& outputRect, double& scale) {
  const QSize sourceSize(sourceWidth, sourceHeight);
  QSize outputSize;
  // The filter works on a copy, so the caller's parameters stay as they are.
  filter.GetOutputSize(4, ParameterMap(params), sourceSize, outputSize);
  // An empty answer falls back to the source size, which also keeps the divisions below away from
  // zero.
  if (outputSize.width() < 1 || outputSize.height() < 1) outputSize = sourceSize;

  const double fitWidth = std::max(0.9 * itemWidth, 10.0);
  const double fitHeight = std::max(0.9 * itemHeight, 10.0);
  // For a 4000 x 3000 source and an item of 100, the fit is 90 x 90, s = min(0.0225, 0.03) =
  // 0.0225 and the output 90 x 68. There is no cap at 1: a 30 x 30 picture is enlarged to 90 x 90.
  const double s = std::min(fitWidth / outputSize.width(), fitHeight / outputSize.height());
  scale = s;
  // At least one pixel each way: 10000 x 20 at s = 0.009 would otherwise round to a height of 0.
  outputRect = Rect(0, 0, std::max(1, Rounded(outputSize.width() * s)), std::max(1, Rounded(outputSize.height() * s)));

  const int cropLeft = Rounded(sourceWidth * ParameterOr(params, kCropLeft, 0.0));
  const int cropTop = Rounded(sourceHeight * ParameterOr(params, kCropTop, 0.0));
  const int cropRight = Rounded(sourceWidth * ParameterOr(params, kCropRight, 1.0));
  const int cropBottom = Rounded(sourceHeight * ParameterOr(params, kCropBottom, 1.0));
  const int cropWidth = cropRight - cropLeft;
  const int cropHeight = cropBottom - cropTop;
  // With no crop and no change of size by the filter, source and output share one rectangle, and
  // scale stays s.
  if (outputSize == sourceSize && cropWidth == sourceWidth && cropHeight == sourceHeight) {
    sourceScaleRect = outputRect;
    return;
  }
  // The crop, not the whole picture, has to fill the item. If the 4000 x 3000 source keeps its
  // middle half in width, the crop is 2000 x 3000, sCrop is 0.03 and the source is reduced to 120
  // x 90, of which the crop covers 60 x 90.
  const double sCrop = std::min(fitWidth / std::max(1, cropWidth), fitHeight / std::max(1, cropHeight));
  // Unlike the shared rectangle above, a cropped or resized source is not enlarged; it stays at
  // full size.
  if (sCrop >= 1.0) {
    sourceScaleRect = Rect(0, 0, sourceWidth, sourceHeight);
    scale = 1.0;
  } else {
    sourceScaleRect = Rect(0, 0, Rounded(sourceWidth * sCrop), Rounded(sourceHeight * sCrop));
    scale = sCrop;
  }
}

void MultipleThumbnailsWidget::ScheduleNextPass() {
  if (passScheduled_) return;
  IHostAdapter* host = StripHost();
  if (!host) return;
  const int kind = host->GetHostKind();
  if (kind != IHostAdapter::Standalone && kind != IHostAdapter::External) return;
  if (host->GetImageCount() < 2) return;
  // Set only after every early return. Set sooner, it would stay true with no timer to clear it,
  // and block all later passes.
  passScheduled_ = true;
  CurrentClock().SingleShot(kPassDelayMs, this, [this] { processOneItem(); });
}

int MultipleThumbnailsWidget::TakeNextQueuedImage() {
  const int current = currentRow();
  int best = -1;
  int bestDistance = 0;
  for (int i = 0; i < thumbnailQueue_.size(); ++i) {
    // With row 5 current and rows 2, 7 and 4 queued, the distances are 3, 2 and 1, so row 4 goes
    // first. Without a current row, currentRow() is -1 and the topmost row wins. The queue holds
    // plain pointers, so an item must leave it before it is deleted.
    const int distance = std::abs(row(thumbnailQueue_[i]) - current);
    if (best == -1 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  if (best == -1) return -1;
  return ImageIDOf(thumbnailQueue_.takeAt(best));
}

void MultipleThumbnailsWidget::processOneItem() {
  // Cleared first, or the ScheduleNextPass below would return at once and the polling would stop.
  passScheduled_ = false;
  if (renderingCancelled_) return;
  if (IsRenderingThumbnail() || !MainWindowPreviewDone()) {
    ScheduleNextPass();
    return;
  }
  const int imageID = TakeNextQueuedImage();
  // An empty queue ends the chain of passes; the next refresh or added image starts it again.
  if (imageID == -1) return;
  IHostAdapter* host = StripHost();
  const std::shared_ptr<IFilterWindow> window = StripWindow();
  if (!host || !window || !filter_ || !renderer_) return;

  BatchImageEntry entry = window->GetImageEntry(imageID);
  renderingParameters_ = std::make_unique<ParameterMap>(host->GetImageParameters(imageID));
  renderingImageID_ = imageID;
  // Fixed for this job, since a resize may change the member while the worker runs.
  const int itemSize = maximumItemSize_;
  if (entry.scaledSource) {
    Rect sourceScaleRect;
    Rect outputRect;
    ComputeThumbnailRects(*filter_, entry.imageBounds.Width(), entry.imageBounds.Height(), itemSize, itemSize,
                          *renderingParameters_, sourceScaleRect, outputRect, entry.scale);
    // The cached source serves only at exactly the size needed now, so a changed item size or crop
    // leads to a new read.
    if (entry.scaledSource->GetRect() == sourceScaleRect) {
      window->SetImageEntry(imageID, entry);
      if (!StartThumbnailRender(imageID, entry, outputRect)) RetryRenderingImage();
      return;
    }
  }
  // Decoding and reducing a photograph takes longer than the GUI thread may
  // stall, so both run in the job; the entry is stored when it reports.
  renderer_->StartSource(imageID, [read = host->PrepareThumbnailSourceRead(imageID), filter = filter_, itemSize,
                                   params = *renderingParameters_](const std::atomic<bool>& aborted) {
    // The job holds its own copies of the item size and parameters and a share of the filter, and
    // does not capture the strip.
    return ReduceThumbnailSource(read, filter, itemSize, params, aborted);
  });
}

void MultipleThumbnailsWidget::TakeThumbnailSource() {
  if (!renderer_) return;
  StripThumbSource source = renderer_->TakeSource();
  const int imageID = renderingImageID_;
  IHostAdapter* host = StripHost();
  const std::shared_ptr<IFilterWindow> window = StripWindow();
  if (!source.picture && !source.aborted) {
    // The image cannot be shown: it leaves the host and, through its
    // FilesRemoved, the strip. This pass schedules nothing.
    renderer_->ClearBusy();
    // The job's state is cleared before the host is called, because the removal comes back into
    // the strip.
    renderingParameters_.reset();
    renderingImageID_ = -1;
    if (host) {
      if (!source.failure.isEmpty()) host->ThumbnailSourceFailed(imageID, source.failure);
      host->RemoveImages({imageID});
    }
    return;
  }
  // A finished picture is stored even when its job was aborted, so that the retry can start from
  // the cached source.
  if (source.picture && window) {
    BatchImageEntry entry = window->GetImageEntry(imageID);
    entry.imageBounds = entry.filterRect = entry.maskBounds = source.imageBounds;
    entry.format = source.format;
    entry.scale = source.scale;
    entry.scaledSource = std::move(source.picture);
    window->SetImageEntry(imageID, entry);
    // The item may have been removed while the worker ran. Then nothing is rendered, and
    // RetryRenderingImage finds no item to queue and just moves on.
    if (!source.aborted && !renderingCancelled_ && ItemOfImage(imageID) &&
        StartThumbnailRender(imageID, entry, source.outputRect))
      return;
  }
  RetryRenderingImage();
}

bool MultipleThumbnailsWidget::StartThumbnailRender(int imageID, const BatchImageEntry& entry, const Rect& outputRect) {
  IHostAdapter* host = StripHost();
  if (!host || !renderer_ || !renderingParameters_) return false;
  try {
    std::shared_ptr<RenderContext<unsigned char>> context =
        BuildThumbnailContext(entry, outputRect, renderingParameters_.get(), host->IsMaskFromTransparency());
    if (renderer_->Start(imageID, std::move(context))) return true;
    DebugOutput("MultipleThumbnailsWidget: the thumbnail worker refused a job");
  } catch (const std::bad_alloc&) {
    DebugOutput("MultipleThumbnailsWidget: out of memory preparing a thumbnail");
  }
  return false;
}

void MultipleThumbnailsWidget::RetryRenderingImage() {
  renderingParameters_.reset();
  if (renderer_) renderer_->ClearBusy();
  // Looked up before the ID is reset in the next line. Although appended last, the item may well
  // be the next one taken, since the queue is read by distance from the current row.
  QListWidgetItem* target = ItemOfImage(renderingImageID_);
  renderingImageID_ = -1;
  if (target && !thumbnailQueue_.contains(target)) thumbnailQueue_.append(target);
  ScheduleNextPass();
}

void MultipleThumbnailsWidget::thumbIsReady(QString settingName, QVariant clientData, int result) {
  Q_UNUSED(settingName);
  Q_UNUSED(clientData);
  // Any other result, an aborted run included, puts the item back in the queue.
  if (result != KWResult::kDone) {
    RetryRenderingImage();
    return;
  }
  renderingParameters_.reset();
  if (renderer_) renderer_->ClearBusy();
  // Found by ID, since the item may have gone during the render.
  QListWidgetItem* target = ItemOfImage(renderingImageID_);
  renderingImageID_ = -1;
  const std::shared_ptr<RenderContext<unsigned char>> context = renderer_ ? renderer_->Context() : nullptr;
  if (target && context && context->outputImage) {
    // The output was sized when the job began. If the items have shrunk since and it no longer
    // fits, the icon is null and the item keeps its old one.
    const QIcon icon = MakeThumbnailIcon(*context->outputImage, maximumItemSize_, maximumItemSize_);
    if (!icon.isNull()) {
      target->setIcon(icon);
      SetItemSizes(width(), height());
    }
  }
  if (!renderingCancelled_) ScheduleNextPass();
}
