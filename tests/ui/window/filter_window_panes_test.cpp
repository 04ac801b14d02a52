// The right pane's container: the wheel over the panels, the panel that
// opens scrolled into view, the fixed widgets above the panels, and the
// navigator pane placed first among them.
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/controls/roll_up_control.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/tab_widget.h"
#include "wait/bounded_wait.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// A holder that takes every wheel event reaching it.
class WheelHolder : public QWidget {
 public:
  int wheels = 0;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    ++wheels;
    event->accept();
  }
};

// A wheel turn as the window system delivers it: ignored, it travels up to
// the parents.
void Wheel(QWidget* target, QPoint angleDelta) {
  const QPoint at = target->rect().center();
  QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::instance()->notify(target, &wheel);
}

QWidget* Block(int height) {
  auto* block = new QWidget;
  block->setFixedSize(200, height);
  return block;
}

class PaneContainerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }
  SettingsSandbox sandbox_;
};

TEST_F(PaneContainerTest, AHorizontalWheelPassesThroughAndAVerticalOneScrolls) {
  struct Case {
    const char* name;
    QPoint delta;
    bool scrolls;
    int reachesHolder;
  };
  const Case cases[] = {
      {"left", QPoint(120, 0), false, 1},
      {"right", QPoint(-120, 0), false, 1},
      {"mostly sideways", QPoint(-120, 40), false, 1},
      {"down", QPoint(0, -120), true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WheelHolder holder;
    auto* pane = new ControlLayoutWidget(2);
    (new QVBoxLayout(&holder))->addWidget(pane);
    // Wider than the view too: a sideways turn could scroll it.
    QWidget* content = Block(2000);
    content->setFixedWidth(600);
    pane->PanelLayout()->addWidget(content);
    holder.resize(260, 300);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder, 2000));

    Wheel(content, c.delta);
    EXPECT_EQ(pane->ScrollArea()->verticalScrollBar()->value() > 0, c.scrolls);
    EXPECT_EQ(pane->ScrollArea()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(holder.wheels, c.reachesHolder);
  }
}

TEST_F(PaneContainerTest, TheStackedFormKeepsTopWidgetsAboveTheScrollingPanels) {
  QWidget holder;
  auto* pane = new ControlLayoutWidget(2);
  (new QVBoxLayout(&holder))->addWidget(pane);
  EXPECT_EQ(pane->objectName(), QStringLiteral("rightSidePane"));
  EXPECT_EQ(pane->Tabs(), nullptr);
  // The scroll area's own inner widget and its column went with the frame
  // that took their place.
  EXPECT_EQ(pane->ScrollArea()->PanelLayout(), nullptr);
  pane->PanelLayout()->addWidget(Block(50));

  auto* first = new QLabel(QStringLiteral("first"));
  auto* second = new QLabel(QStringLiteral("second"));
  EXPECT_EQ(pane->AddTopWidget(first), first);
  EXPECT_EQ(pane->AddTopWidget(second), second);
  holder.resize(260, 300);
  holder.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder, 2000));

  TabWidget* area = pane->ScrollArea();
  EXPECT_LT(first->geometry().bottom(), second->geometry().top());
  EXPECT_LT(second->geometry().bottom(), area->geometry().top());
  // No bar while every panel fits.
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Scrolling the panels leaves the top widgets where they are.
  pane->PanelLayout()->addWidget(Block(2000));
  // Shown on the event loop otherwise, as the pane is already on screen.
  pane->PanelLayout()->itemAt(1)->widget()->show();
  pane->PanelLayout()->activate();
  // The bar comes once the panels are taller than the pane.
  EXPECT_TRUE(WaitUntil([area] { return area->verticalScrollBar()->isVisible(); }, 2000));
  const QRect firstPlace = first->geometry();
  area->verticalScrollBar()->setValue(300);
  EXPECT_EQ(area->verticalScrollBar()->value(), 300);
  EXPECT_EQ(first->geometry(), firstPlace);
}

TEST_F(PaneContainerTest, TheTabbedFormForwardsTheCurrentTabAndTakesNoTopWidget) {
  ControlLayoutWidget pane(0);
  ASSERT_NE(pane.Tabs(), nullptr);
  EXPECT_EQ(pane.ScrollArea(), nullptr);
  EXPECT_EQ(pane.PanelLayout(), nullptr);
  EXPECT_EQ(pane.Tabs()->objectName(), QStringLiteral("parameterPane"));
  EXPECT_EQ(pane.Tabs()->tabBar()->objectName(), QStringLiteral("rightSidePane"));

  QLabel top(QStringLiteral("top"));
  EXPECT_EQ(pane.AddTopWidget(&top), &top);
  EXPECT_EQ(top.parent(), nullptr);

  QSignalSpy changed(&pane, &ControlLayoutWidget::currentChanged);
  pane.Tabs()->addTab(new QWidget, QStringLiteral("one"));
  pane.Tabs()->addTab(new QWidget, QStringLiteral("two"));
  pane.Tabs()->setCurrentIndex(1);
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_EQ(changed.last().at(0).toInt(), 1);
}

