// What the user does with the group's presets: previewing the entry under
// the pointer while the menu is open and putting the saved state back when
// it closes; saving the group's values as a user preset; deleting and
// renaming the current user preset.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/preset_ref.h"
#include "ui/presets/edit_settings_dialog.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/services/prompt_service.h"
#include "ui/window/filter_window.h"

void PresetGroupbox::menu_hover(QAction* action) {
  // The menu repeats its hover notification while the pointer moves
  // within one entry; a preview reads a file.
  if (action == nullptr || action == lastHoveredAction_) return;
  lastHoveredAction_ = action;
  // Headings, submenu titles and the modified entry name no preset.
  const QString text = action->data().toString();
  if (text.isEmpty()) return;
  HoverThisSetting(text);
}

void PresetGroupbox::HoverThisSetting(QString preset_name) {
  PresetRef hovered;
  hovered.FromText(groupName_, preset_name);
  previewShown_ = true;
  LoadPreset(hovered.kind, preset_name, true);
}

void PresetGroupbox::RestoreParameters() {
  // The next opening starts afresh: the first entry hovered then previews
  // even when it was the last one hovered before.
  lastHoveredAction_ = nullptr;
  // Without a preview the group still holds the saved state; sending it
  // again would only redraw the preview for nothing.
  if (!previewShown_) return;
  previewShown_ = false;
  ApplyPresetParameters(savedParameters_);
  currentPreset_ = savedPreset_;
  emit ValueChanged(groupKey_, currentPreset_.ToText());
  // The previews marked the setting modified on their way through the
  // window; the flag goes back without counting as an edit.
  const bool modified = savedParameters_.value(Code::SEmo).toBool();
  if (GeneralFilter* filter = GeneralFilter::Instance())
    filter->CurrentParameters()[Code::SEmo] = modified;
  if (owner_ != nullptr) owner_->UpdateWindowTitle();
  emit PresetFinishedLoading(groupKey_, currentPreset_.kind == PresetRef::kUser);
}

namespace {

// Names and paths in these texts come from files: never read as markup.
QMessageBox::StandardButton Prompt(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                   QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
  return PromptPlainMessage(icon, BaseGraphicsApplication::ProductName(), text, buttons, defaultButton,
                            parent);
}

// The file name part of a reference: the file name without its suffix.
QString WithoutSuffix(const QString& fileName) {
  const QString suffix = QLatin1String(kPresetFileSuffix);
  return fileName.endsWith(suffix) ? fileName.left(fileName.size() - suffix.size()) : fileName;
}

QVariantMap InLanguage(const QString& text) { return QVariantMap{{UILanguage(), text}}; }

}  // namespace

void PresetGroupbox::ShowWriteFailure() {
  Prompt(this, QMessageBox::Critical, tr("The file could not be written."));
}

bool PresetGroupbox::InUserGroupFolder(const QString& path) const {
  // A reference escapes its name, so this only fails for a path made some
  // other way; the box never writes or removes outside its user folder.
  const QString folder = GroupFolder(userFolder_);
  if (folder.isEmpty() || path.isEmpty()) return false;
  return QFileInfo(QDir::cleanPath(path)).absolutePath() == QDir::cleanPath(folder);
}

QString PresetGroupbox::UserPresetPath(const QString& category, const QString& name) {
  QString error;
  const QString path =
      MakePresetFilePath(category, name, userFolder_, groupName_, QString(), false, &error);
  if (path.isEmpty()) {
    Prompt(this, QMessageBox::Warning, error);
    return QString();
  }
  if (!InUserGroupFolder(path)) {
    ShowWriteFailure();
    return QString();
  }
  return path;
}

bool PresetGroupbox::NamesUserFile() const {
  return currentPreset_.kind == PresetRef::kUser && !currentPreset_.fileName.isEmpty();
}

