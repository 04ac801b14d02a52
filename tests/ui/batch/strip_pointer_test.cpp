// The strip's pointer and keys with real events on the offscreen platform:
// click on release, drag scrolling and flicks, modifier clicks, arrow keys,
// the wheel, the context menu, the height drag and its stored height, and
// resizing. The press clock follows the test clock; scroll animations are
// driven to their end by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest/qtestspontaneevent.h>
#include <memory>

#include "batch/batch_test_application.h"
#include "batch/batch_test_images.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/settings_keys.h"
#include "services/fake_screen_info.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/multiple_thumbnails_widget.h"

namespace {

// A parent that counts the wheel events reaching it.
class WheelCountingParent : public QWidget {
 public:
  // Stays at 0 as long as the strip keeps the wheel to itself, so a count of 1 shows that one
  // event was passed up.
  int wheels = 0;

 protected:
  void wheelEvent(QWheelEvent* event) override {
    ++wheels;
    // Accepting ends the event's way up through the parents here.
    event->accept();
  }
};

// The tests build a strip with MakeStrip and drive it through Send and its wrappers, which hand
// real mouse events to the viewport. Time moves only when a test advances clock_, so speeds and
// pauses are exact.
class StripPointerTest : public ::testing::Test {
 protected:
  static constexpr int kStripWidth = 800;
  static constexpr int kStripHeight = 100;
  static constexpr int kStripTop = 200;

  // Widgets need an application object before the first of them is built; this runs before any
  // fixture of the suite is constructed.
  static void SetUpTestSuite() { BatchTestApp(); }

  void SetUp() override { general_ = CreateGeneralFilter(&host_, 0); }

  void TearDown() override {
    // A test that stops at a failed assertion can leave its menu open, and the next test would
    // then find that popup as the active one.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // The strip is a child of parent_, and a parent deletes its children. Destroying the strip
    // first takes it out of the parent; the other order would delete it twice. MakeStrip resets in
    // the same order.
    strip_.reset();
    parent_.reset();
    DestroyGeneralFilter(general_);
  }

  // A strip of count items inside a parent, shown and laid out, row 0 current.
  MultipleThumbnailsWidget& MakeStrip(int count = 20) {
    strip_.reset();
    parent_ = std::make_unique<WheelCountingParent>();
    parent_->resize(kStripWidth, 600);
    strip_ = std::make_unique<MultipleThumbnailsWidget>(parent_.get(), 75, 0.0f, 1, false, 0, false);
    // This minimum is what a downward height drag stops at. A test that wants a lower strip has to
    // clear it first.
    strip_->setMinimumHeight(100);
    // The strip starts 200 px below the parent's top, which leaves room for its top edge to move
    // up in a height drag.
    strip_->setGeometry(0, kStripTop, kStripWidth, kStripHeight);
    // Image ids are the row plus 100, so an expectation cannot pass by mixing up ids and rows: row
    // 3 is image 103.
    for (int id = 0; id < count; ++id)
      strip_->AddImage(100 + id, *GradientBatchImage(50, 40, id), QStringLiteral("%1.jpg").arg(id),
                       QString());
    parent_->show();
    // A list view lays its items out lazily. Without this call visualItemRect, and so CentreOf,
    // could work from positions not yet computed.
    strip_->doItemsLayout();
    strip_->SetCurrentImageRow(0, QItemSelectionModel::ClearAndSelect, false, false, true);
    return *strip_;
  }

  QWidget* Viewport() const { return strip_->viewport(); }
  // The style's border round the viewport, both sides together.
  int Border() const { return strip_->height() - Viewport()->height(); }
  // Items are the viewport's height less 2; the maximum item size is 1.2
  // times that.
  int IconEdgeAt(int stripHeight) const { return stripHeight - Border() - 2; }
  // Adding 0.5 before the cut to int rounds to the nearest: 96 gives 115.2 and so 115, 98 gives
  // 117.6 and so 118.
  static int MaximumItemSizeOf(int iconEdge) { return int(1.2 * iconEdge + 0.5); }
  int ScrollValue() const { return strip_->StripScrollBar()->value(); }
  // The rectangle is in viewport coordinates and moves with the scrolling, so the centre has to be
  // asked for again after a scroll.
  QPoint CentreOf(int row) const { return strip_->visualItemRect(strip_->item(row)).center(); }

