/*
 * Checks the state a stroke rasterizer carries between calls: the clip and reserved buffers it
 * starts with, and the outline buffers it refills for each stroke in a list.
 */
#include <gtest/gtest.h>

#include "paint/toolkit/bezier_stroke.h"
#include "stroke_test_support.h"

namespace {

TEST(StrokeRasterizerStateTest, KeepsTheClipAndReservesItsBuffers) {
  // Empty and inverted clips are stored as given, not normalised.
  const Rect clips[] = {Rect(0, 0, 100, 80), Rect(-5, 7, 3, 9), Rect(4, 4, 4, 4), Rect(9, 9, 2, 2)};
  for (const Rect& clip : clips) {
    const StrokeRasterizer r(clip);
    EXPECT_EQ(r.clip, clip);
    EXPECT_TRUE(r.outline.empty());
    EXPECT_TRUE(r.outlineTexture.empty());
    EXPECT_TRUE(r.scanTableLeft.empty());
    EXPECT_TRUE(r.scanTableRight.empty());
    EXPECT_GE(r.outline.capacity(), 10u);
    EXPECT_GE(r.outlineTexture.capacity(), 10u);
    EXPECT_GE(r.scanTableLeft.capacity(), 1000u);
    EXPECT_GE(r.scanTableRight.capacity(), 1000u);
  }
}

CurveStroke Chain(double width, int segments) {
  CurveStroke s;
  s.width = width;
  // Segments share their end points, so two segments need 3 * 2 + 1 = 7 points, with x from 10 to
  // 34.
  for (int i = 0; i <= 3 * segments; ++i) s.points.push_back(PointD{10.0 + 4.0 * i, 20.0 + (i % 3 == 1 ? 3.0 : 0.0)});
  s.color = stroke_test::Rgba8(10, 20, 30, 255);
  return s;
}

// One rasteriser serves a whole stroke list: a long strip grows the buffers
// once and shorter strokes after it reuse them.
TEST(StrokeRasterizerStateTest, OneRasterizerServesAStrokeList) {
  StrokeRasterizer r(Rect(0, 0, 100, 100));
  stroke_test::RecordingColorOperation<unsigned char> op(17);
  // The longest outline comes first, so later ones fit the grown buffer. The sizes also show that
  // the outline restarts per stroke: the second holds 10 vertices, not 22 + 10.
  const struct { double width; int segments; size_t vertices; } strokes[] = {
      {9.0, 2, 22}, {3.0, 2, 10}, {9.0, 1, 12}, {9.0, 2, 22},
  };
  const Point* grown = nullptr;
  for (const auto& s : strokes) {
    ASSERT_EQ(RasterizeBezierStroke<unsigned char>(r, Chain(s.width, s.segments), op, true, WorkToImageTransform{}), 0);
    ASSERT_EQ(r.outline.size(), s.vertices);
    ASSERT_EQ(r.outlineTexture.size(), s.vertices);
    if (!grown) grown = r.outline.data();
    // An unchanged address means the vector did not reallocate.
    EXPECT_EQ(r.outline.data(), grown);
  }
  EXPECT_FALSE(op.pixels.empty());
}

}  // namespace
