// The sharing token's stores: the private file (modes, refusals, writes
// that break off), the keyring with the file behind it, and the move of a
// token kept in the clear in the settings file. No test prints a token.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <functional>
#include <optional>

#include "process/child_process.h"
#include "services/settings_sandbox.h"
#include "share/fallback_secret_store.h"
#include "share/file_secret_store.h"
#include "share/keychain_secret_store.h"
#include "share/memory_secret_store.h"
#include "share/sharing_token.h"

namespace {

constexpr SecretStatus kOk = SecretStatus::kOk;
constexpr SecretStatus kNotFound = SecretStatus::kNotFound;
constexpr SecretStatus kUnavailable = SecretStatus::kUnavailable;
constexpr SecretStatus kRefused = SecretStatus::kRefused;
constexpr SecretStatus kFailed = SecretStatus::kFailed;

// Statuses print by name, so a failing expectation never shows a secret.
::testing::AssertionResult HasStatus(SecretStatus actual, SecretStatus expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "status " << SecretStatusName(actual) << ", expected " << SecretStatusName(expected);
}

// Compares secrets without printing them.
::testing::AssertionResult SameSecret(const QString& actual, const QString& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "secret of " << actual.size() << " characters differs from the "
                                       << expected.size() << " expected";
}

// Joins the base-36 numbers 0, 1, 2 and on until at least 10240 characters are there. One- and
// two-digit numbers give 2556, then 2562 three-digit ones bring it to 10242. The text hardly
// repeats, so a cut or shifted copy compares unequal.
QString LongToken() {
  QString token;
  for (int i = 0; token.size() < 10 * 1024; ++i) token += QString::number(i, 36);
  return token;
}

// Uses lstat, so a link would report its own mode and not its target's. A missing path gives 0,
// which matches neither 0600 nor 0700 in the expectations.
mode_t ModeOf(const QString& path) {
  struct stat status {};
  if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// The mode is set by chmod after the write: the umask cannot trim it then, and a mode without
// write permission such as 0400 does not get in the way of filling the file.
bool WriteRaw(const QString& path, const QByteArray& bytes, mode_t mode) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    return false;
  file.close();
  return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray ReadRaw(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and System are needed to list dot files, pipes and broken links too, so a leftover of any
// such kind changes the result.
QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Sets the umask for one test, so modes are the store's and not the umask's.
class ScopedUmask {
 public:
  // The umask belongs to the whole process, and ::umask returns the one it replaces, which the
  // destructor puts back even when an ASSERT leaves the test early.
  explicit ScopedUmask(mode_t mask) : saved_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// Each test gets its own fixture object and so its own empty root_. Folder() lies several levels
// below it and does not exist until a test or a store's Write makes it.
class FileSecretStoreTest : public ::testing::Test {
 protected:
  QString Folder() const { return QDir(root_.path()).filePath(QStringLiteral("config/Velquor/Daubery 4")); }
  QString TokenPath() const { return QDir(Folder()).filePath(QStringLiteral("sharing-token")); }
  // Gives a new store object at each call, so a value read through it must come from the disk and
  // not from the object that wrote it.
  FileSecretStore Store() const { return FileSecretStore(Folder(), QStringLiteral("sharing-token")); }

  QTemporaryDir root_;
};

TEST_F(FileSecretStoreTest, WritesAPrivateFileInAPrivateFolderAndReadsItBack) {
  // With no umask, a file created with 0666 stays 0666. A strict umask such as 077 would make the
  // mode checks pass even if the store set no modes itself.
  const ScopedUmask openUmask(0);
  struct Case {
    const char* name;
    QString token;
  };
  const Case cases[] = {
      {"short", QStringLiteral("72157-abcdef")},
      {"ten kilobytes", LongToken()},
      {"not ASCII", QStringLiteral("t\u00f8ken-\u00fc-\u4e2d")},
      {"quotes and line breaks", QStringLiteral("a\"b'c\nd\r\ne")},
  };
  // The cases share one folder: the first write creates it and the later ones replace a token. A
  // short token follows the ten-kilobyte one, so a tail left from the longer text would show up in
  // the read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileSecretStore store = Store();
    ASSERT_TRUE(HasStatus(store.Write(c.token), kOk));
    EXPECT_EQ(ModeOf(Folder()), mode_t(0700));
    EXPECT_EQ(ModeOf(TokenPath()), mode_t(0600));
    EXPECT_EQ(QFileInfo(TokenPath()).ownerId(), ::geteuid());
    // Nothing but the token file: no temporary file stays behind.
    EXPECT_EQ(FolderEntries(Folder()), QStringList{QStringLiteral("sharing-token")});
    const SecretRead read = Store().Read();
    EXPECT_TRUE(HasStatus(read.status, kOk));
    EXPECT_TRUE(SameSecret(read.secret, c.token));
  }
}

TEST_F(FileSecretStoreTest, ClosesAFolderThatOthersCouldEnter) {
  const ScopedUmask openUmask(0);
  ASSERT_TRUE(QDir().mkpath(Folder()));
  // An explicit chmod, so that the folder starts out open to others whatever mkpath gave it. The
  // write has to tighten a folder that it did not create.
  ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0755), 0);
  ASSERT_TRUE(HasStatus(Store().Write(QStringLiteral("token")), kOk));
  EXPECT_EQ(ModeOf(Folder()), mode_t(0700));
}

TEST_F(FileSecretStoreTest, RefusesWhatOthersCouldHaveReadOrPutThere) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> make;
    SecretStatus expected;
  };
  const QByteArray token("stored-token");
  // Makes a function that writes the token with the given mode. Both lambdas copy what they
  // capture, because the inner one lives on in the table after this call has returned. An ASSERT
  // inside a maker leaves only the maker, not the test.
  const auto withMode = [token](mode_t mode) {
    return [token, mode](const QString& path) { ASSERT_TRUE(WriteRaw(path, token, mode)); };
  };
  const Case cases[] = {
      {"0600", withMode(0600), kOk},
      {"0400", withMode(0400), kOk},
      {"0700", withMode(0700), kOk},
      {"0644", withMode(0644), kRefused},
      {"0640", withMode(0640), kRefused},
      {"0604", withMode(0604), kRefused},
      {"0660", withMode(0660), kRefused},
      {"0602", withMode(0602), kRefused},
      {"missing", [](const QString&) {}, kNotFound},
      {"empty", [](const QString& path) { ASSERT_TRUE(WriteRaw(path, QByteArray(), 0600)); }, kNotFound},
      {"a link to a private file",
       [token](const QString& path) {
         // The target is private and owned by this user, so it would pass if read directly. The
         // link itself is what must cause the refusal.
         const QString target = path + QStringLiteral(".target");
         ASSERT_TRUE(WriteRaw(target, token, 0600));
         ASSERT_TRUE(QFile::link(target, path));
       },
       kRefused},
      {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, kRefused},
      // Opening a pipe for reading would wait for a writer that never comes.
      {"a pipe",
       [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
       kRefused},
      {"bigger than a token could be",
       [](const QString& path) {
         // One byte over the limit is the smallest size to be refused. The mode is 0600, so the
         // size alone decides.
         ASSERT_TRUE(WriteRaw(path, QByteArray(int(FileSecretStore::kMaximumSize) + 1, 'x'), 0600));
       },
       kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What one case made must not reach the next: a folder or a pipe left at the token's path
    // would make the following maker fail or block.
    QDir(Folder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Folder()));
    c.make(TokenPath());
    const SecretRead read = Store().Read();
    EXPECT_TRUE(HasStatus(read.status, c.expected));
    // A read that does not succeed must also hand back no text, so a caller that overlooks the
    // status still gets nothing.
    EXPECT_TRUE(SameSecret(read.secret, c.expected == kOk ? QString::fromUtf8(token) : QString()));
  }
}

