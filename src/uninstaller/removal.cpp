/*
 * Takes an installation apart: shortcuts and settings keys first, then MIME package files, then
 * the logged files and the folders they leave empty, and last the record and the uninstaller's own
 * file. A recorded entry is put to a refusal check before it is removed; a refused one is told on
 * stderr and skipped. The first two steps note the folders they touched in the shared
 * Installation, and the refresh tools run over them at the end of the second, so these two cannot
 * change places.
 */
#include "uninstaller/removal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <algorithm>
#include <cstdio>

#include "uninstaller/path_components.h"

namespace uninstaller {

namespace {

const char kSettingsFileName[] = "Daubery 4.conf";
// FoldersToTry stops climbing at a folder of this name.
const char kMakerFolderName[] = "Velquor";

void TellRefusal(const char* what, const QByteArray& entry, const QByteArray& reason) {
  std::fprintf(stderr, "Velquor Daubery 4 Uninstaller: %s \"%s\" skipped: %s\n", what, entry.constData(),
               reason.constData());
}

// The parent of "/a/b" is "/a", but that of "/a" is empty text, because no part is left to join.
QByteArray ParentOf(const QByteArray& path) {
  PathComponents components(path);
  components.RemoveLast();
  return components.Join();
}

// A refresh tool, from /usr/bin only and with an argv, waited for with a bound.
void RunRefresh(const char* tool, const QByteArray& folder) {
  const QString program = QStringLiteral("/usr/bin/") + QLatin1String(tool);
  if (!QFileInfo(program).isExecutable()) return;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardInputFile(QProcess::nullDevice());
  // The folder goes as one argument without a shell, so blanks or quotes in its name need no
  // escaping.
  process.start(program, {QFile::decodeName(folder)});
  if (!process.waitForStarted(10000)) return;
  // A tool that hangs is killed after 60 seconds and then given 5 more to end, so the removal goes
  // on after at most 75 seconds, counting the 10 for the start.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished(5000);
  }
}

}  // namespace

QList<QByteArray> AllowedSettingsRoots() {
  QList<QByteArray> roots{"/etc/xdg/Velquor"};
  const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const QString& entry : environment.value(QStringLiteral("XDG_CONFIG_DIRS")).split(QLatin1Char(':')))
    roots.append(QFile::encodeName(entry) + "/Velquor");
  QByteArray home = QFile::encodeName(environment.value(QStringLiteral("XDG_CONFIG_HOME")));
  // A relative or missing XDG_CONFIG_HOME falls back to HOME: with HOME=/home/a the folder becomes
  // /home/a/.config/Velquor. If HOME is not absolute either, no user folder is added.
  if (!home.startsWith('/')) {
    const QByteArray user = QFile::encodeName(environment.value(QStringLiteral("HOME")));
    home = user.startsWith('/') ? user + "/.config" : QByteArray();
  }
  if (!home.isEmpty()) roots.append(home + "/Velquor");
  QList<QByteArray> clean;
  for (const QByteArray& root : roots) {
    // Roots are kept in cleaned form because they are later compared byte by byte with the parent
    // of a cleaned settings path.
    const QByteArray path = GuardedTree::Clean(root);
    if (!path.isEmpty() && !clean.contains(path)) clean.append(path);
  }
  return clean;
}

QByteArray ShortcutRefusal(const Installation& installation, const QByteArray& path) {
  const QByteArray refusal = installation.tree.RefusalOf(path);
  if (!refusal.isEmpty()) return refusal;
  const PathComponents components(path);
  const QByteArray name = components.Last();
  // ".desktop" alone is 8 bytes long, so a file needs at least one byte before the suffix:
  // "a.desktop" with 9 passes.
  if (!name.endsWith(".desktop") || name.size() <= 8) return "is no desktop entry";
  if (components.Count() < 2 || components.Parts().at(components.Count() - 2) != "applications")
    return "lies outside an applications folder";
  return QByteArray();
}

