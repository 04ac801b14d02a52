// Last-used and neutral settings, and the window title.
#include <QSettings>
#include <memory>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/store/settings_manager.h"
#include "ui/window/filter_window.h"
#include "ui/window/preset_browser.h"

// Brings back a filter's parameters, either from the text stored at its last use or from the
// factory default preset, and then brings the preset browser, the undo list and the window title
// into line with them. Stored text is parsed into a copy of the filter's defaults, applied through
// GeneralFilter, and given up for the neutral setting when its preset can no longer be found.
// GeneralFilter's current parameter map is the shared state: it must be loaded before the
// selection or the title is updated, since both are read back from there.
void FilterWindow::LoadLastSettings(QString name_of_last_used) {
  GeneralFilter* general = GeneralFilter::Instance();
  if (!general) return;
  const std::shared_ptr<Filter> filter = general->GetFilter();

  QString text;
  {
    // Each filter has its own subgroup, so one filter's last settings never replace another's. The
    // braces end this object before anything is applied.
    QSettings settings;
    settings.beginGroup(SettingsKeys::kFilterDialogGroup);
    settings.beginGroup(name_of_last_used);
    text = ReadTextSetting(settings, SharedSettings::kLastUsed);
  }

  if (text.isEmpty()) {
    LoadNeutralSettings();
  } else {
    ParameterMap defaults = NewParameterMap();
    filter->InitParameterMap(defaults);
    ParameterMap params = defaults;
    // The reader empties the map on malformed text; the defaults stand in
    // for whatever could not be read.
    if (!ReadPresetXmlText(text, params)) params = defaults;

    // The flag is taken out before LoadSetting, because loading marks the setting as unmodified.
    // With a stored value of true, the map says false after the load, and the insert below makes
    // it true again.
    bool modified = false;
    if (params.contains(Code::SEmo)) {
      modified = GetBoolParameter(params, Code::SEmo);
    } else {
      params.insert(Code::SEmo, false);
    }
    general->LoadSetting(params);

    ParameterMap& current = general->CurrentParameters();
    current.insert(Code::SEmo, modified);
    filter->OnSettingModifiedChanged(modified, GetIntParameter(params, Code::FiMO));
    OnLastSettingsApplied();

    const QString category = GetStringParameter(current, Code::SEca);
    const QString name = GetStringParameter(current, Code::SEna);
    const bool isUser = GetBoolParameter(current, Code::SEus);
    // The check comes after the parameters are applied, so a lost preset means they are loaded
    // first and then replaced. Each branch adds its own undo step.
    if (!SettingsManager::Instance().FindSetting(category, name, isUser).isEmpty()) {
      PresetBrowser().SelectSettingByName(category, name, isUser);
      // Modified parameters no longer equal the preset they are named after, so no row stays
      // selected.
      if (GetBoolParameter(current, Code::SEmo)) PresetBrowser().ClearSelection();
      AddStepToUndoStack();
      emit LastUsedLoaded();
    } else {
      // The preset the parameters came from is gone.
      LoadNeutralSettings();
    }
  }
  UpdateWindowTitle();
}

void FilterWindow::LoadLastSettings() {
  GeneralFilter* general = GeneralFilter::Instance();
  if (general) LoadLastSettings(general->GetFilter()->GetName());
}

void FilterWindow::UpdateSelectedSettingInTree() {
  GeneralFilter* general = GeneralFilter::Instance();
  if (!general) return;
  const ParameterMap& current = general->CurrentParameters();
  PresetBrowser().SelectSettingByName(GetStringParameter(current, Code::SEca),
                                      GetStringParameter(current, Code::SEna),
                                      GetBoolParameter(current, Code::SEus));
  if (GetBoolParameter(current, Code::SEmo)) PresetBrowser().ClearSelection();
}

void FilterWindow::LoadNeutralSettings() {
  SettingsManager& store = SettingsManager::Instance();
  // The false asks for a built-in preset, so a user preset of the same name does not count.
  const QString key = store.FindSetting(ProductConstants::DefaultText(),
                                        ProductConstants::FactoryDefaultText(), false);
  if (!key.isEmpty()) {
    PresetBrowser().ShowAllSettings();
    store.LoadSetting(key, true);
    PresetBrowser().UpdateVisibleSettings();
  } else {
    // With no factory preset the current parameters stay as they are and only the controls are
    // refilled.
    CopyCurrentParametersToControls();
  }
  // Loading the neutral setting twice in a row adds one step, for AddStepToUndoStack skips a map
  // equal to the current one.
  AddStepToUndoStack();
}

void FilterWindow::OnLastSettingsApplied() {}

void FilterWindow::UpdateWindowTitle() {
  GeneralFilter* general = GeneralFilter::Instance();
  if (!general) return;
  const QString display = general->GetFilter()->GetCurrentSettingDisplayName(QStringLiteral("|"));
  // A setting without a display name leaves the previous title standing.
  if (display.isEmpty()) return;
  setWindowTitle(ProductConstants::CompanyName() + QLatin1Char(' ') + display);
}
