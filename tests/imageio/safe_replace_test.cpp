/*
 * Saves pictures over existing files and checks that the target ends up either untouched or
 * complete, with its mode, owner, attributes and links preserved where the system allows it. Tests
 * start from a loaded source.jpg and a different target.jpg in a temporary folder, save through
 * SaveMessage, which turns a failure into text, and then compare bytes, entries or attributes. A
 * step hook lets a test watch a save, make it fail or kill it at a chosen stage. Child processes
 * supply reduced rights, concurrent saves and sudden deaths without harming the test process.
 */
#include "imageio/safe_replace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <cerrno>
#include <random>

#include "image/random_generator.h"
#include "image_fixtures.h"
#include "process/child_process.h"
#include "imageio/image_io.h"

namespace {

// Expected in front of the text of a failed save, even when a test hook threw the exception.
const QString kWritePrefix =
    "Unable to write image. Please make sure it is not open in another application. ";

// Uses lstat, so a symbolic link reports its own mode and not that of the file behind it. The mask
// drops the file type but keeps the set-id and sticky bits. A failed call gives 0, which matches
// no mode expected here.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The modification time is kept beside the bytes because a rewrite with identical content would
// not show in the bytes alone.
struct SavedBytes {
  QByteArray bytes;
  qint64 mtimeNs = 0;
};

SavedBytes Snapshot(const QString& path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  // Seconds and nanoseconds are joined into one number, so two writes within the same second still
  // differ where the file system records fine enough times.
  return {FileBytes(path), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Runs `body` in a child process, as an unprivileged user when the tests run
// as root; returns what the child wrote to its pipe.
QString InChild(const std::function<QString()>& body, bool unprivileged) {
  // Rights are dropped in the child alone, so the test process can still inspect and clean up the
  // folder afterwards.
  return InChildProcess([unprivileged] { return !unprivileged || DropRootToUnprivilegedUser(); },
                        body);
}

// Returns "saved" when no exception came, otherwise the exception's message. Other exception types
// pass through. A plain string is also what a child process can hand back through its pipe.
QString SaveMessage(ImageIO& io, const QString& source, const QString& target) {
  try {
    io.Save(source, target, ParameterMap(), io.image, 0.8f);
  } catch (const ImageIOException& e) {
    return e.message;
  }
  return "saved";
}

struct Owner {
  uid_t uid;
  gid_t gid;
  bool operator==(const Owner& o) const { return uid == o.uid && gid == o.gid; }
};

Owner OwnerOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return {st.st_uid, st.st_gid};
}

// The program's warnings, as they would reach stderr.
QString& CapturedWarnings() {
  // Qt takes a plain function as message handler, which cannot capture anything, so the text lives
  // in a static that both the handler and the tests reach. It grows until someone clears it, and a
  // forked child changes only its own copy.
  static QString text;
  return text;
}

void CaptureWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Messages of other types are dropped, not passed on to the previous handler.
  if (type == QtWarningMsg) CapturedWarnings() += message + QLatin1Char('\n');
}

// Sets access and modification time alike; 2 hours takes 7200 seconds off the current time.
// AT_SYMLINK_NOFOLLOW dates a link itself and leaves the file behind it alone.
bool SetMtimeHoursAgo(const QString& path, int hours) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= hours * 3600;
  times[1] = times[0];
  return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

class SafeReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteSamplePictureJpeg(Path("source.jpg"), 64, 48));
    // Its size differs from the source's, so the bytes tell an untouched target from a replaced
    // one.
    ASSERT_TRUE(WriteSamplePictureJpeg(Path("target.jpg"), 32, 32, 50));
    io.Load(Path("source.jpg"));
  }
  // Hooks capture locals of their test by reference, so one left installed would later reach
  // variables that are gone. Mode 0700 gives the owner back the write permission a test may have
  // taken away, without which the folder's contents could not be deleted.
  void TearDown() override {
    SetSaveStepHookForTesting(nullptr);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // Hidden is needed to see temporaries, whose names start with a dot. QDir sorts by name unless
  // told otherwise, so two listings can be compared directly; subfolders are left out.
  QStringList Entries() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
  }

  QTemporaryDir dir;
  ImageIO io;
};