  void Send(QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint global = QPoint()) {
    // A null point, which is (0, 0), means that the global position follows from pos. A caller
    // therefore cannot pass the screen's origin itself.
    if (global.isNull()) global = Viewport()->mapToGlobal(pos);
    QMouseEvent event(type, pos, global, button, buttons, modifiers);
    // A scroll area receives its mouse events on the viewport, not on itself. sendEvent delivers
    // at once, so the effects can be checked as soon as it returns.
    QApplication::sendEvent(Viewport(), &event);
  }
  void Press(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             Qt::MouseButton button = Qt::LeftButton) {
    Send(QEvent::MouseButtonPress, pos, button, button, modifiers);
  }
  // A move names no button of its own, only those held down. That is the single difference between
  // DragTo and Hover.
  void DragTo(const QPoint& pos) { Send(QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
  void Hover(const QPoint& pos) { Send(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }
  void Release(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
    // The released button is no longer among the held ones, as in a real release.
    Send(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
  }
  void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Press(CentreOf(row), modifiers);
    Release(CentreOf(row), modifiers);
  }

  QSet<int> SelectedRows() const {
    QSet<int> rows;
    // The order of selectedItems is not something to rely on; a set compares without it.
    for (QListWidgetItem* item : strip_->selectedItems()) rows.insert(strip_->row(item));
    return rows;
  }

  // Runs a started scroll animation to its end.
  void FinishAnimation() {
    QPropertyAnimation* animation = strip_->ScrollAnimation();
    // No event loop runs here, so the time is set by hand. Reaching the full duration applies the
    // end value and stops the animation.
    animation->setCurrentTime(animation->duration());
  }

  // Members are destroyed in reverse order: the strip goes before its parent, and the clock,
  // screens, settings and host outlive both.
  TestClock clock_;
  FakeScreenInfo screens_;
  SettingsSandbox sandbox_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  ScopedFakeBatchWindow window_;
  std::unique_ptr<WheelCountingParent> parent_;
  std::unique_ptr<MultipleThumbnailsWidget> strip_;
};

// Both sides of the threshold are checked: 10 px in either direction is still a click, 11 px is a
// drag.
TEST_F(StripPointerTest, APressThatMovesTenPixelsClicksOnReleaseElevenDrags) {
  struct Case {
    int move;
    bool drags;
  } const cases[] = {{0, false}, {-10, false}, {10, false}, {-11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    MultipleThumbnailsWidget& strip = MakeStrip();
    // The spy is made after MakeStrip, so the choice of row 0 there is not counted.
    QSignalSpy changed(&strip, &MultipleThumbnailsWidget::CurrentItemChangedSignal);
    const QPoint start = CentreOf(3);
    Press(start);
    DragTo(start + QPoint(c.move, 0));
    EXPECT_EQ(strip.currentRow(), 0) << "nothing is chosen before the release";
    Release(start + QPoint(c.move, 0));
    if (c.drags) {
      // The whole move scrolls, not just the part beyond the threshold: 11 px to the left gives
      // 11, not 1.
      EXPECT_EQ(ScrollValue(), 11);
      EXPECT_EQ(strip.currentRow(), 0);
      EXPECT_EQ(changed.count(), 0);
    } else {
      EXPECT_EQ(ScrollValue(), 0);
      EXPECT_EQ(strip.currentRow(), 3);
      EXPECT_EQ(SelectedRows(), QSet<int>({3}));
      ASSERT_EQ(changed.count(), 1);
      // The signal carries image ids, the old one first: from row 0 to row 3 is 100 to 103.
      EXPECT_EQ(changed[0], QVariantList({100, 103}));
    }
  }
}

TEST_F(StripPointerTest, AClickOnTheCurrentItemSelectedAloneChangesNothing) {
  MultipleThumbnailsWidget& strip = MakeStrip();
  QSignalSpy changed(&strip, &MultipleThumbnailsWidget::CurrentItemChangedSignal);
  QSignalSpy selection(&strip, &QListWidget::itemSelectionChanged);
  Click(0);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(selection.count(), 0);
  EXPECT_EQ(SelectedRows(), QSet<int>({0}));
}

// Each case starts with row 2 current. Shift takes the range between it and the clicked row and
// drops the rest, Control toggles one row but leaves the current row selected.
TEST_F(StripPointerTest, ModifierClicksChangeTheSelectionNotTheCurrentRow) {
  struct Case {
    const char* what;
    QSet<int> alsoSelected;
    Qt::KeyboardModifiers modifiers;
    int row;
    QSet<int> selected;
  } const cases[] = {
      {"Shift: the range from the current row", {}, Qt::ShiftModifier, 6, {2, 3, 4, 5, 6}},
      {"Shift drops rows outside the range", {7}, Qt::ShiftModifier, 4, {2, 3, 4}},
      {"Shift with Control, backwards", {}, Qt::ShiftModifier | Qt::ControlModifier, 0, {0, 1, 2}},
      {"Control on the current row", {}, Qt::ControlModifier, 2, {2}},
      {"Control adds", {}, Qt::ControlModifier, 4, {2, 4}},
      {"Control removes", {4}, Qt::ControlModifier, 4, {2}},
      {"Alt does nothing", {}, Qt::AltModifier, 5, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MultipleThumbnailsWidget& strip = MakeStrip();
    strip.SetCurrentImageRow(2, QItemSelectionModel::ClearAndSelect, false, false, true);
    // setSelected changes the selection without moving the current row, so row 2 remains the start
    // of a Shift range.
    for (int row : c.alsoSelected) strip.item(row)->setSelected(true);
    QSignalSpy changed(&strip, &MultipleThumbnailsWidget::CurrentItemChangedSignal);
    Click(c.row, c.modifiers);
    EXPECT_EQ(SelectedRows(), c.selected);
    EXPECT_EQ(strip.currentRow(), 2);
    EXPECT_EQ(changed.count(), 0);
  }
}

TEST_F(StripPointerTest, APullPastTheStartShowsAThirdAndALateReleaseSpringsBack) {
  MultipleThumbnailsWidget& strip = MakeStrip();
  Press(QPoint(100, 50));
  clock_.Advance(30);
  // The strip is already at its start, so the pull of 190 - 100 = 90 px goes past the end and a
  // third of it is shown. The value is negative, so the scroll bar's range has to reach below 0.
  DragTo(QPoint(190, 50));
  EXPECT_EQ(ScrollValue(), -30) << "90 px pulled, 30 px shown";

  // After this pause the drag no longer counts as a flick, and the release leads back to the start
  // instead of gliding on.
  clock_.Advance(150);
  Release(QPoint(190, 50));
  QPropertyAnimation* animation = strip.ScrollAnimation();
  EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  EXPECT_EQ(animation->startValue().toInt(), -30);
  EXPECT_EQ(animation->endValue().toInt(), 0);
  EXPECT_EQ(animation->duration(), 250);
  // OutBack runs a little past its end value before settling on it, which makes the spring.
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::OutBack);
  FinishAnimation();
  EXPECT_EQ(ScrollValue(), 0);
  EXPECT_EQ(strip.currentRow(), 0) << "a drag is no click";
}

TEST_F(StripPointerTest, AFastReleaseFlicksAndTheNextPressStopsTheGlide) {
  MultipleThumbnailsWidget& strip = MakeStrip();
  // The glide is expected to end at 100 + 312 = 412. On a shorter strip that target would lie past
  // the end and the numbers below would not hold.
  ASSERT_GE(strip.SoftScrollMaximum(), 412);
  // (300 at 0 ms), (250 at 20 ms), (200 at 40 ms), release at 50 ms:
  // -2.5 px/ms, so the view glides 312 px on from where the drag left it.
  Press(QPoint(300, 50));
  clock_.Advance(20);
  DragTo(QPoint(250, 50));
  clock_.Advance(20);
  DragTo(QPoint(200, 50));
  // The speed comes from the moves alone: 100 px in 40 ms is 2.5 px/ms. Counting the 10 ms up to
  // the release would make it 2.
  clock_.Advance(10);
  Release(QPoint(200, 50));
  QPropertyAnimation* animation = strip.ScrollAnimation();
  EXPECT_EQ(animation->startValue().toInt(), 100);
  EXPECT_EQ(animation->endValue().toInt(), 412);
  EXPECT_EQ(animation->duration(), 500);
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::OutCubic);

  // A fifth of the 500 ms; the animation is still running and the view stands between its two
  // ends.
  animation->setCurrentTime(100);
  const int midway = ScrollValue();
  EXPECT_GT(midway, 100);
  EXPECT_LT(midway, 412);
  Press(QPoint(300, 50));
  EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
  // The press holds the view where the glide had brought it, with no jump to the target or back to
  // the start.
  EXPECT_EQ(ScrollValue(), midway);
  Release(QPoint(300, 50));
}

// The steps run on one strip, so each row follows from the one before. Up on row 0 moves nothing
// yet is accepted, while an auto-repeated arrow and a foreign key are left unaccepted.
TEST_F(StripPointerTest, ArrowKeysMoveOneRowAndAutoRepeatNone) {
  struct Step {
    Qt::Key key;
    bool autoRepeat;
    int row;
    bool accepted;
  } const steps[] = {
      {Qt::Key_Right, false, 1, true}, {Qt::Key_Right, true, 1, false}, {Qt::Key_Down, false, 2, true},
      {Qt::Key_Left, false, 1, true},  {Qt::Key_Up, false, 0, true},     {Qt::Key_Up, false, 0, true},
      {Qt::Key_A, false, 0, false},
  };
  MultipleThumbnailsWidget& strip = MakeStrip(5);
  for (const Step& step : steps) {
    QKeyEvent event(QEvent::KeyPress, step.key, Qt::NoModifier, QString(), step.autoRepeat);
    // Keys go to the strip itself. One that it ignores travels on to the parent, whose default
    // handler ignores it too, so the flag still shows the strip's answer.
    QApplication::sendEvent(&strip, &event);
    EXPECT_EQ(strip.currentRow(), step.row) << step.key << (step.autoRepeat ? " repeated" : "");
    EXPECT_EQ(event.isAccepted(), step.accepted) << step.key;
  }
  FinishAnimation();
}

TEST_F(StripPointerTest, TheWheelGoesOnToTheParent) {
  MultipleThumbnailsWidget& strip = MakeStrip();
  // From 50 the view could scroll either way, so a wheel step taken by the strip would show in the
  // value.
  strip.StripScrollBar()->setValue(50);
  const QPoint at(100, 50);
  QWheelEvent wheel(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // sendEvent would clear the spontaneous mark that a window system event carries. The event is
  // therefore marked here and given to notify directly.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::instance()->notify(Viewport(), &wheel);
  EXPECT_EQ(ScrollValue(), 50);
  EXPECT_EQ(parent_->wheels, 1);
}

TEST_F(StripPointerTest, TheStandAloneMenuRemovesTheSelection) {
  MultipleThumbnailsWidget& strip = MakeStrip();
  ASSERT_EQ(strip.contextMenuPolicy(), Qt::CustomContextMenu);
  strip.item(1)->setSelected(true);
  strip.item(2)->setSelected(true);
  QSignalSpy removed(&strip, &MultipleThumbnailsWidget::removeSelected);

  // The right button itself chooses nothing.
  Press(CentreOf(4), Qt::NoModifier, Qt::RightButton);
  Release(CentreOf(4), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(SelectedRows(), QSet<int>({0, 1, 2}));

  struct Case {
    const char* what;
    int row;
    QSet<int> selected;
    int current;
  } const cases[] = {
      {"on a selected item the selection stays", 2, {0, 1, 2}, 0},
      {"on another item it alone is chosen", 4, {4}, 4},
  };
  // The cases share one strip, so the second starts with the selection of the first, {0, 1, 2}.
  // Row 2 is part of it and row 4 is not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, CentreOf(c.row),
                                Viewport()->mapToGlobal(CentreOf(c.row)));
    // The menu must open without blocking: the call has to return while the popup is still up for
    // the lines below to reach it.
    QApplication::sendEvent(Viewport(), &menuEvent);
    EXPECT_EQ(SelectedRows(), c.selected);
    EXPECT_EQ(strip.currentRow(), c.current);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Remove Image(s)"));
    // trigger runs the action without closing the menu, so it is closed by hand before the next
    // case looks for its own popup.
    menu->actions()[0]->trigger();
    menu->close();
  }
  EXPECT_EQ(removed.count(), 2);
  FinishAnimation();
}

TEST_F(StripPointerTest, TheExternalEditorShowsNoMenu) {
  // Set before MakeStrip, so the strip is built under this host kind.
  host_.SetHostKind(IHostAdapter::External);
  MultipleThumbnailsWidget& strip = MakeStrip();
  EXPECT_NE(strip.contextMenuPolicy(), Qt::CustomContextMenu);
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, CentreOf(1), Viewport()->mapToGlobal(CentreOf(1)));
  QApplication::sendEvent(Viewport(), &menuEvent);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(strip.currentRow(), 0);
}

TEST_F(StripPointerTest, ThePreferredHeightComesFromTheStoreAndGoesBack) {
  struct Case {
    const char* what;
    // An invalid QVariant means that the key is missing, which is different from a stored value
    // that is unusable.
    QVariant stored;
    int screenHeight;
    int preferred;
  } const cases[] = {
      {"absent: a tenth of screen 0", QVariant(), 1080, 108},
      {"absent on a low screen", QVariant(), 300, 50},
      {"30", 30, 1080, 50},
      {"\"abc\"", QStringLiteral("abc"), 1080, 50},
      {"200", 200, 1080, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString key = SharedSettings::kBatchWidgetHeight.Path();
    // The strip of the case before has written its height under this key, so a missing value has
    // to be made anew.
    QSettings().remove(key);
    if (c.stored.isValid()) QSettings().setValue(key, c.stored);
    // The second screen would give a tenth of 2000, that is 200, so the expected 108 and 50 show
    // that screen 0 is the one asked.
    screens_.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, c.screenHeight), 96, 1),
                         FakeScreenInfo::Screen(QRect(1920, 0, 1920, 2000), 96, 1)});
    {
      MultipleThumbnailsWidget strip(nullptr, 75, 0.0f, 1, false, 0, false);
      EXPECT_EQ(strip.PreferredHeight(), c.preferred);
      EXPECT_EQ(strip.sizeHint(), QSize(200, c.preferred));
      // The maximum limits the size hint but not the preferred height: a stored 200 hints 60 here
      // and is still 200 in the store at the end.
      strip.setMaximumHeight(60);
      EXPECT_EQ(strip.sizeHint(), QSize(200, std::min(c.preferred, 60)));
      EXPECT_EQ(strip.heightForWidth(300), -1);
    }
    // The strip is gone by now, so the height must have been stored during its life or at its
    // destruction at the latest.
    EXPECT_EQ(QSettings().value(key).toInt(), c.preferred);
  }
}

