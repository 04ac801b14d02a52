// Save As Preset, Delete and Rename from the manage menu, with the
// "Preset Properties" dialog and the questions answered from scripts, and
// the ways they must refuse: unwritable or missing folders, unreadable
// files, names that make no file and references that try to leave their
// folder.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTextEdit>
#include <functional>

#include "app/base/base_graphics_application.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "presets/preset_file_name.h"
#include "presets/scripted_edit_settings_runner.h"
#include "preset_actions_fixture.h"
#include "process/child_process.h"
#include "services/scoped_ui_language.h"

namespace {

using namespace Code;

// Compared with the whole message, so the leading space and the missing full stop count. %1 takes
// the preset's name.
const QString kReplaceText =
    QStringLiteral(" '%1' already exists. Would you like to replace it? This operation cannot be undone");
const QString kWriteFailure = QStringLiteral("The file could not be written.");

// The marker keeps a file that can't be opened distinct from an empty one, so a comparison with
// earlier bytes fails when the file is gone.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// What a preset file holds, as one text: its texts in every language, then
// the group's values it stores.
QString Contents(const QString& path) {
  ParameterMap map = NewParameterMap();
  if (!ReadPresetFile(path, map)) return QStringLiteral("<unreadable>");
  QStringList parts;
  // The keys are walked in a fixed order and QVariantMap sorts its languages, so equal files
  // always give equal texts. A text stored empty still appears, as "SEld.en-us=", while a key that
  // isn't stored leaves no trace.
  for (int key : {SEls, SElc, SEld}) {
    const QVariantMap texts = map.value(key).toMap();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
      parts << QString::fromLatin1(FourCCToText(key).c_str()) + '.' + it.key() + '=' + it.value().toString();
  }
  // COsb is looked for although the box has no control for it: if saving stored more than the
  // box's own controls, "COsb=5" would turn up here and break the expected text.
  for (int key : {CObb, COcb, COsb}) {
    if (map.contains(key))
      parts << QString::fromLatin1(FourCCToText(key).c_str()) + '=' + map.value(key).toString();
  }
  return parts.join(QStringLiteral(", "));
}

// The dialog's answer: name, description and category as typed; an empty
// category leaves both category choices unticked.
ScriptedEditSettingsRunner::Step Fill(const QString& name, const QString& category,
                                      const QString& description = QString()) {
  // Captures by value, because the step runs only when the dialog opens, after Fill has returned
  // and its arguments are gone.
  return [=](EditSettingsDlg& dialog) {
    dialog.findChild<QLineEdit*>("nameEdit")->setText(name);
    dialog.findChild<QTextEdit*>("descriptionEdit")->setPlainText(description);
    auto* existing = dialog.findChild<QRadioButton*>("existingButton");
    auto* fresh = dialog.findChild<QRadioButton*>("newButton");
    if (category.isEmpty()) {
      for (QRadioButton* button : {existing, fresh}) {
        // Qt won't let the checked button of an auto-exclusive group be unchecked, so exclusivity
        // has to go before setChecked(false) can leave both choices off.
        button->setAutoExclusive(false);
        button->setChecked(false);
      }
    } else {
      fresh->setChecked(true);
      dialog.findChild<QLineEdit*>("newCategoryEdit")->setText(category);
    }
    return ScriptedEditSettingsRunner::PressOk(dialog);
  };
}

QStringList Emissions(const QSignalSpy& spy) {
  QStringList texts;
  // The first argument is the parameter key and the second its value, so a save under the name
  // Mine reads "PRco=User: Mine".
  for (const QList<QVariant>& args : spy)
    texts << QString::fromLatin1(FourCCToText(args[0].toInt()).c_str()) + '=' + args[1].toString();
  return texts;
}

QStringList Files(const QString& folder) {
  // Hidden and System entries are included so that dot files and broken links left behind are seen
  // too. Sorting by name lets two listings be compared directly. A folder that doesn't exist gives
  // an empty list.
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                QDir::Name);
}

