// The three stage kinds every medium is made of, written once: a medium's
// stages derive from these and add only their stroke margin, their task
// classes and (for Setup) their working rectangle.
//
// Setup: one task; prepares the painted-mask cache in every block and does
// the medium's one-off work in block 0. Masking: paints the painted areas
// into the cache over the block grown by the margin. Render: one tile task
// per piece of the block, each writing only its piece of outputImage.
// Single-threaded; the pipeline's runner runs the tasks.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/rect.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_pipeline.h"
#include "render/pipeline/render_stage.h"

// The largest stroke reach, in pixels: far beyond any brush, small enough
// that growing any rectangle by it stays inside int.
constexpr int kMaximumMarginPixels = 1 << 20;

// ceil(margin) in double, saturated into 0..2^20; NaN gives 0.
int MarginPixels(double margin);

// grown, cut where it reaches past the image (when given) by more than twice
// the image's shorter side; keep (inside grown) is never cut. Margins follow
// the brush, which follows the image's mean side: uncut, the layers and masks
// of a thin image would grow with the square of its longer side. Ordinary
// images never reach that far and keep all of grown; the cut is in image
// coordinates, the same for every block and tile.
Rect WithinImageReach(const Rect& grown, const Rect& keep, const Rect& image);

// Text of a parameter: text unchanged, other values converted, else empty.
QString TextParameter(const ParameterMap& params, int key);

// The pieces of area for threadCount workers: disjoint, covering, non-empty.
std::vector<Rect> StagePieces(const Rect& area, int threadCount);

// The most pixels a Render stage's piece holds when the block has more
// than a piece for each worker (about 450 x 450).
constexpr int64_t kTilePiecePixels = 200000;

// The pieces of a Render stage's block: one per worker, more where a
// worker's share would hold more than kTilePiecePixels. A tile task's
// layers cover its piece grown by the stroke margin, so a share of a large
// picture would keep each worker's layers a share of the picture in size;
// the pieces give the same pixels whatever their number.
std::vector<Rect> TilePieces(const Rect& block, int threadCount);

template <typename T>
DauberyPipelineData<T>* StageData(const RenderStage<T>* stage) {
  return stage->pipeline ? dynamic_cast<DauberyPipelineData<T>*>(stage->pipeline->PipelineData().get())
                         : nullptr;
}

// What the stages of one medium have in common: its stroke reach.
template <typename T>
class MediumStage : public RenderStage<T> {
 public:
  using RenderStage<T>::RenderStage;
  // The medium's stroke margin for this render, in pixels of its images.
  virtual float StrokeMargin(const RenderContext<T>& context) const = 0;
  int MarginPixelsFor(const RenderContext<T>& context) const { return MarginPixels(double(StrokeMargin(context))); }

 protected:
  bool CanvasEnabled() const {
    const DauberyPipelineData<T>* data = StageData<T>(this);
    return data && data->canvasEnabled;
  }
};

// ---- Setup ----------------------------------------------------------------

template <typename T>
class SetupRenderStageTask : public RenderStageTask<T> {
 public:
  using RenderStageTask<T>::RenderStageTask;
  // Refills the painted areas and prepares their masks over the block grown
  // by the margin; then, in block 0 only, the medium's one-off work.
  void Run() override;

 protected:
  // The medium's brushes, textures and strokes; the shared task has none.
  virtual void RunOneOff(DauberyPipelineData<T>& data) { (void)data; }
};

template <typename T>
class SetupRenderStage : public MediumStage<T> {
 public:
  using MediumStage<T>::MediumStage;
  TaskList<T> CreateTasks(int threadCount, RenderContext<T>& context) override;
  void GetRequiredInputRect(const Rect&, const Rect&, const RenderContext<T>&, const Point&,
                            Rect& result) override {
    EmptyRequiredInputRect(result);
  }
  // Allocates the medium's working image when missing and returns its buffer.
  KWImageBuffer* Prepare(const PixelFormat& format, RenderContext<T>& context) override;
  double GetProgressWeight(const RenderContext<T>& context) const override {
    return SetupStageWeight(context.filterRect);
  }

