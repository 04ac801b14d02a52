/*
 * Keeps the preset catalogue and serves its core operations: resolving keys to files, loading
 * presets into the filter, showing entries in the scene and running the details dialog. A key
 * finds the entry, the entry's flags choose the user or factory folder, and that folder plus the
 * entry's path names the file. Folders are asked of the filter each time, so without a filter the
 * paths come out empty and file operations stop there. The scene is optional, and each use of it
 * here is guarded.
 */
#include "presets/store/settings_manager.h"

#include <memory>

#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/store/manifest_check.h"
#include "presets/store/preset_dialog_parent.h"
#include "presets/preset_relative_path.h"
#include "presets/store/setting_details_dialog.h"

namespace {

std::unique_ptr<SettingsManager>& TheInstance() {
  static std::unique_ptr<SettingsManager> instance;
  return instance;
}

// dataFolder + "/" + the filter title; empty when either is, so no path is
// ever built on an empty base.
QString PresetFolderIn(const QString& dataFolder) {
  GeneralFilter* filter = GeneralFilter::Instance();
  if (!filter || dataFolder.isEmpty()) return QString();
  const QString title = filter->GetFilterTitle();
  if (title.isEmpty()) return QString();
  return dataFolder + QLatin1Char('/') + title;
}

// Takes the language map out, changes one language and stores the whole map back, so texts in
// other languages survive: {"en": "Soft"} with "de" added holds both.
void SetLanguageEntry(ParameterMap& params, int key, const QString& language, const QString& text) {
  QVariantMap texts = GetVariantMapParameter(params, key);
  texts.insert(language, text);
  params.insert(key, texts);
}

}  // namespace

// The label is set before LoadCatalogue runs, so loading can already use it.
SettingsManager::SettingsManager(Start start) : recentlyUsedLabel(tr("Recently Used")) {
  if (start == Start::kLoad) LoadCatalogue();
}

SettingsManager::~SettingsManager() {
  // A QThread destroyed while it runs aborts the process.
  StopManifestCheck(manifestCheck);
}

// The pointer is set only once the constructor has returned. Code that runs during loading must
// therefore work on the object itself: a call to Instance from there would find null and start
// constructing another manager.
SettingsManager& SettingsManager::Instance() {
  std::unique_ptr<SettingsManager>& instance = TheInstance();
  if (!instance) instance = std::make_unique<SettingsManager>();
  return *instance;
}

// Leaves the pointer null, which is what makes the next Instance call build a new catalogue.
void SettingsManager::ReleaseInstance() { TheInstance().reset(); }

QString SettingsManager::RegisterEntry(const QString& category, const QString& name,
                                       const QString& path, const QString& description, bool isUser,
                                       bool recent, int filterMode) {
  auto entry = std::make_shared<SettingEntry>();
  entry->path = path;
  entry->description = description;
  // A replacement starts unmarked, so a caller that files over a favourite loses the mark.
  entry->favourite = false;
  // The flag and the key prefix can differ: with isUser and recent both true, user is false while
  // the key still begins with "<".
  entry->user = isUser && !recent;
  entry->filterMode = filterMode;
  entry->recent = recent;
  entry->category = category;
  entry->name = name;
  const QString key = MakeSettingKey(path, isUser, recent);
  catalogue.insert(key, entry);
  return key;
}

// The leading "::" picks the free function; without it the member would call itself without end.
QString SettingsManager::MakeSettingKey(const QString& relativePath, bool isUser, bool recent) {
  return ::MakeSettingKey(relativePath, isUser, recent);
}

QString SettingsManager::UserPresetFolder() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? PresetFolderIn(filter->GetUserDataFolder()) : QString();
}

QString SettingsManager::FactoryPresetFolder() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? PresetFolderIn(filter->GetDataFolder()) : QString();
}

QString SettingsManager::ManifestPath() {
  const QString folder = UserPresetFolder();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/manifest.xml");
}

QString SettingsManager::SettingFilePath(const QString& key) const {
  const SettingEntryPtr entry = catalogue.value(key);
  // Paths come from the manifest too, which anyone can edit: one that could
  // leave its folder names no file.
  if (!entry || !IsValidPresetRelativePath(entry->path)) return QString();
  // Recently used presets have user false but live below the user folder, so both flags are
  // tested. With the folder "/u/T" and the path "/Soft/a.f1s" the result is "/u/T/Soft/a.f1s";
  // whether that file exists is left to the caller.
  const QString folder =
      (entry->user || entry->recent) ? UserPresetFolder() : FactoryPresetFolder();
  if (folder.isEmpty()) return QString();
  // The relative path begins with its own "/".
  return folder + entry->path;
}

