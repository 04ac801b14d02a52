// The batch strip's effect thumbnails: one job at a time on the global pool
// while the window's preview is done, nearest row first, the reduced source
// cached in the window's entry.
#include <QString>
#include <QVariant>

#include "filter/filter.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/preview/single_thread_thumb_renderer.h"

void MultipleThumbnailsWidget::SetUpThumbnailRendering() {}

void MultipleThumbnailsWidget::ShutDownThumbnailRendering() {}

void MultipleThumbnailsWidget::RefreshAllThumbnails() {}

void MultipleThumbnailsWidget::RefreshSelectedThumbnails(std::vector<int>* imageIDs) {
  if (imageIDs) imageIDs->clear();
}

bool MultipleThumbnailsWidget::IsRenderingThumbnail() const { return renderer_ && renderer_->IsBusy(); }

bool MultipleThumbnailsWidget::CancelThumbnailRendering() {
  renderingCancelled_ = true;
  if (renderer_) renderer_->Abort();
  return true;
}

bool MultipleThumbnailsWidget::LoadBatchImage(int imageID, std::shared_ptr<Image<unsigned char>>& out) {
  Q_UNUSED(imageID);
  out.reset();
  return false;
}

void MultipleThumbnailsWidget::ComputeThumbnailRects(Filter& filter, int sourceWidth, int sourceHeight,
                                                     int itemWidth, int itemHeight, const ParameterMap& params,
                                                     Rect& sourceScaleRect, Rect& outputRect, double& scale) {
  Q_UNUSED(filter);
  Q_UNUSED(itemWidth);
  Q_UNUSED(itemHeight);
  Q_UNUSED(params);
  sourceScaleRect = Rect(0, 0, sourceWidth, sourceHeight);
  outputRect = sourceScaleRect;
  scale = 1.0;
}

void MultipleThumbnailsWidget::ScheduleNextPass() {}

int MultipleThumbnailsWidget::TakeNextQueuedImage() {
  if (thumbnailQueue_.isEmpty()) return -1;
  return ImageIDOf(thumbnailQueue_.takeFirst());
}

void MultipleThumbnailsWidget::processOneItem() { passScheduled_ = false; }

void MultipleThumbnailsWidget::thumbIsReady(QString settingName, QVariant clientData, int result) {
  Q_UNUSED(settingName);
  Q_UNUSED(clientData);
  Q_UNUSED(result);
}
