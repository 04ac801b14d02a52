// The presets of a "-no-ui" render: "-s:" specifications read into preset
// references, which preset each file gets, and their parameters.
//
// A specification is kind|category|name. Double quotes anywhere in it are
// removed first and empty fields count; the kind "factory" (any case)
// names a factory preset, any other kind a user preset. One specification
// serves every file, or there is exactly one per file. QtCore only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "filter/parameter_map.h"

class IGeneralFilter;

struct PresetSpec {
  bool factory = false;
  QString category;
  QString name;

  bool operator==(const PresetSpec& other) const {
    return factory == other.factory && category == other.category && name == other.name;
  }
  bool operator!=(const PresetSpec& other) const { return !(*this == other); }
};

// False when the specification does not split into exactly three fields.
bool ParsePresetSpec(const QString& text, PresetSpec* spec);

// Why that many specifications cannot serve that many files; empty when
// they can (one for all, or one per file).
QString PresetCountError(int specCount, int fileCount);

// One entry per file: the only specification for all of them, or the one
// at the file's position. False, with a message for stderr, when there is
// no specification, their number fits neither rule, or one does not split.
bool AssignFilePresets(const QStringList& specs, int fileCount, QList<PresetSpec>* filePresets,
                       QString* error);

// The entry of files that an image added from imagePath came from: the host
// adapter turns "\\" into "/" and keeps only the first of equal paths. -1
// when none.
int FileIndexForImagePath(const QStringList& files, const QString& imagePath);

// Loads each distinct preset into the filter and takes its preset
// parameters (IGeneralFilter::GetPresetParameters), one map per file. Every
// preset is loaded over baseParameters (the filter's parameters before the
// first load), so no preset's values carry over to another's files. False,
// with a message for stderr, when a preset cannot be read: a render must
// not go on with parameters the user did not ask for.
bool LoadFilePresetParameters(IGeneralFilter& filter, const ParameterMap& baseParameters,
                              const QList<PresetSpec>& filePresets, QList<ParameterMap>* perFile,
                              QString* error);