TEST_F(StripPointerTest, TheTopEdgeOffersAHeightDrag) {
  MultipleThumbnailsWidget& strip = MakeStrip();
  // Without tracking, Qt sends moves only while a button is down.
  ASSERT_TRUE(Viewport()->hasMouseTracking()) << "hovering must reach the strip";
  const Qt::CursorShape normal = strip.cursor().shape();
  Hover(QPoint(100, 4));
  EXPECT_EQ(strip.cursor().shape(), Qt::SizeVerCursor);
  Hover(QPoint(100, 5));
  EXPECT_EQ(strip.cursor().shape(), normal);
  Hover(QPoint(100, 2));
  // No press came before this move, so no height drag is under way, and the cursor set by the
  // hover goes back to normal.
  DragTo(QPoint(100, 2));
  EXPECT_EQ(strip.cursor().shape(), normal) << "a held button outside a height drag";
}

TEST_F(StripPointerTest, AHeightDragKeepsTheBottomEdgeAndReportsTheSizeOnRelease) {
  struct Case {
    const char* what;
    int up;
    int maximumHeight;
    int height;
  } const cases[] = {
      {"40 px up from 120", 40, 1000, 160},
      {"up to the maximum", 40, 150, 150},
      {"down to the minimum", -40, 1000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MultipleThumbnailsWidget& strip = MakeStrip();
    strip.setMaximumHeight(c.maximumHeight);
    // From 120 the strip can go either way: 120 + 40 = 160 or the maximum of 150, and 120 - 40 =
    // 80, which the minimum raises to 100.
    strip.setGeometry(0, kStripTop, kStripWidth, 120);
    const int bottom = strip.geometry().bottom();
    QSignalSpy sizes(&strip, &MultipleThumbnailsWidget::MaximumItemSizeChanged);

    const QPoint edge(100, 2);
    // The drag is described in global positions, because the viewport's top moves with the strip's
    // height and a local point would then mean another place on the screen.
    const QPoint global = Viewport()->mapToGlobal(edge);
    Hover(edge);
    Send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, global);
    const QPoint to = global - QPoint(0, c.up);
    Send(QEvent::MouseMove, Viewport()->mapFromGlobal(to), Qt::NoButton, Qt::LeftButton,
         Qt::NoModifier, to);
    EXPECT_EQ(strip.height(), c.height);
    EXPECT_EQ(strip.geometry().bottom(), bottom);
    EXPECT_EQ(strip.PreferredHeight(), c.height);
    EXPECT_EQ(ScrollValue(), 0) << "no drag scroll";
    // An ordinary resize reports the new size at once; during a height drag the report waits for
    // the release.
    EXPECT_EQ(sizes.count(), 0) << "not before the release";

    // The local position is mapped anew, since the move above has shifted the viewport.
    Send(QEvent::MouseButtonRelease, Viewport()->mapFromGlobal(to), Qt::LeftButton, Qt::NoButton,
         Qt::NoModifier, to);
    const int maximum = MaximumItemSizeOf(IconEdgeAt(c.height));
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(sizes[0][0].toInt(), maximum);
    EXPECT_EQ(strip.MaximumItemSize(), maximum);
    EXPECT_EQ(strip.currentRow(), 0) << "the release is no click";
  }
}