QByteArray ServerPathRefusal(const Installation& installation, const QByteArray& file, const QByteArray& key) {
  // QSettings takes an empty key in remove() as the whole current group, which here would clear
  // the file, and reads "/" as a step into a group. Both must be turned away before
  // RemoveSettingsKey runs.
  if (key.isEmpty() || key.contains('/') || key.contains('\\') || key.contains('\0')) return "names no plain key";
  const QByteArray clean = GuardedTree::Clean(file);
  if (clean.isEmpty() || PathComponents(clean).Last() != kSettingsFileName ||
      !installation.settingsRoots.contains(ParentOf(clean)))
    return "lies outside the settings folders";
  return installation.tree.RefusalOf(file);
}

QByteArray DocumentTypeRefusal(const Installation& installation, const QByteArray& path) {
  const QByteArray refusal = installation.tree.RefusalOf(path);
  if (!refusal.isEmpty()) return refusal;
  const QList<QByteArray> parts = PathComponents(path).Parts();
  // The last three parts must read mime/packages/<name>.xml. RemoveFileAssociations relies on this
  // when it goes up two levels to find the MIME folder.
  if (parts.size() < 3 || !parts.last().endsWith(".xml") || parts.at(parts.size() - 2) != "packages" ||
      parts.at(parts.size() - 3) != "mime")
    return "is no MIME package file";
  return QByteArray();
}

