#include "app/single_instance.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringView>
#include <QtEndian>
#include <cstring>

namespace {

constexpr char kKeyText[] = "xz-5s262";
constexpr quint32 kNullText = 0xFFFFFFFFu;
constexpr int kCountBytes = 4;

// Qt's System V back end derives both IPC keys with ftok(file, 'Q') from
// these key files in the temporary folder.
constexpr char kSegmentFilePrefix[] = "qipc_sharedmemory_";
constexpr char kSemaphoreFilePrefix[] = "qipc_systemsem_";
constexpr int kQtProjectId = 'Q';

union SemaphoreControl {
  int value;
  semid_ds* status;
};

bool PrivateToThisUser(const ipc_perm& permissions) {
  const uid_t me = geteuid();
  return permissions.uid == me && permissions.cuid == me && (permissions.mode & 0077) == 0;
}

key_t IpcKey(const QString& keyFile) {
  return ftok(QFile::encodeName(keyFile).constData(), kQtProjectId);
}

// Another user may have made a world-writable segment or lock under our key
// first; such objects are not ours to trust.
bool SegmentAndLockArePrivate(const QSharedMemory& segment) {
  const QString segmentFile = segment.nativeKey();
  const int at = segmentFile.lastIndexOf(QLatin1String(kSegmentFilePrefix));
  if (at < 0) return false;
  QString semaphoreFile = segmentFile;
  semaphoreFile.replace(at, int(std::strlen(kSegmentFilePrefix)),
                        QLatin1String(kSemaphoreFilePrefix));

  const key_t segmentKey = IpcKey(segmentFile);
  const key_t semaphoreKey = IpcKey(semaphoreFile);
  if (segmentKey == -1 || semaphoreKey == -1) return false;

  const int segmentId = shmget(segmentKey, 0, 0);
  shmid_ds segmentStatus{};
  if (segmentId == -1 || shmctl(segmentId, IPC_STAT, &segmentStatus) != 0) return false;
  if (!PrivateToThisUser(segmentStatus.shm_perm)) return false;

  const int semaphoreId = semget(semaphoreKey, 0, 0);
  semid_ds semaphoreStatus{};
  SemaphoreControl control;
  control.status = &semaphoreStatus;
  if (semaphoreId == -1 || semctl(semaphoreId, 0, IPC_STAT, control) != 0) return false;
  return PrivateToThisUser(semaphoreStatus.sem_perm);
}

QString SafeFileName(const QString& text) {
  QString name = text;
  for (QChar& c : name) {
    const char16_t u = c.unicode();
    const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                      (u >= '0' && u <= '9') || u == '.' || u == '-' || u == '_';
    if (!keep) c = QLatin1Char('_');
  }
  return name;
}

}  // namespace

QString SingleInstanceKey(const QString& applicationName) {
  return applicationName + QLatin1String(kKeyText) + QLatin1Char('-') +
         QString::number(geteuid());
}

QByteArray WriteHandOverList(const QStringList& names) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream << names;
  return bytes;
}

bool IsHandOverName(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxHandOverName) return false;
  // Relative names would be resolved against the receiver's working folder.
  if (!name.startsWith(QLatin1Char('/'))) return false;
  if (name.contains(QChar(0))) return false;
  return QStringView(name).isValidUtf16();
}

QStringList ReadHandOverList(const char* data, qint64 size) {
  QStringList names;
  if (!data || size < kCountBytes) return names;
  const qint32 count = qFromBigEndian<qint32>(data);
  qint64 at = kCountBytes;
  for (qint32 i = 0; i < count; ++i) {
    if (size - at < 4) break;
    const quint32 length = qFromBigEndian<quint32>(data + at);
    at += 4;
    if (length == kNullText) continue;
    if (length % 2 != 0 || qint64(length) > size - at) break;
    const qint64 start = at;
    at += length;
    const int units = int(length / 2);
    if (units > kMaxHandOverName) continue;
    QString name(units, Qt::Uninitialized);
    qFromBigEndian<quint16>(data + start, units, name.data());
    if (IsHandOverName(name)) names.append(name);
  }
  return names;
}

SingleInstanceHandOver::SingleInstanceHandOver(const QString& applicationName, int segmentSize,
                                               QObject* parent)
    : QObject(parent),
      key_(SingleInstanceKey(applicationName)),
      segment_size_(segmentSize),
      segment_(key_) {
  poll_timer_.setInterval(kPollIntervalMs);
  connect(&poll_timer_, &QTimer::timeout, this, &SingleInstanceHandOver::CheckForClients);
}

