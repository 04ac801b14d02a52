// The factory and user data folders, each the product folder
// "Velquor/Daubery 4" of its base.
//
// Factory data (presets under "Daubery/", textures, style sheet) is found,
// in this order: the folder set with SetFactoryDataFolder; the environment
// variable DAUBERY_DATA_DIR; the build tree's data folder when the program
// runs from the build tree; <prefix>/share/Velquor/Daubery 4 of an
// installation (beside the executable's prefix, then the configured one).
// User data lives under the "User Folder" setting, which defaults to the
// roaming application-data folder.
#pragma once

#include <QString>

// "Velquor/Daubery 4".
QString ProductFolderName();

// The user's roaming application-data folder, created when missing; empty
// when the platform names none.
QString UserAppDataFolder();
// The "User Folder" setting, or UserAppDataFolder when absent.
QString UserFolder();

// Absolute path of the factory data folder; empty when it does not exist.
QString FactoryDataFolder();
// An empty folder returns to the automatic search.
void SetFactoryDataFolder(const QString& folder);
// The folder set with SetFactoryDataFolder; empty when none is.
QString FactoryDataFolderOverride();

// The product folder under UserFolder(), created when missing.
QString UserDataFolder();
// The product folder under baseFolder, created when missing. Empty, with a
// report on stderr, when it can be neither found nor created: callers must
// then refuse to write rather than fall back to the base folder.
QString FilterSettingsFolder(const QString& baseFolder);

// Creates the folder and its missing parents; true when it exists after.
bool MakePath(const QString& path);
