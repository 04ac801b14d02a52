/*
 * Checks the progress dialog by driving it through its setters and through user input, then
 * reading its child widgets, which are found by object name. The constructor argument decides
 * whether the batch bar and its label exist; the image bar and label are there either way.
 * Progress calls change only what is displayed, while the cancelled flag comes from the Cancel
 * button or Escape and is read through IsAborted.
 */
#include "app/batch_progress_dialog.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <limits>

#include "widgets/widget_test_app.h"

namespace {

class BatchProgressDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { WidgetTestApp(); }

  // Null when no child has the name, which the tests also use to prove that a widget is absent.
  static QProgressBar* Bar(QWidget& dialog, const char* name) {
    return dialog.findChild<QProgressBar*>(QLatin1String(name));
  }
  static QLabel* Label(QWidget& dialog, const char* name) {
    return dialog.findChild<QLabel*>(QLatin1String(name));
  }
};

TEST_F(BatchProgressDialogTest, IsAModalDialogWithoutCloseButtonOrCancelledFlag) {
  StandAloneProgressAbort dialog(false);
  EXPECT_TRUE(dialog.isModal());
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowTitleHint);
  EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(dialog.minimumSize(), QSize(250, 50));
  EXPECT_FALSE(dialog.IsAborted());
  auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  ASSERT_NE(Label(dialog, "ImageProgressLabel"), nullptr);
  EXPECT_EQ(Label(dialog, "ImageProgressLabel")->styleSheet(),
            QStringLiteral("QLabel { font-size:9pt; }"));
  EXPECT_FALSE(Bar(dialog, "ImageProgressBar")->isTextVisible());
}

TEST_F(BatchProgressDialogTest, OneImageHasNoBatchBarAndIgnoresImageProgress) {
  StandAloneProgressAbort dialog(false);
  EXPECT_EQ(Bar(dialog, "BatchProgressBar"), nullptr);
  EXPECT_EQ(Label(dialog, "BatchProgressLabel"), nullptr);
  dialog.SetImageProgress(1, 3);
  // Without a batch, the call must neither create a second bar nor put its text into the image
  // label.
  EXPECT_EQ(dialog.findChildren<QProgressBar*>().size(), 1);
  for (QLabel* label : dialog.findChildren<QLabel*>()) EXPECT_TRUE(label->text().isEmpty());
}

struct BatchStep {
  int index;
  int count;
  int expectedBar;
  const char* expectedLabel;
};

TEST_F(BatchProgressDialogTest, CountsTheBatchAndKeepsItsLastStateOutsideIt) {
  // All rows run on one dialog, so their order matters: the rows that expect 66 after the third
  // repeat its state. The bar shows the images finished, cut to a whole percent, and the label the
  // current one: index 1 of 3 gives 33 and "Image 2 of 3", index 6 of 7 gives 85 from 85.7.
  const BatchStep steps[] = {
      {0, 3, 0, "Image 1 of 3"},
      {1, 3, 33, "Image 2 of 3"},
      {2, 3, 66, "Image 3 of 3"},
      {3, 3, 66, "Image 3 of 3"},   // end of the batch: unchanged
      {4, 3, 66, "Image 3 of 3"},   // beyond it
      {-1, 3, 66, "Image 3 of 3"},
      {1, 0, 66, "Image 3 of 3"},   // no batch to divide by
      {-2, -1, 66, "Image 3 of 3"},
      {6, 7, 85, "Image 7 of 7"},
  };
  StandAloneProgressAbort dialog(true);
  QProgressBar* bar = Bar(dialog, "BatchProgressBar");
  QLabel* label = Label(dialog, "BatchProgressLabel");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(bar->isTextVisible());
  EXPECT_EQ(label->styleSheet(), QStringLiteral("QLabel { font-size:9pt; }"));
  for (const BatchStep& step : steps) {
    dialog.SetImageProgress(step.index, step.count);
    EXPECT_EQ(bar->value(), step.expectedBar) << step.index << " of " << step.count;
    EXPECT_EQ(label->text(), QLatin1String(step.expectedLabel)) << step.index << " of " << step.count;
  }
}

