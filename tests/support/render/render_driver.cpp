/*
 * Runs a final render of a test picture with the real filter, but with pipelines whose block
 * split, tile task count and canvas switch come from the caller. Render stores the options in the
 * pipeline of the picture's depth, builds a job with its own buffers, sets the data folder and the
 * thread pool for the length of the render, and copies the destination into a new image. The
 * pipelines live as long as the driver's filter, so their stages and data carry over from one
 * render to the next. The remaining functions make inputs for such renders and compare their
 * outputs.
 */
#include "render/render_driver.h"

#include <QThreadPool>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "filter/daubery_filter.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/pipeline/pipeline_data.h"

namespace media_test {
namespace {

// Hands the stage it wraps the test's piece count in place of the render's
// thread count; everything else goes through unchanged. The wrapped stage
// stays the tasks' stage, so they reach the pipeline data as usual.
template <typename T>
class PieceCountStage : public RenderStage<T> {
 public:
  PieceCountStage(std::shared_ptr<RenderStage<T>> wrapped, const int* pieces)
      : RenderStage<T>(wrapped->pipeline), inner(std::move(wrapped)), pieces_(pieces) {}

  TaskList<T> CreateTasks(int threadCount, RenderContext<T>& context) override {
    // A count of 0 or less falls back to the render's own thread count.
    return inner->CreateTasks(*pieces_ > 0 ? *pieces_ : threadCount, context);
  }
  void GetRequiredInputRect(const Rect& outputRect, const Rect& maskRect, const RenderContext<T>& context,
                            const Point& outputSize, Rect& result) override {
    inner->GetRequiredInputRect(outputRect, maskRect, context, outputSize, result);
  }
  KWImageBuffer* Prepare(const PixelFormat& format, RenderContext<T>& context) override {
    return inner->Prepare(format, context);
  }
  double GetProgressWeight(const RenderContext<T>& context) const override {
    return inner->GetProgressWeight(context);
  }
  bool WritesWholeBlock() const override { return inner->WritesWholeBlock(); }

  std::shared_ptr<RenderStage<T>> inner;

 private:
  // Points at the owning pipeline's field, so a wrapper kept from an earlier render reads the
  // count set for the current one. The pipeline must outlive its wrappers.
  const int* pieces_;
};

template <typename T>
class DriverPipeline : public DauberyRenderPipeline<T> {
 public:
  using DauberyRenderPipeline<T>::DauberyRenderPipeline;

  // Unwraps the stages, lets the base build or keep them, then wraps the result again. Without the
  // first step a kept stage would gain one more wrapper with each render, and the base would meet
  // wrappers in place of its own stage types.
  void BuildStages(const ParameterMap& params) override {
    // The base keeps the stages of an unchanged medium: hand it its own.
    for (auto& stage : this->stages_)
      if (auto* wrapper = dynamic_cast<PieceCountStage<T>*>(stage.get())) stage = wrapper->inner;
    DauberyRenderPipeline<T>::BuildStages(params);
    // The value the base read from the settings store is replaced by the test's.
    if (auto* data = dynamic_cast<DauberyPipelineData<T>*>(this->PipelineData().get()))
      data->canvasEnabled = !disableCanvas;
    for (auto& stage : this->stages_) stage = std::make_shared<PieceCountStage<T>>(stage, &pieces);
  }

  // A positive side gives square blocks, otherwise the whole area is one block. An empty area
  // gives no block at all, so nothing is rendered for it.
  std::vector<Rect> SplitIntoTiles(const Rect& area, const ParameterMap&) override {
    if (area.IsEmpty()) return {};
    if (blockSide > 0) return area.SplitIntoTiles(blockSide);
    return {area};
  }

