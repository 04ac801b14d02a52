/*
 * Checks how a user folder path is cut at the maker's name and how the folder's contents are
 * planned, copied and moved, using real files under a temporary root. CollectUserFolderContents
 * fills a list of target folders and a list of source files, and CopyUserFolderContents takes
 * both, makes the folders and then copies the files. MoveUserFolder first asks whether to copy at
 * all. Questions go to scripted prompts, which use up the queued answers in order and record each
 * call, so answers have to be queued before the call under test.
 */
#include "ui/preferences/user_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "params/data_folders.h"
#include "process/child_process.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "widgets/widget_test_app.h"

namespace {

// The cut ignores case, accepts both kinds of slash and keeps the separator before the removed
// component: "/home/u/velquor" gives "/home/u/". With nothing before the component the result is
// empty.
struct CutCase {
  const char* chosen;
  const char* expected;
};

class CutAtMakerComponentTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtMakerComponentTest, CutsOnlyAtWholeComponents) {
  const CutCase& c = GetParam();
  EXPECT_EQ(CutAtMakerComponent(QString::fromUtf8(c.chosen), QStringLiteral("Velquor")),
            QString::fromUtf8(c.expected));
}

// The part that is kept is not normalised: "/data//Velquor" gives "/data//" with both slashes.
INSTANTIATE_TEST_SUITE_P(
    Paths, CutAtMakerComponentTest,
    ::testing::Values(CutCase{"/home/u/Velquor/Daubery 4", "/home/u/"},
                      CutCase{"/home/u/velquor", "/home/u/"},
                      CutCase{"/home/u/VELQUOR/", "/home/u/"},
                      // The last whole component wins.
                      CutCase{"/a/Velquor/b/Velquor/c", "/a/Velquor/b/"},
                      // A name that only contains the maker's stays.
                      CutCase{"/home/u/velquorfan/sync", "/home/u/velquorfan/sync"},
                      CutCase{"/home/u/velquorfan/Velquor", "/home/u/velquorfan/"},
                      CutCase{"/home/u/myVelquor", "/home/u/myVelquor"},
                      CutCase{"Velquor", ""},
                      CutCase{"C:\\Users\\u\\Velquor\\x", "C:\\Users\\u\\"},
                      CutCase{"/data//Velquor", "/data//"},
                      CutCase{"", ""}));

// Files and folders under a temporary root, named by relative paths.
class FolderFixture : public ::testing::Test {
 protected:
  // Runs once per suite, before any fixture object and its prompts_ member exist.
  static void SetUpTestSuite() { WidgetTestApp(); }

