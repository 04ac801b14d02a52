// PreviewTile: the effect over the visible part of the current image at one
// resolution, turned into pixmaps for the preview scene.
//
// A tile copies the GeneralFilter's current parameters, reads its source
// from the host adapter and runs the stages of the filter's 8-bit pipeline
// one after the other, whatever the document's depth. Each stage's tasks run
// as one map-reduce job on the global pool; the next stage starts from the
// job watcher's finished() on the GUI thread. Everything here except the
// tasks runs on the GUI thread, and nothing a running task reads changes
// while IsBusy() is true: Start refuses then.
//
// A render whose geometry or source moved on between stages is dropped with
// forcePipelineRerun; at completion it is dropped silently. Failures of the
// stage jobs and of their set-up arrive once per render as renderingError
// (-1, or -108 for memory); aborts are never reported. RefreshSource and
// Start throw (std::bad_alloc, RenderException, RenderAbortException) and
// leave the reporting to their caller, through PreviewFailureCode and
// ReportFailure.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <exception>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/image_buffer.h"
#include "image/kw_result.h"
#include "image/pixel_format.h"
#include "image/rect.h"
#include "params/parameter_map.h"
#include "params/process_task.h"
#include "render/pipeline/render_context.h"
#include "render/pipeline/render_pipeline.h"
#include "render/pipeline/render_stage.h"
#include "ui/preview/preview_error.h"

class IHostAdapter;

// The holder of every image of a tile. An empty rect releases the image; an
// image of rect's size is moved onto rect, keeping its pixels and its format
// (format is not consulted then); otherwise a new owning image of format
// over rect.
void EnsureImage(std::shared_ptr<Image<unsigned char>>& holder, const PixelFormat& format, const Rect& rect);

// What the preview shows for a failure that left a refresh, a start or a
// stage set-up: -108 for std::bad_alloc, -1 for a RenderException other than
// an abort, 0 (nothing to show) for an abort or anything else.
int PreviewFailureCode(std::exception_ptr failure);

class PreviewTile : public QObject {
  Q_OBJECT

 public:
  // reduction divides the displayed size (3 for the quick tile, 1 for the
  // full one); resampleFilter scales the tile's pixels to the display.
  PreviewTile(double reduction, int resampleFilter, QObject* parent = nullptr);
  ~PreviewTile() override;
  PreviewTile(const PreviewTile&) = delete;
  PreviewTile& operator=(const PreviewTile&) = delete;

  // The user-interface scale; 1 until set. Above 1 it counts as high DPI.
  void SetDevicePixelRatio(double ratio) { devicePixelRatio_ = ratio > 0.0 ? ratio : 1.0; }
  double DevicePixelRatio() const { return devicePixelRatio_; }
  // The device pixel ratio the pixmaps carry, so they draw at their logical
  // size: the integer part of the ratio while the tile renders in device
  // pixels (zoom <= 1 / ratio), else 1.
  double PixmapRatio() const { return pixmapRatio_; }

  // The visible part in image coordinates and in display pixels of the
  // scaled picture, the scaled picture's size and the zoom. Marks the source
  // dirty and the result pending and cancels a running job.
  void SetGeometry(const QRectF& sceneRect, const QRectF& deviceRect, const QSize& scaledSize, double zoom);
  // Reads the source again when it is dirty; false when nothing was to be
  // done, true also when the read was skipped inside another host read.
  bool RefreshSource();
  // Starts a render with the current parameters; false, with the running
  // job cancelled, while the tile is busy. Throws on a failed mask read.
  bool Start();
  // 0 when a running render was cancelled; 1, changing nothing, when idle.
  int Cancel();
  // A render is under way, or a cancelled job has not ended yet.
  bool IsBusy() const;
  // 0..1 over the stages of the running render.
  double Progress() const;

  // The last completed render at display size; null while it is pending.
  // where is the screen position handed to the display correction.
  QPixmap* ResultPixmap(QPoint where);
  // The unprocessed picture at display size, refreshing a dirty source
  // first (a failed refresh keeps the old source); null without a source.
  QPixmap* SourcePixmap(QPoint where);

