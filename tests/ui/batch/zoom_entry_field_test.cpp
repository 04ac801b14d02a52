/*
 * Checks how text typed into a batch zoom field becomes a zoom factor and how a factor is shown
 * again. The free tests call ParseZoomEntry and FormatZoomEntry with an explicit locale, so the
 * machine's own locale has no say. The fixture tests drive real ZoomEntryField widgets with key
 * presses and focus changes and watch zoomEntered to see what is committed, what is rejected and
 * which keys leak out to the surrounding window.
 */
#include "ui/batch/zoom_entry_field.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <optional>

#include "widgets/widget_test_app.h"

namespace {

struct ParseCase {
  const char* text;
  std::optional<double> zoom;  // after clamping to 0.01..32
};

TEST(ZoomEntryParse, PercentagesAndRatiosGiveTheClampedZoom) {
  const ParseCase cases[] = {
      {"50", 0.5},          {"50%", 0.5},        {"12.5 %", 0.125},  {"  200 % ", 2.0},
      {"1:2", 0.5},         {"3:1", 3.0},        {"1 : 4", 0.25},    {"1.5:1", 1.5},
      {"100", 1.0},         {"25.", 0.25},
      {"5000%", 32.0},      // 50 clamped to the device maximum
      {"0.5%", 0.01},       // 0.005 clamped to the device minimum
      {"1:1000", 0.01},     {"64:1", 32.0},
  };
  for (const ParseCase& c : cases)
    EXPECT_EQ(ParseZoomEntry(c.text, QLocale::c()), c.zoom) << c.text;
}

TEST(ZoomEntryParse, TextNamingNoPositiveZoomGivesNothing) {
  // nan, inf, 1e3 and +50 are forms Qt's own number conversion accepts, so the parser has to
  // refuse them itself. 1,5 fails because the C locale's separator is the dot; the German test
  // below accepts the same digits.
  const char* invalid[] = {"",      "   ", "abc", "50x",  "%",    "0",     "0%",   "0:1", "-50",
                           "-1:2",  "1:0", "1:",  ":2",   "nan",  "inf",   "NaN%", "1e3", "+50",
                           "1:2:3", "5 0", "1..2", "50%%", "1,5"};
  for (const char* text : invalid)
    EXPECT_EQ(ParseZoomEntry(text, QLocale::c()), std::nullopt) << text;
  // Digits that overflow a double name no zoom either.
  EXPECT_EQ(ParseZoomEntry(QString(400, '9'), QLocale::c()), std::nullopt);
}

TEST(ZoomEntryParse, TheLocaleDecimalSeparatorAndTheDotBothServe) {
  const QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(ParseZoomEntry("12,5 %", german), 0.125);
  EXPECT_EQ(ParseZoomEntry("12.5", german), 0.125);
  EXPECT_EQ(ParseZoomEntry("1,5:1", german), 1.5);
}

TEST(ZoomEntryFormat, WholePercentFromTenUpOneDecimalBelow) {
  // 0.0625 is a tie as well: 6.25 percent must give 6.3%, where rounding to even would give 6.2%.
  // Both tied fractions are exact in binary, so no representation error decides them.
  const struct {
    double zoom;
    const char* shown;
  } cases[] = {
      {0.5, "50%"},     {1.0, "100%"},   {32.0, "3200%"}, {0.125, "13%"},  // 12.5 rounds up
      {0.1, "10%"},     {0.0996, "10%"},  // 9.96 rounds to 10.0, so whole
      {0.0625, "6.3%"}, {0.01, "1.0%"},  {0.05, "5.0%"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatZoomEntry(c.zoom, QLocale::c()), c.shown) << c.zoom;
  EXPECT_EQ(FormatZoomEntry(0.0625, QLocale(QLocale::German, QLocale::Germany)), "6,3%");
}

class ZoomEntryFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field_.setLocale(QLocale::c());
    field_.ShowZoom(0.5);
  }

  // Replaces the text as a user would and presses the key.
  void TypeAndPress(const QString& text, Qt::Key key) {
    // Selecting first makes the first typed character replace the shown text; otherwise the keys
    // would be inserted into whatever ShowZoom or an earlier call left there.
    field_.selectAll();
    QTest::keyClicks(&field_, text);
    QTest::keyClick(&field_, key);
  }

  // Members are initialised in declaration order, so this has to stay above field_: Qt aborts when
  // a widget is built without an application.
  QApplication& app_ = WidgetTestApp();  // before any widget
  ZoomEntryField field_;
};

TEST_F(ZoomEntryFieldTest, EnterCommitsTheClampedZoomAndShowsIt) {
  QSignalSpy entered(&field_, &ZoomEntryField::zoomEntered);
  TypeAndPress("1:2", Qt::Key_Return);
  TypeAndPress("5000", Qt::Key_Enter);
  // 1:2 names the 0.5 that SetUp already shows and is still reported, so Enter commits an
  // unchanged zoom too. 5000 is read as percent, giving 50, and is clamped to 32.
  ASSERT_EQ(entered.size(), 2);
  EXPECT_EQ(entered[0][0].toDouble(), 0.5);
  EXPECT_EQ(entered[1][0].toDouble(), 32.0);
  EXPECT_EQ(field_.text(), "3200%");
}

TEST_F(ZoomEntryFieldTest, InvalidTextEmitsNothingAndRestoresTheShownZoom) {
  QSignalSpy entered(&field_, &ZoomEntryField::zoomEntered);
  for (const char* text : {"abc", "0", "1:0", "inf"}) {
    TypeAndPress(text, Qt::Key_Return);
    EXPECT_EQ(field_.text(), "50%") << text;
  }
  EXPECT_TRUE(entered.isEmpty());
}

TEST_F(ZoomEntryFieldTest, FocusOutCommitsOnlyAnEdit) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new ZoomEntryField;
  auto* other = new QLineEdit;
  layout->addWidget(field);
  layout->addWidget(other);
  field->setLocale(QLocale::c());
  field->ShowZoom(0.25);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  QSignalSpy entered(field, &ZoomEntryField::zoomEntered);

  field->setFocus();
  other->setFocus();
  EXPECT_TRUE(entered.isEmpty());  // nothing typed

  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "6.25%");
  other->setFocus();
  ASSERT_EQ(entered.size(), 1);
  // The signal carries the typed 6.25 percent in full, as 0.0625; rounding to 6.3% affects just
  // the text.
  EXPECT_EQ(entered[0][0].toDouble(), 0.0625);
  EXPECT_EQ(field->text(), "6.3%");
}

TEST_F(ZoomEntryFieldTest, EscapeAndEnterInTheFieldNeverReachTheWindow) {
  // A dialog closes on an unaccepted Escape press; a main window's
  // shortcuts fire unless the field takes the shortcut-override.
  QDialog dialog;
  auto* dialogField = new ZoomEntryField(&dialog);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
  dialogField->setFocus();

  QMainWindow window;
  auto* windowField = new ZoomEntryField;
  window.setCentralWidget(windowField);
  int fired = 0;
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(key));
    QObject::connect(action, &QAction::triggered, [&fired] { ++fired; });
    window.addAction(action);
  }
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  window.activateWindow();
  windowField->setFocus();

  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(dialogField, key);
    QTest::keyClick(windowField, key);
  }
  // A rejected dialog also has the result 0, so the visibility check is what catches Escape
  // closing it; the result check would catch an accept, which sets 1.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(fired, 0);
}

}  // namespace
