// The two records the install step leaves beside the uninstaller: the
// install log (one absolute path of an installed file per line, bytes as
// the file system has them) and the installation record (INI: the prefix,
// the shortcuts, the engine-path settings and the document types).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <functional>

namespace uninstaller {

extern const char kUninstallerFileName[];
extern const char kInstallLogFileName[];
extern const char kInstallationRecordFileName[];

// No path is longer; a longer line is skipped whole, never kept in memory.
constexpr int kMaxLineBytes = 4096;

// Splits bytes fed in pieces into lines: a CR before the LF is dropped, the
// last line needs no LF, and lines longer than `maxBytes` are skipped.
class LineSplitter {
 public:
  using Sink = std::function<void(const QByteArray&)>;
  explicit LineSplitter(Sink sink, int maxBytes = kMaxLineBytes) : sink_(std::move(sink)), maxBytes_(maxBytes) {}
  void Feed(const char* data, int size);
  void Finish();

 private:
  void Emit();
  Sink sink_;
  const int maxBytes_;
  QByteArray line_;
  bool overlong_ = false;
};

// Whether a log line names a file at all: at least 2 bytes, no NUL, and it
// starts with "/". A byte-order mark thus makes the first line relative.
bool IsLogPath(const QByteArray& line);
// The log's paths in file order.
QList<QByteArray> ReadLogLines(const QByteArray& bytes);

struct InstallationRecord {
  QByteArray prefix;
  QList<QByteArray> shortcuts;
  // Each engine-path setting: the settings file and the key in it.
  QList<QPair<QByteArray, QByteArray>> serverPaths;
  QList<QByteArray> documentTypes;
};

// Reads "[section]" and "key=value" lines; values lose surrounding blanks
// and one pair of double quotes. Entries of other sections are ignored.
class RecordParser {
 public:
  void Line(const QByteArray& line);
  const InstallationRecord& Record() const { return record_; }

 private:
  QByteArray section_;
  InstallationRecord record_;
};

InstallationRecord ParseInstallationRecord(const QByteArray& bytes);

// Whether an opened record may be believed: a regular file, owned by the
// effective user or by root, and writable by nobody else. Otherwise the
// reason.
QByteArray DistrustOf(int fd);

}  // namespace uninstaller
