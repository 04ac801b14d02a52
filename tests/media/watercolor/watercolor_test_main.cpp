// The watercolour tests run with a Qt application and the watercolour
// medium in the pipelines' medium table, as the end-to-end renders need.
#include "media/common/render_driver_main.h"
#include "media/watercolor/watercolor_medium.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterWatercolorMedium); }
