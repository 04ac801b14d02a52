// SettingsManager: the process-wide catalogue of the filter's presets, from
// the factory preset folder, the user preset folder and its "Recently Used"
// folders. Every preset is a SettingEntry filed under its setting key (see
// setting_entry.h): "<" keys, user and recently used, sort before ">" keys,
// factory.
//
// The catalogue resolves keys to files, loads presets into the filter, adds
// them to the browser's scene (settings_scene.h) and runs the preset-details
// dialog (setting_details_dialog.h). It shows no message of its own here;
// the saving and editing operations show theirs through the prompt service.
//
// GUI thread only: the GUI thread makes the instance and every change. Other
// threads never read the catalogue; the thumbnail jobs and the check get
// paths and flags copied on the GUI thread. QtCore; no widgets.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "params/parameter_map.h"
#include "presets/store/setting_entry.h"
#include "presets/store/settings_scene.h"

class VerifyManifestThread;

class SettingsManager : public QObject {
  Q_OBJECT

 public:
  // kLoad fills the catalogue at once (LoadCatalogue); kEmpty leaves it
  // empty, for tests that file their own entries.
  enum class Start { kLoad, kEmpty };
  explicit SettingsManager(Start start = Start::kLoad);
  ~SettingsManager() override;
  SettingsManager(const SettingsManager&) = delete;
  SettingsManager& operator=(const SettingsManager&) = delete;

  // The program's catalogue, made at its first use (GUI thread).
  static SettingsManager& Instance();
  // Destroys it, so that it never outlives the application object; the next
  // Instance makes a new one.
  static void ReleaseInstance();

  // Files a new entry under its key, replacing one filed there; keyOrder,
  // the scene and the files are not touched. Answers the key.
  QString RegisterEntry(const QString& category, const QString& name, const QString& path,
                        const QString& description, bool isUser, bool recent, int filterMode);
  static QString MakeSettingKey(const QString& relativePath, bool isUser, bool recent);

  // Asked of the process-wide filter at every call. Empty when its data or
  // user data folder is (then that part has no presets at all).
  static QString UserPresetFolder();
  static QString FactoryPresetFolder();
  // Empty without a user preset folder.
  static QString ManifestPath();

  // The absolute path of the key's file; empty for a key the catalogue does
  // not hold, a path that fails IsValidPresetRelativePath, or a folder that
  // is empty.
  QString SettingFilePath(const QString& key) const;
  // One thumbnail for the key's entry; nothing without a scene or entry.
  void AddToScene(const QString& key);
  // The first key in catalogue order whose entry has exactly this name and
  // category and whose user flag equals isUser (so recently used presets
  // come before factory ones); empty when none has.
  QString FindSetting(const QString& category, const QString& name, bool isUser) const;
  // Reads the key's file and hands it, with SEus set, to the filter; select
  // also selects it in the scene. A file that cannot be read loads nothing.
  void LoadSetting(const QString& key, bool select);
  // The key's file read into params; params keeps its contents when the key
  // or the file is not there.
  void ReadSettingParameters(const QString& key, ParameterMap& params) const;
  // Runs the details dialog over the texts; false, with them unchanged, when
  // it was rejected. On acceptance the name is taken as typed and the
  // description trimmed; the category is the chosen "Existing" or "New" one,
  // else empty.
  bool EditSettingDetails(QString& name, QString& category, QString& description,
                          ParameterMap& params, bool force, const QString& title);
  // The categories of the user presets, each once, in catalogue order.
  QStringList UserCategories() const;
  // SEna, SEca, SEde and the UI language's entries of SEls, SElc and SEld;
  // the description "emptydesc" leaves SEld as it was.
  static void StoreSettingDetails(ParameterMap& params, const QString& name,
                                  const QString& category, const QString& description);

