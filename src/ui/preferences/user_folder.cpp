/*
 * Moves the user's product folder to a newly chosen place in two stages: a plan of folders to make
 * and files to copy is collected first, then carried out. MoveUserFolder() asks the user and ties
 * the stages together; its result tells the dialog whether to keep the new folder, return to the
 * old one or store nothing. Making the folders is the only step that can turn the move down;
 * single files that fail are gathered and reported, and the move still counts.
 * CutAtMakerComponent() stands apart and only works on the text of a path.
 */
#include "ui/preferences/user_folder.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/base/base_graphics_application.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "ui/services/prompt_service.h"

namespace {

// Longer lists of files not copied end in a count.
constexpr int kListedFailures = 20;

QString Tr(const char* text) { return QCoreApplication::translate("PreferencesDialog", text); }

bool IsSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

QString ButtonStyle() { return FontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString()); }

// Callers read the answer as the position of the pressed button, so every Answer enum must keep
// the order of its button list. Plain text keeps file names with characters such as "<" or "&"
// from being taken for markup.
int Ask(QMessageBox::Icon icon, const QString& text, const QVector<ChoiceButton>& buttons) {
  ChoiceRequest request;
  request.icon = icon;
  request.title = ProductConstants::ProductName();
  request.text = text;
  request.buttons = buttons;
  request.buttonStyleSheet = ButtonStyle();
  request.textFormat = Qt::PlainText;
  return PromptChoice(request);
}

// Both name one file: the same folder under two spellings, or a link.
bool IsSameFile(const QString& a, const QString& b) {
  // stat() follows links, so a link and the file it leads to compare equal. A path that cannot be
  // examined counts as a different file.
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
  if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Through a temporary file beside the target and a rename, so a failed or
// cut-short copy never leaves a truncated target.
bool CopyFileSafely(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return false;
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) return false;
  char buffer[64 * 1024];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    // Leaving without commit() makes QSaveFile drop its temporary file, so an existing target
    // keeps its old content.
    if (n < 0) return false;
    // An empty source arrives here on the first read and is committed as an empty target.
    if (n == 0) break;
    if (out.write(buffer, n) != n) return false;
  }
  return out.commit();
}

void CollectInto(const QString& source, const QString& target, const QString& rootTarget,
                 QStringList& folders, QFileInfoList& files) {
  const QDir dir(source);
  if (!dir.exists()) return;
  // Added before the recursion below, which puts parents ahead of their subfolders in the list.
  if (!QFileInfo::exists(target)) folders << target;
  // Links to files are listed too, unlike links to folders; the copy reads through them and writes
  // a plain file.
  files << dir.entryInfoList(QDir::Files, QDir::Unsorted);
  const QString canonicalRoot = QFileInfo(rootTarget).canonicalFilePath();
  for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
    // Reports stay with the roaming data folder; a link could lead in a
    // circle or out of the product folder.
    if (sub.fileName() == QLatin1String("reports") || sub.isSymLink()) continue;
    // Stops the copy from feeding on itself: when /u/P is moved to /u/P/new/P, the walk enters
    // "new" but not the "P" inside it. The canonical path is empty while the target does not
    // exist, and then there is nothing to enter.
    if (!canonicalRoot.isEmpty() && sub.canonicalFilePath() == canonicalRoot) continue;
    CollectInto(sub.filePath(), target + QLatin1Char('/') + sub.fileName(), rootTarget, folders,
                files);
  }
}

void WarnNotCopied(const QString& target, const QStringList& failed) {
  QStringList listed = failed.mid(0, kListedFailures);
  // With 25 failures the message lists 20 names and ends in "... and 5 more."
  if (failed.size() > kListedFailures)
    listed << Tr("... and %1 more.").arg(failed.size() - kListedFailures);
  // Both values go into one arg() call, so a path that itself contains "%2" is not taken for the
  // second placeholder.
  Ask(QMessageBox::Warning,
      Tr("These files could not be copied to '%1'; they remain in the old user folder:\n%2")
          .arg(QDir::toNativeSeparators(target), listed.join(QLatin1Char('\n'))),
      {{Tr("Close"), QMessageBox::AcceptRole}});
}

}  // namespace

QString CutAtMakerComponent(const QString& chosen, const QString& maker) {
  // An empty maker would match the empty component between doubled separators and cut the path
  // there.
  if (maker.isEmpty()) return chosen;
  // Components from the last one back; empty ones (doubled or trailing
  // separators) never match.
  int end = chosen.size();
  for (;;) {
    // With maker "Maker", "/u/Maker/Tool" is first tested at "Tool" (begin 9, end 13), then at
    // "Maker" (begin 3, end 8), and the answer is "/u/". Searching from the end means the
    // innermost match is the one cut.
    int begin = end;
    while (begin > 0 && !IsSeparator(chosen.at(begin - 1))) --begin;
    if (end - begin == maker.size() &&
        QStringRef(&chosen, begin, end - begin).compare(maker, Qt::CaseInsensitive) == 0)
      return chosen.left(begin);
    if (begin == 0) break;
    end = begin - 1;
  }
  return chosen;
}