// Every path below folder, so a test sees anything made or removed.
QStringList Tree(const QString& folder) {
  QStringList paths;
  for (const QString& entry : Files(folder)) {
    const QString path = folder + '/' + entry;
    paths << path;
    // A link is listed but not followed, so the walk can't leave the folder or run in a circle.
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) paths << Tree(path);
  }
  return paths;
}

// Starts each test with one factory preset, Soft, one user preset, Mine, and current values that
// differ from both. The numbers in a written file then tell where they came from: 10 and 20 are
// Soft's, -5 and 30 Mine's, 33 and 44 the user's.
class PresetActionsTest : public PresetActionsFixture {
 protected:
  void SetUp() override {
    PresetActionsFixture::SetUp();
    softPath_ = WritePreset(false, "Soft", {"Soft", "Gentle", {{CObb, 10}, {COcb, 20}}, QString()});
    minePath_ = WritePreset(true, "Mine", {"Mine", QString(), {{CObb, -5}, {COcb, 30}}, "Old words"});
    // The group's values as the user left them; COsb belongs to no control.
    Current().insert(CObb, 33);
    Current().insert(COcb, 44);
    Current().insert(COsb, 5);
  }

  // Entries are found by their position in the manage menu: 0 saves, 1 deletes, 2 renames. A
  // change of that order must be followed here and in the three helpers below. An index past the
  // end gives a null pointer.
  QAction* ManageEntry(PresetGroupbox* box, int index) { return box->ManageMenu()->actions().value(index); }
  void SaveAs(PresetGroupbox* box) { ManageEntry(box, 0)->trigger(); }
  void Delete(PresetGroupbox* box) { ManageEntry(box, 1)->trigger(); }
  void Rename(PresetGroupbox* box) { ManageEntry(box, 2)->trigger(); }

  // The texts of the messages shown since call `from`, one per line.
  std::string PromptTexts(int from = 0) const {
    // The prompts pile up over a whole test, so a loop passes the count it noted before its action
    // to read only the messages of the current case.
    QStringList texts;
    for (int i = from; i < prompts_.Calls().size(); ++i) texts << prompts_.Calls()[i].message.text;
    return texts.join('\n').toStdString();
  }

  // As a member it is built before SetUp runs, so the presets written there already carry their
  // texts under "en-us", the language the expected contents spell out.
  ScopedUILanguage language_{QStringLiteral("en-us")};
  ScriptedEditSettingsRunner runner_;
  QString softPath_;
  QString minePath_;
};

