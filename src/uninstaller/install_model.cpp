/*
 * Finds out whether a blocking program runs by taking names from the process folders and matching
 * them against two parallel lists. FindRunningPrograms drives this: ListRunningProcessNames
 * collects the names through RunningProcessName, and SplitString cuts the two constants into
 * pieces paired by index. The InfoByKey interface serves both the model's three flags and the
 * display name of each match.
 */
#include "uninstaller/install_model.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

namespace uninstaller {

const char kProductList[] = "Daubery 4";
const char kStandaloneFileNames[] = "daubery";

QString RunningStandalone::GetValue(int key) const {
  return key == kDisplayNameKey ? productName_ : QString();
}

InstallModel::InstallModel(QString processFolder) : processFolder_(std::move(processFolder)) {}

QString InstallModel::GetValue(int key) const {
  if (key < 1 || key > 3) return QString();
  return flags_[key - 1] ? QStringLiteral("1") : QStringLiteral("0");
}

void InstallModel::SetValue(int key, const QString& value) {
  if (key < 1 || key > 3) return;
  // A value other than "1" or "0" leaves the flag as it was.
  if (value == QLatin1String("1")) flags_[key - 1] = true;
  if (value == QLatin1String("0")) flags_[key - 1] = false;
}

std::vector<std::unique_ptr<InfoByKey>> InstallModel::FindRunningPrograms() const {
  std::vector<std::unique_ptr<InfoByKey>> running;
  QList<QByteArray> names;
  ListRunningProcessNames(processFolder_, names);
  for (QByteArray& name : names) name = name.toLower();
  QList<QByteArray> products, fileNames;
  SplitString(kProductList, ";", products);
  SplitString(kStandaloneFileNames, ";", fileNames);
  // Stops at the shorter list, so a product without a file name is passed over. Several processes
  // of one program still give one entry.
  for (int i = 0; i < products.size() && i < fileNames.size(); ++i)
    if (names.contains(fileNames.at(i).toLower()))
      running.push_back(std::make_unique<RunningStandalone>(QString::fromLatin1(products.at(i))));
  return running;
}

void SplitString(const QByteArray& text, const QByteArray& separator, QList<QByteArray>& pieces) {
  // An empty separator would match without moving `at` forward, and the loop would never end. With
  // ";" the text "a;;b" gives "a", "" and "b".
  if (text.isEmpty() || separator.isEmpty()) return;
  int at = 0;
  for (;;) {
    const int end = text.indexOf(separator, at);
    if (end < 0) break;
    pieces.append(text.mid(at, end - at));
    at = end + separator.size();
  }
  pieces.append(text.mid(at));
}

QByteArray RunningProcessName(const QString& processFolder, const QString& pid) {
  const QByteArray folder = QFile::encodeName(processFolder + QLatin1Char('/') + pid);
  char target[4096];
  const ssize_t length = ::readlink((folder + "/exe").constData(), target, sizeof target);
  // readlink cuts a long target without an error and adds no terminator, so a full buffer may be
  // incomplete and the "comm" name is used instead.
  if (length > 0 && length < ssize_t(sizeof target)) {
    QByteArray path(target, int(length));
    static const QByteArray kDeleted = " (deleted)";
    // Linux adds this suffix once the running executable's file is unlinked; left in place, it
    // would spoil the whole-name match.
    if (path.endsWith(kDeleted)) path.chop(kDeleted.size());
    return path.mid(path.lastIndexOf('/') + 1);
  }
  // A kernel thread, or another user's process: its name as the kernel keeps it.
  QFile comm(QString::fromLocal8Bit(folder + "/comm"));
  if (!comm.open(QIODevice::ReadOnly)) return QByteArray();
  QByteArray name = comm.read(256);
  if (name.endsWith('\n')) name.chop(1);
  return name;
}

void ListRunningProcessNames(const QString& processFolder, QList<QByteArray>& names) {
  names.clear();
  const QStringList entries = QDir(processFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
  for (const QString& entry : entries) {
    bool isPid = false;
    entry.toULongLong(&isPid);
    if (!isPid) continue;
    const QByteArray name = RunningProcessName(processFolder, entry);
    // A process can end between the listing and the reading; its name is then empty and is left
    // out.
    if (!name.isEmpty()) names.append(name);
  }
}

}  // namespace uninstaller
