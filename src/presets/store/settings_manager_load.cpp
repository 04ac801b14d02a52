// Loading the catalogue, attaching the browser's scene, following a moved
// user folder, and keeping the catalogue in step with the folders through
// the background check.
#include <QFile>
#include <QFileInfo>
#include <QtDebug>
#include <functional>

#include "params/data_folders.h"
#include "params/ui_language.h"
#include "presets/store/favorites_file.h"
#include "presets/store/manifest_check.h"
#include "presets/store/manifest_file.h"
#include "presets/store/preset_folder_scan.h"
#include "presets/store/settings_manager.h"
#include "ui/services/clock.h"

namespace {

// The rescan SetScene schedules runs after the browser has drawn.
constexpr int kImportScanDelayMs = 10;

}  // namespace

void SettingsManager::LoadCatalogue() {
  // Its snapshot is of the catalogue about to go.
  StopManifestCheck(manifestCheck);
  manifestCheck = nullptr;

  catalogue.clear();
  keyOrder.clear();
  if (scene) scene->RemoveAllSettings();

  // A stale manifest is not read again: one that could not be removed
  // would otherwise be loaded, checked and found stale without end.
  const bool fromManifest = !manifestStale && ReadManifest();
  if (fromManifest) {
    SanitizeManifest();
    ReadFavorites();
    return;
  }
  ScanPresetFolder(FactoryPresetFolder(), false);
  ScanPresetFolder(UserPresetFolder(), true);
  // Before the write, which rewrites "Fav.dat" from the catalogue's marks.
  ReadFavorites();
  manifestStale = false;
  // The folders were just read, so the fresh manifest is not checked.
  DumpSettingsInfo();
}

bool SettingsManager::ReadManifest() {
  catalogue.clear();
  keyOrder.clear();
  if (scene) scene->RemoveAllSettings();
  const QString path = ManifestPath();
  if (path.isEmpty()) return false;
  const ManifestReading reading = ReadManifestFile(path, UILanguage());
  if (!reading.usable) return false;
  for (const ManifestEntry& entry : reading.entries) {
    keyOrder.append(RegisterEntry(entry.category, entry.name, entry.path, entry.description,
                                  entry.user, entry.recent, entry.filterMode));
  }
  return true;
}

void SettingsManager::ReadFavorites() {
  const QString folder = UserPresetFolder();
  if (folder.isEmpty()) return;
  const FavoritesReading reading = ReadFavoritesFile(folder + QStringLiteral("/Fav.dat"), catalogue);
  if (!scene) return;
  for (const QString& key : reading.marked) scene->SetSettingData(key, SettingRole::favs, true);
}

void SettingsManager::ScanPresetFolder(const QString& folder, bool isUser) {
  std::function<bool(const QString&)> known;
  // Before the scene is filled every file is read; after, only new ones.
  if (sceneFilled) known = [this](const QString& key) { return catalogue.contains(key); };
  for (const ScannedPreset& preset : ScanPresetTree(folder, isUser, known)) {
    keyOrder.append(preset.key);
    if (!preset.headerRead) continue;
    const QString key = RegisterEntry(preset.category, preset.name, preset.relativePath,
                                      preset.description, isUser, preset.recent, preset.filterMode);
    if (sceneFilled) AddToScene(key);
  }
}

void SettingsManager::DumpSettingsInfo() {
  if (manifestStale) return;
  if (!scene) {
    manifestWritePending = true;
    return;
  }
  manifestWritePending = false;
  const QString path = ManifestPath();
  if (path.isEmpty()) return;
  // The user preset folder is made with the first preset saved there.
  MakePath(UserPresetFolder());
  if (!WriteManifestFile(path, UILanguage(), scene->OrderedSettingKeys(), catalogue)) {
    qWarning() << "The preset manifest could not be written:" << path;
  }
  WriteFavorites();
}

void SettingsManager::SetScene(SettingsScene* newScene) {
  scene = newScene;
  if (!scene) return;
  scene->RemoveAllSettings();
  for (const QString& key : keyOrder) {
    if (catalogue.contains(key)) AddToScene(key);
  }
  sceneFilled = true;
  scene->showAll();
  if (manifestWritePending) DumpSettingsInfo();
  if (importScanPending) {
    importScanPending = false;
    CurrentClock().SingleShot(kImportScanDelayMs, this, [this] { scanForImportedSettings(); });
  }
}

void SettingsManager::SceneDestroyed(SettingsScene* destroyed) {
  if (scene == destroyed) scene = nullptr;
}

void SettingsManager::ReloadUserSettings() {
  QStringList userKeys;
  for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
    if (it.value()->user || it.value()->recent) userKeys.append(it.key());
  }
  for (const QString& key : userKeys) {
    if (scene) scene->RemoveSetting(key, false);
    catalogue.remove(key);
  }
  if (!scene) {
    importScanPending = true;
    return;
  }
  ScanPresetFolder(UserPresetFolder(), true);
  ReadFavorites();
  DumpSettingsInfo();
}

void SettingsManager::SetManifestCheckHook(std::function<void()> hook) {
  manifestCheckHook = std::move(hook);
}

void SettingsManager::SanitizeManifest() {
  StopManifestCheck(manifestCheck);
  manifestCheck = nullptr;

  // The check never reads the catalogue: it gets keys, files and flags.
  ManifestCheckSnapshot snapshot;
  snapshot.factoryFolder = FactoryPresetFolder();
  snapshot.userFolder = UserPresetFolder();
  snapshot.entries.reserve(catalogue.size());
  for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
    snapshot.entries.append(
        {it.key(), SettingFilePath(it.key()), it.value()->user, it.value()->recent});
  }
  manifestCheck = new VerifyManifestThread(std::move(snapshot), this);
  if (manifestCheckHook) manifestCheck->SetTestHook(manifestCheckHook);
  // A stopped check's finished() may still be queued when the next one
  // runs; only the current one's counts.
  const VerifyManifestThread* started = manifestCheck;
  const quint64 run = ++manifestCheckRuns;
  connect(manifestCheck, &QThread::finished, this, [this, started, run] {
    if (run == manifestCheckRuns && manifestCheck == started) SanitizeManifestDone();
  });
  manifestCheck->start(QThread::InheritPriority);
}

void SettingsManager::SanitizeManifestDone() {
  ManifestCheckFindings findings;
  if (manifestCheck) {
    // Called while the check runs: its own finished() comes later.
    if (!manifestCheck->isFinished()) return;
    findings = manifestCheck->Findings();
    manifestCheck->deleteLater();
    manifestCheck = nullptr;
  }
  const ManifestCheckActions actions =
      ActionsAfterManifestCheck(findings, importScanPending, scene != nullptr);
  if (actions.rebuild) {
    qInfo() << "The preset manifest is out of step with" << findings.staleFile << "; rebuilding";
    const QString manifest = ManifestPath();
    if (!manifest.isEmpty() && QFileInfo::exists(manifest) && !QFile::remove(manifest)) {
      qWarning() << "The preset manifest could not be removed:" << manifest;
    }
    manifestStale = true;
    LoadCatalogue();
    return;
  }
  if (actions.markImportPending) importScanPending = true;
  if (actions.rescanUser) scanForImportedSettings();
}

void SettingsManager::scanForImportedSettings() {
  if (!scene) {
    importScanPending = true;
    return;
  }
  importScanPending = false;
  ScanPresetFolder(UserPresetFolder(), true);
  ReadFavorites();
  DumpSettingsInfo();
}
