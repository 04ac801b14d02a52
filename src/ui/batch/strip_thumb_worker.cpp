#include "ui/batch/strip_thumb_worker.h"

#include <utility>

#include "ui/preview/single_thread_thumb_renderer.h"

namespace {

// The renderer has no Qt parent: this object alone frees it, and its
// destructor waits for the run before the context and the filter go.
class PoolStripThumbWorker : public StripThumbWorker {
 public:
  PoolStripThumbWorker() : renderer_(std::make_unique<SingleThreadThumbRenderer>(nullptr)) {
    connect(renderer_.get(), &SingleThreadThumbRenderer::finished, this, &StripThumbWorker::finished);
  }
  ~PoolStripThumbWorker() override {
    renderer_->Abort();
    renderer_.reset();
  }

  bool Start(int imageID, std::shared_ptr<RenderContext<unsigned char>> context) override {
    if (IsBusy() || !context || !context->parameters) return false;
    const ParameterMap& parameters = *context->parameters;
    // No host: the run reduces the job's own input, the image's cached
    // source, whichever image is current.
    if (!renderer_->HandOver(QString(), QVariant(), imageID, std::move(context), parameters, nullptr, nullptr))
      return false;
    SetBusy();
    return true;
  }
  void Abort() override { renderer_->Abort(); }
  std::shared_ptr<RenderContext<unsigned char>> Context() const override { return renderer_->Context(); }

 private:
  std::unique_ptr<SingleThreadThumbRenderer> renderer_;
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
