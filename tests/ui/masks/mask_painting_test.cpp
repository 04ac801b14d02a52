// Painting with the mouse in a real view: one stroke per press and
// release, one undo step at its end, the marker hits, and the throttles of
// the brush, the current area's overlay and the hover images on test time.
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "mask_control_fixture.h"
#include "masks/mask_layer_set.h"
#include "params/parameter_schema.h"

namespace {

using MaskPaintingTest = MaskControlTest;

// Areas without effect values of their own, as these tests look only at strokes and at which area
// is current.
QString SetText(int count, int current) {
  MaskLayerSet set;
  for (int i = 0; i < count; ++i) set.AddLayer({});
  set.currentLayer = current;
  return set.ToText();
}

// QTest's move of a widget only moves the cursor; the view needs the
// event with the left button held.
void DragTo(QWidget* viewport, QPoint at) {
  // A move has no button that caused it, only buttons held, hence NoButton followed by LeftButton.
  // sendEvent returns after the view has handled the move, so a check can follow directly.
  QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(viewport, &move);
}

int ValueCount(const FakeFilterWindow& window) {
  int count = 0;
  for (const FakeFilterWindow::Event& event : window.Events())
    if (event.kind == FakeFilterWindow::Event::kValueChanged) ++count;
  return count;
}

TEST_F(MaskPaintingTest, AClickIsOneStrokeOfOnePointAndOneUndoStep) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  window_.ClearEvents();
  QSignalSpy cancels(control, &InPreviewPaintControl::CancelRender);

  const QPoint at = ViewPoint(QPointF(320, 240));
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(control->IsPainting());
  // The press itself asks for the running render to be cancelled, before any point beyond the
  // first.
  EXPECT_EQ(cancels.count(), 1);
  // Less than the dab spacing from the first point, and the release
  // somewhere else: neither adds a point.
  DragTo(view_.viewport(), at + QPoint(1, 0));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, at + QPoint(30, 0));
  EXPECT_FALSE(control->IsPainting());

  const BrushMask& mask = *control->MaskLayers().masks[0];
  ASSERT_EQ(mask.strokes.size(), 1u);
  ASSERT_EQ(mask.strokes[0]->points.size(), 1u);
  EXPECT_EQ(ValueCount(window_), 4);
  EXPECT_EQ(UndoCount(), 1);

  BrushMask parsed;
  // Parses the emitted text, not the mask in memory, so the stored form is checked too. 320 / 640
  // and 240 / 480 are both 0.5, and 0.002 allows about one pixel.
  parsed.FromText(LastValue(Code::PBm1));
  ASSERT_EQ(parsed.strokes.size(), 1u);
  ASSERT_EQ(parsed.strokes[0]->points.size(), 1u);
  EXPECT_NEAR(parsed.strokes[0]->points[0].x(), 0.5, 0.002);
  EXPECT_NEAR(parsed.strokes[0]->points[0].y(), 0.5, 0.002);

  // The one dab is in the current area's image, centred on the click.
  const QImage& image = control->CurrentMaskBuffer().image;
  // At zoom 1, unscrolled, buffer and view pixels coincide, so the click point can index the
  // image. 250 pixels to the side is beyond the dab's reach.
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(qAlpha(image.pixel(at)), 50);
  EXPECT_EQ(qAlpha(image.pixel(at + QPoint(250, 0))), 0);
}