SingleInstanceHandOver::~SingleInstanceHandOver() {
  poll_timer_.stop();
  if (liveness_ && liveness_->isLocked()) {
    // Under the segment lock, so no later start sees this process alive
    // after it has stopped taking files.
    const bool locked = segment_.isAttached() && segment_.lock();
    liveness_->unlock();
    if (locked) segment_.unlock();
  }
  if (segment_.isAttached()) segment_.detach();
}

bool SingleInstanceHandOver::IsPolling() const { return poll_timer_.isActive(); }

HandOverResult SingleInstanceHandOver::HandOffToRunningInstance(const QStringList& files) {
  if (decided_) return result_;
  decided_ = true;

  QStringList absolute;
  for (const QString& file : files) {
    const QString name = file.isEmpty() ? file : QFileInfo(file).absoluteFilePath();
    if (!IsHandOverName(name)) return GoOnAlone(QStringLiteral("unusable file name"));
    absolute.append(name);
  }

  const QString runtimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtimeFolder.isEmpty()) return GoOnAlone(QStringLiteral("no runtime folder"));
  liveness_ = std::make_unique<QLockFile>(runtimeFolder + QLatin1Char('/') +
                                          SafeFileName(key_) + QStringLiteral(".lock"));
  // Only a dead owner makes the lock stale, however long it has been held.
  liveness_->setStaleLockTime(0);

  // Only the holder of the liveness lock creates the segment: Qt's create()
  // on a key that exists takes over the segment's lock semaphore, and the
  // attach that would follow removes it under the running instance.
  const bool live = !liveness_->tryLock(0);
  if (live && liveness_->error() != QLockFile::LockFailedError)
    return GoOnAlone(QStringLiteral("liveness lock not usable"));
  // A segment left by a crashed run is attached like a live one.
  if (!segment_.attach()) {
    if (live || segment_.error() != QSharedMemory::NotFound || !segment_.create(segment_size_))
      return GoOnAlone(segment_.errorString());
  }
  if (!SegmentAndLockArePrivate(segment_))
    return GoOnAlone(QStringLiteral("segment not private to this user"));
  if (segment_.size() < kCountBytes) return GoOnAlone(QStringLiteral("segment too small"));
  if (!segment_.lock()) return GoOnAlone(segment_.errorString());

  // Asked again under the segment lock, which the destructor holds while it
  // lets the liveness lock go: files never go to an instance that has ended.
  if (!live || liveness_->tryLock(0)) return BecomeFirstInstance();
  if (liveness_->error() == QLockFile::LockFailedError) return AppendToPending(absolute);
  segment_.unlock();
  return GoOnAlone(QStringLiteral("liveness lock not usable"));
}

HandOverResult SingleInstanceHandOver::BecomeFirstInstance() {
  // Names a dead instance never took are dropped with the rest of its state.
  std::memset(segment_.data(), 0, kCountBytes);
  segment_.unlock();
  poll_timer_.start();
  result_ = HandOverResult::kFirstInstance;
  return result_;
}

HandOverResult SingleInstanceHandOver::AppendToPending(const QStringList& files) {
  const qint64 capacity = qMin<qint64>(segment_.size(), segment_size_);
  const QByteArray held(static_cast<const char*>(segment_.constData()), int(capacity));
  QStringList combined = ReadHandOverList(held.constData(), held.size());
  combined += files;
  const QByteArray bytes = WriteHandOverList(combined);
  if (bytes.size() > capacity) {
    segment_.unlock();
    return GoOnAlone(QStringLiteral("file list larger than the segment"));
  }
  std::memcpy(segment_.data(), bytes.constData(), size_t(bytes.size()));
  segment_.unlock();
  segment_.detach();
  result_ = HandOverResult::kHandedOver;
  return result_;
}

HandOverResult SingleInstanceHandOver::GoOnAlone(const QString& why) {
  if (segment_.isAttached()) segment_.detach();
  if (liveness_ && liveness_->isLocked()) liveness_->unlock();
  error_ = why;
  result_ = HandOverResult::kOwnWindow;
  return result_;
}

void SingleInstanceHandOver::CheckForClients() {
  if (result_ != HandOverResult::kFirstInstance || !segment_.isAttached()) return;
  if (!segment_.lock()) return;
  QStringList names;
  if (qFromBigEndian<qint32>(segment_.constData()) != 0) {
    const qint64 capacity = qMin<qint64>(segment_.size(), segment_size_);
    const QByteArray held(static_cast<const char*>(segment_.constData()), int(capacity));
    names = ReadHandOverList(held.constData(), held.size());
    std::memset(segment_.data(), 0, kCountBytes);
  }
  segment_.unlock();
  if (!names.isEmpty()) emit FilesReceived(names);
}
