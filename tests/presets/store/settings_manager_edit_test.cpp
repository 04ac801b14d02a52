// The browser's operations on one preset: save as, edit, export, delete and
// the favourite mark, with their questions, failure messages and counters.
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>

#include "params/settings_keys.h"
#include "presets/store/preset_saving_fixture.h"

namespace {

using namespace Code;

// Runs the manager's save as, edit, export, delete and favourite operations on presets in a
// sandbox user folder, with scripted answers standing in for the user. A test queues the answers
// of the details dialog and of the prompts first, then calls the manager, because the calls ask
// while they run. The outcome is then read from places that must agree: the files on disk, the
// catalogue entries, the recorded scene calls, the prompts shown and the usage counters. A key is
// "<" followed by the path below the user folder, so key.mid(1) appended to that folder gives the
// file. Tests that loop over cases reset the sandbox where a case needs a fresh start.
const QString kReplaceText =
    " '%1' already exists. Would you like to replace it? This operation cannot be undone";
// The %1 takes the preset's name, as in the replace question, while the failure text below takes
// the full file path.
const QString kDeleteText =
    "Are you sure you want to delete '%1'? This operation cannot be undone.";
// Kept with its %1 open, because the case tables are built before the path of the sandbox folder
// is put in.
const QString kNotDeletedText =
    "The file '%1' could not be deleted.\n Please make sure it is writable and that is not "
    "opened by another process.";

class PresetEditingTest : public PresetSavingTest {
 protected:
  // Registers under the category "Default" with both flags false, where the user presets in these
  // tests have the first flag true. That is what makes edit and delete refuse this entry.
  QString FactoryDefaultKey() {
    return manager_->RegisterEntry("Default", "Factory Default", "/Default__Factory Default.f1s",
                                   "", false, false, FiOP);
  }
  // Drops the keys and arguments, for tests that ask whether a kind of call happened at all and
  // not with what values.
  QStringList SceneMethods() const {
    QStringList methods;
    for (const SceneCall& call : scene_->Calls()) methods << call.method;
    return methods;
  }
};

// Saving a copy of the factory default must not propose its own name: the dialog starts with "New
// Preset" and keeps the category "Default". The dialog returns only texts, so the Paint folder in
// the expected key does not come from it.
TEST_F(PresetEditingTest, SaveAsOfTheFactoryDefaultMakesTheCurrentUserPresetQuietly) {
  // Registered before the save, as SaveSettingAs finds its source by key.
  const QString factory = FactoryDefaultKey();
  int loaded = 0;
  QObject::connect(&General(), &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });
  details_->AcceptNew("Mine", "Cat", "Mine's");
  manager_->SaveSettingAs(factory);

  ASSERT_EQ(details_->Runs().size(), 1);
  EXPECT_EQ(details_->Runs()[0].request.name, "New Preset");
  EXPECT_EQ(details_->Runs()[0].request.category, "Default");
  EXPECT_TRUE(details_->Runs()[0].request.title.isEmpty());
  // Category "Cat" and name "Mine" are joined by two underscores, giving Cat__Mine.f1s in the
  // Paint folder.
  const QString key = "</Paint/Cat__Mine.f1s";
  ASSERT_TRUE(manager_->Entry(key)) << manager_->Catalogue().keys().join(",").toStdString();
  EXPECT_TRUE(manager_->Entry(key)->user);
  EXPECT_TRUE(QFileInfo(userFolder_ + key.mid(1)).isFile());
  EXPECT_TRUE(manager_->Entry(factory));  // the source stays
  // Loaded without an announcement, selected, and the user presets shown.
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(General().CurrentParameters().value(SEna).toString(), "Mine");
  EXPECT_TRUE(GetBoolParameter(General().CurrentParameters(), SEus));
  // Only the last three calls are compared, so calls that add the entry earlier may change freely.
  // The thumbnail is refreshed before the selection here; an accepted SaveCurrent is expected to
  // do these two in the opposite order.
  EXPECT_EQ(scene_->CallTexts().mid(scene_->Calls().size() - 3),
            (QStringList{"RefreshThumbnail " + key, "SelectSetting " + key, "showUser"}));
  EXPECT_TRUE(prompts_->Calls().isEmpty());
}

