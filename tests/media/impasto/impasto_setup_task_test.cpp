/*
 * Runs the impasto set-up without a full render and inspects what it leaves in the pipeline data:
 * brush table, stroke lists, canvas texture and area masks. Most tests go through a harness that
 * fills the working image once and then calls the one-off part directly, so a repeated run meets
 * the data of the run before. The stroke renderer's identity tells whether the strokes were kept
 * or planned again. The last test drives the whole task through a pipeline and stage instead, to
 * see which block does which part.
 */
#include "media/impasto/impasto_setup_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "image/resample.h"
#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "media/common/medium_registration.h"
#include "media/common/medium_stroke_settings.h"
#include "media/impasto/impasto_stroke_renderer.h"
#include "media/impasto/impasto_traits.h"
#include "params/four_char_code.h"
#include "render/pipeline/render_pipeline.h"

namespace {

using namespace Code;

// One stroke in the text form that both ParseLayerStrokes and the PBm1 parameter take.
const QString kMaskStroke = QStringLiteral("1 30 0.5 1 2 0.1 0.1 0.6 0.5");

// Makes the one-off step callable from a test, so it can run on bare pipeline data without a stage
// around it.
template <typename T>
class ExposedSetupTask : public ImpastoSetupTask<T> {
 public:
  using ImpastoSetupTask<T>::ImpastoSetupTask;
  using ImpastoSetupTask<T>::RunOneOff;
};

// The one-off part of the set-up on a 300 x 200 document, with the working
// image filled as the stage would.
template <typename T>
class SetupHarness {
 public:
  SetupHarness() : document(0, 0, 300, 200) {
    params.insert(FiMO, FiIM);
    params.insert(RndS, 11);
    params.insert(PTbs, 40);
    params.insert(PTsc, 25);
    params.insert(PTma, 50);
    params.insert(PTco, 50);
    params.insert(COcv, 20);
    params.insert(CVpt, CVp1);
  }

  // May be called repeatedly: the context is new each time, but data and params persist, so a
  // second call shows what the set-up keeps and what it rebuilds.
  void Run() {
    RenderContext<T> context;
    context.filterRect = context.renderRect = context.imageRect = document;
    context.parameters = &params;
    context.scale = 1.0;
    // An image already present is left alone, which lets a test plant its own picture before the
    // run. It also means that the working size is settled by the parameters of the first run.
    if (!data.workingImage) {
      StrokeSettings settings;
      SetupMediumStrokeSettings<ImpastoTraits>(settings, params, context, data.canvasEnabled, 1.0);
      data.workingImage = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), settings.workRect);
      const auto picture = MakeSamplePicture8(document.Width(), document.Height());
      data.workingImage->Resample(*picture, picture->GetRect(), settings.workRect, kResampleCubic);
    }
    // The stage is null because RunOneOff gets the data as an argument.
    ExposedSetupTask<T> task(nullptr, &context);
    task.RunOneOff(data);
  }

  Rect document;
  ParameterMap params;
  ImpastoPipelineData<T> data;
};

// Compares widths and points exactly, without a tolerance: a plan repeated from the same input has
// to match to the last bit. Other stroke fields are not looked at.
bool SameCurves(const std::vector<CurveStroke>& a, const std::vector<CurveStroke>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].width != b[i].width || a[i].points.size() != b[i].points.size()) return false;
    for (size_t k = 0; k < a[i].points.size(); ++k)
      if (a[i].points[k].x != b[i].points[k].x || a[i].points[k].y != b[i].points[k].y) return false;
  }
  return true;
}

