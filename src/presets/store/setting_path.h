// The relative path a catalogue entry files its preset under. The manifest
// is outside input: its paths are joined to a preset folder and the file
// there is read, rewritten or removed, so only a plain descent to a ".f1s"
// file is accepted.
#pragma once

#include <QString>

// Begins with "/", every component non-empty and neither "." nor "..", no
// NUL, and ends in ".f1s" in any letter case.
bool IsSafeSettingPath(const QString& relativePath);
