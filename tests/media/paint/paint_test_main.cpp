/*
 * Hands the command line and the paint medium's registration function to the shared main.
 */
#include "media/common/render_driver_main.h"
#include "media/paint/paint_medium.h"

int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterPaintMedium); }
