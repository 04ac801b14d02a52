// Saving the current setting: a user preset named in the details dialog, or
// a recently used preset named after the moment of saving, and the trim that
// keeps the recently used folder short.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QTime>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/store/edit_settings_prompts.h"
#include "presets/store/preset_dialog_parent.h"
#include "presets/store/settings_manager.h"
#include "ui/services/clock.h"

namespace {

const QString kStampFormat = QStringLiteral("yyyy_MM_dd_hh_mm_ss");

// A preset file's name without its suffix, which may be in any case.
QString PresetBaseName(const QString& fileName) {
  return fileName.left(fileName.size() - int(qstrlen(kPresetFileSuffix)));
}

// The moment a recently used preset's base name records; invalid for any
// other name. Read as UTC so that a stamp from a daylight-saving gap or
// overlap is still one valid moment.
QDateTime StampOf(const QString& base) {
  if (base.size() != kStampFormat.size()) return QDateTime();
  const QDate date = QDate::fromString(base.left(10), QStringLiteral("yyyy_MM_dd"));
  const QTime time = QTime::fromString(base.mid(11), QStringLiteral("hh_mm_ss"));
  if (base.at(10) != QLatin1Char('_') || !date.isValid() || !time.isValid()) return QDateTime();
  return QDateTime(date, time, Qt::UTC);
}

QString CurrentImageFilePath(const GeneralFilter& general) {
  IHostAdapter* host = general.GetHostAdapter();
  return host ? host->GetImageFilePath(host->GetCurrentImageID()) : QString();
}

}  // namespace

void SettingsManager::SaveCurrent() { SaveCurrent(false); }

void SettingsManager::SaveCurrent(bool recentlyUsed) {
  // Counted before the dialog, so a cancelled save counts too.
  if (!recentlyUsed) ++UsageCounters()[QStringLiteral("Setting Saved")];
  GeneralFilter* general = GeneralFilter::Instance();
  if (!general) return;
  const std::shared_ptr<Filter> filter = general->GetFilter();
  const ParameterMap current = general->CurrentParameters();
  const int medium = GetIntParameter(current, Code::FiMO);
  ParameterMap params = NewParameterMap();
  general->GetPresetParameters(&params);
  // One reading for the stamp, the name and the description.
  const QDateTime now = CurrentClock().LocalDateTime();

  QString name;
  QString category;
  QString description;
  QString path;
  if (recentlyUsed) {
    name = now.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
    category = recentlyUsedLabel;
    QString base = filter->GetLocalizedName(current, medium);
    if (base != tr("Factory Default")) {
      base = filter->GetLocalizedCategory(current, medium) + QStringLiteral(" | ") + base;
    }
    QString line = tr("Based on ") + base;
    if (filter->IsModifiedSetting(current, medium)) line += QLatin1Char(' ') + tr("(modified)");
    description = line + QStringLiteral("\n\n") + tr("Used on file: ") +
                  CurrentImageFilePath(*general) + QStringLiteral("\n\n") + tr("Applied on: ") +
                  QLocale::system().toString(now, QLocale::LongFormat);
    // Without a user folder there is nowhere to remember it; that stays quiet.
    if (UserPresetFolder().isEmpty()) return;
    const QString folder =
        MakePresetFolderPath(category, name, general->GetUserDataFolder(), filter->GetName(),
                             filter->GetModeName(medium), true);
    TrimRecentlyUsed(folder);
    path = folder + now.toString(kStampFormat) + QLatin1String(kPresetFileSuffix);
    // A second save within the same second replaces the first: the write
    // renames over it, so no removal is needed first.
  } else {
    name = filter->GetLocalizedName(current, medium);
    if (name == tr("Factory Default")) name = tr("New Preset");
    category = filter->GetLocalizedCategory(current, medium);
    description = GetStringParameter(current, Code::SEde);
    if (!EditSettingDetails(name, category, description, params, false, QString())) return;
    path = UserPresetFilePathOrReport(category, name, medium);
    if (path.isEmpty()) return;
    // Escaped names collide ("a\b" and "a-1-b"), so any file there is asked
    // about, not only one the catalogue lists under this name.
    if (!EditSettingsDlgBase::ConfirmOverwrite(PresetDialogParent(), path, name)) return;
  }

  const QString relativePath = UserRelativePath(path);
  StoreSettingDetails(params, name, category, description);
  if (relativePath.isEmpty() || !WritePresetFile(path, params, filter->GetName())) {
    if (!recentlyUsed) ReportWriteFailure();
    return;
  }

  // The preset it replaces leaves only now that the new file is there.
  const QString replaced = recentlyUsed ? QString() : FindSetting(category, name, true);
  const QString key = RegisterEntry(category, name, relativePath, description, true, recentlyUsed,
                                    GetIntParameter(params, Code::FiMO));
  if (!replaced.isEmpty() && replaced != key) {
    if (scene) scene->RemoveSetting(replaced, false);
    catalogue.remove(replaced);
  }
  AddToScene(key);
  DumpSettingsInfo();
  if (recentlyUsed) return;

  LoadSetting(key, true);
  if (scene) {
    scene->RefreshThumbnail(key);
    scene->showUser();
  }
  filter->OnPresetCategoryStored(category, medium);
  filter->OnPresetNameStored(name, medium);
}

void SettingsManager::TrimRecentlyUsed(const QString& folder) {
  const QDir dir(folder);
  if (!dir.exists()) return;
  // Regular files only: links and folders are never the store's to delete.
  // The suffix is matched here, in any case, as it is stripped below.
  const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                          QDir::Name | QDir::Reversed);
  const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');

  const auto removePreset = [this](const QString& path) {
    const QString key = MakeSettingKey(UserRelativePath(path), true, true);
    // DeleteSetting reports a file it cannot remove and keeps its entry.
    if (catalogue.contains(key)) DeleteSetting(key, true, false);
    else QFile::remove(path);
  };

  QMap<QDateTime, QString> stamped;  // oldest first
  for (const QString& name : names) {
    if (!name.endsWith(QLatin1String(kPresetFileSuffix), Qt::CaseInsensitive)) continue;
    const QString path = base + name;
    const QDateTime stamp = StampOf(PresetBaseName(name));
    if (!stamp.isValid()) {
      removePreset(path);
    } else if (!stamped.contains(stamp)) {
      stamped.insert(stamp, path);
    }
  }
  int excess = stamped.size() - kRecentlyUsedKept;
  for (auto it = stamped.cbegin(); excess > 0; ++it, --excess) removePreset(it.value());
}