TEST_F(FileSecretStoreTest, RefusesAnotherUsersFileAndFolder) {
  // Root is needed twice: to chown the folder to another user and to let the child process switch
  // to that user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user's";
  // The other user's own folder, where its store writes its token.
  const QString theirs = QDir(root_.path()).filePath(QStringLiteral("theirs"));
  // QTemporaryDir makes its folder 0700. The added execute bits let the other user pass through to
  // the folder below without being able to list this one.
  ASSERT_EQ(::chmod(QFile::encodeName(root_.path()).constData(), 0711), 0);
  ASSERT_TRUE(QDir().mkpath(theirs));
  ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
  const QString folder = QDir(theirs).filePath(QStringLiteral("Velquor/Daubery 4"));
  // The other user's token is written by the store itself, in a child that has dropped root, so
  // its folder and file get the private modes. Only the owner is then left as a reason to refuse
  // them.
  const QString written = InChildProcess(DropRootToUnprivilegedUser, [&] {
    return QString::fromLatin1(
        SecretStatusName(FileSecretStore(folder, QStringLiteral("sharing-token")).Write("their-token")));
  });
  ASSERT_EQ(written.toStdString(), "ok");
  const QString path = QDir(folder).filePath(QStringLiteral("sharing-token"));
  // Confirms that the child really wrote as the other user. Had it stayed root, the file would
  // belong to this process and the refusals below would test nothing.
  ASSERT_EQ(QFileInfo(path).ownerId(), 65534u);

  // This process runs as root, which permission bits do not keep out. The refusal therefore has to
  // come from the store's own check and not from a failed open.
  FileSecretStore store(folder, QStringLiteral("sharing-token"));
  const SecretRead read = store.Read();
  EXPECT_TRUE(HasStatus(read.status, kRefused));
  EXPECT_TRUE(read.secret.isEmpty());
  // Nor is a token of ours written where that user could read it.
  EXPECT_TRUE(HasStatus(store.Write(QStringLiteral("our-token")), kRefused));
  // The refused write must leave the other user's token unchanged and no temporary file beside it.
  EXPECT_EQ(ReadRaw(path), QByteArray("their-token"));
  EXPECT_EQ(FolderEntries(folder), QStringList{QStringLiteral("sharing-token")});
}

