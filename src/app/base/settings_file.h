// The user's settings file holds secrets (the photo-sharing key), so it is
// this user's alone: the file 0600 in a folder 0700. QSettings replaces the
// file through QSaveFile, which gives the new file the mode of the one it
// replaces, so a file made private before the first write stays private.
#pragma once

class QString;

// Makes `fileName` (QSettings().fileName()) exist with mode 0600 and its
// folder 0700, creating either when missing. Links and anything another
// user owns are left as they are; false then, or when a step failed.
bool KeepSettingsFilePrivate(const QString& fileName);
