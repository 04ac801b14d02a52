#include "app/command_line_presets.h"

#include <QCoreApplication>

#include "filter/general_filter.h"

bool ParsePresetSpec(const QString& text, PresetSpec* spec) {
  QString unquoted = text;
  unquoted.remove(QLatin1Char('"'));
  const QStringList fields = unquoted.split(QLatin1Char('|'), Qt::KeepEmptyParts);
  if (fields.size() != 3) return false;
  spec->factory = fields[0].toLower() == QLatin1String("factory");
  spec->category = fields[1];
  spec->name = fields[2];
  return true;
}

QString PresetCountError(int specCount, int fileCount) {
  if (specCount <= 1 || specCount == fileCount) return QString();
  return QCoreApplication::translate(
             "CommandLine",
             "%1 preset specifications for %2 files: give one for all files or "
             "one per file.")
      .arg(specCount)
      .arg(fileCount);
}

bool AssignFilePresets(const QStringList& specs, int fileCount, QList<PresetSpec>* filePresets,
                       QString* error) {
  filePresets->clear();
  if (specs.isEmpty()) {
    *error = QCoreApplication::translate(
        "CommandLine",
        "\"-no-ui\" needs a preset: -s:<kind>|<category>|<name>, where the kind "
        "\"factory\" names a factory preset and any other a user preset.");
    return false;
  }
  const QString countError = PresetCountError(specs.size(), fileCount);
  if (!countError.isEmpty()) {
    *error = countError;
    return false;
  }
  QList<PresetSpec> parsed;
  for (const QString& text : specs) {
    PresetSpec spec;
    if (!ParsePresetSpec(text, &spec)) {
      *error = QCoreApplication::translate("CommandLine",
                                           "The preset specification \"%1\" is not of the form "
                                           "<kind>|<category>|<name>.")
                   .arg(text);
      return false;
    }
    parsed.append(spec);
  }
  for (int i = 0; i < fileCount; ++i)
    filePresets->append(parsed.size() == 1 ? parsed[0] : parsed[i]);
  return true;
}

int FileIndexForImagePath(const QStringList& files, const QString& imagePath) {
  for (int i = 0; i < files.size(); ++i) {
    QString path = files[i];
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path == imagePath) return i;
  }
  return -1;
}

bool LoadFilePresetParameters(IGeneralFilter& filter, const ParameterMap& baseParameters,
                              const QList<PresetSpec>& filePresets, QList<ParameterMap>* perFile,
                              QString* error) {
  perFile->clear();
  QList<PresetSpec> loaded;
  QList<ParameterMap> loadedParameters;
  for (const PresetSpec& spec : filePresets) {
    const int known = loaded.indexOf(spec);
    if (known >= 0) {
      perFile->append(loadedParameters[known]);
      continue;
    }
    filter.LoadSetting(baseParameters);
    if (filter.LoadSettingByName(spec.factory, spec.category, spec.name) != KWResult::kDone) {
      *error = (spec.factory ? QCoreApplication::translate(
                                   "CommandLine",
                                   "Cannot read the factory preset \"%1\" of the category "
                                   "\"%2\": it is missing or damaged.")
                             : QCoreApplication::translate(
                                   "CommandLine",
                                   "Cannot read the user preset \"%1\" of the category "
                                   "\"%2\": it is missing or damaged."))
                   .arg(spec.name, spec.category);
      perFile->clear();
      return false;
    }
    ParameterMap parameters;
    filter.GetPresetParameters(&parameters);
    loaded.append(spec);
    loadedParameters.append(parameters);
    perFile->append(parameters);
  }
  return true;
}
