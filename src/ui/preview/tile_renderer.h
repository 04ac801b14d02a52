// TileRenderer: the progressive preview. After every change it renders a
// quick picture at a third of the displayed size, then the full one, and it
// chooses which picture the preview scene shows meanwhile.
//
// It owns a quick and a full preview tile and lets only one of them render
// at a time: a start waits until both are idle, polling on clock timers
// (20 ms for the quick start, 5 ms for the full one), so the GUI thread
// never waits for a job. Everything here runs on the GUI thread; every
// timer and stopwatch goes through the clock service.
//
// Step1 throws what a failed source read or start throws and leaves the
// report to its caller; the timer slots, which nobody calls, report such
// failures themselves through renderingError (-108 for memory, -1 for a
// failed render) and drop aborts.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <memory>

#include "image/stopwatch.h"
#include "ui/preview/preview_error.h"
#include "ui/preview/preview_tile.h"

class ClockTimer;

// The whole output image at zoom, at least one pixel each way.
QSize ScaledImageSize(double zoom);

class TileRenderer : public QObject {
  Q_OBJECT

 public:
  TileRenderer();
  ~TileRenderer() override;
  TileRenderer(const TileRenderer&) = delete;
  TileRenderer& operator=(const TileRenderer&) = delete;

  // The user-interface scale for both tiles; InterfaceDevicePixelRatio()
  // at construction, set again when it changes (a window moved to another
  // screen, high DPI toggled). Set it before SetGeometry, which decides with
  // it whether the quick pass runs.
  void SetDevicePixelRatio(double ratio);
  double DevicePixelRatio() const { return fullResTile.DevicePixelRatio(); }

  // The view moved or resized: the visible part of the scene, the scene's
  // and the viewport's rectangles and the zoom. Cancels both tiles; offset
  // receives where the pixmaps go in the viewport.
  void SetGeometry(QPoint& offset, const QRectF& exposedRect, const QRectF& sceneRect, const QRectF& viewportRect,
                   double zoom);

  // The picture to show: the full result, else the quick result, else an
  // unprocessed one. where is the picture's top-left corner on the screen.
  QPixmap* CurrentPixmap(QPoint where);
  // The unprocessed picture for the split view.
  QPixmap* SplitSourcePixmap(QPoint where);
  // The unprocessed picture at full resolution.
  QPixmap* FullSourcePixmap(QPoint where);

  // The full render is running and has taken more than a second.
  bool IsSlow() const;
  // 0..1 of the running full render; 0 while it is idle.
  double Progress() const;
  // Cancels both tiles and any start still waiting, and stops and resets
  // both stopwatches.
  void AbortRendering();

  bool IsProgressive() const { return progressive; }
  bool IsLowResPending() const { return lowResPending; }
  PreviewTile& LowResTile() { return lowResTile; }
  PreviewTile& FullResTile() { return fullResTile; }

 signals:
  // The preview must repaint.
  void newPixmapAvailable();
  void renderingError(PreviewErrorException error);
  void FullResCompleted();
  void forcePipelineRerun();

 public slots:
  // The quick step after a change: starts the quick pass (or, without it,
  // the full one) once both tiles are idle.
  void Step1();
  // The full step: the full pass follows the quick one by itself.
  void Step2() {}
  void processError(PreviewErrorException error) { emit renderingError(error); }
  void forwardRerunRequest() { emit forcePipelineRerun(); }

 private slots:
  void ProcessLowRes();
  void ProcessFullRes();
  void LowResProcessingDone();
  void FullResProcessingDone();

 private:
  bool EitherTileBusy() const { return lowResTile.IsBusy() || fullResTile.IsBusy(); }
  void StartLowRes();
  void StartFullRes();
  // A failure that left a refresh or a start in a timer slot.
  void ReportFailure(std::exception_ptr failure);

  bool progressive = false;
  bool lowResPending = false;
  PreviewTile lowResTile;
  PreviewTile fullResTile;
  Stopwatch lowResWatch;
  Stopwatch fullResWatch;
  // Repeating 5 ms retry of the full start.
  std::unique_ptr<ClockTimer> fullResTimer;
  // The 20 ms retry of a waiting quick start, and the full start that
  // follows a quick result; single shots a new change can call off.
  std::unique_ptr<ClockTimer> lowResRetry_;
  std::unique_ptr<ClockTimer> fullResStart_;
};
