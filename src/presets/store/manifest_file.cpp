#include "presets/store/manifest_file.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "presets/store/register_entry.h"
#include "presets/store/setting_path.h"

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

// One "s" element into the catalogue; false when it cannot name a preset.
bool ReadEntry(const QXmlStreamAttributes& attributes, QMap<QString, SettingEntryPtr>& catalogue,
               QStringList& keyOrder) {
  const QString category = attributes.value(kCategory).toString();
  const QString name = attributes.value(kName).toString();
  const QString path = attributes.value(kPath).toString();
  if (category.isEmpty() || name.isEmpty() || !IsSafeSettingPath(path)) return false;
  bool ok = false;
  int32_t filterMode = attributes.value(kFilterMode).toInt(&ok, 10);
  if (!ok) filterMode = 0;
  keyOrder.append(RegisterEntry(catalogue, category, name, path,
                                attributes.value(kTooltip).toString(),
                                attributes.value(kUser) == kYes,
                                attributes.value(kRecent) == kYes, filterMode));
  return true;
}

}  // namespace

bool WriteManifest(const QString& manifestPath, const QString& uiLanguage,
                   const QStringList& orderedKeys, const QMap<QString, SettingEntryPtr>& catalogue) {
  if (manifestPath.isEmpty()) return false;
  QSaveFile file(manifestPath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QXmlStreamWriter writer(&file);
  writer.setCodec("UTF-8");
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeStartElement(uiLanguage);
  for (const QString& key : orderedKeys) {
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

bool ReadManifest(const QString& manifestPath, const QString& uiLanguage,
                  QMap<QString, SettingEntryPtr>& catalogue, QStringList& keyOrder) {
  catalogue.clear();
  keyOrder.clear();
  QFile file(manifestPath);
  if (manifestPath.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader reader(&file);
  // The declaration, then the root; anything else holds no entries.
  reader.readNext();
  if (reader.readNext() != QXmlStreamReader::StartElement) return true;
  if (reader.name() != uiLanguage) return false;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != kEntry) continue;
    if (!ReadEntry(reader.attributes(), catalogue, keyOrder)) return false;
  }
  // A file cut short keeps what came before it (the check adds the rest);
  // damaged text, such as a NUL inside a path, may hide anything.
  return reader.error() == QXmlStreamReader::NoError ||
         reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
}
