/*
 * Locates the factory data folder and the user's data folder. The factory lookup goes through its
 * sources in order: the override, the environment variable, the build tree, then the installed
 * locations. The user side starts from a stored setting and creates the folders it needs. Both
 * report failure as an empty string, so callers must test for that before building paths.
 */
#include "params/data_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include "image/debug_output.h"
#include "params/settings_keys.h"

namespace {

QMutex& OverrideMutex() {
  static QMutex mutex;
  return mutex;
}

QString& FactoryOverride() {
  static QString folder;
  return folder;
}

// A path that is missing or names a plain file gives an empty string.
QString ExistingAbsolute(const QString& folder) {
  if (folder.isEmpty()) return QString();
  const QFileInfo info(folder);
  return info.isDir() ? info.absoluteFilePath() : QString();
}

// Qt knows the application folder only once the application object exists. Before that, the
// process link is resolved and its last part cut off, so /opt/x/bin/app gives /opt/x/bin.
QString ExecutableFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe"))
      .canonicalFilePath()
      .section(QLatin1Char('/'), 0, -2);
}

// Canonical paths are compared so that symbolic links do not hide a match. The added slash keeps
// /a/build2 from counting as inside /a/build.
bool IsInside(const QString& path, const QString& folder) {
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  const QString canonicalPath = QFileInfo(path).canonicalFilePath();
  if (canonicalFolder.isEmpty() || canonicalPath.isEmpty()) return false;
  return canonicalPath == canonicalFolder ||
         canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

QString InstalledDataFolder(const QString& prefix) {
  return prefix + QStringLiteral("/share/") + ProductFolderName();
}

}  // namespace

QString ProductFolderName() {
  return ProductConstants::CompanyName() + QLatin1Char('/') + ProductConstants::FullProductName();
}

QString UserAppDataFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (folder.isEmpty()) return QString();
  MakePath(folder);
  return folder;
}

QString UserFolder() {
  const QSettings settings;
  // The fallback is evaluated on every call, so the generic data folder is created even when the
  // setting is present.
  return ReadTextSetting(settings, SharedSettings::kUserFolder, UserAppDataFolder());
}

QString FactoryDataFolder() {
  {
    QMutexLocker lock(&OverrideMutex());
    // A source that is set is final: if its folder does not exist the result is empty, and later
    // sources are not tried. FactoryOverride returns a reference to shared state, so it is read
    // under the lock.
    if (!FactoryOverride().isEmpty()) return ExistingAbsolute(FactoryOverride());
  }
  const QString fromEnvironment = qEnvironmentVariable("DAUBERY_DATA_DIR");
  if (!fromEnvironment.isEmpty()) return ExistingAbsolute(fromEnvironment);

  const QString executableFolder = ExecutableFolder();
#ifdef DAUBERY_BUILD_DIR
  if (IsInside(executableFolder, QStringLiteral(DAUBERY_BUILD_DIR)))
    return ExistingAbsolute(QStringLiteral(DAUBERY_BUILD_DIR "/data"));
#endif
  // For an executable in /opt/x/bin this looks in /opt/x/share; cleanPath below removes the
  // "bin/.." part.
  QString found = ExistingAbsolute(InstalledDataFolder(executableFolder + QStringLiteral("/..")));
#ifdef DAUBERY_INSTALL_PREFIX
  if (found.isEmpty())
    found = ExistingAbsolute(InstalledDataFolder(QStringLiteral(DAUBERY_INSTALL_PREFIX)));
#endif
  return found.isEmpty() ? QString() : QDir::cleanPath(found);
}

// An empty folder removes the override, and the lookup goes back to the other sources.
void SetFactoryDataFolder(const QString& folder) {
  QMutexLocker lock(&OverrideMutex());
  FactoryOverride() = folder;
}

QString FactoryDataFolderOverride() {
  QMutexLocker lock(&OverrideMutex());
  return FactoryOverride();
}

QString UserDataFolder() { return FilterSettingsFolder(UserFolder()); }

QString FilterSettingsFolder(const QString& baseFolder) {
  if (baseFolder.isEmpty()) {
    DebugOutput("No user folder is set; user data cannot be stored.");
    return QString();
  }
  const QString folder = baseFolder + QLatin1Char('/') + ProductFolderName();
  if (!MakePath(folder)) {
    DebugOutputString(
        QStringLiteral("Cannot create the user data folder %1.").arg(folder).toUtf8());
    return QString();
  }
  return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// Creates missing parents too, and succeeds when the folder already exists.
bool MakePath(const QString& path) {
  if (path.isEmpty()) return false;
  return QDir().mkpath(path) && QFileInfo(path).isDir();
}