  QString Path(const QString& relative) const { return root_.filePath(relative); }
  // Makes the parent folders as needed. A failed ASSERT only returns from this helper, so the
  // calling test is marked as failed but goes on.
  void Write(const QString& relative, const QByteArray& bytes) {
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
  }
  // The "<missing>" marker keeps a file that cannot be opened apart from an empty one.
  QByteArray Read(const QString& relative) const {
    QFile file(Path(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  bool Exists(const QString& relative) const { return QFileInfo::exists(Path(relative)); }

  // The relative names of the plan's files, in order.
  QStringList PlanFiles(const QFileInfoList& files, const QString& base) const {
    QStringList names;
    for (const QFileInfo& file : files) names << QDir(Path(base)).relativeFilePath(file.filePath());
    return names;
  }

  // Plans and copies in one go. The result is false when the folders cannot be made; files that
  // fail to copy still give true.
  bool Copy(const QString& from, const QString& to) {
    QStringList folders;
    QFileInfoList files;
    CollectUserFolderContents(Path(from), Path(to), folders, files);
    return CopyUserFolderContents(Path(from), Path(to), folders, files);
  }

  QTemporaryDir root_;
  ScriptedPrompts prompts_;
};

using CollectUserFolderTest = FolderFixture;

// Only the exact name "reports" is left out, so "Reports" is copied. The test writes both into one
// folder and therefore needs a file system that tells case apart.
TEST_F(CollectUserFolderTest, SkipsReportsAtAnyDepthHiddenEntriesAndLinkedFolders) {
  Write("old/a.xml", "a");
  Write("old/reports/r.txt", "r");
  Write("old/Reports/R.txt", "R");
  Write("old/Oil/reports/deep.txt", "d");
  Write("old/Oil/x.xml", "x");
  Write("old/.hidden", "h");
  // The file's own name is not hidden: it is left out because its folder is.
  Write("old/.cache/c.xml", "c");
  Write("elsewhere/e.xml", "e");
  ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("old/linked")));

  QStringList folders;
  QFileInfoList files;
  CollectUserFolderContents(Path("old"), Path("new"), folders, files);

  QStringList names = PlanFiles(files, "old");
  // Sorted because the listing order is not part of what is tested here. Capitals sort before
  // small letters, which puts "a.xml" last.
  names.sort();
  EXPECT_EQ(names, QStringList({"Oil/x.xml", "Reports/R.txt", "a.xml"}));
  QStringList made = folders;
  made.sort();
  // The folders are named by their place in the target, while the files are entries of the source.
  // Skipped folders are not planned either.
  EXPECT_EQ(made, QStringList({Path("new"), Path("new/Oil"), Path("new/Reports")}));
  EXPECT_EQ(folders.first(), Path("new"));  // parents before children
}

// Not even the target root is planned, so a copy made from this plan has no folder to create.
TEST_F(CollectUserFolderTest, AMissingSourceGivesAnEmptyPlan) {
  QStringList folders;
  QFileInfoList files;
  CollectUserFolderContents(Path("none"), Path("new"), folders, files);
  EXPECT_TRUE(folders.isEmpty());
  EXPECT_TRUE(files.isEmpty());
}

// Sees whether every folder of the plan exists when the first question comes.
class FolderWatchingPrompts : public ScriptedPrompts {
 public:
  QStringList watched;
  // Starts as false, so the test also fails if no question is asked at all.
  bool allExisted = false;
  int ShowChoice(const ChoiceRequest& request) override {
    // No call is recorded yet, so this is the first question. The check has to come before the
    // base class records and answers it.
    if (Calls().isEmpty()) {
      allExisted = true;
      for (const QString& folder : watched) allExisted = allExisted && QFileInfo(folder).isDir();
    }
    return ScriptedPrompts::ShowChoice(request);
  }
};

TEST_F(CollectUserFolderTest, EveryFolderExistsBeforeTheFirstFileIsCopied) {
  // Created after the fixture's prompts_, this is the object that gets the questions, so the
  // answer is queued here and not there.
  FolderWatchingPrompts watcher;
  Write("old/a.xml", "a");
  Write("old/Oil/Bold/b.xml", "b");
  Write("old/Pencil/p.xml", "p");
  // An existing target file is what brings up the question at which the folders are looked at.
  Write("new/a.xml", "old a");
  watcher.watched = QStringList{Path("new/Oil/Bold"), Path("new/Pencil")};
  watcher.AnswerChoice(2);  // Replace
  QStringList folders;
  QFileInfoList files;
  CollectUserFolderContents(Path("old"), Path("new"), folders, files);
  // The top file first, so the question comes before the nested copies.
  ASSERT_EQ(files.first().fileName(), "a.xml");
  EXPECT_TRUE(CopyUserFolderContents(Path("old"), Path("new"), folders, files));
  EXPECT_TRUE(watcher.allExisted);
  EXPECT_EQ(Read("new/Oil/Bold/b.xml"), "b");
  EXPECT_EQ(Read("new/a.xml"), "a");
}

// Answers by index: 0 Stop, 1 Skip, 2 Replace, 3 Replace All.
struct QuestionCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  // Used up in order, one for each question asked; a file that brings up no question takes none.
  std::vector<int> answers;
  // What the target holds afterwards for z.xml, y.xml, Fav.dat and manifest.xml.
  const char* z;
  const char* y;
  const char* fav;
  const char* manifest;
  int questions;
  bool stopped;  // the file after them all is not copied
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one from FolderFixture.
class CopyQuestionTest : public FolderFixture, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(CopyQuestionTest, AsksAsTheAnswersSay) {
  const QuestionCase& c = GetParam();
  for (const char* name : {"y.xml", "z.xml", "Fav.dat", "manifest.xml"}) {
    // Each file holds its own name after "new" or "old", so the bytes in the target tell which
    // side won.
    Write(QStringLiteral("old/") + name, QByteArray("new ") + name);
    Write(QStringLiteral("new/") + name, QByteArray("old ") + name);
  }
  // It has no counterpart in the target, so it is copied without a question unless an earlier
  // answer stopped the copy.
  Write("old/fresh.xml", "fresh");
  for (int answer : c.answers) prompts_.AnswerChoice(answer);

