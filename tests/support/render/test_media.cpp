/*
 * Builds the test media from the real stage classes, adding hooks that let a test watch, delay or
 * abort tasks. Set-up and tile tasks call the shared hook first and then do their work; the
 * masking stage only changes the margin and reports nothing. Registration puts three media in the
 * table of each depth, which differ in their tile task or pipeline data. All of them share one
 * Hooks object, so a test should clear it before the next one starts.
 */
#include "render/test_media.h"

#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_pipeline.h"
#include "render/stages/stage_family.h"

namespace test_media {
namespace {

template <typename T>
class WorkingImageData : public DauberyPipelineData<T> {
 public:
  // Hands out the address of the member, so a working image stored through it stays with the
  // pipeline data and lives as long as that does.
  std::shared_ptr<Image<unsigned char>>* WorkingImageHolder() override { return &workingImage; }
  std::shared_ptr<Image<unsigned char>> workingImage;
};

// Runs on the task's thread without taking the hooks' lock, so tasks may be inside the hook at the
// same time. Set the hook before the render starts and do not replace it while tasks run.
void CallHook(int stage, int block, AbortTester* abort) {
  if (GetHooks().onTask) GetHooks().onTask(stage, block, abort);
}

template <typename T>
class TestSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;
  void Run() override {
    CallHook(kSetup, this->context->blockIndex, this->context->abortTester);
    SetupRenderStageTask<T>::Run();
    // Recorded after the base has run, so a set-up that throws, in the hook or in its own work,
    // leaves no entry. The lock guards the list against other tasks.
    std::lock_guard<std::mutex> guard(GetHooks().lock);
    GetHooks().setupBlocks.push_back(this->context->blockIndex);
  }
};

template <typename T>
class TestSetupStage : public SetupRenderStage<T> {
 public:
  using SetupRenderStage<T>::SetupRenderStage;
  float StrokeMargin(const RenderContext<T>&) const override { return kMargin; }
  KWImageBuffer* Prepare(const PixelFormat& format, RenderContext<T>& context) override {
    KWImageBuffer* buffer = SetupRenderStage<T>::Prepare(format, context);
    if (buffer) ++GetHooks().preparedBuffers;
    return buffer;
  }

 protected:
  std::shared_ptr<RenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<TestSetupTask<T>>(this, &context);
  }
  Rect WorkingRect(const RenderContext<T>& context) const override {
    const Rect& f = context.filterRect;
    // The size is fixed and not clipped to the filter rectangle: a corner at (10, 20) gives left
    // 10, top 20, right 74, bottom 68.
    return Rect(f.left, f.top, f.left + 64, f.top + 48);
  }
};

template <typename T>
class TestMaskingStage : public MaskingStage<T> {
 public:
  using MaskingStage<T>::MaskingStage;
  float StrokeMargin(const RenderContext<T>&) const override { return kMargin; }
};

template <typename T>
class PassThroughTask : public CopyInputTileTask<T> {
 public:
  using CopyInputTileTask<T>::CopyInputTileTask;
  void Run() override {
    CallHook(kRender, this->context->blockIndex, this->context->abortTester);
    CopyInputTileTask<T>::Run();
    // Reached only when the copy returned normally; a tile aborted by an exception does not
    // report.
    if (GetHooks().afterTile) GetHooks().afterTile(this->context->blockIndex);
  }
};

template <typename T>
class InvertTask : public TileRenderStageTask<T> {
 public:
  using TileRenderStageTask<T>::TileRenderStageTask;
  void Run() override {
    const RenderContext<T>& context = *this->context;
    CallHook(kRender, context.blockIndex, context.abortTester);
    Image<T>& tile = *this->tileImage;
    const Image<T>& input = *context.inputImage;
    // Full scale is 32768 for 16 bits, not 65535, so 0 and 32768 swap; in 8 bits 200 becomes 55.
    const T full = sizeof(T) == 1 ? T(255) : T(32768);
    const PixelFormat& f = tile.format;
    const int first = f.FirstColorIndex();
    const Rect& area = tile.GetRect();
    for (int y = area.top; y < area.bottom; ++y) {
      // Polled once per row, so a cancel ends the tile by an exception with the rows above already
      // written.
      context.abortTester->ThrowIfAborted();
      for (int x = area.left; x < area.right; ++x) {
        const T* from = input.PixelAddress(x, y);
        T* to = tile.PixelAddress(x, y);
        // Only colour channels are inverted. Others, such as alpha, are copied, so transparency
        // stays that of the source.
        for (int c = 0; c < f.totalChannels; ++c)
          to[c] = (c >= first && c < first + f.colorChannels) ? T(full - from[c]) : from[c];
      }
    }
  }
};

// Takes the tile task as a template parameter, so the copying and the inverting medium share one
// stage and differ only in the task it creates.
template <typename T, template <class> class Task>
class TestRenderStage : public TileRenderStage<T> {
 public:
  using TileRenderStage<T>::TileRenderStage;
  float StrokeMargin(const RenderContext<T>&) const override { return kMargin; }

 protected:
  std::shared_ptr<TileRenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<Task<T>>(this, &context);
  }
};

template <typename T>
using PassThroughStage = TestRenderStage<T, PassThroughTask>;
template <typename T>
using InvertStage = TestRenderStage<T, InvertTask>;

template <typename T>
void RegisterDepth() {
  MediumTable<T>::Register(MakeMediumRow<T, DauberyPipelineData<T>, TestSetupStage, TestMaskingStage,
                                         PassThroughStage>(kPassThrough));
  MediumTable<T>::Register(
      MakeMediumRow<T, DauberyPipelineData<T>, TestSetupStage, TestMaskingStage, InvertStage>(kInvert));
  MediumTable<T>::Register(MakeMediumRow<T, WorkingImageData<T>, TestSetupStage, TestMaskingStage,
                                         PassThroughStage>(kWorkingImage));
}

}  // namespace

Hooks& GetHooks() {
  // Created on first use and shared by both depths.
  static Hooks hooks;
  return hooks;
}

void RegisterTestMedia() {
  RegisterDepth<unsigned char>();
  RegisterDepth<unsigned short>();
}

}  // namespace test_media
