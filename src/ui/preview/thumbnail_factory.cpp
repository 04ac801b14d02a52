/*
 * Keeps a list of thumbnail requests and feeds it to a fixed set of workers. RequestThumbnail puts
 * an entry in queue_ and arms a single-shot timer; processQueue marks entries taken as it starts
 * their jobs, and thumbIsReady removes the entry when its result arrives, delivers the picture and
 * arms the timer again. An entry therefore stays queued during its run, and a result whose entry
 * is gone is dropped. Jobs render from source_, which SetThumbnailSize reads along with the
 * placeholder, so a usable size must be set before a job can be built.
 */
#include "ui/preview/thumbnail_factory.h"

#include <QColor>
#include <QImage>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>

#include "filter/general_filter.h"
#include "image/debug_output.h"
#include "image/render_exception.h"
#include "params/parameter_map.h"
#include "ui/preview/single_thread_thumb_renderer.h"
#include "ui/services/clock.h"
#include "ui/services/main_window_info.h"
#include "ui/services/screen_info.h"

namespace {

using Image8 = Image<unsigned char>;

ThumbnailFactory* theFactory = nullptr;

// Counting starts at 1, which leaves 0 free as the "no client" value that SerialOf returns.
quint64 NextClientSerial() {
  static std::atomic<quint64> last{0};
  return ++last;
}

IHostAdapter* CurrentHost() {
  const GeneralFilter* general = GeneralFilter::Instance();
  return general ? general->GetHostAdapter() : nullptr;
}

// -1 stands for both "no host" and "no image", so a result other than -1 also tells the caller
// that host is not null.
int CurrentImageId(IHostAdapter* host) { return host ? host->GetCurrentImageID() : -1; }

QVariant ClientValue(quint64 serial) { return QVariant::fromValue<qulonglong>(serial); }

// 0 for a value that holds no serial: it matches no client.
quint64 SerialOf(const QVariant& value) {
  bool ok = false;
  const qulonglong serial = value.toULongLong(&ok);
  return ok ? serial : 0;
}

// Rounds halves upwards for negative values too: 2.5 gives 3 and -2.5 gives -2. A plain int cast
// would cut towards zero, and mask edges left of the origin can be negative.
int Rounded(double v) { return int(std::floor(v + 0.5)); }

}  // namespace

// ---- FactoryClient ------------------------------------------------------

FactoryClient::FactoryClient() : serial_(NextClientSerial()) { ThumbnailFactory::Instance().Register(this); }

FactoryClient::~FactoryClient() {
  // Never re-creates a factory the application has already destroyed.
  if (ThumbnailFactory* factory = ThumbnailFactory::Existing()) factory->Unregister(this);
}

// ---- Lifetime -----------------------------------------------------------

ThumbnailFactory& ThumbnailFactory::Instance() {
  if (!theFactory) theFactory = new ThumbnailFactory(QThread::idealThreadCount());
  return *theFactory;
}

ThumbnailFactory* ThumbnailFactory::Existing() { return theFactory; }

// The old factory must go first. Its destructor puts back the thread pool's maximum, which the new
// constructor then saves; in the other order the new factory would save the old one's worker count
// as the value to restore.
ThumbnailFactory& ThumbnailFactory::Recreate(int idealThreadCount) {
  Destroy();
  theFactory = new ThumbnailFactory(idealThreadCount);
  return *theFactory;
}

void ThumbnailFactory::Destroy() {
  ThumbnailFactory* factory = theFactory;
  // Cleared before the delete, so Existing() already answers null while the destructor runs and a
  // client destroyed meanwhile does not call into a half-destroyed factory.
  theFactory = nullptr;
  delete factory;
}

// A count of 0 or -1 gives one worker; with none, queued requests would wait forever.
int ThumbnailFactory::WorkerCountFor(int idealThreadCount) { return std::max(1, idealThreadCount); }