  // A fixed order, so the table can name what comes after what.
  QFileInfoList files;
  for (const char* name : {"z.xml", "y.xml", "Fav.dat", "manifest.xml", "fresh.xml"})
    files << QFileInfo(Path(QStringLiteral("old/") + name));
  // The folder list may be empty because "new" already exists. The result is true even when the
  // user stops the copy.
  EXPECT_TRUE(CopyUserFolderContents(Path("old"), Path("new"), {}, files));

  EXPECT_EQ(Read("new/z.xml"), c.z);
  EXPECT_EQ(Read("new/y.xml"), c.y);
  EXPECT_EQ(Read("new/Fav.dat"), c.fav);
  EXPECT_EQ(Read("new/manifest.xml"), c.manifest);
  ASSERT_EQ(prompts_.Calls().size(), c.questions);
  for (const PromptRecord& call : prompts_.Calls()) {
    ASSERT_EQ(call.choice.buttons.size(), 4);
    EXPECT_EQ(call.choice.buttons[0].text, "Stop");
    EXPECT_EQ(call.choice.buttons[3].text, "Replace All");
    EXPECT_EQ(call.choice.title, "Daubery");
  }
  if (c.questions >= 1) {
    EXPECT_EQ(prompts_.Calls()[0].choice.text,
              "A file named \"z.xml\" already exists. Do you want to replace it?");
  }
  EXPECT_EQ(Exists("new/fresh.xml"), !c.stopped);
}

// Each row follows the file order z, y, Fav, manifest, fresh. In "ReplaceAll" the answers are 3
// and 1: z is asked about and replaced, y is replaced without a question, Fav is asked about and
// skipped, and manifest is replaced silently, which makes two questions. In
// "StopKeepsWhatWasCopied" they are 2 and 0: z is replaced, the stop comes at y, and nothing from
// there on is touched.
INSTANTIATE_TEST_SUITE_P(
    Answers, CopyQuestionTest,
    ::testing::Values(
        // The favourites file is asked about even after Replace All; the
        // manifest never.
        QuestionCase{"ReplaceAll", {3, 1}, "new z.xml", "new y.xml", "old Fav.dat",
                     "new manifest.xml", 2, false},
        QuestionCase{"ReplaceAllThenFavourites", {3, 2}, "new z.xml", "new y.xml",
                     "new Fav.dat", "new manifest.xml", 2, false},
        QuestionCase{"SkipReplaceSkip", {1, 2, 1}, "old z.xml", "new y.xml", "old Fav.dat",
                     "new manifest.xml", 3, false},
        QuestionCase{"StopKeepsWhatWasCopied", {2, 0}, "new z.xml", "old y.xml",
                     "old Fav.dat", "old manifest.xml", 2, true},
        // An unanswered box counts as closed: Stop.
        QuestionCase{"Closed", {}, "old z.xml", "old y.xml", "old Fav.dat",
                     "old manifest.xml", 1, true}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.name; });

// The hard link makes other.dat and new/Fav.dat two names for the same bytes. After the copy only
// Fav.dat may have changed, which shows that the name now belongs to a different file.
TEST_F(CollectUserFolderTest, AReplacedFileIsANewFileNotOneRewrittenInPlace) {
  Write("old/Fav.dat", "new favourites");
  Write("new/Fav.dat", "old favourites");
  // A second name for the old target: writing in place would change it too.
  ASSERT_EQ(::link(QFile::encodeName(Path("new/Fav.dat")).constData(),
                   QFile::encodeName(Path("other.dat")).constData()),
            0);
  prompts_.AnswerChoice(2);
  EXPECT_TRUE(Copy("old", "new"));
  EXPECT_EQ(Read("new/Fav.dat"), "new favourites");
  EXPECT_EQ(Read("other.dat"), "old favourites");
  // Hidden files are listed too, so a leftover with a leading dot would also be found.
  QStringList left = QDir(Path("new")).entryList(QDir::Files | QDir::Hidden);
  EXPECT_EQ(left, QStringList({"Fav.dat"}));  // no temporary file left
}

TEST_F(CollectUserFolderTest, FilesThatCannotBeCopiedAreListedInOneWarning) {
  Write("old/a.xml", "a");
  Write("old/b.xml", "b");
  Write("old/c.xml", "c");
  // A folder where the file should go: no copy can replace it.
  ASSERT_TRUE(QDir().mkpath(Path("new/a.xml")));
  ASSERT_TRUE(QDir().mkpath(Path("new/c.xml")));
  // One answer is enough: the first of a.xml and c.xml to come up is asked about, and the other
  // falls under Replace All. The second recorded call is the warning.
  prompts_.AnswerChoice(3);  // Replace All
  EXPECT_TRUE(Copy("old", "new"));
  EXPECT_EQ(Read("new/b.xml"), "b");
  ASSERT_EQ(prompts_.Calls().size(), 2);
  const ChoiceRequest& warning = prompts_.Calls().back().choice;
  EXPECT_EQ(warning.icon, QMessageBox::Warning);
  // Plain text keeps characters such as "<" in a path from being read as markup.
  EXPECT_EQ(warning.textFormat, Qt::PlainText);
  // The warning names the source files, not the places they should have gone to.
  EXPECT_TRUE(warning.text.contains(Path("old/a.xml"))) << qPrintable(warning.text);
  EXPECT_TRUE(warning.text.contains(Path("old/c.xml")));
  EXPECT_FALSE(warning.text.contains(Path("old/b.xml")));
  ASSERT_EQ(warning.buttons.size(), 1);
  EXPECT_EQ(warning.buttons[0].text, "Close");
}

TEST_F(CollectUserFolderTest, AFolderThatCannotBeMadeStopsBeforeAnyCopy) {
  Write("old/a.xml", "a");
  Write("old/Oil/b.xml", "b");
  // A path below a regular file cannot be created by any user, so this fails without depending on
  // permissions.
  Write("blocker", "a file where a folder should be");
  EXPECT_FALSE(Copy("old", "blocker/new"));
  EXPECT_FALSE(Exists("blocker/new"));
  ASSERT_EQ(prompts_.Calls().size(), 1);
  EXPECT_EQ(prompts_.Calls()[0].choice.text,
            "Unable to create subfolders. No files copied. Reverting to original user folder "
            "location. Make sure you have permission to write to '" +
                Path("blocker/new") + "'.");
}

// The move from the stored user folder to the chosen one.
class MoveUserFolderTest : public FolderFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.IsValid()); }
  QString Product(const QString& userFolder) const {
    return userFolder + "/" + ProductFolderName();
  }
  SettingsSandbox sandbox_;
};

