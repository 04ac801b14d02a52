// The painting filter's parameter schema.
//
// Every key with its type, factory default, display name, the media whose
// presets carry it and whether presets store it at all; slider, dial and
// list keys also get their ranges. Filter::RegisterParameters and
// Filter::RegisterBaseParameters are thin callers of these functions.
#pragma once

#include <vector>

#include <QString>
#include <QVariant>

#include "params/filter_parameter_table.h"
#include "params/parameter_map.h"

// The painting filter asks for a new layer (mode 4) and has no output
// intensity; these are its answers to the base registration's questions.
constexpr int kDauberyNewLayerMode = 4;
constexpr bool kDauberyHasOutputIntensity = false;

// The effect's own keys in table order, then their ranges; no base keys.
void RegisterDauberyParameters(FilterParameterTable& table);

// The keys every filter has. NLnl only when newLayerMode is not 0, and Intn
// only then and when the filter has an output intensity.
void RegisterBaseParameters(FilterParameterTable& table, int newLayerMode,
                            bool hasOutputIntensity);

// One registration per medium of the list, in list order.
void RegisterParameterForMedia(FilterParameterTable& table, int key, int type,
                               const QVariant& defaultValue, const QString& displayName,
                               std::vector<int> media, bool storedInPresets);

// The ten media without the excluded ones, ascending.
std::vector<int> MediaExcept(std::vector<int> excluded);

// Fills FilterParameterTable::Instance() with the painting filter's schema
// exactly once, whichever thread or filter asks first; later calls wait for
// that fill and then return without writing.
void EnsureRegistered();

// The factory state: every registered default, ascending by key.
ParameterMap DefaultParameters();

// Value texts used by the defaults.
QString FactoryPresetReference(const QString& presetName);  // "Factory: <name>"
QString RgbColorText(int red, int green, int blue);         // "RGB: r g b "
// The area parameters of the one mask area in the PBco default.
ParameterMap DefaultMaskAreaParameters();
// The mask-set text of that one area: the PBco default.
QString DefaultPaintingControlText();