ThumbnailFactory::ThumbnailFactory(int idealThreadCount) {
  UpdateScreenPosition();
  const int count = WorkerCountFor(idealThreadCount);
  QThreadPool* pool = QThreadPool::globalInstance();
  // The pool is shared by the whole process, so its former limit is kept for the destructor to
  // restore.
  previousPoolMaximum_ = pool->maxThreadCount();
  pool->setMaxThreadCount(count);
  // One timer serves the whole queue. Going through it means a request returns its placeholder
  // before any job is prepared.
  queueTimer_ = CurrentClock().CreateTimer(this, IClock::Repeat::kSingleShot, [this] { processQueue(); });
  for (int i = 0; i < count; ++i) {
    auto* worker = new SingleThreadThumbRenderer(this);
    // The worker already brings its result to this thread.
    connect(worker, &SingleThreadThumbRenderer::finished, this, &ThumbnailFactory::thumbIsReady);
    workers_.push_back(worker);
  }
}

ThumbnailFactory::~ThumbnailFactory() {
  // All stop at once; each destructor then waits for its own run only, and
  // before the pixmaps, the source and the queue go.
  for (SingleThreadThumbRenderer* worker : workers_) worker->Abort();
  // Abort has been asked of all workers by now, so the waits overlap and the total is close to the
  // slowest run rather than the sum of them.
  for (SingleThreadThumbRenderer* worker : workers_) delete worker;
  workers_.clear();
  queueTimer_.reset();
  QThreadPool::globalInstance()->setMaxThreadCount(previousPoolMaximum_);
}

// ---- Clients and requests ------------------------------------------------

void ThumbnailFactory::Register(FactoryClient* client) { clients_.insert(client->ClientSerial(), client); }

// The requests are cancelled before the entry in clients_ goes; a result still on its way then
// finds neither a request nor a client.
void ThumbnailFactory::Unregister(FactoryClient* client) {
  CancelClientRequests(client->ClientSerial());
  clients_.remove(client->ClientSerial());
}

QPixmap ThumbnailFactory::RequestThumbnail(FactoryClient* client, const QString& settingName,
                                           const QSize& size) {
  // The size belongs to the factory, not to the request: jobs that start later use the new source,
  // including those queued earlier by other clients. An unchanged size skips the read from the
  // host.
  if (size != thumbnailSize_) SetThumbnailSize(size);
  if (!client || CurrentImageId(CurrentHost()) == -1) return placeholder_;
  // A client from before the factory was re-created joins this one.
  Register(client);
  // Must come before the prepend, or it would remove the new request as well. It keeps a client at
  // one queued request at most.
  CancelClientRequests(client->ClientSerial());
  {
    QMutexLocker lock(&queueMutex_);
    // The front of the list is the newest, and processQueue walks from the front, so what was
    // asked for last is rendered first.
    queue_.prepend(ThumbnailRequest{settingName, client->ClientSerial(), false});
  }
  Schedule(0);
  return placeholder_;
}

// Both halves are needed: Abort ends the run early, and removing the entry makes TakeRequest fail
// for a result that was already finished.
void ThumbnailFactory::CancelClientRequests(quint64 clientSerial) {
  for (SingleThreadThumbRenderer* worker : workers_)
    if (worker->IsBusy() && SerialOf(worker->ClientData()) == clientSerial) worker->Abort();
  QMutexLocker lock(&queueMutex_);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                              [clientSerial](const ThumbnailRequest& r) { return r.clientSerial == clientSerial; }),
               queue_.end());
}

bool ThumbnailFactory::IsBusy() const {
  return std::any_of(workers_.begin(), workers_.end(), [](const SingleThreadThumbRenderer* w) { return w->IsBusy(); });
}

void ThumbnailFactory::StopAll() {
  for (SingleThreadThumbRenderer* worker : workers_)
    if (worker->IsBusy()) worker->Abort();
  // The same flag is what IsAborted() reports to whoever holds this object as its abort delegate.
  stopped_ = true;
  // The stopped timer will not call processQueue, which normally clears this flag. Left set, it
  // would make each later Schedule return without arming anything.
  scheduled_ = false;
  queueTimer_->Stop();
}

