// The program with the plain filter window, whose toolbar carries the upload
// button that the effect window leaves out: the real application, dialogs,
// photo-service client and token store, for the window check's sharing step.
#include <memory>

#include "app/base/base_graphics_application.h"
#include "app/main_routine.h"
#include "ui/preferences/window_dialogs_impl.h"
#include "ui/window/filter_window.h"

namespace {

std::shared_ptr<IFilterWindow> CreateSharingWindow(QWidget* parent) {
  auto window = std::make_shared<FilterWindow>(parent);
  window->SetDialogs(&ProgramDialogs());
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  SetMainWindowFactory(&CreateSharingWindow);
  return DauberyMain(argc, argv);
}
