// The real program rendering generated photos from the command line: every
// medium that paints, in 8-bit JPEG and 16-bit TIFF, written over the
// source; several files and a folder in one call; and what happens to the
// good files when one of them cannot be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/end_to_end_support.h"
#include "imageio/image_fixtures.h"

namespace end_to_end {
namespace {

struct FormatCase {
  const char* suffix;
  FileKind kind;
  int bytesPerSample;
  bool (*copySample)(const QString&);
};

const FormatCase kFormats[] = {
    {"jpg", FileKind::kJpeg, 1, CopySampleJpeg},
    {"tif", FileKind::kTiff, 2, CopySampleTiff16},
};

class MediumRenderTest : public ::testing::TestWithParam<MediumPreset> {};

TEST_P(MediumRenderTest, PaintsJpegAndTiffOverTheirSourcesTheSameWayTwice) {
  const MediumPreset& medium = GetParam();
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());

  // Two copies of each format, painted by two runs of the program.
  QStringList firstRun, secondRun;
  for (const FormatCase& format : kFormats) {
    firstRun << photos.filePath(QStringLiteral("first.") + format.suffix);
    secondRun << photos.filePath(QStringLiteral("second.") + format.suffix);
    ASSERT_TRUE(format.copySample(firstRun.last()) && format.copySample(secondRun.last()));
  }
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const QString preset = FactoryPresetArgument(medium);
  for (const QStringList& files : {firstRun, secondRun}) {
    const ProgramRun run = sandbox.Run(QStringList{"-no-ui", preset} + files);
    ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
  }
  // The results replaced their sources; no temporary file or copy is left.
  const FolderSnapshot after = SnapshotFolder(photos.path());
  EXPECT_EQ(after.keys(), before.keys());

  for (int i = 0; i < int(sizeof kFormats / sizeof kFormats[0]); ++i) {
    const FormatCase& format = kFormats[i];
    SCOPED_TRACE(format.suffix);
    const QString first = firstRun[i], second = secondRun[i];
    const QString name = QFileInfo(first).fileName();
    EXPECT_NE(after.value(name), before.value(name)) << "not replaced";
    EXPECT_EQ(KindOfFile(first), format.kind);

    QString error;
    const auto painted = LoadPixels(first, &error);
    ASSERT_TRUE(painted) << error.toStdString();
    EXPECT_EQ(painted->rect.Width(), kFixtureWidth);
    EXPECT_EQ(painted->rect.Height(), kFixtureHeight);
    EXPECT_EQ(painted->bytesPerSample, format.bytesPerSample);
    EXPECT_EQ(painted->channels, 3);

    QTemporaryDir plain;
    const QString source = plain.filePath(QStringLiteral("source.") + format.suffix);
    ASSERT_TRUE(format.copySample(source));
    const auto original = LoadPixels(source, &error);
    ASSERT_TRUE(original) << error.toStdString();
    // Strokes and paper leave little of the photo as it was.
    EXPECT_GT(ChangedShare(*painted, *original), 0.5);

    const auto again = LoadPixels(second, &error);
    ASSERT_TRUE(again) << error.toStdString();
    EXPECT_TRUE(SamePixels(*painted, *again)) << "the two runs differ";

    EXPECT_EQ(
        ReadTitleAndArtist(first),
        QStringLiteral("%1\n%2").arg(QLatin1String(kFixtureTitle), QLatin1String(kFixtureArtist)));
  }
}

INSTANTIATE_TEST_SUITE_P(PaintingMedia, MediumRenderTest,
                         ::testing::ValuesIn(kPaintingMedia, kPaintingMedia + kPaintingMediaCount),
                         [](const ::testing::TestParamInfo<MediumPreset>& info) {
                           return std::string(info.param.medium);
                         });

// Several files and folders in one call, with one preset for all.
class FileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
    ASSERT_TRUE(QDir(photos.path()).mkpath(QStringLiteral("folder/sub")));
    ASSERT_TRUE(WritePhotos());
  }

  bool WritePhotos() const {
    // A folder contributes its JPEG files only: skipped.tif stays as it is.
    return CopySampleJpeg(Path("one.jpg")) && CopySampleTiff16(Path("two.tif")) &&
           CopySampleJpeg(Path("folder/three.jpg")) &&
           CopySampleJpeg(Path("folder/sub/four.JPEG")) &&
           CopySampleTiff16(Path("folder/skipped.tif"));
  }

  QString Path(const QString& relative) const { return photos.filePath(relative); }

  ProgramRun Render(const QStringList& arguments) const {
    return sandbox.Run(QStringList{"-no-ui", FactoryPresetArgument(kPaintingMedia[0])} + arguments);
  }

  ProgramSandbox sandbox;
  QTemporaryDir photos;
};