TEST(ImpastoSetupTaskTest, BrushTableFillsFourGroupsOfThreeSlots) {
  SetupHarness<unsigned char> h;
  h.Run();
  ASSERT_TRUE(h.data.brushTextures);
  const TextureList& brushes = *h.data.brushTextures;
  EXPECT_EQ(brushes.GroupCount(), 4);
  // Rows are groups and columns are slots; the numbers count the images in a slot, 17 in all. Slot
  // 1 is the one with several to choose from.
  const int expected[4][3] = {{1, 3, 1}, {1, 2, 1}, {1, 2, 1}, {1, 2, 1}};
  for (int group = 0; group < 4; ++group) {
    ASSERT_EQ(brushes.GetBrush(group)->SlotCount(), 3);
    for (int slot = 0; slot < 3; ++slot)
      EXPECT_EQ(int(brushes.GetBrush(group)->GetSlot(slot).size()), expected[group][slot]) << group << slot;
  }
  // In table order: the files named ...1-10, ...1-11, ...1-12 fill slot 1 of group 1.
  BrushImage file;
  ASSERT_EQ(LoadImageFile(TextureDataFolder() + QStringLiteral("/BrushTextures/ImpastoBrush1-12.png"), file), 0);
  // The third image of the slot has to be the file ending in 12, so a table filled in another
  // order is caught.
  const BrushImage third = brushes.GetBrush(0)->GetSlot(1)[2];
  ASSERT_EQ(file->GetRect(), third->GetRect());
  // Compares one row of bytes, enough for a check on the order of the files; the rectangles were
  // matched above.
  EXPECT_EQ(std::memcmp(file->buffer.pixels, third->buffer.pixels, size_t(third->buffer.rowBytes)), 0);
}

template <typename T>
class ImpastoSetupDepthTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ImpastoSetupDepthTest, Depths);

TYPED_TEST(ImpastoSetupDepthTest, StrokesRebuildOnlyWhenTheParametersChange) {
  SetupHarness<TypeParam> h;
  h.Run();
  const auto renderer = h.data.strokeRenderer;
  ASSERT_TRUE(renderer);
  EXPECT_FALSE(renderer->fillStrokes.empty());
  EXPECT_FALSE(renderer->impastoStrokes.empty());
  EXPECT_FALSE(renderer->edgeStrokes.empty());
  // The renderer has to share the table in the data, not load a second one.
  EXPECT_EQ(renderer->brushTextures, h.data.brushTextures);
  EXPECT_TRUE(h.data.mediumCanvasTexture);

  h.Run();
  // Same parameters, so the very same renderer object has to survive the run.
  EXPECT_EQ(h.data.strokeRenderer, renderer);

  // The curvature alone changes only the traced strokes' shape, yet every
  // kind is planned again into a new renderer.
  h.params.insert(PTsc, 90);
  h.Run();
  const auto rebuilt = h.data.strokeRenderer;
  ASSERT_NE(rebuilt, renderer);
  EXPECT_FALSE(rebuilt->fillStrokes.empty());
  EXPECT_FALSE(rebuilt->edgeStrokes.empty());
  // Equal edge strokes in a different renderer show that planning repeats itself exactly where its
  // inputs did not change.
  EXPECT_TRUE(SameCurves(rebuilt->edgeStrokes, renderer->edgeStrokes));
  EXPECT_FALSE(SameCurves(rebuilt->impastoStrokes, renderer->impastoStrokes));
}

