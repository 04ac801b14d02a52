/*
 * Writes the catalogue's entries as an XML list and reads such a list back, testing each entry on
 * the way. WriteEntry and ReadEntry share the attribute names below, so a change to one side needs
 * the same change on the other. A reading starts out not usable, and returning at a fault leaves
 * it so, even when entries were already collected.
 */
#include "presets/store/manifest_file.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "presets/preset_relative_path.h"

namespace {

const QString kEntry = QStringLiteral("s");
const QString kCategory = QStringLiteral("cat");
const QString kName = QStringLiteral("set");
const QString kTooltip = QStringLiteral("tooltip");
const QString kUser = QStringLiteral("user");
const QString kRecent = QStringLiteral("recent");
const QString kFilterMode = QStringLiteral("filterMode");
const QString kPath = QStringLiteral("path");
const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");

QString YesNo(bool value) { return value ? kYes : kNo; }

void WriteEntry(QXmlStreamWriter& writer, const SettingEntry& entry) {
  writer.writeEmptyElement(kEntry);
  writer.writeAttribute(kCategory, entry.category);
  writer.writeAttribute(kName, entry.name);
  writer.writeAttribute(kTooltip, entry.description);
  writer.writeAttribute(kUser, YesNo(entry.user));
  writer.writeAttribute(kRecent, YesNo(entry.recent));
  writer.writeAttribute(kFilterMode, QString::number(entry.filterMode));
  writer.writeAttribute(kPath, entry.path);
}

// False when the element cannot name a preset.
bool ReadEntry(const QXmlStreamAttributes& attributes, ManifestEntry& entry) {
  entry.category = attributes.value(kCategory).toString();
  entry.name = attributes.value(kName).toString();
  entry.path = attributes.value(kPath).toString();
  // These three are required, and one bad element makes ReadManifestFile give up the whole file.
  // The attributes read below are optional: a missing tooltip becomes empty text and a missing
  // flag false.
  if (entry.category.isEmpty() || entry.name.isEmpty() || !IsValidPresetRelativePath(entry.path))
    return false;
  entry.description = attributes.value(kTooltip).toString();
  entry.user = attributes.value(kUser) == kYes;
  entry.recent = attributes.value(kRecent) == kYes;
  bool ok = false;
  entry.filterMode = attributes.value(kFilterMode).toInt(&ok, 10);
  // 3000000000 is above 2147483647, so toInt fails and the mode becomes 0; the entry itself is
  // kept.
  if (!ok) entry.filterMode = 0;
  return true;
}

}  // namespace

bool WriteManifestFile(const QString& manifestPath, const QString& uiLanguage,
                       const QStringList& orderedKeys,
                       const QMap<QString, SettingEntryPtr>& catalogue) {
  if (manifestPath.isEmpty()) return false;
  QSaveFile file(manifestPath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter writer(&file);
  // Has to precede writeStartDocument, which writes the encoding's name into the declaration.
  writer.setCodec("UTF-8");
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  // The language is the root element's own name, so the reader can refuse another language before
  // it looks at an entry.
  writer.writeStartElement(uiLanguage);
  for (const QString& key : orderedKeys) {
    // value() gives a null pointer for an unknown key and does not insert it, so the catalogue
    // stays as it was.
    const SettingEntryPtr entry = catalogue.value(key);
    if (entry) WriteEntry(writer, *entry);
  }
  writer.writeEndElement();
  writer.writeEndDocument();
  // Qt drops characters XML cannot hold and reports it only here; a
  // manifest without them would not match the folders.
  if (writer.hasError()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

ManifestReading ReadManifestFile(const QString& manifestPath, const QString& uiLanguage) {
  ManifestReading reading;
  QFile file(manifestPath);
  if (manifestPath.isEmpty() || !file.open(QIODevice::ReadOnly)) return reading;
  QXmlStreamReader reader(&file);
  // The declaration, then the root; anything else holds no entries.
  reader.readNext();
  // In an empty file neither read finds a token, so it ends here as a usable listing without
  // entries.
  if (reader.readNext() != QXmlStreamReader::StartElement) {
    reading.usable = true;
    return reading;
  }
  if (reader.name() != uiLanguage) return reading;
  while (!reader.atEnd()) {
    // Depth is not tested: an "s" at any level counts, while other elements, text and end tags are
    // passed over.
    if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != kEntry) continue;
    ManifestEntry entry;
    if (!ReadEntry(reader.attributes(), entry)) return reading;
    // The reader reports an element only once its start tag is complete, so a file cut inside its
    // third "s" leaves two entries here.
    reading.entries.append(entry);
  }
  // A file cut short keeps what came before it (the check adds the rest);
  // damaged text, such as a NUL inside a path, may hide anything.
  reading.usable = reader.error() == QXmlStreamReader::NoError ||
                   reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
  return reading;
}
