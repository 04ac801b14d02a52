// Keeps a test's settings and user data out of the user's home: QSettings
// (native and INI, user scope), the XDG config, data and cache homes and
// the "User Folder" setting all point into one temporary folder, and the
// factory data folder may be set too. Everything is put back and the folder
// removed when it is destroyed. One at a time; GUI thread, with no other
// thread reading settings or the environment meanwhile.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

class SettingsSandbox {
 public:
  // factoryDataFolder, when not empty, becomes the factory data folder.
  explicit SettingsSandbox(const QString& factoryDataFolder = QString());
  ~SettingsSandbox();
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

  bool IsValid() const { return folder_.isValid(); }
  // The temporary folder holding all of it.
  QString Folder() const { return folder_.path(); }
  // Where QSettings writes now.
  QString SettingsFolder() const;
  // What the "User Folder" setting now names.
  QString UserFolder() const;

 private:
  struct SavedVariable {
    QByteArray name;
    bool wasSet = false;
    QByteArray value;
  };

  QTemporaryDir folder_;
  QString nativeUserPath_;
  QString iniUserPath_;
  QVector<SavedVariable> environment_;
  QString factoryOverride_;
};
