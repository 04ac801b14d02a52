/*
 * Checks how a block is cut into pieces, how pieces are priced and ordered, and how the three
 * pipeline stages turn them into tasks. The free functions come first, with plain numbers. The
 * typed fixture then builds a pipeline for each pixel depth and asks its stages for tasks through
 * one shared render context. Stage 0 is setup, stage 1 masking and stage 2 rendering. The later
 * tests compare the render tasks with what TilePieces returns, so a change in the cutting shows up
 * in both halves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "filter/daubery_filter.h"
#include "params/four_char_code.h"
#include "params/process_task.h"
#include "render/pipeline/pipeline_data.h"
#include "render/stages/piece_cost_map.h"
#include "render/stages/stage_family.h"
#include "render/test_media.h"

namespace {

// Every pixel of area in exactly one piece, no piece empty.
bool DisjointAndCovering(const std::vector<Rect>& pieces, const Rect& area) {
  // Pieces that lie inside the area and do not overlap can only add up to its size if they leave
  // no gap, so comparing the sums proves the cover without visiting pixels. The sum is 64 bits
  // wide to hold large areas.
  int64_t total = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].IsEmpty() || !pieces[i].IsInside(area)) return false;
    total += pieces[i].Area();
    for (size_t j = i + 1; j < pieces.size(); ++j)
      if (!pieces[i].Intersected(pieces[j]).IsEmpty()) return false;
  }
  return total == area.Area();
}

TEST(StagePiecesTest, CutsBlocksAsTheSplitterDoes) {
  const std::vector<Rect> eight = {{0, 0, 500, 250},   {500, 0, 1000, 250},   {0, 250, 500, 500},
                                   {500, 250, 1000, 500}, {0, 500, 500, 750}, {500, 500, 1000, 750},
                                   {0, 750, 500, 1000}, {500, 750, 1000, 1000}};
  // Eight pieces make 2 columns by 4 rows, listed row by row from the top left.
  EXPECT_EQ(StagePieces(Rect(0, 0, 1000, 1000), 8), eight);
  const std::vector<Rect> seven = StagePieces(Rect(0, 0, 1000, 1000), 7);
  ASSERT_EQ(seven.size(), 7u);
  // Seven do not fill a grid: six of them stand as 2 columns by 3 rows over 6/7 of the width, and
  // the last takes the rest at full height. A column is 1000 * 3 / 7, rounded to 429, so the strip
  // starts at 858 and is 142 wide, close to a seventh of the area.
  EXPECT_EQ(seven[0], Rect(0, 0, 429, 333));
  // Rows of 333 leave one pixel over, which goes to the bottom row: 1000 - 2 * 333 = 334.
  EXPECT_EQ(seven[5].Height(), 334);
  EXPECT_EQ(seven[6], Rect(858, 0, 1000, 1000));
  const std::vector<Rect> thin = StagePieces(Rect(1024, 0, 1025, 1024), 8);
  ASSERT_EQ(thin.size(), 8u);
  // A single pixel column can only be cut across, so all eight pieces are stacked, 1024 / 8 = 128
  // rows each.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(thin[size_t(i)], Rect(1024, 128 * i, 1025, 128 * (i + 1)));
  const std::vector<Rect> five = {{0, 0, 150, 120}, {150, 0, 300, 120}, {0, 120, 150, 240},
                                  {150, 120, 300, 240}, {0, 240, 300, 300}};
  // Here the odd piece is a strip along the bottom: four pieces of 150 x 120 and one of 300 x 60,
  // each 18000 pixels.
  EXPECT_EQ(StagePieces(Rect(0, 0, 300, 300), 5), five);
  EXPECT_EQ(StagePieces(Rect(5, 5, 50, 50), 1), std::vector<Rect>{Rect(5, 5, 50, 50)});
  EXPECT_TRUE(StagePieces(Rect(0, 0, 0, 50), 4).empty());
}

TEST(StagePiecesTest, SmallAreasStayDisjointAndCovering) {
  // Several cases ask for more pieces than there are pixels, such as 2 from a 1 x 1 area or 64
  // from 49 pixels. Fewer pieces must then come back, as an empty one fails the check; the number
  // returned is therefore not tested here.
  const struct { Rect area; int count; } cases[] = {
      {{0, 0, 3, 3}, 8}, {{0, 0, 1, 1}, 2}, {{0, 0, 30, 2}, 16}, {{0, 0, 5, 1}, 8},
      {{-40, -40, 1064, 1064}, 15}, {{0, 0, 2, 30}, 16}, {{0, 0, 7, 7}, 64},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(DisjointAndCovering(StagePieces(c.area, c.count), c.area)) << c.area.Width() << "x" << c.area.Height() << "/" << c.count;
}

TEST(TilePiecesTest, OnePieceAWorkerUntilTheirSharesGrowLarge) {
  // The expected count is the larger of the thread count and the area divided by 200000, rounded
  // up. An empty block gives no pieces, however many threads there are.
  const struct { Rect block; int threads; size_t pieces; } cases[] = {
      {{0, 0, 1000, 1000}, 8, 8},       // five pieces would do; the workers take eight
      {{0, 0, 1000, 1000}, 4, 5},       // 1000000 / 200000
      {{0, 0, 1000, 1001}, 4, 6},       // one pixel over five pieces
      {{0, 0, 4240, 2830}, 15, 60},     // 12 MP: 11999200 / 200000 rounded up
      {{0, 0, 4240, 2830}, 1, 60},      // one worker too
      {{0, 0, 4240, 2830}, 64, 64},     // more workers than that
      {{-40, -40, 1064, 1064}, 15, 15}, // 1218816 pixels, seven pieces' worth
      {{0, 0, 2, 300000}, 4, 4},        // thin: 600000 pixels, three pieces' worth
      {{0, 0, 0, 50}, 4, 0},
  };
  for (const auto& c : cases) {
    const std::vector<Rect> pieces = TilePieces(c.block, c.threads);
    EXPECT_EQ(pieces.size(), c.pieces) << c.block.Width() << "x" << c.block.Height() << "/" << c.threads;
    if (c.block.IsEmpty()) continue;
    EXPECT_TRUE(DisjointAndCovering(pieces, c.block));
    // TilePieces only decides how many pieces there are; the cutting itself has to match
    // StagePieces for that count.
    EXPECT_EQ(pieces, StagePieces(c.block, int(c.pieces)));
  }
  // The 12 MP picture's pieces stay near the size named, whatever the workers.
  for (const Rect& piece : TilePieces(Rect(0, 0, 4240, 2830), 15)) EXPECT_LE(piece.Area(), 1.1 * kTilePiecePixels);
}

TEST(MarginPixelsTest, CeilingSaturatedIntoRange) {
  // Fractions round up, so a margin is never cut short: 92.0390625 needs 93 pixels. Negative
  // values and NaN give 0, and huge or infinite ones the maximum. The limiting has to precede the
  // conversion, since casting an out-of-range double to int is undefined.
  const struct { double margin; int pixels; } cases[] = {
      {0.0, 0}, {3.2, 4}, {4.0, 4}, {12.2, 13}, {13.0, 13}, {92.0390625, 93}, {-5.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0}, {1e30, kMaximumMarginPixels},
      {std::numeric_limits<double>::infinity(), kMaximumMarginPixels},
  };
  for (const auto& c : cases) EXPECT_EQ(MarginPixels(c.margin), c.pixels) << c.margin;
}

TEST(PieceCostMapTest, SumsCellsByTheirShareInside) {
  // Cells of 10 over (0, 0)-(30, 20): 3 x 2. Points outside go to the nearest
  // cell; costs that are not positive, nowhere.
  PieceCostMap map(Rect(0, 0, 30, 20), 10);
  EXPECT_TRUE(map.IsEmpty());
  map.Add(5, 5, 4.0);      // cell (0, 0)
  map.Add(15, 15, 2.0);    // cell (1, 1)
  map.Add(-50, 99, 1.0);   // clamped to cell (0, 1)
  map.Add(29.9, 0, 8.0);   // cell (2, 0)
  map.Add(5, 5, -3.0);
  map.Add(5, 5, 0.0);
  map.Add(std::nan(""), 5, 16.0);  // x to column 0: cell (0, 0)
  EXPECT_FALSE(map.IsEmpty());
  // The cells now hold 4 + 16 = 20 at (0, 0), 8 at (2, 0), 1 at (0, 1) and 2 at (1, 1), 31 in all.
  // Points outside were moved to an edge cell when added, but a queried rectangle is not moved:
  // beyond the map it costs 0.
  const struct { Rect r; double cost; } cases[] = {
      {{0, 0, 30, 20}, 31.0},
      {{-100, -100, 100, 100}, 31.0},
      {{0, 0, 10, 10}, 20.0},
      {{0, 0, 5, 10}, 10.0},       // half of cell (0, 0)
      {{10, 10, 30, 20}, 2.0},
      {{15, 10, 25, 20}, 1.0},     // half of cell (1, 1), none of (2, 1)
      {{0, 10, 10, 20}, 1.0},
      {{25, 0, 30, 5}, 2.0},       // a quarter of cell (2, 0)
      {{40, 0, 50, 20}, 0.0},
      {{5, 5, 5, 9}, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(map.CostOf(c.r), c.cost) << c.r.left << " " << c.r.top << " " << c.r.right << " " << c.r.bottom;
  // The last row and column may be short: a cell is weighed by its own area.
  PieceCostMap edge(Rect(0, 0, 15, 15), 10);
  edge.Add(12, 12, 6.0);
  EXPECT_DOUBLE_EQ(edge.CostOf(Rect(10, 10, 15, 15)), 6.0);
  // The corner cell is only 5 x 5 here. The query covers 10 of its 25 pixels, so it gets 6 * 0.4 =
  // 2.4; weighing by a full 10 x 10 cell would give 0.6.
  EXPECT_DOUBLE_EQ(edge.CostOf(Rect(10, 10, 15, 12)), 2.4);
  EXPECT_TRUE(PieceCostMap(Rect(), 10).IsEmpty());
}

TEST(DearestFirstTest, LargestFirstTiesInTheirOrder) {
  // The result lists indices into the costs, not the costs. Equal costs keep their original order,
  // so the two fives at 1 and 3 come out as 1, 3 and the order of tasks is repeatable.
  const struct { std::vector<double> costs; std::vector<size_t> order; } cases[] = {
      {{}, {}},
      {{1.0}, {0}},
      {{1.0, 3.0, 2.0}, {1, 2, 0}},
      {{2.0, 5.0, 2.0, 5.0, 0.0}, {1, 3, 0, 2, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(DearestFirst(c.costs), c.order);
}

// Builds a pipeline for pixel type T with the pass-through medium and a context to hand to its
// stages. The context has no output image until a test calls SetOutput, and some tests rely on
// that.
template <typename T>
class StageTest : public testing::Test {
 protected:
  // The parameters go in before BuildStages, which reads them. The context keeps a pointer to
  // params_, so entries a test inserts later are seen by the stages without building them again.
  void SetUp() override {
    params_.insert(Code::FiMO, test_media::kPassThrough);
    pipeline().BuildStages(params_);
    context_.parameters = &params_;
    context_.filterRect = Rect(0, 0, 1000, 1000);
    context_.abortTester = &never_;
  }
  DauberyRenderPipeline<T>& pipeline() {
    // One-byte pixels use the 8-bit pipeline and the rest the 16-bit one. The choice is made at
    // compile time, so the cast for the other depth is never instantiated.
    if constexpr (sizeof(T) == 1) return static_cast<DauberyRenderPipeline<T>&>(filter_.GetPipeline8());
    else return static_cast<DauberyRenderPipeline<T>&>(filter_.GetPipeline16());
  }
  RenderStage<T>& stage(int i) { return *pipeline().GetStages()[size_t(i)]; }
  DauberyPipelineData<T>& data() { return *dynamic_cast<DauberyPipelineData<T>*>(pipeline().PipelineData().get()); }
  void SetOutput(const Rect& rect) { context_.outputImage = std::make_shared<Image<T>>(PixelFormat::RGB(), rect); }

  Daubery filter_;
  ParameterMap params_;
  RenderContext<T> context_;
  DummyAbortTester never_;
};

using Depths = testing::Types<unsigned char, unsigned short>;
// Each TYPED_TEST below runs once per depth. The fixture is a dependent base class there, which is
// why its members are reached through this->.
TYPED_TEST_SUITE(StageTest, Depths);

TYPED_TEST(StageTest, SetupMakesOneTaskWhateverTheThreads) {
  for (int threads : {1, 8, 64}) {
    const TaskList<TypeParam> tasks = this->stage(0).CreateTasks(threads, this->context_);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->stage, &this->stage(0));
    EXPECT_EQ(tasks[0]->context, &this->context_);
  }
}

TYPED_TEST(StageTest, StagesWeighSetupMaskingRender) {
  // The weights of a region add up to 1. Four times the area lowers the share of setup from 0.30
  // to 0.1125 and rendering takes the difference; masking weighs nothing with these parameters.
  const struct { Rect region; double weights[3]; } cases[] = {
      {{0, 0, 500, 500}, {0.30, 0.0, 0.70}}, {{0, 0, 1000, 1000}, {0.1125, 0.0, 0.8875}}};
  for (const auto& c : cases) {
    this->context_.filterRect = c.region;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(this->stage(i).GetProgressWeight(this->context_), c.weights[i], 1e-12) << i;
  }
}

TYPED_TEST(StageTest, RenderTilesAreViewsOfTheOutput) {
  this->SetOutput(Rect(0, 0, 1000, 1000));
  const TaskList<TypeParam> tasks = this->stage(2).CreateTasks(8, this->context_);
  ASSERT_EQ(tasks.size(), 8u);
  auto* tile = dynamic_cast<TileRenderStageTask<TypeParam>*>(tasks[3].get());
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->tileImage->GetRect(), Rect(500, 250, 1000, 500));
  // A tile is addressed in the coordinates of the whole image, not from its own corner. The value
  // written through it appears in the output, so tiles share the output's pixels and need no
  // copying back.
  tile->tileImage->PixelAddress(500, 250)[1] = 77;
  EXPECT_EQ(this->context_.outputImage->PixelAddress(500, 250)[1], 77);
  Rect input;
  this->stage(2).GetRequiredInputRect(Rect(0, 0, 100, 100), Rect(), this->context_, Point{}, input);
  EXPECT_EQ(input, Rect(-41, -41, 141, 141));  // ceil(40.5)
  // input still holds the grown rectangle from the call above, so this also shows that the setup
  // stage overwrites it with an empty one.
  this->stage(0).GetRequiredInputRect(Rect(0, 0, 100, 100), Rect(), this->context_, Point{}, input);
  EXPECT_EQ(input, Rect());
}

TYPED_TEST(StageTest, RenderCutsALargeBlockFinerThanTheWorkers) {
  this->SetOutput(Rect(0, 0, 1000, 1001));
  const TaskList<TypeParam> tasks = this->stage(2).CreateTasks(4, this->context_);
  const std::vector<Rect> pieces = TilePieces(Rect(0, 0, 1000, 1001), 4);
  // 1001000 pixels at 200000 a piece round up to 6, more than the 4 workers.
  ASSERT_EQ(tasks.size(), 6u);
  for (size_t i = 0; i < tasks.size(); ++i) {
    auto* tile = dynamic_cast<TileRenderStageTask<TypeParam>*>(tasks[i].get());
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->tileImage->GetRect(), pieces[i]);
  }
}

// A render stage whose pieces cost more the further right and down they lie,
// but for a list that does not match the pieces.
template <typename T>
class CostedRenderStage : public TileRenderStage<T> {
 public:
  using TileRenderStage<T>::TileRenderStage;
  float StrokeMargin(const RenderContext<T>&) const override { return 0.0f; }
  std::vector<double> PieceCosts(const std::vector<Rect>& pieces, const RenderContext<T>&) const override {
    std::vector<double> costs;
    // For the 2 x 4 cut of 1000 x 1000 this gives 0, 500, 750, 1250, 1500, 2000, 2250 and 2750.
    // The costs rise strictly along the list, so there are no ties and the dearest-first order is
    // exactly the reverse.
    for (const Rect& piece : pieces) costs.push_back(double(piece.left) + 3.0 * double(piece.top));
    if (wrongCount) costs.pop_back();
    return costs;
  }
  // When set, PieceCosts returns one cost too few. It must not be set for an empty list of pieces,
  // as there would be nothing to remove.
  bool wrongCount = false;

 protected:
  std::shared_ptr<TileRenderStageTask<T>> NewTask(RenderContext<T>& context) override {
    return std::make_shared<CopyInputTileTask<T>>(this, &context);
  }
};

TYPED_TEST(StageTest, RenderHandsOutTheDearestPiecesFirst) {
  this->SetOutput(Rect(0, 0, 1000, 1000));
  CostedRenderStage<TypeParam> stage(&this->pipeline());
  const std::vector<Rect> pieces = TilePieces(Rect(0, 0, 1000, 1000), 8);  // 2 x 4
  const auto rects = [](const TaskList<TypeParam>& tasks) {
    std::vector<Rect> out;
    // Casting to a reference throws on a task of another type, where a null pointer would crash
    // the test.
    for (const auto& task : tasks)
      out.push_back(dynamic_cast<TileRenderStageTask<TypeParam>&>(*task).tileImage->GetRect());
    return out;
  };
  std::vector<Rect> dearest(pieces.rbegin(), pieces.rend());
  EXPECT_EQ(rects(stage.CreateTasks(8, this->context_)), dearest);
  stage.wrongCount = true;
  // With 7 costs for 8 pieces no cost can be matched to its piece, so the estimate is ignored and
  // the pieces keep their order.
  EXPECT_EQ(rects(stage.CreateTasks(8, this->context_)), pieces);
  // The pass-through medium gives no estimate: the pieces' own order.
  EXPECT_EQ(rects(this->stage(2).CreateTasks(8, this->context_)), pieces);
}

TYPED_TEST(StageTest, RenderStageRecordsTheTextsOfItsPass) {
  this->params_.insert(Code::PBm1, QStringLiteral("1 a"));
  this->params_.insert(Code::PBm2, QStringLiteral("2 b c"));
  auto& texts = this->data().layerMaskTexts;
  // The filler shows which slots a call writes and which it leaves alone.
  std::fill(texts.begin(), texts.end(), QStringLiteral("old"));
  this->context_.passCode = 1;  // and no output image
  EXPECT_TRUE(this->stage(2).CreateTasks(4, this->context_).empty());
  // Each layer has two neighbouring slots, the even one for pass 1 and the odd one for other
  // passes. The third layer has no text set, so its slot becomes empty instead of keeping the old
  // value. The texts are recorded although no task is made.
  EXPECT_EQ(texts, (std::vector<QString>{"1 a", "old", "2 b c", "old", "", "old"}));
  std::fill(texts.begin(), texts.end(), QStringLiteral("old"));
  for (int pass : {0, 2, 3}) {
    this->context_.passCode = pass;
    this->stage(2).CreateTasks(4, this->context_);
    EXPECT_EQ(texts, (std::vector<QString>{"old", "1 a", "old", "2 b c", "old", ""}));
  }
}

TYPED_TEST(StageTest, MaskingWithoutOutputMakesNoTasks) {
  EXPECT_TRUE(this->stage(1).CreateTasks(4, this->context_).empty());
  this->SetOutput(Rect(0, 0, 219, 219));  // grown by 41: 301 x 301
  const TaskList<TypeParam> tasks = this->stage(1).CreateTasks(5, this->context_);
  ASSERT_EQ(tasks.size(), 5u);
  // Masking covers the output grown by the 41-pixel margin on each side. Five pieces of 301 x 301
  // are cut like the 300 x 300 block above, so the first is 150 x 120: -41 + 150 = 109 and -41 +
  // 120 = 79.
  EXPECT_EQ(dynamic_cast<MaskingStageTask<TypeParam>*>(tasks[0].get())->tileRect, Rect(-41, -41, 109, 79));
}

}  // namespace
