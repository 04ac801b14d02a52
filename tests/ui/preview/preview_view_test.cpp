// The preview view: its zoom steps, fit, zoom box and wheel, the tools and
// their cursors and modifier keys, the original under a held button, drops
// and the context menu. The scene runs over a renderer without pixels; time
// is the test clock's; the view is shown offscreen at a fixed size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/image.h"
#include "services/fake_pointer.h"
#include "services/fake_screen_info.h"
#include "services/scoped_interface_high_dpi.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/preview_scene.h"
#include "ui/preview/preview_view.h"
#include "window/counting_preview_renderer.h"
#include "window/window_test_application.h"

namespace {

int Counter(const char* name) { return UsageCounters().value(QLatin1String(name)); }

class PreviewViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowTestApp();
    qRegisterMetaType<RedrawReason>("RedrawReason");
  }

  // A view of viewSize on an imageSize picture, shown; the view fits the
  // picture as the filter's initial zoom asks.
  void Build(QSize imageSize, QSize viewSize = QSize(600, 400), int hostKind = 1) {
    host_.SetHostKind(hostKind);
    Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, imageSize.width(), imageSize.height()));
    pixels.FillRect(Pixel<unsigned char>(PixelFormat::RGB()), pixels.GetRect());
    host_.AddImage(pixels);
    general_ = CreateGeneralFilter(&host_, 0);
    scene_ = std::make_unique<Preview>(nullptr, &host_, std::make_unique<CountingPreviewRenderer>());
    view_ = std::make_unique<PreviewView>(&host_, scene_.get());
    view_->resize(viewSize);
    view_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get(), 2000));
  }

  void TearDown() override {
    view_.reset();
    scene_.reset();
    if (general_) DestroyGeneralFilter(general_);
    WindowTestApp().ShowingOriginal = false;
  }

  QWidget* Viewport() const { return view_->viewport(); }
  double DeviceZoom() const { return scene_->Zoom(); }

  void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, Viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &event);
  }
  void Press(QPoint pos) { Mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton); }
  void Release(QPoint pos) { Mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton); }
  void Move(QPoint pos) { Mouse(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }

  void Key(QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier);
    QApplication::sendEvent(view_.get(), &event);
  }

  void Wheel(QPoint pos, int delta) {
    QWheelEvent event(QPointF(pos), QPointF(Viewport()->mapToGlobal(pos)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Viewport(), &event);
  }

  // Where the scene point shows in the viewport, in pixels.
  QPointF InViewport(QPointF scenePoint) const { return view_->viewportTransform().map(scenePoint); }
  QPointF ViewportCentreInScene() const {
    return view_->viewportTransform().inverted().map(
        QPointF(Viewport()->width() / 2.0, Viewport()->height() / 2.0));
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<Preview> scene_;
  std::unique_ptr<PreviewView> view_;
};

// ---- Zoom steps ---------------------------------------------------------

TEST_F(PreviewViewTest, StepsGoToTheNextZoomStepAndStopAtTheBounds) {
  const struct {
    double from;
    bool in;
    double to;
    bool moves;
  } cases[] = {
      {1.05, true, 2, true},       // a wheel-made zoom between two steps
      {1.05, false, 1, true},
      {0.5, true, 0.6667, true},   // the steps are the listed decimals
      {0.6667, false, 0.5, true},
      {1, true, 2, true},          // on a step: the next one
      {1, false, 0.6667, true},
      {32, true, 32, false},       // at the bounds only the counter moves
      {0.01, false, 0.01, false},
  };
  Build(QSize(400, 300));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << (c.in ? " in" : " out"));
    view_->setZoomLevel(c.from);
    const double before = view_->transform().m11();
    QSignalSpy steps(view_.get(), &PreviewView::StepZoom);
    QSignalSpy geometry(view_.get(), &PreviewView::geometryChanged);
    const int counted = Counter(c.in ? "ZoomedIn" : "ZoomedOut");
    if (c.in)
      view_->ZoomIn();
    else
      view_->ZoomOut();
    EXPECT_NEAR(DeviceZoom(), c.to, 1e-9);
    EXPECT_EQ(Counter(c.in ? "ZoomedIn" : "ZoomedOut"), counted + 1);
    EXPECT_EQ(steps.count(), c.moves ? 1 : 0);
    if (c.moves) {
      EXPECT_NEAR(steps.first().first().toDouble(), c.to, 1e-9);
      EXPECT_NEAR(view_->transform().m11(), c.to, 1e-9);
      EXPECT_GE(geometry.count(), 1);
    } else {
      EXPECT_EQ(geometry.count(), 0);
      EXPECT_EQ(view_->transform().m11(), before);
    }
  }
}

