// The window's zoom controls, tools and split view: the navigator pane's
// zoom menu and its remembered entry, the checked zoom action after each
// kind of zoom, the three tool slots and the split-mode box.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/settings_keys.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/zoom_entry_field.h"
#include "ui/controls/roll_up_control.h"
#include "ui/preview/preview_scene.h"
#include "ui/preview/preview_view.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/window/custom_button.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

const QString kZoomChoice = QStringLiteral("FilterDialog/zoom_choice");

int Counter(const char* name) { return UsageCounters().value(QString::fromLatin1(name)); }

class FilterWindowZoomTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    SetAverageCharWidthForTesting(7);
    window_ = std::make_unique<TestFilterWindow>();
  }
  void TearDown() override {
    pane_.reset();
    window_.reset();
    SetAverageCharWidthForTesting(0);
    DestroyGeneralFilter(general_);
  }

  // The toolbar's Fit and 1:1 actions in their exclusive group, then the
  // navigator pane over them.
  void BuildNavigator() {
    window_->zoomActionGroup = new QActionGroup(window_.get());
    window_->fitAction = new QAction(QStringLiteral("Fit"), window_.get());
    window_->oneToOneAction = new QAction(QStringLiteral("1:1"), window_.get());
    for (QAction* action : {window_->fitAction, window_->oneToOneAction}) {
      action->setCheckable(true);
      window_->zoomActionGroup->addAction(action);
    }
    pane_.reset(window_->BuildNavigatorPane());
    ASSERT_NE(pane_, nullptr);
    ASSERT_NE(window_->zoomButton, nullptr);
  }

  QAction* ButtonAction() const { return window_->zoomButton->defaultAction(); }

  QAction* MenuEntry(const QString& label) const {
    for (QAction* action : window_->zoomMenu->actions())
      if (action->text() == label) return action;
    return nullptr;
  }

  void PressZ() {
    QWidget target;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier);
    window_->eventFilter(&target, &event);
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TestFilterWindow> window_;
  std::unique_ptr<KWRollUpControl> pane_;
};

TEST_F(FilterWindowZoomTest, TheNavigatorPaneCarriesItsButtonsAndTheNavigator) {
  BuildNavigator();
  // Title bar from left to right: Fit, 1:1, the remembered zoom, the
  // drop-down, the typed zoom.
  QToolBar* titleBar = nullptr;
  for (QToolBar* bar : pane_->findChildren<QToolBar*>())
    if (bar->windowTitle() == QStringLiteral("RollUpToolBar")) titleBar = bar;
  ASSERT_NE(titleBar, nullptr);
  QList<QWidget*> row;
  for (QAction* action : titleBar->actions()) row << titleBar->widgetForAction(action);
  ASSERT_EQ(row.size(), 5);
  QList<QToolButton*> buttons;
  for (int i = 0; i < 4; ++i) buttons << qobject_cast<QToolButton*>(row[i]);
  ASSERT_FALSE(buttons.contains(nullptr));
  EXPECT_EQ(row[4], window_->zoomEntry);
  EXPECT_EQ(buttons[0]->defaultAction(), window_->fitAction);
  EXPECT_EQ(buttons[1]->defaultAction(), window_->oneToOneAction);
  EXPECT_EQ(buttons[2], window_->zoomButton);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(buttons[i]->objectName(), QStringLiteral("NavigatorZoomButton"));
  EXPECT_EQ(buttons[3]->objectName(), QStringLiteral("NavigatorZoomDropdown"));
  EXPECT_EQ(buttons[3]->menu(), window_->zoomMenu);
  EXPECT_EQ(buttons[3]->popupMode(), QToolButton::InstantPopup);
  EXPECT_FALSE(buttons[3]->icon().isNull());
  // w = 7: 6w for Fit and 1:1, 6w + 3 for the remembered zoom, 9 for the arrow.
  EXPECT_EQ(buttons[0]->width(), 42);
  EXPECT_EQ(buttons[1]->width(), 42);
  EXPECT_EQ(buttons[2]->width(), 45);
  EXPECT_EQ(buttons[3]->width(), 9);

  EXPECT_TRUE(window_->fitAction->isChecked());
  ASSERT_NE(window_->navigator, nullptr);
  EXPECT_EQ(window_->navigator->objectName(), QStringLiteral("Thumbnail"));
  EXPECT_TRUE(pane_->isAncestorOf(window_->navigator));

  QStringList labels;
  for (QAction* action : window_->zoomMenu->actions()) {
    labels << action->text();
    EXPECT_EQ(action->actionGroup(), window_->zoomActionGroup) << action->text().toStdString();
  }
  EXPECT_EQ(labels,
            (QStringList{"1:16", "1:8", "1:4", "1:2", "2:1", "3:1", "4:1", "8:1", "11:1", "16:1"}));
}

