// SingleThreadThumbRenderer: renders one small picture of the current image
// with one set of effect parameters, every stage in turn, on the one pool
// thread it occupies. The work unit of every background picture: preset
// thumbnails, the navigator, the batch strip.
//
// It owns a filter object of its own, so its pipeline never shares stages or
// pipeline data with the preview or another worker, runs each stage as one
// task without a nested map-reduce, and always renders 8-bit.
//
// Everything a run reads is fixed at hand-over, on the GUI thread: the
// parameters (a copy; nothing reads the filter's map later), the preset's
// file (resolved through a PresetSource), the host and the image ID. The run
// reads that file with ReadPresetFile; the host only for the stages' source
// buffers, and only while the job's image is still the current one.
//
// Construction, hand-over, Abort, the result and destruction belong to the
// GUI thread; run() to a thread of QThreadPool::globalInstance().
// QtCore only; no widgets.
#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "image/render_exception.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_context.h"
#include "render/pipeline/render_pipeline.h"

class Filter;
class IHostAdapter;
class PresetSource;

class SingleThreadThumbRenderer : public QObject, public QRunnable, public AbortTester {
  Q_OBJECT

 public:
  // A QObject child of owner, with a filter of the process-wide filter's
  // kind (0 without one). Auto-delete is off: the owner reuses the worker.
  explicit SingleThreadThumbRenderer(QObject* owner);
  // Raises the abort flag and waits for this worker's own run to end; its
  // result is then dropped, never delivered.
  ~SingleThreadThumbRenderer() override;

  // The hand-over: fills the job, marks the worker busy and starts it on
  // the global pool at priority 0. False, with nothing changed, while busy
  // or without a context holding an input picture.
  // - parameters: the owner's copy of the parameters taken now (normally the
  //   filter's current ones); a parameter map the context already points to
  //   is copied instead, and the context keeps pointing to it, unchanged.
  // - settingName: a preset key; its file, found through presets now, is
  //   read over the parameters by the run. Empty: no preset.
  // - host: read for the stages' source buffers while its current image is
  //   imageId; may be null (the job's input picture is resampled instead).
  bool HandOver(const QString& settingName, const QVariant& clientData, int imageId,
                std::shared_ptr<RenderContext<unsigned char>> context, const ParameterMap& parameters,
                const PresetSource* presets, IHostAdapter* host);

  // Cancels the current job: its run ends with 1 at the next poll, even when
  // the pool has not started it yet. A cancel while idle is cleared by the
  // next hand-over.
  void Abort() { aborted.store(true); }
  bool IsAborted() override { return aborted.load() || closing.load(); }
  void ThrowIfAborted() override;

  // From hand-over until finished has been emitted.
  bool IsBusy() const { return busy; }
  const QString& SettingName() const { return settingName; }
  const QVariant& ClientData() const { return clientData; }
  int ImageId() const { return imageId; }
  const std::shared_ptr<RenderContext<unsigned char>>& Context() const { return context; }
  const std::shared_ptr<Filter>& OwnFilter() const { return ownFilter; }

  void run() override;

 signals:
  // Once per run, on the GUI thread, with the job's setting name, client
  // value and result (0 done, 1 aborted, -1 failed, -108 out of memory).
  // busy is already cleared; on 0 the context's output picture is complete.
  void finished(QString settingName, QVariant clientData, int result);

  // The run's end, from the pool thread to this worker's own thread.
  void runEnded(QString settingName, QVariant clientData, int result);

 private slots:
  void deliverResult(QString settingName, QVariant clientData, int result);

 private:
  // The job, on the pool thread; throws on every failure.
  void Render();
  // Every stage's one task over job.
  void RunStages(const StageList<unsigned char>& stages, RenderContext<unsigned char>& job);
  // The job rendered at factor times its size and reduced by area.
  void RunOversampled(const StageList<unsigned char>& stages, int factor);
  // Fills a buffer a stage's Prepare returned with the source at its size;
  // job's input picture when the host shows another image.
  void FillPreparedBuffer(KWImageBuffer& buffer, const RenderContext<unsigned char>& job);

  QString settingName;
  QVariant clientData;
  int imageId = -1;
  std::shared_ptr<Filter> ownFilter;
  std::shared_ptr<RenderContext<unsigned char>> context;
  // Fixed at hand-over; the run renders a copy with the preset read over it.
  ParameterMap jobParameters;
  bool presetWanted = false;
  QString presetPath;  // empty with presetWanted: the key named no file
  IHostAdapter* host = nullptr;

  std::atomic<bool> aborted{false};
  std::atomic<bool> closing{false};  // the destructor's cancel, never cleared
  bool busy = false;                 // GUI thread only

  // The destructor waits until no run is unfinished.
  std::mutex runLock;
  std::condition_variable runEndedCondition;
  // Runs handed over and not yet at their last touch of this object. A
  // count, not a flag: a new run may be handed over while the one before is
  // still on its way out, after its result went to the GUI thread.
  int unfinishedRuns = 0;
};
