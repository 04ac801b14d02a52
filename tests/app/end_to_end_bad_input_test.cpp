// The real program given files it cannot paint and command lines it cannot
// run: a clear message naming the file or the fault, the right exit code,
// no crash, and nothing on disk changed but what was asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/end_to_end_support.h"
#include "app/file_names.h"
#include "imageio/image_fixtures.h"

namespace end_to_end {
namespace {

// The user the read-only case runs as when the tests run as root, who may
// write any file.
constexpr unsigned kUnprivilegedUser = 65534;

const QString kWithSpaces = QStringLiteral("Sommer am See/Café Ørsted 夏.jpg");

// Makes the file the case hands to the program; false when it cannot.
using MakeInput = bool (*)(const QString& path);

bool EmptyFile(const QString& path) { return WriteBytes(path, QByteArray()); }

bool TruncatedTiff(const QString& path) {
  if (!CopySampleTiff16(path)) return false;
  QByteArray bytes = FileBytes(path);
  bytes.truncate(bytes.size() / 3);
  return WriteBytes(path, bytes);
}

bool Folder(const QString& path) { return QDir().mkpath(path); }

bool DamagedJpeg(const QString& path) {
  if (!CopySampleJpeg(path)) return false;
  QByteArray bytes = FileBytes(path);
  bytes.truncate(bytes.size() / 2);
  return WriteBytes(path, bytes + QByteArray(64, '\x5a'));
}

bool HeaderCutJpeg(const QString& path) {
  return CopySampleJpeg(path) && WriteBytes(path, FileBytes(path).left(20));
}

bool PngNamedJpeg(const QString& path) {
  return WriteBytes(path, QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16));
}

// The first frame header's width (after its marker, length, precision and
// height) set to 0.
bool ZeroWidthJpeg(const QString& path) {
  if (!CopySampleJpeg(path)) return false;
  QByteArray bytes = FileBytes(path);
  const int frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  if (frame < 0) return false;
  bytes[frame + 7] = 0;
  bytes[frame + 8] = 0;
  return WriteBytes(path, bytes);
}

bool UnreadableJpeg(const QString& path) {
  return CopySampleJpeg(path) && QFile::setPermissions(path, QFileDevice::Permissions());
}

bool ReadOnlyJpeg(const QString& path) {
  return CopySampleJpeg(path) &&
         QFile::setPermissions(
             path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

struct BadInputCase {
  const char* name;
  QString file;  // relative to the photos' folder
  MakeInput make;
  const char* prefix;  // "-f:" hands a path over unchecked
  bool asOtherUser;    // when root, as kUnprivilegedUser
  const char* message = nullptr;  // what stderr says is wrong, when given
};

const BadInputCase kBadInput[] = {
    {"ZeroByteJpeg", "empty.jpg", EmptyFile, "", false, "The file is empty."},
    {"TruncatedTiff", "cut.tif", TruncatedTiff, "", false},
    {"HeaderCutJpeg", "cut.jpg", HeaderCutJpeg, "", false, "truncated or damaged"},
    {"PngNamedJpeg", "png.jpg", PngNamedJpeg, "", false, "It is a PNG file"},
    {"ZeroWidthJpeg", "thin.jpg", ZeroWidthJpeg, "", false, "width or height is 0"},
    {"UnreadableJpeg", "secret.jpg", UnreadableJpeg, "", true, "Permission denied"},
    {"FolderNamedLikeAJpeg", "folder.jpg", Folder, "-f:", false},
    {"DamagedJpegWithSpacesAndNonAsciiInItsPath", kWithSpaces, DamagedJpeg, "", false},
    {"ReadOnlyJpeg", "locked.jpg", ReadOnlyJpeg, "", true},
};

void PrintTo(const BadInputCase& c, std::ostream* out) { *out << c.prefix << c.file.toStdString(); }

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInputTest, FailsNamingTheFileAndChangesNothing) {
  const BadInputCase& c = GetParam();
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  const QString path = photos.filePath(c.file);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  ASSERT_TRUE(c.make(path)) << path.toStdString();
  // A good file beside it is left alone: it was not named.
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("bystander.jpg")));