TEST_F(FilterWindowZoomTest, TheZoomButtonRemembersTheStoredChoice) {
  struct Case {
    QVariant stored;  // invalid: no key
    const char* label;
    double value;
  };
  const Case cases[] = {
      {QVariant(), "1:2", 0.5},
      {3.0, "3:1", 3.0},
      {0.0625, "1:16", 0.0625},
      {16.0, "16:1", 16.0},
      // Edited by hand: matches no entry.
      {0.7, "1:2", 0.5},
      {0.0625 + 1e-6, "1:2", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      QSettings settings;
      if (c.stored.isValid())
        settings.setValue(kZoomChoice, c.stored);
      else
        settings.remove(kZoomChoice);
    }
    window_ = std::make_unique<TestFilterWindow>();
    BuildNavigator();
    EXPECT_EQ(ButtonAction()->text(), QString::fromLatin1(c.label));
    EXPECT_DOUBLE_EQ(ButtonAction()->data().toDouble(), c.value);
    EXPECT_TRUE(ButtonAction()->isCheckable());
    EXPECT_FALSE(ButtonAction()->isChecked());
    EXPECT_EQ(ButtonAction()->actionGroup(), window_->zoomActionGroup);
    pane_.reset();
  }
}

TEST_F(FilterWindowZoomTest, AMenuZoomIsRememberedAndZGoesBackToIt) {
  BuildNavigator();
  const int counted = Counter("ZoomLevelChanged");

  MenuEntry(QStringLiteral("2:1"))->trigger();
  EXPECT_EQ(window_->previewFake.calls, QStringList{QStringLiteral("SetZoomLevel(2)")});
  EXPECT_EQ(ButtonAction()->text(), QStringLiteral("2:1"));
  EXPECT_DOUBLE_EQ(ButtonAction()->data().toDouble(), 2.0);
  EXPECT_TRUE(ButtonAction()->isChecked());
  EXPECT_FALSE(window_->fitAction->isChecked());
  EXPECT_EQ(window_->zoomMode, 1);
  EXPECT_EQ(QSettings().value(kZoomChoice).toDouble(), 2.0);
  EXPECT_EQ(Counter("ZoomLevelChanged"), counted + 1);

  // At 2:1 now: Z fits, and Z again comes back to 2:1.
  window_->zoomIsFit = false;
  window_->previewFake.Clear();
  PressZ();
  EXPECT_TRUE(window_->fitAction->isChecked());
  PressZ();
  EXPECT_EQ(window_->previewFake.calls.filter(QStringLiteral("Zoom")),
            (QStringList{QStringLiteral("ZoomFit"), QStringLiteral("SetZoomLevel(2)")}));
  EXPECT_TRUE(ButtonAction()->isChecked());

  // The remembered button zooms the same way.
  window_->previewFake.Clear();
  window_->zoomButton->click();
  EXPECT_EQ(window_->previewFake.calls, QStringList{QStringLiteral("SetZoomLevel(2)")});

  // The view reports 1:1: Z now comes back to 1:1.
  window_->ZoomOneToOneInView();
  EXPECT_EQ(window_->zoomMode, 0);
  EXPECT_TRUE(window_->oneToOneAction->isChecked());
  window_->previewFake.Clear();
  PressZ();
  PressZ();
  EXPECT_EQ(window_->previewFake.calls.filter(QStringLiteral("Zoom")),
            (QStringList{QStringLiteral("ZoomFit"), QStringLiteral("ZoomOneToOne")}));
}