TEST_F(FileSecretStoreTest, AWriteThatBreaksOffLeavesTheWholeOldToken) {
  struct Case {
    const char* name;
    bool killedMidWrite;  // else the write fails and the store cleans up
  };
  const Case cases[] = {{"write fails", false}, {"process killed", true}};
  // Each round ends by removing the token and whatever lies beside it, so the second case starts
  // from an empty folder as the first does.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(HasStatus(Store().Write(QStringLiteral("old-token")), kOk));
    // A file-size limit below the new token breaks its write off part way.
    const QString outcome = InChildProcess(
        [&] {
          // Writing past the file-size limit raises SIGXFSZ, which ends the process by default.
          // When it is ignored, the write returns an error instead and the store gets the chance
          // to clean up.
          if (!c.killedMidWrite) ::signal(SIGXFSZ, SIG_IGN);
          // The limit is 1024 bytes and LongToken() has 10242, so at most the first 1024 reach the
          // disk. It is set in the child, so the writes of the test process itself stay unlimited.
          const struct rlimit limit {1024, 1024};
          return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] { return QString::fromLatin1(SecretStatusName(Store().Write(LongToken()))); });
    // A killed child cannot report a status, so the helper's own failure text arrives in place of
    // a status name.
    if (c.killedMidWrite) {
      EXPECT_TRUE(outcome.startsWith(QStringLiteral("child failed")));
    } else {
      EXPECT_EQ(outcome.toStdString(), "failed");
    }

    const SecretRead read = Store().Read();
    EXPECT_TRUE(HasStatus(read.status, kOk));
    EXPECT_TRUE(SameSecret(read.secret, QStringLiteral("old-token")));
    // After a kill there are two entries, the old token and the partial file that nobody could
    // remove. After a plain failure only the old token remains.
    EXPECT_EQ(FolderEntries(Folder()).size(), c.killedMidWrite ? 2 : 1);
    // Removing also clears what the killed write left.
    EXPECT_TRUE(HasStatus(Store().Remove(), kOk));
    EXPECT_TRUE(FolderEntries(Folder()).isEmpty());
    EXPECT_TRUE(HasStatus(Store().Read().status, kNotFound));
  }
}

