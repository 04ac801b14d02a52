#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kChildTimeoutMs = 30000;

// One runtime folder for the whole run, so lock files never meet those of
// other runs or of the user's real program.
void UseOwnRuntimeFolder() {
  static QTemporaryDir folder;
  static const bool set = qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
  ASSERT_TRUE(folder.isValid() && set);
}

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "single_instance_tests";
  static char* argv[] = {name, nullptr};
  UseOwnRuntimeFolder();
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Each test its own application name, hence its own key and lock file.
QString UniqueApplicationName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("DauberyTest%1n%2").arg(getpid()).arg(counter++);
}

QByteArray Count(qint32 count) {
  QByteArray bytes(4, '\0');
  qToBigEndian<qint32>(count, bytes.data());
  return bytes;
}

QByteArray Length(quint32 length) {
  QByteArray bytes(4, '\0');
  qToBigEndian<quint32>(length, bytes.data());
  return bytes;
}

QByteArray Name(const QString& name) {
  QByteArray bytes = Length(quint32(name.size() * 2));
  for (const QChar c : name) {
    bytes.append(char(c.unicode() >> 8));
    bytes.append(char(c.unicode() & 0xFF));
  }
  return bytes;
}

QString LongName(int units) { return QLatin1Char('/') + QString(units - 1, QLatin1Char('a')); }

// Exactly `bytes.size()` bytes on the heap, so a read past them is caught
// by the address sanitizer.
QStringList ReadExact(const QByteArray& bytes) {
  std::unique_ptr<char[]> exact(new char[size_t(qMax(1, bytes.size()))]);
  std::memcpy(exact.get(), bytes.constData(), size_t(bytes.size()));
  return ReadHandOverList(exact.get(), bytes.size());
}

key_t QtIpcKey(const QString& keyFile) { return ftok(QFile::encodeName(keyFile).constData(), 'Q'); }

QString SemaphoreKeyFile(const QString& segmentKeyFile) {
  QString file = segmentKeyFile;
  return file.replace(QStringLiteral("qipc_sharedmemory_"), QStringLiteral("qipc_systemsem_"));
}

union SemaphoreControl {
  int value;
  semid_ds* status;
};

// Takes away what a killed process leaves behind under `key`.
void RemoveIpcObjects(const QString& key) {
  const QString segmentFile = QSharedMemory(key).nativeKey();
  const QString semaphoreFile = SemaphoreKeyFile(segmentFile);
  const int segmentId = shmget(QtIpcKey(segmentFile), 0, 0);
  if (segmentId != -1) shmctl(segmentId, IPC_RMID, nullptr);
  const int semaphoreId = semget(QtIpcKey(semaphoreFile), 0, 0);
  if (semaphoreId != -1) semctl(semaphoreId, 0, IPC_RMID);
  QFile::remove(segmentFile);
  QFile::remove(semaphoreFile);
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    application_name_ = UniqueApplicationName();
  }
  void TearDown() override { RemoveIpcObjects(SingleInstanceKey(application_name_)); }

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
    EXPECT_EQ(result, HandOverResult::kFirstInstance) << first->ErrorText().toStdString();
    return first;
  }

  // The batches one poll delivers.
  static std::vector<QStringList> Poll(SingleInstanceHandOver& first) {
    std::vector<QStringList> batches;
    const QMetaObject::Connection connection = QObject::connect(
        &first, &SingleInstanceHandOver::FilesReceived,
        [&batches](const QStringList& files) { batches.push_back(files); });
    first.CheckForClients();
    QObject::disconnect(connection);
    return batches;
  }

  // Writes raw bytes into the segment the way a misbehaving peer would.
  void WriteRaw(const QByteArray& bytes) {
    QSharedMemory peer(SingleInstanceKey(application_name_));
    ASSERT_TRUE(peer.attach());
    ASSERT_TRUE(peer.lock());
    std::memcpy(peer.data(), bytes.constData(), size_t(bytes.size()));
    peer.unlock();
  }

  QString application_name_;
};

