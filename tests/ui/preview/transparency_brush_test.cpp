/*
 * Checks how TransparencyBrush turns stored preview settings into a brush: a textured
 * checkerboard, a plain colour, or the brush the caller passed in. Each test writes values through
 * Set into an INI file in its own temporary folder, so it starts from defaults and leaves the
 * user's settings alone. Checkerboards are compared pixel by pixel, plain mattes by style and
 * colour.
 */
#include "ui/preview/transparency_brush.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

namespace {

class TransparencyBrushTest : public ::testing::Test {
 protected:
  // Declared before settings, so the folder exists when the file path is made and is removed only
  // after settings is gone.
  QTemporaryDir folder;
  QSettings settings{folder.filePath("settings.ini"), QSettings::IniFormat};

  void Set(const QString& key, const QVariant& value) {
    settings.setValue("FilterDialog/" + key, value);
  }
};

// Colour 1 at the top-left and bottom-right squares, colour 2 at the others.
void ExpectCheckerboard(const QBrush& brush, int s, QRgb first, QRgb second) {
  const QImage tile = brush.textureImage();
  // Two squares each way make one repeat. The size is checked first, so the loop never asks for a
  // pixel outside the image; a brush without a texture fails here.
  ASSERT_EQ(tile.size(), QSize(2 * s, 2 * s));
  for (int y = 0; y < 2 * s; ++y)
    for (int x = 0; x < 2 * s; ++x)
      ASSERT_EQ(tile.pixel(x, y), ((x < s) == (y < s)) ? first : second) << x << ", " << y;
}

TEST_F(TransparencyBrushTest, FreshSettingsGiveTheGreyAndWhiteCheckerboard) {
  ExpectCheckerboard(TransparencyBrush(settings), 8, qRgb(204, 204, 204), qRgb(255, 255, 255));
}

TEST_F(TransparencyBrushTest, StoredCheckerboardSizeAndColours) {
  struct Case {
    int stored;
    int painted;
  } cases[] = {
      {1, 1},                // painted as stored, below the dialog's range
      {12, 12}, {0, 2},      // an empty tile would paint nothing: the dialog's smallest
      {-5, 2},  {5000, 30},  // the dialog's largest, not a tile of 100 MB in a paint
  };
  Set("Preview Checkerboard Color 1", "RGB: 10 20 30 ");
  Set("Preview Checkerboard Color 2", "RGB: 200 100 0 ");
  // Only some sizes are changed: 0 and -5 become 2, 5000 becomes 30 and so a 60 x 60 tile, while 1
  // stays 1.
  for (const Case& c : cases) {
    Set("Preview Checkerboard Size", c.stored);
    SCOPED_TRACE(c.stored);
    ExpectCheckerboard(TransparencyBrush(settings), c.painted, qRgb(10, 20, 30), qRgb(200, 100, 0));
  }
}

TEST_F(TransparencyBrushTest, UnreadableColourTextKeepsTheDefault) {
  Set("Preview Checkerboard Color 1", "Paisley 1 2 3");
  ExpectCheckerboard(TransparencyBrush(settings), 8, qRgb(204, 204, 204), qRgb(255, 255, 255));
}

TEST_F(TransparencyBrushTest, PlainMattes) {
  struct Case {
    int matte;
    QColor colour;
  } cases[] = {
      {1, Qt::black},
      {2, Qt::gray},
      {3, Qt::white},
      {4, QColor(0, 255, 255)},  // the default custom matte
  };
  for (const Case& c : cases) {
    Set("Preview Matte", c.matte);
    const QBrush brush = TransparencyBrush(settings);
    EXPECT_EQ(brush.style(), Qt::SolidPattern) << c.matte;
    EXPECT_EQ(brush.color(), c.colour) << c.matte;
  }
  // The matte is still 4 from the last case, so the custom colour applies.
  Set("Custom Matte Color", "RGB: 1 2 3 ");
  EXPECT_EQ(TransparencyBrush(settings).color(), QColor(1, 2, 3));
}

TEST_F(TransparencyBrushTest, UnknownMatteLeavesTheCallersBrush) {
  // Differs from the plain mattes in style as well as colour, so a brush that was rebuilt would
  // not compare equal.
  const QBrush callers(Qt::red, Qt::Dense4Pattern);
  for (int matte : {5, -1}) {
    Set("Preview Matte", matte);
    EXPECT_EQ(TransparencyBrush(settings, callers), callers) << matte;
  }
}

}  // namespace
