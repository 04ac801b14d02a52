// What the preset store needs of the preset browser's scene: one thumbnail
// per setting key, grouped by category, with the entry's flags as item data.
// The browser implements it; tests use a recording fake. GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "params/four_char_code.h"

// The item-data roles SetSettingData stores under: the codes' integers.
namespace SettingRole {
constexpr int favs = FourCC("favs");  // bool: a favourite, with its star
constexpr int SEus = FourCC("SEus");  // bool: a user preset
constexpr int FiMO = FourCC("FiMO");  // int: the medium
constexpr int recs = FourCC("recs");  // bool: a recently used preset
constexpr int seID = FourCC("seID");  // QString: the setting key
}  // namespace SettingRole

class SettingsScene {
 public:
  virtual ~SettingsScene() = default;

  // Replaces a thumbnail that carries the key; the category is made on first
  // use, and the thumbnail's picture is requested.
  virtual void AddSetting(const QString& key, const QString& category, const QString& name,
                          const QString& tooltip) = 0;
  // Item data of the key's thumbnail; favs also switches its star.
  virtual void SetSettingData(const QString& key, int role, const QVariant& value) = 0;
  // Drops the thumbnail, and its category once empty; selectNext selects
  // the preset after it.
  virtual void RemoveSetting(const QString& key, bool selectNext) = 0;
  virtual void RemoveAllSettings() = 0;
  // Every key shown, in display order.
  virtual QStringList OrderedSettingKeys() const = 0;
  // Highlights the key's thumbnail and, unless it was selected already,
  // applies it a moment later through the catalogue's LoadSetting.
  virtual void SelectSetting(const QString& key) = 0;
  virtual void RefreshThumbnail(const QString& key) = 0;
  // Shows only the user presets.
  virtual void showUser() = 0;
  virtual void showAll() = 0;
  // The key of the selected preset; empty when none is.
  virtual QString SelectedSettingKey() const = 0;
};