// With name and category unchanged the target is the preset's own file. It exists, yet no replace
// question may appear, and the entry keeps its key, so the scene gets no RemoveSetting.
TEST_F(PresetEditingTest, EditingOnlyTheDescriptionRewritesInPlace) {
  const QString key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "old");
  details_->AcceptExisting("Mine", "Cat", "new words");
  manager_->EditSetting(key);

  EXPECT_TRUE(prompts_->Calls().isEmpty());
  EXPECT_EQ(manager_->Catalogue().keys(), QStringList{key});
  EXPECT_EQ(manager_->Entry(key)->description, "new words");
  // The file is read back as well, since an entry updated only in memory would pass the catalogue
  // check above.
  ParameterMap written;
  ASSERT_TRUE(ReadPresetFile(userFolder_ + "/Paint/Cat__Mine.f1s", written));
  EXPECT_EQ(written.value(SEde).toString(), "new words");
  EXPECT_FALSE(SceneMethods().contains("RemoveSetting"));
  EXPECT_TRUE(SceneMethods().contains("SelectSetting"));
  // The dialog must have been opened with the old description, otherwise accepting it unchanged
  // would wipe the text.
  EXPECT_EQ(details_->Runs()[0].request.description, "old");
}

// Renaming A to B gives the path of the existing B. No must leave both files and both entries; Yes
// must leave one file under B's name holding A's texts, and one entry under B's key.
TEST_F(PresetEditingTest, RenamingOntoAnotherPresetAsksAndYesLeavesOneEntry) {
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    // Both answers need the same two presets at the start, and the Yes pass would otherwise find
    // the records of the No pass.
    SandboxReset();
    const QString edited = AddUserPreset("/Paint/Cat__A.f1s", "Cat", "A", "from A");
    const QString other = AddUserPreset("/Paint/Cat__B.f1s", "Cat", "B", "from B");
    // Whole file contents are compared, so a rewrite with the same texts but other bytes would
    // also count as a change.
    const QByteArray otherBefore = Bytes(userFolder_ + "/Paint/Cat__B.f1s");
    details_->AcceptExisting("B", "Cat", "from A");
    prompts_->AnswerMessage(answer);
    manager_->EditSetting(edited);

    ASSERT_EQ(MessageTexts(), QStringList{kReplaceText.arg("B")});
    if (answer == QMessageBox::No) {
      EXPECT_EQ(Bytes(userFolder_ + "/Paint/Cat__B.f1s"), otherBefore);
      EXPECT_TRUE(QFileInfo::exists(userFolder_ + "/Paint/Cat__A.f1s"));
      EXPECT_EQ(manager_->Catalogue().size(), 2);
      // No scene call at all: refusing the replacement must not even refresh the edited preset.
      EXPECT_TRUE(scene_->Calls().isEmpty());
    } else {
      EXPECT_FALSE(QFileInfo::exists(userFolder_ + "/Paint/Cat__A.f1s"));
      ParameterMap written;
      ASSERT_TRUE(ReadPresetFile(userFolder_ + "/Paint/Cat__B.f1s", written));
      EXPECT_EQ(written.value(SEde).toString(), "from A");
      EXPECT_EQ(manager_->Catalogue().keys(), QStringList{other});
      EXPECT_EQ(manager_->Entry(other)->description, "from A");
      // The flag is false when an entry goes because another one takes its place; the delete tests
      // expect true for the same call.
      EXPECT_TRUE(scene_->CallTexts().contains("RemoveSetting " + edited + " false"));
    }
  }
}

