// The test every preset path from outside input passes before it is joined
// to a preset folder (manifest entries, setting keys): a path relative to
// the folder that cannot leave it and names a preset file.
#pragma once

#include <QString>

// Begins with "/", has no empty, "." or ".." component and no NUL, and ends
// in ".f1s" in any case.
bool IsValidPresetRelativePath(const QString& path);
