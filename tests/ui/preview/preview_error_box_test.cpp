/*
 * Drives the preview's error reporter through its real message box function and the application's
 * usage counters, with scripted prompts answering in place of a user. The tests read the recorded
 * request to check the box's content and parent, and the counter to check that a box is counted
 * once.
 */
#include "ui/preview/preview_error_box.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>

#include "app/base/usage_maps.h"
#include "services/scripted_prompts.h"
#include "widgets/widget_test_app.h"

namespace {

// The box's event loop may deliver another error (the other tile, a paint)
// before the user closes it; this script does so on every box.
class ReenteringPrompts : public ScriptedPrompts {
 public:
  std::function<void()> whileOpen;
  // The callback runs before the request is recorded and answered, which is the time a real box
  // would be open.
  QMessageBox::StandardButton ShowMessage(const MessageRequest& request) override {
    if (whileOpen) whileOpen();
    return ScriptedPrompts::ShowMessage(request);
  }
};

class PreviewErrorBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WidgetTestApp();
    // The counters outlive a test, so the entry is removed to let each test count from zero.
    UsageCounters().remove("PreviewErrorDisplayed");
  }

  ReenteringPrompts prompts;
  PreviewErrorReporter reporter{PreviewErrorBox(), UsageCounters()};
};

TEST_F(PreviewErrorBoxTest, OneCriticalBoxAndOneCountWhileItIsOpen) {
  prompts.whileOpen = [this] {
    reporter.ShowError(PreviewErrorException(-1));
    reporter.ShowError(PreviewErrorException(-108));
  };
  // Three errors are reported in all, but the two from inside the open box add neither a box nor a
  // count.
  reporter.ShowError(PreviewErrorException(-1));

  ASSERT_EQ(prompts.Calls().size(), 1);
  const MessageRequest& box = prompts.Calls()[0].message;
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.title, "Daubery");
  EXPECT_EQ(box.text, PreviewErrorException(-1).Message());
  EXPECT_EQ(box.buttons, QMessageBox::Ok);
  EXPECT_EQ(box.defaultButton, QMessageBox::NoButton);
  EXPECT_EQ(box.parent, nullptr);  // no widget has the focus
  EXPECT_EQ(UsageCounters().value("PreviewErrorDisplayed"), 1);

  prompts.whileOpen = nullptr;
  reporter.ShowError(PreviewErrorException(-108));
  EXPECT_EQ(prompts.Calls().size(), 2);
  EXPECT_EQ(UsageCounters().value("PreviewErrorDisplayed"), 2);
}

TEST_F(PreviewErrorBoxTest, TheBoxBelongsToTheFocusWidget) {
  QWidget window;
  QLineEdit* field = new QLineEdit(&window);
  window.show();
  // A widget gets the focus only in an active window, so the window is shown and activated first.
  // The assertion below stops the test if that did not work.
  QApplication::setActiveWindow(&window);
  field->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), field);

  reporter.ShowError(PreviewErrorException(-108));
  ASSERT_EQ(prompts.Calls().size(), 1);
  EXPECT_EQ(prompts.Calls()[0].message.parent, field);
}

}  // namespace
