#include "ui/batch/strip_thumb_worker.h"

#include <QMetaObject>
#include <QRunnable>
#include <QThreadPool>
#include <mutex>
#include <new>
#include <utility>

#include "ui/preview/single_thread_thumb_renderer.h"

namespace {

class PoolStripThumbWorker;

// Where a source step posts its result. The worker detaches itself when it
// goes, under the lock, so a step that ends later posts nothing; a post
// already queued is dropped with the worker's events.
struct SourceMailbox {
  std::mutex lock;
  PoolStripThumbWorker* owner = nullptr;
  std::atomic<bool> aborted{false};
};

class PoolStripThumbWorker : public StripThumbWorker {
 public:
  PoolStripThumbWorker() : renderer_(std::make_unique<SingleThreadThumbRenderer>(nullptr)) {
    connect(renderer_.get(), &SingleThreadThumbRenderer::finished, this, &StripThumbWorker::finished);
  }
  ~PoolStripThumbWorker() override {
    DetachMailbox();
    // The renderer has no Qt parent: this object alone frees it, and its
    // destructor waits for the run before the context and the filter go.
    renderer_->Abort();
    renderer_.reset();
  }

  void StartSource(int imageID, StripSourceStep step) override {
    Q_UNUSED(imageID);
    DetachMailbox();
    mailbox_ = std::make_shared<SourceMailbox>();
    mailbox_->owner = this;
    SetBusy();
    std::shared_ptr<SourceMailbox> mailbox = mailbox_;
    QThreadPool::globalInstance()->start(QRunnable::create([mailbox, step = std::move(step)] {
      StripThumbSource source;
      try {
        source = step(mailbox->aborted);
      } catch (const std::bad_alloc&) {
        source = StripThumbSource();
        source.aborted = true;  // tried again later, as a render out of memory is
      }
      // An abort after the step's last poll still counts: the picture may
      // be kept, but the render it was read for is no longer wanted.
      if (mailbox->aborted.load()) source.aborted = true;
      std::lock_guard<std::mutex> guard(mailbox->lock);
      if (PoolStripThumbWorker* owner = mailbox->owner)
        QMetaObject::invokeMethod(
            owner, [owner, source = std::move(source)]() mutable { owner->DeliverSource(std::move(source)); },
            Qt::QueuedConnection);
    }));
  }

  bool Start(int imageID, std::shared_ptr<RenderContext<unsigned char>> context) override {
    if (!context || !context->parameters) return false;
    const ParameterMap& parameters = *context->parameters;
    // No host: the run reduces the job's own input, the image's cached
    // source, whichever image is current.
    if (!renderer_->HandOver(QString(), QVariant(), imageID, std::move(context), parameters, nullptr, nullptr))
      return false;
    SetBusy();
    return true;
  }
  void Abort() override {
    if (mailbox_) mailbox_->aborted.store(true);
    renderer_->Abort();
  }
  std::shared_ptr<RenderContext<unsigned char>> Context() const override { return renderer_->Context(); }

 private:
  void DetachMailbox() {
    if (!mailbox_) return;
    mailbox_->aborted.store(true);
    std::lock_guard<std::mutex> guard(mailbox_->lock);
    mailbox_->owner = nullptr;
  }

  std::unique_ptr<SingleThreadThumbRenderer> renderer_;
  std::shared_ptr<SourceMailbox> mailbox_;
};

StripThumbWorkerFactory& InstalledFactory() {
  static StripThumbWorkerFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<StripThumbWorker> MakeStripThumbWorker() {
  if (InstalledFactory()) return InstalledFactory()();
  return std::make_unique<PoolStripThumbWorker>();
}

StripThumbWorkerFactory SetStripThumbWorkerFactory(StripThumbWorkerFactory factory) {
  return std::exchange(InstalledFactory(), std::move(factory));
}
