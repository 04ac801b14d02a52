// The preview area the window builds: the scene and view tied to the
// window's signals and slots, the zoom shortcuts, Escape and the Enter
// keys, and the background menu. The scene renders through a renderer that
// only counts what it is asked; time is the test clock's.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QGraphicsRectItem>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/image.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/preview_scene.h"
#include "ui/preview/preview_view.h"
#include "wait/bounded_wait.h"
#include "window/counting_preview_renderer.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Takes the window's own factory call for the renderer, so the code under test builds its scene as
// usual while the test keeps a way to read the counters and raise the renderer's signals.
class CountingRendererWindow : public TestFilterWindow {
 public:
  // Borrowed pointer: null until the window asks for its renderer, and usable only while the
  // receiver of the returned object keeps it alive.
  CountingPreviewRenderer* renderer = nullptr;

 protected:
  std::unique_ptr<PreviewRenderer> CreatePreviewRenderer() override {
    auto made = std::make_unique<CountingPreviewRenderer>();
    // The address has to be taken before the return, which moves ownership out and leaves the
    // local pointer empty.
    renderer = made.get();
    return made;
  }
};

class FilterWindowPreviewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The application comes first, as no widget can be built without one.
    WindowTestApp();
    // The string-based signal spy on geometryChanged(RedrawReason) records arguments by metatype,
    // so the enum has to be registered under exactly this name before that spy is made.
    qRegisterMetaType<RedrawReason>("RedrawReason");
  }

  void SetUp() override {
    // The image is larger than the 800 by 600 window Build makes, so a fit has to shrink it; the
    // Fit row relies on that when it expects a zoom below 1.0.
    Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, 1600, 1200));
    pixels.FillRect(Pixel<unsigned char>(PixelFormat::RGB()), pixels.GetRect());
    host_.AddImage(pixels);
    general_ = CreateGeneralFilter(&host_, 0);
  }

  // The window goes before the filter it works on. The sandbox, the clock and the host are
  // members, so they are destroyed after this function and outlive both.
  void TearDown() override {
    window_.reset();
    DestroyGeneralFilter(general_);
  }

  // The window with the toolbar's four zoom actions and its preview area,
  // shown, its scene set up by the first paint.
  void Build() {
    window_ = std::make_unique<CountingRendererWindow>();
    // The actions have to exist before BuildPreviewArea, which ties them to the view. The window
    // is their parent, so resetting it deletes them too.
    window_->fitAction = new QAction(QStringLiteral("Fit"), window_.get());
    window_->oneToOneAction = new QAction(QStringLiteral("1:1"), window_.get());
    window_->zoomInAction = new QAction(QStringLiteral("Zoom In"), window_.get());
    window_->zoomOutAction = new QAction(QStringLiteral("Zoom Out"), window_.get());
    // Fit and 1:1 carry a tick that the tests clear and expect back; setChecked does nothing on an
    // action that isn't checkable.
    for (QAction* action : {window_->fitAction, window_->oneToOneAction}) action->setCheckable(true);
    window_->BuildPreviewArea();
    window_->previewView->setGeometry(0, 0, 800, 600);
    window_->resize(800, 600);
    window_->show();
    window_->activateWindow();
    // Shortcuts are matched against the active window, so the key tests can't start until
    // activation has really happened.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 2000));
    // The scene is set up by a paint, which needs the event loop to run, so this waits for the
    // state instead of checking it once.
    ASSERT_TRUE(WaitUntil([this] { return Scene()->IsSetUpDone(); }, 5000));
  }

  Preview* Scene() const { return window_->previewScene; }
  PreviewView* View() const { return window_->previewView; }
  CountingPreviewRenderer& Renderer() const { return *window_->renderer; }

  // Finds an entry by its exact shown text and returns null when there is none. The callers use
  // the result at once, so they have to pass a text the menu really has.
  QAction* BackgroundAction(const QString& text) const {
    for (QAction* action : window_->previewBackgroundMenu->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  // Reads the colour group and not the menu, because the menu also lists Fit and 1:1. An empty
  // list means no colour is ticked.
  QStringList CheckedBackgrounds() const {
    QStringList checked;
    for (QAction* action : window_->backgroundColorGroup->actions())
      if (action->isChecked()) checked << action->text();
    return checked;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  // Held as a plain pointer because it is given back through DestroyGeneralFilter, not by delete.
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<CountingRendererWindow> window_;
};

// ---- The connections ----------------------------------------------------

TEST_F(FilterWindowPreviewTest, EachConnectionReachesItsReceiver) {
  Build();
  // A local pointer that the rows' lambdas can copy; the window itself stays owned by the fixture
  // for the whole test.
  FilterWindow* window = window_.get();
  // The drop row gets the path of a file that exists, empty and already closed, inside the sandbox
  // folder.
  QFile dropped(sandbox_.Folder() + QStringLiteral("/dropped.jpg"));
  ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
  dropped.close();
  const QString droppedPath = dropped.fileName();

  // One connection per row, run as prepare, spy, send, reached. The rows share one window, so what
  // a row leaves behind is still there for the next; that is why a prepare step sets a state in
  // which the expected result doesn't yet hold. The step1 and step2 rows have no such step and
  // count from the window's start, so an earlier row that emitted those signals would break them.
  const struct Row {
    const char* row;
    // A function, so the sender is looked up when the row runs.
    std::function<QObject*()> sender;
    const char* signal;
    // Runs before the spy exists, so signals raised while preparing aren't counted.
    std::function<void()> prepare;
    std::function<void()> send;
    // Looks at the receiver's state; the spy alone would show only that the signal was sent, not
    // that anything was connected to it.
    std::function<bool()> reached;
  } rows[] = {
      {"FilterStep1 runs the scene's quick step", [=] { return window; }, SIGNAL(FilterStep1()), [] {},
       [=] { emit window->FilterStep1(); }, [this] { return Renderer().step1 == 1; }},
      {"FilterStep2 runs the scene's full step", [=] { return window; }, SIGNAL(FilterStep2()), [] {},
       [=] { emit window->FilterStep2(); }, [this] { return Renderer().step2 == 1; }},
      {"rerunFilterComingSoon stops the scene's passes", [=] { return window; }, SIGNAL(rerunFilterComingSoon()),
       [this] { Renderer().aborts = 0; }, [=] { emit window->rerunFilterComingSoon(); },
       [this] { return Renderer().aborts == 1; }},
      {"the scene's forcePipelineRerun re-arms the window's passes", [this] { return Scene(); },
       SIGNAL(forcePipelineRerun()),
       [this] {
         // Both flags and the done mark are set first, so finding all three cleared can only be
         // the work of the signal.
         window_->quickPassEmitted = window_->fullPassEmitted = true;
         window_->SetPreviewDone(true);
       },
       [this] { emit Renderer().forcePipelineRerun(); },
       [this] { return !window_->quickPassEmitted && !window_->fullPassEmitted && !window_->IsPreviewDone(); }},
      {"the scene's PreviewProcessingDone marks the preview done", [this] { return Scene(); },
       SIGNAL(PreviewProcessingDone()), [this] { window_->SetPreviewDone(false); },
       [this] { emit Renderer().FullResCompleted(); }, [this] { return window_->IsPreviewDone(); }},
      {"the view's droppedData opens the files", [this] { return View(); }, SIGNAL(droppedData(QList<QUrl>)),
       [] {}, [=] { emit View()->droppedData({QUrl::fromLocalFile(droppedPath)}); },
       [=] { return host_.AddedFiles() == QStringList{droppedPath}; }},
      {"Zoom In steps the view in", [this] { return window_->zoomInAction; }, SIGNAL(triggered(bool)),
       [this] { View()->setZoomLevel(1.0); }, [this] { window_->zoomInAction->trigger(); },
       [this] { return Scene()->Zoom() == 2.0; }},
      {"Zoom Out steps the view out", [this] { return window_->zoomOutAction; }, SIGNAL(triggered(bool)),
       [this] { View()->setZoomLevel(1.0); }, [this] { window_->zoomOutAction->trigger(); },
       [this] { return Scene()->Zoom() == 0.6667; }},
      {"Fit fits the view", [this] { return window_->fitAction; }, SIGNAL(triggered(bool)),
       [this] { View()->setZoomLevel(2.0); }, [this] { window_->fitAction->trigger(); },
       [this] { return View()->IsZoomFit() && Scene()->Zoom() < 1.0; }},
      {"1:1 shows the view one to one", [this] { return window_->oneToOneAction; }, SIGNAL(triggered(bool)),
       [this] { View()->ZoomFit(); }, [this] { window_->oneToOneAction->trigger(); },
       [this] { return !View()->IsZoomFit() && Scene()->Zoom() == 1.0; }},
      {"the view's ZoomWasSetToOneToOne checks 1:1 and remembers it", [this] { return View(); },
       SIGNAL(ZoomWasSetToOneToOne()),
       [this] {
         // Starts with the other mode and no tick, so that mode 0 and a ticked 1:1 both have to
         // come from the signal.
         window_->zoomMode = 1;
         window_->oneToOneAction->setChecked(false);
       },
       [this] { View()->ZoomOneToOne(); },
       [this] { return window_->zoomMode == 0 && window_->oneToOneAction->isChecked(); }},
      {"the view's ZoomWasFit checks Fit", [this] { return View(); }, SIGNAL(ZoomWasFit(double)),
       [this] { window_->fitAction->setChecked(false); }, [this] { View()->ZoomFit(); },
       [this] { return window_->fitAction->isChecked(); }},
      {"the view's geometryChanged restarts the redraw clock", [this] { return View(); },
       SIGNAL(geometryChanged(RedrawReason)),
       [this] {
         // The clock is started and then moved on by 50, so a reading of 0 afterwards shows a
         // restart and not a clock that never ran.
         window_->redrawClock.Start();
         clock_.Advance(50);
         window_->quickPassEmitted = window_->fullPassEmitted = true;
       },
       [this] { emit View()->geometryChanged(RedrawGeometryChanged); },
       [this] { return window_->redrawClock.ElapsedMs() == 0 && !window_->quickPassEmitted; }},
      {"the background menu's choice colours the preview", [this] { return window_->previewBackgroundMenu; },
       SIGNAL(triggered(QAction*)), [] {},
       [this] { BackgroundAction(QStringLiteral("Black Background"))->trigger(); },
       [this] { return Scene()->BackgroundColor() == QColor(Qt::black); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    row.prepare();
    QSignalSpy spy(row.sender(), row.signal);
    // A signal given as text is only checked at run time; a signature that matches nothing shows
    // up here as an invalid spy.
    ASSERT_TRUE(spy.isValid());
    row.send();
    // A fit that hides the scroll bars resizes the viewport and fits again.
    EXPECT_GE(spy.count(), 1);
    EXPECT_TRUE(row.reached());
  }
}

// ---- The background menu ------------------------------------------------

TEST_F(FilterWindowPreviewTest, TheMenuTicksTheStoredBackgroundAndStoresTheChosenOne) {
  const struct {
    const char* stored;  // null: nothing stored
    // The texts expected to be ticked; an empty list stands for no tick at all, not for a default.
    QStringList ticked;
  } cases[] = {
      {nullptr, {QStringLiteral("Medium Gray Background")}},
      {"#8c8c8c", {QStringLiteral("Medium Gray Background")}},
      {"#000000", {QStringLiteral("Black Background")}},
      // A colour none of the entries names.
      {"#123456", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "nothing stored");
    // QSettings objects on the same store within one process see each other's changes at once, so
    // the window reads this value without a sync.
    QSettings settings;
    if (c.stored)
      settings.setValue(QStringLiteral("FilterDialog/PreviewBackground"), QString::fromLatin1(c.stored));
    else
      settings.remove(QStringLiteral("FilterDialog/PreviewBackground"));
    Build();
    EXPECT_EQ(CheckedBackgrounds(), c.ticked);
    // The window is dropped before the next round stores another colour, so each case starts from
    // a window that has read only its own value.
    window_.reset();
  }

  // The last case's #123456 is still stored here, so this window opens with no colour ticked and
  // the first choice below has to set the tick itself.
  Build();
  const QStringList entries = {QStringLiteral("White Background"), QStringLiteral("Light Gray Background"),
                               QStringLiteral("Medium Gray Background"), QStringLiteral("Dark Gray Background"),
                               QStringLiteral("Black Background")};
  QStringList texts;
  for (QAction* action : window_->previewBackgroundMenu->actions()) texts << action->text();
  const QStringList zoomPart = {QStringLiteral("Zoom"), QStringLiteral("Fit"), QStringLiteral("1:1"),
                                QStringLiteral("Zoom In"), QStringLiteral("Zoom Out")};
  // Lists compare in order, so this fixes the sequence too: the five colours from light to dark,
  // then the zoom part.
  EXPECT_EQ(texts, entries + zoomPart);
  EXPECT_EQ(View()->ContextMenu(), window_->previewBackgroundMenu);
  // The window owns the menu.
  EXPECT_EQ(window_->previewBackgroundMenu->parent(), window_.get());

  const struct {
    const char* entry;
    const char* stored;
  } choices[] = {{"White Background", "#ffffff"},
                 {"Light Gray Background", "#b4b4b4"},
                 {"Dark Gray Background", "#646464"}};
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.entry);
    // Triggering the action takes the same path as a click in the menu: one call should move the
    // tick, store the colour and repaint the scene's background.
    BackgroundAction(QLatin1String(choice.entry))->trigger();
    EXPECT_EQ(CheckedBackgrounds(), QStringList{QLatin1String(choice.entry)});
    EXPECT_EQ(QSettings().value(QStringLiteral("FilterDialog/PreviewBackground")).toString(),
              QLatin1String(choice.stored));
    // QColor::name() gives lower-case #rrggbb, the form that is stored, so one string serves both
    // checks.
    EXPECT_EQ(Scene()->BackgroundColor().name(), QLatin1String(choice.stored));
  }
}

// ---- Keys -----------------------------------------------------------------

TEST_F(FilterWindowPreviewTest, FitAndOneToOneKeysWorkFromAnotherWindowOfTheProgram) {
  Build();
  // A separate top-level widget with no parent: a shortcut limited to the preview's own window
  // wouldn't fire for keys sent here.
  QWidget other;
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 2000));

  // Leaves the fitted state first, so IsZoomFit() below can't be true from the start.
  View()->setZoomLevel(2.0);
  QSignalSpy fits(View(), &PreviewView::ZoomWasFit);
  QTest::keyClick(&other, Qt::Key_0, Qt::ControlModifier);
  // Hiding the scroll bars resizes the viewport, which fits once more.
  EXPECT_GE(fits.count(), 1);
  EXPECT_TRUE(View()->IsZoomFit());

  QSignalSpy oneToOne(View(), &PreviewView::ZoomWasSetToOneToOne);
  QTest::keyClick(&other, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
  // An exact count, unlike the fit above: one key press sets one to one once.
  EXPECT_EQ(oneToOne.count(), 1);
  EXPECT_EQ(Scene()->Zoom(), 1.0);
}

// From 1.0 the next step up is 2.0 and the next one down 0.6667. Equal and Plus are both tried,
// since many keyboards have them on one key and plus needs Shift.
TEST_F(FilterWindowPreviewTest, ZoomKeysStepThePreviewInTheWindow) {
  Build();
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    double zoom;
  } cases[] = {
      {Qt::Key_Equal, Qt::ControlModifier, 2.0},
      {Qt::Key_Plus, Qt::ControlModifier, 2.0},
      {Qt::Key_Minus, Qt::ControlModifier, 0.6667},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Each key starts again from 1.0; otherwise Ctrl and Plus would step on from the 2.0 that Ctrl
    // and Equal left.
    View()->setZoomLevel(1.0);
    QTest::keyClick(window_.get(), Qt::Key(c.key), c.modifiers);
    EXPECT_EQ(Scene()->Zoom(), c.zoom);
  }
}

