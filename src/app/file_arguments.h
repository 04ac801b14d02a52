// Image files named on the command line or in a file-open request: which
// paths the program takes, and the folders it expands.
//
// A file is taken by its suffix alone; its contents are checked only when
// it is opened. Folders contribute their JPEG files, recursively. Paths are
// outside input: a folder reached twice (a link back to an ancestor, two
// links to one place) is scanned once. QtCore only, nothing is shown.
#pragma once

#include <QString>
#include <QStringList>

// SupportedImageFileSuffixes: what BaseGraphicsApplication::SupportedFileSuffixes
// answers.
#include "imageio/image_file_suffixes.h"

// Appends the folder's own JPEG files ("*.jpg", "*.jpeg" in any case;
// regular files, not hidden, in the order the file system lists them) as
// absolute paths, then those of each sub-folder, depth first. Nothing for a
// folder that does not exist. TIFF files inside folders are not collected.
// Names are kept byte for byte (file_names.h), UTF-8 or not. A pipe, socket
// or device of such a name goes to notRegular, when given, and is never
// opened.
void ScanFolder(QStringList& files, const QString& folder, QStringList* notRegular = nullptr);

enum class FileArgumentKind {
  kMissing,   // nothing exists at the path
  kImage,     // a file with a supported suffix, appended as written
  kRejected,  // any other file
  kFolder,    // expanded with ScanFolder
  kOther,     // a pipe, socket or device: refused unopened
};

// Classifies one path (from its status; nothing is opened) and appends what
// it contributes to files; a folder's pipes, sockets and devices named like
// JPEG files go to notRegular. Suffixes are compared lower-cased.
FileArgumentKind AddFileArgument(QStringList& files, const QString& path,
                                 const QStringList& supportedSuffixes,
                                 QStringList* notRegular = nullptr);

// "Cannot process these files, they are in the wrong file format:\n\n%1"
// with the rejected names, each already followed by a newline.
QString WrongFormatFilesMessage(const QString& rejectedNames);
// "These are pipes, sockets or devices, not image files; they were not
// opened:\n\n%1" with the names, each already followed by a newline.
QString NotRegularFilesMessage(const QString& names);
// "Cannot process this file, wrong file format:\n\n%1" for a file-open request.
QString WrongFormatFileMessage(const QString& fileName);
