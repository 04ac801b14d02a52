// The browser's operations on one preset: save as, edit, export, delete and
// the favourite mark, with their questions and failure messages.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QtDebug>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/store/edit_settings_prompts.h"
#include "presets/store/favorites_file.h"
#include "presets/store/preset_dialog_parent.h"
#include "presets/store/settings_manager.h"
#include "ui/services/prompt_service.h"

namespace {

// The prefix alone decides, so a factory key is refused even when the catalogue does not hold it.
bool IsFactoryKey(const QString& key) { return key.startsWith(QLatin1Char('>')); }

// A dangling link counts: it is what a write would replace.
bool SomethingAt(const QString& path) {
  // exists() follows a link and answers false when its target is gone; isSymLink() looks at the
  // name itself.
  const QFileInfo info(path);
  return info.exists() || info.isSymLink();
}

// Two names of one file: the same canonical path, or the same device and
// inode (a case-only rename on a case-insensitive disk, a hard link).
bool SameFileLocation(const QString& a, const QString& b) {
  // The text comparison comes first because it also works when neither file exists:
  // "/u/a/../b.f1s" and "/u/b.f1s" are equal after cleaning.
  if (QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
      QDir::cleanPath(QFileInfo(b).absoluteFilePath())) {
    return true;
  }
  // A missing file has an empty canonical path. Without the emptiness test two different missing
  // files would count as one.
  const QString canonicalA = QFileInfo(a).canonicalFilePath();
  if (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath()) return true;
  struct stat statA {};
  struct stat statB {};
  // Both stat calls must succeed before the fields are compared; otherwise two zeroed structures
  // would look alike.
  return ::stat(QFile::encodeName(a).constData(), &statA) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &statB) == 0 && statA.st_dev == statB.st_dev &&
         statA.st_ino == statB.st_ino;
}

// Gives every message here the same title and parent, the parent being asked for at each call.
// Callers that only inform ignore the returned button.
QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
  return PromptMessage(icon, ProductConstants::ProductName(), text, buttons, defaultButton,
                       PresetDialogParent());
}

// The source's bytes into target, beside which they are written first, so
// a failure leaves whatever was there.
bool CopyPresetFile(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxPresetFileBytes) return false;
  // Asks for one byte beyond the limit, so a file that grows after the size test yields
  // kMaxPresetFileBytes + 1 bytes and is refused instead of being cut short.
  const QByteArray bytes = in.read(kMaxPresetFileBytes + 1);
  if (bytes.size() > kMaxPresetFileBytes || in.error() != QFileDevice::NoError) return false;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  // Only commit puts the new file in the target's place, so success is known here and not after
  // write.
  return out.commit();
}

}  // namespace

QString SettingsManager::UserRelativePath(const QString& path) {
  const QString folder = UserPresetFolder();
  // The slash is part of the test so that "/u/T2/a.f1s" is not taken to lie in "/u/T". The cut
  // then leaves the slash in place: "/u/T/Soft/a.f1s" becomes "/Soft/a.f1s", the form entries and
  // keys need.
  if (folder.isEmpty() || !path.startsWith(folder + QLatin1Char('/'))) return QString();
  // Once, from the front: the folder's text may come again further on.
  return path.mid(folder.size());
}

QString SettingsManager::UserPresetFilePathOrReport(const QString& category, const QString& name,
                                                    int medium) {
  QString error;
  // The name is judged before any folder is asked for, and an empty result means it was refused,
  // with the reason in error.
  const QString fileName = MakePresetFileName(category, name, &error);
  if (fileName.isEmpty()) {
    Ask(QMessageBox::Critical, error);
    return QString();
  }
  GeneralFilter* general = GeneralFilter::Instance();
  // No path is built on an empty base.
  if (!general || UserPresetFolder().isEmpty()) {
    ReportWriteFailure();
    return QString();
  }
  const std::shared_ptr<Filter> filter = general->GetFilter();
  // The file name is appended with no separator, so the folder text has to end in one. The medium
  // selects the mode name that goes into the folder.
  return MakePresetFolderPath(category, name, general->GetUserDataFolder(), filter->GetName(),
                              filter->GetModeName(medium), false) +
         fileName;
}

