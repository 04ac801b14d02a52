// The search field's button: where it sits as the field is resized, what it
// shows, and that it empties the field.
#include "ui/presets/line_edit_with_button.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include "widgets/widget_test_app.h"

namespace {

// Icons are compared as the images they draw, since QIcon offers no comparison of its own. The 17
// x 17 size matches the icon size expected of the button.
QImage IconImage(const QIcon& icon) { return icon.pixmap(QSize(17, 17)).toImage(); }
QImage Resource(const char* path) { return IconImage(QIcon(QString::fromLatin1(path))); }

class LineEditWithButtonTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { WidgetTestApp(); }

  int Frame() const { return field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth); }

  LineEditWithButton field;
  // Must stay below field: members are initialised in the order they are declared, and this one
  // calls into field. The field is the button's parent and owns it.
  QToolButton* button = field.ClearButton();
};

TEST_F(LineEditWithButtonTest, ButtonIsABorderlessSearchButton) {
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parent(), &field);
  EXPECT_EQ(button->objectName(), QStringLiteral("ClearSearchButton"));
  EXPECT_EQ(button->iconSize(), QSize(17, 17));
  EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(button->styleSheet(),
            QStringLiteral("QToolButton#ClearSearchButton { border: none; padding: 0px; "
                           "background: transparent; }"));
}

TEST_F(LineEditWithButtonTest, PaddingAndMinimumSizeLeaveRoomForTheButton) {
  const QSize hint = button->sizeHint();
  // With a hint 17 wide and a frame of 2, the padding is 17 + 2 + 1 = 20px. The text must match to
  // the last character, trailing space included.
  EXPECT_EQ(field.styleSheet(), QStringLiteral("QLineEdit { padding-right: %1px; } ")
                                    .arg(hint.width() + Frame() + 1));
  EXPECT_GE(field.minimumWidth(), hint.height() + 2 * Frame() + 2);
  EXPECT_GE(field.minimumHeight(), hint.height() + 2 * Frame() + 2);
}

TEST_F(LineEditWithButtonTest, ButtonSitsInsideTheRightEdgeCentred) {
  const QSize hint = button->sizeHint();
  // The odd sizes pin the rounding: a height 7 above the hint puts the button at y = 7 / 2 = 3. At
  // width 200, with a frame of 2 and a hint 17 wide, x is 199 - 2 - 17 = 180.
  const QSize sizes[] = {{200, 30}, {201, 31}, {120, 24}, {400, hint.height() + 7}};
  for (const QSize& size : sizes) {
    field.resize(size);
    // Qt holds back the resize event of a hidden widget until it is shown, so the first size
    // reaches the field's layout only here.
    field.show();
    EXPECT_EQ(button->pos(), QPoint((size.width() - 1) - Frame() - hint.width(),
                                    (size.height() - hint.height()) / 2))
        << size.width() << " x " << size.height();
  }
}

TEST_F(LineEditWithButtonTest, ButtonClearsWhileTheFieldHoldsText) {
  const QImage search = Resource(":/icons/search.png");
  const QImage clear = Resource(":/icons/clear.png");
  // Two icons that failed to load would both be null images and compare equal, so the later checks
  // would pass without showing anything.
  ASSERT_FALSE(search.isNull());
  ASSERT_FALSE(clear.isNull());
  ASSERT_NE(search, clear);
  EXPECT_EQ(IconImage(button->icon()), search);

  field.resize(200, 30);
  field.show();
  QTest::keyClicks(&field, "oil");
  EXPECT_EQ(IconImage(button->icon()), clear);

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(field.text().isEmpty());
  EXPECT_EQ(IconImage(button->icon()), search);
}

}  // namespace
