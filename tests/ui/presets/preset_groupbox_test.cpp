// The preset box: construction and its disclosure layout.
#include <gtest/gtest.h>

#include "params/four_char_code.h"
#include "ui/presets/disclosure_layout.h"
#include "widgets/widget_test_app.h"

namespace {

TEST(DisclosureLayoutTest, StartsOpenWithItsKey) {
  WidgetTestApp();
  DisclosureLayout layout(FourCC("DSco"));
  EXPECT_EQ(layout.Key(), FourCC("DSco"));
  EXPECT_TRUE(layout.IsOpen());
}

}  // namespace