TEST_F(SafeReplaceTest, TemporaryIsPrivateExclusiveAndBesideTheTarget) {
  // A victim behind the names the old scheme would have used this second.
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("victim.jpg"), 8, 8));
  const QByteArray victim = FileBytes(Path("victim.jpg"));
  const int guess = RandomGenerator().NextInt(100000, 999999);
  QStringList planted;
  for (const QString& folder : {QDir::tempPath(), dir.path()}) {
    const QString link = QStringLiteral("%1/velquor_tmp_image_final_%2.jpg").arg(folder).arg(guess);
    // Only links that could be made are remembered, so a name already taken by something else is
    // neither checked nor removed later.
    if (QFile::link(Path("victim.jpg"), link)) planted << link;
  }
  QString temporary;
  mode_t mode = 0;
  // The mode has to be read inside the hook, because the temporary no longer exists once the save
  // returns.
  SetSaveStepHookForTesting([&](SaveStep step, const QString& path) {
    if (step != SaveStep::TemporaryCreated) return;
    temporary = path;
    mode = ModeOf(path);
  });
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("target.jpg")), "saved");
  // A rename is atomic only within one file system, hence the temporary in the target's own
  // folder.
  EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(Path("target.jpg")).absolutePath());
  // Hidden and of no picture's suffix: a folder scan never takes it.
  EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith(".daubery-save-"));
  EXPECT_TRUE(temporary.endsWith(".tmp"));
  EXPECT_EQ(mode, mode_t(0600));
  EXPECT_FALSE(QFileInfo::exists(temporary));
  EXPECT_EQ(FileBytes(Path("victim.jpg")), victim);
  for (const QString& link : planted) {
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Removes the link, not the victim. Links in the system's temporary folder would otherwise
    // outlive the test, as only dir deletes itself.
    QFile::remove(link);
  }
}

TEST_F(SafeReplaceTest, PermissionBitsAreKept) {
  ::chmod(QFile::encodeName(Path("target.jpg")).constData(), 0640);
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("target.jpg")), "saved");
  EXPECT_EQ(ModeOf(Path("target.jpg")), mode_t(0640));
  // A new file has no earlier mode to keep, so the umask decides: 0666 without the bits of 027 is
  // 0640. The umask is process-wide and is put back right after the save.
  const mode_t old = ::umask(027);
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("new.jpg")), "saved");
  ::umask(old);
  EXPECT_EQ(ModeOf(Path("new.jpg")), mode_t(0640));
}

TEST_F(SafeReplaceTest, FailureAtAnyStepBeforeTheRenameLeavesNoTrace) {
  // Replaced is absent because by then the target already holds the new picture.
  const SaveStep steps[] = {SaveStep::TemporaryCreated, SaveStep::MetadataUpdated,
                            SaveStep::Encoded, SaveStep::Synced};
  const QByteArray original = FileBytes(Path("target.jpg"));
  // Taken once before the loop, so a temporary left by any of the rounds shows up in the
  // comparison.
  const QStringList entries = Entries();
  for (SaveStep failAt : steps) {
    SetSaveStepHookForTesting([&](SaveStep step, const QString&) {
      // The exception leaves through the save itself, so its own cleanup has to remove the
      // temporary.
      if (step == failAt) throw ImageIOException(WriteFailed, "injected");
    });
    EXPECT_EQ(SaveMessage(io, Path("source.jpg"), Path("target.jpg")), kWritePrefix + "injected");
    EXPECT_EQ(FileBytes(Path("target.jpg")), original) << int(failAt);
    EXPECT_EQ(Entries(), entries) << int(failAt);
  }
}

TEST_F(SafeReplaceTest, ReadOnlyTargetIsRefusedAndKept) {
  ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
  ::chmod(QFile::encodeName(Path("target.jpg")).constData(), 0444);
  const SavedBytes before = Snapshot(Path("target.jpg"));
  // The child is unprivileged because root is not bound by mode bits. With the folder open to
  // everybody, a bare rename would succeed over a read-only file, since it needs write permission
  // on the folder only; the refusal must therefore come from the save looking at the target.
  const QString message =
      InChild([&] { return SaveMessage(io, Path("source.jpg"), Path("target.jpg")); }, true);
  // Only the beginning is compared, as the reason follows the colon.
  EXPECT_TRUE(message.startsWith(kWritePrefix + "Unable to overwrite original image " +
                                 Path("target.jpg") + " from tmp directory: "))
      << message.toStdString();
  const SavedBytes after = Snapshot(Path("target.jpg"));
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.mtimeNs, before.mtimeNs);
  EXPECT_EQ(Entries(), (QStringList{"source.jpg", "target.jpg"}));
}

