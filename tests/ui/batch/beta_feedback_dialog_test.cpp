/*
 * Drives a BetaFeedbackDialog through its child widgets, without showing it, and checks the
 * combined text, when Send is enabled, how overlong input is cut and the result code. The fixture
 * makes a new dialog for each test, so no input carries over from one to the next. Widgets are
 * found by type and visible text, so rewording a button or the counter breaks the lookups.
 */
#include "ui/batch/beta_feedback_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "app/base/base_graphics_application.h"
#include "widgets/widget_test_app.h"

namespace {

class BetaFeedbackDialogTest : public ::testing::Test {
 protected:
  // Takes the first match by type alone, so it relies on the dialog having a single line edit.
  QLineEdit* Name() const { return dialog_.findChild<QLineEdit*>(); }
  QPlainTextEdit* Feedback() const { return dialog_.findChild<QPlainTextEdit*>(); }
  QPushButton* Button(const QString& text) const {
    for (QPushButton* button : dialog_.findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
  QString CharactersLeft() const {
    for (QLabel* label : dialog_.findChildren<QLabel*>())
      if (label->text().endsWith("characters left")) return label->text();
    return QString();
  }

  // Members are constructed in the order of declaration, so this one has to stay above dialog_.
  QApplication& app_ = WidgetTestApp();  // before any widget
  BetaFeedbackDialog dialog_;
};

TEST_F(BetaFeedbackDialogTest, IsAModalDialogTitledWithTheFullProductName) {
  EXPECT_TRUE(dialog_.isModal());
  EXPECT_EQ(dialog_.windowTitle(), BaseGraphicsApplication::FullProductName() + " Beta Feedback");
  ASSERT_NE(Button("Send"), nullptr);
  ASSERT_NE(Button("Cancel"), nullptr);
}

// Nothing is escaped: quotes, backslashes and line breaks pass unchanged, and the colons stay when
// the name is empty. A name "x::y" with the text "::" gives "x::y::::".
TEST_F(BetaFeedbackDialogTest, FeedbackTextIsNameTwoColonsAndTheText) {
  const struct {
    const char* name;
    const char* text;
    const char* expected;
  } cases[] = {
      {"N", "t", "N::t"},
      {"", "only text", "::only text"},
      {"A \"quoted\" \\name", "line one\nline \"two\"\\\n", "A \"quoted\" \\name::line one\nline \"two\"\\\n"},
      {"x::y", "::", "x::y::::"},
  };
  for (const auto& c : cases) {
    Name()->setText(c.name);
    Feedback()->setPlainText(c.text);
    EXPECT_EQ(dialog_.FeedbackText(), c.expected) << c.name;
  }
}

// Only the feedback counts: a name alone does not enable Send, whitespace is blank, and a missing
// name is no obstacle.
TEST_F(BetaFeedbackDialogTest, SendIsDisabledWhileTheFeedbackIsBlank) {
  const struct {
    const char* name;
    const char* text;
    bool enabled;
  } cases[] = {
      {"", "", false}, {"Name", "", false}, {"Name", " \n\t ", false}, {"", "x", true},
  };
  for (const auto& c : cases) {
    Name()->setText(c.name);
    Feedback()->setPlainText(c.text);
    EXPECT_EQ(Button("Send")->isEnabled(), c.enabled) << c.name << "|" << c.text;
  }
}

TEST_F(BetaFeedbackDialogTest, NameAndFeedbackKeepToTheirLimits) {
  Name()->setFocus();
  QTest::keyClicks(Name(), QString(120, 'n'));
  EXPECT_EQ(Name()->text().size(), 100);

  // The name typed above does not reduce the count, which is for the feedback alone.
  EXPECT_EQ(CharactersLeft(), "4000 characters left");
  Feedback()->setPlainText(QString(3990, 'a'));
  EXPECT_EQ(CharactersLeft(), "10 characters left");

  // Typing past the limit in the middle keeps what was there: only the
  // overflow of what was typed is dropped.
  Feedback()->setFocus();
  QTextCursor cursor = Feedback()->textCursor();
  cursor.setPosition(5);
  // textCursor() returns a copy, so the moved cursor has to be set back.
  Feedback()->setTextCursor(cursor);
  QTest::keyClicks(Feedback(), QString(15, 'b'));
  const QString text = Feedback()->toPlainText();
  // 3990 + 15 is 5 over the limit of 4000, so 10 of the 15 typed characters stay: 5 + 10 + 3985 =
  // 4000.
  EXPECT_EQ(text, QString(5, 'a') + QString(10, 'b') + QString(3985, 'a'));
  EXPECT_EQ(CharactersLeft(), "0 characters left");

  // A paste is cut likewise, never in the middle of a surrogate pair.
  Feedback()->setPlainText(QString(3999, 'a'));
  Feedback()->moveCursor(QTextCursor::End);
  // The limit counts UTF-16 units. One is left after 3999, but the first character needs two, so
  // it is dropped whole, and the text after it goes too.
  Feedback()->insertPlainText(QString::fromUtf8("\xF0\x9F\x8E\xA8 more"));
  EXPECT_EQ(Feedback()->toPlainText(), QString(3999, 'a'));
  EXPECT_EQ(dialog_.FeedbackText(), QString(100, 'n') + "::" + QString(3999, 'a'));
}

TEST_F(BetaFeedbackDialogTest, SendAcceptsAndCancelRejects) {
  Feedback()->setPlainText("Good");
  QTest::mouseClick(Button("Send"), Qt::LeftButton);
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
  // A second dialog, because the first already holds a result. Button() searches only dialog_,
  // hence the loop.
  BetaFeedbackDialog other;
  for (QPushButton* button : other.findChildren<QPushButton*>())
    if (button->text() == "Cancel") QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(other.result(), QDialog::Rejected);
}

}  // namespace