TEST(PreviewViewZoomStepsTest, StepRulesComparePastTheTolerance) {
  // A zoom a hair off a step counts as that step.
  EXPECT_EQ(PreviewView::NextZoomStepIn(2 - 1e-9), 3);
  EXPECT_EQ(PreviewView::NextZoomStepOut(2 + 1e-9), 1);
  EXPECT_EQ(PreviewView::NextZoomStepIn(0), 0.01);
  EXPECT_EQ(PreviewView::NextZoomStepOut(100), 32);
}

// ---- Device pixels and new pictures ---------------------------------------

TEST_F(PreviewViewTest, OnAHighDpiScreenTheRulesWorkInDevicePixels) {
  FakeScreenInfo screens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 192, 2.0)});
  ScopedInterfaceHighDpi highDpi(true);
  Build(QSize(400, 300), QSize(600, 400));
  // The scene stores image pixels per view unit: half the device zoom.
  view_->setZoomLevel(2.0);
  EXPECT_EQ(scene_->Zoom(), 1.0);
  view_->ZoomIn();
  EXPECT_EQ(scene_->Zoom(), 1.5);
  view_->setZoomLevel(2.0);
  view_->ZoomOut();
  EXPECT_EQ(scene_->Zoom(), 0.5);
  // Fit stops at one device pixel per image pixel.
  view_->ZoomFit();
  EXPECT_EQ(scene_->Zoom(), 0.5);
  view_->useZoomTool();
  EXPECT_EQ(Viewport()->cursor().pixmap().size(), QSize(32, 32));
  EXPECT_EQ(Viewport()->cursor().hotSpot(), QPoint(6, 5));
}

TEST_F(PreviewViewTest, ANewPictureGetsItsSceneAndIsFittedAgain) {
  Build(QSize(400, 300), QSize(600, 400));
  view_->setZoomLevel(4.0);
  Image<unsigned char> wide(PixelFormat::RGB(), Rect(0, 0, 2000, 500));
  wide.FillRect(Pixel<unsigned char>(PixelFormat::RGB()), wide.GetRect());
  const int id = host_.AddImage(wide);
  ASSERT_TRUE(host_.SelectImage(id, false));
  QSignalSpy fits(view_.get(), &PreviewView::ZoomWasFit);
  view_->ResetToImage();
  EXPECT_EQ(scene_->sceneRect(), QRectF(0, 0, 2000, 500));
  EXPECT_GE(fits.count(), 1);
  EXPECT_TRUE(view_->IsZoomFit());
  EXPECT_NEAR(DeviceZoom(), (view_->width() - 20) / 2000.0, 1e-9);
}



// ---- Fit ------------------------------------------------------------------

