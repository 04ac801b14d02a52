#include "plugin/parameter_map.h"

#include "ipc/wire/parameter_block.h"

const ParameterValue *PluginParameterMap::Find(int32_t key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<uint8_t> SerializeParameters(const PluginParameterMap &map) {
  ParameterBlockWriter writer;
  for (const auto &[key, value] : map.All()) {
    if (auto *i = std::get_if<int32_t>(&value))
      writer.AddInt(key, *i);
    else if (auto *l = std::get_if<LongValue>(&value))
      writer.AddInt(key, l->value);
    else if (auto *d = std::get_if<double>(&value))
      writer.AddDouble(key, *d);
    else if (auto *b = std::get_if<bool>(&value))
      writer.AddBool(key, *b);
    else
      writer.AddString(key, std::get<std::string>(value));
  }
  return writer.Take();
}

PluginParameterMap DeserializeParameters(const std::vector<uint8_t> &block, bool *complete) {
  PluginParameterMap map;
  const bool whole = ForEachParameterRecord(block.data(), block.size(), [&map](const ParameterRecord &record) {
    switch (record.type) {
      case kParameterString:
        map.Assign(record.key, std::string(record.String()));
        break;
      case kParameterDouble:
        map.Assign(record.key, record.Double());
        break;
      case kParameterInt:
        map.Assign(record.key, record.Int());
        break;
      case kParameterBool:
        map.Assign(record.key, record.Bool());
        break;
    }
  });
  if (complete != nullptr) *complete = whole;
  return map;
}