// Pins the order of a rename: write the new file, then remove the old one, then drop the old
// entry. If the removal fails, both files and both entries remain and the user is told, so no file
// ends up without an entry.
TEST_F(PresetEditingTest, TheNewFileComesFirstAndAnOldFileThatStaysKeepsItsEntry) {
  struct Case {
    const char* what;
    // How the old file is there: "file", "folder" (cannot be removed) or
    // "hard link" (the same file under the new name).
    const char* old;
    // A case-only rename gives Cat__MINE.f1s beside Cat__Mine.f1s. The check that the old path is
    // gone therefore needs a file system that tells the two names apart.
    QString newName;
    // The two differ in the hard link case: the old name stays on disk, but its entry goes because
    // the new key now stands for that same file.
    bool oldStays, oldEntryStays;
    QStringList messages;
  } const cases[] = {
      {"a move", "file", "Renamed", false, false, {}},
      {"a case-only rename", "file", "MINE", false, false, {}},
      {"an old file that cannot be removed", "folder", "Renamed", true, true,
       {kNotDeletedText}},
      {"the new name is the same file", "hard link", "Renamed", true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandboxReset();
    const QString oldPath = userFolder_ + "/Paint/Cat__Mine.f1s";
    // An unreadable old file gives no medium, so the new one goes to the top.
    const QString newFolder = QString(c.old) == "folder" ? "/" : "/Paint/";
    // For "Renamed" this is /Paint/Cat__Renamed.f1s below the user folder, and /Cat__Renamed.f1s
    // in the folder case. The key expected further down is built from the same parts.
    const QString newPath = userFolder_ + newFolder + "Cat__" + c.newName + ".f1s";
    QString key;
    if (QString(c.old) == "folder") {
      MakeBlockingFolder(oldPath);
      // AddUserPreset is not used here, as the path is already taken by the folder; the entry is
      // registered without a preset file behind it.
      key = manager_->RegisterEntry("Cat", "Mine", "/Paint/Cat__Mine.f1s", "", true, false, FiOP);
    } else {
      key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "");
    }
    if (QString(c.old) == "hard link") {
      // A hard link makes the new name exist before the edit. No question is expected all the
      // same, and the old name must not be deleted as if it were a separate file. Both names lie
      // in one folder, which meets the rule that hard links cannot cross file systems.
      ASSERT_EQ(::link(QFile::encodeName(oldPath).constData(), QFile::encodeName(newPath).constData()), 0);
    }
    details_->AcceptExisting(c.newName, "Cat", "edited");
    manager_->EditSetting(key);

    QStringList messages;
    // For cases without messages the list stays empty, which makes the comparison below a check
    // that nothing was asked or reported.
    for (const QString& text : c.messages) messages << text.arg(oldPath);
    EXPECT_EQ(MessageTexts(), messages);
    ParameterMap written;
    ASSERT_TRUE(ReadPresetFile(newPath, written));
    EXPECT_EQ(written.value(SEna).toString(), c.newName);
    EXPECT_EQ(QFileInfo::exists(oldPath), c.oldStays);
    const QString newKey = "<" + newFolder + "Cat__" + c.newName + ".f1s";
    EXPECT_TRUE(manager_->Entry(newKey));
    EXPECT_EQ(bool(manager_->Entry(key)), c.oldEntryStays);
    // Element 1 of what the scene shows for the key is the name. value() gives an empty default
    // for a list that is too short, so a missing entry fails the check without an out-of-range
    // access.
    EXPECT_EQ(scene_->Shown(newKey).value(1), c.newName);
  }
}

// The folder at the new path counts as something already there, so the replace question comes
// first. After Yes the write fails, and the old file and its entry must still be there, which
// holds only if nothing is removed before the write succeeds.
TEST_F(PresetEditingTest, AFailedEditWriteChangesNothing) {
  const QString key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "");
  MakeBlockingFolder(userFolder_ + "/Paint/Cat__Renamed.f1s");
  details_->AcceptExisting("Renamed", "Cat", "");
  prompts_->AnswerMessage(QMessageBox::Yes);
  manager_->EditSetting(key);
  EXPECT_EQ(MessageTexts(),
            (QStringList{kReplaceText.arg("Renamed"), "The file could not be written."}));
  // Index 1 is the failure; index 0 is the question.
  EXPECT_EQ(prompts_->Calls()[1].message.icon, QMessageBox::Critical);
  EXPECT_TRUE(QFileInfo(userFolder_ + "/Paint/Cat__Mine.f1s").isFile());
  EXPECT_EQ(manager_->Catalogue().keys(), QStringList{key});
  EXPECT_TRUE(scene_->Calls().isEmpty());
}

