// The main of the suites that render every medium: all ten registered, as
// the program registers them.
#include "media/common/render_driver_main.h"
#include "media/media_registry.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterMedia); }