  const QStringList arguments = {"-no-ui", FactoryPresetArgument(kPaintingMedia[0]),
                                 QLatin1String(c.prefix) + path};
  const bool otherUser = c.asOtherUser && ::geteuid() == 0;
  if (otherUser) {
    ASSERT_TRUE(GiveFolderTo(photos.path(), kUnprivilegedUser));
  }
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run = otherUser ? sandbox.RunAsUser(kUnprivilegedUser, arguments, photos.path())
                                   : sandbox.Run(arguments, photos.path());
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_FALSE(run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_TRUE(run.standardError.contains(QFileInfo(path).fileName())) << run.Describe();
  if (c.message) {
    EXPECT_TRUE(run.standardError.contains(c.message)) << run.Describe();
  }
  // Retried only while a file changes: none of these is.
  EXPECT_FALSE(run.standardError.contains("Another process")) << run.Describe();
  EXPECT_EQ(UnexpectedChanges(before, SnapshotFolder(photos.path())), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputTest, ::testing::ValuesIn(kBadInput),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(AwkwardPathTest, AGoodFileWithSpacesAndNonAsciiInItsPathIsPainted) {
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  const QString path = photos.filePath(kWithSpaces);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  ASSERT_TRUE(CopySampleJpeg(path));
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run =
      sandbox.Run({"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), path}, photos.path());
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  const FolderSnapshot after = SnapshotFolder(photos.path());
  EXPECT_NE(after.value(kWithSpaces), before.value(kWithSpaces)) << "not painted";
  EXPECT_EQ(UnexpectedChanges(before, after, {kWithSpaces}), QStringList());
  EXPECT_EQ(KindOfFile(path), FileKind::kJpeg);
}

// Command lines that cannot run: exit code 2, a message, nothing written.
struct CannotRunCase {
  const char* name;
  QStringList arguments;  // "@1".."@3" stand for the three photos
  const char* message;    // a part of the message on stderr
  // The plug-in starts the engine on a desktop: a display is there.
  bool withDisplay = false;
};

const CannotRunCase kCannotRun[] = {
    {"UnknownFactoryPreset", {"-no-ui", "-s:factory|Oil Paint|No Such Look", "@1"}, "No Such Look"},
    {"UnknownUserPreset", {"-no-ui", "-s:mine|Oil Paint|Fine Detail", "@1"}, "Fine Detail"},
    {"TwoPresetsForThreeFiles",
     {"-no-ui", "-s:factory|Oil Paint|Fine Detail", "-s:factory|Pastel|Fine Pastel", "@1", "@2",
      "@3"},
     "3 files"},
    {"PresetOfTwoFields", {"-no-ui", "-s:factory|Fine Detail", "@1"}, "factory|Fine Detail"},
    {"PresetOfFourFields", {"-no-ui", "-s:factory|Oil Paint|Fine Detail|x", "@1"}, "|x"},
    {"NoPreset", {"-no-ui", "@1", "@2"}, "-s:"},
    {"ServerWithoutName", {"-server:", "@1"}, "-server:", true},
    {"ClientPidNotANumber", {"-clientpid:12ab", "@1"}, "12ab", true},
    // Under "-no-ui" such a path only fails its own image.
    {"WindowForAPathThatNamesNothing", {"@1", "nowhere.jpg"}, "nowhere.jpg", true},
};

void PrintTo(const CannotRunCase& c, std::ostream* out) {
  *out << c.arguments.join(' ').toStdString();
}

class CannotRunTest : public ::testing::TestWithParam<CannotRunCase> {};

TEST_P(CannotRunTest, EndsWithCodeTwoAndWritesNothing) {
  const CannotRunCase& c = GetParam();
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("a.jpg")));
  ASSERT_TRUE(CopySampleTiff16(photos.filePath("b.tif")));
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("c.jpg")));
  QStringList arguments;
  for (QString argument : c.arguments) {
    argument.replace("@1", photos.filePath("a.jpg"))
        .replace("@2", photos.filePath("b.tif"))
        .replace("@3", photos.filePath("c.jpg"));
    arguments << argument;
  }
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run = c.withDisplay ? sandbox.RunOffscreen(arguments, photos.path())
                                       : sandbox.Run(arguments, photos.path());
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_FALSE(run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 2) << run.Describe();
  EXPECT_TRUE(run.standardError.contains(QLatin1String(c.message))) << run.Describe();
  EXPECT_EQ(UnexpectedChanges(before, SnapshotFolder(photos.path())), QStringList());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, CannotRunTest, ::testing::ValuesIn(kCannotRun),
                         [](const ::testing::TestParamInfo<CannotRunCase>& info) {
                           return std::string(info.param.name);
                         });

// Names from old archives: Latin-1 bytes, not UTF-8, on the command line and
// inside a folder. They are painted, and printed escaped.
TEST(AwkwardPathTest, NamesThatAreNotUtf8ArePaintedAndPrintedEscaped) {
  // This process must hand the bytes over as they are, like a shell.
  KeepFileNameBytes();
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  const QString named = QFile::decodeName(QFile::encodeName(photos.path()) + "/caf\xE9.jpg");
  const QString folder = photos.filePath("old");
  const QString inFolder = QFile::decodeName(QFile::encodeName(folder) + "/\xC9t\xE9.jpg");
  const QString emptyInFolder = QFile::decodeName(QFile::encodeName(folder) + "/vide\xE9.jpg");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(CopySampleJpeg(named) && CopySampleJpeg(inFolder));
  const QByteArray original = FileBytes(named);
  for (const bool withEmpty : {false, true}) {
    if (withEmpty) {
      ASSERT_TRUE(WriteBytes(emptyInFolder, QByteArray()));
    }
    const ProgramRun run = sandbox.Run(
        {"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), named, folder}, photos.path());
    ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
    EXPECT_EQ(run.exitCode, withEmpty ? 1 : 0) << run.Describe();
    if (withEmpty) {
      EXPECT_TRUE(run.standardError.contains("vide\\xE9.jpg")) << run.Describe();
    }
  }
  EXPECT_NE(FileBytes(named), original) << "not painted";
  EXPECT_NE(FileBytes(inFolder), original) << "not painted";
  EXPECT_EQ(KindOfFile(named), FileKind::kJpeg);
  EXPECT_EQ(KindOfFile(inFolder), FileKind::kJpeg);
}

// Pipes and sockets named like photos, on the command line and in a folder:
// refused with a message, never opened (a pipe would block the run).
TEST(NotAFileTest, PipesAndSocketsAreRefusedWithoutBlocking) {
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  const QString pipe = photos.filePath("pipe.jpg");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(photos.filePath("more")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(photos.filePath("more/inner.jpg")).constData(), 0600), 0);
  const int listener = BindUnixSocket(photos.filePath("socket.jpg"));
  ASSERT_GE(listener, 0);
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("more/good.jpg")));
  const struct {
    QStringList paths;
    QString named;
  } cases[] = {
      {{pipe}, "pipe.jpg"},
      {{photos.filePath("socket.jpg")}, "socket.jpg"},
      {{photos.filePath("more")}, "inner.jpg"},
      {{"-f:" + pipe}, "pipe.jpg"},
  };
  for (const auto& c : cases) {
    // The run's own time-out ends a run that would block.
    const ProgramRun run =
        sandbox.Run(QStringList{"-no-ui", FactoryPresetArgument(kPaintingMedia[0])} + c.paths,
                    photos.path());
    ASSERT_TRUE(run.finished) << run.Describe();
    EXPECT_FALSE(run.crashed) << run.Describe();
    EXPECT_EQ(run.exitCode, 1) << run.Describe();
    EXPECT_TRUE(run.standardError.contains(c.named)) << run.Describe();
  }
  ::close(listener);
}

