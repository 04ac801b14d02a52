// The comics set-up task run by hand on a working image: what it keeps, what
// it remakes, and how it leaves after an abort.
#include <gtest/gtest.h>

#include <memory>

#include "comics_test_support.h"
#include "image/render_exception.h"
#include "image/sample_picture.h"
#include "media/comics/comics_setup_task.h"
#include "media/comics/comics_stroke_renderer.h"
#include "media/comics/comics_tile_task.h"
#include "media/comics/comics_traits.h"
#include "media/common/brush_media_setup.h"
#include "media/common/medium_stroke_settings.h"
#include "paint/analysis/segmenter.h"
#include "params/data_folders.h"

namespace {

// Aborts from the given poll on.
class CountingAbort : public AbortTester {
 public:
  explicit CountingAbort(int abortAt) : abortAt_(abortAt) {}
  // With abortAt_ at 0 or below the test short-circuits, so polls are not counted and nothing
  // aborts. With 3, the first two polls return false and the third and all later ones true.
  bool IsAborted() override { return abortAt_ > 0 && ++polls_ >= abortAt_; }

 private:
  int abortAt_;
  int polls_ = 0;
};

// The public using-declaration lets the tests call RunOneOff directly, without going through the
// rest of the stage.
template <typename T>
class ExposedSetupTask : public ComicsSetupTask<T> {
 public:
  using ComicsSetupTask<T>::ComicsSetupTask;
  using ComicsSetupTask<T>::RunOneOff;
};

// The one-off part of the set-up on a document of the given size, with the
// working image the stage would fill.
template <typename T>
class SetupHarness {
 public:
  // The data folder is set before the defaults are built and before Run loads any brushes.
  explicit SetupHarness(const Rect& document = Rect(0, 0, 600, 400)) : document_(document) {
    SetFactoryDataFolder(comics_test::FactoryData());
    params = comics_test::ComicsDefaults();
    data.canvasEnabled = true;
  }
  // The folder is set through a free function and would outlast the harness, so it is cleared for
  // the tests that follow.
  ~SetupHarness() { SetFactoryDataFolder(QString()); }

  // Context and task are new on each call; params and data persist. Whatever a second run keeps,
  // it must therefore have found in data.
  void Run(AbortTester* abort = nullptr) {
    RenderContext<T> context;
    context.filterRect = context.renderRect = document_;
    context.scale = 1.0;
    context.parameters = &params;
    context.abortTester = abort;
    // An image already present is left alone, so repeated runs train on the same pixels and a test
    // can put in a picture of its own.
    if (!data.workingImage) {
      StrokeSettings s;
      SetupMediumStrokeSettings<ComicsTraits>(s, params, context, true, 1.0);
      // The size comes from the work rectangle the stroke settings give, not from the document.
      // The working image is 8-bit for both depths of T.
      data.workingImage = MakeSamplePicture8(s.workRect.Width(), s.workRect.Height());
    }
    ExposedSetupTask<T> task(nullptr, &context);
    task.RunOneOff(data);
  }

  ParameterMap params;
  ComicsPipelineData<T> data;

 private:
  Rect document_;
};

template <typename T>
class ComicsSetupTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ComicsSetupTest, Depths);

TYPED_TEST(ComicsSetupTest, TrainsOnceAndMakesARendererEveryRun) {
  SetupHarness<TypeParam> h;
  h.Run();
  // Holding the first run's objects keeps their addresses in use, so the pointer comparisons below
  // cannot be fooled by reuse.
  const auto renderer = h.data.strokeRenderer;
  const auto segmenter = h.data.segmenter;
  ASSERT_TRUE(renderer && segmenter && h.data.brushTextures);
  // The renderer shares the list held in data rather than loading its own.
  EXPECT_EQ(renderer->brushTextures, h.data.brushTextures);
  EXPECT_EQ(h.data.brushTextures->GroupCount(), 4);
  EXPECT_EQ(segmenter->clusterCount, 8);
  EXPECT_EQ(segmenter->iterationLimit, 3);
  EXPECT_EQ(segmenter->changeThreshold, 100);

  h.Run();
  EXPECT_NE(h.data.strokeRenderer, renderer);
  EXPECT_EQ(h.data.segmenter, segmenter);

  // Black and white trains nothing and keeps the last segmenter.
  h.params.insert(Code::COsm, Code::CObm);
  h.Run();
  EXPECT_EQ(h.data.segmenter, segmenter);
  h.params.insert(Code::COsm, Code::COcm);
  // The parameters are again those of the first training, but the run in between had others. The
  // kept segmenter does not count as current, and colour trains anew.
  h.Run();
  EXPECT_NE(h.data.segmenter, segmenter);
}