TEST_F(PreviewViewTest, FitNeverEnlargesAndFollowsTheViewSizeOnlyInFitMode) {
  Build(QSize(1000, 800), QSize(420, 300));
  const auto expectedFit = [this] {
    return std::min(1.0, std::min((view_->width() - 20) / 1000.0,
                                  (view_->height() - scene_->CaptionHeight() - 25) / 800.0));
  };
  QSignalSpy fits(view_.get(), &PreviewView::ZoomWasFit);
  view_->ZoomFit();
  EXPECT_NEAR(DeviceZoom(), expectedFit(), 1e-9);
  EXPECT_TRUE(view_->IsZoomFit());
  ASSERT_EQ(fits.count(), 1);
  EXPECT_NEAR(fits.first().first().toDouble(), DeviceZoom(), 1e-12);
  EXPECT_EQ(view_->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Fit mode follows a resize.
  view_->resize(620, 500);
  QCoreApplication::processEvents();
  EXPECT_NEAR(DeviceZoom(), expectedFit(), 1e-9);
  EXPECT_TRUE(view_->IsZoomFit());

  // A larger view than the picture needs: never above 1:1.
  view_->resize(1400, 1100);
  QCoreApplication::processEvents();
  EXPECT_EQ(DeviceZoom(), 1.0);

  // After a wheel zoom the size no longer changes the zoom.
  view_->resize(620, 500);
  QCoreApplication::processEvents();
  Wheel(QPoint(300, 200), -120);
  EXPECT_FALSE(view_->IsZoomFit());
  const double wheeled = DeviceZoom();
  view_->resize(500, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(DeviceZoom(), wheeled);

  // Nor after a scroll that followed a fit.
  view_->ZoomFit();
  view_->setZoomLevel(1.0);
  view_->ZoomFit();
  const double fitted = DeviceZoom();
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view_->setZoomLevel(1.0);
  view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->value() + 10);
  EXPECT_FALSE(view_->IsZoomFit());
  view_->resize(450, 350);
  QCoreApplication::processEvents();
  EXPECT_EQ(DeviceZoom(), 1.0);
  EXPECT_NE(DeviceZoom(), fitted);
}

TEST_F(PreviewViewTest, WithoutAPictureEveryZoomStaysFinite) {
  // No image at all: the scene is empty.
  general_ = CreateGeneralFilter(&host_, 0);
  scene_ = std::make_unique<Preview>(nullptr, &host_, std::make_unique<CountingPreviewRenderer>());
  view_ = std::make_unique<PreviewView>(&host_, scene_.get());
  view_->resize(300, 200);
  view_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get(), 2000));
  EXPECT_EQ(scene_->sceneRect(), QRectF());
  view_->ZoomFit();
  EXPECT_TRUE(std::isfinite(DeviceZoom()));
  EXPECT_GT(DeviceZoom(), 0);
  view_->ZoomInArea(QPoint(10, 10), QPoint(10, 10));
  EXPECT_TRUE(std::isfinite(DeviceZoom()));
  Wheel(QPoint(50, 50), 120);
  EXPECT_TRUE(std::isfinite(DeviceZoom()));
  EXPECT_TRUE(std::isfinite(view_->transform().m11()));
}

// ---- Zoom box -----------------------------------------------------------

