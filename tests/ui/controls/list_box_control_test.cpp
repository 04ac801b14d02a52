/*
 * Drives a ListBoxControl inside a fake filter window, which hands it values by key and logs the
 * signals it sends back. Values handed in must move the selection without a log entry, while popup
 * picks and arrow keys must produce entries. Key presses the list declines are caught by an event
 * filter on the window above it. The last two tests use the underlying combo boxes alone, without
 * control or window.
 */
#include "ui/controls/list_box_control.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "controls/fake_filter_window.h"
#include "params/four_char_code.h"
#include "ui/controls/combo_box.h"
#include "widgets/widget_test_app.h"

namespace {

constexpr int kKey = FourCC("PTbp");

// Records the key presses that reach the object it watches.
class KeyRecorder : public QObject {
 public:
  // Returning false lets the event continue, so recording does not change how the window handles
  // it.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
    return false;
  }
  QList<int> keys;
};

// Items valued 10, 20 and 30; texts that a first-letter search would hit
// with E and 5.
class ListBoxControlTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is constructed, so the window_ member already finds an
  // application.
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    // The window becomes the control's parent in AddControl and deletes it, so the fixture keeps
    // plain pointers.
    control_ = new ListBoxControl(kKey, "Brush", "The brush");
    control_->AddItem(10, "Edge");
    control_->AddItem(20, "50 percent");
    control_->AddItem(30, "Even");
    window_.AddControl(control_);
    window_.show();
    list_ = control_->findChild<ComboBoxKeyReject*>();
    ASSERT_NE(list_, nullptr);
  }

  // Opens the list's popup and clicks the item at row.
  void PickFromPopup(int row) {
    list_->showPopup();
    QAbstractItemView* view = list_->view();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(view->isVisible());
    const QRect item = view->visualRect(view->model()->index(row, 0));
    // Item views take mouse events on their viewport, and visualRect() is in viewport coordinates
    // too.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    EXPECT_FALSE(view->isVisible());
  }

  FakeFilterWindow window_;
  ListBoxControl* control_ = nullptr;
  ComboBoxKeyReject* list_ = nullptr;
};

TEST_F(ListBoxControlTest, AValueSelectsItsItemOrAPositionSilently) {
  struct Case {
    int value;
    int index;  // -1: no item selected
  };
  const Case cases[] = {
      {20, 1},  // the item carrying 20
      {2, 1},   // no such item, 2 < 3: position 2, index 1
      {0, -1},  // position 0 is none
      {99, 0},  // neither: the first item
      {30, 2},
  };
  for (const Case& c : cases) {
    window_.SetParameter(kKey, c.value);
    EXPECT_EQ(list_->currentIndex(), c.index) << "value " << c.value;
  }
  // The last case left index 2 selected. Were the key ignored, 10 would select index 0.
  window_.SetParameter(FourCC("PTst"), 10);
  EXPECT_EQ(list_->currentIndex(), 2) << "another key";
  EXPECT_TRUE(window_.Events().isEmpty()) << window_.Log().join(", ").toStdString();
}

TEST_F(ListBoxControlTest, PickingReportsTheValueOnlyWhenItChangesThenAnUndoStep) {
  window_.SetParameter(kKey, 10);
  PickFromPopup(2);
  EXPECT_EQ(window_.Log(), (QStringList{QString("value %1 30").arg(kKey), "undo"}));
  window_.ClearEvents();
  // Picking the selected item again changes no value, so just the undo step is logged.
  PickFromPopup(2);
  EXPECT_EQ(window_.Log(), QStringList{"undo"});
  window_.ClearEvents();

  QTest::keyClick(list_, Qt::Key_Up);
  EXPECT_EQ(window_.Log(), (QStringList{QString("value %1 20").arg(kKey), "undo"}));
}

TEST_F(ListBoxControlTest, ShortcutKeysGoUpAndLeaveTheSelection) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    bool goesUp;
  };
  const Case cases[] = {
      {"E", Qt::Key_E, Qt::NoModifier, false, true},
      {"5", Qt::Key_5, Qt::NoModifier, false, true},
      {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, false, true},
      {"]", Qt::Key_BracketRight, Qt::NoModifier, false, true},
      {"B", Qt::Key_B, Qt::NoModifier, false, true},
      {"repeated E", Qt::Key_E, Qt::NoModifier, true, false},
      {"F", Qt::Key_F, Qt::NoModifier, false, false},
  };
  KeyRecorder above;
  window_.installEventFilter(&above);
  for (const Case& c : cases) {
    // Starts from "Edge" at index 0, so a first-letter search would show: E would move on to
    // "Even" at index 2, and 5 to "50 percent" at index 1.
    window_.SetParameter(kKey, 10);
    window_.ClearEvents();
    above.keys.clear();
    // The combo box searches by the event's text and not its key code, so the press must carry the
    // character; keys without one get an empty text.
    const QString text = QTest::keyToAscii(c.key) ? QString(QChar(QTest::keyToAscii(c.key))) : QString();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, text, c.autoRepeat);
    // sendEvent() passes an ignored key press on to the parent widgets, which is how it reaches
    // the recorder on the window.
    QApplication::sendEvent(list_, &press);
    EXPECT_EQ(above.keys, c.goesUp ? QList<int>{c.key} : QList<int>{}) << c.name;
    if (c.goesUp) {
      EXPECT_EQ(list_->currentIndex(), 0) << c.name;
      EXPECT_TRUE(window_.Events().isEmpty()) << c.name;
    }
  }
}

TEST(ComboBoxKeyRejectTest, WithoutAParentTheListKeepsTheKey) {
  WidgetTestApp();
  ComboBoxKeyReject list;
  list.addItem("Alpha");
  list.addItem("Edge");
  list.setCurrentIndex(0);
  // With no parent to pass the key to, the first-letter search runs and moves from "Alpha" to
  // "Edge".
  QTest::keyClick(&list, Qt::Key_E);
  EXPECT_EQ(list.currentIndex(), 1);
}

TEST(ComboBoxTest, ANoItemIndexFallsBackToTheLastValidOne) {
  WidgetTestApp();
  ComboBox list;
  QList<int> sanitized;
  QObject::connect(&list, &ComboBox::sanitizedCurrentIndexChanged, [&](int index) { sanitized << index; });
  list.addItems({"a", "b"});  // the first item becomes current
  list.setCurrentIndex(1);
  list.setCurrentIndex(-1);
  EXPECT_EQ(list.currentIndex(), 1);
  // 0 comes from adding the items and the first 1 from selecting "b". The second 1 is the answer
  // to -1, reported again although the index ends where it was.
  EXPECT_EQ(sanitized, (QList<int>{0, 1, 1}));
}

}  // namespace