void ThumbnailFactory::Resume() {
  stopped_ = false;
  // Their aborted runs delivered nothing; left taken they would never run.
  if (ReleaseOrphanedRequests()) Schedule(0);
}

// A taken entry counts as running while a busy worker has both its serial and its setting name.
// Client 7's taken "Soft" is released if the worker busy for client 7 is rendering "Sharp". An
// entry whose aborted worker is still busy stays taken until that worker reports and thumbIsReady
// calls this again.
bool ThumbnailFactory::ReleaseOrphanedRequests() {
  bool released = false;
  for (ThumbnailRequest& request : queue_) {
    if (!request.taken) continue;
    const bool running = std::any_of(workers_.begin(), workers_.end(), [&request](SingleThreadThumbRenderer* w) {
      return w->IsBusy() && SerialOf(w->ClientData()) == request.clientSerial && w->SettingName() == request.settingName;
    });
    if (!running) {
      request.taken = false;
      released = true;
    }
  }
  return released;
}

void ThumbnailFactory::NewImage() {
  {
    QMutexLocker lock(&queueMutex_);
    // Running jobs are not aborted here; with their entries gone, TakeRequest refuses their
    // results.
    queue_.clear();
  }
  stopped_ = false;
}

// ---- Scheduling ---------------------------------------------------------

void ThumbnailFactory::Schedule(int delayMs) {
  // A pending call keeps its own delay: Schedule(0) during the 100 ms wait for the preview does
  // not shorten it.
  if (scheduled_) return;
  scheduled_ = true;
  queueTimer_->Start(delayMs);
}

void ThumbnailFactory::processQueue() {
  // Cleared first, so that the Schedule(100) below can arm the timer again.
  scheduled_ = false;
  if (stopped_) return;
  // The preview goes first; without a main window nothing is waited for.
  const MainWindowState window = CurrentMainWindowInfo().State();
  if (!window.exists) return;
  if (!window.previewDone) {
    // Polls: the queue is looked at again every 100 ms until the preview is done.
    Schedule(100);
    return;
  }

  std::vector<SingleThreadThumbRenderer*> idle;
  for (SingleThreadThumbRenderer* worker : workers_)
    if (!worker->IsBusy()) idle.push_back(worker);
  // No new call is armed here, because thumbIsReady schedules one when a worker finishes.
  if (idle.empty()) return;
  {
    QMutexLocker lock(&queueMutex_);
    if (queue_.isEmpty()) return;
  }
  // Newest first; the newest goes to the last idle worker.
  std::vector<quint64> failed;
  // The index moves past taken and started entries but stays put after a removal, since the next
  // entry slides into its place. With A waiting, B taken, C waiting and idle workers W1 and W2, A
  // goes to W2 and C to W1. A failed start keeps its worker in idle for the next entry.
  for (int i = 0; i < queue_.size() && !idle.empty();) {
    if (queue_[i].taken) {
      ++i;
      continue;
    }
    if (StartJob(queue_[i], idle.back())) {
      queue_[i].taken = true;
      idle.pop_back();
      ++i;
    } else {
      failed.push_back(queue_[i].clientSerial);
      queue_.removeAt(i);
    }
  }
  // After the loop: a client may ask again from its failure handler.
  for (quint64 serial : failed) ReportFailure(serial);
}

// Preparation errors end here as a logged false. processQueue then drops the request and tells its
// client, so one bad job does not hold up the others.
bool ThumbnailFactory::StartJob(const ThumbnailRequest& request, SingleThreadThumbRenderer* worker) {
  try {
    IHostAdapter* host = CurrentHost();
    std::shared_ptr<RenderContext<unsigned char>> context = BuildJobContext();
    GeneralFilter* general = GeneralFilter::Instance();
    const ParameterMap parameters = general ? general->CurrentParameters() : NewParameterMap();
    return worker->HandOver(request.settingName, ClientValue(request.clientSerial), CurrentImageId(host),
                            std::move(context), parameters, presets_, host);
  } catch (const std::bad_alloc&) {
    DebugOutput("ThumbnailFactory: out of memory preparing a thumbnail job");
  } catch (const std::exception& e) {
    DebugOutputString(QByteArray("ThumbnailFactory: thumbnail job not prepared: ") + e.what());
  }
  return false;
}

