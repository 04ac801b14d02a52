// The parameters of one run: an ordered map from four-character code to an
// int, a long, a double, a bool or a UTF-8 string. Int and long are distinct
// kinds; no read converts between kinds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

// A distinct 32-bit kind for integers that came from a scripting descriptor.
struct LongValue {
  int32_t value = 0;
  bool operator==(const LongValue &o) const { return value == o.value; }
};

using ParameterValue = std::variant<int32_t, LongValue, double, bool, std::string>;

class PluginParameterMap {
 public:
  using Entries = std::map<int32_t, ParameterValue>;

  void Assign(int32_t key, ParameterValue value) { entries_[key] = std::move(value); }
  size_t Count(int32_t key) const { return entries_.count(key); }
  const ParameterValue *Find(int32_t key) const;
  void Erase(int32_t key) { entries_.erase(key); }
  void Clear() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }
  size_t Size() const { return entries_.size(); }

  // Typed reads: std::bad_variant_access (a bad cast) when the key holds
  // another kind, std::out_of_range when it is absent.
  int32_t Int(int32_t key) const { return std::get<int32_t>(At(key)); }
  int32_t Long(int32_t key) const { return std::get<LongValue>(At(key)).value; }
  double Double(int32_t key) const { return std::get<double>(At(key)); }
  bool Bool(int32_t key) const { return std::get<bool>(At(key)); }
  const std::string &String(int32_t key) const { return std::get<std::string>(At(key)); }

  const Entries &All() const { return entries_; }
  bool operator==(const PluginParameterMap &o) const { return entries_ == o.entries_; }

 private:
  const ParameterValue &At(int32_t key) const { return entries_.at(key); }

  Entries entries_;
};

// The link's parameter block: strings as type 0, doubles 1, ints and longs
// 2, bools 3, in ascending key order.
std::vector<uint8_t> SerializeParameters(const PluginParameterMap &map);
// Records of unknown type or short value are skipped; a later record of a
// key replaces the earlier one; integers come back as int. `complete`, when
// given, tells whether the walk reached the block's end exactly.
PluginParameterMap DeserializeParameters(const std::vector<uint8_t> &block, bool *complete = nullptr);
