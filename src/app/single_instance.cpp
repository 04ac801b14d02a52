#include "app/single_instance.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr char kKeyText[] = "xz-5s262";
constexpr quint32 kNullText = 0xFFFFFFFFu;
constexpr int kCountBytes = 4;
// An ending first instance removes its segment under the segment's lock; a
// later start that finds it gone looks again, a few times at most.
constexpr int kOpenAttempts = 4;

bool IsPrivateFolder(const QString& folder) {
  struct stat status {};
  return lstat(QFile::encodeName(folder).constData(), &status) == 0 &&
         S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 0077) == 0;
}

bool IsPrivateFile(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 0077) == 0;
}

// False once the file behind `fd` is no longer the one under `path`.
bool StillNamed(int fd, const QString& path) {
  struct stat open {};
  struct stat named {};
  return fstat(fd, &open) == 0 && open.st_nlink > 0 &&
         lstat(QFile::encodeName(path).constData(), &named) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

bool Flock(int fd, int operation) {
  int result;
  do result = flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool WriteAt(int fd, const char* data, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t written = pwrite(fd, data + done, size_t(size - done), off_t(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += written;
  }
  return true;
}

QString SystemError(const char* what) {
  return QLatin1String(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// What SIGTERM and SIGINT take away before the process ends as the signal
// would have ended it: the first instance's segment and lock file, so that
// a terminated instance leaves nothing behind.
namespace signal_cleanup {

constexpr int kSignals[] = {SIGTERM, SIGINT};
char segmentPath[PATH_MAX];
char lockPath[PATH_MAX];
volatile sig_atomic_t armed = 0;
const void* owner = nullptr;
bool installed[2] = {false, false};

void RemoveAndEnd(int signal) {
  if (armed) {
    unlink(segmentPath);
    unlink(lockPath);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

// Only where nobody else has claimed the signal.
void Arm(const void* by, const QString& segment, const QString& lock) {
  const QByteArray segmentName = QFile::encodeName(segment);
  const QByteArray lockName = QFile::encodeName(lock);
  if (segmentName.size() >= PATH_MAX || lockName.size() >= PATH_MAX) return;
  armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(segmentPath, segmentName.constData(), size_t(segmentName.size()) + 1);
  std::memcpy(lockPath, lockName.constData(), size_t(lockName.size()) + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  armed = 1;
  owner = by;
  for (int i = 0; i < 2; ++i) {
    struct sigaction current {};
    if (installed[i] || sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = RemoveAndEnd;
    sigemptyset(&ours.sa_mask);
    installed[i] = sigaction(kSignals[i], &ours, nullptr) == 0;
  }
}

void Disarm(const void* by) {
  if (owner != by) return;
  owner = nullptr;
  armed = 0;
  for (int i = 0; i < 2; ++i) {
    if (!installed[i]) continue;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(kSignals[i], &standard, nullptr);
    installed[i] = false;
  }
}

}  // namespace signal_cleanup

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

QString SingleInstanceFolder(QString* why) {
  QString unused;
  if (!why) why = &unused;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) {
    // Cleaned, so that a trailing slash does not make lstat follow a link.
    const QString folder = QDir::cleanPath(runtime);
    if (QDir::isAbsolutePath(folder) && IsPrivateFolder(folder)) return folder;
    *why = QStringLiteral("runtime folder not private to this user");
    return QString();
  }
  // Under the user's own cache folder, not the shared temporary one, where
  // another user could take the name first.
  const QString cache =
      QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
  if (cache.isEmpty() || !QDir().mkpath(cache)) {
    *why = QStringLiteral("no cache folder for the private folder");
    return QString();
  }
  const QString folder = cache + QStringLiteral("/daubery-") + QString::number(geteuid());
  if (mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
    *why = SystemError("cannot make the private folder");
    return QString();
  }
  // Another user may have made it first, or a link in its place.
  if (IsPrivateFolder(folder)) return folder;
  *why = QStringLiteral("private folder not private to this user");
  return QString();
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
    : QObject(parent), key_(SingleInstanceKey(applicationName)), segment_size_(segmentSize) {
  poll_timer_.setInterval(kPollIntervalMs);
  connect(&poll_timer_, &QTimer::timeout, this, &SingleInstanceHandOver::CheckForClients);
}

SingleInstanceHandOver::~SingleInstanceHandOver() {
  poll_timer_.stop();
  signal_cleanup::Disarm(this);
  if (liveness_ && liveness_->isLocked()) {
    // Under the segment lock, so no later start sees this process alive
    // after it has stopped taking files; one that waited for the lock finds
    // the segment gone and looks again.
    const bool locked = segment_ >= 0 && Flock(segment_, LOCK_EX);
    if (locked && result_ == HandOverResult::kFirstInstance && StillNamed(segment_, segment_file_))
      unlink(QFile::encodeName(segment_file_).constData());
    liveness_->unlock();
    if (locked) Flock(segment_, LOCK_UN);
  }
  CloseSegment();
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

  QString why;
  const QString folder = SingleInstanceFolder(&why);
  if (folder.isEmpty()) return GoOnAlone(why);
  const QString base = folder + QLatin1Char('/') + SafeFileName(key_);
  segment_file_ = base + QStringLiteral(".handover");
  liveness_file_ = base + QStringLiteral(".lock");
  liveness_ = std::make_unique<QLockFile>(liveness_file_);
  // Only a dead owner makes the lock stale, however long it has been held.
  liveness_->setStaleLockTime(0);

  bool holding = false;
  for (int attempt = 0; segment_ < 0; ++attempt) {
    if (attempt == kOpenAttempts) return GoOnAlone(QStringLiteral("segment keeps changing"));
    if (!holding) {
      holding = liveness_->tryLock(0);
      if (!holding && liveness_->error() != QLockFile::LockFailedError)
        return GoOnAlone(QStringLiteral("liveness lock not usable"));
    }
    segment_ = open(QFile::encodeName(segment_file_).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (segment_ < 0) {
      // Only the holder of the liveness lock makes the segment; a live
      // instance without one leaves nobody to hand over to.
      if (errno == ELOOP) return GoOnAlone(QStringLiteral("segment not private to this user"));
      if (errno != ENOENT) return GoOnAlone(SystemError("cannot open the segment"));
      if (!holding) return GoOnAlone(QStringLiteral("the running instance has no segment"));
      if (!CreateSegment(&why)) return GoOnAlone(why);
      continue;
    }
    // A segment left by a crashed run is used like a live one's.
    if (!IsPrivateFile(segment_)) return GoOnAlone(QStringLiteral("segment not private to this user"));
    if (!Flock(segment_, LOCK_EX)) return GoOnAlone(SystemError("cannot lock the segment"));
    if (!StillNamed(segment_, segment_file_)) CloseSegment();
  }
  if (Capacity() < kCountBytes) return GoOnAlone(QStringLiteral("segment too small"));

  // Asked again under the segment lock, which the destructor holds while it
  // lets the liveness lock go: files never go to an instance that has ended.
  if (holding || liveness_->tryLock(0)) return BecomeFirstInstance();
  if (liveness_->error() == QLockFile::LockFailedError) return AppendToPending(absolute);
  return GoOnAlone(QStringLiteral("liveness lock not usable"));
}

bool SingleInstanceHandOver::CreateSegment(QString* why) {
  const QByteArray target = QFile::encodeName(segment_file_);
  const QByteArray fresh = target + '.' + QByteArray::number(qint64(getpid()));
  // Left by a run of the same process id that died while making it.
  unlink(fresh.constData());
  const int fd = open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = SystemError("cannot make the segment");
    return false;
  }
  bool made = fchmod(fd, 0600) == 0 && ftruncate(fd, off_t(segment_size_)) == 0;
  close(fd);
  // Linked under its name whole, so a later start never sees it half made;
  // one that is there already is somebody's newer segment.
  made = made && (link(fresh.constData(), target.constData()) == 0 || errno == EEXIST);
  if (!made) *why = SystemError("cannot make the segment");
  unlink(fresh.constData());
  return made;
}

qint64 SingleInstanceHandOver::Capacity() const {
  struct stat status {};
  if (segment_ < 0 || fstat(segment_, &status) != 0) return 0;
  return qMin<qint64>(status.st_size, segment_size_);
}

QByteArray SingleInstanceHandOver::ReadSegment(qint64 bytes) const {
  QByteArray held(int(qMax<qint64>(bytes, 0)), '\0');
  qint64 done = 0;
  while (done < held.size()) {
    const ssize_t got = pread(segment_, held.data() + done, size_t(held.size() - done), off_t(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  held.truncate(int(done));
  return held;
}

void SingleInstanceHandOver::CloseSegment() {
  if (segment_ >= 0) close(segment_);
  segment_ = -1;
}

HandOverResult SingleInstanceHandOver::BecomeFirstInstance() {
  // Names a dead instance never took are dropped with the rest of its state.
  const char zero[kCountBytes] = {};
  if (!WriteAt(segment_, zero, kCountBytes)) return GoOnAlone(SystemError("cannot clear the segment"));
  Flock(segment_, LOCK_UN);
  signal_cleanup::Arm(this, segment_file_, liveness_file_);
  poll_timer_.start();
  result_ = HandOverResult::kFirstInstance;
  return result_;
}

HandOverResult SingleInstanceHandOver::AppendToPending(const QStringList& files) {
  const qint64 capacity = Capacity();
  const QByteArray held = ReadSegment(capacity);
  QStringList combined = ReadHandOverList(held.constData(), held.size());
  combined += files;
  const QByteArray bytes = WriteHandOverList(combined);
  if (bytes.size() > capacity) return GoOnAlone(QStringLiteral("file list larger than the segment"));
  if (!WriteAt(segment_, bytes.constData(), bytes.size()))
    return GoOnAlone(SystemError("cannot write the segment"));
  // Closing lets the segment lock go.
  CloseSegment();
  result_ = HandOverResult::kHandedOver;
  return result_;
}

HandOverResult SingleInstanceHandOver::GoOnAlone(const QString& why) {
  CloseSegment();
  if (liveness_ && liveness_->isLocked()) liveness_->unlock();
  error_ = why;
  result_ = HandOverResult::kOwnWindow;
  return result_;
}

void SingleInstanceHandOver::CheckForClients() {
  if (result_ != HandOverResult::kFirstInstance || segment_ < 0) return;
  if (!Flock(segment_, LOCK_EX | LOCK_NB)) return;
  QStringList names;
  const QByteArray count = ReadSegment(kCountBytes);
  if (count.size() == kCountBytes && qFromBigEndian<qint32>(count.constData()) != 0) {
    const QByteArray held = ReadSegment(Capacity());
    names = ReadHandOverList(held.constData(), held.size());
    const char zero[kCountBytes] = {};
    WriteAt(segment_, zero, kCountBytes);
  }
  Flock(segment_, LOCK_UN);
  if (!names.isEmpty()) emit FilesReceived(names);
}
