// The real program given files it cannot paint and command lines it cannot
// run: a clear message naming the file or the fault, the right exit code,
// no crash, and nothing on disk changed but what was asked for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/end_to_end_support.h"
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
};

const BadInputCase kBadInput[] = {
    {"ZeroByteJpeg", "empty.jpg", EmptyFile, "", false},
    {"TruncatedTiff", "cut.tif", TruncatedTiff, "", false},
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

}  // namespace
}  // namespace end_to_end