TEST_F(PreviewViewTest, ZoomToolClickStepsInAndCentresAndABoxZoomsToTheBox) {
  const struct {
    QPoint drag;
    bool box;
  } cases[] = {
      {{5, 5}, false},   // five pixels either way: a click
      {{-5, 0}, false},
      {{6, 0}, true},    // six pixels one way: a box
      {{0, 6}, true},
      {{-40, -30}, true},
  };
  Build(QSize(800, 600));
  view_->useZoomTool();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drag.x() << "," << c.drag.y());
    view_->setZoomLevel(1.0);
    view_->centerOn(400, 300);
    const QPoint start(290, 190);
    const QPoint end = start + c.drag;
    const QPointF startInScene = view_->mapToScene(start);
    const QPointF endInScene = view_->mapToScene(end);
    const QPoint topLeft(std::min(start.x(), end.x()), std::min(start.y(), end.y()));
    const QPointF topLeftInScene = view_->mapToScene(topLeft);
    QSignalSpy steps(view_.get(), &PreviewView::StepZoom);
    QSignalSpy boxes(view_.get(), &PreviewView::BoxZoom);
    Press(start);
    EXPECT_TRUE(view_->IsBandActive());
    Move(end);
    Release(end);
    EXPECT_FALSE(view_->IsBandActive());
    if (c.box) {
      const QPointF extent = endInScene - startInScene;
      const double expected = std::min(32.0, std::min(view_->width() / std::abs(extent.x()),
                                                      view_->height() / std::abs(extent.y())));
      EXPECT_NEAR(DeviceZoom(), expected, 1e-9);
      EXPECT_EQ(boxes.count(), 1);
      EXPECT_EQ(steps.count(), 0);
      const QPointF middle = (startInScene + endInScene) / 2;
      EXPECT_LE((ViewportCentreInScene() - middle).manhattanLength(), 2.0 / DeviceZoom());
    } else {
      EXPECT_NEAR(DeviceZoom(), 2.0, 1e-9);
      EXPECT_EQ(steps.count(), 1);
      EXPECT_EQ(boxes.count(), 0);
      EXPECT_LE((ViewportCentreInScene() - topLeftInScene).manhattanLength(), 2.0);
    }
  }
}

TEST_F(PreviewViewTest, ABoxPartlyOutsideThePictureIsClampedToIt) {
  Build(QSize(800, 600), QSize(600, 400));
  view_->setZoomLevel(1.0);
  view_->centerOn(0, 0);
  view_->useZoomTool();
  // Dragged from inside the picture to past its top-left corner, outside
  // the viewport (the view holds the mouse while a button is down).
  ASSERT_EQ(view_->mapToScene(QPoint(0, 0)), QPointF(0, 0));
  const QPoint start(300, 200);
  const QPoint end(-40, -30);
  const int counted = Counter("ZoomedInArea");
  Press(start);
  Release(end);
  // Clamped to 300 x 200 picture pixels: 2, where the unclamped 340 x 230
  // would give 600 / 340.
  EXPECT_NEAR(DeviceZoom(), std::min(view_->width() / 300.0, view_->height() / 200.0), 1e-9);
  EXPECT_EQ(Counter("ZoomedInArea"), counted + 1);
  EXPECT_LE((ViewportCentreInScene() - QPointF(150, 100)).manhattanLength(), 1.0);
}

TEST_F(PreviewViewTest, TheZoomBoxIsDrawnInDashesThatCrawlOnePixelATick) {
  Build(QSize(800, 600));
  view_->setZoomLevel(1.0);
  view_->centerOn(400, 300);
  view_->useZoomTool();
  const QPoint start(100, 100);
  const QPoint corner(260, 200);
  FakePointer pointer(Viewport()->mapToGlobal(corner));
  Press(start);
  Move(corner);
  // The top edge as 'b'lack, 'w'hite or anything else.
  const auto topEdge = [this, start, corner] {
    const QImage image = Viewport()->grab().toImage();
    std::string edge;
    for (int x = start.x() + 8; x < corner.x() - 8; ++x) {
      const QRgb rgb = image.pixel(x, start.y());
      edge += rgb == qRgb(0, 0, 0) ? 'b' : rgb == qRgb(255, 255, 255) ? 'w' : '?';
    }
    return edge;
  };
  const std::string first = topEdge();
  EXPECT_EQ(first.find('?'), std::string::npos) << first;
  EXPECT_NE(first.find("bbbbwwww"), std::string::npos) << first;
  // Repainted within the same tick: the dashes stay.
  EXPECT_EQ(topEdge(), first);
  // One tick of the band's clock later they moved on by one pixel.
  clock_.Advance(100);
  const std::string second = topEdge();
  EXPECT_EQ(second.substr(1), first.substr(0, first.size() - 1));
  Release(corner);
  EXPECT_EQ(topEdge().find('b'), std::string::npos);
}

