/*
 * Reads preset text of the previous major version into a parameter map that already holds the
 * filter's initial values. Those values matter: they decide which keys are accepted and which type
 * each text is converted to. Both upgrade functions initialise a map, let the filter read over it
 * and then call the filter's UpgradeSetting; the layer variant first reduces the map to what the
 * file names. Messages are optional throughout, and a failed read can leave the map partly
 * changed.
 */
#include "filter/preset_upgrade.h"

#include <QObject>
#include <QXmlStreamReader>
#include <cmath>
#include <limits>

#include "filter/filter.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/ui_language.h"

using namespace Code;

namespace {

void Append(QString* messages, const QString& line) {
  if (messages) *messages += line;
}

void SetLanguageEntry(ParameterMap* params, int key, const QString& locale, const QString& text) {
  QVariantMap map = GetVariantMapParameter(*params, key);
  map.insert(locale, text);
  params->insert(key, map);
}

bool ParseInt(const QString& text, int* value) {
  bool ok = false;
  *value = text.toInt(&ok);
  if (ok) return true;
  // Whole numbers are tried first; other numbers lose their fraction, so "3.7" gives 3 and "-2.9"
  // gives -2. Values beyond the int range are clamped, since casting such a double to int is
  // undefined: "1e12" gives the largest int.
  const double d = text.toDouble(&ok);
  if (!ok || std::isnan(d)) return false;
  const double truncated = std::trunc(d);
  if (truncated <= double(std::numeric_limits<int>::min()))
    *value = std::numeric_limits<int>::min();
  else if (truncated >= double(std::numeric_limits<int>::max()))
    *value = std::numeric_limits<int>::max();
  else
    *value = int(truncated);
  return true;
}

bool IsFalseText(const QString& text) {
  // Whatever is not listed here counts as true, so "FALSE" is false but "0.0" and "no" are true.
  return text.isEmpty() || text == QLatin1String("0") ||
         text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// Converts text by the type of *value; false (with a message) when it is no
// number for a number.
bool ConvertParamText(const QString& text, int key, QVariant* value, QString* messages) {
  // The type comes from the value already in the map. On failure that value stays as it was.
  switch (value->userType()) {
    case QMetaType::Int: {
      int number = 0;
      if (!ParseInt(text, &number)) {
        Append(messages,
               QStringLiteral("could not convert \"%1\" to int for key %2\n").arg(text).arg(key));
        return false;
      }
      *value = number;
      return true;
    }
    case QMetaType::Double: {
      bool ok = false;
      const double number = text.toDouble(&ok);
      if (!ok) {
        Append(
            messages,
            QStringLiteral("could not convert \"%1\" to double for key %2\n").arg(text).arg(key));
        return false;
      }
      *value = number;
      return true;
    }
    case QMetaType::QString:
      *value = text;
      return true;
    case QMetaType::Bool:
      *value = !IsFalseText(text);
      return true;
    default:
      return true;  // the language maps are not read from "param"
  }
}

// The keys the text's "param" elements name, as far as the text is well
// formed and no deeper than the reader goes.
QList<int> ParamKeysOf(const QString& xmlText) {
  QList<int> keys;
  QXmlStreamReader reader(xmlText);
  int depth = 0;
  while (!reader.atEnd() && !reader.hasError()) {
    reader.readNext();
    if (reader.isEndElement()) --depth;
    if (!reader.isStartElement()) continue;
    if (++depth > kMaxPreviousVersionNesting) break;
    if (reader.name() != QLatin1String("param")) continue;
    bool ok = false;
    // Read as unsigned and then cast, as in ReadPreviousVersionSettingXml, so that both arrive at
    // the same key: 4294967295 becomes -1 in both.
    const int key = int(reader.attributes().value(QLatin1String("keyid")).toUInt(&ok));
    if (ok) keys.append(key);
  }
  return keys;
}

}  // namespace

bool ReadPreviousVersionSettingXml(const QString& xmlText, ParameterMap* params,
                                   QString* messages) {
  QXmlStreamReader reader(xmlText);
  int depth = 0;
  while (!reader.atEnd()) {
    if (reader.hasError()) break;
    reader.readNext();
    if (reader.isEndElement()) --depth;
    if (!reader.isStartElement()) continue;
    if (++depth > kMaxPreviousVersionNesting) {
      reader.raiseError(QStringLiteral("nested too deep"));
      break;
    }
    const QXmlStreamAttributes attributes = reader.attributes();

    if (reader.name() == QLatin1String("setting")) {
      bool ok = false;
      const double version = attributes.value(QLatin1String("kwxml_version")).toDouble(&ok);
      // Without a version, or with version 0, name and category are taken from the setting element
      // itself and go under the current interface language.
      if (!ok || version == 0) {
        const QString language = UILanguage();
        SetLanguageEntry(params, SEls, language,
                         attributes.value(QLatin1String("name")).toString());
        SetLanguageEntry(params, SElc, language,
                         attributes.value(QLatin1String("category")).toString());
      }
    } else if (reader.name() == QLatin1String("lang")) {
      const QString locale =
          NormalizeLanguageCode(attributes.value(QLatin1String("locale")).toString());
      const QString name = attributes.value(QLatin1String("name")).toString();
      // An entry without locale or name is passed over, so it cannot blank a name already stored.
      if (locale.isEmpty() || name.isEmpty()) continue;
      SetLanguageEntry(params, SEls, locale, name);
      SetLanguageEntry(params, SElc, locale,
                       attributes.value(QLatin1String("category")).toString());
      SetLanguageEntry(params, SEld, locale, attributes.value(QLatin1String("desc")).toString());
    } else if (reader.name() == QLatin1String("param")) {
      const QString keyText = attributes.value(QLatin1String("keyid")).toString();
      bool ok = false;
      const int key = int(keyText.toUInt(&ok));
      if (!ok) {
        Append(messages, QStringLiteral("keyid \"%1\" was not a number\n").arg(keyText));
        return false;
      }
      const auto entry = params->find(key);
      // An unknown key is reported but does not fail the file, while a key that is no number does.
      if (entry == params->end()) {
        Append(messages, QStringLiteral("keyid %1 does not exist in the new settings\n").arg(key));
        continue;
      }
      reader.readNext();
      // This step is taken outside the loop's own readNext, so an end tag met here must be counted
      // here. For an empty param at depth 2 the depth goes back to 1 and the existing value stays;
      // without the decrement, each empty param would push the count towards the nesting limit.
      if (reader.isEndElement()) --depth;
      if (reader.isCharacters()) {
        if (!ConvertParamText(reader.text().toString(), key, &entry.value(), messages))
          return false;
      } else if (!reader.isEndElement()) {
        Append(messages,
               QStringLiteral("There were no characters for keyid \"%1\" \n").arg(keyText));
        return false;
      }
    }
  }
  if (reader.hasError()) {
    Append(messages, QStringLiteral("Error found while trying to read setting\n"));
    return false;
  }
  return true;
}

void TakeVignetteColorFromCanvas(ParameterMap* params) {
  // Both keys must be there, so a map reduced to a few keys does not gain BKvc.
  if (params->contains(CVct) && params->contains(BKvc)) params->insert(BKvc, params->value(CVct));
}

void MarkSettingUpgraded(ParameterMap* params) {
  const QString language = UILanguage();
  const QString category = GetVariantMapParameter(*params, SElc).value(language).toString();
  const QString upgraded = QObject::tr("Upgraded");
  // With the word untranslated, category Oil becomes "Oil - Upgraded", and an empty category
  // becomes just "Upgraded". Entries for other languages are untouched.
  SetLanguageEntry(params, SElc, language,
                   category.isEmpty() ? upgraded : category + QStringLiteral(" - ") + upgraded);
}

QStringList PreviousVersionPresetFolders(const QString& name) {
  return PreviousVersionPresetFolders(name, UserAppDataFolder(), UserFolder());
}

QStringList PreviousVersionPresetFolders(const QString& name, const QString& roamingFolder,
                                         const QString& userFolder) {
  auto folderUnder = [&name](const QString& base) {
    QString folder = base + QStringLiteral("\\Velquor\\Daubery 3\\") + name + QLatin1Char('\\');
    return folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
  };
  QStringList folders{folderUnder(roamingFolder)};
  if (roamingFolder != userFolder) folders << folderUnder(userFolder);
  return folders;
}

bool UpgradePreviousVersionPreset(const Filter& filter, const QString& xmlText,
                                  const QString& sourceName, ParameterMap* out,
                                  QString* messages) {
  filter.InitParameterMap(*out);
  const bool read = filter.ReadSettingXml(xmlText, sourceName, out, messages);
  // The upgrade step runs even after a failed read; the answer is that of the read, and on false
  // out holds initial values mixed with what was read.
  filter.UpgradeSetting(out, sourceName);
  return read;
}

bool UpgradePreviousVersionLayerPreset(const Filter& filter, const QString& xmlText,
                                       const QString& sourceName, ParameterMap* out,
                                       QString* messages) {
  // The reader sets only keys the map holds, so it reads over the defaults;
  // what the file does not name is dropped afterwards.
  ParameterMap read = NewParameterMap();
  filter.InitParameterMap(read);
  const bool ok = filter.ReadSettingXmlBase(xmlText, sourceName, &read, messages);

  ParameterMap kept = NewParameterMap();
  for (int key : {int(SEls), int(SElc), int(SEld)}) kept.insert(key, read.value(key));
  for (int key : ParamKeysOf(xmlText)) {
    // Keys the reader did not know are missing from read and stay out. For a file naming one known
    // param, kept gets the three language maps and that key, on top of whatever NewParameterMap
    // starts with.
    const auto entry = read.constFind(key);
    if (entry != read.constEnd()) kept.insert(key, entry.value());
  }
  *out = kept;
  // Runs on the reduced map, so the upgrade sees the keys of the file and not the full set of
  // initial values.
  filter.UpgradeSetting(out, sourceName);
  return ok;
}
