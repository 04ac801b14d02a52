/*
 * Runs the one-off part of the oil-paint set-up by itself, without a render driver, and examines
 * what it leaves in the pipeline data. The harness keeps the document, the parameters and the
 * data, while each Run makes a new context and a new task around them. A second Run on one harness
 * therefore shows what is kept, rebuilt or dropped, and tests change the parameters or data in
 * between. A poll-counting abort tester cancels a run at a chosen point to check what state it
 * leaves.
 */
#include "media/paint/paint_setup_task.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "image/resample.h"
#include "image/sample_picture.h"
#include "media/common/medium_stroke_settings.h"
#include "media/paint/paint_stroke_renderer.h"
#include "media/paint/paint_test_support.h"
#include "media/paint/paint_traits.h"
#include "params/four_char_code.h"

namespace {

using namespace Code;

// Aborts from the given poll on.
class CountingAbort : public AbortTester {
 public:
  explicit CountingAbort(int abortAt) : abortAt_(abortAt) {}
  // Polls count from 1: with 2 the first poll passes and the second and later ones abort. With 0
  // or less the test stops at its first half and never aborts.
  bool IsAborted() override { return abortAt_ > 0 && ++polls_ >= abortAt_; }

 private:
  int abortAt_;
  int polls_ = 0;
};

// The using-declarations make the constructors and RunOneOff available to the harness, which can
// then call that single step directly.
template <typename T>
class ExposedSetupTask : public PaintSetupTask<T> {
 public:
  using PaintSetupTask<T>::PaintSetupTask;
  using PaintSetupTask<T>::RunOneOff;
};

// The one-off part of the set-up on a 300 x 200 document, with the working
// image filled as the stage would.
class SetupHarness {
 public:
  // Only these four parameters are set. The seed is fixed so that runs on equal parameters can be
  // compared.
  SetupHarness() : document(0, 0, 300, 200) {
    params.insert(FiMO, FiOP);
    params.insert(RndS, 11);
    params.insert(PTbs, 40);
    params.insert(CVpt, CVp1);
  }

  void Run(AbortTester* abort = nullptr) {
    RenderContext<unsigned char> context;
    paint_test::SetUpContext(context, document, params, abort);
    // The working image is made on the first run and then kept. A test that changes something its
    // rectangle depends on needs a new harness, or it would go on with the old image.
    if (!data.workingImage) {
      StrokeSettings settings;
      SetupMediumStrokeSettings<PaintTraits>(settings, params, context, data.canvasEnabled, 1.0);
      data.workingImage = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), settings.workRect);
      const auto picture = MakeSamplePicture8(document.Width(), document.Height());
      data.workingImage->Resample(*picture, picture->GetRect(), settings.workRect, kResampleCubic);
    }
    ExposedSetupTask<unsigned char> task(nullptr, &context);
    task.RunOneOff(data);
  }

  Rect document;
  ParameterMap params;
  PaintPipelineData<unsigned char> data;
};

// Compares row by row from each row's own address, so bytes that may lie between rows do not
// count. The rectangles and channel counts are checked first because the row length is taken from
// the first image alone.
bool SameImage(const Image<unsigned char>& a, const Image<unsigned char>& b) {
  const Rect& r = a.GetRect();
  if (r != b.GetRect() || a.format.totalChannels != b.format.totalChannels) return false;
  for (int y = r.top; y < r.bottom; ++y)
    if (std::memcmp(a.buffer.ByteAddress(r.left, y), b.buffer.ByteAddress(r.left, y),
                    size_t(r.Width()) * size_t(a.buffer.pixelBytes)) != 0)
      return false;
  return true;
}

TEST(PaintSetupTaskTest, BrushTableFillsFourGroupsOfTwoSlots) {
  SetupHarness h;
  h.Run();
  ASSERT_TRUE(h.data.brushTextures);
  const TextureList& brushes = *h.data.brushTextures;
  // Rows are groups and columns are slots. Slot 0 holds 4, 2, 2 and 4 textures, slot 1 a single
  // one in each group.
  const int expected[4][2] = {{4, 1}, {2, 1}, {2, 1}, {4, 1}};
  for (int group = 0; group < 4; ++group)
    for (int slot = 0; slot < 2; ++slot)
      EXPECT_EQ(int(brushes.GetBrush(group)->GetSlot(slot).size()), expected[group][slot]) << group << slot;
  // Group 4 strokes its edges with group 1's edge brush.
  EXPECT_TRUE(SameImage(*brushes.GetBrush(3)->GetSlot(1)[0], *brushes.GetBrush(0)->GetSlot(1)[0]));
  // Countercheck: the edge brush of the second group differs from the first, so the match above is
  // not just a matter of equal files.
  EXPECT_FALSE(SameImage(*brushes.GetBrush(1)->GetSlot(1)[0], *brushes.GetBrush(0)->GetSlot(1)[0]));
}

