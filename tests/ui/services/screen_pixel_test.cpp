/*
 * Checks that the current screen pixel reader is whichever fake was constructed last and still
 * lives, that the system reader returns afterwards, and that a position outside the screens yields
 * no colour rather than a made-up one.
 */
#include "ui/services/screen_pixel.h"

#include <gtest/gtest.h>

#include "services/fake_screen_pixels.h"
#include "widgets/widget_test_app.h"

namespace {

TEST(ScreenPixelTest, AnInstalledReaderAnswersUntilItGoes) {
  WidgetTestApp();
  IScreenPixelReader* system = &CurrentScreenPixelReader();
  {
    FakeScreenPixels pixels(&FakeScreenPixels::Gradient);
    EXPECT_EQ(&CurrentScreenPixelReader(), &pixels);
    // The x of 300 does not fit a colour channel, so the expected red is 300 - 256 = 44.
    EXPECT_EQ(CurrentScreenPixelReader().PixelAt(QPoint(300, 2)), qRgb(44, 2, 77));
    {
      FakeScreenPixels blind;
      EXPECT_EQ(CurrentScreenPixelReader().PixelAt(QPoint(1, 1)), std::nullopt);
    }
    EXPECT_EQ(&CurrentScreenPixelReader(), &pixels);
    // The read made while the blind reader was installed is not counted here.
    EXPECT_EQ(pixels.Reads(), 1);
  }
  EXPECT_EQ(&CurrentScreenPixelReader(), system);
}

TEST(ScreenPixelTest, TheScreensYieldNothingOutsideEveryScreen) {
  WidgetTestApp();
  EXPECT_EQ(CurrentScreenPixelReader().PixelAt(QPoint(-100000, -100000)), std::nullopt);
}

}  // namespace
