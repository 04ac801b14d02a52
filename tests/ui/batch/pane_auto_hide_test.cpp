#include "ui/batch/pane_auto_hide.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "app/base/usage_maps.h"
#include "batch/batch_test_application.h"
#include "services/fake_pointer.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"

namespace {

// A pane content with a fixed size hint, so the floating geometry is known.
class StandInPayload : public QWidget {
 public:
  QSize sizeHint() const override { return {150, 90}; }
};

// A 400 x 300 window whose grid holds a stretching preview and one pane
// where the filter window puts it: left, right or below the preview.
struct PaneRig {
  PaneRig(int side, const QString& name) {
    window.resize(400, 300);
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* preview = new QWidget(&window);
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(preview, 0, 1);
    payload = new StandInPayload;
    holder = new PaneAutoHide(&window, side, payload, name);
    const int row = side == PaneAutoHide::kBottom ? 1 : 0;
    const int column = side == PaneAutoHide::kLeft ? 0 : side == PaneAutoHide::kRight ? 2 : 1;
    grid->addWidget(holder, row, column);
    window.show();
    Settle();
  }

  // Lets the layouts follow a change; a few passes, never a wait.
  static void Settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }

  QToolButton* Arrow() const { return holder->ArrowButton(); }
  QPoint ArrowCentre() const { return Arrow()->mapToGlobal(Arrow()->rect().center()); }
  QPoint PayloadCentre() const { return payload->mapToGlobal(payload->rect().center()); }

  void PressArrow() const {
    QTest::mousePress(Arrow(), Qt::LeftButton);
    QTest::mouseRelease(Arrow(), Qt::LeftButton);
  }
  void MoveOverArrow() const {
    const QPoint local = Arrow()->rect().center();
    QMouseEvent move(QEvent::MouseMove, local, Arrow()->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Arrow(), &move);
  }
  // The pointer leaves the strip and comes back.
  void LeaveAndEnterStrip() const {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(holder, &leave);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(holder, &enter);
  }

  QWidget window;
  StandInPayload* payload = nullptr;
  PaneAutoHide* holder = nullptr;
};

QVariant StoredMode(const QString& name) {
  return QSettings().value(QStringLiteral("FilterDialog/PaneAutoHide-") + name);
}

int Counter(const QString& name) { return UsageCounters().value(name); }

class PaneAutoHideTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BatchTestApp(); }

  SettingsSandbox sandbox_;
  TestClock clock_;
  FakePointer pointer_;
};

TEST_F(PaneAutoHideTest, StartsInTheStoredModeAndRecordsIt) {
  const QString name = QStringLiteral("bottomPane");
  {
    PaneRig fresh(PaneAutoHide::kBottom, name);
    EXPECT_TRUE(fresh.holder->IsDocked());
    EXPECT_EQ(fresh.payload->parentWidget(), fresh.holder);
    EXPECT_TRUE(fresh.payload->isVisible());
    EXPECT_FALSE(fresh.holder->IsHoverTimerActive());
    EXPECT_EQ(UsageUIState().value(name), QStringLiteral("Docked"));
    EXPECT_EQ(StoredMode(name), QVariant(true));

    const int toggled = Counter(name + QStringLiteral(" Toggled"));
    fresh.PressArrow();
    EXPECT_FALSE(fresh.holder->IsDocked());
    EXPECT_EQ(StoredMode(name), QVariant(false));
    EXPECT_EQ(Counter(name + QStringLiteral(" Toggled")), toggled + 1);
  }
  PaneRig restarted(PaneAutoHide::kBottom, name);
  EXPECT_FALSE(restarted.holder->IsDocked());
  EXPECT_EQ(restarted.payload->parentWidget(), &restarted.window);
  EXPECT_FALSE(restarted.payload->isVisible());
  EXPECT_EQ(UsageUIState().value(name), QStringLiteral("Floating"));
  EXPECT_EQ(StoredMode(name), QVariant(false));
}