TEST_F(FilterWindowZoomTest, TheCheckedZoomFollowsWhereAStepLands) {
  BuildNavigator();
  MenuEntry(QStringLiteral("3:1"))->trigger();
  struct Case {
    double zoom;
    const char* checked;  // the checked action's text; null for none
  };
  const Case cases[] = {
      {0.73, nullptr}, {1.0, "1:1"}, {3.0, "3:1"}, {1.0 + 1e-8, "1:1"}, {2.0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    window_->fitAction->setChecked(true);
    window_->ZoomStepped(c.zoom);
    QAction* checked = window_->zoomActionGroup->checkedAction();
    if (c.checked == nullptr) {
      EXPECT_EQ(checked, nullptr);
    } else {
      ASSERT_NE(checked, nullptr);
      EXPECT_EQ(checked->text(), QString::fromLatin1(c.checked));
    }
  }
  // A step never changes where Z goes.
  EXPECT_EQ(window_->zoomMode, 1);

  window_->ZoomFitInView(0.2);
  EXPECT_EQ(window_->zoomActionGroup->checkedAction(), window_->fitAction);
}

TEST_F(FilterWindowZoomTest, TheZoomFieldShowsTheSceneZoomAndZoomsTheView) {
  BuildNavigator();
  window_->newZoomValueSetInScene(0.25);
  EXPECT_EQ(window_->zoomEntry->text(), QStringLiteral("25%"));

  window_->zoomEntry->setText(QStringLiteral("1:1"));
  QTest::keyClick(window_->zoomEntry, Qt::Key_Return);
  EXPECT_EQ(window_->previewFake.calls.filter(QStringLiteral("Zoom")),
            QStringList{QStringLiteral("SetZoomLevel(1)")});
  EXPECT_EQ(window_->zoomActionGroup->checkedAction(), window_->oneToOneAction);
}

// Every tool slot sets the three buttons, the window's tool, the in-preview
// controls and the view's tool, in that order.
TEST_F(FilterWindowZoomTest, EachToolSlotSetsButtonsToolViewAndCounter) {
  CustomButton hand(nullptr);
  CustomButton zoom(nullptr);
  CustomButton inPreview(nullptr);
  for (CustomButton* button : {&hand, &zoom, &inPreview}) button->setCheckable(true);
  window_->handButton = &hand;
  window_->zoomToolButton = &zoom;
  window_->inPreviewButton = &inPreview;
  QSignalSpy selected(window_.get(), &FilterWindow::InPreviewToolSelected);

  struct Case {
    void (TestFilterWindow::*slot)();
    const char* name;
    bool hand, zoom, inPreview;
    int toolMode;
    const char* viewCall;
    const char* counter;
    bool controlsVisible;
  };
  const Case cases[] = {
      {&TestFilterWindow::setHandDrag, "hand", true, false, false, 0, "UseHandDrag", "HandDragSet",
       false},
      {&TestFilterWindow::setZoomTool, "zoom", false, true, false, 2, "UseZoomTool", "ZoomToolSet",
       false},
      {&TestFilterWindow::setInPreviewTool, "in-preview", false, false, true, 1, "UseInPreviewTool",
       "InPreviewModeSet", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hand.setChecked(!c.hand);
    zoom.setChecked(!c.zoom);
    inPreview.setChecked(!c.inPreview);
    window_->toolMode = -1;
    window_->previewFake.Clear();
    selected.clear();
    const int counted = Counter(c.counter);

    (window_.get()->*c.slot)();
    EXPECT_EQ(hand.isChecked(), c.hand);
    EXPECT_EQ(zoom.isChecked(), c.zoom);
    EXPECT_EQ(inPreview.isChecked(), c.inPreview);
    EXPECT_EQ(window_->toolMode, c.toolMode);
    EXPECT_EQ(
        window_->previewFake.calls,
        (QStringList{QStringLiteral("SetInPreviewControlsVisible(%1)")
                         .arg(c.controlsVisible ? "true" : "false"),
                     QStringLiteral("UnsetViewportCursor"), QString::fromLatin1(c.viewCall)}));
    EXPECT_EQ(selected.count(), c.toolMode == 1 ? 1 : 0);
    EXPECT_EQ(Counter(c.counter), counted + 1);
  }
}

TEST_F(FilterWindowZoomTest, TheInPreviewToolIsTakenWithoutAUsableButton) {
  CustomButton inPreview(nullptr);
  inPreview.setCheckable(true);
  window_->inPreviewButton = &inPreview;
  window_->setInPreviewEnabled(false);
  EXPECT_FALSE(inPreview.isEnabled());

  window_->setInPreviewTool();
  EXPECT_FALSE(inPreview.isChecked());
  EXPECT_EQ(window_->toolMode, 1);
  EXPECT_EQ(window_->previewFake.Count(QStringLiteral("UseInPreviewTool")), 1);

  window_->inPreviewButton = nullptr;
  window_->setHandDrag();
  window_->setInPreviewTool();
  EXPECT_EQ(window_->toolMode, 1);
  EXPECT_EQ(window_->previewFake.Count(QStringLiteral("UseInPreviewTool")), 2);
}

TEST_F(FilterWindowZoomTest, TheBeforeButtonShowsTheOriginalAndKeepsTheControlsToTheTool) {
  const int counted = Counter("OriginalPressed");
  window_->toolMode = 1;
  window_->originalPressed();
  window_->originalReleased();
  window_->toolMode = 0;
  window_->originalPressed();
  EXPECT_EQ(window_->previewFake.calls,
            (QStringList{"SetShowOriginal(true)", "SetInPreviewControlsVisible(true)",
                         "SetShowOriginal(false)", "SetInPreviewControlsVisible(true)",
                         "SetShowOriginal(true)", "SetInPreviewControlsVisible(false)"}));
  EXPECT_EQ(Counter("OriginalPressed"), counted + 2);

  // Without a preview nothing is shown and nothing counted.
  TestFilterWindow bare(false);
  bare.originalPressed();
  EXPECT_EQ(Counter("OriginalPressed"), counted + 2);
}

TEST_F(FilterWindowZoomTest, EachSplitIndexSetsItsModeCountsItAndRestartsThePasses) {
  QComboBox box;
  box.addItems({"none", "horizontal", "vertical", "horizontal BA", "vertical BA", "extra"});
  window_->splitModeBox = &box;
  struct Case {
    int index;
    const char* mode;
    const char* counter;  // null: nothing counted
  };
  const Case cases[] = {
      {3, "SetSplitMode(3)", "SplitMode-HORIZONTAL_BA"},
      {0, "SetSplitMode(0)", "SplitMode-NO_SPLIT"},
      {1, "SetSplitMode(1)", "SplitMode-HORIZONTAL"},
      {2, "SetSplitMode(2)", "SplitMode-VERTICAL"},
      {4, "SetSplitMode(4)", "SplitMode-VERTICAL_BA"},
      {5, "SetSplitMode(0)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    box.setCurrentIndex(c.index);
    window_->quickPassEmitted = true;
    window_->fullPassEmitted = true;
    window_->SetPreviewDone(true);
    window_->redrawTimer->stop();
    window_->previewFake.Clear();
    const QMap<QString, int> before = UsageCounters();

    window_->HandleSplitModeChange();
    EXPECT_EQ(window_->previewFake.calls, QStringList{QString::fromLatin1(c.mode)});
    QMap<QString, int> expected = before;
    if (c.counter != nullptr) ++expected[QString::fromLatin1(c.counter)];
    EXPECT_EQ(UsageCounters(), expected);
    EXPECT_FALSE(window_->quickPassEmitted);
    EXPECT_FALSE(window_->fullPassEmitted);
    EXPECT_FALSE(window_->IsPreviewDone());
    EXPECT_TRUE(window_->redrawTimer->isActive());
  }
}

TEST_F(FilterWindowZoomTest, ABackgroundActionWithoutAColourNameChangesNothing) {
  struct Case {
    QVariant data;
    const char* call;  // null: no call
  };
  const Case cases[] = {
      {QStringLiteral("#b4b4b4"), "SetBackgroundColor(#b4b4b4)"},
      {QStringLiteral("#000000"), "SetBackgroundColor(#000000)"},
      {QVariant(), nullptr},
      {QVariant(7), nullptr},
      {QStringLiteral("no colour"), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.toString().toStdString());
    QAction action(QStringLiteral("Background"), nullptr);
    action.setData(c.data);
    window_->previewFake.Clear();
    window_->changePreviewBackgroundColorFromAction(&action);
    EXPECT_EQ(window_->previewFake.calls,
              c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList());
  }
  window_->previewFake.Clear();
  window_->changePreviewBackgroundColorFromAction(nullptr);
  EXPECT_TRUE(window_->previewFake.calls.isEmpty());
}

// With the real scene and view behind the seam: the view's zoom reports
// reach the zoom buttons, and the tools, the split box and the background
// actions reach the scene.
TEST_F(FilterWindowZoomTest, TheSceneAndViewFollowTheControls) {
  window_ = std::make_unique<TestFilterWindow>(false);
  window_->BuildPreviewArea();
  ASSERT_NE(window_->previewView, nullptr);
  BuildNavigator();
  PreviewView* view = window_->previewView;
  Preview* scene = window_->previewScene;

  MenuEntry(QStringLiteral("4:1"))->trigger();
  emit view->StepZoom(1.0);
  EXPECT_EQ(window_->zoomActionGroup->checkedAction(), window_->oneToOneAction);
  emit view->BoxZoom(4.0);
  EXPECT_EQ(window_->zoomActionGroup->checkedAction(), ButtonAction());
  emit view->StepZoom(0.73);
  EXPECT_EQ(window_->zoomActionGroup->checkedAction(), nullptr);

  auto* control = new QGraphicsRectItem(0, 0, 10, 10);
  scene->addItem(control);
  window_->setInPreviewTool();
  EXPECT_TRUE(control->isVisible());
  EXPECT_EQ(view->ChosenTool(), PreviewView::InPreviewTool);
  window_->setZoomTool();
  EXPECT_FALSE(control->isVisible());
  EXPECT_EQ(view->ChosenTool(), PreviewView::ZoomInTool);
  window_->setInPreviewTool();
  window_->setHandDrag();
  EXPECT_FALSE(control->isVisible());
  EXPECT_EQ(view->ChosenTool(), PreviewView::HandTool);

  QComboBox box;
  box.addItems({"none", "horizontal", "vertical", "horizontal BA", "vertical BA"});
  window_->splitModeBox = &box;
  box.setCurrentIndex(3);
  window_->HandleSplitModeChange();
  EXPECT_EQ(scene->SplitMode(), HORIZONTAL_BA);

  QAction white(QStringLiteral("White Background"), nullptr);
  white.setData(QStringLiteral("#ffffff"));
  window_->changePreviewBackgroundColorFromAction(&white);
  EXPECT_EQ(scene->BackgroundColor(), QColor(255, 255, 255));
  window_->splitModeBox = nullptr;
}

}  // namespace
