// The removal steps, in the order the uninstaller runs them. Each is best
// effort: a missing file, a folder that is not empty or a refused entry is
// passed over and the next one follows. Refusals are told on stderr.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>

#include "uninstaller/guarded_tree.h"
#include "uninstaller/install_records.h"

namespace uninstaller {

struct Installation {
  GuardedTree tree;
  QByteArray prefix;
  // <prefix>/lib/Velquor: the uninstaller, its log and its record.
  QByteArray makerFolder;
  // The uninstaller's own path, as recorded paths are written.
  QByteArray ownPath;
  InstallationRecord record;
  // The log, opened and trusted before anything is removed; invalid when
  // there is none.
  UniqueFd log;
  // The settings folders an engine-path entry may name.
  QList<QByteArray> settingsRoots;

  // Filled by the steps for the refreshes that follow them.
  QSet<QByteArray> touchedApplicationFolders;
  QSet<QByteArray> touchedMimeFolders;
};

// The settings folders that may hold an engine-path setting, from the
// environment: /etc/xdg/Velquor, each XDG_CONFIG_DIRS entry's and the
// user's XDG_CONFIG_HOME's (default ~/.config) "Velquor".
QList<QByteArray> AllowedSettingsRoots();

// Why a record entry is refused, or empty.
QByteArray ShortcutRefusal(const Installation& installation, const QByteArray& path);
QByteArray ServerPathRefusal(const Installation& installation, const QByteArray& file, const QByteArray& key);
QByteArray DocumentTypeRefusal(const Installation& installation, const QByteArray& path);

// Removes the key from the settings file, keeping its other keys; a file
// left empty goes. False when the key could not be removed.
bool RemoveSettingsKey(const GuardedTree& tree, const QByteArray& file, const QByteArray& key);

// The folders a removed file leaves to try: from its folder up to the
// nearest one named "Velquor", but none at or above the file's root; none at
// all when no such folder lies between.
QList<QByteArray> FoldersToTry(const QByteArray& root, const QByteArray& file);

void RemoveShortcutsAndServerPaths(Installation& installation);
// The document types, then the refresh of the desktop and MIME databases.
void RemoveFileAssociations(Installation& installation);
// Every logged file, the folders this empties, then the log.
void DeleteInstalledFiles(Installation& installation);
// The whole removal in order, the record and the uninstaller's own file last.
void UninstallProduct(Installation& installation);

}  // namespace uninstaller
