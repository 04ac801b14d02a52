// MultipleThumbnailsWidget: the batch strip, the row of opened images under
// the filter window's preview. Each item is one image of the host adapter
// (its ID under Qt::UserRole) with a framed thumbnail; the current item is
// the image the window edits, the selected items the ones OK saves.
//
// The definitions are split by concern:
// - multiple_thumbnails_widget.cpp: items, framed icons, the current row and
//   its scroll hint, selection, next and previous, removal, item sizes and
//   the soft scroll range;
// - multiple_thumbnails_widget_thumbs.cpp: the effect thumbnails, one job at
//   a time on the global pool while the window's preview is done;
// - multiple_thumbnails_widget_pointer.cpp: clicks, drag scrolling and
//   flicks, the height drag, keys, resizing and the context menu.
//
// The strip reaches the window only through the application's
// MainWindowShared() and the host only through the process-wide
// GeneralFilter's adapter. Time goes through the clock service. GUI thread.
#pragma once

#include <QCursor>
#include <QEasingCurve>
#include <QIcon>
#include <QImage>
#include <QItemSelectionModel>
#include <QList>
#include <QListWidget>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/rect.h"
#include "params/parameter_map.h"
#include "ui/batch/strip_flick.h"
#include "ui/batch/strip_thumb_worker.h"
#include "ui/preview/shadow_sprite.h"

struct BatchImageEntry;
class Filter;
class QPropertyAnimation;
class QScrollBar;

class MultipleThumbnailsWidget : public QListWidget {
  Q_OBJECT

 public:
  // itemSize: the framed icons' edge before the first resize; orientation 1
  // is one horizontal row, anything else wrapping rows that scroll down;
  // option has no effect. The window passes (window, 75, 0.0, 1, false, 0,
  // false).
  MultipleThumbnailsWidget(QWidget* parent, int itemSize, float spacingFactor, int orientation,
                           bool showNames, int option, bool wrapAround);
  ~MultipleThumbnailsWidget() override;

  // ---- Items, selection, navigation ----

  // Appends an item framed from image (the window's placeholder at first)
  // and queues its effect thumbnail. An image that does not fit the item
  // size gives the item no decoration.
  void AddImage(int imageID, const Image<unsigned char>& image, const QString& fileName,
                const QString& toolTip);
  void SelectAll(bool select);
  void SelectCurrentOnly();
  // The selected items' image IDs in the view's order.
  QList<int> SelectedImageIDs() const;
  // Makes row current and scrolls it into view; a row past the end does
  // nothing. emitSignal reports the change as image IDs.
  void SetCurrentImageRow(int row, QItemSelectionModel::SelectionFlags flags, bool emitSignal,
                          bool animate, bool force);
  // Kept for the window's call; the strip's look comes from the style sheet.
  void SetListStyleSheet(const QString& styleSheet);

  // The icon of image centred in a width x height pixmap with the soft
  // shadow round it, also for the selected mode. A null icon when the image
  // does not fit, its format has no Qt form, or memory runs out (which also
  // shows the out-of-memory box).
  QIcon MakeThumbnailIcon(const Image<unsigned char>& image, int width, int height);
  // Icon and grid sizes from a strip of width x height; nothing unless both
  // are above 0.
  void SetItemSizes(int width, int height);

  int MaximumItemSize() const { return maximumItemSize_; }
  int Orientation() const { return orientation_; }
  bool WrapsAround() const { return wrapAround_; }
  // The real scroll limits; the scroll bar's own range is the whole int
  // range so that a drag can pull past either end.
  int SoftScrollMinimum() const { return softScrollMinimum_; }
  int SoftScrollMaximum() const { return softScrollMaximum_; }
  QScrollBar* StripScrollBar() const { return scrollBar_; }
  QPropertyAnimation* ScrollAnimation() const { return scrollAnimation_.get(); }
  int AnimationDurationMs() const { return animationDurationMs_; }
  // The item of that image ID, or null.
  QListWidgetItem* ItemOfImage(int imageID) const;
  static int ImageIDOf(const QListWidgetItem* item);

  // ---- Effect thumbnails ----

