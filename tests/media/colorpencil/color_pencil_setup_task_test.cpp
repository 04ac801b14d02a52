/*
 * Runs the set-up task on a working image and checks the stroke renderer it leaves in run.data:
 * edge strokes, fill dabs and one dab list per painted area. Tests change run.params or run.data
 * first, since Run() reads them, and look at the results afterwards. Lists from two runs are
 * compared dab by dab with exact equality, which shows whether a parameter or the pixel depth
 * affected the strokes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "color_pencil_test_support.h"

namespace {

using color_pencil_test::AreasText;
using color_pencil_test::SetupRun;
using color_pencil_test::WithArea;

// Order counts and floats must be equal without tolerance, so a NaN coordinate makes even
// identical lists differ. Four colour bytes are compared, alpha included.
bool SameDabs(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].width == b[i].width && a[i].dx == b[i].dx &&
          a[i].dy == b[i].dy && std::memcmp(a[i].color.data, b[i].color.data, 4) == 0))
      return false;
  return true;
}

TEST(ColorPencilSetupTest, BuildsEveryListOnceForOneParameterSet) {
  SetupRun<unsigned char> run;
  run.Run();
  const auto renderer = run.data.strokeRenderer;
  ASSERT_TRUE(renderer);
  EXPECT_FALSE(renderer->edgeStrokes.empty());
  EXPECT_GT(renderer->fillDabs.size(), 1000u);
  EXPECT_EQ(renderer->brushTextures, run.data.brushTextures);
  ASSERT_TRUE(run.data.smoothedImage && run.data.luminanceField && run.data.detailMap && run.data.orientationStrength &&
              run.data.orientationX && run.data.orientationY);
  EXPECT_EQ(run.data.smoothedImage->format.straightAlpha, 1);
  // Edge strokes are at least one working pixel wide.
  for (const CurveStroke& s : renderer->edgeStrokes) EXPECT_GE(s.width, 1.0);
  // Unchanged parameters must keep the very same renderer: the check compares pointers, so an
  // equal but rebuilt one would fail.
  run.Run();
  EXPECT_EQ(run.data.strokeRenderer, renderer);
}

TEST(ColorPencilSetupTest, EveryAreaHasAListAndOnlyActiveAreasHaveStrokes) {
  SetupRun<unsigned char> run;
  // Two areas are declared. The first gets a stroke, the second must still own an empty list, and
  // the third text lies beyond the declared count and adds none.
  run.params.insert(Code::PBco, AreasText({{Code::BEsi, -100}}, 2));
  run.params.insert(Code::PBm1, color_pencil_test::OneStroke());
  run.params.insert(Code::PBm2, QStringLiteral("0"));
  run.params.insert(Code::PBm3, QStringLiteral("-1"));
  run.Run();
  const auto& layers = run.data.strokeRenderer->layerDabs;
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_FALSE(layers[0].empty());
  EXPECT_TRUE(layers[1].empty());
  // BEsi -100 asks for size 1; the smallest width, three document pixels,
  // takes over.
  const float smallest = 3.0f * float(run.data.smoothedImage->Width()) / 600.0f;
  for (const BrushDab& d : layers[0]) EXPECT_GE(d.width, smallest);
}

TEST(ColorPencilSetupTest, AreaValuesBeyondTheirSlidersAreHeldToThem) {
  // Each call uses a fresh run, so no list is carried over from earlier values, and returns a copy
  // because the run ends with the call.
  auto areaDabs = [](std::initializer_list<std::pair<int, QVariant>> values, int variation = 25) {
    SetupRun<unsigned char> run;
    run.params.insert(Code::COcv, variation);
    run.params = WithArea(run.params, values);
    run.Run();
    return run.data.strokeRenderer->layerDabs.at(0);
  };
  // Variation: clamped to -100..100 before it adjusts COcv.
  EXPECT_TRUE(SameDabs(areaDabs({{Code::BEcv, -220}}, 100), areaDabs({{Code::BEcv, -100}}, 100)));
  EXPECT_TRUE(SameDabs(areaDabs({{Code::BEcv, -500}}), areaDabs({{Code::BEcv, -100}})));
  EXPECT_TRUE(SameDabs(areaDabs({{Code::BEcv, 300}}), areaDabs({{Code::BEcv, 100}})));
  // Direction: whole turns beyond one turn are taken off.
  EXPECT_TRUE(SameDabs(areaDabs({{Code::BEsd, 370}}), areaDabs({{Code::BEsd, 10}})));
  // 1e30 does not fit an int, so the turns must come off before any conversion to one. Only a
  // non-empty list is asked for.
  EXPECT_FALSE(areaDabs({{Code::BEsd, 1e30}}).empty());
  // Shows that direction does change the dabs, without which the equality for 370 and 10 would
  // prove nothing.
  EXPECT_FALSE(SameDabs(areaDabs({{Code::BEsd, 90}}), areaDabs({{Code::BEsd, 0}})));
}

TEST(ColorPencilSetupTest, TenDeclaredAreasKeepThreeLists) {
  SetupRun<unsigned char> run;
  QString text = AreasText({{Code::BEsi, 50}}, 3);
  // The text holds entries for three areas; overwriting its leading count makes it declare more
  // than it describes.
  text.replace(0, 1, QStringLiteral("10"));
  run.params.insert(Code::PBco, text);
  for (int key : {Code::PBm1, Code::PBm2, Code::PBm3}) run.params.insert(key, color_pencil_test::OneStroke());
  run.Run();
  EXPECT_EQ(run.data.strokeRenderer->layerDabs.size(), 3u);
}

TEST(ColorPencilSetupTest, BothDepthsPlaceTheSameStrokes) {
  SetupRun<unsigned char> eight;
  SetupRun<unsigned short> sixteen;
  // Both runs share one parameter map, leaving the pixel depth as the only difference.
  eight.params = sixteen.params = WithArea(eight.params, {{Code::BEsi, 40}});
  eight.Run();
  sixteen.Run();
  const auto& a = *eight.data.strokeRenderer;
  const auto& b = *sixteen.data.strokeRenderer;
  EXPECT_TRUE(SameDabs(a.fillDabs, b.fillDabs));
  // The sizes are asserted, not just expected, because the loop indexes both lists.
  ASSERT_EQ(a.layerDabs.size(), b.layerDabs.size());
  for (size_t i = 0; i < a.layerDabs.size(); ++i) EXPECT_TRUE(SameDabs(a.layerDabs[i], b.layerDabs[i])) << i;
  ASSERT_EQ(a.edgeStrokes.size(), b.edgeStrokes.size());
  for (size_t i = 0; i < a.edgeStrokes.size(); ++i) {
    EXPECT_EQ(a.edgeStrokes[i].width, b.edgeStrokes[i].width) << i;
    ASSERT_EQ(a.edgeStrokes[i].points.size(), b.edgeStrokes[i].points.size()) << i;
    for (size_t k = 0; k < a.edgeStrokes[i].points.size(); ++k) {
      EXPECT_EQ(a.edgeStrokes[i].points[k].x, b.edgeStrokes[i].points[k].x);
      EXPECT_EQ(a.edgeStrokes[i].points[k].y, b.edgeStrokes[i].points[k].y);
    }
    EXPECT_EQ(std::memcmp(a.edgeStrokes[i].color.data, b.edgeStrokes[i].color.data, 3), 0) << i;
  }
}

TEST(ColorPencilSetupTest, AMissingWorkingImageFails) {
  SetupRun<unsigned char> run;
  run.data.workingImage.reset();
  EXPECT_THROW(run.Run(), RenderException);
  // A failed set-up must not leave a partly built renderer behind for painting to pick up.
  EXPECT_FALSE(run.data.strokeRenderer);
}

}  // namespace
