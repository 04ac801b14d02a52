/*
 * Checks the fake window that other control tests rely on, using a minimal control. Adding a
 * control parents it to the window and connects its signals; a value then travels down by key, and
 * an edit comes back as logged events. EchoControl declares Q_OBJECT in a source file, so the moc
 * output has to be included at the end.
 */
#include "ui/controls/parameter_control.h"

#include <gtest/gtest.h>

#include "controls/fake_filter_window.h"
#include "widgets/widget_test_app.h"

namespace {

// The smallest control: shows what it is handed, reports what it is told.
class EchoControl : public ParameterControl {
  Q_OBJECT

 public:
  explicit EchoControl(int key) : ParameterControl(key) {}
  QVector<int> Keys() override { return {key_}; }
  void SetValueWithKey(int key, QVariant val) override {
    if (key == key_) shown = val;
  }
  void Edit(const QVariant& val) {
    emit ValueChanged(key_, val);
    emit AddUndoStep();
  }
  QVariant shown;

 signals:
  void AddUndoStep();
};

TEST(FakeFilterWindowTest, ConnectsControlsAndHandsEachKeyOnlyToItsOwn) {
  WidgetTestApp();
  FakeFilterWindow window;
  auto* first = new EchoControl(1);
  auto* second = new EchoControl(2);
  window.AddControl(first);
  window.AddControl(second);
  EXPECT_EQ(first->parent(), &window);
  EXPECT_EQ(window.ControlsOf(2), QList<ParameterControl*>{second});

  window.SetParameter(2, 40);
  // A QVariant never assigned is invalid, so the first control received nothing.
  EXPECT_FALSE(first->shown.isValid());
  EXPECT_EQ(second->shown, QVariant(40));
  EXPECT_TRUE(window.Events().isEmpty());

  first->Edit(7);
  EXPECT_EQ(window.Log(), (QStringList{"value 1 7", "undo"}));
}

}  // namespace

#include "parameter_control_test.moc"
