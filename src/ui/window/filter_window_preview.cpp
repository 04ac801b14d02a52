// The preview scene and view made and tied to the window: the redraw
// clock's passes, drops, zoom shortcuts and the background-colour menu.
#include "ui/window/filter_window.h"

void FilterWindow::BuildPreviewArea() {}
