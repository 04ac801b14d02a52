/*
 * Records what each parameter is and which groups it belongs to, then answers whether presets of a
 * group store it. AddParameter writes the definition first and the group sets after it;
 * SetParameterRange keeps spans in a map of their own, so a range does not depend on a definition.
 * A later registration can replace a definition but cannot withdraw a key from a group or lift an
 * exclusion. Nothing here takes a lock, so writes must be over before other threads read.
 */
#include "params/filter_parameter_table.h"

#include "params/four_char_code.h"

FilterParameterTable& FilterParameterTable::Instance() {
  static FilterParameterTable table;
  return table;
}

bool FilterParameterTable::SetHolds(const QMap<int, QSet<int>>& sets, int group, int key) {
  const auto it = sets.constFind(group);
  return it != sets.cend() && it.value().contains(key);
}

// Looks before writing: a repeated registration must not even detach a map
// that worker threads are reading.
void FilterParameterTable::AddToSet(QMap<int, QSet<int>>& sets, int group, int key) {
  if (SetHolds(sets, group, key)) return;
  sets[group].insert(key);
}

void FilterParameterTable::AddParameter(int key, int type, const QVariant& defaultValue,
                                        const QString& displayName, int group,
                                        bool storedInPresets) {
  const ParameterDefinition definition{type, defaultValue, displayName};
  const auto it = definitions_.constFind(key);
  if (it == definitions_.cend()) {
    definitions_.insert(key, definition);
    // Only a new key joins the order; one registered again with a changed definition keeps its
    // first place.
    registrationOrder_.append(key);
  } else if (it.value() != definition) {
    definitions_.insert(key, definition);
  }
  // The sets are updated even when the definition is already there, because a key arrives once per
  // medium: BEbs, registered for seven media, ends with one definition and seven group entries.
  AddToSet(keysByGroup_, group, key);
  if (!storedInPresets) AddToSet(notStoredByGroup_, group, key);
}

void FilterParameterTable::SetParameterRange(int key, int minimum, int maximum) {
  const ParameterRange range{minimum, maximum};
  const auto it = ranges_.constFind(key);
  if (it != ranges_.cend() && it.value() == range) return;
  ranges_.insert(key, range);
}

bool FilterParameterTable::Contains(int key) const { return definitions_.contains(key); }

int FilterParameterTable::ParameterType(int key) const {
  const auto it = definitions_.constFind(key);
  return it == definitions_.cend() ? kParameterTypeNone : it.value().type;
}

QString FilterParameterTable::ParameterName(int key) const {
  const auto it = definitions_.constFind(key);
  return it == definitions_.cend() ? QString() : it.value().displayName;
}

QVariant FilterParameterTable::DefaultValue(int key) const {
  const auto it = definitions_.constFind(key);
  return it == definitions_.cend() ? QVariant() : it.value().defaultValue;
}

std::optional<ParameterRange> FilterParameterTable::Range(int key) const {
  const auto it = ranges_.constFind(key);
  if (it == ranges_.cend()) return std::nullopt;
  return it.value();
}

QList<int> FilterParameterTable::GroupsOfKey(int key) const {
  QList<int> groups;
  // QMap iterates in ascending key order, so RndS, registered under FMAF and then under 0, gives
  // {0, FMAF}.
  for (auto it = keysByGroup_.cbegin(); it != keysByGroup_.cend(); ++it)
    if (it.value().contains(key)) groups.append(it.key());
  return groups;
}

// One exclusion in one group is enough for false; a key that was never registered is in no set and
// gives true.
bool FilterParameterTable::IsPresetKey(int key) const {
  for (auto it = notStoredByGroup_.cbegin(); it != notStoredByGroup_.cend(); ++it)
    if (it.value().contains(key)) return false;
  return true;
}

// The first rule that applies decides: an exclusion for the medium or for
// all media wins, then membership of all media, then the base group, then
// the medium's own keys; a group with no keys at all accepts everything.
bool FilterParameterTable::IsPresetKeyForGroup(int key, int group) const {
  if (SetHolds(notStoredByGroup_, group, key)) return false;
  if (SetHolds(notStoredByGroup_, Code::FMAF, key)) return false;
  if (SetHolds(keysByGroup_, Code::FMAF, key)) return true;
  if (SetHolds(notStoredByGroup_, Code::kNoGroup, key)) return false;
  if (SetHolds(keysByGroup_, Code::kNoGroup, key)) return true;
  // PTet is registered for nine media but not FiST, so group FiST refuses it here, while group -1
  // has no key set and accepts it.
  const auto own = keysByGroup_.constFind(group);
  if (own != keysByGroup_.cend()) return own.value().contains(key);
  return true;
}

void FilterParameterTable::FillDefaults(ParameterMap& map) const {
  for (auto it = definitions_.cbegin(); it != definitions_.cend(); ++it)
    map.insert(it.key(), it.value().defaultValue);
}
