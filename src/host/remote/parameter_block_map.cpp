/*
 * Translates between the link's records and a ParameterMap. Decoding inserts each record over a
 * fresh map by its key; encoding walks the map and picks a record type from each value's Qt type.
 * Narrower types are widened on the way, so a round trip keeps such a value but not its type.
 */
#include "host/remote/parameter_block_map.h"

#include <QByteArray>
#include <QString>

#include "ipc/wire/parameter_block.h"

bool DecodeParameterBlock(const uint8_t* block, size_t length, ParameterMap& map) {
  // Replaced before parsing, so nothing of the caller's old map survives, even when the block is
  // malformed.
  map = NewParameterMap();
  return ForEachParameterRecord(block, length, [&map](const ParameterRecord& record) {
    switch (record.type) {
      case kParameterString: {
        const std::string_view text = record.String();
        map.insert(record.key, QString::fromUtf8(text.data(), int(text.size())));
        break;
      }
      case kParameterDouble:
        map.insert(record.key, record.Double());
        break;
      case kParameterInt:
        map.insert(record.key, int(record.Int()));
        break;
      case kParameterBool:
        map.insert(record.key, record.Bool());
        break;
    }
  });
}

std::vector<uint8_t> EncodeParameterBlock(const ParameterMap& map) {
  ParameterBlockWriter writer;
  // QMap iterates in ascending key order, as the block must be.
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const QVariant& value = it.value();
    switch (value.userType()) {
      case QMetaType::QString: {
        // Kept in a local because the view passed to AddString points into these bytes.
        const QByteArray utf8 = value.toString().toUtf8();
        writer.AddString(it.key(), std::string_view(utf8.constData(), size_t(utf8.size())));
        break;
      }
      case QMetaType::Double:
      // A float 0.5 is sent as a double and decodes as one; likewise a short 7 decodes as an int.
      case QMetaType::Float:
        writer.AddDouble(it.key(), value.toDouble());
        break;
      case QMetaType::Int:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Char:
      case QMetaType::SChar:
      case QMetaType::UChar:
        writer.AddInt(it.key(), int32_t(value.toInt()));
        break;
      case QMetaType::Bool:
        writer.AddBool(it.key(), value.toBool());
        break;
      default:
        // Sub-maps, colours, lists and 64-bit numbers do not travel.
        break;
    }
  }
  return writer.Take();
}
