/*
 * Logs each modifying call before acting on it, so a call that changes nothing still shows up in
 * the log. The queries answer from the kept keys and selection and leave no log entry. A key has
 * to be added before its item data is set, since data for an unlisted key is recorded but then
 * dropped.
 */
#include "presets/recording_settings_scene.h"

namespace {

QString RoleName(int role) { return QString::fromLatin1(FourCCToText(role).c_str()); }

}  // namespace

QString SceneCall::Text() const {
  QStringList parts{method};
  if (!key.isEmpty()) parts.append(key);
  for (const QVariant& argument : arguments) parts.append(argument.toString());
  return parts.join(QLatin1Char(' '));
}

void RecordingSettingsScene::Record(const QString& method, const QString& key,
                                    const QVariantList& arguments) {
  calls_.append(SceneCall{method, key, arguments});
}

QStringList RecordingSettingsScene::CallTexts() const {
  QStringList texts;
  for (const SceneCall& call : calls_) texts.append(call.Text());
  return texts;
}

void RecordingSettingsScene::AddSetting(const QString& key, const QString& category,
                                        const QString& name, const QString& tooltip) {
  Record(QStringLiteral("AddSetting"), key, {category, name, tooltip});
  keys_.removeAll(key);
  keys_.append(key);
  shown_.insert(key, {category, name, tooltip});
  // A re-added key starts without item data, so its roles have to be set again; the selection is
  // left alone.
  data_.remove(key);
}

void RecordingSettingsScene::SetSettingData(const QString& key, int role, const QVariant& value) {
  Record(QStringLiteral("SetSettingData"), key, {RoleName(role), value});
  if (keys_.contains(key)) data_[key].insert(role, value);
}

void RecordingSettingsScene::RemoveSetting(const QString& key, bool selectNext) {
  Record(QStringLiteral("RemoveSetting"), key, {selectNext});
  const int index = keys_.indexOf(key);
  if (index < 0) return;
  keys_.removeAt(index);
  shown_.remove(key);
  data_.remove(key);
  if (selected_ == key) {
    // The removal has already shifted the list, so index now points at the following key: removing
    // b from a, b, c selects c, while removing c leaves nothing selected.
    selected_ = selectNext && index < keys_.size() ? keys_.at(index) : QString();
  }
}

void RecordingSettingsScene::RemoveAllSettings() {
  Record(QStringLiteral("RemoveAllSettings"), QString());
  keys_.clear();
  shown_.clear();
  data_.clear();
  selected_.clear();
}

QStringList RecordingSettingsScene::OrderedSettingKeys() const { return keys_; }

void RecordingSettingsScene::SelectSetting(const QString& key) {
  Record(QStringLiteral("SelectSetting"), key);
  // The key is not checked against the list, so an unlisted one becomes the selection too.
  selected_ = key;
}

void RecordingSettingsScene::RefreshThumbnail(const QString& key) {
  Record(QStringLiteral("RefreshThumbnail"), key);
}

void RecordingSettingsScene::showUser() { Record(QStringLiteral("showUser"), QString()); }

void RecordingSettingsScene::showAll() { Record(QStringLiteral("showAll"), QString()); }

QString RecordingSettingsScene::SelectedSettingKey() const { return selected_; }