 protected:
  virtual std::shared_ptr<RenderStageTask<T>> NewTask(RenderContext<T>& context) {
    return std::make_shared<SetupRenderStageTask<T>>(this, &context);
  }
  // The working rectangle of the medium's stroke settings.
  virtual Rect WorkingRect(const RenderContext<T>& context) const { return context.filterRect; }
};

// ---- Masking --------------------------------------------------------------

template <typename T>
class MaskingStageTask : public TileRenderStageTask<T> {
 public:
  MaskingStageTask(RenderStage<T>* stage, const RenderContext<T>* context, const Rect& tile,
                   std::shared_ptr<const std::vector<QString>> recordedTexts)
      : TileRenderStageTask<T>(stage, context), tileRect(tile), recordedTexts_(std::move(recordedTexts)) {}
  void Run() override;

  Rect tileRect;

 private:
  // The cache's texts as the stage found them, before it marked the entries.
  std::shared_ptr<const std::vector<QString>> recordedTexts_;
};

template <typename T>
class MaskingStage : public MediumStage<T> {
 public:
  using MediumStage<T>::MediumStage;
  // Marks the pass's painted entries "0" until the Render stage records the
  // new texts: a masking pass cut short by a cancel repaints in full next.
  TaskList<T> CreateTasks(int threadCount, RenderContext<T>& context) override;
  void GetRequiredInputRect(const Rect&, const Rect&, const RenderContext<T>&, const Point&,
                            Rect& result) override {
    EmptyRequiredInputRect(result);
  }
  double GetProgressWeight(const RenderContext<T>&) const override { return kMaskingStageWeight; }
};

// ---- Render ---------------------------------------------------------------

template <typename T>
class TileRenderStage : public MediumStage<T> {
 public:
  using MediumStage<T>::MediumStage;
  // One task per piece of outputImage (TilePieces), dearest first by
  // PieceCosts; records the three mask texts.
  TaskList<T> CreateTasks(int threadCount, RenderContext<T>& context) override;
  void GetRequiredInputRect(const Rect& outputRect, const Rect&, const RenderContext<T>& context,
                            const Point&, Rect& result) override {
    result = outputRect.Inflated(this->MarginPixelsFor(context));
  }
  double GetProgressWeight(const RenderContext<T>& context) const override {
    return RenderStageWeight(context.filterRect);
  }
  // The pieces cover the block and each task writes all of its piece (the
  // stroke media's tasks copy the input over it first).
  bool WritesWholeBlock() const override { return true; }

  // An estimate of each piece's cost, in any unit, one per piece; empty (as
  // here) hands them out in their own order. The pool takes the tasks in
  // list order, so the dearest go first and the stage does not wait at its
  // end for one long piece started last. Read before any tile task runs.
  virtual std::vector<double> PieceCosts(const std::vector<Rect>& pieces, const RenderContext<T>& context) const {
    (void)pieces, (void)context;
    return {};
  }

 protected:
  virtual std::shared_ptr<TileRenderStageTask<T>> NewTask(RenderContext<T>& context) = 0;
};

// A tile task that copies the source over its piece: a pass-through medium
// (the test media build on it).
template <typename T>
class CopyInputTileTask : public TileRenderStageTask<T> {
 public:
  using TileRenderStageTask<T>::TileRenderStageTask;
  void Run() override;
};

extern template class SetupRenderStageTask<unsigned char>;
extern template class SetupRenderStageTask<unsigned short>;
extern template class SetupRenderStage<unsigned char>;
extern template class SetupRenderStage<unsigned short>;
extern template class MaskingStageTask<unsigned char>;
extern template class MaskingStageTask<unsigned short>;
extern template class MaskingStage<unsigned char>;
extern template class MaskingStage<unsigned short>;
extern template class TileRenderStage<unsigned char>;
extern template class TileRenderStage<unsigned short>;
extern template class CopyInputTileTask<unsigned char>;
extern template class CopyInputTileTask<unsigned short>;