TEST_F(PresetActionsTest, SaveAsProposesTheCurrentPresetAndStoresTheGroupsValues) {
  const struct Case {
    const char* name;
    QString start;
    ScriptedEditSettingsRunner::Step answer;
    QString proposedName;
    QString proposedCategory;
    QString file;      // written in the user group folder, without ".f1s"
    QString contents;  // of that file
    // An entry with a category lies in a submenu, and one without lies in the menu itself.
    bool topLevel;     // its entry sits directly in the preset menu
  } cases[] = {
      {"custom", "Custom", ScriptedEditSettingsRunner::PressOk, "New Setting", "My Presets",
       "My Presets__New Setting",
       "SEls.en-us=New Setting, SElc.en-us=My Presets, SEld.en-us=, CObb=33, COcb=44", false},
      {"a factory preset", "Factory: Soft", ScriptedEditSettingsRunner::PressOk, "Soft", "Gentle",
       "Gentle__Soft", "SEls.en-us=Soft, SElc.en-us=Gentle, SEld.en-us=, CObb=33, COcb=44", false},
      {"no category", "Factory: Soft", Fill("Plain & Simple", QString(), "  Mine, really "), "Soft",
       "Gentle", "Plain & Simple",
       "SEls.en-us=Plain & Simple, SElc.en-us=, SEld.en-us=Mine, really, CObb=33, COcb=44", true},
  };
  // The file name is the category, two underscores and the name, as in "Gentle__Soft", or the name
  // alone when there is no category. The stored values are the user's 33 and 44 even when the box
  // starts on Soft, whose own are 10 and 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresetGroupbox* box = MakeBox(c.start);
    // The answer has to be queued before SaveAs, because the dialog opens and closes within that
    // call.
    runner_.Then(c.answer);
    QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
    QSignalSpy undo(box, &PresetGroupbox::AddUndoStep);
    // The runner keeps the proposals of earlier cases, so the check is for one more than before,
    // not for a total.
    const int proposals = runner_.Proposals().size();
    SaveAs(box);

    ASSERT_EQ(runner_.Proposals().size(), proposals + 1);
    const auto proposal = runner_.Proposals().last();
    EXPECT_EQ(proposal.name, c.proposedName);
    EXPECT_EQ(proposal.category, c.proposedCategory);
    EXPECT_EQ(proposal.description, QString());
    EXPECT_EQ(proposal.parent, box);
    const QString path = UserGroup() + '/' + c.file + ".f1s";
    EXPECT_EQ(Contents(path).toStdString(), c.contents.toStdString());
    // The new reference is the only value reported: the group's values are already what the file
    // now holds, so nothing else changes, and the box asks for no undo step.
    EXPECT_EQ(Emissions(changes), QStringList{"PRco=User: " + c.file});
    EXPECT_TRUE(undo.isEmpty());
    EXPECT_EQ(Reference(box).ToText(), "User: " + c.file);
    QAction* entry = Entry(box->PresetMenu(), "User: " + c.file);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isChecked());
    // contains() looks only at the menu's direct entries, while Entry also searches the submenus.
    // Together they tell a top-level entry from one inside a category.
    EXPECT_EQ(box->PresetMenu()->actions().contains(entry), c.topLevel);
    EXPECT_TRUE(ManageEntry(box, 1)->isEnabled());
    EXPECT_TRUE(prompts_.Calls().isEmpty());
    ASSERT_TRUE(QFile::remove(path));
  }
}

TEST_F(PresetActionsTest, SavingUnderAnExistingNameAsksBeforeReplacing) {
  // No comes first because it must leave Mine untouched, which gives the Yes pass the original
  // file to replace.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "replaced" : "kept");
    const QByteArray before = Bytes(minePath_);
    PresetGroupbox* box = MakeBox("Factory: Soft");
    runner_.Then(Fill("Mine", QString(), "New words"));
    prompts_.AnswerMessage(answer);
    const int callsBefore = prompts_.Calls().size();
    QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
    SaveAs(box);

    ASSERT_EQ(prompts_.Calls().size(), callsBefore + 1) << PromptTexts();
    const MessageRequest& asked = prompts_.Calls().last().message;
    EXPECT_EQ(asked.text, kReplaceText.arg("Mine"));
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(asked.title, BaseGraphicsApplication::ProductName());
    // Plain text keeps a preset name with markup characters in it from being shown as formatting.
    EXPECT_EQ(asked.textFormat, Qt::PlainText);
    if (answer == QMessageBox::No) {
      EXPECT_EQ(Bytes(minePath_), before);
      EXPECT_TRUE(changes.isEmpty());
      EXPECT_EQ(Reference(box).ToText(), "Factory: Soft");
    } else {
      // Replacing takes the description from the dialog and the values from the group, 33 and 44.
      // Nothing of the old file's -5 and 30 remains, nor of Soft's 10 and 20, though the box
      // started there.
      EXPECT_EQ(Contents(minePath_).toStdString(),
                "SEls.en-us=Mine, SElc.en-us=, SEld.en-us=New words, CObb=33, COcb=44");
      EXPECT_EQ(Emissions(changes), QStringList{"PRco=User: Mine"});
      EXPECT_EQ(Reference(box).ToText(), "User: Mine");
    }
  }
}

