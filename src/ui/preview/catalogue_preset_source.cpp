/*
 * Passes each key on to the store's own lookup.
 */
#include "ui/preview/catalogue_preset_source.h"

#include "presets/store/settings_manager.h"

QString CataloguePresetSource::PresetFilePath(const QString& key) const {
  return catalogue_.SettingFilePath(key);
}
