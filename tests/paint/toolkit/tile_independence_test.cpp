// Strokes and dabs drawn tile by tile, each tile grown by the strokes' reach
// and cropped afterwards, must give the whole-image render byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "image/random_generator.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "stroke_test_support.h"

namespace {

using stroke_test::FillImage;

// Anything drawn outside a tile that still reaches into it has to fit within this margin, or the
// tile would differ from the whole image along its border.
constexpr int kMargin = 28;  // beyond any dab or ribbon below
const Rect kImage(0, 0, 70, 50);

// A brush with structure in both directions, so texture positions matter.
std::shared_ptr<Image<unsigned char>> PatternBrush() {
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, 16, 12));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // Elliptical distance from the centre, 1 at the rim of the 16 x 12 brush. Alpha falls
      // linearly from the centre to 0 there, and the corners, at about 1.3, stay transparent.
      const double r = std::hypot((x - 7.5) / 8.0, (y - 5.5) / 6.0);
      brush->PixelAddress(x, y)[0] = static_cast<unsigned char>(x * 16 + (y % 3) * 20);
      brush->PixelAddress(x, y)[1] = static_cast<unsigned char>(r < 1.0 ? 255 * (1.0 - r) : 0);
    }
  return brush;
}

// The input shared by all canvases. Draw takes it as const, which lets several threads read one
// scene. The curves use the double transform and the dabs the float one.
struct Scene {
  std::vector<CurveStroke> strokes;
  std::vector<BrushDab> dabs;
  WorkToImageTransform t;
  WorkToImageTransformF tf;
};

Scene MakeScene() {
  Scene s;
  // Working area 0..46 x 0..33 onto the 70 x 50 image, scale 1.5.
  s.t = WorkToImageTransform{23.0, 16.5, 34.5, 24.5, 1.5, 1.5};
  // All of these values are exact in float, so both transforms describe the same mapping.
  s.tf = WorkToImageTransformF{23.0f, 16.5f, 34.5f, 24.5f, 1.5f, 1.5f};
  // The fixed seed gives every test in a run the same scene.
  RandomGenerator random(99);
  for (int i = 0; i < 12; ++i) {
    CurveStroke c;
    c.width = random.NextDouble(1.0, 6.0);
    // A chain of n cubic segments that share their end points has 3n + 1 points: 4 for one
    // segment, 7 for two.
    const int points = 3 * (1 + random.NextInt(3)) + 1;
    // Starts may lie a little outside the working area, so that strokes also cross the image
    // border. The dabs below reach even further out.
    PointD p{random.NextDouble(-3, 49), random.NextDouble(-3, 36)};
    for (int k = 0; k < points; ++k) {
      c.points.push_back(p);
      p.x += random.NextDouble(-5, 5);
      p.y += random.NextDouble(-5, 5);
    }
    c.color = stroke_test::Rgba8(random.NextInt(256), random.NextInt(256), random.NextInt(256), 255);
    s.strokes.push_back(c);
  }
  for (int i = 0; i < 120; ++i) {
    BrushDab d;
    d.x = float(random.NextDouble(-8, 54));
    d.y = float(random.NextDouble(-8, 41));
    d.width = float(random.NextDouble(0.5, 8.0));
    // Angle and length give a direction vector (dx, dy) of up to 10 units, so dabs of many
    // orientations and lengths occur.
    const double angle = random.NextDouble(0, 6.283185307179586), length = random.NextDouble(0, 10);
    d.dx = float(std::cos(angle) * length);
    d.dy = float(std::sin(angle) * length);
    // About half of the dabs are translucent. These make the result depend on the drawing order
    // and on what lies beneath.
    d.color = stroke_test::Rgba8(random.NextInt(256), random.NextInt(256), random.NextInt(256),
                                 random.NextInt(2) ? 255 : 128);
    s.dabs.push_back(d);
  }
  return s;
}

template <typename T>
struct Canvas {
  // Four components per pixel in the tile and two in the relief, the counts that ExpectSameInside
  // loops over. Both start at zero, so untouched pixels compare equal.
  Image<T> tile;
  Image<unsigned short> relief;
  explicit Canvas(const Rect& r)
      : tile(PixelFormat(kColorModelRGB, 3, true, 0, 1), r), relief(PixelFormat(kColorModelGray, 1, true, 0, 1), r) {
    FillImage<T>(tile, 0);
    FillImage<unsigned short>(relief, 0);
  }
};