TEST(PaintSetupTaskTest, StrokesRebuildOnlyWhenTheParametersChange) {
  SetupHarness h;
  h.Run();
  const auto renderer = h.data.strokeRenderer;
  const auto canvas = h.data.mediumCanvasTexture;
  const auto paper = h.data.paperTexture;
  ASSERT_TRUE(renderer && canvas && paper);
  EXPECT_FALSE(renderer->fillStrokes.empty());
  EXPECT_FALSE(renderer->edgeStrokes.empty());
  // The renderer has to work with the very table held in the data, not with a second load of it.
  EXPECT_EQ(renderer->brushTextures, h.data.brushTextures);

  h.Run();
  EXPECT_EQ(h.data.strokeRenderer, renderer);
  EXPECT_EQ(h.data.paperTexture, paper);
  EXPECT_NE(h.data.mediumCanvasTexture, canvas) << "the canvas is scaled again on every run";

  // Changing nothing but the paper is enough to get a new stroke renderer as well as a new paper.
  h.params.insert(CVpt, FourCC("CVp3"));
  h.Run();
  EXPECT_NE(h.data.strokeRenderer, renderer);
  EXPECT_NE(h.data.paperTexture, paper);

  SetupHarness none;
  none.params.insert(CVpt, CVp0);
  none.Run();
  EXPECT_FALSE(none.data.paperTexture);
  EXPECT_FALSE(none.data.mediumCanvasTexture);
}

TEST(PaintSetupTaskTest, PaperThatDoesNotLoadLeavesNoCanvas) {
  const int codes[] = {FourCC("CVp2"), 12345, -1};
  for (int code : codes) {
    SetupHarness first;
    first.params.insert(CVpt, code);
    first.Run();
    EXPECT_FALSE(first.data.paperTexture) << code;
    EXPECT_FALSE(first.data.mediumCanvasTexture) << code;
    // A paper that does not load is no reason to stop: the strokes are built all the same.
    EXPECT_TRUE(first.data.strokeRenderer) << code;

    // Nor does an earlier paper stay in its place.
    SetupHarness later;
    later.Run();
    ASSERT_TRUE(later.data.mediumCanvasTexture);
    later.params.insert(CVpt, code);
    later.Run();
    EXPECT_FALSE(later.data.mediumCanvasTexture) << code;
  }
}

TEST(PaintSetupTaskTest, CancelDuringTheFeatureBuildLeavesTheCacheInvalid) {
  SetupHarness h;
  h.params.insert(CVpt, CVp0);
  // The first poll is the task's own; the second falls in the feature build.
  CountingAbort abort(2);
  EXPECT_THROW(h.Run(&abort), RenderAbortException);
  // The abort strikes after the brush table is loaded and before a renderer is stored. The cache
  // has to say so, since the parameters alone would look unchanged to the next run.
  EXPECT_TRUE(h.data.strokeCache.invalid);
  EXPECT_TRUE(h.data.brushTextures);
  EXPECT_FALSE(h.data.strokeRenderer);

  // The same parameters run again without an abort, and this time the strokes must be built.
  h.Run();
  EXPECT_FALSE(h.data.strokeCache.invalid);
  ASSERT_TRUE(h.data.strokeRenderer);
  EXPECT_FALSE(h.data.strokeRenderer->fillStrokes.empty());
}

TEST(PaintSetupTaskTest, AreasGetListsOfTheirOwn) {
  SetupHarness h;
  MaskLayerSet areas;
  areas.AddLayer({{BEsi, -100}});
  areas.AddLayer({{BEsi, 1000000}, {BEbl, -1000000}});
  // The areas are placed in the data by hand, as the harness has no area text among its
  // parameters. The layers are added before their strokes are parsed into slots 0 and 1.
  h.data.maskLayers = areas;
  h.data.maskLayers.ParseLayerStrokes(0, QStringLiteral("1 30 0.5 1 2 0.1 0.1 0.6 0.5"));
  h.data.maskLayers.ParseLayerStrokes(1, QStringLiteral("1 30 0.5 1 2 0.1 0.1 0.6 0.5"));
  h.data.maskLayers.ParseLayerStrokes(2, QStringLiteral("-1"));
  h.Run();
  const auto& r = *h.data.strokeRenderer;
  // Two areas give two fill lists and two edge lists, and even the extreme values of the second
  // must leave it some fill strokes.
  ASSERT_EQ(r.layerFillStrokes.size(), 2u);
  ASSERT_EQ(r.layerEdgeStrokes.size(), 2u);
  EXPECT_FALSE(r.layerFillStrokes[0].empty());
  EXPECT_FALSE(r.layerFillStrokes[1].empty());
  // Width 0 is raised to the edge generator's floor.
  for (const CurveStroke& stroke : r.layerEdgeStrokes[0]) EXPECT_GE(stroke.width, 4.0);
}

}  // namespace