TEST_F(FileSecretStoreTest, RemovingNothingSucceeds) {
  // The first removal runs before the folder exists, the last one after the token has already
  // gone. Both count as success, since the token is absent afterwards.
  EXPECT_TRUE(HasStatus(Store().Remove(), kOk));
  ASSERT_TRUE(HasStatus(Store().Write(QStringLiteral("t")), kOk));
  EXPECT_TRUE(HasStatus(Store().Remove(), kOk));
  EXPECT_TRUE(HasStatus(Store().Remove(), kOk));
  EXPECT_FALSE(QFileInfo::exists(TokenPath()));
}

// What the fallback does, with fakes for the keyring and the file.
TEST(FallbackSecretStoreTest, UsesTheFileOnlyWhenNoKeyringAnswers) {
  enum class Op { kRead, kWrite, kRemove };
  // One fake store's starting state: the secret it holds and, if set, the status that its
  // operations answer with instead of working.
  struct Side {
    QString held;
    std::optional<SecretStatus> failWith;
  };
  // The last two fields are checked after every operation, expectedRead after a read only; write
  // and remove rows leave it empty.
  struct Case {
    const char* name;
    Op op;
    Side keyring;
    Side file;
    SecretStatus expected;
    QString expectedRead;
    QString keyringAfter;
    QString fileAfter;
  };
  // An empty optional, so a side given this value works normally.
  const std::optional<SecretStatus> answers;
  // The rows fix one rule: kUnavailable from the keyring passes the operation on to the file,
  // while kFailed ends a read or a write with the file untouched. Removal differs: with the
  // keyring at kFailed and the file holding "f", the result is kFailed, yet the file ends up
  // empty.
  const Case cases[] = {
      {"read from the keyring", Op::kRead, {"k", answers}, {"f", answers}, kOk, "k", "k", "f"},
      {"read the file when the keyring holds nothing", Op::kRead, {"", answers}, {"f", answers}, kOk, "f", "", "f"},
      {"read the file without a keyring", Op::kRead, {"k", kUnavailable}, {"f", answers}, kOk, "f", "k", "f"},
      {"read nothing anywhere", Op::kRead, {"", kUnavailable}, {"", answers}, kNotFound, "", "", ""},
      {"read a refused file", Op::kRead, {"", kUnavailable}, {"f", kRefused}, kRefused, "", "", "f"},
      {"read denied by the keyring", Op::kRead, {"k", kFailed}, {"f", answers}, kFailed, "", "k", "f"},
      {"write into the keyring drops the file's copy", Op::kWrite, {"", answers}, {"f", answers}, kOk, "", "new",
       ""},
      {"write the file without a keyring", Op::kWrite, {"k", kUnavailable}, {"", answers}, kOk, "", "k", "new"},
      {"write denied by the keyring", Op::kWrite, {"k", kFailed}, {"f", answers}, kFailed, "", "k", "f"},
      {"write fails everywhere", Op::kWrite, {"", kUnavailable}, {"f", kFailed}, kFailed, "", "", "f"},
      {"remove from both", Op::kRemove, {"k", answers}, {"f", answers}, kOk, "", "", ""},
      {"remove without a keyring", Op::kRemove, {"k", kUnavailable}, {"f", answers}, kOk, "", "k", ""},
      {"remove denied by the keyring", Op::kRemove, {"k", kFailed}, {"f", answers}, kFailed, "", "k", ""},
      {"remove fails in the file", Op::kRemove, {"k", answers}, {"f", kFailed}, kFailed, "", "", "f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto keyring = std::make_unique<MemorySecretStore>(c.keyring.held);
    auto file = std::make_unique<MemorySecretStore>(c.file.held);
    keyring->failWith = c.keyring.failWith;
    file->failWith = c.file.failWith;
    // The references are taken before the stores are moved into the fallback. Moving a unique_ptr
    // does not move the object it owns, so they stay valid as long as the fallback lives, while
    // keyring and file themselves become null.
    MemorySecretStore& keyringSide = *keyring;
    MemorySecretStore& fileSide = *file;
    FallbackSecretStore store(std::move(keyring), std::move(file));
    switch (c.op) {
      case Op::kRead: {
        const SecretRead read = store.Read();
        EXPECT_TRUE(HasStatus(read.status, c.expected));
        EXPECT_TRUE(SameSecret(read.secret, c.expectedRead));
        break;
      }
      case Op::kWrite:
        EXPECT_TRUE(HasStatus(store.Write(QStringLiteral("new")), c.expected));
        break;
      case Op::kRemove:
        EXPECT_TRUE(HasStatus(store.Remove(), c.expected));
        break;
    }
    // Both sides are compared after reads as well, so a read that copied or dropped a secret on
    // the way would fail here.
    EXPECT_TRUE(SameSecret(keyringSide.Held(), c.keyringAfter)) << "keyring";
    EXPECT_TRUE(SameSecret(fileSide.Held(), c.fileAfter)) << "file";
  }
}

// The program's store writes the private file when no keyring answers, and
// the token is in no other file (QtKeychain's plain-text fall-back into the
// settings would put it there).
void ExpectTheTokenInThePrivateFileOnly() {
  // The sandbox has to come before the store and the folder lookup, so that their paths lead into
  // it. The startsWith check below confirms this before anything is written.
  SettingsSandbox sandbox;
  ASSERT_TRUE(sandbox.IsValid());
  const std::unique_ptr<SecretStore> store = CreateSharingTokenStore();
  const QString path = QDir(SharingTokenFolder()).filePath(kSharingTokenFileName);
  EXPECT_TRUE(path.startsWith(sandbox.Folder()));
  EXPECT_TRUE(HasStatus(store->Write(QStringLiteral("signed-in")), kOk));
  EXPECT_EQ(ModeOf(path), mode_t(0600));
  // Walks the whole sandbox, hidden files included, and looks for the token's text in each file
  // but the private one. A failure names the file and does not print its content.
  QDirIterator files(sandbox.Folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString file = files.next();
    if (file != path) {
      EXPECT_FALSE(ReadRaw(file).contains("signed-in")) << file.toStdString();
    }
  }
  const SecretRead read = store->Read();
  EXPECT_TRUE(HasStatus(read.status, kOk));
  EXPECT_TRUE(SameSecret(read.secret, QStringLiteral("signed-in")));
  EXPECT_TRUE(HasStatus(store->Remove(), kOk));
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(SharingTokenStoreTest, WithoutASessionBusTheTokenGoesToThePrivateFile) {
  // qgetenv returns an empty array both for an unset variable and for an empty one, so whether it
  // was set is remembered separately and decides between restoring and unsetting.
  const bool busWasSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/daubery-test-bus");
  // The checks sit in a function of their own, so an ASSERT failing there returns to this point
  // and the bus address is still restored.
  ExpectTheTokenInThePrivateFileOnly();
  if (busWasSet)
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
  else
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(MigrateLegacyTokenTest, MovesAClearTokenIntoTheStore) {
  struct Case {
    const char* name;
    // No value means that the key is never written. An empty string writes the key without a
    // token, which must be reported as kNoneFound and still be removed from the settings.
    std::optional<QString> clearToken;
    QString storedBefore;
    std::optional<SecretStatus> storeFails;
    ClearTokenMove expected;
    QString storedAfter;
    bool clearCopyLeft;
  };
  const Case cases[] = {
      {"none", std::nullopt, "old", std::nullopt, ClearTokenMove::kNoneFound, "old", false},
      {"moved", QStringLiteral("clear-1"), "", std::nullopt, ClearTokenMove::kMoved, "clear-1", false},
      {"replaces an older stored one", QStringLiteral("clear-2"), "old", std::nullopt, ClearTokenMove::kMoved,
       "clear-2", false},
      {"ten kilobytes", LongToken(), "", std::nullopt, ClearTokenMove::kMoved, LongToken(), false},
      {"empty is only removed", QString(), "old", std::nullopt, ClearTokenMove::kNoneFound, "old", false},
      {"store fails: the clear copy stays", QStringLiteral("clear-3"), "", kUnavailable,
       ClearTokenMove::kStoreFailed, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsSandbox sandbox;
    ASSERT_TRUE(sandbox.IsValid());
    QSettings settings;
    // An unrelated key in the same group, which has to survive the move; it is read back at the
    // end.
    settings.setValue(QStringLiteral("Flickr/username"), QStringLiteral("someone"));
    if (c.clearToken) settings.setValue(QStringLiteral("Flickr/token"), *c.clearToken);
    settings.sync();
    MemorySecretStore store(c.storedBefore);
    store.failWith = c.storeFails;

    // Compared as int so that a mismatch prints as plain numbers.
    EXPECT_EQ(int(MigrateLegacyToken(settings, store)), int(c.expected));
    EXPECT_TRUE(SameSecret(store.Held(), c.storedAfter));
    // Counts attempts, not successes: the case with the failing store expects 1 as well. A missing
    // or empty clear token must not touch the store, since a write would replace "old" with
    // nothing.
    EXPECT_EQ(store.writes, c.clearToken && !c.clearToken->isEmpty() ? 1 : 0);
    // What is on disk, read afresh.
    const QSettings reread(settings.fileName(), QSettings::IniFormat);
    EXPECT_EQ(reread.contains(QStringLiteral("Flickr/token")), c.clearCopyLeft);
    EXPECT_EQ(reread.value(QStringLiteral("Flickr/username")).toString(), QStringLiteral("someone"));
    // Looks through the raw bytes too, because a missing key alone would not show that the token's
    // text has left the file. The case that keeps its clear copy is left out.
    if (c.clearToken && !c.clearToken->isEmpty() && !c.clearCopyLeft) {
      EXPECT_FALSE(ReadRaw(settings.fileName()).contains(c.clearToken->toUtf8()));
    }
  }
}

// Keyring tests run in a child run of this program, in a session bus of
// their own: the bus connection is made once per process.
constexpr char kChildRunVariable[] = "DAUBERY_KEYRING_CHILD_RUN";
// Exit code of the shell script when the daemon does not start. RUN_ALL_TESTS returns only 0 or 1,
// so it cannot be confused with a test result.
constexpr int kNoKeyringDaemon = 77;

// An exitCode of -1 covers a run that did not start, did not end in time or crashed.
struct ChildRun {
  int exitCode = -1;
  QString output;
};

// Runs one test of this program, through `program` and its arguments when
// given, with a private home and no desktop session's variables.
ChildRun RunThisProgram(const QString& test, const QString& program, QStringList arguments) {
  ChildRun run;
  // Deleted on return, by which time the child has ended or been killed.
  QTemporaryDir home;
  if (!home.isValid()) return run;
  const QDir root(home.path());
  for (const char* name : {"config", "data", "cache", "runtime"}) root.mkpath(name);
  ::chmod(QFile::encodeName(root.filePath("runtime")).constData(), 0700);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath("config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath("data"));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath("cache"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath("runtime"));
  environment.insert(QString::fromLatin1(kChildRunVariable), QStringLiteral("1"));
  // Without these the child could reach the keyring of the desktop session that the tests are
  // started from. When dbus-run-session is used, it sets the address of its own new bus for the
  // program it runs.
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                           "KDE_FULL_SESSION", "GNOME_KEYRING_CONTROL"})
    environment.remove(QString::fromLatin1(name));

  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  const QString self = QCoreApplication::applicationFilePath();
  // Names one test in full, without a wildcard, so that the child runs exactly one and its summary
  // can be matched against "1 test".
  const QString filter = QStringLiteral("--gtest_filter=KeyringSecretStoreTest.") + test;
  // The program's path and the filter come last, so a wrapper such as dbus-run-session, sh or env
  // receives them as the command to run.
  if (program.isEmpty())
    child.start(self, {filter});
  else
    child.start(program, arguments << self << filter);
  if (!child.waitForStarted(10000)) return run;
  if (!child.waitForFinished(60000)) {
    child.kill();
    child.waitForFinished(5000);
    run.output = QStringLiteral("the child run did not end");
    return run;
  }
  // After a crash exitCode() has no meaning, so -1 stands in for it.
  run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  run.output += QString::fromLocal8Bit(child.readAll());
  return run;
}

::testing::AssertionResult ChildTestPassed(const ChildRun& run) {
  // An exit code of 0 is not enough: a skipped test, or a filter that matches nothing, also ends
  // with 0 but reports "0 tests" as passed.
  if (run.exitCode == 0 && run.output.contains(QStringLiteral("[  PASSED  ] 1 test")))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "exit " << run.exitCode << ":\n" << run.output.toStdString();
}

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test's
// body. In an ordinary run of the whole program these tests are skipped.
#define SKIP_UNLESS_CHILD_RUN()                 \
  if (!qEnvironmentVariableIsSet(kChildRunVariable)) \
  GTEST_SKIP() << "runs as a child of the test before it"

TEST(KeyringSecretStoreTest, RoundTripInAPrivateSession) {
  const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (session.isEmpty() || daemon.isEmpty())
    GTEST_SKIP() << "dbus-run-session and gnome-keyring-daemon are needed for a keyring";
  // The daemon creates and unlocks a login keyring with the password on its
  // input; the program runs once it is up.
  const QString script = QStringLiteral(
                             "printf daubery | \"$1\" --unlock --components=secrets >/dev/null 2>&1 "
                             "|| exit %1; shift; exec \"$@\"")
                             .arg(kNoKeyringDaemon);
  // In the script "$0" is the second "sh" and "$1" the daemon. After the shift, "$@" holds this
  // program and its filter, and exec lets it replace the shell, so its exit code is the one that
  // comes back.
  const ChildRun run = RunThisProgram(
      QStringLiteral("InSession"), session,
      {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), daemon});
  // Has to come before the pass check, which would report a daemon that did not start as a
  // failure.
  if (run.exitCode == kNoKeyringDaemon) GTEST_SKIP() << "the keyring daemon would not start here";
  EXPECT_TRUE(ChildTestPassed(run));
}

TEST(KeyringSecretStoreTest, InSession) {
  SKIP_UNLESS_CHILD_RUN();
  KeychainSecretStore keyring(SharingTokenService(), kSharingTokenKey);
  // The child's home is new, so nothing is stored yet. Getting kNotFound and not kUnavailable
  // shows that a keyring did answer.
  EXPECT_TRUE(HasStatus(keyring.Read().status, kNotFound));
  for (const QString& token : {QStringLiteral("72157-abcdef"), LongToken()}) {
    ASSERT_TRUE(HasStatus(keyring.Write(token), kOk));
    // A second store object reads the token, so it has to come out of the keyring. The longer
    // token also replaces the first one under the same key.
    const SecretRead read = KeychainSecretStore(SharingTokenService(), kSharingTokenKey).Read();
    EXPECT_TRUE(HasStatus(read.status, kOk));
    EXPECT_TRUE(SameSecret(read.secret, token));
  }
  EXPECT_TRUE(HasStatus(keyring.Remove(), kOk));
  EXPECT_TRUE(HasStatus(keyring.Read().status, kNotFound));
  EXPECT_TRUE(HasStatus(keyring.Remove(), kOk));

  // With a keyring there, the program's store leaves no file behind.
  const std::unique_ptr<SecretStore> store = CreateSharingTokenStore();
  ASSERT_TRUE(HasStatus(store->Write(QStringLiteral("signed-in")), kOk));
  EXPECT_FALSE(QFileInfo::exists(QDir(SharingTokenFolder()).filePath(kSharingTokenFileName)));
  // Read through the keyring directly, because the combined store would also find a token that had
  // landed in the file.
  EXPECT_TRUE(SameSecret(keyring.Read().secret, QStringLiteral("signed-in")));
  EXPECT_TRUE(HasStatus(store->Remove(), kOk));
}

// A session bus whose secret service, started on demand, cannot make a
// keyring: it has no display to ask for a password on.
TEST(KeyringSecretStoreTest, ASecretServiceWithoutAKeyring) {
  const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  if (session.isEmpty()) GTEST_SKIP() << "dbus-run-session is needed for a session bus";
  // RunThisProgram leaves the display variables in place, so env drops them here before it starts
  // the test program.
  EXPECT_TRUE(ChildTestPassed(RunThisProgram(QStringLiteral("WithoutAKeyring"), session,
                                             {QStringLiteral("--"), QStringLiteral("env"),
                                              QStringLiteral("-u"), QStringLiteral("DISPLAY"),
                                              QStringLiteral("-u"), QStringLiteral("WAYLAND_DISPLAY")})));
}

TEST(KeyringSecretStoreTest, WithoutAKeyring) {
  SKIP_UNLESS_CHILD_RUN();
  ExpectTheTokenInThePrivateFileOnly();
}

// A keyring service that takes the connection and never answers.
TEST(KeyringSecretStoreTest, GivesUpOnAKeyringThatDoesNotAnswer) {
  // Needs no wrapper: the child makes its own silent socket and points the bus address at it.
  EXPECT_TRUE(ChildTestPassed(RunThisProgram(QStringLiteral("SilentBus"), QString(), {})));
}

TEST(KeyringSecretStoreTest, SilentBus) {
  SKIP_UNLESS_CHILD_RUN();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Listening is enough: connections queue and nothing reads them.
  const QByteArray path = QFile::encodeName(QDir(folder.path()).filePath(QStringLiteral("bus")));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that the copied path fits with its terminating zero, which the zeroed
  // address already supplies.
  ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  // Set before the keyring is first used, because the address is looked up when the connection is
  // made.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);

  // The window's timers still run during the wait.
  bool timerRan = false;
  // A single-shot timer fires only while an event loop runs, so timerRan turning true shows that
  // Read() processes events during its wait.
  QTimer::singleShot(10, [&timerRan] { timerRan = true; });
  KeychainSecretStore keyring(SharingTokenService(), kSharingTokenKey, 300);
  EXPECT_TRUE(HasStatus(keyring.Read().status, kUnavailable));
  EXPECT_TRUE(timerRan);
  // Not asked again: the calls below would each wait out the bound again.
  EXPECT_TRUE(HasStatus(keyring.Write(QStringLiteral("t")), kUnavailable));
  EXPECT_TRUE(HasStatus(keyring.Remove(), kUnavailable));
  EXPECT_TRUE(HasStatus(keyring.Read().status, kUnavailable));
  ::close(listener);
}

}  // namespace

// An own main is needed because the tests use Qt's event loop and the program's path, which
// require an application object. The two names decide which file a default-constructed QSettings
// opens, so they are set before any test runs.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyTests"));
  QCoreApplication::setApplicationName(QStringLiteral("share_tests"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