TEST_F(PaneAutoHideTest, ThePressThatUnDocksLeavesThePayloadDownUntilTheStripIsEnteredAgain) {
  const QString name = QStringLiteral("bottomPane");
  const QString shown = name + QStringLiteral(" Shown");
  PaneRig rig(PaneAutoHide::kBottom, name);
  const int before = Counter(shown);

  rig.PressArrow();
  rig.MoveOverArrow();
  rig.MoveOverArrow();
  EXPECT_FALSE(rig.holder->IsDocked());
  EXPECT_FALSE(rig.payload->isVisible());
  EXPECT_EQ(Counter(shown), before);

  rig.LeaveAndEnterStrip();
  rig.MoveOverArrow();
  EXPECT_TRUE(rig.payload->isVisible());
  EXPECT_TRUE(rig.holder->IsHoverTimerActive());
  rig.MoveOverArrow();
  EXPECT_EQ(Counter(shown), before + 1);
}

// The idle clock starts just before midnight: the hiding rule reads the
// monotonic clock, so the wait is the same across the change of day.
class PaneHidingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BatchTestApp(); }
  void SetUp() override { FloatNewPane(); }

  // A new floating bottom pane, brought up by the pointer on its strip.
  void FloatNewPane() {
    QSettings().setValue(QStringLiteral("FilterDialog/PaneAutoHide-bottomPane"), false);
    rig_ = std::make_unique<PaneRig>(PaneAutoHide::kBottom, QStringLiteral("bottomPane"));
    rig_->MoveOverArrow();
    ASSERT_TRUE(rig_->payload->isVisible());
  }

  // Milliseconds from now until the payload hides; -1 when it stays for
  // boundMs.
  int MsUntilHidden(int boundMs) {
    for (int ms = 0; ms <= boundMs; ++ms) {
      if (!rig_->payload->isVisible()) return ms;
      clock_.Advance(1);
    }
    return -1;
  }

  SettingsSandbox sandbox_;
  TestClock clock_{QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 500))};
  FakePointer pointer_;
  std::unique_ptr<PaneRig> rig_;
};

TEST_F(PaneHidingTest, HidesBetween1000And1100MsAfterThePointerLeft) {
  // The pointer leaves this long after a poll of the hover timer (every
  // 100 ms from the hover): 0 and 49 after the poll at 300 ms, 50 at the
  // very poll at 400 ms, which still saw it on the payload.
  for (const int phase : {0, 1, 49, 50, 99}) {
    SCOPED_TRACE(phase);
    FloatNewPane();
    pointer_.MoveTo(rig_->PayloadCentre());
    clock_.Advance(350 + phase);
    pointer_.MoveAway();
    const int hiddenAfter = MsUntilHidden(3000);
    EXPECT_GE(hiddenAfter, 1000);
    EXPECT_LE(hiddenAfter, 1100);
    EXPECT_FALSE(rig_->holder->IsHoverTimerActive());
    EXPECT_FALSE(rig_->holder->IsDocked());
  }
}

TEST_F(PaneHidingTest, StaysWhileThePointerRestsOnThePayloadOrTheStrip) {
  struct Case {
    const char* where;
    QPoint (PaneRig::*point)() const;
  };
  for (const Case& c :
       {Case{"payload", &PaneRig::PayloadCentre}, Case{"strip", &PaneRig::ArrowCentre}}) {
    SCOPED_TRACE(c.where);
    FloatNewPane();
    pointer_.MoveTo(((*rig_).*c.point)());
    EXPECT_EQ(MsUntilHidden(5000), -1);
    EXPECT_TRUE(rig_->holder->IsHoverTimerActive());
    pointer_.MoveAway();
    EXPECT_GE(MsUntilHidden(3000), 1000);
  }
}