struct ProgressCase {
  double fraction;
  int expectedBar;
};

TEST_F(BatchProgressDialogTest, ImageBarCutsThePercentTowardZero) {
  // The percent is cut, not rounded: 0.999 gives 99 and 0.257 gives 25. Values outside 0 to 1 are
  // clamped and NaN counts as 0; converting 1e300 or NaN straight to int would be undefined.
  const ProgressCase cases[] = {
      {0.0, 0},    {0.5, 50},  {0.999, 99}, {1.0, 100},
      {-0.2, 0},   {1.7, 100}, {1e300, 100}, {std::numeric_limits<double>::quiet_NaN(), 0},
      {0.257, 25},
  };
  StandAloneProgressAbort dialog(false);
  for (const ProgressCase& c : cases) {
    dialog.SetProgress(c.fraction, QStringLiteral("Rendering"));
    EXPECT_EQ(Bar(dialog, "ImageProgressBar")->value(), c.expectedBar) << c.fraction;
    EXPECT_EQ(Label(dialog, "ImageProgressLabel")->text(), QStringLiteral("Rendering"));
  }
}

TEST_F(BatchProgressDialogTest, WideStatusTextKeepsItsEnd) {
  StandAloneProgressAbort dialog(false);
  dialog.show();
  QFont font;
  // Matches the 9pt of the label's style sheet, so widths measured here can stand for the label's
  // own.
  font.setPointSize(9);
  const QFontMetrics metrics(font);
  const int width = Bar(dialog, "ImageProgressBar")->width();
  QString text;
  while (metrics.horizontalAdvance(text) <= 2 * width) text += QStringLiteral("/folder");
  text += QStringLiteral("/<b>last</b>.jpg");

  dialog.SetProgress(0.1, text);
  const QString shown = Label(dialog, "ImageProgressLabel")->text();
  // U+2026 is the ellipsis: the front of a path is dropped so that the file name stays readable.
  // The tags in the name must appear as typed, hence the check for plain text.
  EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("/<b>last</b>.jpg")));
  EXPECT_LE(metrics.horizontalAdvance(shown), width);
  EXPECT_EQ(Label(dialog, "ImageProgressLabel")->textFormat(), Qt::PlainText);

  dialog.SetProgress(0.2, QStringLiteral("short.jpg"));
  EXPECT_EQ(Label(dialog, "ImageProgressLabel")->text(), QStringLiteral("short.jpg"));
}

TEST_F(BatchProgressDialogTest, CancelButtonSetsTheFlagForGood) {
  StandAloneProgressAbort dialog(true);
  dialog.show();
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("CancelButton")),
                    Qt::LeftButton);
  EXPECT_TRUE(dialog.IsAborted());
  EXPECT_TRUE(dialog.isVisible());  // the dialog never closes itself
  dialog.SetProgress(0.5, QString());
  dialog.SetImageProgress(1, 2);
  EXPECT_TRUE(dialog.IsAborted());
}

TEST_F(BatchProgressDialogTest, EscapeCancelsToo) {
  StandAloneProgressAbort dialog(false);
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.IsAborted());
}

TEST_F(BatchProgressDialogTest, WorksHiddenAsAPolledDelegate) {
  StandAloneProgressAbort dialog(true);
  // Calls go through the base interface and the dialog is never shown, yet its widgets must
  // update: index 1 of 4 gives 25 and "Image 2 of 4".
  ProgressAbortDelegate& delegate = dialog;
  delegate.SetProgress(0.75, QStringLiteral("a.jpg"));
  delegate.SetImageProgress(1, 4);
  EXPECT_FALSE(delegate.IsAborted());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(Bar(dialog, "ImageProgressBar")->value(), 75);
  EXPECT_EQ(Bar(dialog, "BatchProgressBar")->value(), 25);
  EXPECT_EQ(Label(dialog, "BatchProgressLabel")->text(), QStringLiteral("Image 2 of 4"));
}

}  // namespace