TYPED_TEST(ComicsSetupTest, PosterizationIsHeldToThreeToTwelveClusters) {
  // Values outside the range are clamped, not refused: 0 gives 3 clusters, while 13 and 1000000
  // both give 12.
  const struct {
    int posterization, clusters;
  } cases[] = {{0, 3}, {13, 12}, {1000000, 12}};
  for (const auto& k : cases) {
    // A new harness for each case leaves no earlier segmenter to be kept, and the small document
    // keeps the training short.
    SetupHarness<TypeParam> h(Rect(0, 0, 120, 80));
    h.params.insert(Code::STcl, k.posterization);
    h.Run();
    ASSERT_TRUE(h.data.segmenter);
    EXPECT_EQ(h.data.segmenter->clusterCount, k.clusters) << k.posterization;
  }
}

TEST(ComicsSetupAbortTest, AnAbortedTrainingIsRedoneByTheNextRun) {
  SetupHarness<unsigned char> h;
  // The first polls pass; the training's are cut short.
  CountingAbort abort(3);
  EXPECT_THROW(h.Run(&abort), RenderAbortException);
  // The cache must not record these parameters before the training is complete. If it did, the
  // next run would take the unfinished work as current and skip it.
  EXPECT_FALSE(h.data.strokeCache.Matches(h.params));
  // No abort tester this time, so the training runs to its end with unchanged parameters.
  h.Run();
  EXPECT_TRUE(h.data.strokeCache.Matches(h.params));
  ASSERT_TRUE(h.data.segmenter);
  // Centres exist after a completed training, so this tells a trained segmenter from one that was
  // merely constructed.
  EXPECT_FALSE(h.data.segmenter->centres.empty());
}

TEST(ComicsSetupAbortTest, AColourRunWithoutAWorkingImageFails) {
  SetupHarness<unsigned char> h;
  // Run finds this 40 x 30 image in place and does not make the sample picture.
  h.data.workingImage = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), Rect(0, 0, 40, 30));
  h.Run();  // trains on what it is given
  // A changed parameter makes the cache stale. Without it the run would have no reason to train
  // and would not miss the image.
  h.params.insert(Code::RndS, 9);
  h.data.workingImage.reset();
  // The context is built by hand because Run would fill in the working image that was just taken
  // away.
  RenderContext<unsigned char> context;
  context.filterRect = context.renderRect = Rect(0, 0, 600, 400);
  context.scale = 1.0;
  context.parameters = &h.params;
  ExposedSetupTask<unsigned char> task(nullptr, &context);
  EXPECT_THROW(task.RunOneOff(h.data), RenderException);
  // The failed run must not be recorded as done either.
  EXPECT_FALSE(h.data.strokeCache.Matches(h.params));
}

}  // namespace

namespace {

// The tile task's step before the renderer, on one tile with a margin.
class PreparationHarness {
 public:
  // The work rectangle runs from -6,-6 to 36,26. With a 60 x 40 picture it leaves the source at
  // the left and top only, which the reflection test relies on.
  PreparationHarness() : source(MakeSamplePicture8(60, 40)), tile(Rect(0, 0, 30, 20)), work(tile.Inflated(6)) {
    params = comics_test::ComicsDefaults();
    context.filterRect = context.renderRect = source->GetRect();
    context.scale = 1.0;
    context.parameters = &params;
    context.inputImage = source;
  }

