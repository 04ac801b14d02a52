// Feeds arbitrary bytes to both preset readers. A document the full reader
// accepts must also be writable again: a preset that loads is never lost.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QXmlStreamReader>

#include "params/parameter_schema.h"
#include "presets/preset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (EnsureRegistered(), true);
  (void)registered;
  if (size > size_t(kMaxPresetFileBytes)) return 0;
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
  const FilterParameterTable& table = FilterParameterTable::Instance();
  const QString language = QStringLiteral("en-us");

  ParameterMap params;
  QXmlStreamReader reader(bytes);
  const bool read = ReadPresetXml(reader, params, table, language);

  QString name, category, description;
  int medium = 0;
  QXmlStreamReader header(bytes);
  ReadPresetHeaderXml(header, QString(), name, category, description, &medium, language);

  if (read) {
    QString text;
    if (!PresetToXmlText(text, params, DefaultPresetFilterName(), table)) std::abort();
    ParameterMap again;
    if (!ReadPresetXmlText(text, again, table, language)) std::abort();
  }
  return 0;
}
