/*
 * Writes a parameter map as preset XML and reads it back, with the registry's type for each key
 * deciding how its text is formed and parsed. Both file and string forms go through WritePresetXml
 * and ReadPresetXml; the wrappers differ only in the device or text they supply. The two read
 * loops pull one token at a time and share the helpers for keys, text and languages. Language
 * texts are gathered per locale while reading, and ResolvePresetTexts picks one locale once the
 * whole document has been scanned.
 */
#include "presets/preset_file.h"

#include <cmath>
#include <limits>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "params/four_char_code.h"
#include "params/settings_keys.h"

namespace {

const QString kSetting = QStringLiteral("setting");
const QString kLang = QStringLiteral("lang");
const QString kParam = QStringLiteral("param");

constexpr int kTypeDouble = QMetaType::Double;

// Kept with the map, never as parameters of their own.
bool IsTextKey(int key) {
  return key == Code::SEca || key == Code::SElc || key == Code::SEld || key == Code::SEls ||
         key == Code::SEna;
}

// The type test comes first, so map-typed keys stop there. When the map holds FiMO, its value
// selects the group whose preset keys count; without it the table's ungrouped test decides.
bool IsStored(const FilterParameterTable& table, const ParameterMap& params, int key, bool forFile) {
  const int type = table.ParameterType(key);
  if (type != kParameterTypeBool && type != kParameterTypeInt && type != kTypeDouble &&
      type != kParameterTypeString)
    return false;
  if (IsTextKey(key)) return false;
  if (forFile && (key == Code::SEmo || key == Code::SEus)) return false;
  const auto medium = params.constFind(Code::FiMO);
  if (medium != params.constEnd()) return table.IsPresetKeyForGroup(key, GetIntParameter(params, Code::FiMO));
  return table.IsPresetKey(key);
}

// Bools go through toBool because StoreValue accepts only the exact text "true". A variant holding
// the int 1 under a bool key would otherwise be written as "1" and read back as false.
QString ValueText(int type, const QVariant& value) {
  if (type == kParameterTypeBool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return value.toString();
}

// A number text as the reader of an int parameter takes it: truncated toward
// zero and clamped to the int range; nothing for text that is not a number.
bool ParseTruncatedInt(const QStringRef& text, int& value) {
  // Parsing as a double lets fractions and exponents through: "2.9" gives 2, "-2.9" gives -2 and
  // "3e9" gives 2147483647. NaN has to be refused here, since it would fail both range comparisons
  // and reach the cast.
  bool ok = false;
  const double d = text.toDouble(&ok);
  if (!ok || std::isnan(d)) return false;
  const double t = std::trunc(d);
  // The limits are tested before the cast because converting an out-of-range double to int is
  // undefined behaviour.
  if (t >= double(std::numeric_limits<int>::max())) value = std::numeric_limits<int>::max();
  else if (t <= double(std::numeric_limits<int>::min())) value = std::numeric_limits<int>::min();
  else value = int(t);
  return true;
}

// "kwxml_version" exactly 1 (1, 1.0 and 1e0 all are); missing reads 0.
bool IsSupportedVersion(const QXmlStreamAttributes& attributes) {
  bool ok = false;
  const double version = attributes.value(QLatin1String("kwxml_version")).toDouble(&ok);
  return ok && version == 1.0;
}

// Whether an XML document can hold `text`: a declared encoding such as
// UTF-7 decodes to lone surrogates and controls that no preset written back
// could carry.
bool XmlCanCarry(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // A valid pair is stepped over as a unit, so the surrogate test below sees only unpaired
    // halves: D83D DE00 passes, D83D alone fails.
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      ++i;
      continue;
    }
    const ushort u = c.unicode();
    if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) return false;
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
  }
  return true;
}