TEST_F(MaskPaintingTest, LeavingEndsTheStrokeAndEnteringDoesNotResumeIt) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  window_.ClearEvents();
  const QPoint at = ViewPoint(QPointF(100, 240));
  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, at);
  // Ten moves of 30 pixels, from x 100 to 400, far enough apart in total to add points to the one
  // begun by the press.
  for (int x = 1; x <= 10; ++x) DragTo(view_.viewport(), at + QPoint(30 * x, 0));
  // Called directly, with the button still down as far as the view knows: leaving must finish the
  // stroke and record its undo step without a release.
  control->cursorLeftEvent(nullptr);
  EXPECT_FALSE(control->IsPainting());
  ASSERT_EQ(control->MaskLayers().masks[0]->strokes.size(), 1u);
  const size_t points = control->MaskLayers().masks[0]->strokes[0]->points.size();
  EXPECT_GT(points, 1u);
  EXPECT_EQ(UndoCount(), 1);

  control->cursorEnterEvent(nullptr);
  DragTo(view_.viewport(), at + QPoint(0, 100));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, at + QPoint(0, 100));
  EXPECT_EQ(control->MaskLayers().masks[0]->strokes.size(), 1u);
  // The drag and the late release after re-entering add neither a point nor a stroke, and the undo
  // count stays at 1.
  EXPECT_EQ(control->MaskLayers().masks[0]->strokes[0]->points.size(), points);
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(MaskPaintingTest, ARightPressOnlyAsksForThePanel) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  window_.ClearEvents();
  QSignalSpy panel(control, &InPreviewPaintControl::SwitchToLayerTab);
  QSignalSpy cancels(control, &InPreviewPaintControl::CancelRender);
  QTest::mouseClick(view_.viewport(), Qt::RightButton, {}, ViewPoint(QPointF(320, 240)));
  EXPECT_EQ(panel.count(), 1);
  EXPECT_EQ(cancels.count(), 0);
  EXPECT_TRUE(control->MaskLayers().masks[0]->strokes.empty());
  // The log must be entirely empty: a right press gives neither a value nor an undo step.
  EXPECT_TRUE(window_.Events().isEmpty());
}

// Three areas whose strokes start at (100, 100), (110, 100) and (300, 300);
// area 1 is current. Within 16 view pixels a marker selects its area and
// nothing is painted.
TEST_F(MaskPaintingTest, APressOnAMarkerSelectsItsArea) {
  struct Case {
    const char* what;
    // The 16 pixel limit counts in view pixels, so the zoom scales it: at zoom 2 a press 3 image
    // pixels from area 0 is 6 view pixels away and still hits, while area 1's marker is about 21
    // away.
    double zoom;
    QPointF press;
    int current;  // afterwards
    bool paints;
  };
  // At (108, 100) both markers are within reach, area 0's at 8 pixels and area 1's at 2, and the
  // nearer one wins. At (300, 317) area 2's marker is 17 away, so the press paints into area 1.
  // The last row presses exactly on area 0's marker, yet at that size markers do not count.
  const Case cases[] = {
      {"on area 0's marker", 1.0, {100, 100}, 0, false},
      {"the current marker, nearer than area 0's", 1.0, {108, 100}, 1, false},
      {"near area 2's marker", 1.0, {300, 310}, 2, false},
      {"17 view pixels away", 1.0, {300, 317}, 1, true},
      {"at zoom 2, 6 view pixels from area 0", 2.0, {100, 103}, 0, false},
      {"far from every marker", 1.0, {500, 400}, 1, true},
      {"the image at 150 view pixels: every press paints", 150.0 / 480, {100, 100}, 1, true},
  };
  const QString first[] = {StrokeText({{100 / 640.0, 100 / 480.0}}),
                           StrokeText({{110 / 640.0, 100 / 480.0}}),
                           StrokeText({{300 / 640.0, 300 / 480.0}})};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InPreviewPaintControl* control = MakeControl();
    ShowAt(c.zoom);
    Load(SetText(3, 1), first[0], first[1], first[2]);
    // The zoom differs from case to case and the clock stands still in this test, so the buffers
    // and the brush are rebuilt by force, not left to a deferred rebuild.
    control->RebuildBufferAndBrush(true);
    window_.ClearEvents();
    const QPoint at = ViewPoint(c.press);
    QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(control->MaskLayers().currentLayer, c.current);
    // Summed over all areas, so a stroke landing in the wrong one shows as well: three were
    // loaded, and a fourth exists only if the press painted.
    size_t strokes = 0;
    for (const auto& mask : control->MaskLayers().masks) strokes += mask->strokes.size();
    EXPECT_EQ(strokes, c.paints ? 4u : 3u);
    EXPECT_EQ(UndoCount(), c.paints ? 1 : 0);
    // The next case needs a fresh control. The item leaves the scene before its control goes, and
    // control_ is reset so that TearDown does not delete it again.
    scene_.removeItem(control->GraphicsItem());
    delete control;
    control_ = nullptr;
    boxes_.clear();
  }
}

