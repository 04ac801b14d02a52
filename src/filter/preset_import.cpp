/*
 * Walks the old preset folders name by name, turns each file into a parameter map, writes that map
 * as a new preset file and builds an HTML report. ImportAllPreviousVersionPresets drives the run;
 * ImportFolder holds the loop and the bookkeeping common to full and layer presets, and takes the
 * step for one file as a callable. That step answers with an Outcome, which decides the list the
 * file is reported in. A stored settings flag changes the wording of the report and is set after
 * the last folder.
 */
#include "filter/preset_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "filter/filter.h"
#include "filter/preset_upgrade.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/settings_keys.h"
#include "params/ui_language.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"

using namespace Code;

namespace {

bool IsLaterRun() { return ReadBoolSetting(QSettings(), SharedSettings::kUserSettingsImported); }

// The part of the file name before its first dot, ready for the HTML.
QString ListEntry(const QString& path) {
  const QString fileName = QFileInfo(path).fileName();
  return QLatin1Char(' ') + fileName.section(QLatin1Char('.'), 0, 0).toHtmlEscaped() +
         QStringLiteral("<br>");
}

// The whole file as UTF-8; false when it cannot be opened or read or is
// larger than the preset store reads (invalid bytes become U+FFFD).
bool ReadPresetText(const QString& path, QString* text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  if (file.size() > kMaxPresetFileBytes) return false;
  // The size may change meanwhile: never read past the limit.
  const QByteArray bytes = file.read(kMaxPresetFileBytes + 1);
  // The one byte read beyond the limit tells a file that has grown too large from one that just
  // fits.
  if (bytes.size() > kMaxPresetFileBytes || file.error() != QFileDevice::NoError) return false;
  *text = QString::fromUtf8(bytes);
  return true;
}

// kSkipped means the target already exists; such a file is neither listed nor counted.
enum class Outcome { kWritten, kFailed, kSkipped };

Outcome ImportFullPreset(const Filter& filter, const QString& source, const QString& folderName,
                         const QString& productFolder) {
  if (productFolder.isEmpty()) return Outcome::kFailed;
  MakePath(productFolder + QLatin1Char('/') + filter.GetName());
  QString text;
  if (!ReadPresetText(source, &text)) return Outcome::kFailed;
  ParameterMap params;
  if (!UpgradePreviousVersionPreset(filter, text, folderName, &params, nullptr))
    return Outcome::kFailed;

  const QString language = UILanguage();
  // Read after the upgrade, so the target name follows any change the upgrade made to category or
  // name in the current interface language.
  const QString category = GetVariantMapParameter(params, SElc).value(language).toString();
  const QString name = GetVariantMapParameter(params, SEls).value(language).toString();
  const QString target =
      MakePresetFilePath(category, name, productFolder, filter.GetName(), folderName, false);
  if (target.isEmpty()) return Outcome::kFailed;
  // An existing file is left as it is, so a second run does not overwrite presets written by the
  // first one or edited since.
  if (QFileInfo::exists(target)) return Outcome::kSkipped;
  return WritePresetFile(target, params, filter.GetName()) ? Outcome::kWritten : Outcome::kFailed;
}

Outcome ImportLayerPreset(const Filter& filter, const QString& source, const QString& layerName,
                          const QString& productFolder) {
  if (productFolder.isEmpty()) return Outcome::kFailed;
  const QString layerFolder = productFolder + QLatin1Char('/') + layerName;
  MakePath(layerFolder);
  QString text;
  if (!ReadPresetText(source, &text)) return Outcome::kFailed;
  ParameterMap params;
  if (!UpgradePreviousVersionLayerPreset(filter, text, layerName, &params, nullptr))
    return Outcome::kFailed;
  // The file keeps its old name, unlike a full preset, whose file name is built from category and
  // name. The target is checked after the upgrade, so an unreadable source is listed as failed
  // even when the target exists.
  const QString target = layerFolder + QLatin1Char('/') + QFileInfo(source).fileName();
  if (QFileInfo::exists(target)) return Outcome::kSkipped;
  return WritePresetFile(target, params, layerName) ? Outcome::kWritten : Outcome::kFailed;
}

template <typename ImportOne>
bool ImportFolder(const Filter& filter, const QString& folderName, QString* html, int* processed,
                  ImportOne importOne) {
  const bool laterRun = IsLaterRun();
  QString upgraded;
  QString failed;
  for (const QString& source :
       PreviousVersionPresetFiles(filter.GetPreviousVersionFolders(folderName))) {
    const Outcome outcome = importOne(source);
    if (outcome == Outcome::kSkipped) continue;
    (outcome == Outcome::kWritten ? upgraded : failed) += ListEntry(source);
    if (processed) ++*processed;
  }
  AppendImportResultHtml(folderName, upgraded, failed, laterRun, html);
  // ListEntry never returns an empty string, so a list with text means at least one file was
  // written.
  return !upgraded.isEmpty();
}

}  // namespace

