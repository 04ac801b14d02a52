// Preview: the graphics scene of the filter window's live preview. It owns
// the two-pass renderer and paints everything itself, in viewport pixels:
// the background, the rendered (or original) picture placed by the
// renderer, its soft shadow, the split view, the caption with the image
// title and the progress bar of slow passes. The in-preview controls are the
// only items; they are drawn between the background and the foreground.
//
// The window drives it through RunFilterStep1 (the quick pass, about 10 ms
// after a change) and RunFilterStep2 (about 500 ms after it); the view sets
// its zoom and reports geometry changes. A step that comes before the
// renderer was set up for the current geometry waits, without a timer, for
// the next paint that sets it up.
//
// Nothing blocks inside a paint: a failure is shown in a box posted to the
// event loop, one box per failure, through the prompt service, and until a
// parameter or the geometry changes the failed preview is not painted
// again. Time goes through the clock service. GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsScene>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

#include "params/parameter_map.h"
#include "ui/preview/preview_error.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/shadow_sprite.h"
#include "ui/preview/split_mode.h"

class ClockTimer;
class IHostAdapter;
class QPainter;

class Preview : public QGraphicsScene {
  Q_OBJECT

 public:
  // The grey behind and around the picture unless the user chose another.
  static constexpr int kDefaultBackgroundGrey = 140;

  // renderer null: the program's tile renderer. The background colour is
  // read from "FilterDialog/PreviewBackground".
  Preview(QObject* parent, IHostAdapter* host, std::unique_ptr<PreviewRenderer> renderer = nullptr);
  ~Preview() override;

  // The view's zoom in device pixels per image pixel; false when the stored
  // zoom did not change (nothing is then emitted).
  bool SetZoom(double viewZoom);
  // A new or reloaded image: scene rectangle, caption, set-up to be redone.
  void RefreshImageInfo();
  QColor BackgroundColor() const { return backgroundColor; }

  // Scene-to-viewport scale; 0 until the view set it.
  double Zoom() const { return zoom; }
  // The caption's pixel height, 0 without a caption (the view's fit leaves
  // room for it).
  int CaptionHeight() const { return captionSize.height() > 0 ? captionSize.height() : 0; }
  QSize CaptionSize() const { return captionSize; }
  const QString& Caption() const { return caption; }
  SPLITMODE SplitMode() const { return splitMode; }
  // Either tile of the renderer still has a job running.
  bool AnyTileBusy() const;
  PreviewRenderer& Renderer() { return *renderer; }

  // State the window and the tests read.
  bool IsSetUpDone() const { return setUpDone; }
  bool IsErrorShowing() const { return errorShowing; }
  bool LastRenderFailed() const { return lastRenderFailed; }
  bool IsProgressBarShown() const { return progressBarShown; }
  bool IsStepPending() const { return stepPending || step2Pending; }
  QPoint ImageOffset() const { return imageOffset; }
  double ProgressShown() const { return progress; }

 signals:
  // The visible part of the image in filter-rectangle pixels (navigator).
  void CurrentRectangleChanged(QRectF Footprint);
  void CurrentZoomChanged(double newZoom);
  void forcePipelineRerun();
  void PreviewProcessingDone();

 public slots:
  // The view moved or resized; the next paint sets the renderer up again.
  void GeometryHasChanged();
  void RunFilterStep1();
  void RunFilterStep2();
  void abortRendering();
  void setSplitMode(SPLITMODE newMode);
  // Posts the box to the event loop; a failure while one is due or open is
  // dropped.
  void showError(PreviewErrorException e);
  void setShowOriginal(bool Original);
  bool isShowOriginal() { return showOriginal; }
  void allDone();
  void forwardRerunRequest();
  void updateProgress();
  // Stored as "#rrggbb" under "FilterDialog/PreviewBackground".
  void setBackgroundColor(QColor color);

 protected:
  void drawBackground(QPainter* painter, const QRectF& exposed) override;
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  bool HasImage() const;
  QSize OutputSize() const;
  QSize ViewportSize() const;
  // Steps 5 to 13 of a paint; throws what the renderer throws.
  void PaintPreview(QPainter* painter, const QRectF& exposed, bool newGeometry);
  void DrawSplit(QPainter* painter, const QPixmap& original, int x, int y, const QBrush* transparency);
  void DrawCaption(QPainter* painter, const QSize& viewport, int bottom);
  void DrawShadowFrame(QPainter* painter, int x, int y, int w, int h);
  // The steps that waited for a set-up, posted once the set-up is done.
  void PostPendingSteps();
  void Fail(const PreviewErrorException& error);
  void ReportFailure(std::exception_ptr failure);

  IHostAdapter* host;
  double zoom = 0.0;
  bool geometryChanged = true;
  bool showOriginal = false;
  std::unique_ptr<PreviewRenderer> renderer;
  QPoint imageOffset;
  bool setUpDone = false;
  SPLITMODE splitMode = NO_SPLIT;
  bool errorShowing = false;
  bool lastRenderFailed = false;
  ParameterMap lastPaintedParameters;
  double progress = 0.0;
  QFont captionFont;
  QSize captionSize{-1, -1};
  QString caption;
  bool painting = false;
  // Steps that came before the set-up: the quick one, and the full one
  // after it. The next paint that sets the renderer up posts them.
  bool stepPending = false;
  bool step2Pending = false;
  // Repaints while a slow pass runs; started by the full step.
  std::unique_ptr<ClockTimer> progressTimer;
  // The repaint that removes the bar after a slow pass.
  std::unique_ptr<ClockTimer> barRemoval;
  // The repaint 100 ms after a quick step.
  std::unique_ptr<ClockTimer> stepRepaint;
  bool progressBarShown = false;
  ShadowPieces shadow;
  QColor backgroundColor{kDefaultBackgroundGrey, kDefaultBackgroundGrey, kDefaultBackgroundGrey};
  PreviewErrorReporter reporter;
};