void PresetGroupbox::SavePresetSelected() {
  // Without a user folder there is nowhere to save: the bare group name
  // would be a folder at the root.
  if (GroupFolder(userFolder_).isEmpty()) {
    ShowWriteFailure();
    return;
  }
  ParameterMap current;
  if (GeneralFilter* filter = GeneralFilter::Instance()) current = filter->CurrentParameters();

  QString proposedName = currentPreset_.DisplayName();
  if (proposedName == PresetRef::CustomText()) proposedName = tr("New Setting");
  const QString proposedCategory = currentPreset_.Category();
  EditSettingsDlg dialog(this, proposedName, proposedCategory, UserCategories(), QString(), true,
                         false);
  if (RunEditSettingsDialog(dialog) != QDialog::Accepted) return;
  const QString name = dialog.Name();
  const QString description = dialog.Description();
  const QString category = dialog.Category();

  const QString path = UserPresetPath(category, name);
  if (path.isEmpty()) return;
  if (!EditSettingsDlg::ConfirmOverwrite(this, path, name)) return;

  ParameterMap preset = NewParameterMap();
  preset.insert(Code::SEls, InLanguage(name));
  preset.insert(Code::SElc, InLanguage(category));
  preset.insert(Code::SEld, InLanguage(description));
  // A key the filter lacks is left out: the writer would store a made-up
  // value for it.
  for (int key : ParameterKeys()) {
    const QVariant value = current.value(key);
    if (value.isValid()) preset.insert(key, value);
  }
  // The old file, if any, survives a failed write; so does the box's state.
  if (!WritePresetFile(path, preset, groupName_)) {
    ShowWriteFailure();
    return;
  }
  currentPreset_.Set(PresetRef::kUser, name, category,
                     WithoutSuffix(MakePresetFileName(category, name)));
  RebuildPresetMenu();
  emit ValueChanged(groupKey_, currentPreset_.ToText());
}

void PresetGroupbox::DeletePresetSelected() {
  if (!NamesUserFile()) return;
  const QString path = currentPreset_.FilePath();
  if (!InUserGroupFolder(path)) return;
  const QString name = currentPreset_.DisplayName();
  const QString question = tr("Are you sure you want to delete '") + name +
                           tr("'? This operation cannot be undone");
  if (Prompt(this, QMessageBox::NoIcon, question, QMessageBox::Yes | QMessageBox::No,
             QMessageBox::Yes) != QMessageBox::Yes)
    return;
  // A file already gone counts as removed.
  if (!EditSettingsDlg::RemoveFile(this, path)) return;
  if (currentPreset_.kind != PresetRef::kCustom) {
    currentPreset_.priorKind = currentPreset_.kind;
    currentPreset_.priorDisplayName = currentPreset_.displayName;
  }
  currentPreset_.kind = PresetRef::kCustom;
  currentPreset_.displayName = PresetRef::CustomText();
  currentPreset_.category.clear();
  currentPreset_.fileName = EscapePresetName(QStringLiteral("Custom"));
  RebuildPresetMenu();
}

void PresetGroupbox::RenamePresetSelected() {
  if (!NamesUserFile()) return;
  const QString oldPath = currentPreset_.FilePath();
  if (!InUserGroupFolder(oldPath)) {
    ShowWriteFailure();
    return;
  }
  const QString oldName = currentPreset_.DisplayName();
  const QString oldCategory = currentPreset_.Category();

  // The parameter values come from the old file: a file that cannot be
  // read would be replaced by one without them.
  ParameterMap preset = NewParameterMap();
  if (!ReadPresetFile(oldPath, preset)) {
    Prompt(this, QMessageBox::Critical, tr("The preset file '%1' could not be read.").arg(oldPath));
    return;
  }
  const QString oldDescription =
      GetVariantMapParameter(preset, Code::SEld).value(UILanguage()).toString();

  EditSettingsDlg dialog(this, oldName, oldCategory, UserCategories(), oldDescription, true, false);
  if (RunEditSettingsDialog(dialog) != QDialog::Accepted) return;
  const QString name = dialog.Name();
  const QString description = dialog.Description();
  const QString category = dialog.Category();

  const QString newPath = UserPresetPath(category, name);
  if (newPath.isEmpty()) return;
  // Unchanged name and category name the old file, which is asked about too.
  if (!EditSettingsDlg::ConfirmOverwrite(this, newPath, name)) return;

  // Texts of other languages are dropped with the old names.
  preset.insert(Code::SEls, InLanguage(name));
  preset.insert(Code::SEld, InLanguage(description));
  preset.insert(Code::SElc, InLanguage(category));
  if (!WritePresetFile(newPath, preset, groupName_)) {
    ShowWriteFailure();
    return;
  }
  if (newPath != oldPath) EditSettingsDlg::RemoveFile(this, oldPath);
  currentPreset_.Set(PresetRef::kUser, name, category,
                     WithoutSuffix(MakePresetFileName(category, name)));
  RebuildPresetMenu();
}
