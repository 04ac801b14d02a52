/*
 * Puts a CheckboxControl into a fake filter window and compares the window's event log after each
 * change of the parameter. A value set through the window must be logged without an undo step,
 * while a mouse click must log the new value and then the undo step.
 */
#include "ui/controls/checkbox_control.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <functional>
#include <QStyleOptionButton>
#include <QTest>

#include "controls/fake_filter_window.h"
#include "params/four_char_code.h"
#include "widgets/widget_test_app.h"

namespace {

constexpr int kKey = FourCC("CVpr");

void ClickIndicator(QCheckBox* box) {
  // The style decides where the indicator lies inside the widget, so its rectangle is asked for
  // instead of guessing a click position.
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

TEST(CheckboxControlTest, ReportsAHandedInChangeWithoutUndoAndAClickWithUndo) {
  WidgetTestApp();
  FakeFilterWindow window;
  auto* control = new CheckboxControl(kKey, "Preserve", "Keeps it");
  window.AddControl(control);
  window.show();
  QCheckBox* box = control->findChild<QCheckBox*>();
  ASSERT_NE(box, nullptr);

  const QString value = QString("value %1 ").arg(kKey);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool checked;
    QStringList log;
  };
  const Step steps[] = {
      {"given true while unchecked", [&] { window.SetParameter(kKey, true); }, true, {value + "true"}},
      {"given true again", [&] { window.SetParameter(kKey, true); }, true, {}},
      {"another key", [&] { window.SetParameter(FourCC("BEla"), false); }, true, {}},
      {"a click", [&] { ClickIndicator(box); }, false, {value + "false", "undo"}},
      {"a click back", [&] { ClickIndicator(box); }, true, {value + "true", "undo"}},
  };
  // The steps build on each other's check state, so their order matters; only the log is cleared
  // between them.
  for (const Step& step : steps) {
    window.ClearEvents();
    step.act();
    EXPECT_EQ(box->isChecked(), step.checked) << step.name;
    EXPECT_EQ(window.Log(), step.log) << step.name;
  }
}

}  // namespace
