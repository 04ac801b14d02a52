#include "params/settings_keys.h"

#include <QCoreApplication>
#include <QSettings>

#include "params/parameter_map.h"

QString SharedSetting::Path() const {
  QString path;
  if (!group.isEmpty()) path += group + QLatin1Char('/');
  if (!subGroup.isEmpty()) path += subGroup + QLatin1Char('/');
  return path + key;
}

QVariant SharedSetting::DefaultValue() const {
  if (!hasDefault) return QVariant();
  switch (type) {
    case QMetaType::Bool: return QVariant(intDefault != 0);
    case QMetaType::QString: return QVariant(QString(textDefault));
    default: return QVariant(intDefault);
  }
}

int ReadIntSetting(const QSettings& settings, const SharedSetting& setting, int fallback) {
  const int def = setting.hasDefault ? setting.intDefault : fallback;
  // 0 for a value that is no number, as every reader expects.
  return VariantToInt(settings.value(setting.Path(), def));
}

bool ReadBoolSetting(const QSettings& settings, const SharedSetting& setting, bool fallback) {
  const bool def = setting.hasDefault ? setting.intDefault != 0 : fallback;
  return settings.value(setting.Path(), def).toBool();
}

QString ReadTextSetting(const QSettings& settings, const SharedSetting& setting,
                        const QString& fallback) {
  const QString def = setting.hasDefault ? QString(setting.textDefault) : fallback;
  return settings.value(setting.Path(), def).toString();
}

bool ContainsSetting(const QSettings& settings, const SharedSetting& setting) {
  return settings.contains(setting.Path());
}

void WriteSetting(QSettings& settings, const SharedSetting& setting, const QVariant& value) {
  switch (setting.type) {
    case QMetaType::Bool: settings.setValue(setting.Path(), value.toBool()); break;
    case QMetaType::QString: settings.setValue(setting.Path(), value.toString()); break;
    default: settings.setValue(setting.Path(), VariantToInt(value)); break;
  }
}

namespace ProductConstants {

QString ProductName() { return QStringLiteral("Daubery"); }
QString ProductIdentifier() { return QStringLiteral("Daubery"); }
QString CompanyName() { return QStringLiteral("Velquor"); }
// A reserved .example host, so no link can lead to someone else's site.
QString CompanyDomain() { return QStringLiteral("velquor.example"); }
QString FullProductName() { return QStringLiteral("Daubery 4"); }

QString HelpUrl(const QSettings& settings) {
  return QCoreApplication::translate("BaseGraphicsApplication", "%1/docs/daubery4")
      .arg(ReadTextSetting(settings, SharedSettings::kHelpServer));
}

QString HelpUrl() { return HelpUrl(QSettings()); }

QString FactoryDefaultText() {
  return QCoreApplication::translate("BaseGraphicsApplication", "Factory Default");
}

QString DefaultText() { return QCoreApplication::translate("BaseGraphicsApplication", "Default"); }

QString FlickrApiKey(const QSettings& settings) {
  return ReadTextSetting(settings, SharedSettings::kFlickrApiKey);
}
QString FlickrApiSecret(const QSettings& settings) {
  return ReadTextSetting(settings, SharedSettings::kFlickrApiSecret);
}
QString FlickrGroupId(const QSettings& settings) {
  return ReadTextSetting(settings, SharedSettings::kFlickrGroupId);
}

QString FlickrApiKey() { return FlickrApiKey(QSettings()); }
QString FlickrApiSecret() { return FlickrApiSecret(QSettings()); }
QString FlickrGroupId() { return FlickrGroupId(QSettings()); }

}  // namespace ProductConstants