void ThumbnailFactory::thumbIsReady(QString settingName, QVariant clientData, int result) {
  // Returns without touching the queue: the entry stays taken, and Resume finds it orphaned and
  // sets it waiting again.
  if (stopped_) return;
  auto* worker = qobject_cast<SingleThreadThumbRenderer*>(sender());
  const quint64 serial = SerialOf(clientData);
  const bool pictureDone = result == KWResult::kDone && worker && worker->Context() && worker->Context()->outputImage;
  // An aborted run was cancelled by its client or by a stop; any other end
  // without a picture is final and its client must stop waiting.
  if (pictureDone) {
    FactoryClient* client = clients_.value(serial, nullptr);
    // TakeRequest is evaluated first, so the entry goes even when the client no longer exists. It
    // also goes before ReceiveThumbnail, from which the client may queue a new request.
    if (TakeRequest(serial, settingName) && client) {
      const QPixmap picture = MakeDisplayPixmap(CurrentHost(), *worker->Context()->outputImage, QPoint(0, 0));
      client->ReceiveThumbnail(picture);
    }
  } else if (result != KWResult::kAborted) {
    if (TakeRequest(serial, settingName)) ReportFailure(serial);
  } else {
    // A stop's abort that ends after the resume.
    ReleaseOrphanedRequests();
  }
  // The worker that reported can take another job, so the waiting requests get their turn.
  Schedule(0);
}

// The name has to match as well as the serial: if client 7 asked for "Soft" and then "Sharp", a
// late "Soft" result must not use up the "Sharp" entry.
bool ThumbnailFactory::TakeRequest(quint64 clientSerial, const QString& settingName) {
  QMutexLocker lock(&queueMutex_);
  bool matched = false;
  for (int i = 0; i < queue_.size();) {
    if (queue_[i].clientSerial == clientSerial && queue_[i].settingName == settingName) {
      queue_.removeAt(i);
      matched = true;
    } else {
      ++i;
    }
  }
  return matched;
}

void ThumbnailFactory::ReportFailure(quint64 clientSerial) {
  if (FactoryClient* client = clients_.value(clientSerial, nullptr)) client->ThumbnailFailed();
}

// ---- Pictures -----------------------------------------------------------

void ThumbnailFactory::UpdateScreenPosition() {
  // Set first, so that the early returns below leave the origin and not the position of an earlier
  // screen.
  screenPosition_ = QPoint(0, 0);
  const MainWindowState window = CurrentMainWindowInfo().State();
  if (!window.exists) return;
  const IScreenInfo& screens = CurrentScreenInfo();
  const int index = screens.ScreenIndexAt(window.globalTopLeft);
  if (index < 0) return;
  screenPosition_ = screens.Screens().at(index).availableGeometry.topLeft();
}

void ThumbnailFactory::SetThumbnailSize(const QSize& size) {
  UpdateScreenPosition();
  thumbnailSize_ = size;
  const int w = size.width();
  const int h = size.height();
  IHostAdapter* host = CurrentHost();
  if (w <= 0 || h <= 0) {
    placeholder_ = QPixmap();
    return;
  }
  // Covers a missing host too, so the code below can use host without a check.
  if (CurrentImageId(host) == -1) {
    QImage grey(w, h, QImage::Format_RGB888);
    grey.fill(QColor(Qt::lightGray));
    placeholder_ = QPixmap::fromImage(grey);
    return;
  }
  const PixelFormat format = host->GetPixelFormat(nullptr);
  const Rect plane(0, 0, w, h);
  auto source = std::make_shared<Image8>(format, plane);
  // A failed read is not reported; the picture is then defined black.
  std::memset(source->buffer.pixels, 0, size_t(source->buffer.rowBytes) * size_t(h));
  host->ReadPyramidPixels(*source, Point{w, h}, true);
  // Assigned only after the image is made and read, so a failed allocation keeps the former
  // source. Jobs already running have their own copies and are not disturbed.
  source_ = source;
  if (TakesArgbPath(format)) {
    placeholder_ = MakeDisplayPixmap(host, *source_, screenPosition_);
  } else {
    // The in-place path would change the source's host colours.
    Image8 copy(format, plane);
    copy.CopyFrom(*source_);
    placeholder_ = MakeDisplayPixmap(host, copy, screenPosition_);
  }
}

