// The browser's grip as a person sees it: black, with grey lines two pixels
// high round its middle and a two-pixel black margin each side.
#include "ui/presets/resize_handler.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <set>

#include "widgets/widget_test_app.h"

namespace {

// The rows holding grey, each checked across the width: grey from x = 2 to
// w - 3, black outside.
std::set<int> GreyRows(const QImage& image) {
  std::set<int> rows;
  const QRgb grey = QColor(Qt::darkGray).rgb();
  const QRgb black = QColor(Qt::black).rgb();
  for (int y = 0; y < image.height(); ++y) {
    const bool isGrey = image.pixel(2, y) == grey;
    for (int x = 0; x < image.width(); ++x) {
      const bool inside = x >= 2 && x <= image.width() - 3;
      EXPECT_EQ(image.pixel(x, y), inside && isGrey ? grey : black) << x << ", " << y;
    }
    if (isGrey) rows.insert(y);
  }
  return rows;
}

TEST(ResizeHandlerTest, DrawsSixLinesRoundTheMiddle) {
  WidgetTestApp();
  struct Case {
    int height;
    std::set<int> rows;
  };
  const Case cases[] = {
      {400, {190, 191, 194, 195, 198, 199, 202, 203, 206, 207, 210, 211}},
      {401, {190, 191, 194, 195, 198, 199, 202, 203, 206, 207, 210, 211}},
      // Lower than the lines: they start above the top and are clipped.
      {10, {0, 3, 4, 7, 8}},
  };
  for (const Case& c : cases) {
    ResizeHandler grip;
    grip.resize(7, c.height);
    const QImage image = grip.grab().toImage();
    ASSERT_EQ(image.size(), QSize(7, c.height));
    EXPECT_EQ(GreyRows(image), c.rows) << "height " << c.height;
  }
}

}  // namespace