// One "lang" element into the three locale maps of `texts`.
void ReadLanguage(const QXmlStreamAttributes& a, ParameterMap& texts) {
  // All checks come before the first insert, so an element enters all three maps or none of them.
  // A skipped element is not an error; reading goes on with the next one.
  const QString locale = NormalizeLanguageCode(a.value(QLatin1String("locale")).toString());
  const QString name = a.value(QLatin1String("name")).toString();
  if (locale.isEmpty() || name.isEmpty()) return;
  for (const char* attribute : {"locale", "name", "category", "desc"})
    if (!XmlCanCarry(a.value(QLatin1String(attribute)).toString())) return;
  const struct { int key; QString value; } entries[] = {
      {Code::SEls, name},
      {Code::SElc, a.value(QLatin1String("category")).toString()},
      {Code::SEld, a.value(QLatin1String("desc")).toString()},
  };
  for (const auto& e : entries) {
    // This is a copy, so it must be stored back after the insert. A later element with the same
    // locale replaces the earlier texts.
    QVariantMap m = GetVariantMapParameter(texts, e.key);
    m.insert(locale, e.value);
    texts.insert(e.key, m);
  }
}

// The element's "keyid" as an unsigned decimal number.
bool ReadKey(const QXmlStreamAttributes& a, int& key) {
  bool ok = false;
  const QStringRef text = a.value(QLatin1String("keyid"));
  // Signs are refused before the conversion, so "+5" is a bad key. A missing attribute, other
  // characters or a number beyond 32 bits fail in toUInt.
  if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) return false;
  const uint value = text.toUInt(&ok, 10);
  if (!ok) return false;
  key = int(value);
  return true;
}

// Character data right after the current start element, joined across
// CDATA sections; false for an element without text or with text XML cannot
// carry. Either way the reader
// is left on a token the caller has not looked at yet.
bool ReadText(QXmlStreamReader& reader, QString& text) {
  // This leaves the start element, so even when false is returned the reader has moved on. In
  // "12<!--x-->34" the comment ends the text and the result is "12".
  reader.readNext();
  if (!reader.isCharacters()) return false;
  text = reader.text().toString();
  while (reader.readNext() == QXmlStreamReader::Characters) text += reader.text();
  return XmlCanCarry(text);
}

// An int or double text that does not parse leaves the key's present entry in the map alone. A
// bool is stored whatever the text says: anything but "true", such as "1" or "TRUE", becomes
// false.
void StoreValue(const FilterParameterTable& table, int key, const QString& text, ParameterMap& params) {
  switch (table.ParameterType(key)) {
    case kParameterTypeBool:
      params.insert(key, text == QLatin1String("true"));
      break;
    case kParameterTypeInt: {
      int value = 0;
      if (ParseTruncatedInt(QStringRef(&text), value)) params.insert(key, value);
      break;
    }
    case kTypeDouble: {
      bool ok = false;
      const double value = text.toDouble(&ok);
      // Doubles are not clamped as ints are: "inf" and "nan" are ignored.
      if (ok && std::isfinite(value)) params.insert(key, value);
      break;
    }
    case kParameterTypeString:
      params.insert(key, text);
      break;
    default:
      break;
  }
}

// A locale absent from the map yields an empty string.
QString MapText(const ParameterMap& params, int key, const QString& locale) {
  return GetVariantMapParameter(params, key).value(locale).toString();
}

}  // namespace

QString DefaultPresetFilterName() { return SettingsKeys::kFilterSubGroup; }