// The refusal has to come before any dialog, question or counter. Delete is tried with its quiet
// flag both off and on, since quiet skips the question and must not skip this check too.
TEST_F(PresetEditingTest, FactoryPresetsAreNeitherEditedNorDeleted) {
  const QString factory = FactoryDefaultKey();
  const QString path = manager_->SettingFilePath(factory);
  const int edited = Counter("Setting Edited");
  const int deleted = Counter("Setting Deleted");
  manager_->EditSetting(factory);
  manager_->DeleteSetting(factory, false, true);
  manager_->DeleteSetting(factory, true, false);
  EXPECT_TRUE(details_->Runs().isEmpty());
  EXPECT_TRUE(prompts_->Calls().isEmpty());
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_TRUE(manager_->Entry(factory));
  EXPECT_EQ(Counter("Setting Edited"), edited);
  EXPECT_EQ(Counter("Setting Deleted"), deleted);
}

// Adds a target folder of its own to the preset sandbox. It lies outside the user folder, so an
// exported file cannot be mistaken for a stored preset, and the answers of the folder chooser
// point to it.
class ExportTest : public PresetEditingTest {
 protected:
  void SetUp() override {
    // This override hides the base version, so the sandbox members exist only if it is called
    // here, ahead of anything that uses them.
    PresetEditingTest::SetUp();
    // A fatal failure in SetUp makes the framework skip the test body, so no export runs against
    // an empty path.
    ASSERT_TRUE(target_.isValid());
  }
  QString ExportFolderSetting() const {
    // Reads through a new QSettings object, so the value comes from the application's stored
    // settings and not from a member of the manager.
    return ReadTextSetting(QSettings(), SharedSettings::kExportFolder);
  }
  // Deletes the folder and its contents when the fixture is destroyed.
  QTemporaryDir target_;
};

// One export shows three prompts in order: the folder chooser, the replace question and the
// success message. The file name in the target folder is the preset's own, and the question shows
// the name "Mine" and not the file name.
TEST_F(ExportTest, AFileThereIsAskedAboutAndYesReplacesIt) {
  const QString key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "");
  const QString target = target_.filePath("Cat__Mine.f1s");
  WritePreset(target, "x", "older", "");
  prompts_->AnswerFiles({target_.path()});
  prompts_->AnswerMessage(QMessageBox::Yes);
  manager_->ExportSetting(key);

  ASSERT_EQ(prompts_->Calls().size(), 3);
  const FileRequest& chooser = prompts_->Calls()[0].files;
  EXPECT_EQ(chooser.kind, FileChooserKind::kFolder);
  // No export folder has been stored yet, so the chooser starts in the first documents location.
  EXPECT_EQ(chooser.folder,
            QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0));
  EXPECT_TRUE(chooser.caption.isEmpty());
  const MessageRequest& question = prompts_->Calls()[1].message;
  EXPECT_EQ(question.text, kReplaceText.arg("Mine"));
  EXPECT_EQ(question.icon, QMessageBox::NoIcon);
  EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(question.defaultButton, QMessageBox::Yes);
  EXPECT_EQ(prompts_->Calls()[2].message.icon, QMessageBox::Information);
  EXPECT_EQ(prompts_->Calls()[2].message.text, "The preset file was exported successfully.");
  // The export is expected to be an exact copy of the stored file, as this preset needs no new
  // texts.
  EXPECT_EQ(Bytes(target), Bytes(userFolder_ + "/Paint/Cat__Mine.f1s"));
  EXPECT_EQ(ExportFolderSetting(), target_.path());
  // Not a member of the store.
  EXPECT_EQ(manager_->Catalogue().keys(), QStringList{key});
  EXPECT_TRUE(scene_->Calls().isEmpty());

  // The next export starts in the folder chosen last; No keeps the file.
  WritePreset(target, "x", "older", "");
  // Read after the older file was put back, because the first export had replaced it.
  const QByteArray kept = Bytes(target);
  prompts_->AnswerFiles({target_.path()});
  prompts_->AnswerMessage(QMessageBox::No);
  manager_->ExportSetting(key);
  // Calls 0 to 2 belong to the first export, so 3 is the second chooser and 4 its question. A
  // total of 5 shows that no success message follows a No.
  EXPECT_EQ(prompts_->Calls()[3].files.folder, target_.path());
  EXPECT_EQ(prompts_->Calls().size(), 5);
  EXPECT_EQ(Bytes(target), kept);
}

