// The final render of a list of images: one after the other, in list order,
// each at full resolution with its own settings and seed, each result handed
// to a render delegate that saves, uploads or only counts it.
//
// A call makes its own filter for the batch, so it never shares pipelines
// with the preview, and drops the pipeline data before every image. It runs
// on the GUI thread, whose events keep being processed while the stages run
// on the pool. Only a cancel ends a batch early; every other failure becomes
// a line of the delegate's error text. Both render operations return the
// result of the last image rendered, or -1 when none was.
//
// Everything goes through IHostAdapter, the one the process-wide
// GeneralFilter holds; without it nothing is called and the result is -1.
#pragma once

#include <QList>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "host/standalone/render_delegates.h"
#include "image/image_buffer.h"
#include "image/kw_result.h"
#include "image/stopwatch.h"
#include "params/parameter_map.h"

class Renderer : public QObject {
  Q_OBJECT

 public:
  // Receives each image's final render for the usage report. elapsedMs is
  // the render's own duration on a monotonic counter, so a change of the
  // time of day never makes it wrong or negative.
  using FinalRenderUsageHook =
      std::function<void(int result, int64_t elapsedMs,
                         const std::shared_ptr<KWImageBuffer>& source, const ParameterMap& parameters)>;

  explicit Renderer(QObject* parent = nullptr) : QObject(parent) {}

  // Reloads each source through the delegate, shrinks it when the delegate
  // asks for a maximum size (never enlarges it), renders into a new image
  // and gives that image to the delegate.
  KWResult RenderFileList(RenderDelegate* delegate, QList<int> imageIds);
  // The plug-in's variant: the render reads the source from the host adapter
  // and writes its result back through it.
  KWResult RenderHostFileList(RenderDelegate* delegate, QList<int> imageIds);

  // One image's render: its result, how long the render (not the load or
  // the shrinking) took, the loaded full-size source (none from the host
  // list) and its settings. Does nothing until a hook is installed; never
  // affects the render.
  static void AddFinalRenderUsageEntry(int result, int64_t elapsedMs,
                                       std::shared_ptr<KWImageBuffer> source, ParameterMap parameters);
  // GUI thread; an empty hook removes it.
  static void SetFinalRenderUsageHook(FinalRenderUsageHook hook);
  // The monotonic millisecond counter renders are timed on; null returns
  // to the steady clock. The program passes its clock service's, tests a
  // fake one. GUI thread, between renders.
  static void SetRenderTimeCounter(Stopwatch::Counter counterMs);
};