TEST_F(MoveUserFolderTest, CancelAndNoCopyCreateNothing) {
  Write("u/Velquor/Daubery 4/a.xml", "a");
  const QString stored = Path("u");
  // The answers are button indexes: 0 Cancel, 1 No Copy, 2 Copy.
  prompts_.AnswerChoice(0);
  EXPECT_EQ(MoveUserFolder(stored, Path("v")), UserFolderMove::kCancelled);
  prompts_.AnswerChoice(1);
  // No Copy still counts as moved: the new location is accepted, but no folder is made there.
  EXPECT_EQ(MoveUserFolder(stored, Path("v")), UserFolderMove::kMoved);
  EXPECT_FALSE(Exists("v"));
  ASSERT_EQ(prompts_.Calls().size(), 2);
  const ChoiceRequest& question = prompts_.Calls()[0].choice;
  EXPECT_EQ(question.text, "User folder location changed. Copy contents to new location?");
  EXPECT_EQ(question.icon, QMessageBox::Question);
  ASSERT_EQ(question.buttons.size(), 3);
  EXPECT_EQ(question.buttons[0].text, "Cancel");
  EXPECT_EQ(question.buttons[1].text, "No Copy");
  EXPECT_EQ(question.buttons[2].text, "Copy");
  EXPECT_FALSE(question.buttonStyleSheet.isEmpty());
  // The same text asks nothing.
  EXPECT_EQ(MoveUserFolder(stored, stored), UserFolderMove::kUnchanged);
  EXPECT_EQ(prompts_.Calls().size(), 2);
}

