/*
 * Turns the bytes of the install log and the installation record into paths and fields, and judges
 * an open file by its type, owner and mode. LineSplitter cuts the bytes into lines and hands them
 * to a sink: ReadLogLines keeps those that IsLogPath accepts, while ParseInstallationRecord passes
 * them to RecordParser, which remembers the section from line to line. Finish must follow the last
 * Feed, or a last line without a line feed is lost.
 */
#include "uninstaller/install_records.h"

#include <sys/stat.h>
#include <cstring>
#include <unistd.h>

namespace uninstaller {

const char kUninstallerFileName[] = "Velquor Daubery 4 Uninstaller";
const char kInstallLogFileName[] = "Velquor Daubery 4 Uninstaller.log";
const char kInstallationRecordFileName[] = "Velquor Daubery 4 installation.ini";

void LineSplitter::Feed(const char* data, int size) {
  const char* end = data + size;
  while (data < end) {
    const char* lineFeed = static_cast<const char*>(std::memchr(data, '\n', size_t(end - data)));
    const char* pieceEnd = lineFeed ? lineFeed : end;
    if (!overlong_) {
      // line_ may hold part of the line from an earlier Feed, so both lengths count. Once the
      // limit is passed, the rest of the line is skipped up to its line feed and Emit drops it
      // whole.
      if (line_.size() + (pieceEnd - data) > maxBytes_ + 1) {
        overlong_ = true;
        line_.clear();
      } else {
        line_.append(data, int(pieceEnd - data));
      }
    }
    if (!lineFeed) break;
    if (line_.endsWith('\r')) line_.chop(1);
    Emit();
    data = lineFeed + 1;
  }
}

void LineSplitter::Finish() {
  // Bytes that end in a line feed leave line_ empty, so no extra empty line goes out.
  if (!line_.isEmpty() || overlong_) Emit();
}

void LineSplitter::Emit() {
  // One byte of slack above holds the CR of a line of the longest length.
  if (!overlong_ && line_.size() <= maxBytes_) sink_(line_);
  line_.clear();
  overlong_ = false;
}

bool IsLogPath(const QByteArray& line) {
  // The least size of 2 leaves out "/" alone.
  return line.size() >= 2 && line.startsWith('/') && !line.contains('\0');
}

QList<QByteArray> ReadLogLines(const QByteArray& bytes) {
  QList<QByteArray> paths;
  LineSplitter splitter([&paths](const QByteArray& line) {
    if (IsLogPath(line)) paths.append(line);
  });
  splitter.Feed(bytes.constData(), bytes.size());
  splitter.Finish();
  return paths;
}

void RecordParser::Line(const QByteArray& raw) {
  const QByteArray line = raw.trimmed();
  if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) return;
  if (line.startsWith('[') && line.endsWith(']')) {
    section_ = line.mid(1, line.size() - 2).trimmed();
    return;
  }
  const int equals = line.indexOf('=');
  // Drops a line without "=" and one with nothing before it.
  if (equals <= 0) return;
  QByteArray value = line.mid(equals + 1).trimmed();
  // The size test keeps a single quote mark from serving as both ends. A value of two quote marks
  // becomes empty and is dropped next.
  if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
  if (value.isEmpty()) return;
  // The key matters only in this section; the others below take the value under whatever key, and
  // an unknown section is ignored.
  if (section_ == "General") {
    if (line.left(equals).trimmed() == "Prefix") record_.prefix = value;
  } else if (section_ == "shortcuts") {
    record_.shortcuts.append(value);
  } else if (section_ == "ServerPaths") {
    // Splits at the last bar, so "a|b|c" gives "a|b" and "c".
    const int bar = value.lastIndexOf('|');
    record_.serverPaths.append(bar < 0 ? qMakePair(value, QByteArray())
                                       : qMakePair(value.left(bar), value.mid(bar + 1)));
  } else if (section_ == "documentTypes") {
    record_.documentTypes.append(value);
  }
}

InstallationRecord ParseInstallationRecord(const QByteArray& bytes) {
  RecordParser parser;
  LineSplitter splitter([&parser](const QByteArray& line) { parser.Line(line); });
  splitter.Feed(bytes.constData(), bytes.size());
  splitter.Finish();
  return parser.Record();
}

// Examines the descriptor, not a path, so the answer is about the very file that is open. Mode
// 0644 passes, while 0664 is refused for its group write bit.
QByteArray DistrustOf(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return "cannot be examined";
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  if (status.st_uid != ::geteuid() && status.st_uid != 0) return "is owned by another user";
  if (status.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by other users";
  return QByteArray();
}

}  // namespace uninstaller
