// StripThumbWorker: the one worker the batch strip hands its thumbnail jobs
// to. The strip owns the busy flag: it raises it by starting a job and
// clears it when the job's finished has reached it, so no second job starts
// while a result is still on its way.
//
// The real worker runs a SingleThreadThumbRenderer on the global pool;
// tests install a scripted one through SetStripThumbWorkerFactory. GUI
// thread, except inside the real worker's run.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "render/pipeline/render_context.h"

class StripThumbWorker : public QObject {
  Q_OBJECT

 public:
  ~StripThumbWorker() override = default;

  // Starts rendering context (its parameters already set) for imageID and
  // raises the busy flag; false, with nothing started, when it cannot.
  virtual bool Start(int imageID, std::shared_ptr<RenderContext<unsigned char>> context) = 0;
  // The running job ends soon with result 1.
  virtual void Abort() = 0;
  // The context of the last job started.
  virtual std::shared_ptr<RenderContext<unsigned char>> Context() const = 0;

  bool IsBusy() const { return busy_; }
  void ClearBusy() { busy_ = false; }

 signals:
  // Once per job, on the GUI thread: 0 done, 1 aborted, -1 failed, -108 out
  // of memory. On 0 the context's output picture is complete.
  void finished(QString settingName, QVariant clientData, int result);

 protected:
  void SetBusy() { busy_ = true; }

 private:
  bool busy_ = false;
};

using StripThumbWorkerFactory = std::function<std::unique_ptr<StripThumbWorker>()>;

// A worker from the installed factory, else the real one. Its destructor
// waits until a running job has returned; its result is then dropped.
std::unique_ptr<StripThumbWorker> MakeStripThumbWorker();
// Installs factory for the strips made from now on (tests); an empty one
// returns to the real worker. Answers the factory installed before.
StripThumbWorkerFactory SetStripThumbWorkerFactory(StripThumbWorkerFactory factory);
