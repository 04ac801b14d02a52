/*
 * Tests a group of radio buttons laid out in a fixed grid, first alone and then inside a fake
 * filter window. The window hands in values by key and logs what the control reports, which
 * separates silent updates from user clicks. The margin test changes the application font before
 * making each control, because the layout is derived from that font at construction.
 */
#include "ui/controls/radio_group_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "controls/fake_filter_window.h"
#include "params/four_char_code.h"
#include "widgets/widget_test_app.h"

namespace {

constexpr int kKey = FourCC("COsm");

// The application font for the scope of a test; controls read it when
// they are made.
class ScopedAppFont {
 public:
  explicit ScopedAppFont(int pixelSize) : previous_(QApplication::font()) {
    QFont font = previous_;
    font.setPixelSize(pixelSize);
    QApplication::setFont(font);
  }
  // The font is global to the application, so leaving it changed would alter the layout in later
  // tests.
  ~ScopedAppFont() { QApplication::setFont(previous_); }

 private:
  QFont previous_;
};

// Matches the exact text and returns null when no button has it, which the grid test uses to show
// that a button was not added.
QRadioButton* ButtonNamed(QWidget* control, const QString& text) {
  for (QRadioButton* button : control->findChildren<QRadioButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

TEST(RadioGroupControlTest, TheGridTakesAsManyButtonsAsCells) {
  WidgetTestApp();
  // The sizes are columns, then rows: 2, 1 puts "Two" at row 0, column 1. Either grid has two
  // cells, so the third button is dropped.
  RadioGroupControl wide(kKey, "Mode", "", 2, 1);
  RadioGroupControl tall(kKey, "Mode", "", 1, 2);
  for (RadioGroupControl* control : {&wide, &tall}) {
    control->AddButton(1, "One", "the first");
    control->AddButton(2, "Two", "");
    control->AddButton(3, "Three", "");
  }
  EXPECT_EQ(wide.findChildren<QRadioButton*>().size(), 2);
  EXPECT_EQ(tall.findChildren<QRadioButton*>().size(), 2);
  EXPECT_EQ(ButtonNamed(&wide, "Three"), nullptr);
  auto* grid = qobject_cast<QGridLayout*>(wide.findChild<QGroupBox*>()->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), ButtonNamed(&wide, "Two"));
  EXPECT_EQ(ButtonNamed(&wide, "One")->toolTip(), "the first");
}

TEST(RadioGroupControlTest, ShowsValuesSilentlyAndReportsClicksOnce) {
  WidgetTestApp();
  FakeFilterWindow window;
  auto* control = new RadioGroupControl(kKey, "Mode", "The mode", 2, 1);
  control->AddButton(FourCC("COon"), "One", "");
  control->AddButton(FourCC("COtw"), "Two", "");
  window.AddControl(control);
  window.show();
  QRadioButton* one = ButtonNamed(control, "One");
  QRadioButton* two = ButtonNamed(control, "Two");

  const QString value = QString("value %1 ").arg(kKey);
  struct Step {
    const char* name;
    std::function<void()> act;
    QRadioButton* checked;
    QStringList log;
  };
  // The steps run in order on one control and build on each other: the unknown value 7 and the
  // foreign key must leave "Two" checked from the first step, and the second click on "One" finds
  // it already checked.
  const Step steps[] = {
      {"a known value", [&] { window.SetParameter(kKey, FourCC("COtw")); }, two, {}},
      {"an unknown value", [&] { window.SetParameter(kKey, 7); }, two, {}},
      {"another key", [&] { window.SetParameter(FourCC("STsm"), FourCC("COon")); }, two, {}},
      {"a click", [&] { QTest::mouseClick(one, Qt::LeftButton); }, one,
       {value + QString::number(FourCC("COon")), "undo"}},
      {"a click on the checked button", [&] { QTest::mouseClick(one, Qt::LeftButton); }, one, {}},
      {"a value back", [&] { window.SetParameter(kKey, FourCC("COtw")); }, two, {}},
  };
  for (const Step& step : steps) {
    window.ClearEvents();
    step.act();
    EXPECT_TRUE(step.checked->isChecked()) << step.name;
    // The bools add up as integers, so 1 means exactly one button is checked.
    EXPECT_EQ(one->isChecked() + two->isChecked(), 1) << step.name;
    EXPECT_EQ(window.Log(), step.log) << step.name;
  }
}

TEST(RadioGroupControlTest, TheGridTopMarginGrowsWithTheFont) {
  WidgetTestApp();
  // Above 12 pixels the top margin is trunc((size - 12) x 1.5) + 3, so 16 gives 6 + 3 = 9. Without
  // the lower bound, 10 would give -3 + 3 = 0.
  struct Case {
    int pixelSize;
    int top;
  };
  const Case cases[] = {
      {10, 3},  // below 12 the margin stays at 3
      {12, 3},
      {13, 4},  // trunc(1.5) + 3
      {16, 9},  // trunc(4 x 1.5) + 3
  };
  for (const Case& c : cases) {
    // Must come before the control, which reads the font in its constructor.
    ScopedAppFont font(c.pixelSize);
    RadioGroupControl control(kKey, "Mode", "", 2, 1);
    const QMargins margins = control.findChild<QGroupBox*>()->layout()->contentsMargins();
    EXPECT_EQ(margins, QMargins(8, c.top, 8, 8)) << c.pixelSize << " px";
  }
}

}  // namespace