TEST_F(SafeReplaceTest, UnwritableFolderCannotCreateTheFilestream) {
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  // Without root the child stays the folder's owner, whom 0755 would let write, so the write bit
  // goes for the owner too. With root the child becomes another user, and 0755 already shuts that
  // one out.
  if (::geteuid() != 0) ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
  const SavedBytes before = Snapshot(Path("source.jpg"));
  const QString message =
      InChild([&] { return SaveMessage(io, Path("source.jpg"), Path("source.jpg")); }, true);
  EXPECT_EQ(message,
            kWritePrefix + "Cannot create filestream. Error code: 13 (Permission denied).");
  const SavedBytes after = Snapshot(Path("source.jpg"));
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.mtimeNs, before.mtimeNs);
}

TEST_F(SafeReplaceTest, ProcessesSavingAtOnceDoNotInterfere) {
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("other.jpg"), 48, 40));
  ImageIO other;
  other.Load(Path("other.jpg"));
  // The expected files are made one at a time, before any child starts. Comparing with them relies
  // on the same picture encoding to the same bytes on every save.
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("expected_a.jpg")), "saved");
  ASSERT_EQ(SaveMessage(other, Path("other.jpg"), Path("expected_b.jpg")), "saved");
  const QByteArray a = FileBytes(Path("expected_a.jpg")), b = FileBytes(Path("expected_b.jpg"));
  auto saver = [&](ImageIO& which, const QString& source, const QString& own) {
    return [&which, source, own, this] {
      for (int i = 0; i < 25; ++i) {
        // Each round writes a file of the child's own, whose content is known, and one that both
        // children fight over. That makes 50 saves per child, and the first failure ends the
        // child's run with its message.
        for (const QString& target : {own, Path("shared.jpg")}) {
          const QString m = SaveMessage(which, source, target);
          if (m != "saved") return m;
        }
      }
      return QStringLiteral("saved");
    };
  };
  std::vector<pid_t> children;
  for (int k = 0; k < 2; ++k) {
    const pid_t pid = ::fork();
    // The child must leave through _exit: returning from here would run the rest of the test and
    // the fixture's cleanup, deleting the folder while the other child still saves into it.
    if (pid == 0) {
      const QString m = k == 0 ? saver(io, Path("source.jpg"), Path("a.jpg"))()
                               : saver(other, Path("other.jpg"), Path("b.jpg"))();
      ::_exit(m == "saved" ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(FileBytes(Path("a.jpg")), a);
  EXPECT_EQ(FileBytes(Path("b.jpg")), b);
  const QByteArray shared = FileBytes(Path("shared.jpg"));
  // Whichever child renamed last wins. Anything other than one of the two complete files would
  // mean their writes got mixed.
  EXPECT_TRUE(shared == a || shared == b);
  for (const QString& name : Entries())
    EXPECT_FALSE(name.startsWith(kTemporaryPrefix)) << name.toStdString();
}

// A saving child killed at random moments and at every step: the target is
// always the original or a complete new file.
TEST_F(SafeReplaceTest, KillNineNeverLeavesAHalfWrittenTarget) {
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("expected.jpg")), "saved");
  const QByteArray original = FileBytes(Path("target.jpg"));
  const QByteArray complete = FileBytes(Path("expected.jpg"));
  // The fixed seed repeats the same delays in each run, though where a kill lands still depends on
  // scheduling.
  std::mt19937 random(20261221);
  const SaveStep steps[] = {SaveStep::TemporaryCreated, SaveStep::MetadataUpdated,
                            SaveStep::Encoded, SaveStep::Synced, SaveStep::Replaced};
  int kills = 0, newSeen = 0;
  for (int round = 0; round < 110; ++round) {
    // Each round starts from a fresh target with the original bytes. The inner block closes the
    // file, and so flushes it, before the fork.
    QFile::remove(Path("target.jpg"));
    {
      QFile restore(Path("target.jpg"));
      ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
      restore.write(original);
    }
    const bool atStep = round < 25;
    const SaveStep killAt = steps[round % 5];
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (atStep)
        SetSaveStepHookForTesting([killAt](SaveStep step, const QString&) {
          if (step == killAt) ::raise(SIGKILL);
        });
      // The child saves without end, so only a signal can finish it. That is what the WIFSIGNALED
      // check below relies on.
      for (;;) SaveMessage(io, Path("source.jpg"), Path("target.jpg"));
    }
    if (!atStep) ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 20000)(random)));
    ::kill(pid, SIGKILL);
    // Once waitpid returns the child is gone, so nothing can change the target while it is read
    // and compared.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ++kills;
    const QByteArray now = FileBytes(Path("target.jpg"));
    ASSERT_TRUE(now == original || now == complete) << "round " << round;
    newSeen += now == complete;
    ImageIO check;
    // Beyond the byte comparison, the file must also load as a picture.
    ASSERT_NO_THROW(check.Load(Path("target.jpg"))) << "round " << round;
  }
  EXPECT_GE(kills, 100);
  // Without at least one new file seen, the test would also pass if no save ever got as far as
  // replacing the target.
  EXPECT_GT(newSeen, 0);
}