TEST(OptionsTest, AfterTwoDashesAFileMayLookLikeAnOption) {
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("-no-ui.jpg")));
  const QByteArray original = FileBytes(photos.filePath("-no-ui.jpg"));
  const ProgramRun run = sandbox.Run(
      {"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), "--", "-no-ui.jpg"}, photos.path());
  ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_NE(FileBytes(photos.filePath("-no-ui.jpg")), original) << "not painted";
}

TEST(OptionsTest, HelpPrintsTheUsageAndEndsWithZero) {
  ProgramSandbox sandbox;
  ASSERT_TRUE(sandbox.IsValid());
  for (const char* option : {"--help", "-h"}) {
    const ProgramRun run = sandbox.Run({option});
    ASSERT_TRUE(run.finished && !run.crashed) << run.Describe();
    EXPECT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_TRUE(run.standardOutput.contains("Usage:")) << run.Describe();
    EXPECT_TRUE(run.standardOutput.contains("-no-ui")) << run.Describe();
  }
}

// The program paints one page and saves one: a file of several is refused
// whole, before anything is written.
TEST(MultiPageTiffTest, IsRefusedAndLeftAsItWas) {
  ProgramSandbox sandbox;
  QTemporaryDir photos;
  ASSERT_TRUE(sandbox.IsValid() && photos.isValid());
  const QString path = photos.filePath("scan.tif");
  TiffFixture page;
  page.width = 64;
  page.height = 48;
  page.compression = 5;  // LZW
  ASSERT_TRUE(WriteTiffPagesFixture(path, {page, page, page, page}));
  const QByteArray original = FileBytes(path);
  const FolderSnapshot before = SnapshotFolder(photos.path());
  const ProgramRun run =
      sandbox.Run({"-no-ui", FactoryPresetArgument(kPaintingMedia[0]), path}, photos.path());
  ASSERT_TRUE(run.finished) << run.Describe();
  EXPECT_FALSE(run.crashed) << run.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.Describe();
  EXPECT_TRUE(run.standardError.contains("scan.tif")) << run.Describe();
  EXPECT_TRUE(run.standardError.contains("multi-page TIFF files are not supported"))
      << run.Describe();
  EXPECT_EQ(FileBytes(path), original);
  EXPECT_EQ(UnexpectedChanges(before, SnapshotFolder(photos.path())), QStringList());
}

}  // namespace
}  // namespace end_to_end
