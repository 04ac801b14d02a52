#include "app/program_window.h"

#include "app/base/base_graphics_application.h"
#include "ui/preferences/window_dialogs_impl.h"
#include "ui/presets/edit_settings_dialog.h"
#include "ui/presets/settings_widget.h"
#include "ui/window/effect/daubery_dialog.h"
#include "ui/window/filter_window.h"

std::shared_ptr<IFilterWindow> CreatePlainFilterWindow(QWidget* parent) {
  return std::make_shared<FilterWindow>(parent);
}

std::shared_ptr<IFilterWindow> CreateEffectWindow(QWidget* parent) {
  auto window = std::make_shared<DauberyDialog>(parent);
  // Preferences, the consent question and the machine report.
  window->SetDialogs(&ProgramDialogs());
  return window;
}

void InstallProgramMainWindow() {
  SetMainWindowFactory(&CreateEffectWindow);
  // The window's left pane is the preset browser.
  InstallSettingsWidget();
  // The catalogue asks its preset details through this dialog from now on.
  InstallEditSettingsForPresetStore();
}