// The lists must arrive escaped, as ListEntry makes them; the folder name is escaped here.
void AppendImportResultHtml(const QString& folderName, const QString& upgradedList,
                            const QString& failedList, bool laterRun, QString* html) {
  const QString heading =
      QStringLiteral("<p style=\"font-size : large;\">Results for folder \"%1\":</p>")
          .arg(folderName.toHtmlEscaped());
  if (!failedList.isEmpty()) {
    *html += heading;
    *html += (laterRun ? QStringLiteral("<p style=\"font-size : large;\">The following settings "
                                        "could not be upgraded:</p><br>%1<br>")
                       : QStringLiteral("<p style=\"font-size : large;\">The automated settings "
                                        "upgrader failed on the following settings:</p><br>%1<br>"))
                 .arg(failedList);
  }
  // A later run with failures but no upgrades gets both blocks: the failed list, then the line
  // that nothing new was found. On the first run a folder with both lists empty adds nothing to
  // the report.
  if (!upgradedList.isEmpty()) {
    *html += heading;
    *html += (laterRun ? QStringLiteral("<p style=\"font-size : large;\">The following settings "
                                        "were upgraded successfully:</p><br>%1<br>")
                       : QStringLiteral("<p style=\"font-size : large;\">The following settings "
                                        "were automatically upgraded:</p><br>%1<br>"))
                 .arg(upgradedList);
  } else if (laterRun) {
    *html += heading;
    *html += QStringLiteral("<p style=\"font-size : large;\">No new settings were found.</p>");
  }
}

QStringList PreviousVersionPresetFiles(const QStringList& folders) {
  QStringList files;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    QStringList names =
        dir.entryList({QStringLiteral("*.f1s")}, QDir::Files | QDir::NoDotAndDotDot);
    // Sorting by character code puts capitals first, so Zinc.f1s comes before apple.f1s. The order
    // of the folders is kept, and when two files lead to one target, the later is skipped once the
    // earlier is written.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) files << dir.filePath(name);
  }
  return files;
}

bool ImportPreviousVersionPresets(const Filter& filter, const QString& filterName,
                                  const QString& productFolder, QString* html, int* processed) {
  return ImportFolder(filter, filterName, html, processed, [&](const QString& source) {
    return ImportFullPreset(filter, source, filterName, productFolder);
  });
}

bool ImportPreviousVersionLayerPresets(const Filter& filter, const QString& layerName,
                                       const QString& productFolder, QString* html) {
  return ImportFolder(filter, layerName, html, nullptr, [&](const QString& source) {
    return ImportLayerPreset(filter, source, layerName, productFolder);
  });
}

PresetImportResult ImportAllPreviousVersionPresets(const Filter& filter,
                                                   const QString& productFolder) {
  PresetImportResult result;
  // The import runs inside the condition, so every name is processed, whether or not an earlier
  // one wrote anything.
  for (const QString& name : filter.GetFilterNames())
    if (ImportPreviousVersionPresets(filter, name, productFolder, &result.html,
                                     &result.fullPresetsProcessed))
      result.wroteAny = true;
  for (const QString& name : filter.GetLayerNames())
    if (ImportPreviousVersionLayerPresets(filter, name, productFolder, &result.html))
      result.wroteAny = true;
  QSettings settings;
  // Set last, because ImportFolder reads this flag for each folder: set earlier, the first run
  // would already use the wording of a later one. It is set even when no file was found or some
  // failed.
  WriteSetting(settings, SharedSettings::kUserSettingsImported, true);
  return result;
}
