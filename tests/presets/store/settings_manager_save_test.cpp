// Saving the current setting: user presets through the details dialog,
// recently used presets with their composed description, and the trim of
// the recently used folder.
#include <QDateTime>
#include <QLocale>

#include "presets/preset_file_name.h"
#include "presets/store/preset_saving_fixture.h"

namespace {

using namespace Code;

// Saves the current setting through the manager in its two forms and checks files, catalogue,
// scene and prompts. SaveCurrent() goes through the details dialog, may ask about a file in the
// way, and then loads and selects the new user preset. SaveCurrent(true) works without dialog or
// message: it names the file from the clock, composes a description and trims the recently used
// folder. The helpers work out the expected paths from the current medium, so a test must call
// them after setting up the sandbox and before the save.
class SaveCurrentTest : public PresetSavingTest {
 protected:
  // Read from the live parameters at each call, because a sandbox reset or a loaded preset can
  // change them.
  int Medium() { return GetIntParameter(General().CurrentParameters(), FiMO); }
  // Where a user preset of the current medium goes.
  QString UserTarget(const QString& category, const QString& name) {
    // MediumFolder() is either empty or ends in a slash, so the parts join without a doubled or
    // missing separator.
    return userFolder_ + "/" + MediumFolder() + MakePresetFileName(category, name);
  }
  QString MediumFolder() {
    const QString mode = General().GetFilter()->GetModeName(Medium());
    // One mode has no folder of its own, and its presets lie directly in the user folder. Any
    // other mode name becomes a folder, so "Paint" gives "Paint/".
    return mode == "Daubery" ? QString() : mode + "/";
  }
  QString RecentFolder() const { return userFolder_ + "/Recently Used"; }
  // Makes the current setting look like a loaded preset.
  void SetCurrent(const QString& category, const QString& name, const QString& description,
                  bool modified) {
    ParameterMap& current = General().CurrentParameters();
    // The name comes before the category here, the reverse of SetCurrent's own order; both are
    // strings, so a swap would compile.
    SettingsManager::StoreSettingDetails(current, name, category, description);
    current.insert(SEmo, modified);
  }
  static QString Stamp(const QDateTime& moment) {
    // The fields run from year to second with fixed widths, so sorting the names sorts the times.
    // Noon on 1 March 2024 gives 2024_03_01_12_00_00.f1s.
    return moment.toString("yyyy_MM_dd_hh_mm_ss") + ".f1s";
  }
};

// The sandbox is not reset between the two cases. The factory default must come first, as it
// relies on the untouched setting, and the number of dialog runs grows from 1 to 2.
TEST_F(SaveCurrentTest, TheDialogProposesTheCurrentTextsAndCancellingWritesNothing) {
  struct Case {
    const char* what;
    bool factoryDefault;
    QString name, category, description;  // proposed
  } const cases[] = {
      {"factory default", true, "New Preset", "Default", ""},
      {"a user preset", false, "Bold Strokes", "Oil Paint", "Thick paint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.factoryDefault) SetCurrent(c.category, c.name, c.description, true);
    // Checks the setup: the filter calls the setting "Factory Default", yet the dialog must
    // propose "New Preset".
    ASSERT_EQ(General().GetFilter()->GetLocalizedName(General().CurrentParameters(), Medium()),
              c.factoryDefault ? QString("Factory Default") : c.name);
    const int saved = Counter("Setting Saved");
    details_->Reject();
    manager_->SaveCurrent();
    // Counted although the dialog is rejected.
    EXPECT_EQ(Counter("Setting Saved"), saved + 1);
    ASSERT_EQ(details_->Runs().size(), c.factoryDefault ? 1 : 2);
    const SettingDetailsRequest& request = details_->Runs().last().request;
    EXPECT_EQ(request.name, c.name);
    EXPECT_EQ(request.category, c.category);
    EXPECT_EQ(request.description, c.description);
    EXPECT_TRUE(request.title.isEmpty());
    EXPECT_EQ(PresetFiles(userFolder_), QStringList());
    EXPECT_TRUE(manager_->Catalogue().isEmpty());
    EXPECT_TRUE(scene_->Calls().isEmpty());
    EXPECT_TRUE(prompts_->Calls().isEmpty());
  }
}

// Follows an accepted save from the dialog to the file, the entry, the current setting and the
// scene. The spaces around the description must be trimmed in both the entry and the file.
TEST_F(SaveCurrentTest, AnAcceptedSaveWritesRegistersLoadsAndSelectsThePreset) {
  int loaded = 0;
  QObject::connect(&General(), &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });
  details_->AcceptNew("My Oil", "Portraits", "  Soft light  ");
  manager_->SaveCurrent();

  const QString path = UserTarget("Portraits", "My Oil");
  ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
  // Cutting off the user folder leaves the leading slash, which gives the "</..." form of a key.
  const QString key = "<" + path.mid(userFolder_.size());
  ASSERT_EQ(manager_->Catalogue().keys(), QStringList{key});
  const SettingEntry& entry = *manager_->Entry(key);
  EXPECT_EQ(entry.name, "My Oil");
  EXPECT_EQ(entry.category, "Portraits");
  EXPECT_EQ(entry.description, "Soft light");
  EXPECT_TRUE(entry.user);
  EXPECT_FALSE(entry.recent);
  // The entry takes the medium of the current setting, the same one that chose the folder.
  EXPECT_EQ(entry.filterMode, Medium());

  ParameterMap written;
  ASSERT_TRUE(ReadPresetFile(path, written));
  EXPECT_EQ(written.value(SEna).toString(), "My Oil");
  EXPECT_EQ(written.value(SEde).toString(), "Soft light");
  // It became the current setting, announced, and selected.
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(GetBoolParameter(General().CurrentParameters(), SEus));
  const QStringList calls = scene_->CallTexts();
  // The three closing calls and at least one AddSetting before them; fatal, as first() needs a
  // list that is not empty.
  ASSERT_GE(calls.size(), 4);
  EXPECT_EQ(calls.first(), scene_->Calls().first().Text());
  EXPECT_EQ(scene_->Calls().first().method, "AddSetting");
  EXPECT_EQ(calls.mid(calls.size() - 3),
            (QStringList{"SelectSetting " + key, "RefreshThumbnail " + key, "showUser"}));
  EXPECT_TRUE(prompts_->Calls().isEmpty());
}

// The question depends on what lies at the target path, not on the catalogue or the name. A preset
// called "a\b" would land on the file of "a-1-b", and a file without an entry would be lost just
// as silently.
TEST_F(SaveCurrentTest, AnyFileAtTheTargetIsAskedAboutAndNoKeepsEverything) {
  // "a\b" escapes to the file name of "a-1-b": another preset's file.
  struct Case {
    const char* what;
    QString existingName, savedName;
    bool registered;
  } const cases[] = {
      {"the same user preset", "Sunset", "Sunset", true},
      {"a colliding escaped name", "a-1-b", "a\\b", true},
      {"a file the catalogue does not list", "Loose", "Loose", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      SandboxReset();
      const QString path = UserTarget("Cat", c.existingName);
      WritePreset(path, "Cat", c.existingName, "old");
      const QString oldKey = "<" + path.mid(userFolder_.size());
      // The loose file is left unregistered, so after No the catalogue must still be empty, and
      // after Yes it must hold that file's key.
      if (c.registered) manager_->RegisterEntry("Cat", c.existingName, oldKey.mid(1), "old", true, false, Medium());
      // Read before the save, so that No can be checked down to the byte.
      const QByteArray before = Bytes(path);
      details_->AcceptNew(c.savedName, "Cat", "new");
      prompts_->AnswerMessage(answer);
      manager_->SaveCurrent();

      ASSERT_EQ(MessageTexts().size(), 1);
      // The question names the preset being saved, so the colliding case shows a\b and not the
      // name of the preset that would be lost.
      EXPECT_EQ(MessageTexts()[0], QString(" '%1' already exists. Would you like to replace it? "
                                           "This operation cannot be undone")
                                       .arg(c.savedName));
      EXPECT_EQ(prompts_->Calls()[0].message.buttons, QMessageBox::Yes | QMessageBox::No);
      EXPECT_EQ(prompts_->Calls()[0].message.title, "Daubery");
      if (answer == QMessageBox::No) {
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(manager_->Catalogue().size(), c.registered ? 1 : 0);
        EXPECT_TRUE(scene_->Calls().isEmpty());
      } else {
        ParameterMap written;
        ASSERT_TRUE(ReadPresetFile(path, written));
        EXPECT_EQ(written.value(SEna).toString(), c.savedName);
        // One entry, under the file's key, with the new texts.
        ASSERT_EQ(manager_->Catalogue().keys(), QStringList{oldKey});
        EXPECT_EQ(manager_->Entry(oldKey)->name, c.savedName);
      }
    }
  }
}

// A preset of the same name in another folder must outlive a failed save. It may be dropped only
// after the new file has been written.
TEST_F(SaveCurrentTest, AFailedWriteShowsTheMessageAndKeepsTheOldPreset) {
  // The old preset of that name lies elsewhere; the new target cannot be
  // written.
  const QString oldKey = AddUserPreset("/Old/Cat__Sunset.f1s", "Cat", "Sunset", "old");
  MakeBlockingFolder(UserTarget("Cat", "Sunset"));
  details_->AcceptNew("Sunset", "Cat", "new");
  prompts_->AnswerMessage(QMessageBox::Yes);  // the folder in the way is "there"
  manager_->SaveCurrent();

  // The question about the folder in the way, then the failure.
  ASSERT_EQ(prompts_->Calls().size(), 2);
  EXPECT_EQ(prompts_->Calls()[1].message.icon, QMessageBox::Critical);
  EXPECT_EQ(prompts_->Calls()[1].message.text, "The file could not be written.");
  EXPECT_EQ(manager_->Catalogue().keys(), QStringList{oldKey});
  EXPECT_TRUE(scene_->Calls().isEmpty());
  EXPECT_TRUE(QFileInfo(userFolder_ + "/Old/Cat__Sunset.f1s").isFile());

  // A recently used save that cannot be written stays quiet.
  MakeBlockingFolder(RecentFolder() + "/" + Stamp(clock_.LocalDateTime()));
  // The folder blocks exactly the stamp this save will use, because both read the same test clock.
  // The number of prompts must not move from 2.
  manager_->SaveCurrent(true);
  EXPECT_EQ(prompts_->Calls().size(), 2);
  EXPECT_EQ(manager_->Catalogue().keys(), QStringList{oldKey});
}

// Covers refusals before any file is written: a name that cannot become a file name shows that
// function's own message, and a missing user folder shows the write failure. The blocked folder
// must be the last case, because the quiet save after the loop relies on it still being blocked.
TEST_F(SaveCurrentTest, ARefusedNameOrAMissingUserFolderWritesNothing) {
  struct Case {
    const char* what;
    QString name, category;
    bool blockUserFolder;
    QMessageBox::Icon icon;
    QString text;  // empty: MakePresetFileName's message
  } const cases[] = {
      {"the name ..", "..", "", false, QMessageBox::Critical, ""},
      {"an empty name", "", "", false, QMessageBox::Critical, ""},
      {"no user folder", "Fine", "Cat", true, QMessageBox::Critical,
       "The file could not be written."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandboxReset();
    if (c.blockUserFolder) BlockUserFolder();
    QString refusal;
    // Called just for its message, which the manager is expected to show unchanged. For "Fine" the
    // message is not used, as that case brings its own text.
    MakePresetFileName(c.category, c.name, &refusal);
    details_->AcceptNew(c.name, c.category, "");
    manager_->SaveCurrent();
    ASSERT_EQ(prompts_->Calls().size(), 1);
    EXPECT_EQ(prompts_->Calls()[0].message.icon, c.icon);
    EXPECT_EQ(prompts_->Calls()[0].message.text, c.text.isEmpty() ? refusal : c.text);
    // Without this, an empty refusal would match an empty message and the test would pass with a
    // blank box.
    EXPECT_FALSE(prompts_->Calls()[0].message.text.isEmpty());
    EXPECT_TRUE(manager_->Catalogue().isEmpty());
    // Searches the whole sandbox and not just the user folder, so a preset written to some other
    // place in it would be found.
    EXPECT_EQ(PresetFiles(sandbox_.Folder()), QStringList());
  }
  // Without a user folder a recently used save is quiet too.
  manager_->SaveCurrent(true);
  EXPECT_EQ(prompts_->Calls().size(), 1);
  EXPECT_TRUE(manager_->Catalogue().isEmpty());
  EXPECT_EQ(PresetFiles(sandbox_.Folder()), QStringList());
}

// File name, entry name and the "Applied on" line must come from one reading of the clock;
// separate readings could fall on either side of a second. The description has three parts: what
// the setting is based on, the image file and the time.
TEST_F(SaveCurrentTest, ARecentlyUsedPresetIsNamedAndDescribedFromOneMoment) {
  // Built once before the loop, which works because each reset brings the clock back to the same
  // moment.
  const QString applied = "\n\nApplied on: " +
                          QLocale::system().toString(clock_.LocalDateTime(), QLocale::LongFormat);
  struct Case {
    const char* what;
    bool factoryDefault, modified, imagePath;
    QString description;
  } const cases[] = {
      {"the factory default", true, false, true,
       "Based on Factory Default\n\nUsed on file: /photos/portrait.jpg" + applied},
      {"a changed preset", false, true, true,
       "Based on Oil Paint | Bold Strokes (modified)\n\nUsed on file: /photos/portrait.jpg" +
           applied},
      {"no image path", false, false, false, "Based on Oil Paint | Bold Strokes\n\nUsed on file: " + applied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandboxReset();
    // The factory default keeps the untouched setting, so its description has no category and no "
    // | " separator.
    if (!c.factoryDefault) SetCurrent("Oil Paint", "Bold Strokes", "", c.modified);
    if (!c.imagePath) {
      InMemoryHostAdapter::ImageOptions options;
      // An image with default options has no path. The "Used on file: " label stays and is
      // followed directly by the blank line before "Applied on".
      host_.SelectImage(host_.AddImage(*MakeSamplePicture8(8, 8), options), false);
    }
    int loaded = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &General(), &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });
    // Taken after the setup and just before the save, so the later comparison shows changes made
    // by the save alone.
    const ParameterMap before = General().CurrentParameters();
    const int saved = Counter("Setting Saved");
    manager_->SaveCurrent(true);

    const QString key = "</Recently Used/2024_03_01_12_00_00.f1s";
    ASSERT_EQ(manager_->Catalogue().keys(), QStringList{key});
    const SettingEntry& entry = *manager_->Entry(key);
    EXPECT_EQ(entry.name, "2024.03.01 12:00:00");
    EXPECT_EQ(entry.category, "Recently Used");
    EXPECT_EQ(entry.description, c.description);
    EXPECT_TRUE(entry.recent);
    // The first of the two flags stays false: a preset is listed as recently used or as the user's
    // own, here not both.
    EXPECT_FALSE(entry.user);
    ParameterMap written;
    ASSERT_TRUE(ReadPresetFile(userFolder_ + key.mid(1), written));
    EXPECT_EQ(written.value(SEde).toString(), c.description);
    EXPECT_EQ(written.value(SEca).toString(), "Recently Used");
    // Only shown: no dialog, no question, no counter, the setting unchanged.
    EXPECT_TRUE(details_->Runs().isEmpty());
    EXPECT_TRUE(prompts_->Calls().isEmpty());
    EXPECT_EQ(Counter("Setting Saved"), saved);
    EXPECT_EQ(loaded, 0);
    // The whole parameter map is compared. Name, category and description must be stored in a
    // copy, as writing them into the current setting would rename what the user is working on.
    EXPECT_EQ(General().CurrentParameters(), before);
    // The scene gets the description wrapped for a tooltip, while the entry and the file keep it
    // unwrapped.
    EXPECT_EQ(scene_->Calls().first().Text(),
              "AddSetting " + key + " Recently Used 2024.03.01 12:00:00 " +
                  WrapToolTipText(c.description));
    for (const SceneCall& call : scene_->Calls()) {
      EXPECT_NE(call.method, "SelectSetting");
      EXPECT_NE(call.method, "showUser");
    }
  }
}

// The trim leaves at most eleven stamped files and the new one makes twelve. With 15 stamps the 4
// oldest go, with 12 one goes, and with 11 none.
TEST_F(SaveCurrentTest, TheTrimKeepsTheNewestElevenBeforeTheNewFile) {
  const QDateTime start(QDate(2023, 5, 1), QTime(8, 0));
  struct Case {
    const char* what;
    int stamped;
    QStringList others;    // other names in the folder
    // In the last case 12 stamps and the one with the upper-case suffix make 13, so 2 go: the
    // January file and the first one of May.
    int removedOldest;     // of the stamped ones
  } const cases[] = {
      {"15 and one odd file", 15, {"notes.f1s"}, 4},
      {"11", 11, {}, 0},
      {"12", 12, {}, 1},
      // The suffix in another case is still a stamp; folders, links and
      // other suffixes are never touched.
      {"suffix case, folders and links", 12,
       {"2023_01_01_00_00_00.F1S", "folder.f1s/", "link.f1s@", "photo.jpg"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SandboxReset();
    ASSERT_TRUE(QDir().mkpath(RecentFolder()));
    QStringList stamps;
    for (int i = 0; i < c.stamped; ++i) {
      // One file per hour from 08:00, so the list runs from oldest to newest and lies well before
      // the clock's 2024.
      stamps << Stamp(start.addSecs(3600 * i));
      // Every second one is in the catalogue too; its entry goes with it.
      if (i % 2) AddUserPreset("/Recently Used/" + stamps.last(), "Recently Used", "r", "", true);
      else WritePreset(RecentFolder() + "/" + stamps.last(), "Recently Used", "r", "");
    }
    for (const QString& other : c.others) {
      // A trailing "/" in the table asks for a folder and "@" for a link; the mark is cut off to
      // get the real name.
      const QString path = RecentFolder() + "/" + QString(other).remove(QRegExp("[/@]$"));
      if (other.endsWith('/')) MakeBlockingFolder(path);
      else if (other.endsWith('@')) ASSERT_TRUE(QFile::link(userFolder_ + "/elsewhere.f1s", path));
      else WritePreset(path, "x", "x", "");
    }
    // January lies before the May stamps, so it goes to the front. That keeps the list oldest
    // first, which the mid() below depends on.
    if (c.others.contains("2023_01_01_00_00_00.F1S")) stamps.prepend("2023_01_01_00_00_00.F1S");

    manager_->SaveCurrent(true);
    // Drops the oldest entries and adds the file just saved. Only stamped names are listed, so
    // notes.f1s must not turn up among the preset files found.
    QStringList expected = stamps.mid(c.removedOldest) + QStringList{Stamp(clock_.LocalDateTime())};
    expected.sort();
    QStringList found = PresetFiles(RecentFolder());
    found.removeAll("link.f1s");  // a dangling link is listed by name only
    EXPECT_EQ(found, expected);
    // isSymLink() looks at the link itself, so it works although the target does not exist.
    EXPECT_EQ(QFileInfo(RecentFolder() + "/link.f1s").isSymLink(), c.others.contains("link.f1s@"));
    EXPECT_EQ(QFileInfo(RecentFolder() + "/folder.f1s").isDir(), c.others.contains("folder.f1s/"));
    EXPECT_TRUE(QFileInfo::exists(RecentFolder() + "/photo.jpg") == c.others.contains("photo.jpg"));
    // Every entry left names a file that is there.
    for (auto it = manager_->Catalogue().cbegin(); it != manager_->Catalogue().cend(); ++it)
      EXPECT_TRUE(QFileInfo(userFolder_ + it.value()->path).isFile()) << it.key().toStdString();
    for (const SceneCall& call : scene_->Calls()) {
      if (call.method == "RemoveSetting") {
        // Entries dropped by the trim carry false, like replaced ones and unlike those the user
        // deletes.
        EXPECT_EQ(call.arguments, QVariantList{false});
      }
    }
    EXPECT_TRUE(prompts_->Calls().isEmpty());
  }
}

// The stamp has a resolution of one second. After 400 ms the name is the same, so the second save
// replaces the first without a question; another 600 ms reach 12:00:01 and give a second file and
// entry.
TEST_F(SaveCurrentTest, TwoSavesInOneSecondGiveOneFileAndOneEntry) {
  manager_->SaveCurrent(true);
  clock_.Advance(400);
  manager_->SaveCurrent(true);
  EXPECT_EQ(PresetFiles(RecentFolder()), QStringList{"2024_03_01_12_00_00.f1s"});
  EXPECT_EQ(manager_->Catalogue().size(), 1);
  clock_.Advance(600);
  manager_->SaveCurrent(true);
  EXPECT_EQ(PresetFiles(RecentFolder()),
            (QStringList{"2024_03_01_12_00_00.f1s", "2024_03_01_12_00_01.f1s"}));
  EXPECT_EQ(manager_->Catalogue().size(), 2);
}

}  // namespace