void SettingsManager::ReportWriteFailure() {
  Ask(QMessageBox::Critical, tr("The file could not be written."));
}

void SettingsManager::WriteFavorites() {
  // Without a user folder nothing is written, and the marks live only in the catalogue.
  const QString folder = UserPresetFolder();
  if (!folder.isEmpty()) WriteFavoritesFile(folder + QStringLiteral("/Fav.dat"), catalogue);
}

// Works from any readable preset, factory ones included, since the source is only read. Each step
// that can fail or be declined comes before the catalogue is touched, so an early return leaves it
// as it was.
void SettingsManager::SaveSettingAs(const QString& key) {
  ++UsageCounters()[QStringLiteral("Setting Saved")];
  GeneralFilter* general = GeneralFilter::Instance();
  const QString source = SettingFilePath(key);
  ParameterMap params = NewParameterMap();
  if (!general || source.isEmpty() || !ReadPresetFile(source, params)) return;
  QString name = GetStringParameter(params, Code::SEna);
  QString category = GetStringParameter(params, Code::SEca);
  QString description = GetStringParameter(params, Code::SEde);
  // Keeps a copy of the default preset from being offered under the default's own name; the user
  // can still change the suggestion.
  if (name == tr("Factory Default")) name = tr("New Preset");
  if (!EditSettingDetails(name, category, description, params, false, QString())) return;

  // Read after the dialog, which may have stored options in the same map.
  const int medium = GetIntParameter(params, Code::FiMO);
  const QString path = UserPresetFilePathOrReport(category, name, medium);
  if (path.isEmpty()) return;
  if (!EditSettingsDlgBase::ConfirmOverwrite(PresetDialogParent(), path, name)) return;
  StoreSettingDetails(params, name, category, description);
  // Worked out before the write: a path outside the user folder ends in the failure message with
  // no file written, because the "||" below stops first.
  const QString relativePath = UserRelativePath(path);
  if (relativePath.isEmpty() || !WritePresetFile(path, params, general->GetFilter()->GetName())) {
    ReportWriteFailure();
    return;
  }

  // Set after the file is written, so this assignment reaches the filter but not the saved copy.
  params.insert(Code::SEus, true);
  {
    // The copy is what the user already sees: no new setting is announced.
    const QSignalBlocker blocker(general);
    // The blocker ends with this block, so the filter's signals are silenced for this one call
    // only.
    general->LoadSetting(params);
  }
  // Registration has to precede AddToScene, which looks the key up in the catalogue. If the user
  // agreed to overwrite a preset, its entry is replaced under the same key.
  const QString newKey = RegisterEntry(category, name, relativePath, description, true, false, medium);
  AddToScene(newKey);
  DumpSettingsInfo();
  if (scene) {
    scene->RefreshThumbnail(newKey);
    scene->SelectSetting(newKey);
    scene->showUser();
  }
}

