// ThumbnailFactory: renders the preset browser's pictures in the background.
//
// One process-wide object. Clients (FactoryClient) ask for one preset's
// picture at a size in device pixels (DevicePixelSize of their logical size
// at InterfaceDevicePixelRatio) and set that ratio on the pictures they get,
// so these draw sharp at the logical size. They get the placeholder at once; the request waits
// in a queue, newest first, until the main window's preview is done and a
// worker (SingleThreadThumbRenderer, one per ideal thread) is idle. The
// worker renders the current image, reduced to the thumbnail size, with the
// preset read over a copy of the current parameters; the finished picture
// goes to the client's ReceiveThumbnail; a request that renders nothing
// goes to its ThumbnailFailed, so no client waits for it. Nothing is cached.
//
// Requests and results are matched by the client's serial number, never by
// its address, so a client made where a destroyed one lived gets nothing of
// its predecessor's. A client's destructor cancels its own requests.
//
// The host, the current parameters and the preset files come from the
// process-wide GeneralFilter and the preset source handed in; the main
// window's state and screen from the window-service seams; every timer from
// the clock service. GUI thread only, except inside the workers' runs.
// QtCore and QtGui; no widgets.
#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

#include "host/host_adapter.h"
#include "render/pipeline/render_context.h"

class ClockTimer;
class PresetSource;
class SingleThreadThumbRenderer;

class FactoryClient {
 public:
  // Registers with the factory, creating it when there is none.
  FactoryClient();
  // Cancels this client's queued and running requests and unregisters.
  virtual ~FactoryClient();
  FactoryClient(const FactoryClient&) = delete;
  FactoryClient& operator=(const FactoryClient&) = delete;

  // A finished picture of the preset this client asked for last.
  virtual void ReceiveThumbnail(QPixmap pixmap) = 0;
  // The request this client made last renders nothing (its job could not be
  // prepared, or its run failed or ran out of memory); the client keeps the
  // placeholder. Not called for cancelled or stopped requests.
  virtual void ThumbnailFailed() {}

  // Unique for the process's life; never reused.
  quint64 ClientSerial() const { return serial_; }

 private:
  const quint64 serial_;
};

struct ThumbnailRequest {
  QString settingName;
  quint64 clientSerial = 0;
  bool taken = false;  // handed to a worker
};

class ThumbnailFactory : public QObject, public ProgressAbortDelegate {
  Q_OBJECT

 public:
  // The process-wide factory, created on first use with one worker per
  // ideal thread.
  static ThumbnailFactory& Instance();
  // The factory if one exists; null otherwise. Never creates one.
  static ThumbnailFactory* Existing();
  // Replaces any factory by one sized for that ideal thread count (tests and
  // benchmarks; counts below 1 give one worker).
  static ThumbnailFactory& Recreate(int idealThreadCount);
  // Stops every worker, waiting for its run, and frees the factory with its
  // pixmaps. The application calls it before its QApplication ends.
  static void Destroy();

  // max(1, idealThreadCount).
  static int WorkerCountFor(int idealThreadCount);

  ~ThumbnailFactory() override;

  // Where preset keys are resolved (not owned; may be null, and then every
  // preset request fails and keeps its placeholder).
  void SetPresetSource(const PresetSource* presets) { presets_ = presets; }
  const PresetSource* CurrentPresetSource() const { return presets_; }

  // Queues a render of settingName for client (replacing its earlier
  // request) and returns the placeholder, rebuilt first when size is new.
  // Without a current image nothing is queued.
  QPixmap RequestThumbnail(FactoryClient* client, const QString& settingName, const QSize& size);
  // Reads the current image at size as the jobs' source and rebuilds the
  // placeholder from it (plain grey 192 without an image).
  void SetThumbnailSize(const QSize& size);
  QPixmap PlaceholderPixmap() const { return placeholder_; }
  // True while any worker renders.
  bool IsBusy() const;
  // Aborts the running jobs and stops starting new ones; results that come
  // in meanwhile are dropped. The queue is kept.
  void StopAll();
  // Runs again; the requests the stop left taken wait to run again.
  void Resume();
  // Forgets every request and runs again.
  void NewImage();

  // ProgressAbortDelegate: the stop flag.
  bool IsAborted() override { return stopped_; }
  void SetProgress(double, QString) override {}
  void SetImageProgress(int, int) override {}

  // The pieces below are public for the window's tests and the benchmark.
  const std::vector<SingleThreadThumbRenderer*>& Workers() const { return workers_; }
  const QList<ThumbnailRequest>& Queue() const { return queue_; }
  bool IsScheduled() const { return scheduled_; }
  QSize ThumbnailSize() const { return thumbnailSize_; }
  const std::shared_ptr<Image<unsigned char>>& SourceImage() const { return source_; }
  QPoint ScreenPosition() const { return screenPosition_; }

  // The top-left corner of the available area of the screen showing the
  // main window's corner; (0, 0) without a window or such a screen.
  void UpdateScreenPosition();
  // A job's own context: the host's rectangles, the thumbnail plane, a copy
  // of the source as input and a fresh output. Throws RenderException
  // without a source, std::bad_alloc when the images cannot be made.
  std::shared_ptr<RenderContext<unsigned char>> BuildJobContext();
  // The picture for the screen; RGB-like formats are corrected in place,
  // alpha, grey and CMYK through an ARGB buffer.
  static QPixmap MakeDisplayPixmap(IHostAdapter* host, Image<unsigned char>& image, const QPoint& displayPoint);
  // True for the formats MakeDisplayPixmap converts through ARGB.
  static bool TakesArgbPath(const PixelFormat& format);

 protected slots:
  void processQueue();
  void thumbIsReady(QString settingName, QVariant clientData, int result);

 private:
  explicit ThumbnailFactory(int idealThreadCount);
  friend class FactoryClient;

  void Register(FactoryClient* client);
  void Unregister(FactoryClient* client);
  void CancelClientRequests(quint64 clientSerial);
  // Removes the client's queued request of settingName; true when there was one.
  bool TakeRequest(quint64 clientSerial, const QString& settingName);
  // Marks waiting again every taken request that no busy worker runs; true
  // when there was one.
  bool ReleaseOrphanedRequests();
  // Tells the client of serial, if it still exists, that its request failed.
  void ReportFailure(quint64 clientSerial);
  // Arms the one queue timer unless a call is already pending.
  void Schedule(int delayMs);
  // Hands request to worker; false (the worker stays idle) when the job
  // cannot be prepared.
  bool StartJob(const ThumbnailRequest& request, SingleThreadThumbRenderer* worker);

  bool scheduled_ = false;
  QList<ThumbnailRequest> queue_;  // index 0 is the newest
  mutable QMutex queueMutex_;
  QSize thumbnailSize_{-1, -1};
  std::shared_ptr<Image<unsigned char>> source_;
  QPixmap placeholder_;
  QHash<quint64, FactoryClient*> clients_;
  bool stopped_ = false;
  QPoint screenPosition_;
  const PresetSource* presets_ = nullptr;
  std::unique_ptr<ClockTimer> queueTimer_;
  int previousPoolMaximum_ = 0;
  std::vector<SingleThreadThumbRenderer*> workers_;  // Qt children, deleted first
};
