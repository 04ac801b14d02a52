/*
 * Turns preset argument texts into one parameter map per file, in two stages. AssignFilePresets
 * works on text alone: it checks the count, splits each argument and spreads the choices over the
 * files. LoadFilePresetParameters takes such a list, runs each distinct choice through the filter
 * and checks the resulting values against the parameter table. Both stop at the first failure, put
 * its message in the error string and leave their output list empty.
 */
#include "app/command_line_presets.h"

#include <QCoreApplication>

#include "filter/general_filter.h"
#include "params/filter_parameter_table.h"

namespace {

QString PresetKindText(const PresetChoice& preset) {
  return preset.factory ? QCoreApplication::translate("CommandLine", "factory preset")
                        : QCoreApplication::translate("CommandLine", "user preset");
}

// The first value outside its control's span, as a message; empty when
// every value fits. The render would silently take a value the preset's
// author never could have set.
QString OutOfRangeError(const PresetChoice& preset, const ParameterMap& parameters) {
  const FilterParameterTable& table = FilterParameterTable::Instance();
  for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
    const std::optional<ParameterRange> range = table.Range(it.key());
    // Some keys' own defaults lie outside their controls' spans (a
    // placeholder the mask areas override); those are the program's values.
    if (!range || it.value() == table.DefaultValue(it.key())) continue;
    // A value that does not convert to a number cannot be compared and passes. Both ends of the
    // span are allowed: with 0 to 100, the value 100 passes and 100.5 is reported.
    bool isNumber = false;
    const double value = it.value().toDouble(&isNumber);
    if (!isNumber || (value >= range->minimum && value <= range->maximum)) continue;
    return QCoreApplication::translate("CommandLine",
                                       "The %1 \"%2\" of the category \"%3\" sets \"%4\" to %5, "
                                       "outside its range %6 to %7.")
        .arg(PresetKindText(preset), preset.name, preset.category, table.ParameterName(it.key()),
             it.value().toString(), QString::number(range->minimum),
             QString::number(range->maximum));
  }
  return QString();
}

}  // namespace

bool ParsePresetChoice(const QString& text, PresetChoice* preset) {
  QString unquoted = text;
  // Quotes are gone before the split, so they do not protect a separator: factory|"Oil|Bold"|x
  // gives four fields and is refused.
  unquoted.remove(QLatin1Char('"'));
  const QStringList fields = unquoted.split(QLatin1Char('|'), Qt::KeepEmptyParts);
  // An empty field still counts, so user||Name passes with an empty category. A text with another
  // number of fields returns before preset is written to.
  if (fields.size() != 3) return false;
  // Only the kind is compared without regard to case; category and name keep their case and spaces
  // as given.
  preset->factory = fields[0].toLower() == QLatin1String("factory");
  preset->category = fields[1];
  preset->name = fields[2];
  return true;
}

QString PresetCountError(int presetCount, int fileCount) {
  // One preset fits any file count, even 0. Three presets for three files pass, two for three do
  // not. A count of 0 passes here because AssignFilePresets has already refused an empty list with
  // its own message.
  if (presetCount <= 1 || presetCount == fileCount) return QString();
  return QCoreApplication::translate(
             "CommandLine",
             "%1 presets for %2 files: give one for all files or "
             "one per file.")
      .arg(presetCount)
      .arg(fileCount);
}

bool AssignFilePresets(const QStringList& presets, int fileCount, QList<PresetChoice>* filePresets,
                       QString* error) {
  filePresets->clear();
  if (presets.isEmpty()) {
    *error = QCoreApplication::translate(
        "CommandLine",
        "\"-no-ui\" needs a preset: -s:<kind>|<category>|<name>, where the kind "
        "\"factory\" names a factory preset and any other a user preset.");
    return false;
  }
  const QString countError = PresetCountError(presets.size(), fileCount);
  if (!countError.isEmpty()) {
    *error = countError;
    return false;
  }
  // Collected apart from filePresets, so a malformed later argument leaves no half-filled result.
  QList<PresetChoice> parsed;
  for (const QString& text : presets) {
    PresetChoice preset;
    if (!ParsePresetChoice(text, &preset)) {
      *error = QCoreApplication::translate("CommandLine",
                                           "The preset argument \"%1\" is not of the form "
                                           "<kind>|<category>|<name>.")
                   .arg(text);
      return false;
    }
    parsed.append(preset);
  }
  // The index stays in range because the count check let through either one preset or exactly
  // fileCount of them.
  for (int i = 0; i < fileCount; ++i)
    filePresets->append(parsed.size() == 1 ? parsed[0] : parsed[i]);
  return true;
}

int FileIndexForImagePath(const QStringList& files, const QString& imagePath) {
  for (int i = 0; i < files.size(); ++i) {
    QString path = files[i];
    // Only a copy of the list's entry is converted. imagePath must already use forward slashes,
    // and the comparison is case-sensitive.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path == imagePath) return i;
  }
  return -1;
}

bool LoadFilePresetParameters(IGeneralFilter& filter, const ParameterMap& baseParameters,
                              const QList<PresetChoice>& filePresets, QList<ParameterMap>* perFile,
                              QString* error) {
  perFile->clear();
  QList<PresetChoice> loaded;
  QList<ParameterMap> loadedParameters;
  for (const PresetChoice& preset : filePresets) {
    // loaded and loadedParameters grow in step, so an index into one serves the other. For files
    // with presets A, B, A the filter loads twice and the third map repeats the first.
    const int known = loaded.indexOf(preset);
    if (known >= 0) {
      perFile->append(loadedParameters[known]);
      continue;
    }
    // Must precede each load by name. Nothing puts baseParameters back after the loop, so the
    // filter is left with what was loaded last.
    filter.LoadSetting(baseParameters);
    if (filter.LoadSettingByName(preset.factory, preset.category, preset.name) != KWResult::kDone) {
      *error = (preset.factory ? QCoreApplication::translate(
                                   "CommandLine",
                                   "Cannot read the factory preset \"%1\" of the category "
                                   "\"%2\": it is missing or damaged.")
                             : QCoreApplication::translate(
                                   "CommandLine",
                                   "Cannot read the user preset \"%1\" of the category "
                                   "\"%2\": it is missing or damaged."))
                   .arg(preset.name, preset.category);
      // Drops the maps of earlier files too, so a failure never leaves a list shorter than the
      // files.
      perFile->clear();
      return false;
    }
    ParameterMap parameters;
    filter.GetPresetParameters(&parameters);
    *error = OutOfRangeError(preset, parameters);
    if (!error->isEmpty()) {
      perFile->clear();
      return false;
    }
    loaded.append(preset);
    loadedParameters.append(parameters);
    perFile->append(parameters);
  }
  return true;
}
