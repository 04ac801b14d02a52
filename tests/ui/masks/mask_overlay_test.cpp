// The overlay as the view draws it: buffer sizes by zoom, the rebuild of a
// scroll, the translucent red of a painted area, the markers, the brush
// cross and the empty-mask hint.
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "mask_control_fixture.h"
#include "masks/mask_layer_set.h"
#include "params/parameter_schema.h"

namespace {

using MaskOverlayTest = MaskControlTest;

QString SetText(int count, int current) {
  MaskLayerSet set;
  for (int i = 0; i < count; ++i) set.AddLayer({});
  set.currentLayer = current;
  return set.ToText();
}

// Pixels in the rectangle that differ from the ground.
int Changed(const QImage& image, const QRect& area, QColor ground) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixel(x, y) != ground.rgba()) ++count;
  return count;
}

TEST_F(MaskOverlayTest, BuffersHaveTheVisibleImagesSizeUpToZoomOneAndImagePixelsAbove) {
  const struct {
    double zoom;
    QSize buffer;
  } cases[] = {
      // 640 x 480 at a quarter, within the view: 160 x 120 view pixels (the
      // mapped rectangle counts both edges).
      {0.25, {161, 121}},
      {1.0, {641, 481}},
      // At 4 the 800 x 600 view shows 200 x 150 image pixels.
      {4.0, {200, 150}},
  };
  InPreviewPaintControl* control = MakeControl();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    ShowAt(c.zoom);
    Grab();
    for (const OverlayBuffer* buffer :
         {&control->CurrentMaskBuffer(), &control->StrokeBuffer(), &control->AreaBuffer(0)})
      EXPECT_EQ(buffer->image.size(), c.buffer);
  }
}

TEST_F(MaskOverlayTest, AScrollRebuildsOnceAndRedrawsTheAreaASecondLater) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(4.0);
  // A band across the top left corner of the image.
  Load(SetText(1, 0), StrokeText({{0.0, 0.05}, {0.3, 0.05}}, 0.2, 0.0, 1.0), "-1", "-1");
  Grab();
  clock_.Advance(2000);
  const QImage before = control->CurrentMaskBuffer().image;
  ASSERT_GT(Changed(before, before.rect(), Qt::transparent), 0);

  view_.horizontalScrollBar()->setValue(40);
  Grab();
  EXPECT_EQ(control->CurrentMaskBuffer().visibleRect.x(), 0);
  EXPECT_EQ(control->CurrentMaskBuffer().fullRect.x(), -10);
  EXPECT_EQ(Changed(control->CurrentMaskBuffer().image, control->CurrentMaskBuffer().image.rect(),
                    Qt::transparent),
            0)
      << "cleared by the rebuild";
  const QImage cleared = control->CurrentMaskBuffer().image;
  Grab();  // nothing moved: no second rebuild
  EXPECT_EQ(control->CurrentMaskBuffer().image.constBits(), cleared.constBits());
  clock_.Advance(999);
  EXPECT_EQ(Changed(control->CurrentMaskBuffer().image, cleared.rect(), Qt::transparent), 0);
  clock_.Advance(1);
  EXPECT_GT(Changed(control->CurrentMaskBuffer().image, cleared.rect(), Qt::transparent), 0);
}

// Red at 0.4 over the grey preview, where the band is fully painted.
TEST_F(MaskOverlayTest, APaintedPixelShowsRedAtFourTenths) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(SetText(1, 0), StrokeText({{0.2, 0.5}, {0.8, 0.5}}, 0.3, 0.0, 1.0), "-1", "-1");
  control->cursorLeftEvent(nullptr);
  control->MaskOverlayChanged(true);
  clock_.Advance(2000);
  const QColor ground(128, 128, 128);
  const QImage image = Grab(ground);
  const QRgb painted = image.pixel(ViewPoint(QPointF(320, 240)));
  EXPECT_NEAR(qRed(painted), 0.4 * 255 + 0.6 * 128, 2);
  EXPECT_NEAR(qGreen(painted), 0.6 * 128, 2);
  EXPECT_NEAR(qBlue(painted), 0.6 * 128, 2);
  EXPECT_EQ(image.pixel(ViewPoint(QPointF(320, 40))), ground.rgb()) << "outside the band";

  // Hidden again: the band goes.
  control->MaskOverlayChanged(false);
  EXPECT_EQ(Grab(ground).pixel(ViewPoint(QPointF(320, 240))), ground.rgb());
}

// Grey gradient dots of 8 view pixels at each painted area's first point;
// the current one has a black centre of 0.6 times that.
TEST_F(MaskOverlayTest, MarkersAreGreyDotsWithABlackCentreOnTheCurrentArea) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(SetText(2, 1), StrokeText({{0.25, 0.25}}, 0.01), StrokeText({{0.75, 0.75}}, 0.01), "-1");
  control->cursorLeftEvent(nullptr);
  clock_.Advance(3000);
  const QColor ground(20, 120, 20);
  const QImage image = Grab(ground);
  const QPoint other = ViewPoint(QPointF(160, 120));
  const QPoint current = ViewPoint(QPointF(480, 360));
  const auto isGrey = [](QRgb c) {
    return std::abs(qRed(c) - qGreen(c)) < 8 && qRed(c) > 60 && qRed(c) < 200;
  };
  EXPECT_TRUE(isGrey(image.pixel(other))) << "area 0's dot";
  EXPECT_EQ(qRed(image.pixel(current)), 0) << "the current area's black centre";
  EXPECT_EQ(qGreen(image.pixel(current)), 0);
  EXPECT_TRUE(isGrey(image.pixel(current + QPoint(0, 6)))) << "grey beyond 0.6 r";
  for (const QPoint& outside : {other + QPoint(11, 0), current + QPoint(0, 11)})
    EXPECT_EQ(image.pixel(outside), ground.rgb());
}