void CollectUserFolderContents(const QString& source, const QString& target,
                               QStringList& foldersToCreate, QFileInfoList& filesToCopy) {
  // The target is passed twice because the recursion extends the first one at each level, while
  // the second stays the root that must not be entered.
  CollectInto(source, target, target, foldersToCreate, filesToCopy);
}

bool CopyUserFolderContents(const QString& source, const QString& target,
                            const QStringList& foldersToCreate, const QFileInfoList& filesToCopy) {
  bool made = true;
  // MakePathIn() stands before "&& made", so the remaining folders are still tried after one has
  // failed. A path that is already a folder is left as it is.
  for (const QString& folder : foldersToCreate)
    if (!QFileInfo(folder).isDir()) made = BaseGraphicsApplication::MakePathIn(QDir(), folder) && made;
  if (!made) {
    Ask(QMessageBox::Warning,
        Tr("Unable to create subfolders. No files copied. Reverting to original user folder "
           "location. Make sure you have permission to write to '%1'.")
            .arg(QDir::toNativeSeparators(target)),
        {{Tr("Close"), QMessageBox::AcceptRole}});
    return false;
  }

  enum Answer { kStop = 0, kSkip = 1, kReplace = 2, kReplaceAll = 3 };
  const QVector<ChoiceButton> buttons = {{Tr("Stop"), QMessageBox::RejectRole},
                                         {Tr("Skip"), QMessageBox::DestructiveRole},
                                         {Tr("Replace"), QMessageBox::YesRole},
                                         {Tr("Replace All"), QMessageBox::AcceptRole}};
  const QDir sourceDir(source);
  bool askEach = true;
  QStringList failed;
  for (const QFileInfo& file : filesToCopy) {
    // The path below source is kept: /old/P/a/b.x goes to target/a/b.x. filesToCopy must therefore
    // come from the same source.
    const QString targetPath =
        target + QLatin1Char('/') + sourceDir.relativeFilePath(file.absoluteFilePath());
    const bool favourites = file.fileName().compare(QLatin1String("fav.dat"), Qt::CaseInsensitive) == 0;
    const bool manifest =
        file.fileName().compare(QLatin1String("manifest.xml"), Qt::CaseInsensitive) == 0;
    // Comes before the question, so the user is not asked to replace a file with itself.
    if (QFileInfo::exists(targetPath) && IsSameFile(file.absoluteFilePath(), targetPath)) continue;
    // "Replace All" does not cover the Favorites file, which is asked about whenever the target
    // has one. A manifest is replaced without a question, even while the others are still asked
    // about.
    if ((askEach || favourites) && !manifest && QFileInfo::exists(targetPath)) {
      const QString text =
          favourites ? Tr("The new user folder already contains a Favorites data file. Do you "
                          "want to replace it?")
                     : Tr("A file named \"%1\" already exists. Do you want to replace it?")
                           .arg(file.fileName());
      const int answer = Ask(QMessageBox::Warning, text, buttons);
      if (answer == kSkip) continue;
      if (answer == kReplaceAll) askEach = false;
      // Files copied so far stay in the new folder, and the function still returns true, so
      // stopping here does not undo the move.
      if (answer != kReplace && answer != kReplaceAll) break;  // Stop, Escape, closed
    }
    if (!CopyFileSafely(file.absoluteFilePath(), targetPath))
      failed << QDir::toNativeSeparators(file.absoluteFilePath());
  }
  if (!failed.isEmpty()) WarnNotCopied(target, failed);
  return true;
}

UserFolderMove MoveUserFolder(const QString& stored, const QString& chosen) {
  // An untouched field asks nothing and copies nothing; OnOk() then simply stores the same folder
  // again.
  if (stored == chosen) return UserFolderMove::kUnchanged;
  enum Answer { kCancel = 0, kNoCopy = 1, kCopy = 2 };
  const int answer = Ask(QMessageBox::Question,
                         Tr("User folder location changed. Copy contents to new location?"),
                         {{Tr("Cancel"), QMessageBox::RejectRole},
                          {Tr("No Copy"), QMessageBox::DestructiveRole},
                          {Tr("Copy"), QMessageBox::AcceptRole}});
  if (answer == kNoCopy) return UserFolderMove::kMoved;
  // Closing the question in some other way than by a button counts as "Cancel", so no folder has
  // been touched when this returns.
  if (answer != kCopy) return UserFolderMove::kCancelled;

  const QString oldProduct = FilterSettingsFolder(stored);
  const QString newProduct = FilterSettingsFolder(chosen);
  QStringList folders;
  QFileInfoList files;
  if (newProduct.isEmpty()) {
    // Not even the product folder could be made: the plan's first folder fails.
    folders << chosen + QLatin1Char('/') + ProductFolderName();
  } else if (!oldProduct.isEmpty()) {
    CollectUserFolderContents(oldProduct, newProduct, folders, files);
  }
  // If there is no old product folder both lists are empty, nothing is copied and the move
  // succeeds. folders.first() is read only when newProduct is empty, and in that case the list has
  // just received its one entry.
  return CopyUserFolderContents(oldProduct, newProduct.isEmpty() ? folders.first() : newProduct,
                                folders, files)
             ? UserFolderMove::kMoved
             : UserFolderMove::kNotMoved;
}
