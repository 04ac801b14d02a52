// Single-instance hand-over: a later start of the stand-alone program hands
// its file list to the running first instance, which picks it up once a
// second, instead of opening a second window.
//
// Everything lives in a folder only this user can reach: the runtime folder
// (XDG_RUNTIME_DIR) when it is the user's own with no access for others,
// else daubery-<uid> in the user's cache folder, made 0700 on first use. A folder
// that fails those checks means no hand-over. Names in /tmp or other shared
// namespaces are never used, so another user cannot take them first.
//
// The channel is a file of kSegmentSize bytes in that folder, guarded by
// flock(); it must be a regular file of this user with no access for
// others, or it is refused. The file outlives a crashed process, so a lock
// file beside it (QLockFile) tells whether the first instance still lives;
// files go only to a live one. The first instance removes both when it
// ends, on SIGTERM and SIGINT too. The file holds a QDataStream
// QStringList; whatever another process left there is read as outside input
// (bounded, absolute paths only).
//
// QtCore only. The application object owns one, calls
// HandOffToRunningInstance once in the stand-alone start-up with a window,
// and adds the files of FilesReceived to its open images.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class QByteArray;

enum class HandOverResult {
  kFirstInstance,  // this process is the instance; it now polls for files
  kHandedOver,     // the files went to the live first instance: quit now
  kOwnWindow,      // no hand-over possible: go on with a window of its own
};

// The segment's key: the application name, "xz-5s262" and the user id.
QString SingleInstanceKey(const QString& applicationName);

// The folder of the segment and its lock: see the top of this file. Empty,
// with the reason in `why`, when no folder is private to this user.
QString SingleInstanceFolder(QString* why = nullptr);

// The QDataStream form (default version, big-endian) of a list of names.
QByteArray WriteHandOverList(const QStringList& names);
// Reads the list from the first `size` bytes at `data`, never past them.
// Stops at a truncated or malformed entry; drops names that are not
// acceptable file names (see IsHandOverName).
QStringList ReadHandOverList(const char* data, qint64 size);
// Non-empty, absolute, valid UTF-16 without NUL, at most kMaxHandOverName.
bool IsHandOverName(const QString& name);
constexpr int kMaxHandOverName = 4096;

class SingleInstanceHandOver : public QObject {
  Q_OBJECT

 public:
  static constexpr int kSegmentSize = 1048576;
  static constexpr int kPollIntervalMs = 1000;

  // `segmentSize` other than kSegmentSize is for tests.
  explicit SingleInstanceHandOver(const QString& applicationName,
                                  int segmentSize = kSegmentSize, QObject* parent = nullptr);
  // Stops polling and, in the first instance, removes the segment and lets
  // the liveness lock go, so a later start no longer hands over to it.
  ~SingleInstanceHandOver() override;

  // Decides this process's role once; later calls return the first answer.
  // `files` are this process's file arguments in command-line order; they
  // are made absolute against this process's working folder before they
  // leave it. An empty list still counts as handed over.
  HandOverResult HandOffToRunningInstance(const QStringList& files);

  bool IsPolling() const;
  QString Key() const { return key_; }
  // The segment's file once the folder is known; empty before.
  QString SegmentFile() const { return segment_file_; }
  // Why the last attempt ended in kOwnWindow; for stderr.
  QString ErrorText() const { return error_; }

 public slots:
  // One poll: takes every pending name and emits them in one FilesReceived.
  // Does nothing unless this is the first instance, or while the segment is
  // locked by a failing peer (the names wait for the next poll).
  void CheckForClients();

 signals:
  void FilesReceived(const QStringList& files);

 private:
  HandOverResult BecomeFirstInstance();
  HandOverResult AppendToPending(const QStringList& files);
  HandOverResult GoOnAlone(const QString& why);
  bool CreateSegment(QString* why);
  qint64 Capacity() const;
  QByteArray ReadSegment(qint64 bytes) const;
  void CloseSegment();

  const QString key_;
  const int segment_size_;
  QString segment_file_;
  QString liveness_file_;
  int segment_ = -1;  // open file descriptor of the segment file
  std::unique_ptr<QLockFile> liveness_;
  QTimer poll_timer_;
  bool decided_ = false;
  HandOverResult result_ = HandOverResult::kOwnWindow;
  QString error_;
};
