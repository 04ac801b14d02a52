#include "widgets/widget_test_app.h"

// Fontconfig keeps a block from parsing its configuration that it never
// frees; the leak checker of the sanitizer build reads this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Never destroyed: the offscreen platform does not free its screen when an
// application ends.
QApplication& WidgetTestApp() {
  static int argc = 1;
  static char name[] = "widget_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
