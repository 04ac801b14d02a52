// The main of the suites that render every medium: all ten registered, as
// the program registers them.
#include "media/common/render_driver.h"
#include "media/media_registry.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterMedia); }