TEST_F(PresetActionsTest, RenameRewritesTheFileUnderItsNewNameWithItsOwnValues) {
  // A preset with texts in two languages; only the interface language's stay.
  ParameterMap bilingual = NewParameterMap();
  bilingual.insert(SEls, QVariantMap{{UILanguage(), "Mine"}, {"zz-zz", "Meins"}});
  bilingual.insert(SEld, QVariantMap{{UILanguage(), "Old words"}, {"zz-zz", "Alte Worte"}});
  // The category exists only in the other language, so the interface language has none. After the
  // rename it is stored as an empty "SElc.en-us=" and "Eigene" is gone.
  bilingual.insert(SElc, QVariantMap{{"zz-zz", "Eigene"}});
  bilingual.insert(CObb, -5);
  bilingual.insert(COcb, 30);
  const struct Case {
    const char* name;
    ScriptedEditSettingsRunner::Step answer;
    bool asksToReplace;
    QString file;  // afterwards, without ".f1s"
    QString contents;
    QStringList categories;  // of the user part afterwards
  } cases[] = {
      {"only the description", Fill("Mine", QString(), " New words "), true, "Mine",
       "SEls.en-us=Mine, SElc.en-us=, SEld.en-us=New words, CObb=-5, COcb=30", {}},
      {"a new name and category", Fill("Ours", "Set & Match"), false, "Set & Match__Ours",
       "SEls.en-us=Ours, SElc.en-us=Set & Match, SEld.en-us=, CObb=-5, COcb=30", {"Set & Match"}},
  };
  // Keeping the name makes the preset's own file the target, so the replace question comes up. A
  // new name and category lead to a free file name and no question. In both cases the values stay
  // the file's -5 and 30, not the group's 33 and 44.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written afresh for each case, since the previous one ends by removing its file. It also
    // replaces the one-language preset from SetUp.
    ASSERT_TRUE(WritePresetFile(minePath_, bilingual, Group()));
    PresetGroupbox* box = MakeBox("User: Mine");
    runner_.Then(c.answer);
    if (c.asksToReplace) prompts_.AnswerMessage(QMessageBox::Yes);
    const int callsBefore = prompts_.Calls().size();
    QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
    Rename(box);

    // The dialog proposes what the file says in the interface language.
    const auto proposal = runner_.Proposals().last();
    EXPECT_EQ(proposal.name, "Mine");
    EXPECT_EQ(proposal.description, "Old words");
    EXPECT_EQ(PromptTexts(callsBefore), c.asksToReplace ? kReplaceText.arg("Mine").toStdString() : std::string());
    // The folder must hold exactly this one file: after a rename to "Set & Match__Ours" the old
    // Mine.f1s has to be gone, with no temporary file left over.
    EXPECT_EQ(Files(UserGroup()), QStringList{c.file + ".f1s"});
    EXPECT_EQ(Contents(UserGroup() + '/' + c.file + ".f1s").toStdString(), c.contents.toStdString());
    // The window keeps the old reference text: no edit, no undo step.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(Current().value(PRco).toString(), "User: Mine");
    EXPECT_EQ(Reference(box).ToText(), "User: " + c.file);
    EXPECT_NE(Entry(box->PresetMenu(), "User: " + c.file), nullptr);
    EXPECT_EQ(box->UserCategories(), c.categories);
    QFile::remove(UserGroup() + '/' + c.file + ".f1s");
  }
}

