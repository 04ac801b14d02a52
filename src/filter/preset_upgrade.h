// Presets of the previous major version: reading their XML text into a
// parameter map and bringing them up to date.
//
// The preferences' import walks the folders of every filter and component
// group name, reads each file as UTF-8 and runs UpgradePreviousVersionPreset
// on it. Presets of the present version go through the preset store's own
// reader instead.
#pragma once

#include <QString>
#include <QStringList>

#include "params/parameter_map.h"

class Filter;

// The reader of the previous format. Reacts to "setting" (old layout:
// no kwxml_version, name and category attributes in the UI language),
// "lang" and "param" start elements wherever they stand. Only keys params
// already holds are set, converted to the type of the value held there.
// Stops with false at the first bad keyid, unconvertible number, non-text
// content or malformed XML; values read before stay. Messages are appended
// to messages (may be null), one line each.
bool ReadPreviousVersionSettingXml(const QString& xmlText, ParameterMap* params, QString* messages);

// The previous version kept one colour for canvas and vignette.
void TakeVignetteColorFromCanvas(ParameterMap* params);

// The UI-language category gets " - Upgraded" (translated), or becomes
// "Upgraded" when empty; SEca and other locales stay.
void MarkSettingUpgraded(ParameterMap* params);

// <roaming>/Velquor/Daubery 3/<name>/, then the same under the user folder
// when that differs. Each ends in "/"; existence is not checked.
QStringList PreviousVersionPresetFolders(const QString& name);
QStringList PreviousVersionPresetFolders(const QString& name, const QString& roamingFolder,
                                         const QString& userFolder);

// One file's text into out: the filter's defaults, its reader (the base
// reader for component presets), then its upgrade. Returns the reader's
// answer; out is upgraded either way.
bool UpgradePreviousVersionPreset(const Filter& filter, const QString& xmlText,
                                  const QString& sourceName, bool componentPreset,
                                  ParameterMap* out, QString* messages);
