// How a failed brush or paper load reaches the stage's result code: a file
// that does not load fails the task, while out of memory and an abort keep
// their own codes. Its own executable: it replaces the global operator new
// with the injectable allocation failure.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "image/failing_allocation.h"
#include "image/render_exception.h"
#include "media/common/brush_media_setup.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/process_task.h"

namespace {

// Brush images are 128 x 128 grey with alpha (32 KiB in memory), the paper
// 128 x 128 grey (16 KiB): the fault takes the pixel buffers only.
constexpr int kSide = 128;
constexpr size_t kFaultFrom = 8 * 1024;

const std::vector<BrushFileEntry> kTable = {{1, 0, "A.png"}, {2, 1, "B.png"}};

struct CallTask {
  std::function<void()> body;
  void Run() { body(); }
};

KWResult RunAsStageTask(std::function<void()> body) {
  return ProcessTask<>()(std::make_shared<CallTask>(CallTask{std::move(body)}));
}

// A host's sink that is cancelled while the brushes load.
class AbortingProgress : public ProgressUpdateSink {
 public:
  void SetProgress(double) override { throw RenderAbortException(); }
};

class TextureLoadFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("BrushTextures");
    QDir(dir_.path()).mkpath("PaperTextures");
    QImage brush(kSide, kSide, QImage::Format_ARGB32);
    brush.fill(qRgba(90, 90, 90, 200));
    for (const BrushFileEntry& e : kTable) ASSERT_TRUE(brush.save(dir_.path() + "/BrushTextures/" + e.file));
    QImage paper(kSide, kSide, QImage::Format_Grayscale8);
    paper.fill(128);
    ASSERT_TRUE(paper.save(dir_.path() + "/PaperTextures/" + PaperFileName(FourCC("CVp1"))));
    SetFactoryDataFolder(dir_.path());
  }
  void TearDown() override { SetFactoryDataFolder(QString()); }

  QTemporaryDir dir_;
};

TEST_F(TextureLoadFailureTest, BrushLoadFailuresKeepTheirKind) {
  enum class Fault { kNone, kMissingFile, kOutOfMemory, kAbort };
  const struct {
    Fault fault;
    int expected;
  } kCases[] = {
      {Fault::kNone, KWResult::kDone},
      {Fault::kOutOfMemory, KWResult::kOutOfMemory},
      {Fault::kAbort, KWResult::kAborted},
      {Fault::kMissingFile, KWResult::kFailed},  // last: it removes a file
  };
  for (const auto& c : kCases) {
    if (c.fault == Fault::kMissingFile) {
      ASSERT_TRUE(QFile::remove(dir_.path() + "/BrushTextures/B.png"));
    }
    // Each case decodes the files itself.
    ForgetTextureFiles();
    std::shared_ptr<TextureList> holder;
    NullProgressSink silent;
    AbortingProgress aborting;
    ProgressUpdateSink& progress = c.fault == Fault::kAbort ? static_cast<ProgressUpdateSink&>(aborting) : silent;
    const KWResult result = RunAsStageTask([&] {
      ScopedAllocationFault fault(c.fault == Fault::kOutOfMemory ? AllocationFault::kFailEverywhere
                                                                  : AllocationFault::kNone,
                                  kFaultFrom);
      EnsureBrushTextures(holder, kTable, "brushes did not load", progress);
    });
    EXPECT_EQ(result.Code(), c.expected) << "fault " << int(c.fault);
    EXPECT_EQ(holder != nullptr, c.expected == KWResult::kDone) << "fault " << int(c.fault);
  }
}

TEST_F(TextureLoadFailureTest, PaperOutOfMemoryIsNotAMissingPaper) {
  ForgetTextureFiles();
  BrushImage holder;
  {
    ScopedAllocationFault fault(AllocationFault::kFailEverywhere, kFaultFrom);
    EXPECT_THROW(LoadPaperTexture(FourCC("CVp1"), holder), std::bad_alloc);
  }
  EXPECT_EQ(holder, nullptr);
  const KWResult result = RunAsStageTask([&] {
    ScopedAllocationFault fault(AllocationFault::kFailEverywhere, kFaultFrom);
    LoadPaperTexture(FourCC("CVp1"), holder);
  });
  EXPECT_EQ(result.Code(), KWResult::kOutOfMemory);

  // Without the fault the same file loads.
  LoadPaperTexture(FourCC("CVp1"), holder);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->Width(), kSide);
}

}  // namespace
