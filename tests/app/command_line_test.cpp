/*
 * Checks the path from command-line arguments to the files and presets of a run. Arguments go
 * through ParseCommandLine, which tells options from paths, expands folders, notes refused files
 * and pairs presets with files; its result says whether to start, with what exit code and what to
 * print. Later steps are tested apart: finding an image's index, the exit code after rendering,
 * and loading the parameters for each file's preset through a fake filter. The parser tests use a
 * temporary folder built anew for each test.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <ostream>
#include <tuple>

#include "app/command_line_presets.h"
#include "app/file_arguments.h"
#include "app/file_names.h"
#include "filter/general_filter.h"
#include "params/filter_parameter_table.h"

// GoogleTest finds PrintTo by looking in the namespace of the argument's type, so this cannot move
// into the unnamed namespace below. It makes a failed comparison of preset lists show kind,
// category and name.
void PrintTo(const PresetChoice& preset, std::ostream* out) {
  *out << (preset.factory ? "factory|" : "user|") << preset.category.toStdString() << "|"
       << preset.name.toStdString();
}

namespace {

// A folder of small fixtures; the parser looks at names and kinds only.
//   a.jpg  b.TIF  c.png  notes.txt  fifo  x.jpg/z.jpg
//   dir/X.JPG  dir/t.tif  dir/.hidden.jpg  dir/sub/y.jpeg  dir/sub/loop -> dir
//   dir/velquor_tmp_image_final_k3.jpg (an earlier version's leftover of a killed save)
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // mkpath creates parents too, so "dir/sub" also makes "dir". The folders have to exist before
    // the files in them can be opened for writing.
    for (const char* folder : {"dir/sub", "x.jpg"}) ASSERT_TRUE(QDir(Root()).mkpath(folder));
    for (const char* file : {"a.jpg", "b.TIF", "c.png", "notes.txt", "x.jpg/z.jpg", "dir/X.JPG",
                             "dir/t.tif", "dir/.hidden.jpg", "dir/sub/y.jpeg",
                             "dir/velquor_tmp_image_final_k3.jpg"}) {
      QFile out(Root() + "/" + file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    // The link closes a cycle from dir/sub/loop back to dir, which a scan that follows links
    // without remembering folders would walk again and again.
    ASSERT_TRUE(QFile::link(Root() + "/dir", Root() + "/dir/sub/loop"));
    // A pipe with no writer blocks whoever opens it for reading, so a parser that opened its
    // arguments would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(Root() + "/fifo").constData(), 0600), 0);
  }

  QString Root() const { return root_.path(); }
  // "%T" stands for the fixture folder.
  QString At(QString text) const { return text.replace("%T", Root()); }
  QStringList At(const QStringList& texts) const {
    QStringList out;
    for (const QString& text : texts) out.append(At(text));
    return out;
  }
  CommandLineParse Parse(const QStringList& arguments) const {
    // The first entry stands for the program name, as in argv, and is not read as a file or
    // option.
    return ParseCommandLine(QStringList{"daubery"} + At(arguments), SupportedImageFileSuffixes());
  }

  QTemporaryDir root_;
};

// What a scan of %T/dir yields. The extension is matched in any case, TIFF files are taken only
// when named directly, and the hidden file, the leftover of a save and the link back to dir add
// nothing.
const QStringList kDirImages{"%T/dir/X.JPG", "%T/dir/sub/y.jpeg"};

PresetChoice Choice(bool factory, const QString& category, const QString& name) {
  return PresetChoice{factory, category, name};
}

TEST_F(CommandLineTest, ArgumentsTable) {
  const PresetChoice oil = Choice(true, "Oil", "Thick");
  const struct {
    const char* what;
    QStringList arguments;
    // False means quit once the messages are out. That is not the same as an error: with a window,
    // a list of only rejected files gives false with exit code 0.
    bool start;
    // 2 means the arguments cannot be run, 1 that a file was refused with no window to tell of it,
    // 0 the rest. A row can start and still expect 1: under -no-ui, c.png is refused while a.jpg
    // goes on to be rendered.
    int exitCode;
    // Checked even when start is false, which shows how far the parse got: "-server:" without a
    // name ends it, so %T/missing.jpg is listed and the later %T/a.jpg is not. Missing paths keep
    // their place in the list.
    QStringList files;
    // An option that begins with -no-ui turns the window off, but after "--" such text is a path.
    bool showWindow;
    // One entry per file, in file order, filled only when there is no window. A single preset is
    // repeated for every file; otherwise the counts must match. In the row with three presets,
    // %T/a.jpg gives one file and %T/dir two, so A goes to a.jpg, B to X.JPG and C to y.jpeg,
    // wherever the options stood between the paths.
    QList<PresetChoice> filePresets;
    QString rejected;  // names in the wrong-format message
    // A part of the expected text. When it is empty, the row instead checks whether stderr stays
    // empty.
    QString stderrHas;
  } cases[] = {
      {"no arguments: the window, no files", {}, true, 0, {}, true, {}, "", ""},
      {"upper-case file option is a path",
       {"-F:%T/a.jpg"},
       false,
       2,
       {"-F:%T/a.jpg"},
       true,
       {},
       "",
       "There is no file or folder \"-F:%T/a.jpg\"."},
      {"-f: is not checked",
       {"-f:/nowhere/x.png", "-f:%T/dir"},
       true,
       0,
       {"/nowhere/x.png", "%T/dir"},
       true,
       {},
       "",
       ""},
      {"images as written, folders expanded in place",
       {"%T/b.TIF", "%T/dir", "%T/a.jpg"},
       true,
       0,
       {"%T/b.TIF", "%T/dir/X.JPG", "%T/dir/sub/y.jpeg", "%T/a.jpg"},
       true,
       {},
       "",
       ""},
      {"a folder named like a JPEG is a folder",
       {"%T/x.jpg"},
       true,
       0,
       {"%T/x.jpg/z.jpg"},
       true,
       {},
       "",
       ""},
      {"a pipe is refused unopened, named, and fails the run",
       {"-no-ui", "-s:factory|Oil|Thick", "%T/fifo", "%T/a.jpg"},
       true,
       1,
       {"%T/a.jpg"},
       false,
       {oil},
       "",
       "not image files; they were not opened:\n\n%T/fifo\n"},
      {"after \"--\" an option is a path",
       {"-no-ui", "-s:factory|Oil|Thick", "--", "%T/a.jpg", "-no-ui.jpg", "--"},
       true,
       0,
       {"%T/a.jpg", "-no-ui.jpg", "--"},
       false,
       {oil, oil, oil},
       "",
       ""},
      {"PNG next to a JPEG: a box, the JPEG kept",
       {"%T/c.png", "%T/a.jpg", "%T/notes.txt"},
       true,
       0,
       {"%T/a.jpg"},
       true,
       {},
       "c.png\nnotes.txt\n",
       ""},
      {"only rejected files: quit after the box",
       {"%T/c.png"},
       false,
       0,
       {},
       true,
       {},
       "c.png\n",
       ""},
      {"-no-ui: PNG next to a JPEG on stderr, the JPEG kept",
       {"-no-ui", "-s:factory|Oil|Thick", "%T/c.png", "%T/a.jpg"},
       true,
       1,
       {"%T/a.jpg"},
       false,
       {oil},
       "c.png\n",
       "Cannot process these files, they are in the wrong file format:\n\nc.png\n"},
      {"-no-ui: only rejected files",
       {"-no-ui", "-s:factory|Oil|Thick", "%T/c.png"},
       false,
       1,
       {},
       false,
       {},
       "c.png\n",
       "c.png"},
      {"one preset for many files",
       {"-no-ui", "-s:factory|Oil|Thick", "%T/a.jpg", "%T/dir"},
       true,
       0,
       {"%T/a.jpg", "%T/dir/X.JPG", "%T/dir/sub/y.jpeg"},
       false,
       {oil, oil, oil},
       "",
       ""},
      {"two presets for three files",
       {"-s:a|b|c", "-s:d|e|f", "%T/a.jpg", "%T/dir"},
       false,
       2,
       {"%T/a.jpg", "%T/dir/X.JPG", "%T/dir/sub/y.jpeg"},
       true,
       {},
       "",
       "2 presets for 3 files"},
      {"three presets for three files, each its own",
       {"-no-ui", "-s:user|A|1", "%T/a.jpg", "-s:user|B|2", "%T/dir", "-s:FACTORY|C|3"},
       true,
       0,
       {"%T/a.jpg", "%T/dir/X.JPG", "%T/dir/sub/y.jpeg"},
       false,
       {Choice(false, "A", "1"), Choice(false, "B", "2"), Choice(true, "C", "3")},
       "",
       ""},
      {"quotes inside the preset removed",
       {"-no-ui", "-s:\"factory\"|\"Oil\"|\"Thick\"", "%T/a.jpg"},
       true,
       0,
       {"%T/a.jpg"},
       false,
       {oil},
       "",
       ""},
      {"quotes anywhere in a field",
       {"-no-ui", "-s:fac\"tory|O\"il|Thi\"\"ck", "%T/a.jpg"},
       true,
       0,
       {"%T/a.jpg"},
       false,
       {oil},
       "",
       ""},
      {"FACTORY in any case",
       {"-no-ui", "-s:FaCtOrY|Oil|Thick", "%T/a.jpg"},
       true,
       0,
       {"%T/a.jpg"},
       false,
       {oil},
       "",
       ""},
      {"any other kind is a user preset",
       {"-no-ui", "-s:factory2|Oil|Thick", "%T/a.jpg"},
       true,
       0,
       {"%T/a.jpg"},
       false,
       {Choice(false, "Oil", "Thick")},
       "",
       ""},
      {"empty fields count",
       {"-no-ui", "-s:||", "%T/a.jpg"},
       true,
       0,
       {"%T/a.jpg"},
       false,
       {Choice(false, "", "")},
       "",
       ""},
      {"-no-ui without a preset",
       {"-no-ui", "%T/a.jpg"},
       false,
       2,
       {"%T/a.jpg"},
       false,
       {},
       "",
       "\"-no-ui\" needs a preset"},
      {"-no-ui with two fields",
       {"-no-ui", "-s:factory|Oil", "%T/a.jpg"},
       false,
       2,
       {"%T/a.jpg"},
       false,
       {},
       "",
       "\"factory|Oil\" is not of the form"},
      {"-no-ui with four fields",
       {"-no-ui", "-s:factory|Oil|Thick|x", "%T/a.jpg"},
       false,
       2,
       {"%T/a.jpg"},
       false,
       {},
       "",
       "is not of the form"},
      {"-no-ui with one preset and no files renders nothing",
       {"-no-ui", "-s:factory|Oil|Thick"},
       true,
       0,
       {},
       false,
       {},
       "",
       ""},
      {"with a window the preset is not split",
       {"-s:factory|Oil", "%T/a.jpg"},
       true,
       0,
       {"%T/a.jpg"},
       true,
       {},
       "",
       ""},
      {"anything beginning with -no-ui",
       {"-no-ui-please", "-s:factory|Oil|Thick", "%T/a.jpg"},
       true,
       0,
       {"%T/a.jpg"},
       false,
       {oil},
       "",
       ""},
      {"a malformed option ends the parse",
       {"%T/missing.jpg", "-server:", "%T/a.jpg"},
       false,
       2,
       {"%T/missing.jpg"},
       true,
       {},
       "",
       "The option \"-server:\" needs a server name."},
      {"a missing path with a window: cannot run",
       {"%T/a.jpg", "%T/missing.jpg"},
       false,
       2,
       {"%T/a.jpg", "%T/missing.jpg"},
       true,
       {},
       "",
       "There is no file or folder \"%T/missing.jpg\"."},
      {"a missing path under -no-ui keeps its place and preset, failing at render",
       {"%T/a.jpg", "%T/missing.jpg", "-no-ui", "-s:factory|Oil|Thick"},
       true,
       0,
       {"%T/a.jpg", "%T/missing.jpg"},
       false,
       {oil, oil},
       "",
       ""},
  };
  for (const auto& c : cases) {
    const CommandLineParse parse = Parse(c.arguments);
    EXPECT_EQ(parse.start, c.start) << c.what;
    EXPECT_EQ(parse.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(parse.options.files, At(c.files)) << c.what;
    EXPECT_EQ(parse.options.showWindow, c.showWindow) << c.what;
    EXPECT_FALSE(parse.options.serverMode) << c.what;
    EXPECT_EQ(parse.filePresets, c.filePresets) << c.what;
    EXPECT_EQ(parse.rejectedFilesMessage,
              c.rejected.isEmpty() ? QString() : WrongFormatFilesMessage(c.rejected))
        << c.what;
    // Names in the wrong format are told once: in the box when there is a window, on stderr when
    // there is none.
    EXPECT_EQ(parse.MessageBoxText().isEmpty(), !c.showWindow || c.rejected.isEmpty()) << c.what;
    EXPECT_EQ(parse.error.isEmpty(), c.exitCode != 2) << c.what;
    if (c.stderrHas.isEmpty())
      EXPECT_EQ(parse.StderrText().isEmpty(), c.showWindow || c.rejected.isEmpty()) << c.what;
    else
      EXPECT_TRUE(parse.StderrText().contains(At(c.stderrHas)))
          << c.what << ": " << parse.StderrText().toStdString();
  }
}

TEST_F(CommandLineTest, ServerOptionsTable) {
  const struct {
    QStringList arguments;
    bool start;
    QString serverName;
    // 0 stands for no client. The number must be whole, positive and fit an int: "12x", 0, -5 and
    // 99999999999, which is above the 32-bit limit of 2147483647, end in exit code 2 and leave the
    // field at 0.
    int clientProcessId;
  } cases[] = {
      {{"-server:abc", "-clientpid:123"}, true, "abc", 123},
      {{"-clientpid:77"}, true, "", 77},
      {{"-server:abc", "-no-ui"}, true, "abc", 0},  // no preset needed to serve
      {{"-server:"}, false, "", 0},
      {{"-server:abc", "-clientpid:12x"}, false, "abc", 0},
      {{"-clientpid:"}, false, "", 0},
      {{"-clientpid:0"}, false, "", 0},
      {{"-clientpid:-5"}, false, "", 0},
      {{"-clientpid:99999999999"}, false, "", 0},
  };
  for (const auto& c : cases) {
    const QString what = c.arguments.join(' ');
    const CommandLineParse parse = Parse(c.arguments);
    EXPECT_EQ(parse.start, c.start) << what.toStdString();
    EXPECT_EQ(parse.exitCode, c.start ? 0 : 2) << what.toStdString();
    EXPECT_EQ(parse.error.isEmpty(), c.start) << what.toStdString();
    EXPECT_EQ(parse.options.serverName, c.serverName) << what.toStdString();
    EXPECT_EQ(parse.options.clientProcessId, c.clientProcessId) << what.toStdString();
    // Either option alone turns on server mode. It has no window yet is not a command-line render,
    // so -no-ui next to it needs no preset.
    if (c.start) {
      EXPECT_TRUE(parse.options.serverMode) << what.toStdString();
      EXPECT_FALSE(parse.options.showWindow) << what.toStdString();
      EXPECT_FALSE(parse.options.IsCommandLineRender()) << what.toStdString();
    }
  }
}

TEST_F(CommandLineTest, ScanFolderTakesEachFolderOnceAndOnlyJpegFiles) {
  // Two more ways back into dir: a second link, and a link to itself.
  ASSERT_TRUE(QFile::link(Root() + "/dir", Root() + "/dir/sub/again"));
  ASSERT_TRUE(QFile::link(Root() + "/dir/sub", Root() + "/dir/sub/self"));
  // A link leads on only to a folder not visited yet. From dir/sub, the scan lists y.jpeg, follows
  // one link to dir and finds X.JPG, then skips dir/sub because it started there. Paths keep the
  // way by which they were reached, so the same picture appears as dir/sub/loop/X.JPG when the
  // scan starts at the link.
  const struct {
    QString folder;
    QStringList expected;
  } cases[] = {
      {"%T/dir", kDirImages},
      {"%T/dir/sub", {"%T/dir/sub/y.jpeg", "%T/dir/sub/loop/X.JPG"}},
      {"%T/dir/sub/loop", {"%T/dir/sub/loop/X.JPG", "%T/dir/sub/loop/sub/y.jpeg"}},
      {"%T/missing", {}},
      {"%T/a.jpg", {}},
  };
  for (const auto& c : cases) {
    // The entry put in beforehand shows that the scan appends and leaves earlier files alone.
    QStringList files{"before"};
    ScanFolder(files, At(c.folder));
    QStringList got = files.mid(1);
    QStringList expected = At(c.expected);
    // The links in sub may be listed in any order; only one of them leads on.
    if (c.folder == "%T/dir/sub" && got.size() == 2) {
      EXPECT_EQ(got[0], expected[0]);
      EXPECT_TRUE(got[1].endsWith("/X.JPG")) << got[1].toStdString();
    } else {
      EXPECT_EQ(got, expected) << c.folder.toStdString();
    }
    EXPECT_EQ(files.value(0), "before");
  }
}

TEST_F(CommandLineTest, AddFileArgumentKinds) {
  const struct {
    QString path;
    // What is on disk decides before the suffix does: a missing path is kMissing although it ends
    // in .jpg, and a pipe is kOther. Only images and folders add to the list, and a link on the
    // way to a file does not matter.
    FileArgumentKind kind;
    QStringList added;
  } cases[] = {
      {"%T/a.jpg", FileArgumentKind::kImage, {"%T/a.jpg"}},
      {"%T/b.TIF", FileArgumentKind::kImage, {"%T/b.TIF"}},
      {"%T/c.png", FileArgumentKind::kRejected, {}},
      {"%T/dir", FileArgumentKind::kFolder, kDirImages},
      {"%T/fifo", FileArgumentKind::kOther, {}},
      {"%T/nothing.jpg", FileArgumentKind::kMissing, {}},
      {"%T/dir/sub/loop/X.JPG", FileArgumentKind::kImage, {"%T/dir/sub/loop/X.JPG"}},
  };
  for (const auto& c : cases) {
    QStringList files;
    EXPECT_EQ(AddFileArgument(files, At(c.path), SupportedImageFileSuffixes()), c.kind)
        << c.path.toStdString();
    EXPECT_EQ(files, At(c.added)) << c.path.toStdString();
  }
}

TEST_F(CommandLineTest, HelpPrintsTheUsageAndQuits) {
  // The third row would otherwise fail for want of a preset, but help wins even as the last
  // argument and gives exit code 0.
  for (const QStringList& arguments :
       {QStringList{"-h"}, QStringList{"--help"}, QStringList{"-no-ui", "%T/a.jpg", "--help"}}) {
    const CommandLineParse parse = Parse(arguments);
    EXPECT_FALSE(parse.start) << arguments.join(' ').toStdString();
    EXPECT_EQ(parse.exitCode, 0) << arguments.join(' ').toStdString();
    EXPECT_EQ(parse.usage, CommandLineUsage());
    EXPECT_TRUE(parse.StderrText().isEmpty());
  }
  EXPECT_TRUE(CommandLineUsage().contains("-no-ui"));
  // A file may be called so.
  EXPECT_TRUE(Parse({"--", "--help"}).usage.isEmpty());
}

// Names from old archives: Latin-1 bytes that are not UTF-8.
TEST_F(CommandLineTest, NamesThatAreNotUtf8AreKeptByteForByte) {
  // Must come before the first decodeName below, since it changes how names are decoded.
  KeepFileNameBytes();
  const QByteArray latin1("caf\xE9 \xC9t\xE9.jpg");
  const QString name = QFile::decodeName(latin1);
  // The rest of the test depends on this round trip: a name that lost bytes in decoding could no
  // longer open its file.
  ASSERT_EQ(QFile::encodeName(name), latin1);
  // For messages, each byte that is not part of valid UTF-8 is written as \x and two hex digits.
  EXPECT_EQ(EscapedFileName(name), "caf\\xE9 \\xC9t\\xE9.jpg");
  // Valid UTF-8 stays as it is, and so does every other byte string.
  EXPECT_EQ(QFile::decodeName("Caf\xC3\xA9.jpg"), QString::fromUtf8("Caf\xC3\xA9.jpg"));
  for (const QByteArray& bytes : {QByteArray("\xED\xA0\x80"), QByteArray("\xC0\xAF\xFF\x80"),
                                  QByteArray("\xF4\x90\x80\x80x"), QByteArray("\xE2\x82")})
    EXPECT_EQ(QFile::encodeName(QFile::decodeName(bytes)), bytes) << bytes.toHex().constData();

  ASSERT_TRUE(QDir(Root()).mkpath("old"));
  const QByteArray inFolder = QFile::encodeName(Root()) + "/old/" + latin1;
  QFile out(QFile::decodeName(inFolder));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.close();
  const QByteArray pipe = QFile::encodeName(Root()) + "/old/pipe\xE9.jpg";
  ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
  const QString onCommandLine = QFile::decodeName(QFile::encodeName(Root()) + "/a\xE9.jpg");
  QFile named(onCommandLine);
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.close();

  const CommandLineParse parse =
      Parse({"-no-ui", "-s:factory|Oil|Thick", onCommandLine, "%T/old"});
  EXPECT_TRUE(parse.start);
  // The pipe found while expanding the folder raises the code to 1, while the two ordinary files
  // still let the run start.
  EXPECT_EQ(parse.exitCode, 1);
  ASSERT_EQ(parse.options.files.size(), 2);
  EXPECT_EQ(QFile::encodeName(parse.options.files[0]), QFile::encodeName(onCommandLine));
  EXPECT_EQ(QFile::encodeName(parse.options.files[1]), inFolder);
  EXPECT_TRUE(parse.StderrText().contains(At("%T/old/pipe\\xE9.jpg")))
      << parse.StderrText().toStdString();
}

TEST(FileIndexForImagePath, FirstEqualPathAfterSlashes) {
  // Backslashes in the list are turned into slashes before comparing, but those in imagePath are
  // not. "a/b.jpg" therefore matches entry 0, the first of two equal entries, and the form with a
  // backslash matches nothing.
  const QStringList files{"a\\b.jpg", "c.jpg", "a/b.jpg", "c.jpg"};
  const struct {
    QString imagePath;
    int index;
  } cases[] = {{"a/b.jpg", 0}, {"c.jpg", 1}, {"a\\b.jpg", -1}, {"d.jpg", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(FileIndexForImagePath(files, c.imagePath), c.index) << c.imagePath.toStdString();
}

TEST(CommandLineRunExitCode, RaisedByAFailedImage) {
  CommandLineParse clean;
  CommandLineParse rejected;
  rejected.exitCode = kExitCodeImageFailed;
  // A failed image raises a clean 0 to 1 and leaves 1 as it is; a run without failures keeps the
  // code from parsing.
  const struct {
    const CommandLineParse& parse;
    bool everyImageRendered;
    int exitCode;
  } cases[] = {
      {clean, true, 0},
      {clean, false, 1},
      {rejected, true, 1},
      {rejected, false, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommandLineRunExitCode(c.parse, c.everyImageRendered), c.exitCode);
}

// Presets by (factory, category, name); loading merges like the real filter.
class FakeFilter : public IGeneralFilter {
 public:
  QMap<std::tuple<bool, QString, QString>, ParameterMap> presets;
  ParameterMap current;
  int loadsByName = 0;

  KWResult LoadSetting(const ParameterMap& params) override {
    // Keys missing from params keep their old value, so one preset shows through the next unless
    // the caller loads the base again in between.
    for (auto it = params.begin(); it != params.end(); ++it) current.insert(it.key(), it.value());
    return KWResult::kDone;
  }
  KWResult LoadSettingByName(bool factory, const QString& category, const QString& name) override {
    // Counted before the lookup, so failed loads are included.
    ++loadsByName;
    const auto found = presets.find(std::make_tuple(factory, category, name));
    if (found == presets.end()) return KWResult::kFailed;
    return LoadSetting(*found);
  }
  KWResult GetPresetParameters(ParameterMap* out) override {
    *out = current;
    return KWResult::kDone;
  }
  KWResult ReadSettingFromText(ParameterMap*, const QString&) override { return KWResult::kFailed; }
  QString GetFilterTitle() override { return {}; }
  QString GetSettingsRecordTitle() override { return {}; }
  QString GetCurrentSettingDisplayName() override { return {}; }
  QString GetDataFolder() override { return {}; }
  QString GetUserDataFolder() override { return {}; }
  bool IsFlag1() override { return false; }
  bool IsFlag5() override { return false; }
  bool IsFlag6() override { return false; }
  bool IsFlag7() override { return false; }
  std::pair<int, int> GetSizePair() override { return {}; }
  bool IsFlag3() override { return false; }
  bool IsFlag2() override { return false; }
  int GetNewLayerMode() override { return 0; }
};

TEST(LoadFilePresetParameters, EachFileItsOwnPresetOverTheBase) {
  // A preset changes only the keys it holds: A sets 1 to 11 and B sets 2 to 22. For the files A,
  // B, A, the middle one must get 10 for key 1 again; without the base in between it would keep
  // 11.
  const ParameterMap base{{1, 10}, {2, 20}, {3, 30}};
  const PresetChoice a = Choice(true, "Oil", "A");
  const PresetChoice b = Choice(false, "Mine", "B");
  const PresetChoice missing = Choice(false, "Oil", "A");  // A is a factory preset only
  const PresetChoice wide = Choice(false, "Mine", "Wide");
  const PresetChoice placeholder = Choice(false, "Mine", "Placeholder");
  // No program key has this code.
  constexpr int kRangedKey = 0x7E7E7E01;
  const struct {
    const char* what;
    QList<PresetChoice> filePresets;
    bool loaded;
    // Empty on failure, even for files whose preset was read before the failing one.
    QList<ParameterMap> perFile;
    // Counts distinct presets, not files: A, B, A expects 2 loads, so the repeated preset is
    // reused.
    int loadsByName;
    QString errorHas;
  } cases[] = {
      {"one preset for every file",
       {a, a, a},
       true,
       {{{1, 11}, {2, 20}, {3, 30}}, {{1, 11}, {2, 20}, {3, 30}}, {{1, 11}, {2, 20}, {3, 30}}},
       1,
       ""},
      {"A's value does not reach B's file",
       {a, b, a},
       true,
       {{{1, 11}, {2, 20}, {3, 30}}, {{1, 10}, {2, 22}, {3, 30}}, {{1, 11}, {2, 20}, {3, 30}}},
       2,
       ""},
      {"no files", {}, true, {}, 0, ""},
      {"a preset that cannot be read",
       {a, missing},
       false,
       {},
       2,
       "Cannot read the user preset \"A\" of the category \"Oil\""},
      {"a value outside its control's range names the preset, the parameter and the value",
       {a, wide},
       false,
       {},
       2,
       "The user preset \"Wide\" of the category \"Mine\" sets \"Test Spread\" to 250, "
       "outside its range 0 to 100."},
      {"the key's own default counts as in range",
       {placeholder},
       true,
       {{{1, 10}, {2, 20}, {3, 30}, {kRangedKey, -20}}},
       1,
       ""},
  };
  FilterParameterTable& table = FilterParameterTable::Instance();
  // The table outlives the test, so a repeated run in the same process finds the key already
  // there.
  if (!table.Contains(kRangedKey))
    table.AddParameter(kRangedKey, kParameterTypeInt, -20, "Test Spread", 0, true);
  // The default of -20 lies outside this range. Placeholder may still set it, because a value
  // equal to the default passes, while the 250 in Wide is refused.
  table.SetParameterRange(kRangedKey, 0, 100);
  for (const auto& c : cases) {
    // A new filter for each row starts the load count at zero and lets no values carry over from
    // the row before.
    FakeFilter filter;
    filter.presets.insert(std::make_tuple(false, QString("Mine"), QString("Wide")),
                          {{kRangedKey, 250}});
    filter.presets.insert(std::make_tuple(false, QString("Mine"), QString("Placeholder")),
                          {{kRangedKey, -20}});
    filter.current = base;
    filter.presets.insert(std::make_tuple(true, QString("Oil"), QString("A")), {{1, 11}});
    filter.presets.insert(std::make_tuple(false, QString("Mine"), QString("B")), {{2, 22}});
    // Filled beforehand to prove that old content is dropped, also with no files and on failure.
    QList<ParameterMap> perFile{{{9, 9}}};
    QString error;
    EXPECT_EQ(LoadFilePresetParameters(filter, base, c.filePresets, &perFile, &error), c.loaded)
        << c.what;
    EXPECT_EQ(perFile, c.perFile) << c.what;
    EXPECT_EQ(filter.loadsByName, c.loadsByName) << c.what;
    // An empty errorHas matches any text, so for rows that load it is the next check that demands
    // an empty error.
    EXPECT_TRUE(error.contains(c.errorHas)) << c.what << ": " << error.toStdString();
    EXPECT_EQ(error.isEmpty(), c.loaded) << c.what;
  }
}

}  // namespace
