// The preset selector: its menu in place of the list, the pause before it
// reopens, stepping by Up and Down and the keys it swallows, and the menu
// tooltips it shows.
#include "ui/presets/preset_combo_box.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "services/test_clock.h"
#include "widgets/widget_test_app.h"

namespace {

// "A", a separator, the category "Cat" with "B" and "C", then "D".
class PresetComboBoxTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    qRegisterMetaType<QAction*>();
  }

  void SetUp() override {
    a_ = menu_.addAction(QStringLiteral("A"));
    menu_.addSeparator();
    QMenu* category = menu_.addMenu(QStringLiteral("Cat"));
    b_ = category->addAction(QStringLiteral("B"));
    c_ = category->addAction(QStringLiteral("C"));
    d_ = menu_.addAction(QStringLiteral("D"));
    combo_.addItem(QStringLiteral("Custom"));
    // With two items a plain combo box would have somewhere to go: End or a typed "A" would make
    // "Abc" current there. Index 0 staying current is therefore real evidence that a key was
    // swallowed.
    combo_.addItem(QStringLiteral("Abc"));
    combo_.SetMenu(&menu_);
    combo_.resize(120, 24);
    combo_.show();
  }
  void TearDown() override { menu_.hide(); }

  void Click() { QTest::mouseClick(&combo_, Qt::LeftButton, Qt::NoModifier, combo_.rect().center()); }

  // Members are built in this order and destroyed in reverse, so the clock and the menu exist
  // before the combo and outlive it.
  TestClock clock_;
  QMenu menu_;
  PresetComboBox combo_;
  QAction* a_ = nullptr;
  QAction* b_ = nullptr;
  QAction* c_ = nullptr;
  QAction* d_ = nullptr;
};

TEST_F(PresetComboBoxTest, MenuDropsFromTheBottomLeftAndWaitsBeforeReopening) {
  QSignalSpy expanded(&combo_, &PresetComboBox::menuExpanded);
  QSignalSpy collapsed(&combo_, &PresetComboBox::menuCollapsed);
  Click();
  ASSERT_TRUE(menu_.isVisible());
  // The expected corner is (0, 24) in the combo's own coordinates, just below its left edge.
  EXPECT_EQ(menu_.pos(), combo_.mapToGlobal(QPoint(0, combo_.height())));
  EXPECT_EQ(expanded.count(), 1);
  EXPECT_TRUE(combo_.MenuShown());

  // The click outside the menu that lands on the combo first hides it.
  menu_.hide();
  EXPECT_EQ(collapsed.count(), 1);
  // The clock has not moved since the hide, so this click is refused, yet it still counts as a
  // collapse and brings the total to 2.
  Click();
  EXPECT_FALSE(menu_.isVisible());
  EXPECT_EQ(collapsed.count(), 2);
  // At 50 the combo still refuses and at 51 it opens, so the pause includes its limit. The refused
  // click at 50 does not start the pause again, or the one at 51 would fail too.
  clock_.Advance(50);
  Click();
  EXPECT_FALSE(menu_.isVisible());
  clock_.Advance(1);
  Click();
  EXPECT_TRUE(menu_.isVisible());
  EXPECT_EQ(expanded.count(), 2);
  // A submenu closing is no collapse of the preset menu.
  b_->parentWidget()->hide();
  // The three are the hide and the two refused clicks at 0 and 50.
  EXPECT_EQ(collapsed.count(), 3);
}

TEST_F(PresetComboBoxTest, UpAndDownStepThroughEntriesAndSubmenus) {
  // The list is flat and in menu order: the separator and the "Cat" entry itself are left out, and
  // the submenu's entries stand in the category's place.
  EXPECT_EQ(combo_.SteppableActions(), (QList<QAction*>{a_, b_, c_, d_}));
  // A child of the menu that was never added to it, so it has no place in the stepping order and
  // no neighbour to move to.
  QAction* stray = new QAction(QStringLiteral("elsewhere"), &menu_);
  const struct {
    QAction* current;
    Qt::Key key;
    QAction* expected;  // null: nothing emitted
  } cases[] = {
      {a_, Qt::Key_Up, nullptr},   {a_, Qt::Key_Down, b_},      {b_, Qt::Key_Down, c_},
      {c_, Qt::Key_Down, d_},      {d_, Qt::Key_Down, nullptr}, {d_, Qt::Key_Up, c_},
      {b_, Qt::Key_Up, a_},        {nullptr, Qt::Key_Down, nullptr}, {stray, Qt::Key_Up, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.current ? c.current->text().toStdString() : "none") << " "
                                    << c.key);
    combo_.SetCurrentAction(c.current);
    // The spy is made after SetCurrentAction, so it counts what the key press emits and nothing
    // from the setup.
    QSignalSpy moves(&combo_, &PresetComboBox::movetoItem);
    QTest::keyClick(&combo_, c.key);
    if (!c.expected) {
      EXPECT_EQ(moves.count(), 0);
    } else {
      ASSERT_EQ(moves.count(), 1);
      EXPECT_EQ(moves[0][0].value<QAction*>(), c.expected);
    }
  }
}