// Rewrites a user or recently used preset under its new details and moves its entry along. The
// order is write, remove the old file, register, drop the old key, show and load; a failure up to
// the write leaves catalogue and old file alone.
void SettingsManager::EditSetting(const QString& key) {
  if (IsFactoryKey(key)) {
    qInfo() << "Factory presets are not edited:" << key;
    return;
  }
  // A shared pointer, so the old entry outlives its removal from the catalogue below.
  const SettingEntryPtr entry = catalogue.value(key);
  GeneralFilter* general = GeneralFilter::Instance();
  if (!entry || !general) return;
  ++UsageCounters()[QStringLiteral("Setting Edited")];
  const std::shared_ptr<Filter> filter = general->GetFilter();
  // Name and category come from the entry and are there even when the file cannot be read; the
  // description comes from the file's SEde.
  QString name = entry->name;
  QString category = entry->category;
  const QString currentFile = SettingFilePath(key);
  ParameterMap params = NewParameterMap();
  // An unreadable file is edited from what could be read.
  if (!currentFile.isEmpty()) ReadPresetFile(currentFile, params);
  QString description = GetStringParameter(params, Code::SEde);
  if (!EditSettingDetails(name, category, description, params, false, QString())) return;

  const int medium = GetIntParameter(params, Code::FiMO);
  const QString path = UserPresetFilePathOrReport(category, name, medium);
  if (path.isEmpty()) return;
  // When only letter case changes on a case-insensitive disk, both paths name one file. It then
  // counts as not moved: no overwrite question is asked, and the old name is not removed, which
  // would delete the file just written.
  const bool moved = currentFile.isEmpty() || !SameFileLocation(path, currentFile);
  if (moved && !EditSettingsDlgBase::ConfirmOverwrite(PresetDialogParent(), path, name)) return;
  StoreSettingDetails(params, name, category, description);
  const QString relativePath = UserRelativePath(path);
  // The new file first: a failed write loses nothing.
  if (relativePath.isEmpty() || !WritePresetFile(path, params, filter->GetName())) {
    ReportWriteFailure();
    return;
  }
  // An old file that stays (RemoveFile has said why) keeps its entry.
  const bool oldFileGone =
      !moved || currentFile.isEmpty() || EditSettingsDlgBase::RemoveFile(PresetDialogParent(), currentFile);

  // Filed as a user preset even when the edited one was recently used, so editing turns a recently
  // used preset into an ordinary one.
  const QString newKey = RegisterEntry(category, name, relativePath, description, true, false, medium);
  // With an unchanged key the entry was just replaced in place and must stay. After a case-only
  // rename, say "/Soft/a.f1s" to "/Soft/A.f1s", the keys differ though no file was removed, and
  // the old key still goes.
  if (newKey != key && oldFileGone) {
    // The edited preset is selected just below; a neighbour need not be.
    if (scene) scene->RemoveSetting(key, false);
    catalogue.remove(key);
  }
  AddToScene(newKey);
  DumpSettingsInfo();
  // Loads from the new file instead of from params, and with the filter's signals left on, unlike
  // SaveSettingAs.
  LoadSetting(newKey, true);
  if (scene) {
    scene->RefreshThumbnail(newKey);
    scene->showUser();
  }
  // The filter hears of the stored names only here, after the write has succeeded.
  filter->OnPresetCategoryStored(category, medium);
  filter->OnPresetNameStored(name, medium);
}

