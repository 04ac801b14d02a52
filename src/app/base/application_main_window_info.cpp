/*
 * Takes a fresh snapshot of the main window at each State call, from the given source when there
 * is one and otherwise from the running application object.
 */
#include "app/base/application_main_window_info.h"

#include "app/base/base_graphics_application.h"
#include "app/base/filter_window_interface.h"

ApplicationMainWindowInfo::ApplicationMainWindowInfo(WindowSource source) : source_(std::move(source)) {}

MainWindowState ApplicationMainWindowInfo::State() const {
  std::shared_ptr<IFilterWindow> window;
  if (source_) {
    window = source_();
  } else if (BaseGraphicsApplication* application = BaseGraphicsApplication::Instance()) {
    window = application->MainWindowShared();
  }
  MainWindowState state;
  // Without a window the state keeps its default values.
  if (!window) return state;
  state.exists = true;
  state.previewDone = window->IsPreviewDone();
  state.globalTopLeft = window->mapToGlobal(QPoint(0, 0));
  return state;
}
