/*
 * Checks the consent page and the dialog that shows it, from the choice of a page by language to
 * the result that a button or a closing window gives. The page tests hand language lists straight
 * to ConsentPageFor; the dialog tests pass such a list to the constructor, so the test picks the
 * page. Tests that click, press keys or close the window go through Show first and then count the
 * finished signal with a spy. No modal loop runs, so the test body keeps control while the dialog
 * is open.
 */
#include "ui/preferences/consent_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "services/url_capture.h"
#include "widgets/widget_test_app.h"

namespace {

const QString kEnglishHeading =
    QStringLiteral("Would you like to participate in our Product Improvement Program?");
const QString kJapaneseHeading = QStringLiteral("製品改善プログラムに参加しますか？");

TEST(ConsentPageFor, TheFirstLanguageWithAPageWins) {
  struct Case {
    QStringList languages;
    QString heading;  // empty: no page at all
  };
  // Languages are tried in order and one without a page is passed over: fr-FR, en-US ends at the
  // English page. The last two rows show that an underscore and other letter case still match, so
  // "JA_jp" finds the ja-JP page.
  const Case cases[] = {
      {{QStringLiteral("de-DE")}, QString()},
      {{}, QString()},
      {{QStringLiteral("ja-JP"), QStringLiteral("en-US")}, kJapaneseHeading},
      {{QStringLiteral("fr-FR"), QStringLiteral("en-US")}, kEnglishHeading},
      {{QStringLiteral("en_US")}, kEnglishHeading},
      {{QStringLiteral("JA_jp")}, kJapaneseHeading},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.languages.join(QLatin1Char(',')).toStdString());
    const QString page = ConsentPageFor(c.languages);
    if (c.heading.isEmpty()) {
      EXPECT_TRUE(page.isEmpty());
      continue;
    }
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>") + c.heading + QStringLiteral("</h2>")));
    EXPECT_TRUE(page.contains(QStringLiteral(">FAQ</a>")));
    // One line: the page's line ends are dropped, and so is the mark
    // that starts the Japanese file.
    EXPECT_FALSE(page.contains(QLatin1Char('\n')));
    EXPECT_FALSE(page.contains(QLatin1Char('\r')));
    EXPECT_FALSE(page.contains(QChar(0xFEFF)));
    EXPECT_TRUE(page.contains(QStringLiteral("https://help.velquor.example/docs/product-improvement")));
  }
}

TEST(ConsentDialogLanguages, TheSystemsInOrderAndEnglishForTheCLocale) {
  // setDefault changes the locale of the whole process. This copy is put back after the loop, or
  // later tests would run under de_DE.
  const QLocale before;
  for (const char* name : {"C", "ja_JP", "de_DE"}) {
    SCOPED_TRACE(name);
    QLocale::setDefault(QLocale(QLatin1String(name)));
    const QStringList languages = ConsentDialog::DefaultLanguages();
    EXPECT_FALSE(languages.contains(QStringLiteral("C")));
    // Both sides are booleans, so the check also demands that ja_JP and de_DE stay clear of the
    // English page. For de_DE, which has no page, that means English is not added as a fallback.
    EXPECT_EQ(ConsentPageFor(languages).contains(kEnglishHeading), QLatin1String(name) == QLatin1String("C"));
  }
  QLocale::setDefault(before);
}

TEST(ConsentPageFor, TheJapanesePageNamesTheButtonInJapanese) {
  EXPECT_TRUE(ConsentPageFor({QStringLiteral("ja-jp")}).contains(QStringLiteral("「同意する」")));
}

class ConsentDialogTest : public testing::Test {
 protected:
  void SetUp() override { WidgetTestApp(); }

  // Shown as a window of its own, active, without a modal loop.
  void Show(ConsentDialog& dialog) {
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // A window system activates a window some time after show(), so this waits up to two seconds
    // before a test sends input.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
  }
};

