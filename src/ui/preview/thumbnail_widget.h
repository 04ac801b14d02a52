// ThumbnailWidget: the navigator beside the preview. It shows the whole
// current image, rendered with the current effect parameters by a thumbnail
// worker of its own, and frames the part of the image the preview shows; a
// click or a drag recentres the preview on the point under the pointer.
//
// The filter window wires it: the preview scene's visible region to
// setCurrentRectangle, the scene's completion to PreviewRenderingDone, and
// viewRecentered to the view's recentring. It calls NewImage for every new
// or reloaded image, and IncomingPreviewRendering before it cancels running
// work; it replaces the image or closes only while IsRendering is false.
//
// The navigator renders again only when a preview completed and the
// parameters differ from those of its last rendering. A completion that
// arrives while its worker is busy is checked again when the job reports.
//
// Geometry: the work area and the pictures are in device pixels (the
// contents rectangle, one pixel narrower and lower, times the integer part
// of the interface's device pixel ratio, InterfaceDevicePixelRatio at each
// NewImage); the thumbnail box is the centred picture in
// logical pixels relative to the contents rectangle, its width and height
// one more than the picture's; the frame is in widget coordinates.
//
// GUI thread only; the worker runs on the global pool and reports queued.
// The one Widgets piece of the preview; its own library.
#pragma once

#include <QFrame>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/rect.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"

class IHostAdapter;
class QMouseEvent;
class QPaintEvent;
class SingleThreadThumbRenderer;

class ThumbnailWidget : public QFrame {
  Q_OBJECT

 public:
  // A frame of width x (int)(width * 0.75 + 0.5), fixed; no parent (the
  // window's layout takes it) and no worker until the first NewImage.
  ThumbnailWidget(IHostAdapter* host, int width);
  ~ThumbnailWidget() override;

  // The worker is busy with a job.
  bool IsRendering() const;

  // The grey behind and around the picture.
  static constexpr int kBackgroundGrey = 41;

  // What the navigator holds now, for the window's layout and for tests.
  bool HasImage() const { return hasImage_; }
  const Rect& WorkArea() const { return workArea_; }
  const Rect& ThumbnailRect() const { return thumbnailRect_; }
  // The source picture's rectangle in the work area (centred).
  Rect SourceRect() const { return source_ ? source_->GetRect() : Rect(); }
  const QRect& ThumbnailBox() const { return thumbnailBox_; }
  const QRectF& Frame() const { return frame_; }
  double DevicePixelRatioUsed() const { return ratio_; }
  // The composed picture after display correction; null before a NewImage.
  const QImage& DisplayImage() const { return displayImage_; }
  const std::shared_ptr<Image<unsigned char>>& SourcePicture() const { return source_; }
  const std::shared_ptr<Image<unsigned char>>& CurrentPicture() const { return current_; }
  const ParameterMap& LastParameters() const { return lastParameters_; }

 public slots:
  // Takes the host's current image: a new worker, a new source picture read
  // at the navigator's size, and the parameters forgotten so that the next
  // completed preview renders.
  void NewImage();
  // The preview finished a rendering: renders when the parameters changed.
  void PreviewRenderingDone();
  // A new preview rendering is coming: the running job is cancelled.
  void IncomingPreviewRendering();
  // The worker's finished(QString, QVariant, int), queued.
  void thumbIsReady(QString settingName, QVariant clientData, int result);
  // The visible region in document pixels, relative to the filter
  // rectangle's origin.
  void setCurrentRectangle(QRectF footprint);

 signals:
  // The point to centre the preview on, as fractions (0..1) of the image.
  void viewRecentered(double relativeX, double relativeY);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void TakeImage();
  void RebuildDisplayImage();
  std::shared_ptr<RenderContext<unsigned char>> BuildRenderContext();
  void Recenter(QMouseEvent* event);

  IHostAdapter* host_;
  bool pluginStart_ = false;
  bool hasImage_ = false;
  double ratio_ = 1.0;
  Rect workArea_;
  Rect documentRect_;
  Rect thumbnailRect_;
  std::shared_ptr<Image<unsigned char>> source_;
  std::shared_ptr<Image<unsigned char>> current_;
  std::shared_ptr<Image<unsigned char>> display_;
  // The display image wraps display_ (RGB) or argb_ (alpha, grey, CMYK).
  std::vector<unsigned char> argb_;
  QImage displayImage_;
  QRect thumbnailBox_;
  QRectF frame_;
  double lastX_ = -1.0;
  double lastY_ = -1.0;
  ParameterMap lastParameters_;
  // A preview completed while the worker was busy.
  bool completionNoted_ = false;
  std::unique_ptr<SingleThreadThumbRenderer> worker_;
};