// ---- Wheel --------------------------------------------------------------

TEST_F(PreviewViewTest, TheWheelAnchorHoldsForABurstAndIsTakenAgainAfterAPause) {
  // The burst runs across midnight: only the monotonic clock counts.
  TestClock clock(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 900)));
  Build(QSize(1600, 1200), QSize(400, 300));
  view_->ZoomOneToOne();
  view_->centerOn(800, 600);
  QCoreApplication::processEvents();

  const QPoint first(180, 120);
  const QPointF anchor = view_->mapToScene(first);
  const int counted = Counter("ZoomInWheel");
  QSignalSpy steps(view_.get(), &PreviewView::StepZoom);
  Wheel(first, 120);
  EXPECT_NEAR(DeviceZoom(), 1 / 0.9, 1e-9);
  EXPECT_EQ(Counter("ZoomInWheel"), counted + 1);
  EXPECT_EQ(steps.count(), 1);
  EXPECT_LE((InViewport(anchor) - QPointF(first)).manhattanLength(), 2.0);

  // 150 ms later, with the pointer elsewhere: the burst's anchor comes under it.
  clock.Advance(150);
  const QPoint second(230, 160);
  Wheel(second, 120);
  EXPECT_LE((InViewport(anchor) - QPointF(second)).manhattanLength(), 2.0);

  // After a pause of more than 200 ms the point under the pointer is the anchor.
  clock.Advance(250);
  const QPoint third(150, 140);
  const QPointF newAnchor = view_->mapToScene(third);
  const int countedOut = Counter("ZoomOutWheel");
  Wheel(third, -120);
  EXPECT_EQ(Counter("ZoomOutWheel"), countedOut + 1);
  EXPECT_LE((InViewport(newAnchor) - QPointF(third)).manhattanLength(), 2.0);
  EXPECT_FALSE(view_->IsZoomFit());
}

TEST_F(PreviewViewTest, AWheelAtAZoomBoundNeitherScrollsNorCounts) {
  Build(QSize(1600, 1200), QSize(400, 300));
  view_->setZoomLevel(32);
  view_->centerOn(800, 600);
  const int h = view_->horizontalScrollBar()->value();
  const int v = view_->verticalScrollBar()->value();
  const int counted = Counter("ZoomInWheel");
  QSignalSpy steps(view_.get(), &PreviewView::StepZoom);
  Wheel(QPoint(50, 40), 120);
  EXPECT_EQ(DeviceZoom(), 32);
  EXPECT_EQ(Counter("ZoomInWheel"), counted);
  EXPECT_EQ(steps.count(), 0);
  EXPECT_EQ(view_->horizontalScrollBar()->value(), h);
  EXPECT_EQ(view_->verticalScrollBar()->value(), v);
}

// ---- Tools, cursors and modifier keys -----------------------------------

