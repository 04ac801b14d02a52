// The factory presets the program ships: the neutral "Factory Default" and,
// per medium, a few looks built from the schema's defaults; and the presets
// of each preset group (mask effects, pen, colours, tone, canvas, vignette,
// lighting), which hold only the group's keys.
//
// The tables are the source; make_factory_presets writes them with the
// preset store's writer into a data folder ("Daubery/" for the default,
// "Daubery/<Medium>/" for the others, "<group>/" for group presets), and the
// generated files are kept in the repository's data/presets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "params/parameter_map.h"

struct FactoryPreset {
  int medium;  // FiMO
  QString category;
  QString name;
  QString description;
  ParameterMap values;  // over the schema's defaults
  bool inMediumFolder;  // false: directly in the filter folder
};

QList<FactoryPreset> FactoryPresets();

// The schema's defaults, the preset's values, its medium and its English
// texts.
ParameterMap FactoryPresetParameters(const FactoryPreset& preset);

// Relative to the data folder, with "/" separators.
QString FactoryPresetRelativePath(const FactoryPreset& preset);

// Writes every preset, the group presets too, under dataFolder; the relative paths written go to
// written. False when a file could not be written.
bool WriteFactoryPresets(const QString& dataFolder, QStringList* written);

// A preset group: the folder name its box gives, the key of its preset
// reference, and the keys its controls edit.
struct FactoryPresetGroup {
  QString name;  // "Lighting", "Paint-LayerEffect"...
  int referenceKey;
  QList<int> keys;
};

// The sixteen groups, mask effects first in medium order.
QList<FactoryPresetGroup> FactoryPresetGroups();

// The preset the group's reference names by default: "Detail", "Default"
// or "None".
QString FactoryGroupDefaultPresetName(const FactoryPresetGroup& group);

struct FactoryGroupPreset {
  QString group;
  QString category;  // empty for the default, which its reference names by name alone
  QString name;
  QString description;
  ParameterMap values;  // over the group's defaults
};

QList<FactoryGroupPreset> FactoryGroupPresets();

// The group's defaults for its keys only, the preset's values and its
// English texts; the group is the file's "filter" attribute.
ParameterMap FactoryGroupPresetParameters(const FactoryGroupPreset& preset);

// "<group>/<file>", relative to the data folder.
QString FactoryGroupPresetRelativePath(const FactoryGroupPreset& preset);