  bool IsResultPending() const { return resultPending_; }
  // The shown result must give way (to a newer quick picture).
  void SetResultPending() { resultPending_ = true; }
  bool IsSourceDirty() const { return sourceDirty_; }

  // Emits renderingError for a failure's code unless it is 0 or a failure
  // was already reported since the last start; returns the code.
  int ReportFailure(std::exception_ptr failure);
  int ReportFailure(int code);

  double Reduction() const { return reduction_; }
  double Zoom() const { return zoom_; }
  int Generation() const { return generation_; }
  const Rect& TileRect() const { return tileRect_; }
  const Rect& DisplayRect() const { return displayRect_; }
  const Rect& RenderRegion() const { return renderRegion_; }
  const Rect& VisibleRect() const { return visibleRect_; }
  const QRectF& DeviceRect() const { return deviceRect_; }
  const QRectF& PixmapRect() const { return pixmapRectF_; }
  const QSize& ScaledSize() const { return scaledSize_; }
  const std::shared_ptr<Image<unsigned char>>& Composite() const { return composite_; }
  const std::shared_ptr<Image<unsigned char>>& Source() const { return source_; }
  // The context of the last start (read it only while the tile is idle).
  const RenderContext<unsigned char>& Context() const { return context_; }

 signals:
  // A render completed for the current geometry; ResultPixmap shows it.
  void processDone();
  // A render failed: code -1 general, -108 out of memory.
  void renderingError(PreviewErrorException error);
  // The render had to be dropped; the owner must start it again.
  void forcePipelineRerun();

 public slots:
  // Starts the next stage, or finishes the render after the last one.
  void advanceStage();
  void OnFutureCanceled();

 private:
  void RunStage(RenderStage<unsigned char>& stage);
  void Complete();
  void StopAfterFailure();
  void CancelJob();
  QPixmap BuildPixmap(const Image<unsigned char>& image, const Rect& area, QPoint where);
  void ColorCorrect(IHostAdapter& host, QPoint where, unsigned char* argb);
  void ColorCorrectInPieces(IHostAdapter& host, QPoint where, unsigned char* argb);

  std::shared_ptr<Image<unsigned char>> composite_;
  QPixmap resultPixmap_;
  QPixmap sourcePixmap_;
  const double reduction_;
  const int resampleFilter_;
  Rect tileRect_;
  Rect displayRect_;
  Rect renderRegion_;
  std::shared_ptr<Image<unsigned char>> displayImage_;
  PreviewRenderAbortTester abortTester_;
  QFuture<KWResult> future_;
  QFutureWatcher<KWResult> watcher_;
  TaskList<unsigned char> tasks_;
  StageList<unsigned char>::iterator nextStage_;
  StageList<unsigned char> stages_;
  RenderContext<unsigned char> context_;
  ParameterMap parameterCopy_;
  std::shared_ptr<Image<unsigned char>> stageInput_;
  std::shared_ptr<Image<unsigned char>> stageOutput_;
  std::shared_ptr<KWImageBuffer> maskBuffer_;
  std::shared_ptr<SingleChannelImage<unsigned char>> fullMask_;
  std::shared_ptr<SingleChannelImage<unsigned char>> scaledMask_;
  int maskImageId_ = -1;
  double totalWeight_ = 0.0;
  double doneWeight_ = 0.0;
  double stageWeight_ = 0.0;
  QRectF pixmapRectF_;
  QRectF sceneRect_;
  QRectF deviceRect_;
  QSize scaledSize_;
  double zoom_ = 0.0;
  double devicePixelRatio_ = 1.0;
  double pixmapRatio_ = 1.0;
  bool sourceDirty_ = false;
  bool resultPending_ = false;
  bool busy_ = false;
  bool errorReported_ = false;
  // The render was cancelled; its next boundary only stops it.
  bool canceled_ = false;
  // A stage job was started and its result is still to be read.
  bool jobPending_ = false;
  std::shared_ptr<Image<unsigned char>> source_;
  Rect visibleRect_;
  int generation_ = 1;
  int startedGeneration_ = 0;
};