TEST_F(MaskPaintingTest, WithoutAreaAPressFirstMakesTheDefaultArea) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load("0", "-1", "-1", "-1");
  ASSERT_EQ(control->MaskLayers().layerCount, 0);
  window_.ClearEvents();
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, ViewPoint(QPointF(320, 240)));
  EXPECT_EQ(control->MaskLayers().layerCount, 1);
  EXPECT_EQ(control->MaskLayers().masks[0]->strokes.size(), 1u);
  // Making the area and painting into it count as one step, so a single undo covers both.
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(MaskPaintingTest, AnEmptyFilterRectangleStartsNoStroke) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(DefaultPaintingControlText(), "0", "-1", "-1");
  // Stroke points are fractions of this rectangle, and one without width or height leaves nothing
  // to divide by. It is emptied after loading, so only the press meets it.
  host_.filterRect = Rect();
  window_.ClearEvents();
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, ViewPoint(QPointF(320, 240)));
  EXPECT_FALSE(control->IsPainting());
  EXPECT_TRUE(control->MaskLayers().masks[0]->strokes.empty());
  EXPECT_EQ(UndoCount(), 0);
}

// The brush image is rebuilt at most every 200 ms: calls inside the
// interval collapse into one deferred rebuild.
TEST_F(MaskPaintingTest, TheBrushIsRebuiltAtMostEvery200Ms) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  control->UpdateBrush();
  // Rebuilds are told apart by the image's address, as a new brush of the same size would have the
  // same pixels.
  const QImage* first = control->BrushImage().get();
  ASSERT_NE(first, nullptr);
  clock_.Advance(100);
  control->UpdateBrush();
  clock_.Advance(50);
  control->UpdateBrush();
  EXPECT_EQ(control->BrushImage().get(), first);
  // Counted from the first build, the calls came at 100 and 150 and this reaches 349. A timer
  // started afresh by the second call would be due at 350, one millisecond too late for the check,
  // so later calls must not push the rebuild back.
  clock_.Advance(199);
  EXPECT_NE(control->BrushImage().get(), first) << "the deferred rebuild ran";
}

// With no room to show the image the brush cannot be built: it retries
// every 200 ms, and no press paints meanwhile.
TEST_F(MaskPaintingTest, WithoutAViewTheBrushRetriesEvery200Ms) {
  InPreviewPaintControl* control = MakeControl();
  // Moves the item to a scene that no view shows, which leaves the brush without a visible size to
  // work from.
  scene_.removeItem(control->GraphicsItem());
  QGraphicsScene unseen(0, 0, 640, 480);
  unseen.addItem(control->GraphicsItem());
  control->UpdateBrush();
  EXPECT_EQ(control->BrushImage(), nullptr);
  EXPECT_EQ(clock_.NextDueInMs(), 200);
  for (int i = 0; i < 3; ++i) {
    clock_.Advance(200);
    EXPECT_EQ(control->BrushImage(), nullptr);
    EXPECT_EQ(clock_.NextDueInMs(), 200) << "retried and armed again";
  }
  // unseen is destroyed at the end of this test, before TearDown, and a scene deletes the items it
  // still holds; the control is deleted only afterwards.
  unseen.removeItem(control->GraphicsItem());
}