// Exports in one of two ways: a readable recently used preset gets new details and is written from
// its parameters, while any other is copied byte for byte. The catalogue and the source file are
// not changed by either.
void SettingsManager::ExportSetting(const QString& key) {
  const SettingEntryPtr entry = catalogue.value(key);
  GeneralFilter* general = GeneralFilter::Instance();
  if (!entry || !general) return;
  ++UsageCounters()[QStringLiteral("Setting Exported")];
  QString startFolder = ReadTextSetting(QSettings(), SharedSettings::kExportFolder);
  if (startFolder.isEmpty()) {
    // value(0) gives an empty string when the platform reports no documents folder, so the list
    // needs no size check.
    startFolder = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
  }

  const QString source = SettingFilePath(key);
  ParameterMap params = NewParameterMap();
  const bool read = !source.isEmpty() && ReadPresetFile(source, params);
  QString name;
  QString category;
  QString description;
  // The entry's flag, not the category text: that was written in the
  // language of the day it was saved.
  const bool rewrite = read && entry->recent;
  // A recently used preset whose file could not be read skips the dialog and falls to the plain
  // copy, under its present file name.
  if (rewrite) {
    description = GetStringParameter(params, Code::SEde);
    name = tr("Exported Preset Name");
    category = recentlyUsedLabel;
    if (!EditSettingDetails(name, category, description, params, false, tr("Enter Preset Details"))) {
      return;
    }
    StoreSettingDetails(params, name, category, description);
  }

  const QString folder = PromptFolder(PresetDialogParent(), QString(), startFolder);
  if (folder.isEmpty()) return;
  {
    QSettings settings;
    // The folder is remembered as soon as it is chosen, even if the export is then declined or
    // fails.
    WriteSetting(settings, SharedSettings::kExportFolder, folder);
  }
  QString fileName;
  if (rewrite) {
    QString error;
    fileName = MakePresetFileName(category, name, &error);
    if (fileName.isEmpty()) {
      Ask(QMessageBox::Critical, error);
      return;
    }
  } else {
    // An empty source gives an empty name, which skips the write below and ends in the warning at
    // the bottom.
    fileName = QFileInfo(source).fileName();
  }

  bool exported = false;
  if (!fileName.isEmpty()) {
    const QString target = QDir(folder).filePath(fileName);
    // The question is put only when the target name is taken. Any answer but Yes, closing the box
    // included, ends the export without a further message.
    if (SomethingAt(target) &&
        Ask(QMessageBox::NoIcon,
            tr(" '%1' already exists. Would you like to replace it? This operation cannot be undone")
                .arg(entry->name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
      return;
    }
    exported = rewrite ? WritePresetFile(target, params, general->GetFilter()->GetName())
                       : CopyPresetFile(source, target);
  }
  if (exported) {
    Ask(QMessageBox::Information, tr("The preset file was exported successfully."));
  } else {
    Ask(QMessageBox::Warning, tr("The preset file could not be exported."));
  }
}

// The file goes first and the entry after it, so a failed removal leaves the two in agreement.
void SettingsManager::DeleteSetting(const QString& key, bool quiet, bool selectNext) {
  if (IsFactoryKey(key)) {
    qInfo() << "Factory presets are not deleted:" << key;
    return;
  }
  const SettingEntryPtr entry = catalogue.value(key);
  if (!entry) return;
  if (!quiet) {
    // Counted when the question is put, so a declined deletion counts too and a quiet one does
    // not.
    ++UsageCounters()[QStringLiteral("Setting Deleted")];
    if (Ask(QMessageBox::NoIcon,
            tr("Are you sure you want to delete '%1'? This operation cannot be undone.")
                .arg(entry->name),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
      return;
    }
  }
  // An entry with no valid path, or whose file has already gone, passes the removal test and is
  // simply dropped from the catalogue.
  const QString path = SettingFilePath(key);
  // QFile unlinks the name it is given: a link goes, its target stays.
  if (!path.isEmpty() && SomethingAt(path) && !QFile::remove(path)) {
    Ask(QMessageBox::Critical, tr("The file '%1' could not be deleted.\n Please make sure it is "
                                  "writable and that is not opened by another process.")
                                   .arg(path));
    return;
  }
  // The scene is told while the entry is still filed, so the key can still be looked up during
  // this call.
  if (scene) scene->RemoveSetting(key, selectNext);
  catalogue.remove(key);
  DumpSettingsInfo();
}

void SettingsManager::deleteSelectedSetting() {
  if (!scene) return;
  const QString key = scene->SelectedSettingKey();
  // An empty or unknown key stops here; a factory key passes and is turned away by DeleteSetting.
  if (catalogue.contains(key)) DeleteSetting(key, false, true);
}

void SettingsManager::ToggleFavorite(const QString& key) {
  const SettingEntryPtr entry = catalogue.value(key);
  if (!entry) return;
  // The entry is shared with the catalogue, so flipping it here is enough for WriteFavorites,
  // which passes on the whole catalogue. Factory presets can be marked as well, since their files
  // are not touched.
  entry->favourite = !entry->favourite;
  if (scene) scene->SetSettingData(key, SettingRole::favs, entry->favourite);
  WriteFavorites();
}
