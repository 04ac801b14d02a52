// The mask painting control: its keys and brush values.
#include <gtest/gtest.h>

#include <QMap>

#include "params/four_char_code.h"
#include "ui/masks/in_preview_paint_control.h"
#include "widgets/widget_test_app.h"

namespace {

TEST(InPreviewPaintControlTest, EditsTheMaskKeyAndTheThreeAreaKeys) {
  WidgetTestApp();
  QMap<int, PresetGroupbox*> groups;
  InPreviewPaintControl control(Code::PBco, {Code::PBm1, FourCC("PBm2"), FourCC("PBm3")}, nullptr,
                                &groups);
  EXPECT_EQ(control.Keys(),
            (QVector<int>{Code::PBco, Code::PBm1, FourCC("PBm2"), FourCC("PBm3")}));
}

}  // namespace
