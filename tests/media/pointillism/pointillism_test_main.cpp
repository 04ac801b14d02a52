// The pointillism tests run with a Qt application and the pointillism medium
// in the pipelines' medium table, as the end-to-end renders need.
#include "media/common/render_driver_main.h"
#include "media/pointillism/pointillism_medium.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterPointillismMedium); }