TEST(SingleInstanceKeyTest, ApplicationNameThenFixedTextThenUserId) {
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
  EXPECT_TRUE(ReadHandOverList(nullptr, 100).isEmpty());
}

struct WriteCase {
  const char* what;
  QStringList names;
  QByteArray expected;
};

TEST(HandOverListTest, WritesTheDataStreamForm) {
  const WriteCase cases[] = {
      {"empty list", {}, Count(0)},
      {"one name", {"/a"}, Count(1) + Name("/a")},
      {"two names in order", {"/x/b.tif", "/a"}, Count(2) + Name("/x/b.tif") + Name("/a")},
      {"non-ASCII name", {QStringLiteral("/\u00e9")}, Count(1) + QByteArray("\0\0\0\4\0/\0\xe9", 8)},
  };
  for (const WriteCase& c : cases) {
    EXPECT_EQ(WriteHandOverList(c.names), c.expected) << c.what;
    EXPECT_EQ(ReadExact(WriteHandOverList(c.names)), c.names) << c.what;
  }
}

TEST_F(SingleInstanceTest, FirstStartBecomesTheInstanceAndPolls) {
  const auto first = StartFirst();
  EXPECT_TRUE(first->IsPolling());
  EXPECT_TRUE(Poll(*first).empty());
  // The decision is taken once.
  EXPECT_EQ(first->HandOffToRunningInstance({"/a"}), HandOverResult::kFirstInstance);
  EXPECT_TRUE(Poll(*first).empty());
}

struct PollCase {
  const char* what;
  std::vector<QStringList> laterStarts;
  std::vector<QStringList> expectedBatches;
};

TEST_F(SingleInstanceTest, LaterStartsHandTheirFilesToTheFirst) {
  const QString nonAscii = QStringLiteral("/home/u/Fotos/\u00c5 b\u00e5t.tif");
  const QString relative = QDir::currentPath() + QStringLiteral("/sub/c.jpg");
  const PollCase cases[] = {
      {"one later start", {{"/p/a.jpg", "/p/b.tif"}}, {{"/p/a.jpg", "/p/b.tif"}}},
      {"later start without files", {{}}, {}},
      {"two later starts, earlier first", {{"/a"}, {"/b", "/c"}}, {{"/a", "/b", "/c"}}},
      {"non-ASCII and spaces", {{nonAscii}}, {{nonAscii}}},
      {"relative name made absolute", {{"sub/c.jpg"}}, {{relative}}},
  };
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
  StartFirst().reset();
  HandOverResult result;
  const auto next = Start({"/a"}, result);
  EXPECT_EQ(result, HandOverResult::kFirstInstance);
  EXPECT_TRUE(next->IsPolling());
}

TEST_F(SingleInstanceTest, LiveInstanceWithoutItsSegmentLeavesTheLaterStartItsOwnWindow) {
  const auto first = StartFirst();
  RemoveIpcObjects(first->Key());
  HandOverResult result;
  const auto later = Start({"/a"}, result);
  EXPECT_EQ(result, HandOverResult::kOwnWindow);
  EXPECT_FALSE(later->IsPolling());
}

TEST_F(SingleInstanceTest, ListLargerThanTheSegmentStaysWithItsOwnWindow) {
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
  Start({"/a", ""}, result);
  EXPECT_EQ(result, HandOverResult::kOwnWindow);
  EXPECT_TRUE(Poll(*first).empty());
}

TEST_F(SingleInstanceTest, LeftoverSegmentOfADeadRunIsTakenOver) {
  // What a killed first instance leaves: a segment with names nobody takes.
  QSharedMemory leftover(SingleInstanceKey(application_name_));
  ASSERT_TRUE(leftover.create(SingleInstanceHandOver::kSegmentSize));
  const QByteArray stale = Count(1) + Name("/stale.jpg");
  std::memcpy(leftover.data(), stale.constData(), size_t(stale.size()));

  const auto first = StartFirst();
  EXPECT_TRUE(Poll(*first).empty());
  HandOverResult result;
  Start({"/new.jpg"}, result);
  EXPECT_EQ(result, HandOverResult::kHandedOver);
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/new.jpg"}});
}