bool RemoveSettingsKey(const GuardedTree& tree, const QByteArray& file, const QByteArray& key) {
  QByteArray name;
  const UniqueFd folder = tree.OpenParent(file, &name);
  if (!folder.IsValid()) return false;
  // QSettings writes by path: only a folder nobody else may change keeps
  // that path pointing where the checks looked.
  struct stat status;
  if (::fstat(folder.Get(), &status) != 0 || (status.st_uid != ::geteuid() && status.st_uid != 0) ||
      (status.st_mode & (S_IWGRP | S_IWOTH)))
    return false;
  // The entry itself is examined, not what it points to: a symlink is no regular file and ends
  // here, whereas QSettings would follow it.
  if (::fstatat(folder.Get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
    return false;
  bool empty = false;
  {
    QSettings settings(QFile::decodeName(tree.HostPath(GuardedTree::Clean(file))), QSettings::IniFormat);
    const QString settingsKey = QString::fromUtf8(key);
    // A key that is not there leaves the file unwritten.
    if (!settings.contains(settingsKey)) return false;
    settings.remove(settingsKey);
    // Writes the change out now, so that the status below covers a failed write. Left to the
    // destructor, the failure would come after the check.
    settings.sync();
    if (settings.status() != QSettings::NoError) return false;
    empty = settings.allKeys().isEmpty();
  }
  // The block above has ended by now, so no QSettings object is alive that could write the file
  // again after it is unlinked.
  if (empty) ::unlinkat(folder.Get(), name.constData(), 0);
  return true;
}

// Climbs from the file's folder and collects until the maker folder, which is included. With root
// "/opt", "/opt/lib/Velquor/data/a" gives "/opt/lib/Velquor/data" and "/opt/lib/Velquor", while
// "/opt/share/doc/a" reaches the root without meeting that name, and what was collected is
// dropped.
QList<QByteArray> FoldersToTry(const QByteArray& root, const QByteArray& file) {
  const int rootParts = root == "/" ? 0 : PathComponents(root).Count();
  PathComponents components(file);
  components.RemoveLast();
  QList<QByteArray> candidates;
  // The lower bound of 1 matters for the root "/", which has no parts: a top-level folder is not
  // offered even then.
  while (components.Count() > std::max(1, rootParts)) {
    candidates.append(components.Join());
    if (components.Last() == kMakerFolderName) return candidates;
    components.RemoveLast();
  }
  return {};
}

void RemoveShortcutsAndServerPaths(Installation& installation) {
  for (const QByteArray& shortcut : installation.record.shortcuts) {
    const QByteArray refusal = ShortcutRefusal(installation, shortcut);
    if (!refusal.isEmpty()) {
      TellRefusal("shortcut", shortcut, refusal);
      continue;
    }
    installation.tree.RemoveFile(shortcut);
    // Noted whether or not the file was still there, so the desktop database is refreshed even
    // after an earlier, partial run.
    installation.touchedApplicationFolders.insert(ParentOf(GuardedTree::Clean(shortcut)));
  }
  for (const auto& serverPath : installation.record.serverPaths) {
    const QByteArray refusal = ServerPathRefusal(installation, serverPath.first, serverPath.second);
    if (!refusal.isEmpty()) {
      TellRefusal("setting", serverPath.first + '|' + serverPath.second, refusal);
      continue;
    }
    RemoveSettingsKey(installation.tree, serverPath.first, serverPath.second);
  }
}

void RemoveFileAssociations(Installation& installation) {
  for (const QByteArray& documentType : installation.record.documentTypes) {
    const QByteArray refusal = DocumentTypeRefusal(installation, documentType);
    if (!refusal.isEmpty()) {
      TellRefusal("document type", documentType, refusal);
      continue;
    }
    installation.tree.RemoveFile(documentType);
    // Two levels up from "/usr/share/mime/packages/a.xml" is "/usr/share/mime", the folder
    // update-mime-database works on. The set keeps several types in one folder from causing
    // several refreshes.
    installation.touchedMimeFolders.insert(ParentOf(ParentOf(GuardedTree::Clean(documentType))));
  }
  // The tools get a folder that was just reached without a symlink.
  for (const QByteArray& folder : installation.touchedMimeFolders)
    if (installation.tree.OpenFolder(folder).IsValid())
      RunRefresh("update-mime-database", installation.tree.HostPath(folder));
  for (const QByteArray& folder : installation.touchedApplicationFolders)
    if (installation.tree.OpenFolder(folder).IsValid())
      RunRefresh("update-desktop-database", installation.tree.HostPath(folder));
}

void DeleteInstalledFiles(Installation& installation) {
  QSet<QByteArray> folders;
  if (installation.log.IsValid()) {
    // Lines are handled as they arrive, so the log is never held in memory as a whole. Files go at
    // once, but their folders are only collected, since a folder may still hold files that later
    // lines name.
    LineSplitter splitter([&](const QByteArray& line) {
      if (!IsLogPath(line)) return;
      const QByteArray refusal = installation.tree.RefusalOf(line);
      if (!refusal.isEmpty()) {
        TellRefusal("logged file", line, refusal);
        return;
      }
      installation.tree.RemoveFile(line);
      for (const QByteArray& folder : FoldersToTry(installation.tree.RootOf(line), GuardedTree::Clean(line)))
        folders.insert(folder);
    });
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(installation.log.Get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      splitter.Feed(buffer, int(got));
    }
    // Hands over a last line that has no LF; without this call that file would stay behind.
    splitter.Finish();
  }
  // A subfolder's path is longer than its parent's, so it goes first.
  QList<QByteArray> ordered = folders.values();
  // "/opt/lib/Velquor/data" with 21 bytes thus comes before "/opt/lib/Velquor" with 16. Equal
  // lengths fall back to byte order, because the set gives no fixed order of its own.
  std::sort(ordered.begin(), ordered.end(), [](const QByteArray& a, const QByteArray& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  for (const QByteArray& folder : ordered) installation.tree.RemoveEmptyFolder(folder);
  installation.tree.RemoveFile(installation.makerFolder + '/' + kInstallLogFileName);
}

void UninstallProduct(Installation& installation) {
  RemoveShortcutsAndServerPaths(installation);
  RemoveFileAssociations(installation);
  DeleteInstalledFiles(installation);
  // The record stands for the product's entry among the installed programs.
  installation.tree.RemoveFile(installation.makerFolder + '/' + kInstallationRecordFileName);
  // Only the installed copy removes itself; one run from elsewhere stays.
  if (installation.ownPath == installation.makerFolder + '/' + kUninstallerFileName) {
    // Linux lets a running program's file be unlinked; its content lasts until the process ends.
    // The maker folder is tried again here because during the earlier folder pass it could still
    // hold the record and this file.
    installation.tree.RemoveFile(installation.ownPath);
    installation.tree.RemoveEmptyFolder(installation.makerFolder);
  }
}

}  // namespace uninstaller