// A core below 14 pixels draws the cross only: a plus when adding, a
// minus when erasing.
TEST_F(MaskOverlayTest, ASmallBrushIsOnlyACrossPlusOrMinus) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(SetText(1, 0), StrokeText({{0.9, 0.9}}), "-1", "-1");
  control->SetBrushSize(4);
  control->cursorEnterEvent(nullptr);
  const QPointF at(300, 200);
  QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
  hover.setPos(at);
  hover.setScenePos(at);
  scene_.sendEvent(control->GraphicsItem(), &hover);
  clock_.Advance(3000);
  const QColor ground(200, 200, 200);
  const QPoint p = ViewPoint(at);
  for (bool erase : {false, true}) {
    SCOPED_TRACE(erase);
    if (erase) control->EraseButton()->click();
    const QImage image = Grab(ground);
    EXPECT_NE(image.pixel(p + QPoint(3, 0)), ground.rgb()) << "horizontal stroke";
    EXPECT_EQ(image.pixel(p + QPoint(0, 3)) != ground.rgb(), !erase) << "vertical stroke";
    // No rings: nothing 8 pixels out.
    EXPECT_EQ(Changed(image, QRect(p + QPoint(7, -10), QSize(6, 20)), ground), 0);
  }
}

TEST_F(MaskOverlayTest, TheHintShowsThroughFrame99AndGoesAtFrame100) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  control->cursorLeftEvent(nullptr);
  const QColor ground(90, 140, 90);
  // The text's baseline is at the view's half height.
  const QRect band(0, 300 - 30, 800, 40);
  const struct {
    int frame;
    bool shown;
  } frames[] = {{0, true}, {50, true}, {99, true}, {100, false}};
  for (const auto& f : frames) {
    control->SetAnimationFrame2(f.frame);
    EXPECT_EQ(Changed(Grab(ground), band, ground) > 0, f.shown) << "frame " << f.frame;
  }
  control->SetAnimationFrame2(10);
  control->CancelNoMaskHover();
  EXPECT_EQ(Changed(Grab(ground), band, ground), 0) << "cancelled";
  EXPECT_EQ(control->HintPhase(), 1.0);
}

// 18 points bold while it fits, down to 10, and not at all in a view too
// narrow even for that.
TEST_F(MaskOverlayTest, TheHintShrinksToFitAndIsLeftOutWhenItCannot) {
  const QString text = "The mask is empty (draw the mask here on the image)";
  QFont small(QStringLiteral("ariel"), 10, QFont::Bold);
  const int smallest = QFontMetrics(small).horizontalAdvance(text);
  QFont large(QStringLiteral("ariel"), 18, QFont::Bold);
  const int largest = QFontMetrics(large).horizontalAdvance(text);
  const QColor ground(90, 140, 90);
  const struct {
    const char* what;
    int width;
    bool shown;
  } cases[] = {
      {"room for 18 points", largest + 60, true},
      {"room for 10 points only", smallest + 20, true},
      {"too narrow", smallest / 2, false},
  };
  InPreviewPaintControl* control = MakeControl();
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  control->cursorLeftEvent(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowAt(std::min(1.0, c.width / 640.0), QSize(c.width, 400));
    control->SetAnimationFrame2(50);
    const QImage image = Grab(ground);
    const QRect band(0, 200 - 30, c.width, 40);
    EXPECT_EQ(Changed(image, band, ground) > 0, c.shown);
  }
}

}  // namespace

namespace {

// Pointing at a marker with stale hover images: the paint only draws, and
// the refresh (a host read in the plug-in) runs right after it.
TEST_F(MaskOverlayTest, TheHoverRefreshAPaintAsksForRunsAfterIt) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(SetText(2, 0), StrokeText({{0.25, 0.25}}), StrokeText({{0.75, 0.75}}), "-1");
  QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
  hover.setPos(QPointF(480, 360));
  hover.setScenePos(QPointF(480, 360));
  scene_.sendEvent(control->GraphicsItem(), &hover);
  ASSERT_EQ(control->CursorMode(), 2) << "pointing at area 1's marker";

  const QString changed = StrokeText({{0.75, 0.75}, {0.9, 0.9}});
  window_.SetParameter(Code::PBm2, changed);
  Grab();
  EXPECT_NE(control->AreaMaskText(1), changed) << "not inside the paint";
  clock_.Advance(0);
  EXPECT_EQ(control->AreaMaskText(1), changed);
}

// A dab too large to hold: no brush and no stroke, and the paint goes on.
TEST_F(MaskOverlayTest, ABrushThatCannotBeHeldLeavesNoDabAndNoStroke) {
  InPreviewPaintControl* control = MakeControl();
  // At zoom 1 the dab follows the whole image's diagonal: beyond 32767
  // pixels a side it cannot be had.
  scene_.setSceneRect(0, 0, 120000, 120000);
  host_.filterRect = Rect(0, 0, 120000, 120000);
  control->SetBrushSize(100);
  ShowAt(1.0);
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  clock_.Advance(1000);
  control->UpdateBrush();
  EXPECT_EQ(control->BrushImage(), nullptr);
  control->ShowBrushInCenter(true);
  Grab();
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, QPoint(400, 300));
  EXPECT_TRUE(control->MaskLayers().masks[0]->strokes.empty());
  EXPECT_FALSE(control->IsPainting());
}

}  // namespace
