/*
 * Points QSettings, the XDG homes and the user folder setting at subfolders of one temporary
 * folder. The constructor reads the old paths and the factory override in its initializer list,
 * before its body changes them, and saves each variable just before overwriting it. The destructor
 * plays these saved values back.
 */
#include "services/settings_sandbox.h"

#include <QDir>
#include <QSettings>

#include "params/data_folders.h"
#include "params/settings_keys.h"

namespace {

// Qt has no getter for the user-scope folder; a probe's file name shows it.
QString UserScopePath(QSettings::Format format) {
  // With the native format on Linux this is a name such as /home/u/.config/p/p.conf; cutting at
  // "p/p." leaves /home/u/.config/. A name without that part gives an empty string.
  const QString file = QSettings(format, QSettings::UserScope, QStringLiteral("p"),
                                 QStringLiteral("p"))
                           .fileName();
  const int probe = file.lastIndexOf(QStringLiteral("p/p."));
  return probe < 0 ? QString() : file.left(probe);
}

}  // namespace

SettingsSandbox::SettingsSandbox(const QString& factoryDataFolder)
    : nativeUserPath_(UserScopePath(QSettings::NativeFormat)),
      iniUserPath_(UserScopePath(QSettings::IniFormat)),
      factoryOverride_(FactoryDataFolderOverride()) {
  const QDir root(folder_.path());
  for (const char* name : {"config", "data", "cache", "user"}) root.mkpath(QLatin1String(name));

  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, SettingsFolder());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, SettingsFolder());
  const QVector<QPair<const char*, const char*>> homes{
      {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}};
  for (const auto& home : homes) {
    // Whether the variable was set is kept apart from its value, since qgetenv alone does not tell
    // unset from empty.
    environment_.append({home.first, qEnvironmentVariableIsSet(home.first), qgetenv(home.first)});
    qputenv(home.first, QFile::encodeName(root.filePath(QLatin1String(home.second))));
  }

  // Created only after setPath, which does not affect QSettings objects that already exist.
  QSettings settings;
  WriteSetting(settings, SharedSettings::kUserFolder, UserFolder());
  if (!factoryDataFolder.isEmpty()) SetFactoryDataFolder(factoryDataFolder);
}

SettingsSandbox::~SettingsSandbox() {
  SetFactoryDataFolder(factoryOverride_);
  for (const SavedVariable& variable : environment_) {
    if (variable.wasSet)
      qputenv(variable.name.constData(), variable.value);
    else
      qunsetenv(variable.name.constData());
  }
  // folder_ is a member, so it is deleted after this body, when nothing set here points into it
  // any more.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nativeUserPath_);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, iniUserPath_);
}

QString SettingsSandbox::SettingsFolder() const { return QDir(folder_.path()).filePath("config"); }

QString SettingsSandbox::UserFolder() const { return QDir(folder_.path()).filePath("user"); }