TYPED_TEST(ImpastoSetupDepthTest, AreasGetListsOfTheirOwnAndInactiveOnesStayEmpty) {
  SetupHarness<TypeParam> h;
  MaskLayerSet areas;
  // Three areas: one asking for a size below the minimum, one that gets no strokes and so stays
  // inactive, and one with values far out of range that must still yield strokes.
  areas.AddLayer({{BEsi, -100}, {BEcu, 100}});
  areas.AddLayer({{BEsi, 40}});
  areas.AddLayer({{BEsi, 1000000}, {BEbl, -1000000}, {BEco, 1e300}});
  h.data.maskLayers = areas;
  h.data.maskLayers.ParseLayerStrokes(0, kMaskStroke);
  h.data.maskLayers.ParseLayerStrokes(1, QString());
  h.data.maskLayers.ParseLayerStrokes(2, kMaskStroke);
  h.Run();
  const auto& r = *h.data.strokeRenderer;
  // The lists have an entry for the inactive area too, so an index means the same area in all
  // three and in maskLayers.
  ASSERT_EQ(r.layerFillStrokes.size(), 3u);
  ASSERT_EQ(r.layerImpastoStrokes.size(), 3u);
  ASSERT_EQ(r.layerEdgeStrokes.size(), 3u);
  for (size_t i : {size_t(0), size_t(2)}) {
    EXPECT_FALSE(r.layerFillStrokes[i].empty()) << i;
    EXPECT_FALSE(r.layerImpastoStrokes[i].empty()) << i;
  }
  EXPECT_TRUE(r.layerFillStrokes[1].empty());
  EXPECT_TRUE(r.layerImpastoStrokes[1].empty());
  EXPECT_TRUE(r.layerEdgeStrokes[1].empty());
  // BEsi -100 asks for 1 working pixel, which is raised to the minimum size.
  const double minimum = double(6.0f * float(h.data.workingImage->Width()) / 300.0f);
  for (const CurveStroke& s : r.layerImpastoStrokes[0]) EXPECT_NEAR(s.width, minimum, 1e-5);
  for (const CurveStroke& s : r.layerEdgeStrokes[0]) EXPECT_GE(s.width, 4.0);
}

// Teeth and the dark line under them on flat skin: the fill dabs that
// narrow over them go apart, to be laid after the traced strokes, and take
// the teeth's light and the line's dark; flat skin narrows none.
TYPED_TEST(ImpastoSetupDepthTest, FillDabsNarrowedOverTeethAndALipLineGoApart) {
  const unsigned char kSkin[3] = {226, 178, 152}, kTeeth[3] = {245, 240, 230}, kLine[3] = {40, 20, 20};
  // The run without a mouth is the control: on flat skin no dab may narrow.
  for (const bool mouth : {false, true}) {
    SetupHarness<TypeParam> h;
    RenderContext<TypeParam> context;
    context.filterRect = context.renderRect = context.imageRect = h.document;
    context.parameters = &h.params;
    context.scale = 1.0;
    StrokeSettings settings;
    // The same settings call as in Run, so the picture planted here gets the rectangle that Run
    // would have chosen; Run then keeps it.
    SetupMediumStrokeSettings<ImpastoTraits>(settings, h.params, context, h.data.canvasEnabled, 1.0);
    const Rect work = settings.workRect;
    h.data.workingImage = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), work);
    // Four rows of teeth with two rows of dark line right below them, across the middle half of
    // the width.
    const int teethTop = work.top + work.Height() / 2, lineTop = teethTop + 4;
    for (int y = work.top; y < work.bottom; ++y)
      for (int x = work.left; x < work.right; ++x) {
        const bool across = mouth && x >= work.left + work.Width() / 4 && x < work.right - work.Width() / 4;
        const unsigned char* c = across && y >= teethTop && y < lineTop ? kTeeth
                                 : across && y >= lineTop && y < lineTop + 2 ? kLine
                                                                              : kSkin;
        std::copy(c, c + 3, h.data.workingImage->PixelAddress(x, y));
      }
    h.Run();
    const auto& r = *h.data.strokeRenderer;
    EXPECT_FALSE(r.fillStrokes.empty());
    EXPECT_EQ(r.detailStrokes.empty(), !mouth);
    int light = 0, dark = 0;
    for (const BrushDab& dab : r.detailStrokes) {
      // A narrowed dab has to lie within a brush size of the line, plus 4 pixels for the teeth
      // above it, so narrowing does not spread over the skin.
      EXPECT_NEAR(double(dab.y), double(lineTop), double(settings.workBrushSize) + 4.0);
      // The channel sums are 715 for teeth, 80 for the line and 556 for skin. With limits of 700
      // and 200, a dab in plain skin colour counts as neither light nor dark.
      const int sum = int(dab.color[0]) + dab.color[1] + dab.color[2];
      light += sum > 700 ? 1 : 0;
      dark += sum < 200 ? 1 : 0;
    }
    EXPECT_EQ(light > 0, mouth);
    EXPECT_EQ(dark > 0, mouth);
  }
}

