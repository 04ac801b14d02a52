// The watercolour renderer's culling and its small-layer guard.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "media/watercolor/watercolor_operation.h"
#include "media/watercolor/watercolor_stroke_renderer.h"
#include "media/watercolor/watercolor_traits.h"

namespace {

// Looks at every channel, alpha included, so a stroke that changed only the alpha still counts as
// paint. An empty rectangle gives true.
template <typename T>
bool AllZero(const Image<T>& image) {
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.totalChannels; ++c)
        if (image.PixelAddress(x, y)[c] != 0) return false;
  return true;
}

// A level stroke through four points a third of its length apart: from -10 to 30 they lie at x
// -10, 3.33, 16.67 and 30, so only the first is left of a layer that starts at 0.
CurveStroke Horizontal(double x0, double x1, double y) {
  CurveStroke s;
  s.width = 6.0;
  s.points = {{x0, y}, {x0 + (x1 - x0) / 3.0, y}, {x0 + 2.0 * (x1 - x0) / 3.0, y}, {x1, y}};
  s.color = Pixel<unsigned char>(PixelFormat(kColorModelRGB, 3, false, 1, 1));
  s.color.data[0] = 200;
  return s;
}

// Both passes use the same stroke, operations and target; only the culling rectangle differs. The
// second pass proves that this set-up does paint, without which the zeros after the first would
// show nothing.
TEST(WatercolorRendererTest, StrokesAreCulledByTheirFirstPoint) {
  Image<unsigned char> target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 40, 20));
  SingleChannelImage<unsigned char> paper(target.GetRect());
  paper.Fill(0, paper.GetRect());
  Pixel<unsigned char> zero(target.format);
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 8, 8));
  Pixel<unsigned char> white(brush->format);
  // Grey and alpha both full, so the brush is solid over its whole 8 x 8 square.
  white.data[0] = white.data[1] = 255;
  brush->FillRect(white, brush->GetRect());
  RasterOperationList ops;
  BuildWatercolorOperations<unsigned char>(target, paper, ops, 20, 6.0f, 1.0, 0.0, 1, {brush});
  DummyAbortTester abort;
  NullProgressSink progress;
  const WorkToImageTransform identity;
  // Starts left of the layer, reaches well into it: not painted here.
  target.FillRect(zero, target.GetRect());
  RenderWatercolorStrokes<unsigned char>({Horizontal(-10.0, 30.0, 10.0)}, target, target.GetRect(), ops, identity,
                                         &abort, &progress);
  EXPECT_TRUE(AllZero(target));
  // The same stroke culled by a wider rectangle (the document) is painted.
  RenderWatercolorStrokes<unsigned char>({Horizontal(-10.0, 30.0, 10.0)}, target, Rect(-20, 0, 40, 20), ops,
                                         identity, &abort, &progress);
  EXPECT_FALSE(AllZero(target));
}

// Every channel starts at 7 rather than 0, so clearing the layer would fail the check as surely as
// painting it. The ASSERT needs a void function and leaves only this helper, so a caller's next
// call still runs.
template <typename T>
void ThinLayerIsLeftAlone(const Rect& rect) {
  Image<T> layer(PixelFormat(kColorModelRGB, 3, true, 0, 1), rect);
  Pixel<T> seven(layer.format);
  seven.Fill(T(7));
  layer.FillRect(seven, rect);
  SingleChannelImage<T> paper(rect);
  RenderContext<T> context;
  StrokeSettings settings;
  WatercolorPipelineData<T> data;
  NullProgressSink progress;
  const WatercolorStrokeRenderer<T, unsigned char> renderer;  // no brushes: would throw if it painted
  renderer.Render(context, settings, layer, layer, layer, data, paper, progress);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(int(layer.PixelAddress(x, y)[c]), 7);
}

// One case is thin in width, the other in height, each at a different depth.
TEST(WatercolorRendererTest, ALayerTwoPixelsThinIsLeftAlone) {
  ThinLayerIsLeftAlone<unsigned char>(Rect(0, 0, 2, 100));
  ThinLayerIsLeftAlone<unsigned short>(Rect(0, 0, 100, 2));
}

TEST(WatercolorRendererTest, AreaCoverageIsHeldToItsSlider) {
  // A positive slider covers that share of what is left up to 1: 0.2 at 50 gives 0.2 + 0.5 x 0.8 =
  // 0.6, where plain adding would give 0.7. At -100 nothing is left, and 300 and -300 give the
  // same as 100 and -100.
  const struct {
    double base;
    int relative;
    double expected;
  } rows[] = {{0.5, 0, 0.5}, {0.5, 100, 1.0}, {0.5, -100, 0.0}, {0.5, 300, 1.0}, {0.5, -300, 0.0}, {0.2, 50, 0.6}};
  for (const auto& r : rows)
    EXPECT_NEAR(AreaWatercolorCoverage(r.base, r.relative), r.expected, 1e-12) << r.relative;
  // Even full coverage stops short of full pressure.
  EXPECT_DOUBLE_EQ(WatercolorPressure(1.0), 0.9);
}

}  // namespace