TEST_F(PresetActionsTest, DeleteAsksThenTurnsTheBoxCustom) {
  const struct Case {
    const char* name;
    bool vanished;  // the file went before the user chose Delete
    QMessageBox::StandardButton answer;
    bool removed;
  } cases[] = {
      {"answered No", false, QMessageBox::No, false},
      {"answered Yes", false, QMessageBox::Yes, true},
      {"a file already gone", true, QMessageBox::Yes, true},
  };
  // Kept so that each pass can put the file back as it was, whether it was deleted or not.
  const QByteArray bytes = Bytes(minePath_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresetGroupbox* box = MakeBox("User: Mine");
    if (c.vanished) {
      // Removed only after the box was made, so the box still refers to Mine and offers Delete. A
      // file that is already gone counts as deleted.
      ASSERT_TRUE(QFile::remove(minePath_));
    }
    const int callsBefore = prompts_.Calls().size();
    prompts_.AnswerMessage(c.answer);
    QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
    Delete(box);

    // One question, and no error even when the file was gone.
    ASSERT_EQ(prompts_.Calls().size(), callsBefore + 1);
    const MessageRequest& asked = prompts_.Calls().last().message;
    EXPECT_EQ(asked.text, "Are you sure you want to delete 'Mine'? This operation cannot be undone");
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(asked.title, BaseGraphicsApplication::ProductName());
    EXPECT_EQ(asked.textFormat, Qt::PlainText);
    EXPECT_EQ(asked.parent, box);
    // Even after Yes the box turns custom without reporting a changed value, so the window hears
    // nothing of it.
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(QFile::exists(minePath_), !c.removed);
    const PresetRef& ref = Reference(box);
    if (c.removed) {
      // The reference becomes custom but remembers the kind and name it had. That memory doesn't
      // show in its text, which is just "Custom: Custom", so the fields are checked one by one.
      EXPECT_EQ(ref.kind, PresetRef::kCustom);
      EXPECT_EQ(ref.priorKind, PresetRef::kUser);
      EXPECT_EQ(ref.priorDisplayName, "Mine");
      EXPECT_EQ(ref.ToText(), "Custom: Custom");
      EXPECT_EQ(box->PresetCombo()->currentText(), PresetRef::CustomText());
      EXPECT_EQ(Entry(box->PresetMenu(), "User: Mine"), nullptr);
      EXPECT_FALSE(ManageEntry(box, 1)->isEnabled());
    } else {
      EXPECT_EQ(ref.ToText(), "User: Mine");
    }
    // Opening for writing empties or recreates the file, and the bytes are flushed when the object
    // goes out of scope at the end of the pass, before the next box is made.
    QFile file(minePath_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
}

TEST_F(PresetActionsTest, RenameOfAnUnreadableFileChangesNothing) {
  PresetGroupbox* box = MakeBox("User: Mine");
  // Damaged after it was chosen.
  QFile file(minePath_);
  // ReadWrite keeps the content, whereas WriteOnly alone would empty the file and leave nothing to
  // cut in half.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.resize(file.size() / 2));
  file.close();
  const QByteArray bytes = Bytes(minePath_);
  // This answer must stay unused. If the dialog did open, it would be accepted and show up as a
  // proposal below.
  runner_.AcceptAsProposed();
  Rename(box);

  EXPECT_TRUE(runner_.Proposals().isEmpty());
  ASSERT_EQ(prompts_.Calls().size(), 1);
  EXPECT_EQ(prompts_.Calls()[0].message.icon, QMessageBox::Critical);
  EXPECT_EQ(prompts_.Calls()[0].message.text,
            QStringLiteral("The preset file '%1' could not be read.").arg(minePath_));
  EXPECT_EQ(Bytes(minePath_), bytes);
  EXPECT_EQ(Files(UserGroup()), QStringList{"Mine.f1s"});
  EXPECT_EQ(Reference(box).ToText(), "User: Mine");
}

TEST_F(PresetActionsTest, NamesThatMakeNoFileAreRefusedWithTheirReason) {
  const QString tooLong(300, QLatin1Char('x'));
  QString reason;
  // The expected reason is taken from the function that makes the file names, so the message is
  // checked without repeating its wording here.
  ASSERT_TRUE(MakePresetFileName(QString(), tooLong, &reason).isEmpty());
  const struct Case {
    const char* name;
    std::function<void(PresetGroupbox*)> act;
  } cases[] = {
      {"save as", [this](PresetGroupbox* box) { SaveAs(box); }},
      {"rename", [this](PresetGroupbox* box) { Rename(box); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresetGroupbox* box = MakeBox("User: Mine");
    // The whole sandbox is listed, not just the user group, so a file written under a shortened
    // name or in another folder would also be noticed.
    const QStringList before = Tree(sandbox_.Folder());
    runner_.Then(Fill(tooLong, QString()));
    const int callsBefore = prompts_.Calls().size();
    QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
    c.act(box);
    ASSERT_EQ(prompts_.Calls().size(), callsBefore + 1);
    EXPECT_EQ(prompts_.Calls().last().message.text, reason);
    EXPECT_EQ(prompts_.Calls().last().message.title, BaseGraphicsApplication::ProductName());
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(Tree(sandbox_.Folder()), before);
    EXPECT_EQ(Reference(box).ToText(), "User: Mine");
  }
}

TEST_F(PresetActionsTest, WithoutDataFoldersNothingIsCreatedAndSavingIsRefused) {
  // The user folder setting names a path below a plain file, which no one
  // can create; the factory folder does not exist.
  QFile plain(sandbox_.Folder() + "/plain");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  QSettings settings;
  // A folder can't be made below a plain file even by root, so this holds whatever user runs the
  // tests, which a permission bit would not.
  WriteSetting(settings, SharedSettings::kUserFolder, plain.fileName() + "/sub");
  settings.sync();
  SetFactoryDataFolder(sandbox_.Folder() + "/missing");
  // Both lookups answer an empty text. Joined with the group it gives "/Colors", a folder in the
  // file system's root, which is why that path is checked before and after.
  ASSERT_TRUE(general_->GetUserDataFolder().isEmpty());
  ASSERT_TRUE(general_->GetDataFolder().isEmpty());
  const bool rootGroupExisted = QFileInfo::exists("/" + Group());
  const QStringList before = Tree(sandbox_.Folder());

  PresetGroupbox* box = MakeBox("User: Mine");
  QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
  // One answer for each action. Both stay unused, since saving and renaming are refused before the
  // dialog opens.
  runner_.AcceptAsProposed();
  runner_.AcceptAsProposed();
  SaveAs(box);
  Rename(box);
  // Rebuilding the menu needs the same folders, and it must not create them either.
  box->RebuildPresetMenu();

  EXPECT_TRUE(runner_.Proposals().isEmpty());
  EXPECT_EQ(PromptTexts(), (kWriteFailure + '\n' + kWriteFailure).toStdString());
  for (const PromptRecord& call : prompts_.Calls()) EXPECT_EQ(call.message.icon, QMessageBox::Critical);
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_EQ(Tree(sandbox_.Folder()), before);
  EXPECT_EQ(QFileInfo::exists("/" + Group()), rootGroupExisted);
}

TEST_F(PresetActionsTest, HostileReferencesTouchNothingOutsideTheGroupFolder) {
  // Sentinels where the texts would lead if they were joined as paths.
  const QString userFolder = general_->GetUserDataFolder();
  const QStringList sentinels = {
      QFileInfo(userFolder).absolutePath() + "/x.f1s",  // "../../x" from the group folder
      userFolder + "/x.f1s",                            // "../x"
      UserGroup() + "/b.f1s",                           // "a\..\b" read with backslashes
      userFolder + "/" + Group() + ".f1s",              // ".." with the suffix
  };
  for (const QString& path : sentinels) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("sentinel");
  }
  // The zero character is added as a QChar because a plain literal would end at it and lose the
  // rest of the path.
  const QString texts[] = {
      "User: ../../x", "User: ../x", "User: ..", "User: a\\..\\b", "Factory: /etc/passwd",
      QStringLiteral("User: x") + QChar(0) + "/../../x", "User: \x01..\x1f/..", "Custom: ../x",
  };
  // Listed after the sentinels were made, so they belong to the expected tree, and from one level
  // above the user folder, where "../../x" would lead.
  const QStringList outside = Tree(QFileInfo(userFolder).absolutePath());
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    PresetGroupbox* box = MakeBox(text);
    // Yes and a valid new name are the answers that would do the most damage if a reference got
    // through. They are queued for every text, whether or not the box asks.
    prompts_.AnswerMessage(QMessageBox::Yes);
    runner_.Then(Fill("Renamed", QString()));
    // Past the menu's enables, as a stray signal would come.
    QMetaObject::invokeMethod(box, "RenamePresetSelected");
    QMetaObject::invokeMethod(box, "DeletePresetSelected");
    // Whatever was asked, nothing was written.
    EXPECT_FALSE(QFile::exists(UserGroup() + "/Renamed.f1s"));
  }
  // The tree compares names only, so a sentinel that was overwritten in place would show up only
  // in its bytes.
  for (const QString& path : sentinels) EXPECT_EQ(Bytes(path), QByteArray("sentinel")) << path.toStdString();
  EXPECT_EQ(Tree(QFileInfo(userFolder).absolutePath()), outside);
}

TEST_F(PresetActionsTest, ReadOnlyUserGroupFolderRefusesToWriteAndChangesNothing) {
  // Made while all folders are still writable, so the box has already settled on Mine when the
  // permissions change.
  PresetGroupbox* box = MakeBox("User: Mine");
  // The child, dropped to another user, must reach the folder but not write
  // in it.
  for (QString folder = UserGroup(); folder.startsWith(sandbox_.Folder()) && folder.size() > 1;
       folder = QFileInfo(folder).absolutePath())
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  // The other user must still be able to read Mine.f1s, or Rename would stop at an unreadable file
  // and never reach the refused write.
  for (const QString& file : Tree(sandbox_.Folder()))
    if (QFileInfo(file).isFile()) ::chmod(QFile::encodeName(file).constData(), 0644);
  // Set after the loop above, which gave this folder 0755. 0555 still allows listing and entering
  // it but not creating, replacing or removing files. Root ignores these bits, hence the child
  // without root's rights.
  ASSERT_EQ(::chmod(QFile::encodeName(UserGroup()).constData(), 0555), 0);
  const QStringList before = Tree(sandbox_.Folder());
  const QByteArray bytes = Bytes(minePath_);
  runner_.AcceptAsProposed();
  runner_.Then(Fill("Ours", "Set"));

  // What the actions change in the box, the runner and the prompts stays in the child's memory.
  // Everything worth checking is therefore put into one text and returned, and the answers had to
  // be queued before the child started.
  const QString report = InChildProcess(DropRootToUnprivilegedUser, [&] {
    QSignalSpy changes(box, &PresetGroupbox::ValueChanged);
    SaveAs(box);
    Rename(box);
    QStringList out;
    for (const PromptRecord& call : prompts_.Calls())
      out << QStringLiteral("%1:%2").arg(int(call.message.icon)).arg(call.message.text);
    out << QStringLiteral("proposals %1").arg(runner_.Proposals().size());
    out << QStringLiteral("emitted %1").arg(changes.size());
    out << Reference(box).ToText();
    return out.join('|');
  });
  ::chmod(QFile::encodeName(UserGroup()).constData(), 0755);
  const QString failure = QStringLiteral("%1:%2").arg(int(QMessageBox::Critical)).arg(kWriteFailure);
  // Two proposals show that the dialog opened both times and that only the writing failed, unlike
  // the case without data folders, where it never opens.
  EXPECT_EQ(report, QStringList({failure, failure, "proposals 2", "emitted 0", "User: Mine"}).join('|'));
  EXPECT_EQ(Tree(sandbox_.Folder()), before);
  // The tree shows that no file came or went, and the bytes that the failed rename didn't leave
  // Mine half written.
  EXPECT_EQ(Bytes(minePath_), bytes);
}

}  // namespace