TEST_F(PreviewViewTest, EachToolSetsItsDragModeAndCursor) {
  Build(QSize(400, 300));
  const struct {
    void (PreviewView::*choose)();
    int tool;
    QGraphicsView::DragMode drag;
    Qt::CursorShape shape;
  } cases[] = {
      {&PreviewView::useHandDrag, PreviewView::HandTool, QGraphicsView::ScrollHandDrag, Qt::OpenHandCursor},
      {&PreviewView::useZoomTool, PreviewView::ZoomInTool, QGraphicsView::NoDrag, Qt::BitmapCursor},
      {&PreviewView::useInPreviewTool, PreviewView::InPreviewTool, QGraphicsView::NoDrag, Qt::ArrowCursor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    (view_.get()->*c.choose)();
    EXPECT_EQ(view_->ChosenTool(), c.tool);
    EXPECT_EQ(view_->CurrentTool(), c.tool);
    EXPECT_EQ(view_->dragMode(), c.drag);
    EXPECT_EQ(Viewport()->cursor().shape(), c.shape);
  }
  view_->useZoomTool();
  EXPECT_EQ(Viewport()->cursor().hotSpot(), QPoint(6, 5));
  EXPECT_EQ(Viewport()->cursor().pixmap().size(), QSize(16, 16));
}

TEST(PreviewViewCursorTest, TheMagnifiersShowTheirSignAtBothSizes) {
  WindowTestApp();
  for (qreal ratio : {1.0, 2.0}) {
    for (int tool : {PreviewView::ZoomInTool, PreviewView::ZoomOutTool}) {
      SCOPED_TRACE(testing::Message() << "tool " << tool << " at " << ratio);
      const QCursor cursor = PreviewView::ToolCursor(tool, ratio);
      EXPECT_EQ(cursor.hotSpot(), QPoint(6, 5));
      const QPixmap pixmap = cursor.pixmap();
      ASSERT_EQ(pixmap.size(), QSize(16, 16) * int(ratio));
      EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
      const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
      const auto dark = [&](int x, int y) {
        const QRgb rgb = image.pixel(int(x * ratio + ratio / 2), int(y * ratio + ratio / 2));
        return qAlpha(rgb) > 200 && qGray(rgb) < 80;
      };
      // The bar of the sign runs through the hot spot; only the plus has
      // the upright.
      EXPECT_TRUE(dark(6, 5));
      EXPECT_TRUE(dark(4, 5));
      EXPECT_EQ(dark(6, 3), tool == PreviewView::ZoomInTool);
      // The glass round the sign is light, the handle towards bottom right dark.
      EXPECT_FALSE(dark(4, 3));
      EXPECT_TRUE(dark(12, 11));
    }
  }
  EXPECT_EQ(PreviewView::ToolCursor(PreviewView::HandTool, 1).shape(), Qt::OpenHandCursor);
  EXPECT_EQ(PreviewView::ToolCursor(PreviewView::InPreviewTool, 1).shape(), Qt::ArrowCursor);
}

TEST_F(PreviewViewTest, ModifierKeysSwitchToolsForAsLongAsTheyAreHeld) {
  const struct {
    void (PreviewView::*choose)();
    bool overControl;
    int key;
    int whileHeld;
  } cases[] = {
      {&PreviewView::useHandDrag, false, Qt::Key_Control, PreviewView::ZoomInTool},
      {&PreviewView::useInPreviewTool, false, Qt::Key_Control, PreviewView::ZoomInTool},
      // Control over an in-preview control belongs to the control.
      {&PreviewView::useInPreviewTool, true, Qt::Key_Control, PreviewView::InPreviewTool},
      // Alt always zooms out.
      {&PreviewView::useHandDrag, false, Qt::Key_Alt, PreviewView::ZoomOutTool},
      {&PreviewView::useInPreviewTool, true, Qt::Key_Alt, PreviewView::ZoomOutTool},
      {&PreviewView::useZoomTool, false, Qt::Key_Alt, PreviewView::ZoomOutTool},
  };
  Build(QSize(400, 300));
  view_->setZoomLevel(1.0);
  auto* control = scene_->addRect(0, 0, 60, 60);
  control->setFlag(QGraphicsItem::ItemIsMovable);
  const QPoint onControl = view_->mapFromScene(QPointF(30, 30));
  const QPoint offControl = view_->mapFromScene(QPointF(300, 200));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << int(c.whileHeld) << " over " << c.overControl);
    (view_.get()->*c.choose)();
    const int chosen = view_->ChosenTool();
    const QGraphicsView::DragMode chosenDrag = view_->dragMode();
    const Qt::CursorShape chosenShape = Viewport()->cursor().shape();
    Move(c.overControl ? onControl : offControl);
    Key(QEvent::KeyPress, c.key);
    EXPECT_EQ(view_->CurrentTool(), c.whileHeld);
    EXPECT_EQ(view_->ChosenTool(), chosen);
    if (c.whileHeld != chosen) {
      EXPECT_EQ(view_->dragMode(), QGraphicsView::NoDrag);
      // The held key's own magnifier, plus or minus, at the shared hot spot.
      const QCursor cursor = Viewport()->cursor();
      EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
      EXPECT_EQ(cursor.hotSpot(), QPoint(6, 5));
      EXPECT_EQ(cursor.pixmap().toImage(), PreviewView::ToolCursor(c.whileHeld, 1).pixmap().toImage());
    }
    Key(QEvent::KeyRelease, c.key);
    EXPECT_EQ(view_->CurrentTool(), chosen);
    EXPECT_EQ(view_->dragMode(), chosenDrag);
    EXPECT_EQ(Viewport()->cursor().shape(), chosenShape);
  }
}

