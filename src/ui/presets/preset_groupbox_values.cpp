// How values move through a preset box: a chosen preset's values go out to
// the window and the controls, a control's change marks the reference
// changed, a whole-effect preset makes the box check itself against its
// preset's file, and opening the menu saves what a hover preview may
// overwrite.
#include <QScopedValueRollback>
#include <algorithm>

#include "filter/general_filter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "ui/controls/parameter_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/filter_window.h"

namespace {

// A preset file may hold a map parameter in its " -=- " text form.
QVariant DecodedValue(int key, const QVariant& value) {
  if (value.userType() == QMetaType::QString &&
      FilterParameterTable::Instance().ParameterType(key) == kParameterTypeMap)
    return DecodeMapParameterText(value.toString());
  return value;
}

}  // namespace

bool PresetGroupbox::UndoRedoRunning() const {
  return owner_ != nullptr && owner_->UndoRedoInProgress();
}

std::vector<int> PresetGroupbox::ParameterKeys() const {
  std::vector<int> keys;
  for (ParameterControl* control : controls_) {
    const QVector<int> controlKeys = control->Keys();
    keys.insert(keys.end(), controlKeys.begin(), controlKeys.end());
  }
  return keys;
}

void PresetGroupbox::SetValueWithKey(int in_key, QVariant val) {
  if (in_key != groupKey_) return;
  currentPreset_.FromText(groupName_, val.toString());
  presetCombo_->setItemText(0, currentPreset_.DisplayName());
  RebuildPresetMenu();
}

void PresetGroupbox::ParameterControlChanged(int, QVariant) {
  // The box's own preset values echo back from the controls, and so do the
  // window's when it shows a whole setting (a check box reports every
  // change of state).
  if (applyingPreset_ || (owner_ != nullptr && owner_->LoadingControls())) return;
  // Already marked, or no readable preset to depart from.
  if (currentPreset_.IsCustom()) return;
  // An undo step brings back the reference with the values; it only needs
  // reporting again.
  if (!UndoRedoRunning()) {
    const int kind =
        currentPreset_.kind == PresetRef::kFactory ? PresetRef::kChangedFactory : PresetRef::kCustom;
    // The display name first: reading the category may resolve it anew.
    const QString name = currentPreset_.DisplayName();
    const QString category = currentPreset_.Category();
    currentPreset_.Set(kind, name, category, currentPreset_.fileName);
    RebuildPresetMenu();
  }
  emit ValueChanged(groupKey_, currentPreset_.ToText());
}

void PresetGroupbox::VerifyPreset() {
  if (UndoRedoRunning() || !isVisible() || PresetMatchesControls()) return;
  PresetRef defaultPreset;
  defaultPreset.FromText(groupName_,
                         FilterParameterTable::Instance().DefaultValue(groupKey_).toString());
  // The default preset departed from is plain "Custom"; any other keeps its
  // name, so the user sees what the values came from.
  const bool showsDefault = currentPreset_.fileName == EscapePresetName(defaultPreset.fileName);
  const QString name = showsDefault ? PresetRef::CustomText() : currentPreset_.DisplayName();
  const QString category = currentPreset_.Category();
  currentPreset_.Set(PresetRef::kCustom, name, category, currentPreset_.fileName);
  RebuildPresetMenu();
}

void PresetGroupbox::MakeModeCustom() { MakeModeCustomWithName(PresetRef::CustomText()); }

void PresetGroupbox::MakeModeCustomWithName(QString name) {
  const QString category = currentPreset_.Category();
  currentPreset_.Set(PresetRef::kCustom, name, category, currentPreset_.fileName);
  RebuildPresetMenu();
}

void PresetGroupbox::MakeModeNotCustom() { RestorePriorKind(nullptr); }

void PresetGroupbox::MakeModeNotCustomWithName(QString name) { RestorePriorKind(&name); }

void PresetGroupbox::RestorePriorKind(const QString* name) {
  // Switched back before the getters run, so a missing category is looked
  // up in the prior kind's folder.
  currentPreset_.kind = currentPreset_.priorKind;
  if (!currentPreset_.priorDisplayName.isEmpty())
    currentPreset_.displayName = currentPreset_.priorDisplayName;
  const int kind =
      currentPreset_.priorKind == PresetRef::kCustom ? PresetRef::kUser : currentPreset_.priorKind;
  const QString shown = name != nullptr ? *name : currentPreset_.DisplayName();
  const QString category = currentPreset_.Category();
  currentPreset_.Set(kind, shown, category, currentPreset_.fileName);
  RebuildPresetMenu();
}

void PresetGroupbox::LoadPreset(int kind, const QString& text, bool previewOnly) {
  currentPreset_.FromText(groupName_, text);
  // A changed or custom reference, or a file that cannot be read.
  if (currentPreset_.IsCustom()) return;
  ParameterMap preset;
  if (ReadPresetFile(currentPreset_.FilePath(), preset)) ApplyPresetParameters(preset);
  if (!previewOnly) {
    // Re-read: the values sent may have come back through the window.
    currentPreset_.FromText(groupName_, text);
    emit ValueChanged(groupKey_, currentPreset_.ToText());
    emit AddUndoStep();
    SaveParameters();
  }
  emit PresetFinishedLoading(groupKey_, kind == PresetRef::kUser);
}

void PresetGroupbox::ApplyPresetParameters(const ParameterMap& params) {
  const QScopedValueRollback<bool> applying(applyingPreset_, true);
  const std::vector<int> keys = ParameterKeys();
  for (auto it = params.cbegin(); it != params.cend(); ++it) {
    const int occurrences = int(std::count(keys.begin(), keys.end(), it.key()));
    if (occurrences == 0) continue;
    const QVariant value = DecodedValue(it.key(), it.value());
    // Once per control of the key: each shows it, the window takes it again.
    for (int i = 0; i < occurrences; ++i) emit ValueChanged(it.key(), value);
  }
}

bool PresetGroupbox::PresetMatchesControls() {
  if (currentPreset_.IsCustom()) return false;
  ParameterMap current;
  if (GeneralFilter* filter = GeneralFilter::Instance()) filter->GetPresetParameters(&current);
  const QString path = currentPreset_.FilePath();
  if (path.isEmpty()) return false;
  const std::vector<int> keys = ParameterKeys();
  ParameterMap stored = NewParameterMap();
  if (!ReadPresetFile(path, stored)) return false;
  for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
    if (std::find(keys.begin(), keys.end(), it.key()) == keys.end()) continue;
    // A key the filter lacks is an invalid value, which no stored value equals.
    if (DecodedValue(it.key(), it.value()) != current.value(it.key())) return false;
  }
  return true;
}

void PresetGroupbox::SaveParameters() {
  ParameterMap current;
  if (GeneralFilter* filter = GeneralFilter::Instance()) current = filter->CurrentParameters();
  savedParameters_.clear();
  for (ParameterControl* control : controls_) {
    for (int key : control->Keys()) savedParameters_.insert(key, current.value(key));
  }
  savedParameters_.insert(Code::SEmo, current.value(Code::SEmo));
  savedPreset_ = currentPreset_;
}
