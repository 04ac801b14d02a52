// Presets of the previous major version: reading their XML text into a
// parameter map and bringing them up to date.
//
// The import (preset_import.h) walks the folders of every filter and
// component group name, reads each file as UTF-8 and runs
// UpgradePreviousVersionPreset or UpgradePreviousVersionLayerPreset on it.
// Presets of the present version go through the preset store's own reader
// instead.
#pragma once

#include <QString>
#include <QStringList>

#include "params/parameter_map.h"

class Filter;

// Old presets are a few levels deep; far deeper texts are refused rather
// than walked.
constexpr int kMaxPreviousVersionNesting = 256;

// The reader of the previous format. Reacts to "setting" (old layout:
// no kwxml_version, name and category attributes in the UI language),
// "lang" and "param" start elements wherever they stand. Only keys params
// already holds are set, converted to the type of the value held there.
// Stops with false at the first bad keyid, unconvertible number, non-text
// content, malformed XML or elements nested deeper than
// kMaxPreviousVersionNesting; values read before stay. Messages are appended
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

// A full preset's text into out: the filter's defaults, its reader, then
// its upgrade. Returns the reader's answer; out is upgraded either way.
bool UpgradePreviousVersionPreset(const Filter& filter, const QString& xmlText,
                                  const QString& sourceName, ParameterMap* out,
                                  QString* messages);

// A component preset's text into out: read over the defaults with the base
// reader, then cut to SEls, SElc, SEld and the registered keys the text's
// "param" elements name, then upgraded. Applying it must change only what
// the file carries. Returns the reader's answer; out is cut and upgraded
// either way.
bool UpgradePreviousVersionLayerPreset(const Filter& filter, const QString& xmlText,
                                       const QString& sourceName, ParameterMap* out,
                                       QString* messages);
