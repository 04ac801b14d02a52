// The comics tests run with a Qt application and the comics medium in the
// pipelines' medium table, as the end-to-end renders need.
#include "media/comics/comics_medium.h"
#include "media/common/render_driver_main.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterComicsMedium); }