TEST_F(StripPointerTest, ResizingSetsTheItemSizesAndStretchesOldIcons) {
  MultipleThumbnailsWidget& strip = MakeStrip();
  const int firstMaximum = MaximumItemSizeOf(IconEdgeAt(kStripHeight));
  ASSERT_EQ(strip.MaximumItemSize(), firstMaximum);
  // Row 15 lies far to the right of what 800 px can show from the start, so a change of item width
  // can push it out of view.
  strip.SetCurrentImageRow(15, QItemSelectionModel::ClearAndSelect, false, false, true);
  QSignalSpy sizes(&strip, &MultipleThumbnailsWidget::MaximumItemSizeChanged);

  // With a border of 2 the icon edge becomes 198, above the old maximum of 115, and the new
  // maximum is 238. At a height of 52 the edge is 48 and the maximum 58, but the icons stay at
  // 238.
  const int tall = 202;
  const int grown = MaximumItemSizeOf(IconEdgeAt(tall));
  struct Case {
    int height;
    int maximum;
    QSize icon;  // the stored icons' pixmap
  } const cases[] = {
      // Icons outgrow the maximum item size: the old ones are stretched.
      {tall, grown, QSize(grown, grown)},
      // Smaller: the icons stay as they are until re-rendered.
      {52, MaximumItemSizeOf(IconEdgeAt(52)), QSize(grown, grown)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    sizes.clear();
    // The minimum of 100 from MakeStrip would keep the strip from shrinking to 52.
    strip.setMinimumHeight(0);
    strip.resize(kStripWidth, c.height);
    EXPECT_EQ(strip.iconSize(), QSize(IconEdgeAt(c.height), IconEdgeAt(c.height)));
    ASSERT_EQ(sizes.count(), 1);
    EXPECT_EQ(sizes[0][0].toInt(), c.maximum);
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected})
      EXPECT_EQ(strip.item(0)->icon().availableSizes(mode, QIcon::Off), QList<QSize>({c.icon}));
    // The new item positions are needed at once, not at the next lazy layout.
    strip.doItemsLayout();
    EXPECT_TRUE(Viewport()->rect().intersects(strip.visualItemRect(strip.currentItem())))
        << "the current item is brought back into view";
  }
}

}  // namespace