TEST_F(FilterWindowPreviewTest, EscapeCancelsAndBothEnterKeysAccept) {
  host_.SetHostKind(3);
  const struct {
    int key;
    int result;
  } cases[] = {{Qt::Key_Escape, 1}, {Qt::Key_Return, 0}, {Qt::Key_Enter, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A new window for each key, because the key closes the one it is sent to.
    Build();
    // Neither expected result is -1, so a 0 or 1 found afterwards was set by the key.
    window_->SetWindowResult(-1);
    QSignalSpy stopped(window_.get(), &FilterWindow::rerunFilterComingSoon);
    QTest::keyClick(window_.get(), Qt::Key(c.key));
    EXPECT_EQ(window_->WindowResult(), c.result);
    // The key's own stop and the close's.
    EXPECT_GE(stopped.count(), 1);
    EXPECT_FALSE(window_->isVisible());
    window_.reset();
  }
}

// ---- The preview area seen by the rest of the window ---------------------

TEST_F(FilterWindowPreviewTest, ThePreviewAreaActsOnTheSceneAndTheView) {
  Build();
  IPreviewArea* area = window_->PreviewArea();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->ViewWidget(), View());
  EXPECT_EQ(View()->objectName(), QStringLiteral("PreviewView"));

  area->SetZoomLevel(3.0);
  EXPECT_EQ(area->SceneZoom(), 3.0);
  area->ZoomFit();
  EXPECT_TRUE(View()->IsZoomFit());
  area->ZoomOneToOne();
  EXPECT_EQ(area->SceneZoom(), 1.0);

  area->SetShowOriginal(true);
  EXPECT_TRUE(Scene()->isShowOriginal());
  area->SetShowOriginal(false);

  area->UseZoomTool();
  EXPECT_EQ(View()->ChosenTool(), PreviewView::ZoomInTool);
  // Space only lends the hand: the current tool changes while it is held, and letting go brings
  // back the zoom tool chosen before.
  area->SpacePressed();
  EXPECT_EQ(View()->CurrentTool(), PreviewView::HandTool);
  area->SpaceReleased();
  EXPECT_EQ(View()->CurrentTool(), PreviewView::ZoomInTool);
  area->UseInPreviewTool();
  EXPECT_EQ(View()->ChosenTool(), PreviewView::InPreviewTool);
  area->UseHandDrag();
  EXPECT_EQ(View()->ChosenTool(), PreviewView::HandTool);
  area->UnsetViewportCursor();
  // Qt sets this attribute while a widget has a cursor of its own and clears it on unsetCursor().
  EXPECT_FALSE(View()->viewport()->testAttribute(Qt::WA_SetCursor));

  // A bare rectangle is enough to act as a control. The scene owns it, so the test doesn't delete
  // it.
  auto* control = Scene()->addRect(0, 0, 20, 20);
  area->SetInPreviewControlsVisible(false);
  EXPECT_FALSE(control->isVisible());
  area->SetInPreviewControlsVisible(true);
  EXPECT_TRUE(control->isVisible());

  area->SetSplitMode(VERTICAL_BA);
  EXPECT_EQ(Scene()->SplitMode(), VERTICAL_BA);
  area->SetBackgroundColor(QColor(10, 20, 30));
  EXPECT_EQ(Scene()->BackgroundColor(), QColor(10, 20, 30));

  // Compared with the count so far, since the steps above may already have stopped the renderer.
  const int aborts = Renderer().aborts;
  area->AbortRendering();
  EXPECT_EQ(Renderer().aborts, aborts + 1);
  EXPECT_FALSE(area->AnyTileBusy());
}

}  // namespace