// A recently used preset has a time stamp for a name, so exporting it opens the details dialog
// first. The chosen texts go only into the exported copy, and the stored file and its entry stay
// byte for byte and name for name as they were.
TEST_F(ExportTest, ARecentlyUsedPresetIsNamedOnTheWayAndStaysAsItWas) {
  manager_->SaveCurrent(true);
  const QString key = "</Recently Used/2024_03_01_12_00_00.f1s";
  ASSERT_TRUE(manager_->Entry(key));
  // Taken before the export, so that writing the new texts into the source file would show up.
  const QByteArray original = Bytes(userFolder_ + key.mid(1));
  details_->AcceptNew("Evening", "Trips", "kept words");
  prompts_->AnswerFiles({target_.path()});
  manager_->ExportSetting(key);

  ASSERT_EQ(details_->Runs().size(), 1);
  const SettingDetailsRequest& request = details_->Runs()[0].request;
  EXPECT_EQ(request.title, "Enter Preset Details");
  EXPECT_EQ(request.name, "Exported Preset Name");
  EXPECT_EQ(request.category, "Recently Used");
  ParameterMap exported;
  // The exported file is named from the dialog's category and name, not from the stamp.
  ASSERT_TRUE(ReadPresetFile(target_.filePath("Trips__Evening.f1s"), exported));
  EXPECT_EQ(exported.value(SEna).toString(), "Evening");
  EXPECT_EQ(exported.value(SEde).toString(), "kept words");
  EXPECT_EQ(Bytes(userFolder_ + key.mid(1)), original);
  EXPECT_EQ(manager_->Entry(key)->name, "2024.03.01 12:00:00");
  EXPECT_EQ(MessageTexts(), QStringList{"The preset file was exported successfully."});
}

// A folder with the target's name triggers the question, and then cannot be replaced by a file.
// The failure is a Warning here, where a failed save or edit is Critical.
TEST_F(ExportTest, AnUnwritableTargetWarnsAndStaysAsItWas) {
  const QString key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "");
  MakeBlockingFolder(target_.filePath("Cat__Mine.f1s"));
  prompts_->AnswerFiles({target_.path()});
  prompts_->AnswerMessage(QMessageBox::Yes);
  manager_->ExportSetting(key);
  EXPECT_EQ(MessageTexts(),
            (QStringList{kReplaceText.arg("Mine"), "The preset file could not be exported."}));
  EXPECT_EQ(prompts_->Calls().last().message.icon, QMessageBox::Warning);
  // The folder inside the blocking one must survive, so a failed export may not clear the way by
  // deleting what is there.
  EXPECT_TRUE(QFileInfo(target_.filePath("Cat__Mine.f1s/inside")).isDir());
}

