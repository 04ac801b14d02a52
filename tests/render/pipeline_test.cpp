/*
 * Checks the render pipeline from the outside in: how large the tiles are and in what order they
 * come, when stages and data are kept or rebuilt, how task failures become result codes, and how
 * progress and cancelling are reported. The pipeline tests call BuildStages repeatedly on one
 * filter and compare object identity between calls. Tile sizing and the canvas switch are read
 * from settings shared by the whole process, so the tests that change them restore them.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <algorithm>
#include <new>
#include <vector>

#include "filter/daubery_filter.h"
#include "params/four_char_code.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/final_rendering_progress.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_pipeline.h"
#include "render/render_test_support.h"
#include "render/test_media.h"

namespace {

using test_media::kInvert;
using test_media::kPassThrough;

// An invalid variant leaves FiMO out of the map altogether, which lets a test tell a missing code
// from a code of 0.
ParameterMap Medium(const QVariant& code) {
  ParameterMap params;
  if (code.isValid()) params.insert(Code::FiMO, code);
  return params;
}

TEST(TileSizeTest, FollowsMemoryAndFavorSpeed) {
  struct Row { int gib; int sides[3]; };
  // Four times the memory about doubles the side, as the tile area follows the memory: at factor
  // 0, 1 GiB gives 1024, 4 GiB 2032 and 16 GiB 4048. The sides listed are multiples of 16.
  const Row rows[] = {
      {1, {1024, 1440, 1760}},  {2, {1440, 2032, 2480}},  {4, {2032, 2864, 3520}},
      {8, {2864, 4048, 4960}},  {16, {4048, 5728, 7024}}, {32, {5728, 8096, 9920}},
      {64, {8096, 11456, 14032}},
  };
  const int factors[3] = {0, 50, 100};
  for (const Row& row : rows)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ComputeTileSize(float(factors[i]) * 0.01f, 2000, 400, 0.1f, 0.3f, uint64_t(row.gib) << 30),
                row.sides[i]) << row.gib << " GiB at " << factors[i];
  const uint64_t eight = 8ull << 30;
  // The factor is not limited to 0 through 1: 1.5 gives 5728, more than the 4960 of factor 1. At
  // the low end, negative factors and little memory both stop at 512.
  EXPECT_EQ(ComputeTileSize(1.5f, 2000, 400, 0.1f, 0.3f, eight), 5728);
  EXPECT_EQ(ComputeTileSize(-0.5f, 2000, 400, 0.1f, 0.3f, eight), 512);
  EXPECT_EQ(ComputeTileSize(-0.6f, 2000, 400, 0.1f, 0.3f, eight), 512);
  EXPECT_EQ(ComputeTileSize(0.0f, 2000, 400, 0.1f, 0.3f, 200ull << 20), 512);
}

TEST(TileSizeTest, PipelineReadsTheSettingOnEveryCall) {
  Daubery filter;
  const Rect area(0, 0, 6000, 6000);
  // The invalid variant removes the setting and gives the same side as 50, so 50 is the default.
  // Text that is no number acts as 0 and gives 2864, the 8 GiB side for factor 0.
  const struct { QVariant setting; int side; } cases[] = {
      {QVariant(), 4048}, {QVariant(50), 4048}, {QVariant(QStringLiteral("abc")), 2864},
      {QVariant(150), 5728}, {QVariant(-50), 512},
  };
  for (const auto& c : cases) {
    render_test::SetTileSizing(8ull << 30, c.setting);
    const std::vector<Rect> tiles = filter.GetPipeline8().SplitIntoTiles(area, ParameterMap());
    ASSERT_FALSE(tiles.empty());
    // The first tile sits at the bottom left. For a side of 4048 it is (0, 1952, 4048, 6000).
    EXPECT_EQ(tiles.front(), Rect(0, 6000 - c.side, c.side, 6000)) << c.setting.toString().toStdString();
  }
  render_test::SetTileSizing(8ull << 30, QVariant());
}

TEST(TileSizeTest, BaseSplitRunsBottomRowFirst) {
  RenderPipeline<unsigned char> base(nullptr);
  // Rows are cut from the bottom edge upwards, so the short remainder ends up at the top: 2500
  // splits into 1500 to 2500, 500 to 1500 and 0 to 500.
  const std::vector<Rect> expected = {
      {0, 1500, 1000, 2500}, {1000, 1500, 2000, 2500}, {2000, 1500, 3000, 2500},
      {0, 500, 1000, 1500},  {1000, 500, 2000, 1500},  {2000, 500, 3000, 1500},
      {0, 0, 1000, 500},     {1000, 0, 2000, 500},     {2000, 0, 3000, 500},
  };
  EXPECT_EQ(base.SplitIntoTiles(Rect(0, 0, 3000, 2500), ParameterMap()), expected);
  // An area smaller than a tile comes back as it is, with its own corner, and an area without
  // width gives no tiles.
  EXPECT_EQ(base.SplitIntoTiles(Rect(10, 10, 20, 30), ParameterMap()), std::vector<Rect>{Rect(10, 10, 20, 30)});
  EXPECT_TRUE(base.SplitIntoTiles(Rect(0, 0, 0, 30), ParameterMap()).empty());
}

class PipelineTest : public testing::Test {
 protected:
  // The cast is unchecked and relies on Daubery creating its pipelines as DauberyRenderPipeline.
  DauberyRenderPipeline<unsigned char>& Pipeline8() {
    return static_cast<DauberyRenderPipeline<unsigned char>&>(filter_.GetPipeline8());
  }
  DauberyRenderPipeline<unsigned short>& Pipeline16() {
    return static_cast<DauberyRenderPipeline<unsigned short>&>(filter_.GetPipeline16());
  }
  void SetCanvasDisabled(bool disabled) {
    QSettings settings;
    settings.setValue(QStringLiteral("FilterDialog/Daubery/Disable Canvas"), disabled);
  }
  // The setting outlives the fixture, so it is reset even when a test fails; otherwise later tests
  // would run without a canvas.
  void TearDown() override { SetCanvasDisabled(false); }
  // GoogleTest makes a new fixture for each test, so the pipelines start with no medium built.
  Daubery filter_;
};

TEST_F(PipelineTest, KeepsStagesAndDataWhileTheMediumStays) {
  auto& pipeline = Pipeline8();
  ParameterMap params = Medium(kPassThrough);
  pipeline.BuildStages(params);
  // Copies, not references: the list and the data pointer also keep the old objects alive. Their
  // addresses cannot be reused, so the inequality checks after the full reset are meaningful.
  const StageList<unsigned char> stages = pipeline.GetStages();
  const auto data = pipeline.PipelineData();
  ASSERT_EQ(stages.size(), 3u);
  ASSERT_TRUE(data);
  EXPECT_EQ(pipeline.BuiltMedium(), kPassThrough);

  // Only the medium code decides about a rebuild; a change to another parameter leaves stages and
  // data in place.
  params.insert(Code::PTbs, 80);
  pipeline.BuildStages(params);
  EXPECT_EQ(pipeline.GetStages(), stages);
  EXPECT_EQ(pipeline.PipelineData(), data);

  // Reset(false) still lets the next build find the same data, while Reset(true) drops the data
  // and forgets the medium.
  pipeline.Reset(false);
  pipeline.BuildStages(params);
  EXPECT_EQ(pipeline.PipelineData(), data);

  pipeline.Reset(true);
  EXPECT_EQ(pipeline.PipelineData(), nullptr);
  EXPECT_EQ(pipeline.BuiltMedium(), 0);
  pipeline.BuildStages(params);
  ASSERT_EQ(pipeline.GetStages().size(), 3u);
  EXPECT_NE(pipeline.PipelineData(), data);
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(pipeline.GetStages()[i], stages[i]);
}

TEST_F(PipelineTest, DisableCanvasFlipsOnlyTheCanvasFlag) {
  auto& pipeline = Pipeline8();
  const ParameterMap params = Medium(kPassThrough);
  pipeline.BuildStages(params);
  const auto stages = pipeline.GetStages();
  auto* data = dynamic_cast<DauberyPipelineData<unsigned char>*>(pipeline.PipelineData().get());
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->canvasEnabled);
  SetCanvasDisabled(true);
  pipeline.BuildStages(params);
  // The flag is updated in place by BuildStages. The medium is the same, so data and stages must
  // be the same objects as before.
  EXPECT_EQ(pipeline.PipelineData().get(), data);
  EXPECT_EQ(pipeline.GetStages(), stages);
  EXPECT_FALSE(data->canvasEnabled);
}

TEST_F(PipelineTest, CodesWithoutARowBuildNothing) {
  auto& pipeline = Pipeline8();
  // In order: no code at all, zero, text that is no number, and a number without a row in the
  // table.
  const QVariant codes[] = {QVariant(), QVariant(0), QVariant(QStringLiteral("abc")), QVariant(FourCC("XXXX"))};
  for (const QVariant& code : codes) {
    pipeline.Reset(true);
    pipeline.BuildStages(Medium(code));
    EXPECT_TRUE(pipeline.GetStages().empty());
    EXPECT_EQ(pipeline.PipelineData(), nullptr);
  }
  // An unlisted code keeps the data it finds, and the earlier medium rebuilds.
  pipeline.BuildStages(Medium(kPassThrough));
  const auto data = pipeline.PipelineData();
  // Code 0 empties the stages and sets the built medium to 0 but leaves the data. The next
  // kPassThrough therefore counts as a change of medium and gets new data.
  pipeline.BuildStages(Medium(0));
  EXPECT_TRUE(pipeline.GetStages().empty());
  EXPECT_EQ(pipeline.PipelineData(), data);
  EXPECT_EQ(pipeline.BuiltMedium(), 0);
  pipeline.BuildStages(Medium(kPassThrough));
  EXPECT_EQ(pipeline.GetStages().size(), 3u);
  EXPECT_NE(pipeline.PipelineData(), data);
}

TEST_F(PipelineTest, AnotherMediumFreesTheOldDataAndDepthsStayApart) {
  Pipeline8().BuildStages(Medium(kPassThrough));
  // Must be weak, since a shared pointer would itself keep the old data from being freed.
  const std::weak_ptr<SharedPipelineData<unsigned char>> old = Pipeline8().PipelineData();
  Pipeline8().BuildStages(Medium(kInvert));
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(Pipeline8().BuiltMedium(), kInvert);
  EXPECT_EQ(Pipeline16().BuiltMedium(), 0);
  EXPECT_TRUE(Pipeline16().GetStages().empty());
  Pipeline16().BuildStages(Medium(kPassThrough));
  EXPECT_EQ(Pipeline8().BuiltMedium(), kInvert);
  EXPECT_EQ(Pipeline16().BuiltMedium(), kPassThrough);
}

// Fails once, at its second stage.
int failuresLeft = 0;
// Takes the real stages of kPassThrough, and while failures remain it cuts the list to one stage
// and throws, as if memory ran out while creating the second.
template <typename T>
StageList<T> FailingStages(DauberyRenderPipeline<T>* pipeline) {
  MediumRow<T> row;
  MediumTable<T>::Find(kPassThrough, &row);
  StageList<T> stages = row.createStages(pipeline);
  if (failuresLeft > 0) {
    --failuresLeft;
    stages.resize(1);
    throw std::bad_alloc();
  }
  return stages;
}

TEST_F(PipelineTest, AFailedBuildIsBuiltInFullNextTime) {
  const int code = FourCC("TsFA");
  MediumRow<unsigned char> row;
  MediumTable<unsigned char>::Find(kPassThrough, &row);
  // Starting from a copy of a working row, only the code and the stage function differ, so a
  // failure can only come from the latter.
  row.code = code;
  row.createStages = &FailingStages<unsigned char>;
  MediumTable<unsigned char>::Register(row);
  failuresLeft = 1;
  EXPECT_THROW(Pipeline8().BuildStages(Medium(code)), std::bad_alloc);
  // If the failed build had recorded the code, the second call would take the medium as built and
  // leave the stages incomplete.
  EXPECT_NE(Pipeline8().BuiltMedium(), code);
  Pipeline8().BuildStages(Medium(code));
  EXPECT_EQ(Pipeline8().GetStages().size(), 3u);
  EXPECT_EQ(Pipeline8().BuiltMedium(), code);
  // The table is shared by the whole process. Only EXPECT checks are used above, so a failing one
  // does not skip this removal.
  MediumTable<unsigned char>::Unregister(code);
}

// ---- Codes, weights and progress -------------------------------------------

class ThrowingTask : public RenderStageTask<unsigned short> {
 public:
  explicit ThrowingTask(int kind) : RenderStageTask(nullptr, nullptr), kind_(kind) {}
  void Run() override {
    switch (kind_) {
      case 1: throw RenderAbortException();
      case 2: throw std::bad_alloc();
      case 3: throw RenderException();
      // An int is not an exception class, so this case reaches only a handler that catches
      // everything.
      case 4: throw 42;
      default: return;
    }
  }

 private:
  int kind_;
};

TEST(StageCodesTest, ProcessTaskMapsWhatLeavesRun) {
  // An abort becomes 1, bad_alloc becomes -108, and other exceptions become -1. A normal return
  // gives 0.
  const struct { int kind; int code; } cases[] = {{0, 0}, {1, 1}, {2, -108}, {3, -1}, {4, -1}};
  for (const auto& c : cases) {
    std::shared_ptr<RenderStageTask<unsigned short>> task = std::make_shared<ThrowingTask>(c.kind);
    EXPECT_EQ(ProcessTask<unsigned short>()(task).Code(), c.code) << c.kind;
  }
}

TEST(StageCodesTest, ReduceKeepsTheGravestInAnyOrder) {
  const struct { std::vector<int> codes; int reduced; } cases[] = {
      {{1, 0, -1}, -1}, {{-108, -1, 1}, -108}, {{0, 0}, 0}, {{1, 0}, 1}, {{}, 0}};
  for (auto c : cases) {
    // next_permutation visits the full set of orders only when it starts from the sorted one. The
    // loop body runs once for the empty list, which must leave the result at 0.
    std::sort(c.codes.begin(), c.codes.end());
    do {
      KWResult accumulated;
      for (int code : c.codes) ReduceStageResult(accumulated, KWResult(code));
      EXPECT_EQ(accumulated.Code(), c.reduced) << testing::PrintToString(c.codes);
    } while (std::next_permutation(c.codes.begin(), c.codes.end()));
  }
}

TEST(StageWeightsTest, SmallRegionsGiveTheSetupMore) {
  // The two weights of a row add up to 1. Zero area gets the full setup share of 0.30, but 100 x
  // -40 has a negative area and falls to 0.05.
  const struct { Rect region; double setup; double render; } cases[] = {
      {{0, 0, 500, 500}, 0.30, 0.70},   {{0, 0, 100, 100}, 0.30, 0.70},
      {{0, 0, 1000, 1000}, 0.1125, 0.8875}, {{0, 0, 0, 0}, 0.30, 0.70},
      {{0, 0, 0, -40}, 0.30, 0.70},     {{0, 0, 100, -40}, 0.05, 0.95},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(SetupStageWeight(c.region), c.setup, 1e-12);
    EXPECT_NEAR(RenderStageWeight(c.region), c.render, 1e-12);
  }
}

TEST(FinalRenderingProgressTest, BlocksShareByAreaAndNeverGoBack) {
  FinalRenderingProgress progress({Rect(0, 0, 100, 100), Rect(0, 0, 300, 100)});
  // The areas are 10000 and 30000, so the first block weighs 10000 / 40000 = 0.25 and, when
  // finished, stands at 250 of 1000. Half of the second adds 0.75 * 0.5, giving 625.
  EXPECT_DOUBLE_EQ(progress.blockWeights[0], 0.25);
  progress.SetProgress(1.0);
  EXPECT_EQ(progress.largestValue, 250);
  progress.SetBlock(1);
  progress.SetProgress(0.0);
  EXPECT_EQ(progress.largestValue, 250);
  progress.SetProgress(0.5);
  EXPECT_EQ(progress.largestValue, 625);
}

TEST(FinalRenderingProgressTest, StageFollowsTheSlowestTaskWithoutGoingBack) {
  FinalRenderingJob job;
  render_test::RecordingDelegate delegate;
  job.delegate = &delegate;
  FinalRenderingProgress progress({Rect(0, 0, 10, 10)});
  FinalRenderingAbort abort;
  TaskList<unsigned char> tasks;
  std::vector<std::shared_ptr<RenderStageTaskProgress>> sinks;
  for (int i = 0; i < 2; ++i) {
    // The tasks are never run, so null arguments will do; they only carry the progress sinks.
    tasks.push_back(std::make_shared<RenderStageTask<unsigned char>>(nullptr, nullptr));
    sinks.push_back(std::make_shared<RenderStageTaskProgress>());
    tasks.back()->SetProgressSink(sinks.back());
  }
  Uint8Proxy proxy(&abort, &job, &tasks, std::make_shared<ProgressRange>(&progress, 0.0, 1.0), &progress, nullptr);
  sinks[0]->SetProgress(0.5);
  sinks[1]->SetProgress(0.8);
  // Called by hand, which keeps the test free of timers. The stage reports the minimum over its
  // tasks, here 0.5 and not 0.8.
  proxy.update();
  EXPECT_DOUBLE_EQ(delegate.lastFraction, 0.5);
  // The minimum drops to 0.4, yet the delegate must still see 0.5, because reported progress does
  // not go back.
  sinks[0]->SetProgress(0.4);
  sinks[1]->SetProgress(0.9);
  proxy.update();
  EXPECT_DOUBLE_EQ(delegate.lastFraction, 0.5);

  delegate.cancel = true;
  proxy.update();
  EXPECT_TRUE(abort.IsAborted());
  const int polls = delegate.polls;
  proxy.update();
  EXPECT_EQ(delegate.polls, polls);  // silent once aborted
}

TEST(FinalRenderingProgressTest, AThrowingDelegateCountsAsCancel) {
  FinalRenderingJob job;
  render_test::RecordingDelegate delegate;
  delegate.throwOnPoll = true;
  job.delegate = &delegate;
  FinalRenderingProgress progress({Rect(0, 0, 10, 10)});
  FinalRenderingAbort abort;
  TaskList<unsigned short> tasks;
  Uint16Proxy proxy(&abort, &job, &tasks, std::make_shared<ProgressRange>(&progress, 0.0, 1.0), &progress, nullptr);
  // The delegate throws from its poll. The exception must not leave update; it sets the abort
  // flag, and ThrowIfAborted then raises the render's own exception.
  proxy.update();
  EXPECT_TRUE(abort.IsAborted());
  EXPECT_THROW(abort.ThrowIfAborted(), RenderAbortException);
}

}  // namespace