TEST_F(PaneHidingTest, DockingStoresTrueAndStopsTheTimer) {
  ASSERT_TRUE(rig_->holder->IsHoverTimerActive());
  rig_->PressArrow();
  EXPECT_TRUE(rig_->holder->IsDocked());
  EXPECT_FALSE(rig_->holder->IsHoverTimerActive());
  EXPECT_EQ(rig_->payload->parentWidget(), rig_->holder);
  EXPECT_TRUE(rig_->payload->isVisible());
  EXPECT_EQ(StoredMode(QStringLiteral("bottomPane")), QVariant(true));
  // Time passing no longer hides it.
  clock_.Advance(5000);
  EXPECT_TRUE(rig_->payload->isVisible());
}

TEST_F(PaneAutoHideTest, TheFloatingPayloadLiesBesideItsStrip) {
  // Window 400 x 300; the payload's size hint 150 x 90; the strip 20 px.
  struct Case {
    int side;
    QRect arrow;    // in the window
    QRect payload;  // in the window
  } const cases[] = {
      // Right of the strip at x 0-19, over its height.
      {PaneAutoHide::kLeft, {0, 0, 20, 300}, {20, 0, 150, 300}},
      // Left of the strip at x 380-399: x from 380 - 150 to 379.
      {PaneAutoHide::kRight, {380, 0, 20, 300}, {230, 0, 150, 300}},
      // Above the strip at y 280-299: y from 280 - 90 to 279, over its width.
      {PaneAutoHide::kBottom, {0, 280, 400, 20}, {0, 190, 400, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const QString name = QStringLiteral("pane%1").arg(c.side);
    QSettings().setValue(QStringLiteral("FilterDialog/PaneAutoHide-") + name, false);
    PaneRig rig(c.side, name);
    rig.holder->autoResizePayload();
    EXPECT_EQ(QRect(rig.Arrow()->mapTo(&rig.window, QPoint(0, 0)), rig.Arrow()->size()), c.arrow);
    EXPECT_EQ(rig.payload->parentWidget(), &rig.window);
    EXPECT_EQ(rig.payload->geometry(), c.payload);
  }
}

TEST_F(PaneAutoHideTest, AResizedWindowCarriesTheFloatingBottomPaneAlong) {
  QSettings().setValue(QStringLiteral("FilterDialog/PaneAutoHide-bottomPane"), false);
  PaneRig rig(PaneAutoHide::kBottom, QStringLiteral("bottomPane"));
  rig.window.resize(500, 400);
  PaneRig::Settle();
  // The strip at y 380-399 over the new width; the size-hint height kept.
  EXPECT_EQ(rig.payload->geometry(), QRect(0, 290, 500, 90));
}

TEST_F(PaneAutoHideTest, AFloatingPayloadTallerThanItsHintStillEndsAboveTheStrip) {
  QSettings().setValue(QStringLiteral("FilterDialog/PaneAutoHide-bottomPane"), false);
  PaneRig rig(PaneAutoHide::kBottom, QStringLiteral("bottomPane"));
  // The strip keeps a minimum height above a small screen's preferred one.
  rig.payload->setMinimumHeight(120);
  rig.holder->autoResizePayload();
  EXPECT_EQ(rig.payload->geometry(), QRect(0, 160, 400, 120));
}

TEST_F(PaneAutoHideTest, ADockedArrowLiesAtTheWindowEdge) {
  const struct {
    int side;
    int payloadIndex;  // in the holder's layout, the arrow the other one
  } cases[] = {{PaneAutoHide::kLeft, 1}, {PaneAutoHide::kRight, 0}, {PaneAutoHide::kBottom, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    PaneRig rig(c.side, QStringLiteral("pane%1").arg(c.side));
    ASSERT_TRUE(rig.holder->IsDocked());
    EXPECT_EQ(rig.holder->layout()->indexOf(rig.payload), c.payloadIndex);
    EXPECT_EQ(rig.holder->layout()->indexOf(rig.Arrow()), 1 - c.payloadIndex);
  }
}

}  // namespace