// The window's side: the settings pane, its panels and the navigator.
class SettingsPaneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    // w = 7: right pane 427, spacing 14.
    SetAverageCharWidthForTesting(7);
    window_ = std::make_unique<TestFilterWindow>();
    window_->BuildSettingsPane();
    holder_ = std::make_unique<QWidget>();
    (new QVBoxLayout(holder_.get()))->addWidget(window_->settingsPane);
  }
  void TearDown() override {
    holder_.reset();
    window_.reset();
    SetAverageCharWidthForTesting(0);
    DestroyGeneralFilter(general_);
  }

  // A panel of the pane with a body of the given height.
  KWRollUpControl* AddPanel(const QString& title, int bodyHeight, bool open) {
    auto* panel = qobject_cast<KWRollUpControl*>(window_->AddControlPanel(title, title, open));
    EXPECT_NE(panel, nullptr);
    if (panel != nullptr) panel->AddWidget(Block(bodyHeight));
    return panel;
  }

  void Show(int height) {
    holder_->resize(500, height);
    holder_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(holder_.get(), 2000));
  }

  QScrollBar* Bar() const { return window_->settingsPane->ScrollArea()->verticalScrollBar(); }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TestFilterWindow> window_;
  std::unique_ptr<QWidget> holder_;
};

TEST_F(SettingsPaneTest, TheSettingsPaneIsTheStackedContainer) {
  ControlLayoutWidget* pane = window_->settingsPane;
  EXPECT_EQ(window_->parameterPane, pane);
  EXPECT_EQ(pane->objectName(), QStringLiteral("settingsPane"));
  EXPECT_NE(pane->ScrollArea(), nullptr);
  EXPECT_EQ(pane->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
  EXPECT_EQ(pane->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(pane->minimumWidth(), 427 + 14);

  // The panels go into the scrolling part.
  KWRollUpControl* panel = AddPanel(QStringLiteral("Brush"), 40, true);
  EXPECT_TRUE(pane->ScrollArea()->widget()->isAncestorOf(panel));
}

TEST_F(SettingsPaneTest, AnOpenedPanelScrollsIntoViewWithRoomOrUpToItsTitle) {
  KWRollUpControl* top = AddPanel(QStringLiteral("Top"), 120, true);
  KWRollUpControl* middle = AddPanel(QStringLiteral("Middle"), 120, true);
  KWRollUpControl* low = AddPanel(QStringLiteral("Low"), 100, false);
  KWRollUpControl* tall = AddPanel(QStringLiteral("Tall"), 600, false);
  AddPanel(QStringLiteral("Bottom"), 200, true);
  (void)middle;
  Show(320);
  QWidget* viewport = window_->settingsPane->ScrollArea()->viewport();
  QWidget* content = window_->settingsPane->ScrollArea()->widget();
  ASSERT_EQ(Bar()->value(), 0);

  // Near the bottom: the body ends 50 pixels above the view's bottom.
  low->ShowHideChildren();
  const QWidget* body = low->Body();
  ASSERT_TRUE(body->isVisible());
  EXPECT_GT(Bar()->value(), 0);
  EXPECT_EQ(body->mapTo(viewport, QPoint(0, body->height())).y(), viewport->height() - 50);

  // Closing does not scroll.
  const int kept = Bar()->value();
  top->ShowHideChildren();
  EXPECT_FALSE(top->Body()->isVisible());
  EXPECT_EQ(Bar()->value(), kept);

  // Taller than the view: its title stays at the top.
  Bar()->setValue(0);
  tall->ShowHideChildren();
  EXPECT_EQ(Bar()->value(), tall->mapTo(content, QPoint()).y());
  EXPECT_EQ(tall->mapTo(viewport, QPoint()).y(), 0);
}

TEST_F(SettingsPaneTest, TheNavigatorPaneComesFirstAboveThePanels) {
  window_->PlaceNavigatorPane();
  KWRollUpControl* navigatorPane = window_->navigatorPane;
  ASSERT_NE(navigatorPane, nullptr);
  auto* extra = new QLabel(QStringLiteral("extra"));
  window_->settingsPane->AddTopWidget(extra);
  AddPanel(QStringLiteral("Brush"), 40, true);

  QLayout* outer = window_->settingsPane->layout();
  EXPECT_EQ(outer->indexOf(navigatorPane), 0);
  EXPECT_EQ(outer->indexOf(extra), 1);
  EXPECT_EQ(outer->indexOf(window_->settingsPane->ScrollArea()), 2);
  // 427 + 0.75 * 14, truncated.
  EXPECT_EQ(navigatorPane->width(), 437);
  EXPECT_EQ(navigatorPane->minimumWidth(), navigatorPane->maximumWidth());
}

}  // namespace