  int pieces = 0;
  int blockSide = 0;
  bool disableCanvas = false;
};

// Copies top left to top left, row by row, because the two buffers may differ in origin and row
// stride. The size and the pixel bytes come from the destination, so the source must be at least
// as large and use the same pixel size.
void CopyRows(const KWImageBuffer& from, KWImageBuffer& to) {
  const Rect& r = to.rect;
  for (int y = 0; y < r.Height(); ++y)
    std::memcpy(to.ByteAddress(r.left, r.top + y), from.ByteAddress(from.rect.left, from.rect.top + y),
                size_t(r.Width()) * size_t(to.pixelBytes));
}

template <typename T>
bool SameImageBytes(const Image<T>& a, const Image<T>& b) {
  // Images of different rectangle or pixel size are unequal before a byte is read, which keeps the
  // row loop inside both buffers. Only the pixels of a row are compared, so padding at the end of
  // rows cannot make equal pictures differ.
  if (a.GetRect() != b.GetRect() || a.buffer.pixelBytes != b.buffer.pixelBytes) return false;
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    if (std::memcmp(a.buffer.ByteAddress(r.left, y), b.buffer.ByteAddress(r.left, y),
                    size_t(r.Width()) * size_t(a.buffer.pixelBytes)) != 0)
      return false;
  return true;
}

}  // namespace

// The real filter with pipelines that take the test's cut of the work.
class DriverFilter : public Daubery {
 public:
  DriverFilter() : pipeline8(this), pipeline16(this) {}
  RenderPipeline<unsigned char>& GetPipeline8() override { return pipeline8; }
  RenderPipeline<unsigned short>& GetPipeline16() override { return pipeline16; }

  DriverPipeline<unsigned char> pipeline8;
  DriverPipeline<unsigned short> pipeline16;
};

namespace {

// Picks the pipeline by sample type. There is no general definition, so a use with a third type
// fails to link.
template <typename T>
DriverPipeline<T>& PipelineOf(DriverFilter& filter);
template <>
DriverPipeline<unsigned char>& PipelineOf<unsigned char>(DriverFilter& filter) {
  return filter.pipeline8;
}
template <>
DriverPipeline<unsigned short>& PipelineOf<unsigned short>(DriverFilter& filter) {
  return filter.pipeline16;
}

}  // namespace

RenderDriver::RenderDriver() : filter_(std::make_shared<DriverFilter>()) {}

RenderDriver::~RenderDriver() = default;

Filter& RenderDriver::GetFilter() { return *filter_; }

template <typename T>
RenderOutcome<T> RenderDriver::Render(const ParameterMap& params, const Image<T>& picture,
                                      const RenderOptions& options) {
  DriverPipeline<T>& pipeline = PipelineOf<T>(*filter_);
  // Set on every render, since the pipeline keeps its fields and would otherwise reuse the
  // previous caller's choices.
  pipeline.pieces = options.pieces;
  pipeline.blockSide = options.blockSide;
  pipeline.disableCanvas = options.disableCanvas;

  // Filter, mask and image rectangles are all this one, so the render covers the whole picture
  // with nothing masked off by a smaller rectangle.
  const Rect plane(0, 0, picture.Width(), picture.Height());
  const int channels = picture.format.totalChannels;
  FinalRenderingJob job;
  job.filter = filter_;
  job.delegate = options.delegate;
  job.multiThreaded = true;
  job.dropPipelineData = options.dropPipelineData;
  job.parameters = params;
  job.pixelFormat = picture.format;
  job.filterRect = job.maskRect = job.imageRect = plane;
  job.passCode = options.passCode;
  // The job works on a copy, so the caller's picture is not the buffer handed to the render.
  job.sourceBuffer = std::make_shared<KWImageBuffer>(plane, int(sizeof(T)), channels);
  CopyRows(picture.buffer, *job.sourceBuffer);
  job.destinationBuffer = std::make_shared<KWImageBuffer>(plane, int(sizeof(T)), channels);
  // Cleared over the full row stride, so pixels that no task writes come out as 0 and two renders
  // can be compared byte for byte.
  for (int y = 0; y < plane.bottom; ++y)
    std::memset(job.destinationBuffer->ByteAddress(0, y), 0, size_t(job.destinationBuffer->rowBytes));

  // The data folder and the global pool are shared by the whole process, so renders through two
  // drivers must not overlap. Afterwards the pool gets back the size read here, while the folder
  // is reset to an empty name and not to an earlier choice.
  SetFactoryDataFolder(options.dataFolder);
  QThreadPool* pool = QThreadPool::globalInstance();
  const int poolSize = pool->maxThreadCount();
  if (options.threads > 0) pool->setMaxThreadCount(options.threads);
  RenderOutcome<T> outcome;
  outcome.result = RenderFullResolution(job);
  pool->setMaxThreadCount(poolSize);
  SetFactoryDataFolder(QString());

  // The output is filled whatever the result says. After a failed or cancelled render it holds
  // what had reached the destination by then, so check the result before trusting the pixels.
  outcome.output = std::make_shared<Image<T>>(picture.format, plane);
  CopyRows(*job.destinationBuffer, outcome.output->buffer);
  return outcome;
}

template <typename T>
std::shared_ptr<SharedPipelineData<T>> RenderDriver::PipelineData() const {
  return PipelineOf<T>(*filter_).PipelineData();
}

// The template bodies are in this source file, so both depths are instantiated here for callers in
// other files to link against.
template RenderOutcome<unsigned char> RenderDriver::Render<unsigned char>(const ParameterMap&,
                                                                          const Image<unsigned char>&,
                                                                          const RenderOptions&);
template RenderOutcome<unsigned short> RenderDriver::Render<unsigned short>(const ParameterMap&,
                                                                            const Image<unsigned short>&,
                                                                            const RenderOptions&);
template std::shared_ptr<SharedPipelineData<unsigned char>> RenderDriver::PipelineData<unsigned char>() const;
template std::shared_ptr<SharedPipelineData<unsigned short>> RenderDriver::PipelineData<unsigned short>() const;

ParameterMap MediumDefaults(int medium, int seed) {
  Daubery filter;
  filter.RegisterParameters();  // once per process; the schema is empty before
  ParameterMap params;
  filter.InitParameterMap(params);
  params.insert(Code::FiMO, medium);
  params.insert(Code::RndS, seed);
  return params;
}

// Walks both images sample by sample, alpha included. Different or empty rectangles return the
// zeros of a new comparison, so a mean of 0 alone does not prove a match; the share is 0 then too.
// The channel count is taken from the 8-bit image, and the other must have the same layout.
DepthComparison CompareDepths(const Image<unsigned char>& eightBit, const Image<unsigned short>& sixteenBit,
                              int tolerance) {
  DepthComparison comparison;
  const Rect& r = eightBit.GetRect();
  if (r != sixteenBit.GetRect() || r.IsEmpty()) return comparison;
  const int channels = eightBit.format.totalChannels;
  int64_t samples = 0, within = 0;
  double total = 0.0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const unsigned char* a = eightBit.PixelAddress(x, y);
      const unsigned short* b = sixteenBit.PixelAddress(x, y);
      for (int c = 0; c < channels; ++c) {
        // Scales 0..32768 to 0..255 with rounding: 32768 gives 255, and 16384 gives (4177920 +
        // 16384) >> 15 = 128, where plain truncation would give 127.
        const int reduced = int((unsigned(b[c]) * 255u + 16384u) >> 15);
        const int difference = std::abs(reduced - int(a[c]));
        total += difference;
        // The tolerance is inclusive: with 1, a difference of 1 still counts as within.
        within += difference <= tolerance ? 1 : 0;
        ++samples;
      }
    }
  comparison.meanAbsoluteDifference = total / double(samples);
  comparison.shareWithinTolerance = double(within) / double(samples);
  return comparison;
}

