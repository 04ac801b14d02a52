/*
 * Tests how a later start of the program passes its file names to the instance already running.
 * Byte lists go straight through the reader and the writer first; then first and later instances
 * are played inside one process, where an explicit poll picks up the pending names. Both sides
 * meet through a segment file and a lock file named after the application name, so a test has to
 * use one name for both and a fresh one for each new scene. Other tests vary the owner, mode and
 * kind of the files and folders, and expect a start that finds them not private to keep its own
 * window. The last tests use real child processes, to show what a kill or a signal leaves behind.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Bounds each single wait on a child, not a whole test. It is shorter than the two minutes after
// which the probe ends by itself, so a stuck child is reported while it still runs.
constexpr int kChildTimeoutMs = 30000;
// The user id nobody has; another user for the tests that run as root.
constexpr uid_t kOtherUser = 65534;

// One runtime folder for the whole run, so lock files never meet those of
// other runs or of the user's real program.
void UseOwnRuntimeFolder() {
  // Static, so the folder lasts until the test program ends. QTemporaryDir makes it for this user
  // alone, which the hand-over demands of a runtime folder.
  static QTemporaryDir folder;
  // The static initialiser runs once. Tests that change the variable later do so through
  // ScopedVariable, which puts this value back.
  static const bool set = qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
  ASSERT_TRUE(folder.isValid() && set);
}

void EnsureApplication() {
  // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so neither
  // may be an ordinary local. The object itself is never deleted.
  static int argc = 1;
  static char name[] = "single_instance_tests";
  static char* argv[] = {name, nullptr};
  UseOwnRuntimeFolder();
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Each test its own application name, hence its own key and lock file.
QString UniqueApplicationName() {
  static std::atomic<int> counter{0};
  // The process id keeps parallel runs apart and the counter keeps the tests of one run apart:
  // process 1234 gets names ending in 1234n0, 1234n1 and so on.
  return QStringLiteral("DauberyTest%1n%2").arg(getpid()).arg(counter++);
}

// Signed, so that a case can claim a negative count. The bytes are big-endian, as QDataStream
// writes them: 2 becomes 00 00 00 02.
QByteArray Count(qint32 count) {
  QByteArray bytes(4, '\0');
  qToBigEndian<qint32>(count, bytes.data());
  return bytes;
}

// Unsigned, so that a case can give 0xFFFFFFFF, the mark QDataStream uses for a null string.
QByteArray Length(quint32 length) {
  QByteArray bytes(4, '\0');
  qToBigEndian<quint32>(length, bytes.data());
  return bytes;
}

// The length counts bytes, not characters: "/a" becomes 00 00 00 04 00 2F 00 61. It is put
// together by hand so that the writer under test is compared with something other than itself.
QByteArray Name(const QString& name) {
  QByteArray bytes = Length(quint32(name.size() * 2));
  for (const QChar c : name) {
    bytes.append(char(c.unicode() >> 8));
    bytes.append(char(c.unicode() & 0xFF));
  }
  return bytes;
}

// The slash counts as one of the units, so LongName(40) is a slash and 39 letters and takes 4 + 80
// = 84 bytes in a list.
QString LongName(int units) { return QLatin1Char('/') + QString(units - 1, QLatin1Char('a')); }

// Exactly `bytes.size()` bytes on the heap, so a read past them is caught
// by the address sanitizer.
QStringList ReadExact(const QByteArray& bytes) {
  // Empty input still gets a buffer of one byte, but the reader is told the true length, 0. A null
  // pointer is tried separately.
  std::unique_ptr<char[]> exact(new char[size_t(qMax(1, bytes.size()))]);
  std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
  return ReadHandOverList(exact.get(), bytes.size());
}

// Sets or, with a null value, unsets an environment variable for one scope.
class ScopedVariable {
 public:
  // The members are initialised before the body runs, so they hold the state from before the
  // change. had_ is kept beside old_ because an unset variable and one set to nothing would
  // otherwise look alike when restored.
  ScopedVariable(const char* name, const QByteArray& value)
      : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    // Null, not merely empty: QByteArray() unsets the variable, while an empty but non-null value
    // would set it to nothing.
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedVariable() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
  const char* name_;
  bool had_;
  QByteArray old_;
};

bool WriteFile(const QString& path, const QByteArray& bytes, mode_t mode) {
  const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return false;
  // The mode given to open is cut by the umask and ignored when the file already exists, so fchmod
  // sets it exactly: under umask 022, 0666 would otherwise become 0644.
  const bool written = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() &&
                       fchmod(fd, mode) == 0;
  close(fd);
  return written;
}

// Does not follow links, and gives 0 when there is nothing at the path.
mode_t ModeOf(const QString& path) {
  struct stat status {};
  return lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

bool IsRoot() { return geteuid() == 0; }

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, since the runtime folder must be in the environment before any instance or path
    // depends on it.
    EnsureApplication();
    application_name_ = UniqueApplicationName();
  }
  void TearDown() override {
    // Cleans up by name, whatever state a failed test left. Removing a missing file merely returns
    // false, so the function may also be called in the middle of a test, and for a link only the
    // link goes.
    QFile::remove(SegmentFile());
    QFile::remove(LockFile());
  }

  QString SegmentFile() const {
    // Worked out anew on every call, because tests change application_name_ and the environment as
    // they run. No instance is needed, so a test can put a file here before the first start.
    return SingleInstanceFolder() + QLatin1Char('/') + SingleInstanceKey(application_name_) +
           QStringLiteral(".handover");
  }
  QString LockFile() const {
    return SingleInstanceFolder() + QLatin1Char('/') + SingleInstanceKey(application_name_) +
           QStringLiteral(".lock");
  }

  // Builds an instance and lets it take its one decision. The answer comes back through the
  // reference so that the caller can hold on to the instance; a caller that drops the pointer ends
  // that start at once, as happens to a real later start once it has handed over.
  std::unique_ptr<SingleInstanceHandOver> Start(const QStringList& files, HandOverResult& result,
                                                int segmentSize =
                                                    SingleInstanceHandOver::kSegmentSize) {
    auto instance = std::make_unique<SingleInstanceHandOver>(application_name_, segmentSize);
    result = instance->HandOffToRunningInstance(files);
    return instance;
  }

  std::unique_ptr<SingleInstanceHandOver> StartFirst(int segmentSize =
                                                         SingleInstanceHandOver::kSegmentSize) {
    HandOverResult result;
    auto first = Start({}, result, segmentSize);
    // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(result, HandOverResult::kFirstInstance) << first->ErrorText().toStdString();
    return first;
  }

  // The batches one poll delivers.
  static std::vector<QStringList> Poll(SingleInstanceHandOver& first) {
    std::vector<QStringList> batches;
    const QMetaObject::Connection connection = QObject::connect(
        &first, &SingleInstanceHandOver::FilesReceived,
        [&batches](const QStringList& files) { batches.push_back(files); });
    // Called directly, so no event loop has to run: the signal arrives during this call and the
    // batches are complete when it returns. The connection is cut afterwards because its lambda
    // refers to a local of this function.
    first.CheckForClients();
    QObject::disconnect(connection);
    return batches;
  }

  // Writes raw bytes into the segment the way a misbehaving peer would.
  void WriteRaw(const QByteArray& bytes) {
    // Opened without O_CREAT, so a missing segment fails the test and is not quietly made. The
    // bytes go to the start of the file under an exclusive lock, which close gives up.
    const int fd = open(QFile::encodeName(SegmentFile()).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
    close(fd);
  }

  QString application_name_;
};

TEST(SingleInstanceKeyTest, ApplicationNameThenFixedTextThenUserId) {
  // The user id at the end keeps the keys of two users apart even when the application name is the
  // same.
  EXPECT_EQ(SingleInstanceKey(QStringLiteral("Daubery 4")),
            QStringLiteral("Daubery 4xz-5s262-") + QString::number(geteuid()));
}

struct ReadCase {
  const char* what;
  QByteArray bytes;
  QStringList expected;
};

TEST(HandOverListTest, ReadsOnlyBoundedWellFormedNames) {
  const QString nonAscii = QStringLiteral("/Bilder/K\u00fcste \u6771\u4eac.jpg");
  // A bad entry has one of two effects. If its length is sound but the name is unusable, it is
  // skipped and reading goes on. If the length is odd or runs past the end, the next entry cannot
  // be found, so reading stops with the names gathered so far. In "truncated text" the length
  // promises 10 bytes and only 4 follow, so "/a" is all that is returned. The mark for a null text
  // has no bytes after it and counts as a skipped entry.
  const ReadCase cases[] = {
      {"no bytes", QByteArray(), {}},
      {"shorter than the count", QByteArray(3, '\0'), {}},
      {"count zero", Count(0), {}},
      {"count zero hides what follows", Count(0) + Name("/a"), {}},
      {"negative count", Count(-1) + Name("/a"), {}},
      {"two names", Count(2) + Name("/a.jpg") + Name("/b c.tif"), {"/a.jpg", "/b c.tif"}},
      {"non-ASCII name", Count(1) + Name(nonAscii), {nonAscii}},
      {"count larger than the names", Count(5) + Name("/a"), {"/a"}},
      {"largest count", Count(0x7FFFFFFF) + Name("/a"), {"/a"}},
      {"truncated length", Count(2) + Name("/a") + QByteArray(2, '\0'), {"/a"}},
      {"truncated text", Count(2) + Name("/a") + Length(10) + Name("/b").mid(4), {"/a"}},
      {"length far past the end", Count(1) + Length(0xFFFFFFF0u), {}},
      {"odd length ends the list", Count(2) + Length(3) + QByteArray("\0/\0", 3) + Name("/b"), {}},
      {"null text skipped", Count(2) + Length(0xFFFFFFFFu) + Name("/b"), {"/b"}},
      {"empty name skipped", Count(2) + Name("") + Name("/b"), {"/b"}},
      {"relative name skipped", Count(2) + Name("a.jpg") + Name("/b"), {"/b"}},
      {"resource path skipped", Count(2) + Name(":/a.jpg") + Name("/b"), {"/b"}},
      {"NUL inside skipped", Count(2) + Name(QString::fromUtf16(u"/a\0b", 4)) + Name("/b"),
       {"/b"}},
      {"lone surrogate skipped", Count(2) + Name(QString::fromUtf16(u"/\xD800", 2)) + Name("/b"),
       {"/b"}},
      {"longest name kept", Count(1) + Name(LongName(kMaxHandOverName)),
       {LongName(kMaxHandOverName)}},
      {"longer name skipped", Count(2) + Name(LongName(kMaxHandOverName + 1)) + Name("/b"),
       {"/b"}},
      {"bytes after the list ignored", Count(1) + Name("/a") + QByteArray("junk"), {"/a"}},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(ReadExact(c.bytes), c.expected) << c.what;
  }
  // A null pointer must give an empty list even when the length beside it claims 100 bytes.
  EXPECT_TRUE(ReadHandOverList(nullptr, 100).isEmpty());
}

struct WriteCase {
  const char* what;
  QStringList names;
  QByteArray expected;
};

TEST(HandOverListTest, WritesTheDataStreamForm) {
  // The last row spells out its bytes: length 4 for two UTF-16 units, then 00 2F and 00 E9. The
  // explicit size 8 is needed because the literal contains zero bytes.
  const WriteCase cases[] = {
      {"empty list", {}, Count(0)},
      {"one name", {"/a"}, Count(1) + Name("/a")},
      {"two names in order", {"/x/b.tif", "/a"}, Count(2) + Name("/x/b.tif") + Name("/a")},
      {"non-ASCII name", {QStringLiteral("/\u00e9")}, Count(1) + QByteArray("\0\0\0\4\0/\0\xe9", 8)},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(WriteHandOverList(c.names), c.expected) << c.what;
    // The round trip can be exact only because these names are all absolute and well formed; the
    // reader would drop others.
    EXPECT_EQ(ReadExact(WriteHandOverList(c.names)), c.names) << c.what;
  }
}

TEST_F(SingleInstanceTest, FirstStartBecomesTheInstanceAndPolls) {
  const auto first = StartFirst();
  EXPECT_TRUE(first->IsPolling());
  EXPECT_TRUE(Poll(*first).empty());
  // The decision is taken once.
  EXPECT_EQ(first->HandOffToRunningInstance({"/a"}), HandOverResult::kFirstInstance);
  // The names passed to the second call must not have reached the segment either, or the instance
  // would hand them to itself.
  EXPECT_TRUE(Poll(*first).empty());
}

struct PollCase {
  const char* what;
  // One list for each later start, in order; an empty list is a start without files.
  std::vector<QStringList> laterStarts;
  // What a single poll delivers after all those starts. Names from several starts come as one
  // batch, and no names means no signal at all.
  std::vector<QStringList> expectedBatches;
};

TEST_F(SingleInstanceTest, LaterStartsHandTheirFilesToTheFirst) {
  const QString nonAscii = QStringLiteral("/home/u/Fotos/\u00c5 b\u00e5t.tif");
  // A later start has to make its names absolute before it hands them over, since the reader drops
  // relative ones. The later start runs in this process, so the folder is the current one.
  const QString relative = QDir::currentPath() + QStringLiteral("/sub/c.jpg");
  const PollCase cases[] = {
      {"one later start", {{"/p/a.jpg", "/p/b.tif"}}, {{"/p/a.jpg", "/p/b.tif"}}},
      {"later start without files", {{}}, {}},
      {"two later starts, earlier first", {{"/a"}, {"/b", "/c"}}, {{"/a", "/b", "/c"}}},
      {"non-ASCII and spaces", {{nonAscii}}, {{nonAscii}}},
      {"relative name made absolute", {{"sub/c.jpg"}}, {{relative}}},
  };
  // One first instance serves all the cases, so the second poll in the loop also makes sure that
  // no name leaks into the next case.
  const auto first = StartFirst();
  for (const PollCase& c : cases) {
    for (const QStringList& files : c.laterStarts) {
      HandOverResult result;
      const auto later = Start(files, result);
      EXPECT_EQ(result, HandOverResult::kHandedOver) << c.what;
      EXPECT_FALSE(later->IsPolling()) << c.what;
    }
    EXPECT_EQ(Poll(*first), c.expectedBatches) << c.what;
    EXPECT_TRUE(Poll(*first).empty()) << c.what << ": a poll takes everything";
  }
}

TEST_F(SingleInstanceTest, NoLiveFirstInstanceMeansTheLaterStartIsTheInstance) {
  // Destroying the instance is its orderly end, in contrast to the killed process further below.
  StartFirst().reset();
  // An ended first instance leaves nothing behind.
  EXPECT_FALSE(QFileInfo::exists(SegmentFile()));
  EXPECT_FALSE(QFileInfo::exists(LockFile()));
  HandOverResult result;
  const auto next = Start({"/a"}, result);
  EXPECT_EQ(result, HandOverResult::kFirstInstance);
  EXPECT_TRUE(next->IsPolling());
}

TEST_F(SingleInstanceTest, LiveInstanceWithoutItsSegmentLeavesTheLaterStartItsOwnWindow) {
  const auto first = StartFirst();
  // If the two paths differed, the removal below would miss the real segment and the test would
  // show nothing.
  ASSERT_EQ(first->SegmentFile(), SegmentFile());
  ASSERT_TRUE(QFile::remove(SegmentFile()));
  HandOverResult result;
  const auto later = Start({"/a"}, result);
  EXPECT_EQ(result, HandOverResult::kOwnWindow);
  EXPECT_FALSE(later->IsPolling());
}

TEST_F(SingleInstanceTest, ListLargerThanTheSegmentStaysWithItsOwnWindow) {
  // A list with "/a" takes 4 + 8 = 12 bytes and fits. The name of 40 units needs 84 more, 96 in
  // all, and would not fit even into an empty segment of 64, where it takes 88.
  constexpr int kSmallSegment = 64;
  const auto first = StartFirst(kSmallSegment);
  HandOverResult result;
  Start({"/a"}, result);
  EXPECT_EQ(result, HandOverResult::kHandedOver);
  const auto tooMany = Start({LongName(40)}, result);
  EXPECT_EQ(result, HandOverResult::kOwnWindow);
  EXPECT_EQ(tooMany->ErrorText(), QStringLiteral("file list larger than the segment"));
  EXPECT_FALSE(tooMany->IsPolling());
  // The pending list is as the earlier start left it.
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/a"}});
}

TEST_F(SingleInstanceTest, UnusableOwnNameStaysWithItsOwnWindow) {
  const auto first = StartFirst();
  HandOverResult result;
  // One unusable name keeps the whole list with this start; "/a" must not travel alone, as the
  // poll below confirms.
  Start({"/a", ""}, result);
  EXPECT_EQ(result, HandOverResult::kOwnWindow);
  EXPECT_TRUE(Poll(*first).empty());
}

TEST_F(SingleInstanceTest, LeftoverSegmentOfADeadRunIsTakenOver) {
  // What a killed first instance leaves: a segment with names nobody takes.
  QByteArray stale = Count(1) + Name("/stale.jpg");
  // Brought to the full size of a segment. The count says one name, so the bytes after it are not
  // part of the list.
  stale.resize(SingleInstanceHandOver::kSegmentSize);
  // The mode has to be 0600, or the start would refuse the file as not private before it could
  // take it over.
  ASSERT_TRUE(WriteFile(SegmentFile(), stale, 0600));

  const auto first = StartFirst();
  EXPECT_TRUE(Poll(*first).empty());
  HandOverResult result;
  Start({"/new.jpg"}, result);
  EXPECT_EQ(result, HandOverResult::kHandedOver);
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/new.jpg"}});
}

TEST_F(SingleInstanceTest, MalformedContentsYieldOnlyGoodNamesAndAreCleared) {
  const auto first = StartFirst();
  // The first name is good, the relative one is skipped, and the third length points far past the
  // end and stops the reading.
  WriteRaw(Count(3) + Name("/good.jpg") + Name("relative.jpg") + Length(0xFFFFFF00u));
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/good.jpg"}});
  // An odd length ends the list whatever follows it, so these eight bytes yield no name.
  WriteRaw(Count(2) + Length(7));
  EXPECT_TRUE(Poll(*first).empty());
  HandOverResult result;
  // A later start adds to what is pending, so this one arrives alone only if the malformed bytes
  // were cleared by the poll.
  Start({"/after.jpg"}, result);
  EXPECT_EQ(result, HandOverResult::kHandedOver);
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/after.jpg"}});
}

struct ForeignCase {
  const char* what;
  // The link and the other user's file both have 0600, so the link or the owner alone is the
  // reason for the refusal.
  mode_t mode;
  uid_t owner;  // 0: this user
  bool link;    // a link to a private file of this user
};

TEST_F(SingleInstanceTest, SegmentsOthersOwnOrCanReachAreRefused) {
  const ForeignCase cases[] = {
      {"readable by others", 0604, 0, false},
      {"writable by the group", 0620, 0, false},
      {"open to all", 0666, 0, false},
      {"a link", 0600, 0, true},
      {"another user's", 0600, kOtherUser, false},
  };
  // Holds the targets of the links, outside the folder of the hand-over.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != 0 && !IsRoot()) continue;  // only root can give a file away
    // A new name for each case, so that no lock or segment of the case before plays a part.
    application_name_ = UniqueApplicationName();
    // Zeros read as a list with count 0 and the size is the usual one, so neither contents nor
    // size gives a reason to refuse the file.
    QByteArray empty(SingleInstanceHandOver::kSegmentSize, '\0');
    if (c.link) {
      const QString target = elsewhere.filePath(application_name_);
      ASSERT_TRUE(WriteFile(target, empty, c.mode));
      ASSERT_EQ(symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(SegmentFile()).constData()), 0);
    } else {
      ASSERT_TRUE(WriteFile(SegmentFile(), empty, c.mode));
      if (c.owner != 0) {
        ASSERT_EQ(chown(QFile::encodeName(SegmentFile()).constData(), c.owner, c.owner), 0);
      }
    }
    HandOverResult result;
    const auto start = Start({"/a"}, result);
    EXPECT_EQ(result, HandOverResult::kOwnWindow);
    EXPECT_EQ(start->ErrorText(), QStringLiteral("segment not private to this user"));
    EXPECT_FALSE(start->IsPolling());
    // Called by hand because the next case changes the name, after which the files of this one
    // could no longer be found.
    TearDown();
  }
}

struct FolderCase {
  const char* what;
  // Read by MakeFolder; "none" matches no branch there, so nothing is made and the case still
  // runs.
  const char* layout;  // "none", "private", "open", "group", "link" or "foreign"
  bool handOver;
};

// Makes `path` as `layout` says; false when that needs root and we are not.
bool MakeFolder(const QString& path, const QString& layout, const QString& privateTarget) {
  const QByteArray name = QFile::encodeName(path);
  if (layout == QLatin1String("private")) return mkdir(name.constData(), 0700) == 0;
  // The wider modes are set by chmod, as the umask could cut them if they were given to mkdir.
  if (layout == QLatin1String("open"))
    return mkdir(name.constData(), 0700) == 0 && chmod(name.constData(), 0755) == 0;
  if (layout == QLatin1String("group"))
    return mkdir(name.constData(), 0700) == 0 && chmod(name.constData(), 0770) == 0;
  if (layout == QLatin1String("link"))
    return symlink(QFile::encodeName(privateTarget).constData(), name.constData()) == 0;
  if (layout == QLatin1String("foreign"))
    return IsRoot() && mkdir(name.constData(), 0700) == 0 &&
           chown(name.constData(), kOtherUser, kOtherUser) == 0;
  return true;
}

TEST_F(SingleInstanceTest, OnlyAFolderOfThisUserAloneHoldsTheHandOver) {
  // Every layout but the first must be refused, 0755 and 0770 alike: being closed to other users
  // is not enough if the group can get in.
  const FolderCase cases[] = {
      {"private runtime folder", "private", true},
      {"runtime folder others can read", "open", false},
      {"runtime folder of the group", "group", false},
      {"runtime folder that is a link to a private one", "link", false},
      {"another user's runtime folder", "foreign", false},
      {"missing runtime folder", "none", false},
  };
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString target = root.filePath("target");
  // The target is itself private to this user, so only the link can be the reason for refusing
  // that case.
  ASSERT_EQ(mkdir(QFile::encodeName(target).constData(), 0700), 0);
  int n = 0;
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = root.filePath(QString::number(n++));
    if (!MakeFolder(folder, c.layout, target)) continue;
    // Declared before the instance and so destroyed after it: the instance ends while the variable
    // still names its folder. At the end of each round the shared runtime folder is back in force.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    application_name_ = UniqueApplicationName();
    HandOverResult result;
    const auto start = Start({}, result);
    if (c.handOver) {
      EXPECT_EQ(result, HandOverResult::kFirstInstance) << start->ErrorText().toStdString();
      EXPECT_TRUE(start->SegmentFile().startsWith(folder + '/'));
      EXPECT_EQ(ModeOf(start->SegmentFile()), mode_t(0600));
    } else {
      EXPECT_EQ(result, HandOverResult::kOwnWindow);
      EXPECT_EQ(start->ErrorText(), QStringLiteral("runtime folder not private to this user"));
    }
  }
  // A relative runtime folder is no folder of ours.
  const ScopedVariable runtime("XDG_RUNTIME_DIR", "relative/runtime");
  // A relative path would depend on the working directory of each start, so two starts could look
  // in different places.
  HandOverResult result;
  EXPECT_EQ(Start({}, result)->ErrorText(),
            QStringLiteral("runtime folder not private to this user"));
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderAPrivateFolderInTheUsersCacheIsUsed) {
  const FolderCase cases[] = {
      {"made on first use", "none", true},
      {"made earlier", "private", true},
      {"open to others", "open", false},
      {"a link to a private folder", "link", false},
      {"another user's", "foreign", false},
  };
  // The folder's name carries the user id; the cases lay out exactly this path in advance.
  const QString own = QStringLiteral("daubery-") + QString::number(geteuid());
  int n = 0;
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QString target = temporary.filePath("target");
    ASSERT_EQ(mkdir(QFile::encodeName(target).constData(), 0700), 0);
    const QString folder = temporary.filePath(own);
    if (!MakeFolder(folder, c.layout, target)) continue;
    // A null value unsets the variable, which sends the hand-over to the cache folder set in the
    // next line.
    const ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    const ScopedVariable cache("XDG_CACHE_HOME", QFile::encodeName(temporary.path()));
    // The letter t keeps these names apart from those of UniqueApplicationName, which have an n in
    // that place.
    application_name_ = QStringLiteral("DauberyTest%1t%2").arg(getpid()).arg(n++);
    HandOverResult result;
    auto start = Start({}, result);
    if (c.handOver) {
      EXPECT_EQ(result, HandOverResult::kFirstInstance) << start->ErrorText().toStdString();
      EXPECT_EQ(QFileInfo(start->SegmentFile()).path(), folder);
      // In the case with no folder at the start, this shows the mode the hand-over gives to a
      // folder it makes itself.
      EXPECT_EQ(ModeOf(folder), mode_t(0700));
      HandOverResult later;
      Start({"/a"}, later);
      EXPECT_EQ(later, HandOverResult::kHandedOver);
      EXPECT_EQ(Poll(*start), std::vector<QStringList>{{"/a"}});
    } else {
      EXPECT_EQ(result, HandOverResult::kOwnWindow);
      // The text differs from that for a bad runtime folder, so it tells which of the two places
      // was refused.
      EXPECT_EQ(start->ErrorText(), QStringLiteral("private folder not private to this user"));
    }
    // The instance has to be gone before the folder is listed. The listing includes hidden
    // entries, so a leftover whose name starts with a dot would count too.
    start.reset();
    if (c.handOver) {
      // The ended instance took its segment and lock with it.
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());
    }
  }
}

// On Linux the caller has to define the union that semctl takes as its fourth argument.
union SemaphoreControl {
  int value;
  semid_ds* status;
};

// The names the hand-over once used in the shared temporary folder, taken
// first by another user: the key files and the System V objects behind them.
class OldSharedNames {
 public:
  // Any step that fails returns with valid_ still false, which the test checks before it goes on.
  // The destructor nevertheless removes whatever had been made by then.
  OldSharedNames(const QString& key, uid_t owner) {
    segment_file_ = QSharedMemory(key).nativeKey();
    semaphore_file_ = segment_file_;
    // Qt guards a shared memory segment with a semaphore of the same key; the two key files differ
    // only in this prefix.
    semaphore_file_.replace(QStringLiteral("qipc_sharedmemory_"), QStringLiteral("qipc_systemsem_"));
    for (const QString& file : {segment_file_, semaphore_file_}) {
      if (!WriteFile(file, QByteArray(), 0666)) return;
      if (owner != geteuid() && chown(QFile::encodeName(file).constData(), owner, owner) != 0)
        return;
    }
    // ftok derives its key from an existing file, so the key files have to be made first. IPC_EXCL
    // makes the call fail if the object is already there, which leaves -1 and keeps the destructor
    // from removing an object this class did not make.
    segment_ = shmget(ftok(QFile::encodeName(segment_file_).constData(), 'Q'), 4096,
                      IPC_CREAT | IPC_EXCL | 0666);
    semaphore_ = semget(ftok(QFile::encodeName(semaphore_file_).constData(), 'Q'), 1,
                        IPC_CREAT | IPC_EXCL | 0666);
    if (segment_ == -1 || semaphore_ == -1) return;
    shmid_ds segmentStatus{};
    semid_ds semaphoreStatus{};
    SemaphoreControl control;
    control.status = &semaphoreStatus;
    if (shmctl(segment_, IPC_STAT, &segmentStatus) != 0 ||
        semctl(semaphore_, 0, IPC_STAT, control) != 0)
      return;
    // IPC_SET writes owner, group and mode together, so the current values were read first and
    // only the owner is changed.
    segmentStatus.shm_perm.uid = owner;
    semaphoreStatus.sem_perm.uid = owner;
    valid_ = shmctl(segment_, IPC_SET, &segmentStatus) == 0 &&
             semctl(semaphore_, 0, IPC_SET, control) == 0;
  }
  ~OldSharedNames() {
    if (segment_ != -1) shmctl(segment_, IPC_RMID, nullptr);
    if (semaphore_ != -1) semctl(semaphore_, 0, IPC_RMID);
    QFile::remove(segment_file_);
    QFile::remove(semaphore_file_);
  }
  bool IsValid() const { return valid_; }

 private:
  QString segment_file_;
  QString semaphore_file_;
  int segment_ = -1;
  int semaphore_ = -1;
  bool valid_ = false;
};

TEST_F(SingleInstanceTest, ObjectsOthersMadeUnderTheOldSharedNamesChangeNothing) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to make objects of another user";
  const OldSharedNames taken(SingleInstanceKey(application_name_), kOtherUser);
  ASSERT_TRUE(taken.IsValid());
  // With the old names occupied, the start and the hand-over must go exactly as they do without
  // them.
  const auto first = StartFirst();
  HandOverResult result;
  Start({"/a.jpg"}, result);
  EXPECT_EQ(result, HandOverResult::kHandedOver);
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/a.jpg"}});
}

// --- Two processes -------------------------------------------------------

class TwoProcessTest : public SingleInstanceTest {
 protected:
  void StartProbe(QProcess& probe, const QStringList& files) {
    probe.setProgram(QStringLiteral(DAUBERY_SINGLE_INSTANCE_PROBE));
    probe.setArguments(QStringList{application_name_} + files);
    // Relative file names of the probe are resolved against this folder.
    probe.setWorkingDirectory(work_.path());
    // Errors of the child go to the test's own error output, so its standard output holds nothing
    // but the lines the tests read.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start();
    ASSERT_TRUE(probe.waitForStarted(kChildTimeoutMs));
  }

  static std::string NextLine(QProcess& probe) {
    // One read may bring only part of a line, so it waits until a whole one is there. On a timeout
    // or an early end it returns a text that matches no expected line and says whether the child
    // had ended or was still running.
    while (!probe.canReadLine()) {
      if (!probe.waitForReadyRead(kChildTimeoutMs)) return "<no line: " + State(probe) + ">";
    }
    return probe.readLine().trimmed().toStdString();
  }

  // Runs a later start to its end; its one line of output.
  std::string RunLater(const QStringList& files) {
    QProcess later;
    StartProbe(later, files);
    const std::string line = NextLine(later);
    EXPECT_TRUE(later.waitForFinished(kChildTimeoutMs));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    // The probe ends with 0 both after a hand-over and when it keeps its own window, so only its
    // line tells the two apart.
    EXPECT_EQ(later.exitCode(), 0);
    return line;
  }

  static void Finish(QProcess& first) {
    // The probe sees the end of its standard input and quits with 0. Had its own time limit ended
    // it, the code would be 3.
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(kChildTimeoutMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
  }

  static std::string State(QProcess& probe) {
    return probe.state() == QProcess::NotRunning ? "ended" : "running";
  }

  QTemporaryDir work_;
};

TEST_F(TwoProcessTest, SecondStartHandsItsFilesToTheFirstAndEnds) {
  ASSERT_TRUE(work_.isValid());
  QProcess first;
  StartProbe(first, {});
  // The probe prints this line only after it has become the instance, so waiting for it rules out
  // a race with the later start.
  ASSERT_EQ(NextLine(first), "first");

  const std::string spaced = "/photos/summer day/a.jpg";
  EXPECT_EQ(RunLater({QString::fromStdString(spaced), QStringLiteral("b.tif")}), "handed-over");

  // Both names come in one batch and in the order given, the relative one completed with the
  // working folder.
  EXPECT_EQ(NextLine(first), "received 2");
  EXPECT_EQ(NextLine(first), "file: " + spaced);
  EXPECT_EQ(NextLine(first), "file: " + work_.path().toStdString() + "/b.tif");
  Finish(first);
}

TEST_F(TwoProcessTest, AfterTheFirstWasKilledTheNextStartOpensItsOwnWindow) {
  ASSERT_TRUE(work_.isValid());
  QProcess killed;
  StartProbe(killed, {});
  ASSERT_EQ(NextLine(killed), "first");
  // QProcess::kill sends SIGKILL, which cannot be caught, so the process has no chance to remove
  // its files.
  killed.kill();
  ASSERT_TRUE(killed.waitForFinished(kChildTimeoutMs));

  // Segment and lock file are left behind; the next start must not hand its
  // files to the dead process and quit.
  QProcess next;
  StartProbe(next, {QStringLiteral("/a.jpg")});
  // Answering "first" means that the leftovers were not taken for a live instance. The start after
  // it shows that the files taken over work again.
  ASSERT_EQ(NextLine(next), "first");
  EXPECT_EQ(RunLater({QStringLiteral("/b.jpg")}), "handed-over");
  EXPECT_EQ(NextLine(next), "received 1");
  EXPECT_EQ(NextLine(next), "file: /b.jpg");
  Finish(next);
}

TEST_F(TwoProcessTest, AFirstInstanceEndedBySignalLeavesNothingBehind) {
  ASSERT_TRUE(work_.isValid());
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    QProcess first;
    StartProbe(first, {});
    ASSERT_EQ(NextLine(first), "first");
    // Checked before the signal, as the segment's absence afterwards would otherwise prove
    // nothing.
    ASSERT_TRUE(QFileInfo::exists(SegmentFile()));
    // This is the system call: it can send a chosen signal, which QProcess::kill cannot.
    ASSERT_EQ(kill(pid_t(first.processId()), signal), 0);
    // QProcess reports an end by signal as CrashExit, so a handler that cleaned up and then left
    // through a normal exit would fail the check that follows.
    ASSERT_TRUE(first.waitForFinished(kChildTimeoutMs));
    // Ended by the signal as before, only without its segment and lock.
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QFileInfo::exists(SegmentFile()));
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
  }
}

}  // namespace
