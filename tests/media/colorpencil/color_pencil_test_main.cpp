// The colour pencil tests run with a Qt application and the colour pencil
// medium in the pipelines' medium table, as the end-to-end renders need.
#include "media/colorpencil/color_pencil_medium.h"
#include "media/common/render_driver_main.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterColorPencilMedium); }