  // Runs the step; returns the stroke layer.
  std::shared_ptr<Image<unsigned char>> Prepare() {
    StrokeSettings settings;
    SetupMediumStrokeSettings<ComicsTraits>(settings, params, context, true, 1.0);
    auto layer = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelRGB, 3, true, 0, 1), work);
    // Clearing every sample first makes a pixel that the step does not write show up as alpha 0.
    for (int y = work.top; y < work.bottom; ++y)
      for (int x = work.left; x < work.right; ++x)
        for (int c = 0; c < 4; ++c) layer->PixelAddress(x, y)[c] = 0;
    // The tile image covers the bare tile; colours for the margin have to come from the full
    // source, which the call carries too.
    Image<unsigned char> tileImage(source->format, tile);
    tileImage.CopyFrom(*source);
    SingleChannelImage<unsigned char> canvas(work);
    ComicsTileTask<unsigned char> task(nullptr, &context);
    NullProgressSink silent;
    ProgressRange render(&silent, 0.3, 0.85), preparation(&silent, 0.1, 0.3);
    // The fields are filled by position, so their order must follow the struct. The same layer is
    // passed in two places.
    MediumTileCall<unsigned char, ComicsPipelineData<unsigned char>> call{
        renderer, context, settings, task,   layer.get(), nullptr, nullptr,     *source,
        tileImage, data,  canvas,   render, work,        layer.get(), &preparation};
    ComicsTileMedium::Prepare(call);
    return layer;
  }

  std::shared_ptr<Image<unsigned char>> source;
  // The constructor computes work from tile, and members are initialised in order of declaration,
  // so tile must stay in front.
  Rect tile, work;
  ParameterMap params;
  RenderContext<unsigned char> context;
  ComicsPipelineData<unsigned char> data;
  std::shared_ptr<ComicsStrokeRenderer<unsigned char, unsigned char>> renderer =
      std::make_shared<ComicsStrokeRenderer<unsigned char, unsigned char>>();
};

TEST(ComicsTilePreparationTest, ColourTilesNeedATrainedSegmenter) {
  PreparationHarness h;
  // The data holds no segmenter yet, so a colour tile throws instead of painting without one.
  EXPECT_THROW(h.Prepare(), RenderException);

  // Black and white never reads it: the layer stays empty.
  h.params.insert(Code::COsm, Code::CObm);
  const auto empty = h.Prepare();
  // One point lies in the margin and one inside the tile. Both keep the zeros that Prepare wrote.
  EXPECT_EQ(int(empty->PixelAddress(h.work.left, h.work.top)[3]), 0);
  EXPECT_EQ(int(empty->PixelAddress(10, 10)[0]), 0);
}

TEST(ComicsTilePreparationTest, ColourFillsTheWholeLayerByReflection) {
  PreparationHarness h;
  auto segmenter = std::make_shared<Segmenter<unsigned char, unsigned char>>(3, 100, h.source->GetRect());
  ASSERT_EQ(int(segmenter->Train(*h.source, 3, 0.0, 1, nullptr, nullptr)), 0);
  h.data.segmenter = segmenter;
  const auto layer = h.Prepare();
  // Opaque everywhere, beyond the picture's top-left corner too.
  for (const Point p : {Point{h.work.left, h.work.top}, Point{-1, 5}, Point{10, 10}, Point{h.work.right - 1, 25}})
    EXPECT_EQ(int(layer->PixelAddress(p.x, p.y)[3]), 255) << p.x << "," << p.y;
  // Opaque black would pass the alpha checks. A colour sum above 0 outside the picture shows that
  // picture content was brought there.
  EXPECT_GT(int(layer->PixelAddress(-3, -3)[0]) + layer->PixelAddress(-3, -3)[1] + layer->PixelAddress(-3, -3)[2], 0);
}

}  // namespace
