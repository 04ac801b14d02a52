// The slots whose work is still to come; each is replaced by its own file.
#include "presets/store/settings_manager.h"

void SettingsManager::DumpSettingsInfo() {}
void SettingsManager::SanitizeManifest() {}
void SettingsManager::scanForImportedSettings() {}
void SettingsManager::SanitizeManifestDone() {}
