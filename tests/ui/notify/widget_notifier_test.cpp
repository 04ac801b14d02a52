#include "ui/notify/widget_notifier.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <functional>

// Fontconfig keeps a block from parsing its configuration that it never
// frees; the leak checker of the sanitizer build reads this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// File names come from outside and may look like markup.
const QString kMarkupLine =
    "Unable to load '/in/<b>bold</b> &amp; <i>x</i>.jpg': The image may be corrupt.\n";

class WidgetNotifierTest : public ::testing::Test {
 protected:
  // Runs `inspect` on the first visible top-level dialog once the notifier's
  // modal loop runs; closes whatever is left so that a failure cannot hang.
  template <typename DialogT>
  void WhenShown(std::function<void(DialogT*)> inspect) {
    QTimer::singleShot(0, [inspect] {
      DialogT* found = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<DialogT*>(w); d && d->isVisible()) found = d;
      if (!found) ADD_FAILURE() << "no dialog shown";
      if (found) inspect(found);
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    });
  }

  void SetUp() override { App(); }

  // One application for the whole run, never destroyed: the offscreen
  // platform does not free its screen when an application ends.
  static QApplication& App() {
    static int argc = 1;
    static char name[] = "ui_notify_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
  }

  WidgetNotifier notifier;
};

TEST_F(WidgetNotifierTest, WarnShowsAPlainTextWarningWithOk) {
  bool inspected = false;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    inspected = true;
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowTitle(), "Load failed");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), kMarkupLine);
    box->button(QMessageBox::Ok)->click();
  });
  notifier.Warn("Load failed", kMarkupLine);
  EXPECT_TRUE(inspected);
}

TEST_F(WidgetNotifierTest, ErrorListShowsTheLinesBelowAnOkButton) {
  const QString lines = kMarkupLine + "Unable to render 'b.tif'.\n";
  bool inspected = false;
  WhenShown<QDialog>([&](QDialog* dialog) {
    inspected = true;
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Daubery");
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));

    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKButton"));
    auto* text = dialog->findChild<QTextEdit*>();
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), lines);
    EXPECT_GE(text->width(), 450);

    // Top to bottom: the button, right-aligned, then the list.
    QLayout* layout = dialog->layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), ok);
    EXPECT_TRUE(layout->itemAt(0)->alignment() & Qt::AlignRight);
    EXPECT_EQ(layout->itemAt(1)->widget(), text);
    EXPECT_GT(ok->geometry().right(), text->geometry().center().x());

    ok->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
  });
  notifier.ShowErrorList(lines);
  EXPECT_TRUE(inspected);
}

}  // namespace