// The product folder keeps its place below the new location, and reports stay behind as in any
// planned copy. Both are read again in the old location, because a move does not delete the
// source.
TEST_F(MoveUserFolderTest, CopyBringsTheProductFolderOverAndLeavesTheOldOne) {
  Write("u/Velquor/Daubery 4/Fav.dat", "f");
  Write("u/Velquor/Daubery 4/Daubery/Oil/o.xml", "o");
  Write("u/Velquor/Daubery 4/reports/1.txt", "r");
  prompts_.AnswerChoice(2);
  EXPECT_EQ(MoveUserFolder(Path("u"), Path("v")), UserFolderMove::kMoved);
  EXPECT_EQ(Read("v/Velquor/Daubery 4/Fav.dat"), "f");
  EXPECT_EQ(Read("v/Velquor/Daubery 4/Daubery/Oil/o.xml"), "o");
  EXPECT_FALSE(Exists("v/Velquor/Daubery 4/reports"));
  EXPECT_EQ(Read("u/Velquor/Daubery 4/Daubery/Oil/o.xml"), "o");
  EXPECT_EQ(Read("u/Velquor/Daubery 4/reports/1.txt"), "r");
}

// The spellings differ from the stored path as text, so the copy question is asked and the result
// is kMoved. They all lead to the same directory, though, where copying a file onto itself could
// destroy it.
TEST_F(MoveUserFolderTest, TheSameFolderUnderAnotherSpellingKeepsEveryByte) {
  Write("u/Velquor/Daubery 4/Fav.dat", "favourites");
  Write("u/Velquor/Daubery 4/manifest.xml", "manifest");
  Write("u/Velquor/Daubery 4/Daubery/Oil/o.xml", "o");
  ASSERT_TRUE(QFile::link(Path("u"), Path("link")));
  for (const QString& spelling : {Path("u/"), Path("u//"), Path("link")}) {
    SCOPED_TRACE(qPrintable(spelling));
    prompts_.AnswerChoice(2);  // Copy
    EXPECT_EQ(MoveUserFolder(Path("u"), spelling), UserFolderMove::kMoved);
    EXPECT_EQ(Read("u/Velquor/Daubery 4/Fav.dat"), "favourites");
    EXPECT_EQ(Read("u/Velquor/Daubery 4/manifest.xml"), "manifest");
    EXPECT_EQ(Read("u/Velquor/Daubery 4/Daubery/Oil/o.xml"), "o");
    // Just Fav.dat and manifest.xml: a temporary file left behind, hidden or not, would raise the
    // count.
    EXPECT_EQ(QDir(Path("u/Velquor/Daubery 4")).entryList(QDir::Files | QDir::Hidden).size(), 2);
  }
  // Only the copy questions: no file is asked about replacing itself.
  EXPECT_EQ(prompts_.Calls().size(), 3);
}

TEST_F(MoveUserFolderTest, AnUnwritableTargetWarnsAndKeepsTheOldFolder) {
  Write("u/Velquor/Daubery 4/a.xml", "a");
  ASSERT_TRUE(QDir().mkpath(Path("locked")));
  // A temporary directory is open only to its owner by default, so the unprivileged user could not
  // even reach the paths below it.
  ASSERT_EQ(::chmod(QFile::encodeName(root_.path()).constData(), 0755), 0);
  // Read and enter, but no write: creating "v" in here has to fail.
  ASSERT_EQ(::chmod(QFile::encodeName(Path("locked")).constData(), 0555), 0);
  const QString stored = Path("u");
  const QString chosen = Path("locked/v");
  // Root ignores permission bits, so the move runs in a child process that gives up root first.
  // What the child changes in memory is lost to the test, so it reports its outcome as a string.
  const QString result = InChildProcess(DropRootToUnprivilegedUser, [&] {
    // The child needs prompts of its own, because their record has to be read before it ends.
    ScriptedPrompts prompts;
    prompts.AnswerChoice(2);  // Copy
    const UserFolderMove move = MoveUserFolder(stored, chosen);
    QString seen = move == UserFolderMove::kNotMoved ? "not moved" : "other";
    for (const PromptRecord& call : prompts.Calls())
      if (call.choice.text.startsWith("Unable to create subfolders")) seen += "; warned";
    return seen;
  });
  EXPECT_EQ(result, "not moved; warned");
  EXPECT_FALSE(Exists("locked/v"));
}

}  // namespace