TEST_F(MaskPaintingTest, HoverImagesRedrawAtMostOnceASecondUnlessForced) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(SetText(2, 0), StrokeText({{0.2, 0.2}}), "0", "-1");
  // Lets redraws still pending from the load finish, so that they cannot interfere with the
  // refreshes counted below.
  clock_.Advance(2000);
  control->UpdateHoverMask(true);
  EXPECT_EQ(control->AreaMaskText(1), "0");

  // A stroke in area 1 while area 0 is current.
  window_.SetParameter(Code::PBm2, StrokeText({{0.7, 0.7}}));
  clock_.Advance(2000);
  const QString before0 = control->AreaMaskText(0);
  // Two seconds have passed, so an unforced call may refresh at once. AreaMaskText gives the text
  // an image was drawn from, which tells a redrawn slot from a stale one.
  control->UpdateHoverMask(false);
  EXPECT_EQ(control->AreaMaskText(1), StrokeText({{0.7, 0.7}})) << "slot 1 redrawn";
  EXPECT_EQ(control->AreaMaskText(0), before0);
  // 0.7 of 640 x 480 is (448, 336), the centre of the new dab.
  EXPECT_GT(qAlpha(control->AreaBuffer(1).image.pixel(ViewPoint(QPointF(448, 336)))), 50);

  // Inside the second after a refresh, calls 300 ms apart collapse into
  // one deferred refresh.
  clock_.Advance(2000);
  // Starts the interval measured below. The later calls come 301 and 601 ms after it, both still
  // within the second.
  control->UpdateHoverMask(false);
  clock_.Advance(1);
  const QString later = StrokeText({{0.4, 0.4}});
  window_.SetParameter(Code::PBm2, later);
  for (int i = 0; i < 2; ++i) {
    clock_.Advance(300);
    control->UpdateHoverMask(false);
    EXPECT_NE(control->AreaMaskText(1), later);
  }
  // Reaches 1001 ms after the refresh, just past the second. A wait restarted by the call at 601
  // would not be over before 1601.
  clock_.Advance(400);
  EXPECT_EQ(control->AreaMaskText(1), later);
  // A forced refresh always runs.
  window_.SetParameter(Code::PBm2, StrokeText({{0.1, 0.1}}));
  // No time passes between the deferred refresh and this call, so only the force flag can let it
  // through.
  control->UpdateHoverMask(true);
  EXPECT_EQ(control->AreaMaskText(1), StrokeText({{0.1, 0.1}}));
}

TEST_F(MaskPaintingTest, AreaZeroShowsTheHostSelectionOnlyInThePlugIn) {
  for (bool selection : {false, true}) {
    SCOPED_TRACE(selection);
    host_.selection = selection;
    // The left half is selected and the right half is not. The function is set in both rounds, so
    // in the first only the missing selection keeps it from showing.
    host_.selectionPixel = [](int x, int, int w, int) { return x < w / 2 ? 255 : 0; };
    InPreviewPaintControl* control = MakeControl();
    ShowAt(1.0);
    Load(SetText(1, 0), "0", "-1", "-1");
    // The counter runs on across both rounds and includes reads made while loading, so only the
    // difference is compared.
    const int reads = host_.scaledMaskReads;
    control->UpdateHoverMask(true);
    // One read of the selection serves the three images.
    EXPECT_EQ(host_.scaledMaskReads - reads, selection ? 1 : 0);
    const QImage& image = control->AreaBuffer(0).image;
    ASSERT_FALSE(image.isNull());
    // x 100 lies in the selected half, which ends at 320, and x 500 outside it. The area image
    // holds the red fully opaque, with alpha 255.
    const QRgb left = image.pixel(ViewPoint(QPointF(100, 240)));
    EXPECT_EQ(qAlpha(left), selection ? 255 : 0);
    if (selection) {
      EXPECT_EQ(qRed(left), 255);
    }
    EXPECT_EQ(qAlpha(image.pixel(ViewPoint(QPointF(500, 240)))), 0);
    scene_.removeItem(control->GraphicsItem());
    delete control;
    control_ = nullptr;
    boxes_.clear();
  }
}

}  // namespace
