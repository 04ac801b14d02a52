/*
 * Checks the brush that paints mask strokes: the size and opacity of its dab image, the spacing
 * between dabs, and the painting of strokes into 8- and 16-bit masks and into an overlay image.
 * Stroke points are fractions of the full document, so a tile or a buffer must be painted with the
 * document's rectangle to line up with the whole. MakeBrushImage builds the dab, and Paint or the
 * Begin and AddPoint pair sets it down along the points. The mask functions are expected to give
 * equal coverage in both depths and to stop with an exception when aborted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "image/bit_depth.h"
#include "masks/mask_brush_stroke.h"
#include "masks/paint_strokes_into_mask.h"

namespace {

// The constructor starts a stroke without points, so they are assigned afterwards.
MaskBrushStrokePtr Stroke(float size, float feather, float amount, std::vector<QPointF> points) {
  auto s = std::make_shared<MaskBrushStroke>(size, feather, amount);
  s->points = std::move(points);
  return s;
}

template <typename T>
SingleChannelImage<T> Mask(const Rect& r, T value) {
  SingleChannelImage<T> m(r);
  m.Fill(value, r);
  return m;
}

// Starting from 0 is enough because the sample types used here are unsigned. The loops run over
// the mask's own rectangle, which need not begin at (0, 0).
template <typename T>
T MaxOf(const SingleChannelImage<T>& m) {
  T best = 0;
  for (int y = m.GetRect().top; y < m.GetRect().bottom; ++y)
    for (int x = m.GetRect().left; x < m.GetRect().right; ++x) best = std::max(best, m.At(x, y));
  return best;
}

// Answers false for the given number of calls and true from then on: with 3, the fourth call is
// the first to abort. This lets a test stop painting midway instead of at the start.
class CountingAbortTester final : public AbortTester {
 public:
  explicit CountingAbortTester(int allowed) : allowed_(allowed) {}
  bool IsAborted() override { return --allowed_ < 0; }

 private:
  int allowed_;
};

// A QImage made from a size has undefined pixels, so it is cleared before use. Visible and full
// rectangle are equal, which maps the document to the image one to one.
OverlayBuffer Buffer(int w, int h) {
  OverlayBuffer b;
  b.image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  b.image.fill(Qt::transparent);
  b.visibleRect = QRect(0, 0, w, h);
  b.fullRect = QRect(0, 0, w, h);
  b.size = QSize(w, h);
  return b;
}

// The core diameter is max(5, 0.3 d sqrt(s) s) with d the diagonal. For 640 x 480 at size 0.5 that
// is 240 * 0.354 = 84.9; feather 0.3 adds 0.335 * 84.9 = 28.4, and the sum 113.3 becomes the odd
// side 115. The spacings fit a quarter of the core at amount 0, falling to a twentieth at 1 or -1:
// here 0.15 * 84.9 = 12.7, so 13.
TEST(MaskBrushTest, BrushGeometry) {
  const struct {
    Rect scale;
    float size, feather, amount;
    int side;
    int spacing;
  } cases[] = {
      // Core 5 at size 0; the side is the core plus the feather, made odd.
      {{0, 0, 100, 100}, 0.0f, 0.0f, 0.0f, 7, 2},
      {{0, 0, 100, 100}, 0.0f, 0.0f, -1.0f, 7, 1},
      // Core 1500 at size 1 on 3000 x 4000: spacing 375 at amount 0, 75 at -1.
      {{0, 0, 3000, 4000}, 1.0f, 0.0f, 0.0f, 1575, 375},
      {{0, 0, 3000, 4000}, 1.0f, 0.0f, -1.0f, 1575, 75},
      {{0, 0, 3000, 4000}, 1.0f, 1.0f, 1.0f, 3001, 75},
      {{0, 0, 640, 480}, 0.5f, 0.3f, 0.5f, 115, 13},
  };
  for (const auto& c : cases) {
    MaskBrushStroke s(c.size, c.feather, c.amount);
    const auto brush = s.MakeBrushImage(c.scale, Qt::white);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->width(), c.side) << c.size << " " << c.feather;
    EXPECT_EQ(brush->height(), c.side);
    EXPECT_EQ(brush->width() % 2, 1);
    // Spacing follows the full rectangle, not the part the buffer holds.
    OverlayBuffer b = Buffer(8, 8);
    // The image stays 8 x 8 while the full rectangle is as large as the document, as when a view
    // shows a small part of it. A spacing taken from the image would come out far too small for
    // the large cases.
    b.fullRect = QRect(0, 0, c.scale.Width(), c.scale.Height());
    s.points = {{0.5, 0.5}};
    // Spacing is set by painting, so it can be read only after this call.
    s.Paint(b, Qt::white, nullptr);
    EXPECT_EQ(s.spacing, c.spacing) << c.size << " " << c.amount;
  }
  // A rectangle without width gives no brush image, so callers have to check the pointer.
  EXPECT_FALSE(MaskBrushStroke(0.5f, 0.5f, 1).MakeBrushImage(Rect(0, 0, 0, 10), Qt::white));
}

// The outline's outer ring: the soft edge beyond the core, so that the core
// plus it is the dab image's side.
TEST(MaskBrushTest, FeatherRadiusAndTheDabSide) {
  const struct {
    float size, feather;
    Rect target;
    float radius;  // max(1, (0.95 f + 0.05) * max(5, 0.3 d sqrt(s) s))
  } cases[] = {
      {0.4f, 0.5f, Rect(0, 0, 600, 800), 0.525f * 0.3f * 1000 * std::sqrt(0.4f) * 0.4f},
      {0.4f, 0.0f, Rect(0, 0, 600, 800), 0.05f * 0.3f * 1000 * std::sqrt(0.4f) * 0.4f},
      {0.01f, 1.0f, Rect(0, 0, 600, 800), 5.0f},  // the core's least diameter
      {0.01f, 0.0f, Rect(10, 10, 20, 20), 1.0f},   // never below one pixel
  };
  for (const auto& c : cases) {
    MaskBrushStroke stroke(c.size, c.feather, 1.0f);
    EXPECT_NEAR(stroke.FeatherRadius(c.target), c.radius, 1e-3f) << c.size << " " << c.feather;
    const float d = std::sqrt(float(c.target.Width() * c.target.Width() +
                                    c.target.Height() * c.target.Height()));
    // For 600 x 800 the diagonal is 1000, so size 0.4 gives a core of 300 * 0.632 * 0.4 = 75.9 and
    // feather 0.5 a ring of 0.525 * 75.9 = 39.8.
    const float core = std::max(5.0f, 0.3f * d * std::sqrt(c.size) * c.size);
    const auto dab = stroke.MakeBrushImage(c.target, Qt::red);
    ASSERT_NE(dab, nullptr);
    // One pixel of difference is allowed because the side is made odd, which can add one to the
    // rounded sum.
    EXPECT_LE(std::abs(dab->width() - int(std::ceil(core + c.radius))), 1);
  }
}

TEST(MaskBrushTest, BrushOpacity) {
  // The sign of the amount does not change the dab's alpha, since erasing is decided when the dab
  // is applied. Half the amount gives 22, about a quarter of 91, so opacity falls faster than the
  // amount.
  const struct { float amount; int maxAlpha; } cases[] = {{1, 91}, {-1, 91}, {0.5f, 22}, {0, 0}};
  for (const auto& c : cases) {
    const auto brush = MaskBrushStroke(0.2f, 0.0f, c.amount).MakeBrushImage(Rect(0, 0, 200, 200), Qt::red);
    int best = 0;
    for (int y = 0; y < brush->height(); ++y)
      for (int x = 0; x < brush->width(); ++x) best = std::max(best, qAlpha(brush->pixel(x, y)));
    EXPECT_EQ(best, c.maxAlpha) << c.amount;
    // Premultiplied red: the red component follows the alpha, the others 0.
    const int mid = brush->width() / 2 + 1;
    EXPECT_EQ(qRed(brush->pixel(mid, mid)), qAlpha(brush->pixel(mid, mid)));
    EXPECT_EQ(qGreen(brush->pixel(mid, mid)), 0);
  }
}

TEST(PaintStrokesIntoMaskTest, OneDabOnZeros) {
  const Rect doc(0, 0, 200, 100);
  SingleChannelImage<unsigned char> mask = Mask<unsigned char>(doc, 0);
  DummyAbortTester never;
  // The point (0.5, 0.5) falls on pixel (100, 50) of the 200 x 100 document.
  PaintStrokesIntoMask8({Stroke(0.1f, 0.2f, 1, {{0.5, 0.5}})}, doc, mask, never);
  EXPECT_EQ(MaxOf(mask), 91);
  // The profile's centre is one pixel right of and below the dab position.
  EXPECT_EQ(mask.At(101, 51), 91);
  EXPECT_EQ(mask.At(0, 0), 0);
}

TEST(PaintStrokesIntoMaskTest, OverlappingDabsAccumulateAndErase) {
  const Rect doc(0, 0, 200, 100);
  DummyAbortTester never;
  SingleChannelImage<unsigned char> mask = Mask<unsigned char>(doc, 0);
  const auto along = Stroke(0.2f, 0.0f, 1, {{0.2, 0.5}, {0.8, 0.5}});
  // A single dab reaches no more than 91, so a value near 255 shows that overlapping dabs and
  // repeated passes build on what the mask already holds.
  for (int i = 0; i < 10; ++i) PaintStrokesIntoMask8({along}, doc, mask, never);
  EXPECT_GE(mask.At(100, 50), 250);

  SingleChannelImage<unsigned char> full = Mask<unsigned char>(doc, 255);
  PaintStrokesIntoMask8({Stroke(0.1f, 0.2f, -1, {{0.5, 0.5}})}, doc, full, never);
  // Erasing a full mask takes off the same 91 levels that painting adds to an empty one.
  EXPECT_EQ(full.At(101, 51), 255 - 91);
  EXPECT_EQ(full.At(0, 0), 255);

  // Amount 0 leaves the mask as it was.
  SingleChannelImage<unsigned char> half = Mask<unsigned char>(doc, 77);
  PaintStrokesIntoMask8({Stroke(0.5f, 0.5f, 0, {{0.1, 0.1}, {0.9, 0.9}})}, doc, half, never);
  EXPECT_EQ(MaxOf(half), 77);
}

TEST(PaintStrokesIntoMaskTest, SixteenBitValuesPassThroughEightBits) {
  // Full coverage is 32768 in 16 bits. 16384 * 255 / 32768 = 127.5 is cut to 127, which is written
  // back as 127 * 32768 / 255 = 16320 after rounding. Likewise 5140 reads as 39 and returns as
  // 5012, while 5141 reads as 40. Values above 32768 are held to full.
  const struct { unsigned short in, out; } cases[] = {
      {32768, 32768}, {16384, 16320}, {0, 0}, {128, 0}, {129, 129}, {65535, 32768},
      // Reading truncates, so a written value may read one level lower.
      {5140, 5012}, {5141, 5140},
  };
  DummyAbortTester never;
  for (const auto& c : cases) {
    SingleChannelImage<unsigned short> mask = Mask<unsigned short>(Rect(0, 0, 4, 4), c.in);
    // Even an empty stroke list sends the mask through the 8-bit form and back, so this shows the
    // conversion alone.
    PaintStrokesIntoMask16({}, Rect(0, 0, 4, 4), mask, never);
    EXPECT_EQ(mask.At(2, 2), c.out) << c.in;
  }
}

TEST(PaintStrokesIntoMaskTest, EightAndSixteenBitGiveTheSameCoverage) {
  const Rect doc(0, 0, 160, 120);
  const struct { float size, feather, amount; unsigned char start; } cases[] = {
      {0.0f, 0.0f, 1.0f, 0},   {0.1f, 0.0f, 1.0f, 0},  {0.1f, 1.0f, 1.0f, 0},
      {0.3f, 0.5f, 0.4f, 0},   {0.6f, 0.2f, 0.8f, 40}, {1.0f, 1.0f, 1.0f, 0},
      {0.3f, 0.5f, -1.0f, 255}, {0.2f, 0.7f, -0.3f, 200}, {0.5f, 0.5f, 0.0f, 90},
  };
  DummyAbortTester never;
  for (const auto& c : cases) {
    const std::vector<MaskBrushStrokePtr> strokes = {
        Stroke(c.size, c.feather, c.amount, {{0.1, 0.2}, {0.7, 0.8}, {0.9, 0.1}}),
        Stroke(c.size, c.feather, c.amount, {{0.5, 0.5}})};
    SingleChannelImage<unsigned char> m8 = Mask<unsigned char>(doc, c.start);
    // The smallest 16-bit value that reads as the same 8-bit coverage.
    const auto start16 = static_cast<unsigned short>((c.start * 32768 + 254) / 255);
    SingleChannelImage<unsigned short> m16 = Mask<unsigned short>(doc, start16);
    PaintStrokesIntoMask8(strokes, doc, m8, never);
    PaintStrokesIntoMask16(strokes, doc, m16, never);
    int differing = 0;
    bool painted = false;
    for (int y = 0; y < doc.bottom; ++y) {
      for (int x = 0; x < doc.right; ++x) {
        differing += m8.At(x, y) != To8Bit(m16.At(x, y));
        painted = painted || m8.At(x, y) != c.start;
      }
    }
    EXPECT_EQ(differing, 0) << c.size << " " << c.feather << " " << c.amount;
    // Two untouched masks would also agree, so the test makes sure that something was painted
    // unless the amount is 0.
    EXPECT_EQ(painted, c.amount != 0.0f) << c.size << " " << c.feather << " " << c.amount;
  }
}

TEST(PaintStrokesIntoMaskTest, TilesMatchTheWholeDocument) {
  const Rect doc(0, 0, 1200, 700);
  const std::vector<MaskBrushStrokePtr> strokes = {
      Stroke(0.05f, 0.3f, 1, {{1010.0 / 1200, 520.0 / 700}}),
      Stroke(0.1f, 0.5f, 0.7f, {{0.8, 0.6}, {0.95, 0.8}, {0.7, 0.9}})};
  DummyAbortTester never;
  SingleChannelImage<unsigned char> whole = Mask<unsigned char>(doc, 0);
  PaintStrokesIntoMask8(strokes, doc, whole, never);
  const Rect tile(1000, 500, 1200, 700);
  SingleChannelImage<unsigned char> part = Mask<unsigned char>(tile, 0);
  // The document rectangle stays the same and just the mask is smaller, so points, brush size and
  // spacing match the whole picture. Both masks are addressed in document coordinates.
  PaintStrokesIntoMask8(strokes, doc, part, never);
  for (int y = tile.top; y < tile.bottom; ++y)
    for (int x = tile.left; x < tile.right; ++x) ASSERT_EQ(part.At(x, y), whole.At(x, y)) << x << "," << y;
  // The lone dab lands at tile pixel (10, 20) less half its side, centred one further.
  EXPECT_EQ(part.At(1011, 521), 91);
}

TEST(PaintStrokesIntoMaskTest, FarAndHugePointsCostNothing) {
  const Rect doc(0, 0, 300, 200);
  DummyAbortTester never;
  SingleChannelImage<unsigned char> mask = Mask<unsigned char>(doc, 0);
  const float big = std::numeric_limits<float>::max();
  // Stepping from dab to dab over such distances would take practically forever, and the pixel
  // positions do not fit an int. The work has to be limited to the stretch near the mask.
  PaintStrokesIntoMask8({Stroke(1, 1, 1, {{-1e6, -1e6}, {1e6, -1e6}, {1e30, 1e30}, {-big, big},
                                          {big, big}, {50, 0.5}, {-50, 0.5}})},
                        doc, mask, never);
  // The segment from (50, 0.5) to (-50, 0.5) crosses the picture.
  EXPECT_GT(mask.At(150, 100), 0);
  SingleChannelImage<unsigned char> outside = Mask<unsigned char>(doc, 0);
  // None of these segments passes near the picture, although its far ends lie on different sides.
  PaintStrokesIntoMask8({Stroke(0.1f, 0, 1, {{-1e30, 3}, {1e20, 1e20}, {1e7, -1e7}})}, doc, outside, never);
  EXPECT_EQ(MaxOf(outside), 0);
}

TEST(PaintStrokesIntoMaskTest, AbortPassesThrough) {
  const Rect doc(0, 0, 100, 100);
  SingleChannelImage<unsigned char> mask = Mask<unsigned char>(doc, 0);
  // Three checks pass before the abort, so the exception has to come out of painting that is
  // already under way.
  CountingAbortTester aborts(3);
  EXPECT_THROW(PaintStrokesIntoMask8({Stroke(0.1f, 0, 1, {{0.1, 0.1}, {0.9, 0.9}})}, doc, mask, aborts),
               RenderAbortException);
}

TEST(MaskBrushStrokeTest, LivePaintingMatchesReplay) {
  const Rect filter(0, 0, 400, 300);
  OverlayBuffer live = Buffer(400, 300);
  MaskBrushStroke stroke(0.3f, 0.4f, 0.3f);
  const auto brush = stroke.MakeBrushImage(filter, Qt::white);
  // Begin records the first point and sets the spacing that AddPoint measures moves against. Live
  // positions are pixels in the filter rectangle.
  stroke.Begin({40, 50}, live, brush, filter);
  ASSERT_GT(stroke.spacing, 1);
  // A move shorter than the spacing records nothing and draws nothing.
  const QImage before = live.image.copy();
  stroke.AddPoint({41, 50}, live, brush, filter);
  EXPECT_EQ(stroke.points.size(), 1u);
  EXPECT_EQ(live.image, before);
  for (const QPointF p : {QPointF(120, 80), QPointF(200, 210), QPointF(350, 150)})
    stroke.AddPoint(p, live, brush, filter);
  EXPECT_EQ(stroke.points.size(), 4u);

  OverlayBuffer replay = Buffer(400, 300);
  // Replay sees just the recorded points, so a pixel-exact match means live drawing placed its
  // dabs as Paint does, with the spacing carried across the points in the same way.
  stroke.Paint(replay, Qt::white, nullptr);
  EXPECT_EQ(replay.image, live.image);
}

TEST(OverlayBufferTest, DrawMask) {
  OverlayBuffer b = Buffer(4, 3);
  b.image.fill(Qt::white);
  // Without a mask the overlay is cleared to transparent, not left as it was; the white fill
  // beforehand makes the difference visible.
  b.DrawMask(nullptr, Qt::red);
  EXPECT_EQ(b.image.pixel(1, 1), 0u);

  SingleChannelImage<unsigned char> mask = Mask<unsigned char>(Rect(0, 0, 4, 3), 0);
  mask.At(2, 1) = 255;
  mask.At(3, 2) = 51;
  b.DrawMask(&mask, QColor(255, 100, 0));
  EXPECT_EQ(b.image.pixel(2, 1), qRgba(255, 100, 0, 255));
  const QRgb faint = b.image.pixel(3, 2);
  EXPECT_EQ(qAlpha(faint), 51);
  EXPECT_EQ(qRed(faint), 51);
  // The pixels are premultiplied by the mask value: green 100 * 51 / 255 = 20 and red 255 * 51 /
  // 255 = 51.
  EXPECT_EQ(qGreen(faint), 20);
}

}  // namespace
