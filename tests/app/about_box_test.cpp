/*
 * Tests the about box as a user meets it: its frame and labels, which clicks close it, and where
 * its credits text comes from. The fixture empties the AppData search path before each of its
 * tests, so the credits are the built-in ones until a test supplies a folder. Boxes are built
 * afterwards, since their labels are compared with the credits in force at that moment. The
 * cutting of credits at a zero byte is also tested directly, without a box.
 */
#include "app/about_box.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>

#include "widgets/widget_test_app.h"

namespace {

class AboutBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WidgetTestApp();
    // Search paths belong to the whole process, so the old list is put back in TearDown; otherwise
    // one test's temporary folder would reach the next.
    savedAppData_ = QDir::searchPaths(QStringLiteral("AppData"));
    QDir::setSearchPaths(QStringLiteral("AppData"), {});
  }
  void TearDown() override { QDir::setSearchPaths(QStringLiteral("AppData"), savedAppData_); }

  // Gives null when the box has no label of that name.
  static AboutBoxLabel* Label(AboutBox& box, const char* name) {
    return box.findChild<AboutBoxLabel*>(QLatin1String(name));
  }

  QStringList savedAppData_;
};

TEST_F(AboutBoxTest, IsAFramelessBoxOfFixedSize) {
  AboutBox box(nullptr);
  EXPECT_EQ(box.objectName(), QStringLiteral("AboutBox"));
  EXPECT_EQ(box.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
  EXPECT_EQ(box.styleSheet(), QStringLiteral("QLabel { padding: 0 0 0 0; }"));
  EXPECT_EQ(box.layout()->sizeConstraint(), QLayout::SetFixedSize);
  EXPECT_FALSE(box.isSizeGripEnabled());
  // The six are the labels named in the click test's table; a new label needs a row there as well.
  EXPECT_EQ(box.findChildren<AboutBoxLabel*>().size(), 6);
}

TEST_F(AboutBoxTest, ShowsVersionsLogosAndNotice) {
  AboutBox box(nullptr);
  EXPECT_EQ(Label(box, "VersionLabel")->text(),
            QStringLiteral("Product Version: <b>" DAUBERY_TEST_PRODUCT_VERSION " x64 Release</b>"));
  // The toolkit the program runs on, not a fixed text.
  EXPECT_EQ(Label(box, "ToolkitLabel")->text(), QStringLiteral("Qt Version: <b>%1</b>").arg(QLatin1String(qVersion())));
  // A label without a picture returns a null pixmap, so this fails if an image does not load.
  EXPECT_FALSE(Label(box, "ProductLogo")->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_FALSE(Label(box, "CompanyLogo")->pixmap(Qt::ReturnByValue).isNull());
  EXPECT_EQ(Label(box, "NoticeLabel")->text(), ProductConstants::LegalNotice());
  EXPECT_TRUE(Label(box, "NoticeLabel")->wordWrap());
  EXPECT_EQ(Label(box, "NoticeLabel")->margin(), 20);
  // The comparison above would also hold if both texts were empty; these two lines check the
  // notice itself.
  EXPECT_TRUE(ProductConstants::LegalNotice().contains(QStringLiteral("Velquor")));
  EXPECT_TRUE(ProductConstants::LegalNotice().contains(QStringLiteral("Daubery")));
}

struct ClickCase {
  const char* target;  // a label's object name; empty: the box's own margin
  Qt::MouseButton button;
  bool closes;
};

TEST_F(AboutBoxTest, LeftClickAnywhereClosesOtherButtonsDoNot) {
  const ClickCase cases[] = {
      {"ProductLogo", Qt::LeftButton, true},   {"VersionLabel", Qt::LeftButton, true},
      {"ToolkitLabel", Qt::LeftButton, true},  {"CreditsLabel", Qt::LeftButton, true},
      {"CompanyLogo", Qt::LeftButton, true},   {"NoticeLabel", Qt::LeftButton, true},
      {"", Qt::LeftButton, true},              {"ProductLogo", Qt::RightButton, false},
      {"NoticeLabel", Qt::RightButton, false}, {"", Qt::RightButton, false},
      {"", Qt::MiddleButton, false},
  };
  // Each case gets its own box, because a click that closes one would spoil it for the next.
  for (const ClickCase& c : cases) {
    AboutBox box(nullptr);
    box.show();
    QWidget* target = *c.target ? static_cast<QWidget*>(Label(box, c.target)) : &box;
    ASSERT_NE(target, nullptr) << c.target;
    // An empty target clicks the box at (1, 1), near its corner and meant to lie in the margin
    // outside the labels.
    const QPoint at = *c.target ? target->rect().center() : QPoint(1, 1);
    QTest::mouseClick(target, c.button, Qt::NoModifier, at);
    EXPECT_EQ(box.isVisible(), !c.closes) << c.target << " " << c.button;
    // A box that was merely hidden would pass the visibility check; the result shows that it was
    // closed by accepting.
    EXPECT_EQ(box.result() == QDialog::Accepted, c.closes) << c.target << " " << c.button;
  }
}

// A press that began elsewhere may end over the box. The release alone must do nothing, both on
// the margin and on a label.
TEST_F(AboutBoxTest, ReleaseWithoutPressDoesNotClose) {
  AboutBox box(nullptr);
  box.show();
  QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  QTest::mouseRelease(Label(box, "VersionLabel"), Qt::LeftButton);
  EXPECT_TRUE(box.isVisible());
}

TEST_F(AboutBoxTest, BuiltInCreditsShowTheCreditsPicture) {
  const QString credits = AboutBoxCredits();
  EXPECT_TRUE(credits.contains(QStringLiteral("<img src=\":/About.png\">"))) << credits.toStdString();
  EXPECT_TRUE(credits.startsWith(QStringLiteral("<br>")));
  AboutBox box(nullptr);
  EXPECT_EQ(Label(box, "CreditsLabel")->text(), credits);
}

TEST_F(AboutBoxTest, DataFolderCreditsReplaceTheBuiltInOnes) {
  QTemporaryDir data;
  ASSERT_TRUE(data.isValid());
  ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("AboutBox")));
  QFile file(data.filePath(QStringLiteral("AboutBox/Credits.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The first piece has 17 bytes: 11 up to the blank, the single byte 0xE9 and "quipe". That lone
  // byte is é in Latin-1 but invalid in UTF-8, so the expected text also pins the encoding. The
  // zero byte is added as a counted array, since a plain literal would end there.
  file.write(QByteArray("Painted by \xe9quipe", 17) + QByteArray(1, '\0') + "hidden");
  file.close();
  QDir::setSearchPaths(QStringLiteral("AppData"), {data.path()});

  EXPECT_EQ(AboutBoxCredits(), QStringLiteral("Painted by \u00e9quipe"));
  AboutBox box(nullptr);
  EXPECT_EQ(Label(box, "CreditsLabel")->text(), QStringLiteral("Painted by \u00e9quipe"));
}

struct CreditsBytesCase {
  QByteArray bytes;
  const char* expected;
};

// Rows with zero bytes pass their length, because QByteArray would otherwise stop at the first one
// itself and the test would prove nothing. "a\0b\0c" has 5 bytes and must give "a", so the first
// zero counts, not the last.
TEST(CreditsFromBytes, StopsAtTheFirstZeroByte) {
  const CreditsBytesCase cases[] = {
      {QByteArray(), ""},
      {QByteArray("abc"), "abc"},
      {QByteArray("ab\0cd", 5), "ab"},
      {QByteArray("\0cd", 3), ""},
      {QByteArray("a\0b\0c", 5), "a"},
  };
  for (const CreditsBytesCase& c : cases)
    EXPECT_EQ(CreditsFromBytes(c.bytes), QLatin1String(c.expected));
}

}  // namespace
