#include "media/common/render_driver.h"
#include "media/paint/paint_medium.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterPaintMedium); }