TEST_F(SafeReplaceTest, OwnerAndGroupAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the photo to another user";
  ASSERT_EQ(::chown(QFile::encodeName(Path("target.jpg")).constData(), 65534, 65534), 0);
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("target.jpg")), "saved");
  // The replacement is created by root here, so it would belong to root unless the save handed it
  // over.
  EXPECT_EQ(OwnerOf(Path("target.jpg")), (Owner{65534, 65534}));
}

// A group member saving another's photo cannot give it back to its owner:
// the group stays, and stderr says what changed.
TEST_F(SafeReplaceTest, OwnerThatCannotBeKeptIsWarnedAboutAndTheGroupKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a photo of another user";
  ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
  const QByteArray target = QFile::encodeName(Path("target.jpg"));
  ASSERT_EQ(::chown(target.constData(), 0, 65534), 0);
  // Group write permission lets the save go ahead; a target the child may not write is refused, as
  // ReadOnlyTargetIsRefusedAndKept shows.
  ASSERT_EQ(::chmod(target.constData(), 0664), 0);
  const QString warnings = InChild(
      [&] {
        qInstallMessageHandler(CaptureWarning);
        const QString m = SaveMessage(io, Path("source.jpg"), Path("target.jpg"));
        // The warnings gather in the child's memory, which the test process cannot see, so they
        // travel back as the result. A failed save returns its message instead, and the check
        // below then prints it.
        return m == "saved" ? CapturedWarnings() : m;
      },
      true);
  EXPECT_TRUE(warnings.contains(Path("target.jpg")) && warnings.contains("owner could not be kept"))
      << warnings.toStdString();
  EXPECT_EQ(OwnerOf(Path("target.jpg")).gid, gid_t(65534));
  EXPECT_EQ(ModeOf(Path("target.jpg")), mode_t(0664));
}

TEST_F(SafeReplaceTest, ExtendedAttributesAreKept) {
  const QByteArray target = QFile::encodeName(Path("target.jpg"));
  const char tags[] = "harbour,dawn";
  // The size leaves out the terminating zero, so 12 bytes are stored. Only a file system without
  // such attributes skips the test; any other error fails it.
  if (::setxattr(target.constData(), "user.xdg.tags", tags, sizeof tags - 1, 0) != 0) {
    if (errno == ENOTSUP) GTEST_SKIP() << "the file system has no extended attributes";
    FAIL() << strerror(errno);
  }
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("target.jpg")), "saved");
  char value[64] = {};
  const ssize_t size = ::getxattr(target.constData(), "user.xdg.tags", value, sizeof value);
  // getxattr gives -1 when the attribute is missing. Raised to 0, that makes an empty array, and
  // the comparison fails in the ordinary way.
  EXPECT_EQ(QByteArray(value, int(std::max<ssize_t>(size, 0))), QByteArray(tags));
}

TEST_F(SafeReplaceTest, LinkStaysALinkAndItsTargetIsPainted) {
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("expected.jpg")), "saved");
  // The picture lies in another folder than the links, so a relative link target has to be
  // resolved from the link's own folder.
  ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
  ASSERT_TRUE(QFile::copy(Path("target.jpg"), Path("real/photo.jpg")));
  // A relative link, and a link to that link.
  ASSERT_EQ(::symlink("real/photo.jpg", QFile::encodeName(Path("link.jpg")).constData()), 0);
  ASSERT_EQ(::symlink("link.jpg", QFile::encodeName(Path("chain.jpg")).constData()), 0);
  for (const char* name : {"link.jpg", "chain.jpg"}) {
    ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path(name)), "saved") << name;
    EXPECT_TRUE(QFileInfo(Path(name)).isSymLink()) << name;
    EXPECT_EQ(FileBytes(Path("real/photo.jpg")), FileBytes(Path("expected.jpg"))) << name;
  }
  // symLinkTarget follows one step only, so this shows that the chain still leads through link.jpg
  // and was not shortened to the picture.
  EXPECT_EQ(QFileInfo(Path("chain.jpg")).symLinkTarget(), Path("link.jpg"));
  // Hidden files are listed too, so a temporary left beside the real picture would show.
  EXPECT_EQ(QDir(Path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"photo.jpg"});
}