TEST_F(PreviewViewTest, SpaceGivesTheHandUntilReleased) {
  Build(QSize(400, 300));
  view_->useZoomTool();
  view_->spacePressed();
  EXPECT_EQ(view_->CurrentTool(), PreviewView::HandTool);
  EXPECT_EQ(view_->dragMode(), QGraphicsView::ScrollHandDrag);
  view_->spaceReleased();
  EXPECT_EQ(view_->CurrentTool(), PreviewView::ZoomInTool);
  EXPECT_EQ(view_->dragMode(), QGraphicsView::NoDrag);
  EXPECT_EQ(Viewport()->cursor().hotSpot(), QPoint(6, 5));
}

TEST_F(PreviewViewTest, ZoomOutToolStepsOutOnReleaseAndCentresThere) {
  Build(QSize(1600, 1200), QSize(400, 300));
  view_->useZoomTool();
  view_->setZoomLevel(2.0);
  view_->centerOn(800, 600);
  Key(QEvent::KeyPress, Qt::Key_Alt);
  const QPoint at(150, 120);
  const QPointF clicked = view_->mapToScene(at);
  const int counted = Counter("ZoomedOut");
  Press(at);
  EXPECT_EQ(DeviceZoom(), 2.0);
  Release(at);
  EXPECT_EQ(DeviceZoom(), 1.0);
  EXPECT_EQ(Counter("ZoomedOut"), counted + 1);
  EXPECT_LE((ViewportCentreInScene() - clicked).manhattanLength(), 2.0);
  Key(QEvent::KeyRelease, Qt::Key_Alt);
  EXPECT_EQ(view_->CurrentTool(), PreviewView::ZoomInTool);
}

// ---- The original under the button ----------------------------------------

TEST_F(PreviewViewTest, ALeftPressShowsTheOriginalUntilReleaseUnlessSpaceKeepsIt) {
  Build(QSize(400, 300));
  view_->setZoomLevel(1.0);
  const QPoint at = view_->mapFromScene(QPointF(200, 150));
  for (auto choose : {&PreviewView::useHandDrag, &PreviewView::useInPreviewTool}) {
    (view_.get()->*choose)();
    SCOPED_TRACE(view_->ChosenTool());
    Press(at);
    EXPECT_TRUE(scene_->isShowOriginal());
    Release(at);
    EXPECT_FALSE(scene_->isShowOriginal());

    // Space held in the window: the original stays after the release.
    Press(at);
    WindowTestApp().ShowingOriginal = true;
    Release(at);
    EXPECT_TRUE(scene_->isShowOriginal());
    WindowTestApp().ShowingOriginal = false;
    scene_->setShowOriginal(false);
  }

  // The zoom tool's press draws a box, not the original.
  view_->useZoomTool();
  Press(at);
  EXPECT_FALSE(scene_->isShowOriginal());
  Release(at);
}