TEST_F(ConsentDialogTest, AFixedBoxWithoutCloseButtonOrTitle) {
  ConsentDialog dialog(nullptr, {QStringLiteral("en-US")});
  EXPECT_EQ(dialog.size(), QSize(400, 300));
  // Equal limits are what stop the user from resizing the box; the size alone would hold just at
  // the start.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_TRUE(dialog.windowTitle().isEmpty());
  const Qt::WindowFlags flags = dialog.windowFlags();
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(dialog.AcceptButton()->text(), QStringLiteral("Accept"));
  EXPECT_EQ(dialog.DeclineButton()->text(), QStringLiteral("Decline"));
  EXPECT_TRUE(dialog.Page()->wordWrap());
  EXPECT_TRUE(dialog.Page()->text().contains(kEnglishHeading));
}

TEST_F(ConsentDialogTest, WithoutAPageTheButtonsStillAnswer) {
  struct Case {
    const char* button;
    int result;
  };
  for (const Case& c : {Case{"Accept", QDialog::Accepted}, Case{"Decline", QDialog::Rejected}}) {
    SCOPED_TRACE(c.button);
    // A fresh dialog for each button, because the click hides it. de-DE has no page, so the label
    // is empty.
    ConsentDialog dialog(nullptr, {QStringLiteral("de-DE")});
    EXPECT_TRUE(dialog.Page()->text().isEmpty());
    Show(dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    QPushButton* button = QLatin1String(c.button) == QLatin1String("Accept") ? dialog.AcceptButton()
                                                                             : dialog.DeclineButton();
    QTest::mouseClick(button, Qt::LeftButton);
    // Must stop the test on a wrong count, as at(0) on an empty spy would be out of range.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), c.result);
    EXPECT_FALSE(dialog.isVisible());
  }
}

TEST_F(ConsentDialogTest, EscapeAndTheCloseKeyLeaveItOpen) {
  ConsentDialog dialog(nullptr, {QStringLiteral("en-US")});
  Show(dialog);
  QSignalSpy finished(&dialog, &QDialog::finished);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  // A key that a child does not handle goes on to its parent, so Escape is tried on the dialog and
  // through a button.
  QTest::keyClick(dialog.AcceptButton(), Qt::Key_Escape);
  for (const QKeySequence& close : QKeySequence::keyBindings(QKeySequence::Close))
    QTest::keySequence(&dialog, close);
  EXPECT_EQ(finished.count(), 0);
  EXPECT_TRUE(dialog.isVisible());
}

// The heading starts at the top of the page, not halfway down the box,
// whatever room the page's text leaves.
TEST_F(ConsentDialogTest, TheHeadingStartsAtTheTop) {
  ConsentDialog dialog(nullptr, {QStringLiteral("en-US")});
  dialog.Page()->setText(QStringLiteral("<h2>Short</h2>"));
  Show(dialog);
  const QImage page = dialog.Page()->grab().toImage();
  // The short heading leaves the bottom right corner unpainted, so that pixel gives the background
  // colour.
  const QRgb background = page.pixel(page.width() - 1, page.height() - 1);
  int firstInk = -1;
  // The break leaves just the inner loop; the test on firstInk ends the outer one, which keeps the
  // topmost row with ink.
  for (int y = 0; y < page.height() && firstInk < 0; ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixel(x, y) != background) {
        firstInk = y;
        break;
      }
  ASSERT_GE(firstInk, 0) << "nothing drawn";
  EXPECT_LT(firstInk, 30);
}

TEST_F(ConsentDialogTest, ThePlatformClosingItCountsAsADecline) {
  ConsentDialog dialog(nullptr, {QStringLiteral("en-US")});
  Show(dialog);
  QSignalSpy finished(&dialog, &QDialog::finished);
  // Unlike Escape, close() does end the dialog, once and with Rejected.
  dialog.close();
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
}

TEST_F(ConsentDialogTest, TheFaqLinkOpensThroughTheUrlOpener) {
  UrlCapture urls;
  ConsentDialog dialog(nullptr, {QStringLiteral("en-US")});
  // Signals are public in Qt, so emitting one replaces a click on the link. The second address has
  // the file scheme and must not reach the capture.
  emit dialog.Page()->linkActivated(QStringLiteral("https://help.velquor.example/docs/product-improvement"));
  emit dialog.Page()->linkActivated(QStringLiteral("file:///etc/passwd"));
  EXPECT_EQ(urls.Urls(), QList<QUrl>{QUrl(QStringLiteral("https://help.velquor.example/docs/product-improvement"))});
}

}  // namespace
