// The presets of a "-no-ui" render: "-s:" preset arguments read into preset
// references, which preset each file gets, and their parameters.
//
// A preset argument is kind|category|name. Double quotes anywhere in it are
// removed first and empty fields count; the kind "factory" (any case)
// names a factory preset, any other kind a user preset. One preset argument
// serves every file, or there is exactly one per file. QtCore only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "params/parameter_map.h"

class IGeneralFilter;

struct PresetChoice {
  bool factory = false;
  QString category;
  QString name;

  bool operator==(const PresetChoice& other) const {
    return factory == other.factory && category == other.category && name == other.name;
  }
  bool operator!=(const PresetChoice& other) const { return !(*this == other); }
};

// False when the preset argument does not split into exactly three fields.
bool ParsePresetChoice(const QString& text, PresetChoice* preset);

// Why that many preset arguments cannot serve that many files; empty when
// they can (one for all, or one per file).
QString PresetCountError(int presetCount, int fileCount);

// One entry per file: the only preset argument for all of them, or the one
// at the file's position. False, with a message for stderr, when there is
// no preset argument, their number fits neither rule, or one does not split.
bool AssignFilePresets(const QStringList& presets, int fileCount, QList<PresetChoice>* filePresets,
                       QString* error);

// The entry of files that an image added from imagePath came from: the host
// adapter turns "\\" into "/" and keeps only the first of equal paths. -1
// when none.
int FileIndexForImagePath(const QStringList& files, const QString& imagePath);

// Loads each distinct preset into the filter and takes its preset
// parameters (IGeneralFilter::GetPresetParameters), one map per file. Every
// preset is loaded over baseParameters (the filter's parameters before the
// first load), so no preset's values carry over to another's files. False,
// with a message for stderr, when a preset cannot be read or sets a value
// outside its control's range (naming the preset, the parameter and the
// value): a render must not go on with parameters the user did not ask for.
bool LoadFilePresetParameters(IGeneralFilter& filter, const ParameterMap& baseParameters,
                              const QList<PresetChoice>& filePresets, QList<ParameterMap>* perFile,
                              QString* error);