TEST_F(PreviewViewTest, APressTakenByAnInPreviewControlDoesNotShowTheOriginal) {
  Build(QSize(400, 300));
  view_->setZoomLevel(1.0);
  auto* control = scene_->addRect(0, 0, 60, 60);
  control->setFlag(QGraphicsItem::ItemIsMovable);
  view_->useInPreviewTool();
  const QPoint onControl = view_->mapFromScene(QPointF(30, 30));
  Press(onControl);
  EXPECT_FALSE(scene_->isShowOriginal());
  Release(onControl);
  // The hand tool shows the original wherever the press lands.
  view_->useHandDrag();
  Press(onControl);
  EXPECT_TRUE(scene_->isShowOriginal());
  Release(onControl);
}

// ---- Lifetime -------------------------------------------------------------

TEST_F(PreviewViewTest, ASceneDestroyedBeforeItsScrolledViewReportsNothing) {
  // As in the window: the scene is the older child, so it goes first.
  host_.SetHostKind(1);
  Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, 1600, 1200));
  pixels.FillRect(Pixel<unsigned char>(PixelFormat::RGB()), pixels.GetRect());
  host_.AddImage(pixels);
  general_ = CreateGeneralFilter(&host_, 0);
  auto owner = std::make_unique<QWidget>();
  auto* scene = new Preview(owner.get(), &host_, std::make_unique<CountingPreviewRenderer>());
  auto* view = new PreviewView(&host_, scene, owner.get());
  view->resize(400, 300);
  owner->resize(400, 300);
  owner->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get(), 2000));
  view->ZoomOneToOne();
  view->centerOn(800, 600);
  QCoreApplication::processEvents();
  ASSERT_GT(view->horizontalScrollBar()->value(), 0);
  int reports = 0;
  QObject receiver;
  QObject::connect(view, &PreviewView::geometryChanged, &receiver, [&reports] { ++reports; });
  owner.reset();
  EXPECT_EQ(reports, 0);
}

// ---- Drops and the menu ---------------------------------------------------

TEST_F(PreviewViewTest, DropsAreTakenOnlyByTheStandAloneProgram) {
  for (int kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    TearDown();
    host_.SetHostKind(kind);
    general_ = CreateGeneralFilter(&host_, 0);
    scene_ = std::make_unique<Preview>(nullptr, &host_, std::make_unique<CountingPreviewRenderer>());
    view_ = std::make_unique<PreviewView>(&host_, scene_.get());
    QSignalSpy dropped(view_.get(), &PreviewView::droppedData);
    EXPECT_TRUE(Viewport()->acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/photo.jpg"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &enter);
    EXPECT_EQ(enter.isAccepted(), kind == 1);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &drop);
    ASSERT_EQ(dropped.count(), kind == 1 ? 1 : 0);
    if (kind == 1) {
      EXPECT_EQ(dropped.first().first().value<QList<QUrl>>(), data.urls());
    }
  }
  // Text without files is refused as well.
  TearDown();
  host_.SetHostKind(1);
  general_ = CreateGeneralFilter(&host_, 0);
  scene_ = std::make_unique<Preview>(nullptr, &host_, std::make_unique<CountingPreviewRenderer>());
  view_ = std::make_unique<PreviewView>(&host_, scene_.get());
  QMimeData text;
  text.setText(QStringLiteral("photo.jpg"));
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Viewport(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(PreviewViewTest, TheContextMenuOpensAtThePointerWithoutALoopOfItsOwn) {
  Build(QSize(400, 300));
  const QPoint where = Viewport()->mapToGlobal(QPoint(40, 30));
  FakePointer pointer(where);
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(40, 30), where);
  // Without a menu nothing happens.
  QApplication::sendEvent(Viewport(), &request);

  QMenu menu;
  menu.addAction(QStringLiteral("White Background"));
  view_->SetContextMenu(&menu);
  QApplication::sendEvent(Viewport(), &request);
  EXPECT_TRUE(menu.isVisible());
  EXPECT_EQ(menu.pos(), where);
  menu.hide();
}

}  // namespace