const QStringList kEveryImage = {"one.jpg", "two.tif", "folder/three.jpg", "folder/sub/four.JPEG"};

TEST_F(FileListTest, RendersEveryFileAndEveryJpegInTheFolder) {
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run = Render({Path("one.jpg"), Path("two.tif"), Path("folder")});
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const FolderSnapshot after = SnapshotFolder(photos.path());
  for (const QString& image : kEveryImage)
    EXPECT_NE(after.value(image), before.value(image)) << image.toStdString();
  EXPECT_EQ(UnexpectedChanges(before, after, kEveryImage), QStringList());
}

TEST_F(FileListTest, AFolderNamedLikeAJpegIsScanned) {
  ASSERT_TRUE(QDir(photos.path()).mkpath(QStringLiteral("album.jpg")));
  ASSERT_TRUE(CopySampleJpeg(Path("album.jpg/inside.jpg")));
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run = Render({Path("album.jpg")});
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const FolderSnapshot after = SnapshotFolder(photos.path());
  EXPECT_NE(after.value("album.jpg/inside.jpg"), before.value("album.jpg/inside.jpg"));
  EXPECT_EQ(UnexpectedChanges(before, after, {"album.jpg/inside.jpg"}), QStringList());
}

// A named file that is not there, as a path or handed over unchecked: the
// others are still painted, and the run is not a success.
TEST_F(FileListTest, AFileThatIsNotThereFailsAloneAndIsNamed) {
  for (const QString& missing : {Path("missing.jpg"), "-f:" + Path("gone.tif")}) {
    SCOPED_TRACE(missing.toStdString());
    ASSERT_TRUE(WritePhotos());
    const FolderSnapshot before = SnapshotFolder(photos.path());
    const ProgramRun run = Render({Path("one.jpg"), missing, Path("folder")});
    ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    EXPECT_TRUE(run.standardError.contains(QFileInfo(missing).fileName())) << run.Describe();
    const FolderSnapshot after = SnapshotFolder(photos.path());
    const QStringList rendered = {"one.jpg", "folder/three.jpg", "folder/sub/four.JPEG"};
    for (const QString& image : rendered)
      EXPECT_NE(after.value(image), before.value(image)) << image.toStdString();
    EXPECT_EQ(UnexpectedChanges(before, after, rendered), QStringList());
  }
}

TEST_F(FileListTest, ADamagedJpegAmongGoodOnesFailsAloneAndIsNamed) {
  QByteArray damaged = FileBytes(Path("one.jpg"));
  // Cut inside the entropy-coded data and followed by noise.
  damaged.truncate(damaged.size() / 2);
  damaged.append(QByteArray(64, '\x5a'));
  ASSERT_TRUE(WriteBytes(Path("folder/damaged.jpg"), damaged));
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run = Render({Path("one.jpg"), Path("two.tif"), Path("folder")});
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_TRUE(run.standardError.contains("damaged.jpg")) << run.Describe();
  const FolderSnapshot after = SnapshotFolder(photos.path());
  for (const QString& image : kEveryImage)
    EXPECT_NE(after.value(image), before.value(image)) << image.toStdString();
  EXPECT_EQ(UnexpectedChanges(before, after, kEveryImage), QStringList());
}