TEST_F(SingleInstanceTest, MalformedContentsYieldOnlyGoodNamesAndAreCleared) {
  const auto first = StartFirst();
  WriteRaw(Count(3) + Name("/good.jpg") + Name("relative.jpg") + Length(0xFFFFFF00u));
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/good.jpg"}});
  WriteRaw(Count(2) + Length(7));
  EXPECT_TRUE(Poll(*first).empty());
  HandOverResult result;
  Start({"/after.jpg"}, result);
  EXPECT_EQ(result, HandOverResult::kHandedOver);
  EXPECT_EQ(Poll(*first), std::vector<QStringList>{{"/after.jpg"}});
}

struct ForeignCase {
  const char* what;
  bool openSegment;
  bool openSemaphore;
};

TEST_F(SingleInstanceTest, ObjectsOthersCanReachAreRefused) {
  const ForeignCase cases[] = {
      {"segment readable by others", true, false},
      {"lock usable by others", false, true},
  };
  for (const ForeignCase& c : cases) {
    application_name_ = UniqueApplicationName();
    {
      QSharedMemory planted(SingleInstanceKey(application_name_));
      ASSERT_TRUE(planted.create(SingleInstanceHandOver::kSegmentSize)) << c.what;
      if (c.openSegment) {
        const int id = shmget(QtIpcKey(planted.nativeKey()), 0, 0);
        shmid_ds status{};
        ASSERT_EQ(shmctl(id, IPC_STAT, &status), 0) << c.what;
        status.shm_perm.mode = 0666;
        ASSERT_EQ(shmctl(id, IPC_SET, &status), 0) << c.what;
      }
      if (c.openSemaphore) {
        const int id = semget(QtIpcKey(SemaphoreKeyFile(planted.nativeKey())), 0, 0);
        semid_ds status{};
        SemaphoreControl control;
        control.status = &status;
        ASSERT_EQ(semctl(id, 0, IPC_STAT, control), 0) << c.what;
        status.sem_perm.mode = 0666;
        ASSERT_EQ(semctl(id, 0, IPC_SET, control), 0) << c.what;
      }
      HandOverResult result;
      const auto start = Start({"/a"}, result);
      EXPECT_EQ(result, HandOverResult::kOwnWindow) << c.what;
      EXPECT_EQ(start->ErrorText(), QStringLiteral("segment not private to this user")) << c.what;
      EXPECT_FALSE(start->IsPolling()) << c.what;
    }
    RemoveIpcObjects(SingleInstanceKey(application_name_));
  }
}

// --- Two processes -------------------------------------------------------

class TwoProcessTest : public SingleInstanceTest {
 protected:
  void StartProbe(QProcess& probe, const QStringList& files) {
    probe.setProgram(QStringLiteral(DAUBERY_SINGLE_INSTANCE_PROBE));
    probe.setArguments(QStringList{application_name_} + files);
    probe.setWorkingDirectory(work_.path());
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start();
    ASSERT_TRUE(probe.waitForStarted(kChildTimeoutMs));
  }

  static std::string NextLine(QProcess& probe) {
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
    EXPECT_EQ(later.exitCode(), 0);
    return line;
  }

  static void Finish(QProcess& first) {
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
  ASSERT_EQ(NextLine(first), "first");

  const std::string spaced = "/photos/summer day/a.jpg";
  EXPECT_EQ(RunLater({QString::fromStdString(spaced), QStringLiteral("b.tif")}), "handed-over");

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
  killed.kill();
  ASSERT_TRUE(killed.waitForFinished(kChildTimeoutMs));

  // Segment and lock file are left behind; the next start must not hand its
  // files to the dead process and quit.
  QProcess next;
  StartProbe(next, {QStringLiteral("/a.jpg")});
  ASSERT_EQ(NextLine(next), "first");
  EXPECT_EQ(RunLater({QStringLiteral("/b.jpg")}), "handed-over");
  EXPECT_EQ(NextLine(next), "received 1");
  EXPECT_EQ(NextLine(next), "file: /b.jpg");
  Finish(next);
}

}  // namespace
