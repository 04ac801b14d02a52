#include "widgets/widget_test_app.h"

// Fontconfig keeps a block from parsing its configuration that it never
// frees, and so does the application below, never destroyed, from its own
// start; the leak checker of the sanitizer build reads this.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:QApplicationPrivate::initialize\n"
         "leak:QColormap::initialize\n";
}

// Never destroyed: the offscreen platform does not free its screen when an
// application ends.
QApplication& WidgetTestApp() {
  static int argc = 1;
  static char name[] = "widget_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
