// The transparency style's brush and the pictures of a style choice box,
// read from the application's settings store.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QIcon>
#include <QSettings>
#include <algorithm>

#include "services/settings_sandbox.h"
#include "ui/preview/background_style_box.h"
#include "ui/preview/transparency_brush.h"
#include "widgets/widget_test_app.h"

namespace {

// Compares style pictures pixel by pixel with colours worked out here, and checks the brush made
// from the stored style. The fixture writes these three colours to the sandboxed settings as text,
// and the icon and brush functions read them back from there. The constants and the stored texts
// must therefore change together.
const QRgb kColor1 = qRgb(10, 20, 30);
const QRgb kColor2 = qRgb(200, 100, 0);
const QRgb kCustom = qRgb(1, 2, 3);

class BackgroundStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WidgetTestApp();
    ASSERT_TRUE(sandbox_.IsValid());
    QSettings settings;
    settings.setValue("FilterDialog/Preview Checkerboard Color 1", "RGB: 10 20 30 ");
    settings.setValue("FilterDialog/Preview Checkerboard Color 2", "RGB: 200 100 0 ");
    settings.setValue("FilterDialog/Custom Matte Color", "RGB: 1 2 3 ");
  }

  SettingsSandbox sandbox_;
};

// The inside colour the picture of a style shows at (x, y), 2..21 each.
QRgb InsideColor(int style, int x, int y) {
  switch (style) {
    // The quadrants alternate around 12: (2, 2) lies on the low side of both axes and gets
    // kColor2, (20, 2) only on one and gets kColor1.
    case 0: return ((x < 12) == (y < 12)) ? kColor2 : kColor1;
    case 1: return qRgb(0, 0, 0);
    case 2: return QColor(Qt::gray).rgb();
    case 3: return qRgb(255, 255, 255);
    default: return kCustom;
  }
}

void ExpectStylePicture(const QImage& picture, int style) {
  ASSERT_EQ(picture.size(), QSize(24, 24));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // The distance to the nearest edge: (0, 5) gives 0, the black frame; (22, 10) gives 23 - 22
      // = 1, the white one; from 2 on the style shows.
      const int ring = std::min(std::min(x, y), std::min(23 - x, 23 - y));
      const QRgb expected = ring == 0   ? qRgb(0, 0, 0)
                            : ring == 1 ? qRgb(255, 255, 255)
                                        : InsideColor(style, x, y);
      ASSERT_EQ(picture.pixel(x, y), expected) << "style " << style << " at " << x << ", " << y;
    }
}

TEST_F(BackgroundStyleTest, EachStylePictureHasTheFrameAndTheStylesInside) {
  const QSettings settings;
  for (int style = 0; style <= 4; ++style)
    ExpectStylePicture(BackgroundStyleIcon(settings, style), style);
}

TEST_F(BackgroundStyleTest, ABoxGetsAPicturePerEntryItHas) {
  // With four entries the custom colour, style 4, has no row and the box must not gain one.
  for (int entries : {4, 5}) {
    QComboBox box;
    for (int i = 0; i < entries; ++i) box.addItem(QString::number(i));
    FillBackgroundStyleImages(&box);
    EXPECT_EQ(box.iconSize(), QSize(24, 24));
    ASSERT_EQ(box.count(), entries);
    for (int style = 0; style < entries; ++style) {
      SCOPED_TRACE(style);
      ExpectStylePicture(
          box.itemIcon(style).pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_RGB32),
          style);
    }
  }
  // A null box must be accepted without a crash.
  FillBackgroundStyleImages(nullptr);
}

TEST_F(BackgroundStyleTest, TheBrushFollowsTheStoredStyleAndKeepsTheCallersForAnUnknownOne) {
  QSettings settings;
  settings.setValue("FilterDialog/Preview Matte", 3);
  QBrush brush(Qt::red, Qt::Dense4Pattern);
  GetBackgroundBrush(brush);
  EXPECT_EQ(brush.color(), QColor(Qt::white));
  EXPECT_EQ(brush.style(), Qt::SolidPattern);

  // No style has this number, so colour and pattern both stay the caller's.
  settings.setValue("FilterDialog/Preview Matte", 7);
  QBrush callers(Qt::red, Qt::Dense4Pattern);
  GetBackgroundBrush(callers);
  EXPECT_EQ(callers.color(), QColor(Qt::red));
  EXPECT_EQ(callers.style(), Qt::Dense4Pattern);
}

}  // namespace