// The file goes first and the entry follows only if the file is no longer there. A file already
// missing counts as deleted; one that cannot be removed keeps its entry. Quiet drops the question
// and the counter, but not the failure message.
TEST_F(PresetEditingTest, DeleteAsksRemovesTheFileAndThenTheEntry) {
  struct Case {
    const char* what;
    const char* file;  // "file", "gone", "folder" (cannot be removed), "link"
    bool quiet;
    // NoButton means that no answer is queued, which stands for closing the box and is also used
    // for the quiet cases.
    QMessageBox::StandardButton answer;
    bool entryGone;
    int messages;  // the question, the failure
  } const cases[] = {
      {"a preset file", "file", false, QMessageBox::Yes, true, 1},
      {"answered No", "file", false, QMessageBox::No, false, 1},
      {"the box closed", "file", false, QMessageBox::NoButton, false, 1},
      {"a file already gone", "gone", false, QMessageBox::Yes, true, 1},
      {"an undeletable file", "folder", false, QMessageBox::Yes, false, 2},
      {"an undeletable file, quiet", "folder", true, QMessageBox::NoButton, false, 1},
      {"quiet", "file", true, QMessageBox::NoButton, true, 0},
      {"a link to a file elsewhere", "link", false, QMessageBox::Yes, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandboxReset();
    const QString path = userFolder_ + "/Paint/Cat__Mine.f1s";
    const QString elsewhere = sandbox_.Folder() + "/elsewhere.f1s";
    // Registered without a file, so "gone" needs no further setup and the other cases place what
    // they need at the path.
    QString key = manager_->RegisterEntry("Cat", "Mine", "/Paint/Cat__Mine.f1s", "", true, false, FiOP);
    const QString file(c.file);
    if (file == "file") WritePreset(path, "Cat", "Mine", "");
    if (file == "folder") MakeBlockingFolder(path);
    if (file == "link") {
      WritePreset(elsewhere, "Cat", "Mine", "");
      // QFile::link does not create parent folders, so Paint must exist first.
      ASSERT_TRUE(QDir().mkpath(userFolder_ + "/Paint"));
      ASSERT_TRUE(QFile::link(elsewhere, path));
    }
    if (c.answer != QMessageBox::NoButton) prompts_->AnswerMessage(c.answer);
    const int deleted = Counter("Setting Deleted");
    manager_->DeleteSetting(key, c.quiet, true);

    // The counter rises even when the answer is No, as it counts the request and not the deletion.
    EXPECT_EQ(Counter("Setting Deleted"), deleted + (c.quiet ? 0 : 1));
    // Fatal, because the checks below index into the list of calls.
    ASSERT_EQ(prompts_->Calls().size(), c.messages);
    if (!c.quiet) {
      EXPECT_EQ(prompts_->Calls()[0].message.text, kDeleteText.arg("Mine"));
      EXPECT_EQ(prompts_->Calls()[0].message.icon, QMessageBox::NoIcon);
      EXPECT_EQ(prompts_->Calls()[0].message.defaultButton, QMessageBox::Yes);
    }
    if (file == "folder") {
      EXPECT_EQ(prompts_->Calls().last().message.text, kNotDeletedText.arg(path));
      EXPECT_EQ(prompts_->Calls().last().message.icon, QMessageBox::Critical);
    }
    EXPECT_EQ(!manager_->Entry(key), c.entryGone);
    // The flag is true for a deletion by the user, unlike the false expected when an entry is
    // replaced.
    EXPECT_EQ(scene_->CallTexts(),
              c.entryGone ? QStringList{"RemoveSetting " + key + " true"} : QStringList());
    const bool fileExpected = !c.entryGone && file != "gone";
    // exists() follows a link to its target, so isSymLink() is asked too: a link left behind would
    // be noticed even with its target missing.
    EXPECT_EQ(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), fileExpected);
    if (file == "link") {
      // Deleting a linked preset removes the link and leaves the file it points to.
      EXPECT_TRUE(QFileInfo(elsewhere).isFile());
    }
  }
}