// Copies the picture into a format with alpha and overwrites the alpha of each pixel by its
// column. The value for opaque is passed in because it depends on the depth: 255 for 8 bits, 32768
// for 16.
template <typename T>
std::shared_ptr<Image<T>> AlphaRamp(const Image<T>& picture, int full) {
  const Rect& r = picture.GetRect();
  auto out = std::make_shared<Image<T>>(PixelFormat::FromImage(picture, true), r);
  out->CopyFrom(picture);
  const int alpha = out->format.AlphaIndex();
  // The lower bound of 1 avoids a division by zero for a picture one pixel wide, whose single
  // column then gets alpha 0. With width 5 and full 255 the columns get 255, 191, 127, 63 and 0,
  // as the division truncates.
  const int64_t span = std::max<int64_t>(1, int64_t(r.Width()) - 1);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      out->PixelAddress(x, y)[alpha] = T(int64_t(full) * (r.right - 1 - x) / span);
  return out;
}

std::shared_ptr<Image<unsigned char>> WithAlphaRamp(const Image<unsigned char>& picture) {
  return AlphaRamp(picture, 255);
}
std::shared_ptr<Image<unsigned short>> WithAlphaRamp(const Image<unsigned short>& picture) {
  return AlphaRamp(picture, 32768);
}

bool SameBytes(const Image<unsigned char>& a, const Image<unsigned char>& b) { return SameImageBytes(a, b); }
bool SameBytes(const Image<unsigned short>& a, const Image<unsigned short>& b) { return SameImageBytes(a, b); }

}  // namespace media_test
