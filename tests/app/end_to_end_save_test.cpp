// The real program saving where a save can go wrong: a file-size limit
// (as a full disk), a leftover temporary file of a killed run in the
// folder, a hard-linked photo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/end_to_end_support.h"
#include "imageio/image_fixtures.h"

namespace end_to_end {
namespace {

// Every test puts a sample photo in a fresh folder, sets up one awkward condition around it, runs
// the program and compares the folder's contents, the exit code and stderr with what that
// condition allows. The condition has to be in place before the state to compare against is
// recorded, or the setup itself would count as a change.
TEST(SaveTest, FileSizeLimitFailsTheSaveNamingTheFileAndKeepsTheOriginal) {
  const struct {
    const char* name;
    bool (*copy)(const QString&);
  } cases[] = {{"photo.tif", CopySampleTiff16}, {"photo.jpg", CopySampleJpeg}};
  for (const auto& c : cases) {
    ProgramSandbox sandbox;
    QTemporaryDir photos;
    ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
    const QString path = photos.filePath(c.name);
    ASSERT_TRUE(c.copy(path));
    const FolderSnapshot before = SnapshotFolder(photos.path());
    // The limit follows the source's size: a photo of 400,000 bytes may write no file beyond
    // 100,000.
    const ProgramRun run = sandbox.RunWithFileSizeLimit(
        QFileInfo(path).size() / 4, {"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), path},
        photos.path());
    ASSERT_TRUE(run.finished) << c.name << run.Describe();
    // Going over the limit raises SIGXFSZ, which kills a process by default. Ending normally means
    // the write came back as an error the program could report.
    EXPECT_FALSE(run.crashed) << c.name << run.Describe();
    EXPECT_EQ(run.exitCode, 1) << c.name << run.Describe();
    EXPECT_TRUE(run.standardError.contains(path) && run.standardError.contains("File too large"))
        << c.name << run.Describe();
    // With no permitted changes listed, this covers both the untouched photo and the absence of a
    // partial file.
    EXPECT_EQ(UnexpectedChanges(before, SnapshotFolder(photos.path())), QStringList()) << c.name;
  }
}

TEST(SaveTest, FolderRunIgnoresAndRemovesALeftoverOfAKilledSave) {
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("photo.jpg")));
  // Half a JPEG, as a kill during a save leaves it, from an earlier run.
  const QString leftover = photos.filePath(".daubery-save-k1ll3d.tmp");
  ASSERT_TRUE(WriteBytes(leftover, FileBytes(photos.filePath("photo.jpg")).left(4000)));
  const struct timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
  // Sets access and modification time. It has to follow the write, which would set the
  // modification time to now.
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(leftover).constData(), longAgo, 0), 0);
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run =
      sandbox.Run({"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), photos.path()},
                  photos.path());
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const FolderSnapshot after = SnapshotFolder(photos.path());
  EXPECT_NE(after.value("photo.jpg"), before.value("photo.jpg")) << "not painted";
  EXPECT_FALSE(QFileInfo::exists(leftover));
  // The leftover is listed because its removal is itself a change to the folder.
  EXPECT_EQ(UnexpectedChanges(before, after, {"photo.jpg", QFileInfo(leftover).fileName()}),
            QStringList());
}

TEST(SaveTest, HardLinkedPhotoIsPaintedWithAWarningOnStderr) {
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  const QString path = photos.filePath("photo.jpg");
  ASSERT_TRUE(CopySampleJpeg(path));
  const QByteArray original = FileBytes(path);
  // A real hard link, where QFile::link would make a symbolic one: both names share one file.
  ASSERT_EQ(::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(photos.filePath("album.jpg")).constData()),
            0);
  const ProgramRun run =
      sandbox.Run({"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), path}, photos.path());
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_NE(FileBytes(path), original);
  // The other name keeps the old bytes, so the save has to put a new file under the photo's name.
  // Writing into the existing file would change both.
  EXPECT_EQ(FileBytes(photos.filePath("album.jpg")), original);
  EXPECT_TRUE(run.standardError.contains(path) && run.standardError.contains("other hard links"))
      << run.Describe();
}

}  // namespace
}  // namespace end_to_end
