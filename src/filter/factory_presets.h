// The factory presets the program ships: the neutral "Factory Default" and,
// per medium, a few looks built from the schema's defaults.
//
// The table is the source; make_factory_presets writes it with the preset
// store's writer into a data folder ("Daubery/" for the default,
// "Daubery/<Medium>/" for the others), and the generated files are kept in
// the repository's data/presets.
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

// Writes every preset under dataFolder; the relative paths written go to
// written. False when a file could not be written.
bool WriteFactoryPresets(const QString& dataFolder, QStringList* written);