bool ThumbnailFactory::TakesArgbPath(const PixelFormat& format) {
  return format.hasAlpha || format.colorModel == kColorModelCMYK || format.colorModel == kColorModelGray;
}

// Without a host the correction is skipped: the ARGB path then gives a transparent picture, the
// other one the raw pixels.
QPixmap ThumbnailFactory::MakeDisplayPixmap(IHostAdapter* host, Image8& image, const QPoint& displayPoint) {
  const int w = image.Width();
  const int h = image.Height();
  if (w <= 0 || h <= 0) return QPixmap();
  const Point point{displayPoint.x(), displayPoint.y()};
  if (TakesArgbPath(image.format)) {
    // Zeroed: a correction that writes nothing shows transparent, not garbage.
    std::vector<unsigned char> argb(size_t(w) * 4 * size_t(h), 0);
    if (host) host->ColorCorrectForDisplay(image, point, argb.data());
    // This QImage only borrows argb, which is freed on return; the copy() below gives the pixmap
    // pixels of its own.
    const QImage wrapped(argb.data(), w, h, 4 * w, QImage::Format_ARGB32);
    return QPixmap::fromImage(wrapped.copy());
  }
  if (host) host->ColorCorrectForDisplay(image, point, nullptr);
  // The row length is passed because Qt would otherwise assume rows padded to 4 bytes: 16 for a
  // width of 5, whose pixels take 15.
  const QImage wrapped(reinterpret_cast<const uchar*>(image.buffer.pixels), w, h, image.buffer.rowBytes,
                       QImage::Format_RGB888);
  return QPixmap::fromImage(wrapped.copy());
}

std::shared_ptr<RenderContext<unsigned char>> ThumbnailFactory::BuildJobContext() {
  IHostAdapter* host = CurrentHost();
  if (!host) throw RenderException("no host");
  if (!source_) throw RenderException("no thumbnail source");
  auto context = std::make_shared<RenderContext<unsigned char>>();
  context->filterRect = host->GetFilterRect();
  context->maskRect = host->GetMaskBounds();
  context->imageRect = host->GetImageBounds();
  context->filterRectCopy = host->GetFilterRect();
  context->renderRect = source_->GetRect();
  context->outputBounds = source_->GetRect();

  const Rect filter = host->GetFilterRect();
  // The width is the divisor of the scale below.
  if (filter.Width() <= 0) throw RenderException("empty filter rectangle");
  const double s = double(source_->Width()) / double(filter.Width());
  // The thumbnail's pixels start at the filter rectangle's corner.
  Rect mask = context->maskRect;
  mask.Offset(Point{-filter.left, -filter.top});
  // With a filter rectangle at left 100 and 4000 wide and a source 200 wide, s is 0.05. Mask edges
  // 300 and 2300 shift to 200 and 2200 and become 10 and 110.
  context->scaledMaskRect =
      Rect(Rounded(mask.left * s), Rounded(mask.top * s), Rounded(mask.right * s), Rounded(mask.bottom * s));

  // The source's own format: it is what the pixels were read in.
  context->inputImage = std::make_shared<Image8>(source_->format, source_->GetRect());
  // A copy, because source_ is shared by later jobs and by the placeholder.
  context->inputImage->CopyFrom(*source_, source_->GetRect());
  context->outputImage = std::make_shared<Image8>(source_->format, source_->GetRect());
  // The inverse of s: document pixels per thumbnail pixel, 20 for 4000 over 200.
  context->scale = 1.0 / s;
  context->maskFromTransparency = host->IsMaskFromTransparency();
  return context;
}