bool WritePresetXml(QXmlStreamWriter& writer, const ParameterMap& params, const QString& filterName,
                    bool forFile, const FilterParameterTable& table) {
  // The codec has to be set before the document starts, since the XML declaration names it.
  writer.setCodec("UTF-8");
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeStartElement(kSetting);
  writer.writeAttribute(QStringLiteral("set"), ProductConstants::FullProductName());
  writer.writeAttribute(QStringLiteral("filter"), filterName);
  writer.writeAttribute(QStringLiteral("kwxml_version"), QStringLiteral("1"));

  writer.writeStartElement(QStringLiteral("languages"));
  // The names decide which locales are written; a category or description whose locale has no name
  // is left out.
  const QVariantMap names = GetVariantMapParameter(params, Code::SEls);
  for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
    writer.writeStartElement(kLang);
    // Hyphens in the locale keys become underscores in the document: "en-us" is written as
    // "en_us".
    writer.writeAttribute(QStringLiteral("locale"), QString(it.key()).replace(QLatin1Char('-'), QLatin1Char('_')));
    writer.writeAttribute(QStringLiteral("name"), it.value().toString());
    writer.writeAttribute(QStringLiteral("category"), MapText(params, Code::SElc, it.key()));
    writer.writeAttribute(QStringLiteral("desc"), MapText(params, Code::SEld, it.key()));
    writer.writeEndElement();
  }
  writer.writeEndElement();

  writer.writeStartElement(QStringLiteral("parameters"));
  for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
    const int key = it.key();
    if (!IsStored(table, params, key, forFile)) continue;
    const QString name = table.ParameterName(key);
    // The comment goes before the element, not inside it, because ReadText would stop at a comment
    // and miss the value after it. Both readers skip it as a token that is not a start element.
    if (!name.isEmpty()) writer.writeComment(name);
    writer.writeStartElement(kParam);
    writer.writeAttribute(QStringLiteral("keyid"), QString::number(key));
    writer.writeCharacters(ValueText(table.ParameterType(key), it.value()));
    writer.writeEndElement();
  }
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndDocument();
  // Qt drops characters XML cannot hold and reports it only here.
  return !writer.hasError();
}

