// Preset documents: the ".f1s" files and the same XML as a string.
//
//   <setting set="Daubery 4" filter="Daubery" kwxml_version="1">
//     <languages><lang locale="en_us" name=".." category=".." desc=".."/></languages>
//     <parameters><!--display name--><param keyid="1181306191">1181306704</param>...
//
// Parameters are written in ascending key order with the registry's display
// name as a comment, and read back by their registered type (bool, int,
// double, string); map-typed and unknown keys are never written and ignored
// when read. The language texts travel in SEls, SElc and SEld; the readers
// resolve SEna, SEca and SEde for the interface language.
//
// The registry must be complete before the first read (the readers also run
// on thumbnail threads and only look it up). Documents are outside input:
// malformed XML, a bad key or a version other than 1 is refused, numbers are
// clamped to the range of their type, and files above kMaxPresetFileBytes
// are not read. Writers refuse texts XML cannot carry instead of writing a
// file that no reader would accept. No function here shows a message.
// Depends on the filter's registry and constants only, not on the filter
// classes (GeneralFilter reads presets through this library), nor widgets.
#pragma once

#include <QString>

#include "params/filter_parameter_table.h"
#include "params/parameter_map.h"
#include "params/ui_language.h"

class QXmlStreamReader;
class QXmlStreamWriter;

// Larger files are refused unread: no preset comes near this.
constexpr qint64 kMaxPresetFileBytes = 64 * 1024 * 1024;

// The "filter" attribute the program writes (Filter::GetName of the effect).
QString DefaultPresetFilterName();

// The document for a file (forFile: without SEmo and SEus) or for the text
// form. False when the writer failed, for example on a character XML cannot
// hold; the map is only read.
bool WritePresetXml(QXmlStreamWriter& writer, const ParameterMap& params, const QString& filterName,
                    bool forFile,
                    const FilterParameterTable& table = FilterParameterTable::Instance());

// Creates the folder chain, writes a temporary file beside the target and
// renames it over the target, so an existing file survives any failure.
bool WritePresetFile(const QString& path, const ParameterMap& params, const QString& filterName,
                     const FilterParameterTable& table = FilterParameterTable::Instance());

// The text form, SEmo and SEus included.
bool PresetToXmlText(QString& out, const ParameterMap& params,
                     const QString& filterName = DefaultPresetFilterName(),
                     const FilterParameterTable& table = FilterParameterTable::Instance());

// Reads into the caller's map (keys the document does not mention keep their
// values). A version other than 1 returns false at once and keeps what was
// read; malformed XML or a bad "keyid" empties the whole map and returns
// false; otherwise the result of ResolvePresetTexts.
bool ReadPresetXml(QXmlStreamReader& reader, ParameterMap& params,
                   const FilterParameterTable& table = FilterParameterTable::Instance(),
                   const QString& uiLanguage = UILanguage());
bool ReadPresetXmlText(const QString& text, ParameterMap& params,
                       const FilterParameterTable& table = FilterParameterTable::Instance(),
                       const QString& uiLanguage = UILanguage());
// False, with the map untouched, when the file cannot be opened or is too large.
bool ReadPresetFile(const QString& path, ParameterMap& params,
                    const FilterParameterTable& table = FilterParameterTable::Instance(),
                    const QString& uiLanguage = UILanguage());

// Name, category, description and (when `medium` is given) the FiMO code of
// a preset, without reading its parameters. Also checks the product ("set")
// and, unless filterName is empty, the "filter" attribute. `medium` keeps
// its value when the document has no FiMO.
bool ReadPresetHeaderXml(QXmlStreamReader& reader, const QString& filterName, QString& name,
                         QString& category, QString& description, int* medium,
                         const QString& uiLanguage = UILanguage());
bool ReadPresetInfo(const QString& path, const QString& filterName, QString& name,
                    QString& category, QString& description, int* medium,
                    const QString& uiLanguage = UILanguage());

// SEna, SEca and SEde from the locale maps: the interface language, else
// "en-us", else the first locale in code order. False, with SEna and SEca
// empty and SEde untouched, when the preset has no names.
bool ResolvePresetTexts(ParameterMap& params, const QString& uiLanguage = UILanguage());
