// The thumbnail factory's preset source over the preset catalogue: a key is
// resolved to its file by SettingsManager::SettingFilePath on the GUI thread
// when a job is handed over. In a library of its own beside the preview, so
// the catalogue never depends on the preview.
#pragma once

#include "ui/preview/preset_source.h"

class SettingsManager;

class CataloguePresetSource : public PresetSource {
 public:
  // catalogue is not owned and must outlive the source.
  explicit CataloguePresetSource(const SettingsManager& catalogue) : catalogue_(catalogue) {}

  // Empty for a key the catalogue does not hold or whose path it refuses.
  QString PresetFilePath(const QString& key) const override;

 private:
  const SettingsManager& catalogue_;
};