bool WritePresetFile(const QString& path, const ParameterMap& params, const QString& filterName,
                     const FilterParameterTable& table) {
  const QFileInfo info(path);
  if (!QDir().mkpath(info.absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter writer(&file);
  if (!WritePresetXml(writer, params, filterName, true, table)) {
    // Cancelling discards the temporary file, so the target keeps its old content.
    file.cancelWriting();
    return false;
  }
  // The target is replaced only here; commit also fails if an earlier write to the device did.
  return file.commit();
}

bool PresetToXmlText(QString& out, const ParameterMap& params, const QString& filterName,
                     const FilterParameterTable& table) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QXmlStreamWriter writer(&buffer);
  const bool written = WritePresetXml(writer, params, filterName, false, table);
  // On failure the caller's string is emptied, so no partial document is handed out.
  out = written ? QString::fromUtf8(bytes) : QString();
  return written;
}

bool ReadPresetXml(QXmlStreamReader& reader, ParameterMap& params, const FilterParameterTable& table,
                   const QString& uiLanguage) {
  bool badKey = false;
  bool pending = false;  // the reader already stands on an unprocessed token
  while (true) {
    // After a parameter the reader already stands on the token that ended its text. Reading on at
    // once would lose that token, which may itself be a start element.
    if (!pending) reader.readNext();
    pending = false;
    // atEnd is also true after a parse error, so the loop only stops here and the error is
    // examined below.
    if (reader.atEnd() || reader.hasError()) break;
    if (!reader.isStartElement()) continue;
    // Elements are matched by name alone, at any depth. The reference points into the reader's
    // storage, so it is compared before ReadText moves the reader.
    const QStringRef element = reader.name();
    if (element == kSetting) {
      if (!IsSupportedVersion(reader.attributes())) return false;
    } else if (element == kLang) {
      ReadLanguage(reader.attributes(), params);
    } else if (element == kParam) {
      int key = 0;
      if (!ReadKey(reader.attributes(), key)) {
        // A bad key is no error to the reader, so the flag carries it to the cleanup shared with
        // malformed XML.
        badKey = true;
        break;
      }
      QString text;
      if (ReadText(reader, text)) StoreValue(table, key, text, params);
      pending = true;
    }
  }
  if (reader.hasError() || badKey) {
    params.clear();
    return false;
  }
  // Resolving waits until the loop is over because "lang" elements may stand anywhere in the
  // document, even after the parameters.
  return ResolvePresetTexts(params, uiLanguage);
}

bool ReadPresetXmlText(const QString& text, ParameterMap& params, const FilterParameterTable& table,
                       const QString& uiLanguage) {
  QXmlStreamReader reader(text);
  return ReadPresetXml(reader, params, table, uiLanguage);
}

namespace {

bool OpenPreset(QFile& file) {
  if (!file.open(QIODevice::ReadOnly)) return false;
  // The size is taken from the opened file before anything is read; exactly 67108864 bytes is
  // still accepted. On refusal the file stays open until the caller's QFile is destroyed.
  return file.size() <= kMaxPresetFileBytes;
}

}  // namespace

bool ReadPresetFile(const QString& path, ParameterMap& params, const FilterParameterTable& table,
                    const QString& uiLanguage) {
  QFile file(path);
  if (!OpenPreset(file)) return false;
  QXmlStreamReader reader(&file);
  return ReadPresetXml(reader, params, table, uiLanguage);
}

// The texts collect in a local map and reach the caller only at the end. The whole document is
// scanned even without `medium`, so malformed XML near its end still makes the result false.
bool ReadPresetHeaderXml(QXmlStreamReader& reader, const QString& filterName, QString& name,
                         QString& category, QString& description, int* medium,
                         const QString& uiLanguage) {
  ParameterMap texts;
  bool pending = false;
  while (true) {
    if (!pending) reader.readNext();
    pending = false;
    if (reader.atEnd() || reader.hasError()) break;
    if (!reader.isStartElement()) continue;
    const QStringRef element = reader.name();
    if (element == kSetting) {
      const QXmlStreamAttributes a = reader.attributes();
      if (!IsSupportedVersion(a)) return false;
      if (a.value(QLatin1String("set")) != ProductConstants::FullProductName() ||
          (!filterName.isEmpty() && a.value(QLatin1String("filter")) != filterName)) {
        name.clear();
        category.clear();
        return false;
      }
    } else if (element == kLang) {
      ReadLanguage(reader.attributes(), texts);
    } else if (element == kParam && medium) {
      int key = 0;
      if (!ReadKey(reader.attributes(), key)) return false;
      QString text;
      // The text is read for every key, not just FiMO, so the pending rule is the same as in
      // ReadPresetXml.
      const bool hasText = ReadText(reader, text);
      pending = true;
      if (key == Code::FiMO) {
        int value = 0;
        // FiMO without a usable number refuses the preset. A good value is stored at once, so
        // `medium` may have changed even if a later error makes the function return false.
        if (!hasText || !ParseTruncatedInt(QStringRef(&text), value)) return false;
        *medium = value;
      }
    }
  }
  // Clearing comes before the last two checks, so both of their failures leave name and category
  // empty.
  name.clear();
  category.clear();
  if (reader.hasError()) return false;
  if (!ResolvePresetTexts(texts, uiLanguage)) return false;
  name = GetStringParameter(texts, Code::SEna);
  category = GetStringParameter(texts, Code::SEca);
  description = GetStringParameter(texts, Code::SEde);
  return true;
}

bool ReadPresetInfo(const QString& path, const QString& filterName, QString& name, QString& category,
                    QString& description, int* medium, const QString& uiLanguage) {
  QFile file(path);
  if (!OpenPreset(file)) return false;
  QXmlStreamReader reader(&file);
  return ReadPresetHeaderXml(reader, filterName, name, category, description, medium, uiLanguage);
}

bool ResolvePresetTexts(ParameterMap& params, const QString& uiLanguage) {
  // Both entries are emptied first so that the early return below cannot leave texts from an
  // earlier preset in the map.
  params.insert(Code::SEna, QString());
  params.insert(Code::SEca, QString());
  const QVariantMap names = GetVariantMapParameter(params, Code::SEls);
  QString locale;
  // The language must equal a key exactly. With names for "de-de" and "fr-fr" and the interface in
  // "ja-jp", "de-de" is taken. The empty test has to precede firstKey, which needs a non-empty
  // map.
  if (names.contains(uiLanguage)) locale = uiLanguage;
  else if (names.contains(QStringLiteral("en-us"))) locale = QStringLiteral("en-us");
  else if (names.isEmpty()) return false;
  else locale = names.firstKey();
  params.insert(Code::SEna, names.value(locale).toString());
  // The names alone chose the locale; if its category or description is missing, the text is empty
  // and not borrowed from another locale.
  params.insert(Code::SEca, MapText(params, Code::SElc, locale));
  params.insert(Code::SEde, MapText(params, Code::SEld, locale));
  return true;
}
