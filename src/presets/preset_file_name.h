// How preset names become file names and folders, and the tooltip wrapping
// of preset descriptions.
//
// Names and categories are free text. EscapePresetName replaces the
// characters file systems refuse (and a few more) with "-N-" codes, so the
// result never leaves its folder; it has no inverse (a-1-b and a\b both give
// a-1-b): names shown to the user always come from the file's contents.
#pragma once

#include <QString>

// The file name extension of presets, with its dot.
constexpr const char* kPresetFileSuffix = ".f1s";
// Longest file name the file systems we write to accept, in UTF-8 bytes.
constexpr int kMaxFileNameBytes = 255;

// Replaces, in this order: control characters (U+0000..U+001F) by "-xHH-";
// the backslash, ":", "<", ">", "/", "|", the double quote, "*", "?" and
// the apostrophe by "-1-" to "-10-"; each pair of blanks from the left by
// "_"; and a leading "." by "-11-", so that no name makes a hidden file.
// Applying it again changes nothing.
QString EscapePresetName(const QString& text);

// The file name checks of MakePresetFileName for a finished file name:
// false, with a message for the user, when it cannot name a preset file.
bool IsUsablePresetFileName(const QString& fileName, QString* error = nullptr);

// category + "__" + name (trimmed) + ".f1s", escaped; without a category
// just the name. Empty, with `error` set, when the preset name would give no
// usable file: an empty name without a category, ".", "..", or a file name
// longer than kMaxFileNameBytes.
QString MakePresetFileName(const QString& category, const QString& name, QString* error = nullptr);

// The folder of a preset, ending in "/": base/filter/medium/, without the
// medium level when it is empty or equals the filter folder, and
// base/filter/Recently Used/ for recently used presets. Category and name
// are not used; they stay for symmetry with MakePresetFilePath.
QString MakePresetFolderPath(const QString& category, const QString& name, const QString& baseFolder,
                             const QString& filterFolder, const QString& mediumFolder,
                             bool recentlyUsed);
// The folder followed by the file name; empty (with `error`) when the file
// name is refused.
QString MakePresetFilePath(const QString& category, const QString& name, const QString& baseFolder,
                           const QString& filterFolder, const QString& mediumFolder,
                           bool recentlyUsed, QString* error = nullptr);

// Breaks a description into tooltip lines after the word that takes a line
// past 40 characters; paragraph breaks restart the count.
QString WrapToolTipText(const QString& text);
