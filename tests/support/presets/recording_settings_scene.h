// A preset browser scene that records every call the catalogue makes and
// keeps just enough state to answer its queries: the keys in the order they
// were added (a re-added key moves to the end), the item data per key and
// the selected key. No widgets, no thumbnails, no timers.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include "presets/store/settings_scene.h"

struct SceneCall {
  QString method;   // "AddSetting", "SetSettingData", ...
  QString key;      // empty for calls without one
  QVariantList arguments;  // the rest, in the call's order
  // "AddSetting <a.f1s Cat Name Tip"-like text for messages and comparisons.
  QString Text() const;
};

class RecordingSettingsScene : public SettingsScene {
 public:
  void AddSetting(const QString& key, const QString& category, const QString& name,
                  const QString& tooltip) override;
  void SetSettingData(const QString& key, int role, const QVariant& value) override;
  void RemoveSetting(const QString& key, bool selectNext) override;
  void RemoveAllSettings() override;
  QStringList OrderedSettingKeys() const override;
  void SelectSetting(const QString& key) override;
  void RefreshThumbnail(const QString& key) override;
  void showUser() override;
  void showAll() override;
  QString SelectedSettingKey() const override;

  const QVector<SceneCall>& Calls() const { return calls_; }
  // The calls' texts, for a whole-log comparison.
  QStringList CallTexts() const;
  void ClearCalls() { calls_.clear(); }
  // The item data of a shown key; an invalid value when it has none.
  QVariant Data(const QString& key, int role) const { return data_.value(key).value(role); }
  // What AddSetting gave the key: category, name and tooltip.
  QStringList Shown(const QString& key) const { return shown_.value(key); }
  // Sets the selection without a call being recorded, as a user's click.
  void SetSelectedKey(const QString& key) { selected_ = key; }

 private:
  void Record(const QString& method, const QString& key, const QVariantList& arguments = {});

  QVector<SceneCall> calls_;
  QStringList keys_;
  QMap<QString, QStringList> shown_;
  QMap<QString, QMap<int, QVariant>> data_;
  QString selected_;
};