// A file of another format is named and skipped; the JPEG beside it is
// still painted, and the run is not a success.
TEST_F(FileListTest, AFileOfAnotherFormatIsNamedAndTheJpegBesideItPainted) {
  ASSERT_TRUE(WriteBytes(Path("drawing.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run = Render({Path("drawing.png"), Path("one.jpg")});
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_TRUE(run.standardError.contains("wrong file format")) << run.Describe();
  EXPECT_TRUE(run.standardError.contains("drawing.png")) << run.Describe();
  const FolderSnapshot after = SnapshotFolder(photos.path());
  EXPECT_NE(after.value("one.jpg"), before.value("one.jpg"));
  EXPECT_EQ(UnexpectedChanges(before, after, {"one.jpg"}), QStringList());
}

// With a display, where a message box could be shown, a script's run still
// never waits for a click: the messages go to stderr and the run ends.
TEST_F(FileListTest, OnADisplayNothingWaitsForAClick) {
  if (!ProgramSandbox::HasVirtualDisplay()) GTEST_SKIP() << "no xvfb-run";
  ASSERT_TRUE(WriteBytes(Path("drawing.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
  ASSERT_TRUE(WriteBytes(Path("empty.jpg"), QByteArray()));
  const ProgramRun run =
      sandbox.RunOnVirtualDisplay({"-no-ui", FactoryPresetArgument(kPaintingMedia[0]),
                                   Path("drawing.png"), Path("empty.jpg"), Path("one.jpg")},
                                  photos.path());
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_TRUE(run.standardError.contains("drawing.png")) << run.Describe();
  EXPECT_TRUE(run.standardError.contains("empty.jpg")) << run.Describe();
}

// One preset per file: each file is painted with its own.
TEST_F(FileListTest, OnePresetPerFileGivesEachFileItsOwn) {
  if (kPaintingMediaCount < 2) GTEST_SKIP() << "needs two media";
  ASSERT_TRUE(CopySampleJpeg(Path("copy.jpg")));
  const ProgramRun run =
      sandbox.Run({"-no-ui", FactoryPresetArgument(kPaintingMedia[0]),
                   FactoryPresetArgument(kPaintingMedia[1]), Path("one.jpg"), Path("copy.jpg")});
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const auto first = LoadPixels(Path("one.jpg")), second = LoadPixels(Path("copy.jpg"));
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(SamePixels(*first, *second)) << "both files got the same preset";
}

// A user preset is found in the user's data folder; one that cannot be read
// stops the run before anything is painted.
TEST(UserPresetTest, PaintsLikeTheFactoryPresetItCopiesAndADamagedOneRendersNothing) {
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  const MediumPreset& factory = kPaintingMedia[kPaintingMediaCount - 1];
  ASSERT_TRUE(QDir().mkpath(sandbox.UserPresetFolder()));
  ASSERT_TRUE(QFile::copy(FactoryPresetFile(factory),
                          sandbox.UserPresetFolder() + QStringLiteral("/Mine__Soft Look.f1s")));
  ASSERT_TRUE(WriteBytes(sandbox.UserPresetFolder() + QStringLiteral("/Mine__Broken.f1s"),
                         QByteArray("<?xml version=\"1.0\"?><Preset><Param")));
  for (const char* name : {"factory.jpg", "user.jpg", "broken.jpg"})
    ASSERT_TRUE(CopySampleJpeg(photos.filePath(name)));

  const ProgramRun byFactory =
      sandbox.Run({"-no-ui", FactoryPresetArgument(factory), photos.filePath("factory.jpg")});
  ASSERT_EQ(byFactory.exitCode, 0) << byFactory.Describe();
  const ProgramRun byUser =
      sandbox.Run({"-no-ui", "-s:mine|Mine|Soft Look", photos.filePath("user.jpg")});
  ASSERT_EQ(byUser.exitCode, 0) << byUser.Describe();
  const auto first = LoadPixels(photos.filePath("factory.jpg"));
  const auto second = LoadPixels(photos.filePath("user.jpg"));
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(SamePixels(*first, *second));

  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun broken =
      sandbox.Run({"-no-ui", "-s:mine|Mine|Broken", photos.filePath("broken.jpg")});
  ASSERT_TRUE(broken.finished && !broken.crashed) << broken.Describe();
  EXPECT_EQ(broken.exitCode, 2) << broken.Describe();
  EXPECT_TRUE(broken.standardError.contains("Broken")) << broken.Describe();
  EXPECT_EQ(UnexpectedChanges(before, SnapshotFolder(photos.path())), QStringList());
}

}  // namespace
}  // namespace end_to_end