TEST_F(PresetComboBoxTest, OtherKeysChangeNothing) {
  // "B" has a neighbour on either side, so a key wrongly taken as a step in either direction would
  // emit a move.
  combo_.SetCurrentAction(b_);
  QSignalSpy moves(&combo_, &PresetComboBox::movetoItem);
  QSignalSpy expanded(&combo_, &PresetComboBox::menuExpanded);
  for (Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_A,
                      Qt::Key_Space, Qt::Key_F4, Qt::Key_Return}) {
    SCOPED_TRACE(key);
    QTest::keyClick(&combo_, key);
    EXPECT_EQ(combo_.currentIndex(), 0);
    EXPECT_FALSE(menu_.isVisible());
  }
  EXPECT_EQ(moves.count(), 0);
  EXPECT_EQ(expanded.count(), 0);
}

TEST_F(PresetComboBoxTest, EntryTooltipsShowAsPlainTextAtTheMouse) {
  c_->setToolTip(QStringLiteral("Soft <b>warm</b> & low"));
  combo_.showPopup();
  QMenu* category = qobject_cast<QMenu*>(c_->parentWidget());
  ASSERT_NE(category, nullptr);
  // The submenu has to be on screen before actionGeometry and mapToGlobal give a point that
  // belongs to its entry.
  category->popup(QPoint(300, 100));
  const QPoint local = category->actionGeometry(c_).center();
  const QPoint global = category->mapToGlobal(local);
  QHelpEvent help(QEvent::ToolTip, local, global);
  QApplication::sendEvent(category, &help);

  EXPECT_TRUE(help.isAccepted());
  ASSERT_TRUE(QToolTip::isVisible());
  // Qt shows a tooltip that looks like markup as rich text. Escaping turns <b> into &lt;b&gt;, so
  // the user reads the tags as typed.
  EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText(c_->toolTip(), Qt::WhiteSpaceNormal));
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;warm&lt;/b&gt; &amp; low")));
  QWidget* tip = nullptr;
  // QToolTip gives no access to its label, so the test finds it among the top-level widgets by its
  // Qt class name.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_LT((tip->pos() - global).manhattanLength(), 40);
  QToolTip::hideText();
  category->hide();
}

TEST_F(PresetComboBoxTest, FocusFrameIsDrawnTwoPixelsInside) {
  // The same combo without the frame, drawn with focus as well.
  QComboBox plain;
  plain.addItem(QStringLiteral("Custom"));
  plain.addItem(QStringLiteral("Abc"));
  plain.resize(combo_.size());
  plain.show();
  // Focus given with the Tab reason counts as keyboard focus, which is when styles that hide the
  // focus mark otherwise draw it.
  const auto focused = [](QWidget& widget) {
    QApplication::setActiveWindow(&widget);
    widget.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(widget.hasFocus());
    return widget.grab().toImage();
  };
  const QImage framed = focused(combo_);
  const QImage bare = focused(plain);
  ASSERT_EQ(framed.size(), bare.size());
  // For the 120 by 24 combo this covers x from 2 to 117 and y from 2 to 21; a differing pixel
  // beyond that lies in the two-pixel border.
  const QRect frame = combo_.rect().adjusted(2, 2, -2, -2);
  int inside = 0, outside = 0;
  for (int y = 0; y < framed.height(); ++y) {
    for (int x = 0; x < framed.width(); ++x) {
      if (framed.pixel(x, y) == bare.pixel(x, y)) continue;
      (frame.contains(x, y) ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
  // Without focus there is no frame.
  combo_.clearFocus();
  plain.clearFocus();
  EXPECT_EQ(combo_.grab().toImage(), plain.grab().toImage());
}

}  // namespace