// Draws the scene onto one tile grown by the margin, clipped to itself.
template <typename T>
void Draw(const Scene& s, Canvas<T>& c) {
  DummyAbortTester abort;
  stroke_test::RecordingProgress progress;
  // The operations are built anew for each canvas and write to its images, so threads drawing at
  // the same time share no operation list.
  RasterOperationList ops;
  BuildPaintOperations<T>(c.tile, c.relief, ops, 20, 14.0f, 1.0, 0.5, 5, 0.6f, {PatternBrush()});
  RenderCurveStrokes<T>(s.strokes, c.tile, ops, s.t, abort);
  // The dabs come after the curves and are painted over them, so swapping the two calls would
  // change the picture.
  RenderBrushDabs<T>(s.dabs, c.tile, c.relief, c.tile.GetRect(), ops, s.tf, &abort, &progress);
}

template <typename T>
void ExpectSameInside(const Canvas<T>& part, const Canvas<T>& whole, const Rect& area, int& compared) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      // A failed ASSERT leaves just this function. The count then falls short of the image area,
      // and the check at the end of CheckTiles fails as well.
      for (int k = 0; k < 4; ++k) ASSERT_EQ(part.tile.PixelAddress(x, y)[k], whole.tile.PixelAddress(x, y)[k]) << x << "," << y;
      for (int k = 0; k < 2; ++k)
        ASSERT_EQ(part.relief.PixelAddress(x, y)[k], whole.relief.PixelAddress(x, y)[k]) << x << "," << y;
      ++compared;
    }
}

template <typename T>
void CheckTiles(bool concurrently) {
  const Scene scene = MakeScene();
  // The reference is grown by the same margin as the tiles, so its own border lies equally far
  // from the compared area.
  Canvas<T> whole(kImage.Inflated(kMargin));
  Draw(scene, whole);
  // The tiles meet at x = 33 and y = 21 and cover the image without overlap, so the number of
  // compared pixels must come to 70 * 50 = 3500.
  const std::vector<Rect> tiles = {Rect(0, 0, 33, 21), Rect(33, 0, 70, 21), Rect(0, 21, 33, 50), Rect(33, 21, 70, 50)};
  std::vector<std::unique_ptr<Canvas<T>>> parts;
  for (const Rect& r : tiles) parts.push_back(std::make_unique<Canvas<T>>(r.Inflated(kMargin)));
  if (concurrently) {
    std::vector<std::thread> threads;
    // Each thread writes to its own canvas. Capturing p by reference is fine because parts does
    // not change until all threads have joined.
    for (auto& p : parts) threads.emplace_back([&scene, &p] { Draw(scene, *p); });
    for (auto& t : threads) t.join();
  } else {
    for (auto& p : parts) Draw(scene, *p);
  }
  int compared = 0;
  for (size_t i = 0; i < tiles.size(); ++i) ExpectSameInside(*parts[i], whole, tiles[i], compared);
  EXPECT_EQ(compared, int(kImage.Area()));
}

TEST(TileIndependenceTest, EightBitTilesJoinExactly) { CheckTiles<unsigned char>(false); }
TEST(TileIndependenceTest, EightBitTilesJoinExactlyDrawnAtOnce) { CheckTiles<unsigned char>(true); }
TEST(TileIndependenceTest, SixteenBitTilesJoinExactlyDrawnAtOnce) { CheckTiles<unsigned short>(true); }

TEST(TileIndependenceTest, BothDepthsCoverTheSamePixels) {
  const Scene scene = MakeScene();
  // No margin is needed here, since both canvases are clipped alike and are compared with each
  // other.
  Canvas<unsigned char> narrow(kImage);
  Canvas<unsigned short> wide(kImage);
  Draw(scene, narrow);
  Draw(scene, wide);
  int painted = 0;
  for (int y = kImage.top; y < kImage.bottom; ++y)
    for (int x = kImage.left; x < kImage.right; ++x) {
      // The relief sees only geometry and texture, never the tile's depth.
      EXPECT_EQ(narrow.relief.PixelAddress(x, y)[0], wide.relief.PixelAddress(x, y)[0]) << x << "," << y;
      EXPECT_EQ(narrow.relief.PixelAddress(x, y)[1], wide.relief.PixelAddress(x, y)[1]) << x << "," << y;
      // Faint coverage rounds to alpha 0 in 8 bits only.
      if (narrow.tile.PixelAddress(x, y)[3] != 0) {
        EXPECT_NE(wide.tile.PixelAddress(x, y)[3], 0) << x << "," << y;
      }
      painted += narrow.relief.PixelAddress(x, y)[1] != 0;
    }
  // Requires more than 875 of the 3500 pixels to be painted, as two blank canvases would pass all
  // the checks above.
  EXPECT_GT(painted, int(kImage.Area()) / 4);
}

}  // namespace
