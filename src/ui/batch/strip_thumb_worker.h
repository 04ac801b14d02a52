// StripThumbWorker: the one worker the batch strip hands its thumbnail jobs
// to. A job has two halves, both off the GUI thread: the source step reads
// an image that has no fitting cached source and reduces it to thumbnail
// size; the render paints the reduced source. The strip owns the busy flag:
// it raises it with the job's first half and clears it when the job's last
// report has reached it, so no second job starts while a result is still
// on its way.
//
// The real worker runs the source step as a task of the global pool and the
// render through a SingleThreadThumbRenderer; tests install a scripted one
// through SetStripThumbWorkerFactory. GUI thread, except inside the steps.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

#include "image/image.h"
#include "image/pixel_format.h"
#include "image/rect.h"
#include "render/pipeline/render_context.h"

// What the source step hands back.
struct StripThumbSource {
  // The abort flag was up during the step (a picture read before it was
  // raised may still come): the job is tried again later.
  bool aborted = false;
  // Without a picture: why the read failed, for the adapter to tell the
  // user; empty when it has done so already.
  QString failure;
  // The image reduced to sourceScaleRect; null when it could not be read.
  std::shared_ptr<Image<unsigned char>> picture;
  PixelFormat format;
  Rect imageBounds;
  Rect sourceScaleRect;
  Rect outputRect;
  double scale = 0.0;
};

// Polls the abort flag; runs once on whatever thread the worker chooses.
using StripSourceStep = std::function<StripThumbSource(const std::atomic<bool>& aborted)>;

class StripThumbWorker : public QObject {
  Q_OBJECT

 public:
  ~StripThumbWorker() override = default;

  // Runs step off the GUI thread and raises the busy flag; sourceReady
  // follows on the GUI thread.
  virtual void StartSource(int imageID, StripSourceStep step) = 0;
  // The result of the last source step, once sourceReady came.
  StripThumbSource TakeSource() { return std::move(source_); }
  // Starts rendering context (its parameters already set) for imageID and
  // raises the busy flag; false, with nothing started, when it cannot.
  virtual bool Start(int imageID, std::shared_ptr<RenderContext<unsigned char>> context) = 0;
  // The running half ends soon: the source step reports aborted, the
  // render result 1.
  virtual void Abort() = 0;
  // The context of the last render started.
  virtual std::shared_ptr<RenderContext<unsigned char>> Context() const = 0;

  bool IsBusy() const { return busy_; }
  void ClearBusy() { busy_ = false; }

 signals:
  void sourceReady();
  // Once per render, on the GUI thread: 0 done, 1 aborted, -1 failed, -108
  // out of memory. On 0 the context's output picture is complete.
  void finished(QString settingName, QVariant clientData, int result);

 protected:
  void SetBusy() { busy_ = true; }
  // Keeps source for TakeSource and emits sourceReady.
  void DeliverSource(StripThumbSource source) {
    source_ = std::move(source);
    emit sourceReady();
  }

 private:
  bool busy_ = false;
  StripThumbSource source_;
};

using StripThumbWorkerFactory = std::function<std::unique_ptr<StripThumbWorker>()>;

// A worker from the installed factory, else the real one. Its destructor
// waits until a running render has returned, whose result is then dropped;
// a source step still running keeps only its own data and reports nothing.
std::unique_ptr<StripThumbWorker> MakeStripThumbWorker();
// Installs factory for the strips made from now on (tests); an empty one
// returns to the real worker. Answers the factory installed before.
StripThumbWorkerFactory SetStripThumbWorkerFactory(StripThumbWorkerFactory factory);