// An empty key, no selection and a selected key the catalogue does not know must each end without
// a question or a count. The last part then shows that a valid selection does reach the normal
// delete.
TEST_F(PresetEditingTest, DeletingTheSelectionOrNothing) {
  const QString key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "");
  const int deleted = Counter("Setting Deleted");
  manager_->DeleteSetting(QString(), false, true);
  manager_->deleteSelectedSetting();  // nothing selected
  scene_->SetSelectedKey("</not/there.f1s");
  manager_->deleteSelectedSetting();
  EXPECT_TRUE(prompts_->Calls().isEmpty());
  EXPECT_EQ(Counter("Setting Deleted"), deleted);

  scene_->SetSelectedKey(key);
  prompts_->AnswerMessage(QMessageBox::Yes);
  manager_->deleteSelectedSetting();
  EXPECT_FALSE(manager_->Entry(key));
  EXPECT_EQ(scene_->CallTexts(), QStringList{"RemoveSetting " + key + " true"});
}

// The favourites file holds one key per line with a CRLF ending. The second toggle must take out
// the whole line, ending included, or the file would grow with blank lines.
TEST_F(PresetEditingTest, TwoFavouriteTogglesLeaveTheFileAsItWas) {
  const QString key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "");
  const QString favourites = userFolder_ + "/Fav.dat";
  manager_->ToggleFavorite(key);
  EXPECT_TRUE(manager_->Entry(key)->favourite);
  EXPECT_EQ(Bytes(favourites), (key + "\r\n").toUtf8());
  manager_->ToggleFavorite(key);
  EXPECT_FALSE(manager_->Entry(key)->favourite);
  // An empty and a null QByteArray compare equal, so this asks for no content.
  EXPECT_EQ(Bytes(favourites), QByteArray());
  EXPECT_EQ(scene_->CallTexts(), (QStringList{"SetSettingData " + key + " favs true",
                                              "SetSettingData " + key + " favs false"}));
  manager_->ToggleFavorite("</not/there.f1s");
  // An unknown key must not create an entry, as a lookup with operator[] on a map would.
  EXPECT_EQ(manager_->Catalogue().size(), 1);
}

// A counter rises when the operation is asked for, so each cancelled call must add exactly one to
// its own counter and nothing to the other three. SaveSettingAs and SaveCurrent share "Setting
// Saved".
TEST_F(PresetEditingTest, TheUsageCountersCountAsTheyShouldAlsoOnCancel) {
  const QString key = AddUserPreset("/Paint/Cat__Mine.f1s", "Cat", "Mine", "");
  struct Case {
    const char* counter;
    // The lambdas capture by reference and are called inside this test, while key and the fixture
    // are still alive.
    std::function<void()> cancelled;
  } const cases[] = {
      {"Setting Saved", [&] { details_->Reject(); manager_->SaveSettingAs(key); }},
      {"Setting Saved", [&] { details_->Reject(); manager_->SaveCurrent(); }},
      {"Setting Edited", [&] { details_->Reject(); manager_->EditSetting(key); }},
      {"Setting Exported", [&] { prompts_->AnswerFiles({}); manager_->ExportSetting(key); }},
      {"Setting Deleted",
       [&] { prompts_->AnswerMessage(QMessageBox::No); manager_->DeleteSetting(key, false, true); }},
  };
  const QStringList names{"Setting Saved", "Setting Edited", "Setting Exported", "Setting Deleted"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    QMap<QString, int> before;
    // Taken again for each case, since the cases share one sandbox and the counts add up.
    for (const QString& name : names) before[name] = UsageCounters().value(name);
    c.cancelled();
    for (const QString& name : names) {
      EXPECT_EQ(UsageCounters().value(name), before[name] + (name == c.counter ? 1 : 0))
          << name.toStdString();
    }
  }
  // Quiet deletes, recently used saves and favourites count nothing.
  QMap<QString, int> before;
  for (const QString& name : names) before[name] = UsageCounters().value(name);
  manager_->ToggleFavorite(key);
  manager_->SaveCurrent(true);
  // Comes last because it removes the preset that the toggle needs; the final check makes sure
  // that it really deleted, so the unchanged counter is not due to a refusal.
  manager_->DeleteSetting(key, true, false);
  for (const QString& name : names) EXPECT_EQ(UsageCounters().value(name), before[name]) << name.toStdString();
  EXPECT_TRUE(QFileInfo(userFolder_ + "/Paint/Cat__Mine.f1s").exists() == false);
}

}  // namespace