  // Aborts the running job, queues every item again, schedules a pass.
  void RefreshAllThumbnails();
  // Queues the selected items (the running job goes on) and returns their
  // image IDs in imageIDs (may be null).
  void RefreshSelectedThumbnails(std::vector<int>* imageIDs);
  bool IsRenderingThumbnail() const;
  // Stops the passes until the window clears the flag, and aborts the job.
  bool CancelThumbnailRendering();
  // Cleared by the window when it takes over a new image.
  void SetRenderingCancelled(bool cancelled) { renderingCancelled_ = cancelled; }
  bool IsRenderingCancelled() const { return renderingCancelled_; }
  // The image read from the host as 8-bit; false when it cannot be.
  bool LoadBatchImage(int imageID, std::shared_ptr<Image<unsigned char>>& out);
  // Thumbnail geometry of a sourceWidth x sourceHeight picture for an item
  // of itemWidth x itemHeight: the size the source is reduced to, the
  // output rectangle and the scale between them.
  static void ComputeThumbnailRects(Filter& filter, int sourceWidth, int sourceHeight, int itemWidth,
                                    int itemHeight, const ParameterMap& params, Rect& sourceScaleRect,
                                    Rect& outputRect, double& scale);
  // A pass within 50 ms, when none is pending, the host renders thumbnails
  // (kind 1 or 2) and holds at least two images.
  void ScheduleNextPass();
  // The queued image nearest the current row (the earlier queued on a tie),
  // taken out of the queue; -1 for an empty queue.
  int TakeNextQueuedImage();
  const QList<QListWidgetItem*>& ThumbnailQueue() const { return thumbnailQueue_; }
  bool IsPassScheduled() const { return passScheduled_; }
  int RenderingImageID() const { return renderingImageID_; }

  // ---- Pointer, keys, size ----

  QSize sizeHint() const override;
  int heightForWidth(int width) const override;
  int PreferredHeight() const { return preferredHeight_; }

 public slots:
  void filesRemoved(QList<int> imageIDs);
  void GotoNextImage();
  void GotoPreviousImage();
  void OnRangeChanged(int minRange, int maxRange);
  void OnScrollAnimationFinished();
  void processOneItem();
  void thumbIsReady(QString settingName, QVariant clientData, int result);
  void ShowContextMenu(const QPoint& pos);

 signals:
  // Image IDs, not rows, of the previous and the new current item; (0, 0)
  // once the strip is empty.
  void CurrentItemChangedSignal(int p_OldIndex, int p_NewIndex);
  void MaximumItemSizeChanged(int p_NewMaximumItemSize);
  void removeSelected();
  // Declared for the window; the strip takes no drops and never emits it.
  void droppedData(QList<QUrl> urls);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The framed pixmap of MakeThumbnailIcon; throws std::bad_alloc.
  QPixmap FramedPixmap(const QImage& picture, int width, int height) const;
  // Position along the strip: x for orientation 1, else y.
  int AlongStrip(const QPoint& p) const { return orientation_ == 1 ? p.x() : p.y(); }
  int ScrollValue() const;
  void SetScrollValue(int value);
  int ClampedIntoSoftRange(int value) const;
  void RunScrollAnimation(int from, int to, int durationMs, QEasingCurve::Type easing);
  // Milliseconds since the last press (or construction), on the clock service.
  int PressClockMs() const;
  void RestartPressClock();
  // The release of a press that did not drag, at position with modifiers.
  void ClickAt(const QPoint& position, Qt::KeyboardModifiers modifiers);

  // Thumbnail rendering's part of construction and destruction.
  void SetUpThumbnailRendering();
  // The reduced source of the rendering image came back from the worker:
  // stored in the window's entry, then rendered.
  void TakeThumbnailSource();
  // Hands the render of imageID's cached source to the worker; false when
  // it cannot be prepared or started.
  bool StartThumbnailRender(int imageID, const BatchImageEntry& entry, const Rect& outputRect);
  // Ends the job of the rendering image so that it is rendered again on a
  // later pass.
  void RetryRenderingImage();
  // Aborts a running job and waits for its run to return before the
  // renderer, its context and its filter go.
  void ShutDownThumbnailRendering();
  // "BatchWidgetHeight", read at construction (at least 50) and written back.
  void ReadPreferredHeight();
  void WritePreferredHeight() const;

  int maximumItemSize_;
  QImage shadowSprite_;
  ShadowPieces shadowPieces_;
  Qt::MouseButtons pressedButtons_ = Qt::NoButton;
  float spacingFactor_;
  int orientation_;
  bool showNames_;
  QList<QListWidgetItem*> thumbnailQueue_;
  bool wrapAround_;
  bool dragging_ = false;
  QPoint pressPosition_;
  int pressScrollValue_ = 0;
  QScrollBar* scrollBar_ = nullptr;  // not owned
  std::shared_ptr<QPropertyAnimation> scrollAnimation_;
  int64_t pressClockStartMs_ = 0;
  int softScrollMinimum_ = 0;
  int softScrollMaximum_ = 0;
  int animationDurationMs_ = 500;
  std::vector<StripDragSample> dragSamples_;  // times on the press clock
  QCursor savedCursor_;
  QPoint heightDragStart_;  // global; (0, 0): no height drag
  QPoint heightDragOriginPosition_;
  int heightDragOriginHeight_ = 0;
  int sizeHintWidth_ = 200;
  int preferredHeight_ = 0;
  std::unique_ptr<StripThumbWorker> renderer_;
  bool passScheduled_ = false;
  std::shared_ptr<Filter> filter_;
  int renderingImageID_ = -1;
  std::unique_ptr<ParameterMap> renderingParameters_;
  bool renderingCancelled_ = false;
};