void SettingsManager::AddToScene(const QString& key) {
  if (!scene) return;
  const SettingEntryPtr entry = catalogue.value(key);
  if (!entry) return;
  // The thumbnail is added first because the calls after it address it by its key.
  scene->AddSetting(key, entry->category, entry->name, WrapToolTipText(entry->description));
  scene->SetSettingData(key, SettingRole::favs, entry->favourite);
  scene->SetSettingData(key, SettingRole::SEus, entry->user);
  scene->SetSettingData(key, SettingRole::FiMO, int(entry->filterMode));
  scene->SetSettingData(key, SettingRole::recs, entry->recent);
  scene->SetSettingData(key, SettingRole::seID, key);
}

QString SettingsManager::FindSetting(const QString& category, const QString& name,
                                     bool isUser) const {
  // A linear search in key order. With isUser false both recently used and factory entries
  // qualify, and "<" sorts before ">", so a recently used match wins.
  for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it) {
    const SettingEntry& entry = *it.value();
    if (entry.user == isUser && entry.name == name && entry.category == category) return it.key();
  }
  return QString();
}

void SettingsManager::LoadSetting(const QString& key, bool select) {
  const SettingEntryPtr entry = catalogue.value(key);
  if (!entry) return;
  const QString path = SettingFilePath(key);
  if (path.isEmpty()) return;
  ParameterMap params = NewParameterMap();
  // Returning here leaves both the filter's current setting and the scene's selection as they
  // were.
  if (!ReadPresetFile(path, params)) return;
  // The entry's flag overrides whatever the file carried, since where the file lies decides
  // whether it is a user preset.
  params.insert(Code::SEus, entry->user);
  if (GeneralFilter* filter = GeneralFilter::Instance()) filter->LoadSetting(params);
  if (select && scene) scene->SelectSetting(key);
}

void SettingsManager::ReadSettingParameters(const QString& key, ParameterMap& params) const {
  const QString path = SettingFilePath(key);
  if (!path.isEmpty()) ReadPresetFile(path, params);
}

bool SettingsManager::EditSettingDetails(QString& name, QString& category, QString& description,
                                         ParameterMap& params, bool force, const QString& title) {
  SettingDetailsRequest request;
  request.parent = PresetDialogParent();
  request.name = name;
  request.category = category;
  request.categories = UserCategories();
  request.description = description;
  request.force = force;
  request.title = title;
  SettingDetailsAnswer answer;
  // The caller's texts are assigned only below this line, which is what keeps them unchanged on
  // rejection. The map is handed over directly, so options stored by the dialog reach the caller
  // through params.
  if (!CurrentSettingDetailsDialog().Run(request, params, &answer)) return false;
  switch (answer.choice) {
    case SettingDetailsAnswer::Category::kExisting:
      category = answer.existingCategory;
      break;
    case SettingDetailsAnswer::Category::kNew:
      category = answer.newCategory;
      break;
    case SettingDetailsAnswer::Category::kNone:
      category.clear();
      break;
  }
  name = answer.name;
  description = answer.description.trimmed();
  return true;
}

QStringList SettingsManager::UserCategories() const {
  QStringList categories;
  // Recently used entries have user false, so their category is not offered as a user category.
  for (const SettingEntryPtr& entry : catalogue) {
    if (entry->user && !categories.contains(entry->category)) categories.append(entry->category);
  }
  return categories;
}

void SettingsManager::StoreSettingDetails(ParameterMap& params, const QString& name,
                                          const QString& category, const QString& description) {
  // The plain entries are overwritten outright, while the language maps below change only the
  // current UI language's text.
  params.insert(Code::SEna, name);
  params.insert(Code::SEca, category);
  params.insert(Code::SEde, description);
  const QString language = UILanguage();
  SetLanguageEntry(params, Code::SEls, language, name);
  SetLanguageEntry(params, Code::SElc, language, category);
  // The saving code passes "emptydesc" to keep the translated descriptions.
  if (description != QLatin1String("emptydesc")) {
    SetLanguageEntry(params, Code::SEld, language, description);
  }
}