  // (Re)loads everything, then reads the favourites. From the manifest when
  // it can stand for the folders, and then the check compares it with them
  // in the background; else the folders are scanned and the manifest is
  // written (once a scene is attached) and no check starts. While the
  // manifest is stale the folders are scanned whatever the manifest says.
  void LoadCatalogue();
  // Attaches the browser's scene (not owned) and fills it in load order;
  // then writes a manifest that waited for it and runs a pending rescan of
  // the user folder 10 ms later. Null detaches it.
  void SetScene(SettingsScene* newScene);
  // The scene's destroy hook: a destroyed scene is forgotten, so nothing
  // reaches it. Another scene stays attached.
  void SceneDestroyed(SettingsScene* destroyed);
  // The user folder moved: the user and recently used presets are dropped
  // and read from the new folder; the factory ones stay.
  void ReloadUserSettings();
  // Every preset file of the tree: its key appended to keyOrder, its entry
  // registered when the header could be read. Once the scene is filled,
  // keys already filed are skipped and new entries are shown at once.
  void ScanPresetFolder(const QString& folder, bool isUser);
  // The background check while it runs or its finding waits; else null.
  VerifyManifestThread* ManifestCheck() const { return manifestCheck; }
  // Runs on the thread of every check started later, before it checks;
  // tests hold a check in it.
  void SetManifestCheckHook(std::function<void()> hook);

  // The browser's operations on one preset, named by its key; keys the
  // catalogue does not hold change nothing. Questions and failures go
  // through the prompt service. The factory folder is read-only here:
  // EditSetting and DeleteSetting on a factory key only log.
  //
  // A copy as a new user preset, named in the details dialog; it becomes the
  // current setting without newSettingLoaded.
  void SaveSettingAs(const QString& key);
  // New name, category and description of a user preset. The new file is
  // written before the old one is removed; an old file that cannot be
  // removed stays, with its entry, beside the new one.
  void EditSetting(const QString& key);
  // A copy into a folder the user chooses, outside the store; a recently
  // used preset is named in the details dialog on the way.
  void ExportSetting(const QString& key);
  // Removes the file (a link itself, never its target) and then the entry;
  // quiet asks nothing, but a file that cannot be removed is still reported
  // and keeps its entry.
  void DeleteSetting(const QString& key, bool quiet, bool selectNext);
  void ToggleFavorite(const QString& key);

  // Read access for the browser and the tests.
  const QMap<QString, SettingEntryPtr>& Catalogue() const { return catalogue; }
  SettingEntryPtr Entry(const QString& key) const { return catalogue.value(key); }
  const QStringList& KeyOrder() const { return keyOrder; }
  SettingsScene* Scene() const { return scene; }
  const QString& RecentlyUsedLabel() const { return recentlyUsedLabel; }
  bool IsSceneFilled() const { return sceneFilled; }
  bool IsManifestWritePending() const { return manifestWritePending; }
  bool IsImportScanPending() const { return importScanPending; }
  bool IsManifestStale() const { return manifestStale; }

  // Recently used presets older than the newest this many go before the
  // next one is written.
  static constexpr int kRecentlyUsedKept = 11;

 public slots:
  void deleteSelectedSetting();
  void SaveCurrent(bool recentlyUsed);
  void SaveCurrent();
  void DumpSettingsInfo();
  void SanitizeManifest();
  void scanForImportedSettings();
  void SanitizeManifestDone();

 private:
  // Deletes the time-stamped files of folder beyond the newest
  // kRecentlyUsedKept, and every other regular "*.f1s" file there.
  void TrimRecentlyUsed(const QString& folder);
  void WriteFavorites();
  // Fills catalogue and keyOrder from the manifest; false when it cannot
  // stand for the folders.
  bool ReadManifest();
  // Marks the favourites of "Fav.dat", in the scene too.
  void ReadFavorites();
  // Below the user preset folder, beginning with "/"; empty for a path that
  // does not lie in it.
  static QString UserRelativePath(const QString& path);
  // The user preset file for a name and category of that medium; empty, with
  // the message shown, when the name is refused or there is no user folder.
  static QString UserPresetFilePathOrReport(const QString& category, const QString& name,
                                            int medium);
  static void ReportWriteFailure();

  // tr("Recently Used"): the category recently used presets are saved with.
  QString recentlyUsedLabel;
  // SetScene has filled the scene; never reset.
  bool sceneFilled = false;
  SettingsScene* scene = nullptr;
  QMap<QString, SettingEntryPtr> catalogue;
  // Keys in load order (manifest or scan order); SetScene adds them in it.
  QStringList keyOrder;
  // The manifest was to be written while no scene was attached.
  bool manifestWritePending = false;
  // A rescan of the user folder is due.
  bool importScanPending = false;
  // The check removed the manifest; nothing writes it until the next load.
  bool manifestStale = false;
  // Owned (a child); null when no check runs.
  VerifyManifestThread* manifestCheck = nullptr;
  // Counts the checks started, so a stopped one's finished() is told apart.
  quint64 manifestCheckRuns = 0;
  std::function<void()> manifestCheckHook;
};
