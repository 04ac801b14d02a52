// FilterParameterTable: the process-wide registry of effect parameters.
//
// Per key: value type, factory default, display name, the groups it was
// registered under (a medium, FMAF for all media, 0 for none) and whether
// presets of a group store it; slider and dial keys also carry their range.
//
// Threads: the schema fills Instance() once on the GUI thread before any
// worker reads it (EnsureRegistered, parameter_schema.h). Registering a
// definition equal to the one present writes nothing, so filters that
// register the schema again never disturb readers. Lookups only search:
// a miss creates no entry and no set.
#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include "params/parameter_map.h"

// Value types of registered parameters (QMetaType ids).
enum ParameterValueType : int {
  kParameterTypeNone = 0,
  kParameterTypeBool = QMetaType::Bool,       // 1
  kParameterTypeInt = QMetaType::Int,         // 2
  kParameterTypeMap = QMetaType::QVariantMap, // 8
  kParameterTypeString = QMetaType::QString,  // 10
};

struct ParameterDefinition {
  int type = kParameterTypeNone;
  QVariant defaultValue;
  QString displayName;

  // The default's own type counts: QVariant equality converts.
  bool operator==(const ParameterDefinition& o) const {
    return type == o.type && displayName == o.displayName &&
           defaultValue.userType() == o.defaultValue.userType() && defaultValue == o.defaultValue;
  }
  bool operator!=(const ParameterDefinition& o) const { return !(*this == o); }
};

// Inclusive range of a slider, dial or list key.
struct ParameterRange {
  int minimum = 0;
  int maximum = 0;
  bool operator==(const ParameterRange& o) const {
    return minimum == o.minimum && maximum == o.maximum;
  }
  int Clamp(int v) const { return v < minimum ? minimum : v > maximum ? maximum : v; }
};

class FilterParameterTable {
 public:
  // The one table every filter registers into and every reader asks.
  static FilterParameterTable& Instance();

  // A table of its own, for tools and tests; the program uses Instance().
  FilterParameterTable() = default;

  // The key's definition becomes {type, default, name}; the key joins the
  // key set of group and, when not stored, the group's not-stored set.
  // Nothing is ever taken out of a set.
  void AddParameter(int key, int type, const QVariant& defaultValue, const QString& displayName,
                    int group, bool storedInPresets);
  void SetParameterRange(int key, int minimum, int maximum);

  bool Contains(int key) const;
  int ParameterType(int key) const;            // 0 without definition
  QString ParameterName(int key) const;        // empty without definition
  QVariant DefaultValue(int key) const;        // invalid without definition
  std::optional<ParameterRange> Range(int key) const;
  QList<int> GroupsOfKey(int key) const;       // ascending

  // Stored by presets whatever the medium: in no group's not-stored set.
  bool IsPresetKey(int key) const;
  // Stored by presets of `group` (a medium code, or -1 for none known).
  bool IsPresetKeyForGroup(int key, int group) const;

  // Writes every registered default into map, in ascending key order;
  // entries of unknown keys stay.
  void FillDefaults(ParameterMap& map) const;

  const QMap<int, ParameterDefinition>& Definitions() const { return definitions_; }
  const QMap<int, QSet<int>>& KeysByGroup() const { return keysByGroup_; }
  const QMap<int, QSet<int>>& NotStoredByGroup() const { return notStoredByGroup_; }
  // Keys in the order they were first registered.
  const QVector<int>& RegistrationOrder() const { return registrationOrder_; }

 private:
  static bool SetHolds(const QMap<int, QSet<int>>& sets, int group, int key);
  static void AddToSet(QMap<int, QSet<int>>& sets, int group, int key);

  QMap<int, ParameterDefinition> definitions_;
  QMap<int, QSet<int>> notStoredByGroup_;
  QMap<int, QSet<int>> keysByGroup_;
  QMap<int, ParameterRange> ranges_;
  QVector<int> registrationOrder_;
};
