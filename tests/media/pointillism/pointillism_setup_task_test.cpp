/*
 * Runs the set-up task on a working image and checks which dots it places for the background and
 * for each painted area. A test edits params before Run(), because the dots are placed during that
 * call, then reads the two kinds of list from data.strokeRenderer. AreaDots follows that path for
 * a single area, and SameDots turns the claim that two settings are equivalent into an exact
 * comparison of their dots. That comparison relies on equal parameters giving equal dots from one
 * run to the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pointillism_test_support.h"

namespace {

using pointillism_test::AreasText;
using pointillism_test::SetupRun;
using pointillism_test::WithArea;

// Order counts and the floats are compared exactly, so two lists match only when their dots were
// placed in the same sequence. Of the colour just the first three bytes are read.
bool SameDots(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i].x == b[i].x && a[i].y == b[i].y && a[i].width == b[i].width && a[i].dx == b[i].dx &&
          a[i].dy == b[i].dy && std::memcmp(a[i].color.data, b[i].color.data, 3) == 0))
      return false;
  return true;
}

TEST(PointillismSetupTest, BuildsTheDotsOnceForOneParameterSet) {
  SetupRun<unsigned char> run;
  run.Run();
  const auto renderer = run.data.strokeRenderer;
  ASSERT_TRUE(renderer);
  EXPECT_GT(renderer->backgroundDots.size(), 1000u);
  for (const auto& list : renderer->layerDots) EXPECT_TRUE(list.empty());
  EXPECT_EQ(renderer->brushTextures, run.data.brushTextures);
  ASSERT_TRUE(run.data.smoothedImage && run.data.orientationStrength && run.data.orientationX &&
              run.data.orientationY);
  // Carried for the layout, never filled.
  EXPECT_FALSE(run.data.luminanceField || run.data.detailMap || run.data.auxiliaryField);
  const Rect& work = run.data.smoothedImage->GetRect();
  const float smallest = 5.0f * float(work.Width()) / 600.0f;
  for (const BrushDab& d : renderer->backgroundDots) ASSERT_GE(d.width, smallest);
  // A second run with unchanged parameters has to keep the very same renderer; the pointers are
  // compared, so rebuilding equal dots would also fail.
  run.Run();
  EXPECT_EQ(run.data.strokeRenderer, renderer);
}

TEST(PointillismSetupTest, EveryAreaHasAListAndOnlyActiveAreasHaveDots) {
  SetupRun<unsigned char> run;
  run.params.insert(Code::PBco, AreasText({{Code::BEsi, -100}}, 2));
  run.params.insert(Code::PBm1, pointillism_test::OneStroke());
  // The second area is declared but its text holds no strokes, so its list exists and stays empty;
  // the third key lies beyond the two declared areas and adds no list.
  run.params.insert(Code::PBm2, QStringLiteral("0"));
  run.params.insert(Code::PBm3, QStringLiteral("-1"));
  run.Run();
  const auto& layers = run.data.strokeRenderer->layerDots;
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_FALSE(layers[0].empty());
  EXPECT_TRUE(layers[1].empty());
  // Half the brush: smaller dots, more of them.
  EXPECT_GT(layers[0].size(), run.data.strokeRenderer->backgroundDots.size());
}

std::vector<BrushDab> AreaDots(std::initializer_list<std::pair<int, QVariant>> values) {
  SetupRun<unsigned char> run;
  run.params = WithArea(run.params, values);
  run.Run();
  return run.data.strokeRenderer->layerDots.at(0);
}

TEST(PointillismSetupTest, AreaValuesBeyondTheirSlidersAreHeldToThem) {
  const struct {
    int key;
    int hostile, slider;
  } cases[] = {
      {Code::BEcv, 300, 100}, {Code::BEcv, -300, -100}, {Code::BEco, 300, 100},
      {Code::BEco, -300, -100}, {Code::BEsi, 1000, 100}, {Code::BEsi, -1000, -100},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SameDots(AreaDots({{c.key, c.hostile}}), AreaDots({{c.key, c.slider}}))) << c.key << " " << c.hostile;
  // Without this check the comparisons above would also pass if area values had no effect on the
  // dots.
  EXPECT_FALSE(SameDots(AreaDots({{Code::BEco, 100}}), AreaDots({{Code::BEco, 0}})));
}

TEST(PointillismSetupTest, TheShortestAreaLengthIsTheShortestStrokeLength) {
  // BEbl -100 takes PTma to 0, a length factor of 0.5; with no other area
  // value the area's dots are the background's at PTma 0.
  SetupRun<unsigned char> shortest;
  shortest.params.insert(Code::PTma, 0);
  shortest.Run();
  EXPECT_TRUE(SameDots(AreaDots({{Code::BEbl, -100}}), shortest.data.strokeRenderer->backgroundDots));
  EXPECT_FALSE(SameDots(AreaDots({{Code::BEbl, 0}}), shortest.data.strokeRenderer->backgroundDots));
}

TEST(PointillismSetupTest, TenDeclaredAreasKeepThreeLists) {
  SetupRun<unsigned char> run;
  QString text = AreasText({{Code::BEsi, 50}}, 3);
  // Just the leading count changes, from 3 to 10; the text still describes three areas, and three
  // stroke keys are set below.
  text.replace(0, 1, QStringLiteral("10"));
  run.params.insert(Code::PBco, text);
  for (int key : {Code::PBm1, Code::PBm2, Code::PBm3}) run.params.insert(key, pointillism_test::OneStroke());
  run.Run();
  EXPECT_EQ(run.data.strokeRenderer->layerDots.size(), 3u);
}

TEST(PointillismSetupTest, BothDepthsPlaceTheSameDots) {
  SetupRun<unsigned char> eight;
  SetupRun<unsigned short> sixteen;
  eight.params = sixteen.params = WithArea(eight.params, {{Code::BEsi, 40}});
  eight.Run();
  sixteen.Run();
  const auto& a = *eight.data.strokeRenderer;
  const auto& b = *sixteen.data.strokeRenderer;
  EXPECT_TRUE(SameDots(a.backgroundDots, b.backgroundDots));
  ASSERT_EQ(a.layerDots.size(), b.layerDots.size());
  for (size_t i = 0; i < a.layerDots.size(); ++i) EXPECT_TRUE(SameDots(a.layerDots[i], b.layerDots[i])) << i;
}

TEST(PointillismSetupTest, AMissingWorkingImageFails) {
  SetupRun<unsigned char> run;
  run.data.workingImage.reset();
  EXPECT_THROW(run.Run(), RenderException);
  EXPECT_FALSE(run.data.strokeRenderer);
}

}  // namespace