TYPED_TEST(ImpastoSetupDepthTest, PapersThatDoNotLoadLeaveNoCanvas) {
  // Neither code yields a paper, yet the strokes are still planned: the set-up goes on without a
  // canvas.
  for (const int code : {FourCC("CVp2"), 12345}) {
    SetupHarness<TypeParam> h;
    h.params.insert(CVpt, code);
    h.Run();
    EXPECT_FALSE(h.data.paperTexture) << code;
    EXPECT_FALSE(h.data.mediumCanvasTexture) << code;
    EXPECT_TRUE(h.data.strokeRenderer) << code;
  }
  SetupHarness<TypeParam> none;
  none.params.insert(CVpt, CVp0);
  none.Run();
  EXPECT_FALSE(none.data.paperTexture);
  EXPECT_FALSE(none.data.mediumCanvasTexture);
}

TYPED_TEST(ImpastoSetupDepthTest, LaterBlocksPrepareOnlyTheMasks) {
  SetupHarness<TypeParam> h;
  // Here the area travels as parameter text, the way a real render supplies it, instead of being
  // put into maskLayers directly.
  h.params.insert(PBco, [] {
    MaskLayerSet areas;
    areas.AddLayer({{BEsi, 20}});
    return areas.ToText();
  }());
  h.params.insert(PBm1, kMaskStroke);
  auto data = std::make_shared<ImpastoPipelineData<TypeParam>>();
  DauberyRenderPipeline<TypeParam> pipeline{nullptr};
  // The task reaches its data through the stage and pipeline, so the data is attached before a
  // task runs.
  pipeline.SetPipelineData(data);
  MediumSetupStage<TypeParam, ImpastoTraits, ImpastoSetupTask> stage{&pipeline};

  RenderContext<TypeParam> context;
  context.filterRect = context.renderRect = context.imageRect = h.document;
  context.parameters = &h.params;
  context.scale = 1.0;
  context.passCode = kPassFinal;
  context.outputImage = std::make_shared<Image<TypeParam>>(PixelFormat::RGB(), Rect(0, 0, 150, 100));
  StrokeSettings settings;
  SetupMediumStrokeSettings<ImpastoTraits>(settings, h.params, context, data->canvasEnabled, 1.0);
  // The working image has to be there before block 0 runs, because its strokes are planned from
  // it.
  data->workingImage = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(), settings.workRect);
  const auto picture = MakeSamplePicture8(h.document.Width(), h.document.Height());
  data->workingImage->Resample(*picture, picture->GetRect(), settings.workRect, kResampleCubic);

  // Block 1 goes first, on data nobody has set up yet. Had block 0 run before it, the null checks
  // below could not tell which block built the brushes and strokes.
  context.blockIndex = 1;
  ImpastoSetupTask<TypeParam>(&stage, &context).Run();
  EXPECT_TRUE(data->GetLayerMask(0, kPassFinal));
  EXPECT_FALSE(data->brushTextures);
  EXPECT_FALSE(data->strokeRenderer);

  // Block 0 does the one-off part, and the stroke list of area 0 shows that the area and its mask
  // stroke made it from the parameters into the plan.
  context.blockIndex = 0;
  ImpastoSetupTask<TypeParam>(&stage, &context).Run();
  ASSERT_TRUE(data->strokeRenderer);
  ASSERT_FALSE(data->strokeRenderer->layerImpastoStrokes.empty());
  EXPECT_FALSE(data->strokeRenderer->layerImpastoStrokes[0].empty());
}

}  // namespace
