// The user-folder move of the preferences dialog: the folder the chooser's
// answer stands for, and the plan that copies the old product folder into
// the new one. Nothing here deletes anything in the old folder. Questions
// and warnings go through the prompt service. GUI thread.
#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>

// chosen cut before its last whole path component equal to maker (letter
// case ignored), keeping the separator before it: browsing into the maker's
// or the product's own folder names the folder that holds them. A component
// that only contains the maker name is not cut. Accepts "/" and "\".
QString CutAtMakerComponent(const QString& chosen, const QString& maker);

// Appends to foldersToCreate every folder under target that the copy needs
// and does not exist yet (parents first), and to filesToCopy every file
// under source, depth first in the platform's order. Hidden entries,
// symlinked folders, folders named exactly "reports" and the target folder
// itself (when it lies inside source) are not entered.
void CollectUserFolderContents(const QString& source, const QString& target,
                               QStringList& foldersToCreate, QFileInfoList& filesToCopy);

// Carries the plan out: creates every folder first, then copies each file
// to the same place under target, asking before it replaces one. False
// only when a folder could not be created (after a warning; nothing is
// copied then). A replaced file is written through a temporary file and a
// rename; a file that is its own target is left alone; files that could not
// be copied are listed in one warning at the end.
bool CopyUserFolderContents(const QString& source, const QString& target,
                            const QStringList& foldersToCreate, const QFileInfoList& filesToCopy);

enum class UserFolderMove {
  kUnchanged,  // the field names the stored folder
  kMoved,      // copied, or moved without a copy
  kNotMoved,   // the new folders could not be made: keep the stored one
  kCancelled,  // the user cancelled: store nothing
};

// The question whether to copy when chosen differs from stored (letter
// case and separators counting), and the copy of the product folder when
// asked for.
UserFolderMove MoveUserFolder(const QString& stored, const QString& chosen);