// The rename gives the name a new file; other names of the old one keep
// the old picture, and stderr says so.
TEST_F(SafeReplaceTest, HardLinkedTargetIsReplacedWithAWarning) {
  const QByteArray original = FileBytes(Path("target.jpg"));
  ASSERT_EQ(::link(QFile::encodeName(Path("target.jpg")).constData(),
                   QFile::encodeName(Path("other.jpg")).constData()),
            0);
  // Text gathered by an earlier test in the same process would otherwise count as this save's
  // warnings.
  CapturedWarnings().clear();
  const QtMessageHandler previous = qInstallMessageHandler(CaptureWarning);
  const QString message = SaveMessage(io, Path("source.jpg"), Path("target.jpg"));
  // The previous handler returns before the first assertion, since a failing ASSERT leaves the
  // test at once.
  qInstallMessageHandler(previous);
  ASSERT_EQ(message, "saved");
  EXPECT_NE(FileBytes(Path("target.jpg")), original);
  EXPECT_EQ(FileBytes(Path("other.jpg")), original);
  EXPECT_TRUE(CapturedWarnings().contains(Path("target.jpg")) &&
              CapturedWarnings().contains("other hard links"))
      << CapturedWarnings().toStdString();
}

TEST_F(SafeReplaceTest, StaleTemporariesOfEndedSavesAreRemoved) {
  struct Entry {
    const char* name;
    bool stale;    // last written hours before this process started
    bool removed;  // by the next save into the folder
  };
  // Name and age must both fit before a file goes: the right prefix with another suffix stays
  // however old it is, and a fitting name stays while it is fresh.
  const Entry entries[] = {
      {".daubery-save-ended.tmp", true, true},
      {".daubery-save-running.tmp", false, false},  // another save still writing
      {".daubery-save-ended.jpg", true, false},     // not our naming
      {"velquor_tmp_image_final_ab12.jpg", true, true},  // an earlier version's
      {"velquor_tmp_image_final_cd34.tif", false, false},
      {"holiday.tmp", true, false},
  };
  for (const Entry& e : entries) {
    ASSERT_TRUE(WriteSamplePictureJpeg(Path(e.name), 8, 8));
    if (e.stale) {
      ASSERT_TRUE(SetMtimeHoursAgo(Path(e.name), 2));
    }
  }
  // A link of our naming, and (as root) another user's file, stay.
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("victim.jpg"), 8, 8));
  ASSERT_EQ(::symlink("victim.jpg", QFile::encodeName(Path(".daubery-save-link.tmp")).constData()),
            0);
  // The link itself gets the old date, so age cannot be the reason it is spared.
  ASSERT_TRUE(SetMtimeHoursAgo(Path(".daubery-save-link.tmp"), 2));
  // Only root can give a file away, so the case of another user's file is left out for everyone
  // else.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_TRUE(WriteSamplePictureJpeg(Path(".daubery-save-theirs.tmp"), 8, 8));
    ASSERT_EQ(::chown(QFile::encodeName(Path(".daubery-save-theirs.tmp")).constData(), 65534,
                      65534),
              0);
    ASSERT_TRUE(SetMtimeHoursAgo(Path(".daubery-save-theirs.tmp"), 2));
  }
  ASSERT_EQ(SaveMessage(io, Path("source.jpg"), Path("target.jpg")), "saved");
  for (const Entry& e : entries)
    EXPECT_EQ(QFileInfo::exists(Path(e.name)), !e.removed) << e.name;
  // Asks for the link itself, since exists() would answer for victim.jpg behind it.
  EXPECT_TRUE(QFileInfo(Path(".daubery-save-link.tmp")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(Path("victim.jpg")));
  if (root) {
    EXPECT_TRUE(QFileInfo::exists(Path(".daubery-save-theirs.tmp")));
  }
}

}  // namespace
