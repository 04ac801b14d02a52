// The catalogue's entries, keys, folders and the operations over one entry,
// against the recording scene, the scripted details dialog and the scripted
// prompts; presets from the build tree's factory data or small generated
// trees.
#include "presets/store/settings_manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/qt_printers.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/recording_settings_scene.h"
#include "presets/scripted_setting_details.h"
#include "presets/store/edit_settings_prompts.h"
#include "presets/store/preset_dialog_parent.h"
#include "presets/preset_relative_path.h"
#include "services/scoped_ui_language.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"

namespace {

using namespace Code;

// gtest builds a new fixture object for each test, so catalogue entries and recorded scene calls
// do not carry over from one test to the next. The sandbox is the first member because members are
// constructed in declaration order and destroyed in reverse: it is in place before the manager
// exists and goes away after it.
class SettingsManagerTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no body runs without a valid sandbox
  // and a created filter.
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    // The filter is created over host_, so the host has to outlive it. TearDown runs before the
    // members are destroyed, which keeps that order. The loading tests reach a filter through
    // GeneralFilter::Instance(), not through general_.
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
  }
  void TearDown() override { DestroyGeneralFilter(general_); }

  // The sandbox keeps the build tree's factory data.
  SettingsSandbox sandbox_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  SettingsManager manager_;
  RecordingSettingsScene scene_;
};

// A key is one marker character followed by the relative path: '<' for user and recently used
// presets, '>' for factory ones. Since '<' sorts before '>', the sorted catalogue lists the
// factory entries last without comparing any flag.
TEST_F(SettingsManagerTest, KeysFollowTheFlagsAndUserKeysSortFirst) {
  struct Case {
    bool isUser, recent;
    const char* key;
    bool user;  // the entry's flag
  } const cases[] = {
      {false, false, ">/Ink/a.f1s", false},
      {true, false, "</Ink/a.f1s", true},
      // A recently used preset is never a user one, whatever it was told.
      {false, true, "</Recently Used/b.f1s", false},
      {true, true, "</Recently Used/b.f1s", false},
  };
  for (const Case& c : cases) {
    // Dropping the marker gives the path back: "</Ink/a.f1s" becomes "/Ink/a.f1s". The table
    // therefore states the expected key once and derives the input from it.
    const QString path = QString::fromLatin1(c.key).mid(1);
    // The last two rows produce the same key, so four registrations leave three entries in the
    // catalogue.
    const QString key =
        manager_.RegisterEntry("Cat", "Name", path, "Desc", c.isUser, c.recent, FiIN);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(SettingsManager::MakeSettingKey(path, c.isUser, c.recent), key);
    const SettingEntryPtr entry = manager_.Entry(key);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->user, c.user) << c.key;
    EXPECT_EQ(entry->recent, c.recent) << c.key;
    EXPECT_FALSE(entry->favourite);
    EXPECT_EQ(entry->filterMode, FiIN);
    EXPECT_EQ(entry->path, path);
  }
  // The same relative path in both trees is two entries; a key filed again
  // replaces its entry.
  EXPECT_EQ(manager_.Catalogue().keys(),
            (QStringList{"</Ink/a.f1s", "</Recently Used/b.f1s", ">/Ink/a.f1s"}));
  EXPECT_EQ(manager_.Entry("</Recently Used/b.f1s")->recent, true);
  // Only the loaders fill the key order, and nothing reached a scene.
  EXPECT_TRUE(manager_.KeyOrder().isEmpty());
  EXPECT_EQ(manager_.Scene(), nullptr);
}

// The user entry's key "</Ink/Ink__Pen.f1s" sorts before the recent one, so taking the first match
// by name would return it even when no user preset was asked for. The search has to look at the
// user flag as well as at category and name.
TEST_F(SettingsManagerTest, FindSettingTakesRecentBeforeFactoryAndUserOnlyWhenAsked) {
  const QString factory =
      manager_.RegisterEntry("Ink", "Pen", "/Ink/Ink__Pen.f1s", "", false, false, FiIN);
  const QString recent = manager_.RegisterEntry(
      "Ink", "Pen", "/Recently Used/2020_01_01_00_00_00.f1s", "", false, true, FiIN);
  const QString user =
      manager_.RegisterEntry("Ink", "Pen", "/Ink/Ink__Pen.f1s", "", true, false, FiIN);
  // The misses differ from a stored entry by one detail each, a lower-case category or a trailing
  // space, so the lookup neither folds case nor trims. Empty strings are no wildcard, and a miss
  // gives a null key.
  struct Case {
    const char *category, *name;
    bool isUser;
    QString expected;
  } const cases[] = {
      {"Ink", "Pen", false, recent},    {"Ink", "Pen", true, user},
      {"ink", "Pen", false, QString()},  // exact, case-sensitive
      {"Ink", "Pen ", true, QString()}, {"", "", false, QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(manager_.FindSetting(c.category, c.name, c.isUser), c.expected)
        << c.category << "|" << c.name << "|" << c.isUser;
  }
  // Without the recently used one the factory preset is found.
  manager_.Entry(recent)->name = "Other";
  // Entry returns a pointer to the catalogue's own entry, so the rename above is visible to the
  // search without registering the entry again.
  EXPECT_EQ(manager_.FindSetting("Ink", "Pen", false), factory);
}

// Categories come out in key order, not in order of registration. The paths /a, /b, /c and /d
// carry A, B, B and b, so the second B is dropped and b stays as a category of its own. The
// factory and recently used entries add nothing.
TEST_F(SettingsManagerTest, UserCategoriesAreDistinctInCatalogueOrder) {
  manager_.RegisterEntry("B", "1", "/c.f1s", "", true, false, FiOP);
  manager_.RegisterEntry("A", "2", "/a.f1s", "", true, false, FiOP);
  manager_.RegisterEntry("B", "3", "/b.f1s", "", true, false, FiOP);
  manager_.RegisterEntry("b", "4", "/d.f1s", "", true, false, FiOP);
  manager_.RegisterEntry("Factory", "5", "/0.f1s", "", false, false, FiOP);
  manager_.RegisterEntry("Recent", "6", "/Recently Used/0.f1s", "", false, true, FiOP);
  EXPECT_EQ(manager_.UserCategories(), (QStringList{"A", "B", "b"}));
}

TEST(PresetRelativePathTest, OnlyPathsInsideTheFolderToAPresetFilePass) {
  // A path passes when it starts with a slash, has no empty, "." or ".." segment, holds no NUL and
  // ends in .f1s in either case. "/a..b/c.F1s" is accepted because its dots are part of a longer
  // segment name and do not form a segment themselves.
  struct Case {
    QString path;
    bool valid;
  } const cases[] = {
      {"/a.f1s", true},
      {"/Ink/Ink__Fine Pen.f1s", true},
      {"/Recently Used/2020_01_01_00_00_00.F1S", true},
      {"/a..b/c.F1s", true},
      {"a.f1s", false},
      {"", false},
      {"/", false},
      {"/../../.bashrc", false},
      {"/../../x.f1s", false},
      {"/a/./b.f1s", false},
      {"/a/../b.f1s", false},
      {"//etc/x.f1s", false},
      {"/a//b.f1s", false},
      {"/a/b.f1s/", false},
      {"/x.txt", false},
      {"/x.f1s.txt", false},
      {QString("/a") + QChar(0) + "b.f1s", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidPresetRelativePath(c.path), c.valid) << c.path.toStdString();
  }
}

// The folder follows from the entry's flags: user and recently used presets live under the user
// folder, the others under the factory folder. Registration accepts a malformed path; it is
// refused later, when the key is turned into a file path, and the answer is then an empty string.
TEST_F(SettingsManagerTest, SettingFilePathJoinsOnlyValidPathsToTheirFolder) {
  const QString user = SettingsManager::UserPresetFolder();
  const QString factory = SettingsManager::FactoryPresetFolder();
  ASSERT_EQ(user, sandbox_.UserFolder() + "/Velquor/Daubery 4/Daubery");
  ASSERT_EQ(factory, FactoryDataFolder() + "/Daubery");
  EXPECT_EQ(SettingsManager::ManifestPath(), user + "/manifest.xml");

  struct Case {
    const char* path;
    bool isUser, recent;
    QString expected;
  } const cases[] = {
      {"/Ink/a.f1s", false, false, factory + "/Ink/a.f1s"},
      {"/Ink/a.f1s", true, false, user + "/Ink/a.f1s"},
      {"/Recently Used/b.F1S", false, true, user + "/Recently Used/b.F1S"},
      {"/../../.bashrc", true, false, QString()},
      {"/../../x.f1s", false, false, QString()},
      {"/a/./b.f1s", true, false, QString()},
      {"//etc/x.f1s", true, false, QString()},
      {"/x.txt", false, false, QString()},
      {"x.f1s", true, false, QString()},
  };
  for (const Case& c : cases) {
    const QString key = manager_.RegisterEntry("C", "N", c.path, "", c.isUser, c.recent, FiOP);
    EXPECT_EQ(manager_.SettingFilePath(key), c.expected) << c.path;
  }
  // Case::path is a const char*, which would end at the NUL, so this path is built as a QString
  // and registered apart from the table.
  const QString withNul =
      manager_.RegisterEntry("C", "N", QString("/a") + QChar(0) + ".f1s", "", true, false, FiOP);
  EXPECT_EQ(manager_.SettingFilePath(withNul), QString());
  EXPECT_EQ(manager_.SettingFilePath("</not/filed.f1s"), QString());
  // Nine table rows and the NUL path give ten distinct keys. The count also shows that asking for
  // the path of an unknown key did not insert an entry for it.
  EXPECT_EQ(manager_.Catalogue().size(), 10);
  EXPECT_FALSE(manager_.Entry("</not/filed.f1s"));
}

// Both entries are registered while the folders still exist. The paths are asked for afterwards,
// so the test sees whether a folder is looked up at the time of the call or remembered from
// registration.
TEST_F(SettingsManagerTest, AnEmptyDataFolderGivesNoFolderAndNoPaths) {
  const QString userKey = manager_.RegisterEntry("C", "N", "/a.f1s", "", true, false, FiOP);
  const QString factoryKey = manager_.RegisterEntry("C", "N", "/a.f1s", "", false, false, FiOP);

  // No factory data installed.
  SetFactoryDataFolder(sandbox_.Folder() + "/missing");
  // Losing the factory folder must not affect user presets: the factory key gives no path while
  // the user key still does.
  EXPECT_EQ(SettingsManager::FactoryPresetFolder(), QString());
  EXPECT_EQ(manager_.SettingFilePath(factoryKey), QString());
  EXPECT_FALSE(manager_.SettingFilePath(userKey).isEmpty());

  // A user folder that cannot be created: under a regular file.
  QFile blocker(sandbox_.Folder() + "/blocker");
  // Creating a folder below a regular file fails whatever the permissions are, so this also works
  // when the tests run as root.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QSettings settings;
  WriteSetting(settings, SharedSettings::kUserFolder, blocker.fileName() + "/user");
  settings.sync();
  EXPECT_EQ(SettingsManager::UserPresetFolder(), QString());
  EXPECT_EQ(SettingsManager::ManifestPath(), QString());
  // The same key gave a path a few lines earlier. It gives none now because the folder is resolved
  // again on each call.
  EXPECT_EQ(manager_.SettingFilePath(userKey), QString());
}

TEST_F(SettingsManagerTest, AddToSceneShowsTheEntryWithItsFiveRoles) {
  const QString description =
      "A description long enough to be wrapped into two lines of the tooltip.";
  const QString key =
      manager_.RegisterEntry("Cat", "Name", "/Cat__Name.f1s", description, true, false, FiWA);
  // Registration leaves favourite false, so setting it here shows that the favs role is read from
  // the entry and is not a constant.
  manager_.Entry(key)->favourite = true;

  // Without a scene the call has to return quietly. The entry stays in the catalogue and can be
  // added once a scene is attached.
  manager_.AddToScene(key);  // no scene yet
  manager_.SetScene(&scene_);
  scene_.ClearCalls();  // attaching fills the scene in load order
  manager_.AddToScene("</unknown.f1s");
  EXPECT_TRUE(scene_.Calls().isEmpty());

  manager_.AddToScene(key);
  // One AddSetting and five SetSettingData calls make six. The fatal check protects the indexing
  // below from a shorter list.
  ASSERT_EQ(scene_.Calls().size(), 6);
  EXPECT_EQ(scene_.Calls()[0].method, "AddSetting");
  EXPECT_EQ(scene_.Shown(key), (QStringList{"Cat", "Name", WrapToolTipText(description)}));
  // If wrapping left this text as it was, the check above would also pass for a tooltip that was
  // never wrapped.
  EXPECT_NE(WrapToolTipText(description), description);
  const QStringList roles = {
      "SetSettingData " + key + " favs true", "SetSettingData " + key + " SEus true",
      "SetSettingData " + key + " FiMO " + QString::number(FiWA),
      "SetSettingData " + key + " recs false", "SetSettingData " + key + " seID " + key};
  EXPECT_EQ(scene_.CallTexts().mid(1), roles);
  EXPECT_EQ(scene_.Data(key, SettingRole::FiMO).type(), QVariant::Int);
  EXPECT_EQ(scene_.Data(key, SettingRole::seID).toString(), key);
  EXPECT_EQ(SettingRole::seID, FourCC("seID"));
}

// Each detail is stored twice: under a plain key, and in a map from language to text. Only the
// current language's entry in the map is written, so "en-us" survives a change made in "de-de".
// The name keeps its surrounding spaces.
TEST_F(SettingsManagerTest, StoreSettingDetailsWritesTheUiLanguageAndKeepsTheOthers) {
  const ScopedUILanguage language("de-de");
  struct Case {
    const char* description;
    QVariantMap expectedDescriptions;
  } const cases[] = {
      {"Neu", QVariantMap{{"en-us", "Old"}, {"de-de", "Neu"}}},
      // The marker keeps the translated descriptions.
      {"emptydesc", QVariantMap{{"en-us", "Old"}}},
  };
  // In the second round the plain description holds the marker text itself, but the language map
  // gets no "de-de" entry. A marker stored there would be taken for a translation.
  for (const Case& c : cases) {
    ParameterMap params = NewParameterMap();
    params.insert(SEls, QVariantMap{{"en-us", "Old name"}});
    params.insert(SEld, QVariantMap{{"en-us", "Old"}});
    SettingsManager::StoreSettingDetails(params, " Name ", "Kategorie", c.description);
    EXPECT_EQ(params.value(SEna).toString(), " Name ");
    EXPECT_EQ(params.value(SEca).toString(), "Kategorie");
    EXPECT_EQ(params.value(SEde).toString(), c.description);
    EXPECT_EQ(params.value(SEls).toMap(),
              (QVariantMap{{"en-us", "Old name"}, {"de-de", " Name "}}));
    EXPECT_EQ(params.value(SElc).toMap(), (QVariantMap{{"de-de", "Kategorie"}}));
    EXPECT_EQ(params.value(SEld).toMap(), c.expectedDescriptions) << c.description;
  }
  // Without the language maps they are made.
  ParameterMap bare;
  SettingsManager::StoreSettingDetails(bare, "N", "C", "D");
  EXPECT_EQ(bare.value(SEld).toMap(), (QVariantMap{{"de-de", "D"}}));
}

// The manager fills a request from the caller's strings and its own user categories, runs the
// dialog, and writes the answer back through the references. The name is returned as typed, the
// description is trimmed, and the category depends on the kind of choice; kNone gives an empty
// one.
TEST_F(SettingsManagerTest, EditSettingDetailsRunsTheDialogAndReadsItsChoice) {
  manager_.RegisterEntry("Mine", "1", "/b.f1s", "", true, false, FiOP);
  manager_.RegisterEntry("Alpha", "2", "/a.f1s", "", true, false, FiOP);
  manager_.RegisterEntry("Factory", "3", "/a.f1s", "", false, false, FiOP);
  QWidget* const window = reinterpret_cast<QWidget*>(&scene_);  // never dereferenced
  SetPresetDialogParentSource([window] { return window; });

  using Choice = SettingDetailsAnswer::Category;
  struct Case {
    Choice choice;
    QString expectedCategory;
  } const cases[] = {
      {Choice::kExisting, "Alpha"},
      {Choice::kNew, "Brand new"},
      {Choice::kNone, ""},
  };
  for (const Case& c : cases) {
    ScriptedSettingDetails details;
    // Both category texts are filled in for each case, so the choice alone decides which one is
    // returned.
    SettingDetailsAnswer answer;
    answer.choice = c.choice;
    answer.existingCategory = "Alpha";
    answer.newCategory = "Brand new";
    answer.name = "  Spaced  ";
    answer.description = "\n  Described \n";
    details.Accept(answer);
    QString name = "Old", category = "Mine", description = "Old text";
    ParameterMap params{{FiMO, FiIN}};
    ASSERT_TRUE(manager_.EditSettingDetails(name, category, description, params, true, "Title"));
    EXPECT_EQ(name, "  Spaced  ");
    EXPECT_EQ(description, "Described");
    EXPECT_EQ(category, c.expectedCategory);

    ASSERT_EQ(details.Runs().size(), 1);
    const SettingDetailsRequest& request = details.Runs()[0].request;
    EXPECT_EQ(request.parent, window);
    EXPECT_EQ(request.name, "Old");
    EXPECT_EQ(request.category, "Mine");
    // The list follows the keys, so Alpha at /a.f1s precedes Mine at /b.f1s although it was
    // registered later. The factory category is left out.
    EXPECT_EQ(request.categories, (QStringList{"Alpha", "Mine"}));
    EXPECT_EQ(request.description, "Old text");
    EXPECT_TRUE(request.force);
    EXPECT_EQ(request.title, "Title");
    EXPECT_EQ(details.Runs()[0].parameters, params);
  }
  // The source is process-wide and would otherwise still supply this window: the rejected run
  // below expects a null parent.
  SetPresetDialogParentSource(nullptr);

  // Rejected, or no dialog installed at all: nothing changes.
  for (bool scripted : {true, false}) {
    QString name = "Old", category = "Mine", description = "Old text";
    ParameterMap params;
    if (scripted) {
      ScriptedSettingDetails details;
      details.Reject();
      EXPECT_FALSE(manager_.EditSettingDetails(name, category, description, params, false, ""));
      EXPECT_EQ(details.Runs().size(), 1);
      EXPECT_EQ(details.Runs()[0].request.parent, nullptr);
    } else {
      EXPECT_FALSE(manager_.EditSettingDetails(name, category, description, params, false, ""));
    }
    EXPECT_EQ(name, "Old");
    EXPECT_EQ(category, "Mine");
    EXPECT_EQ(description, "Old text");
  }
}

// LoadSetting reads the preset file, applies it to the filter, which emits newSettingLoaded, and
// selects the entry in the scene when its second argument is true.
TEST_F(SettingsManagerTest, LoadingAFactoryPresetSwitchesTheMediumAndSelectsIt) {
  const QString key =
      manager_.RegisterEntry("Ink", "Fine Pen", "/Ink/Ink__Fine Pen.f1s", "", false, false, FiIN);
  ASSERT_TRUE(QFileInfo(manager_.SettingFilePath(key)).isFile())
      << manager_.SettingFilePath(key).toStdString();
  GeneralFilter& filter = *GeneralFilter::Instance();
  // The filter must start in another medium; otherwise the check after loading would pass even if
  // nothing had been loaded.
  ASSERT_NE(GetIntParameter(filter.CurrentParameters(), FiMO), FiIN);
  int loaded = 0;
  QObject::connect(&filter, &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });
  manager_.SetScene(&scene_);
  scene_.ClearCalls();  // attaching fills the scene in load order

  manager_.LoadSetting(key, false);
  EXPECT_EQ(GetIntParameter(filter.CurrentParameters(), FiMO), FiIN);
  EXPECT_FALSE(GetBoolParameter(filter.CurrentParameters(), SEus));
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(scene_.Calls().isEmpty());

  manager_.LoadSetting(key, true);
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(scene_.CallTexts(), QStringList{"SelectSetting " + key});

  // ReadSettingParameters fills a map owned by the caller from the same file.
  ParameterMap read = NewParameterMap();
  manager_.ReadSettingParameters(key, read);
  EXPECT_EQ(GetIntParameter(read, FiMO), FiIN);
  EXPECT_EQ(read.value(SEna).toString(), "Fine Pen");
}

TEST_F(SettingsManagerTest, AUserPresetLoadsAsUserAndMissingFilesLoadNothing) {
  const QString userFolder = SettingsManager::UserPresetFolder();
  ASSERT_TRUE(QDir().mkpath(userFolder + "/Paint"));
  // The file is a copy of the factory preset that the previous test loads as a non-user one. SEus
  // being true at the end therefore comes from the entry and not from the file's contents.
  ASSERT_TRUE(QFile::copy(SettingsManager::FactoryPresetFolder() + "/Ink/Ink__Fine Pen.f1s",
                          userFolder + "/Paint/Mine.f1s"));
  const QString user =
      manager_.RegisterEntry("Ink", "Fine Pen", "/Paint/Mine.f1s", "", true, false, FiIN);
  const QString missing =
      manager_.RegisterEntry("C", "N", "/Paint/Gone.f1s", "", true, false, FiOP);
  const QString refused =
      manager_.RegisterEntry("C", "N", "/../Paint/Mine.f1s", "", true, false, FiOP);
  GeneralFilter& filter = *GeneralFilter::Instance();
  int loaded = 0;
  QObject::connect(&filter, &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });
  manager_.SetScene(&scene_);
  scene_.ClearCalls();  // attaching fills the scene in load order

  // Three reasons to load nothing: a well-formed path without a file, a path refused for its ".."
  // segment, and a key that was not registered. None may emit the signal or select anything in the
  // scene.
  for (const QString& key : {missing, refused, QString("</unknown.f1s")}) {
    manager_.LoadSetting(key, true);
    // The value 7 marks the caller's map, which has to come back unchanged when there is nothing
    // to read.
    ParameterMap kept{{FiMO, 7}};
    manager_.ReadSettingParameters(key, kept);
    EXPECT_EQ(kept, (ParameterMap{{FiMO, 7}})) << key.toStdString();
  }
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(scene_.Calls().isEmpty());

  // This successful load also shows that the signal connection works, which gives the zero count
  // above its meaning.
  manager_.LoadSetting(user, false);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(GetBoolParameter(filter.CurrentParameters(), SEus));
  EXPECT_EQ(GetIntParameter(filter.CurrentParameters(), FiMO), FiIN);
}

// The second instance is checked by its empty catalogue and not by its address, because the
// allocator may hand out the same memory again. The last release leaves no instance behind for
// later tests.
TEST(SettingsManagerInstanceTest, MadeOnFirstUseAndReleasable) {
  SettingsManager& first = SettingsManager::Instance();
  EXPECT_EQ(&SettingsManager::Instance(), &first);
  EXPECT_EQ(first.RecentlyUsedLabel(), "Recently Used");
  EXPECT_TRUE(first.Catalogue().isEmpty());
  SettingsManager::ReleaseInstance();
  SettingsManager::ReleaseInstance();  // twice is harmless
  SettingsManager& second = SettingsManager::Instance();
  EXPECT_TRUE(second.Catalogue().isEmpty());
  SettingsManager::ReleaseInstance();
}

// ---- The dialog's two file questions --------------------------------------

class FileQuestionsTest : public ::testing::Test {
 protected:
  // Creates a one-byte file in the temporary folder and returns its full path. The folder and its
  // contents are removed together with the fixture.
  QString Write(const QString& name) {
    QFile file(dir_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return file.fileName();
  }

  QTemporaryDir dir_;
  ScriptedPrompts prompts_;
  QWidget* const parent_ = reinterpret_cast<QWidget*>(&dir_);  // never dereferenced
};

TEST_F(FileQuestionsTest, ConfirmOverwriteAsksOnlyWhenSomethingIsThere) {
  const QString file = Write("a.f1s");
  // QFile::exists follows links and reports false for a dangling one. The question must still be
  // asked, since the link itself occupies the name.
  const QString link = dir_.filePath("dangling.f1s");
  ASSERT_TRUE(QFile::link(dir_.filePath("nowhere"), link));
  struct Case {
    QString path;
    bool answered;
    QMessageBox::StandardButton answer;
    bool expected;
  } const cases[] = {
      {dir_.filePath("none.f1s"), false, QMessageBox::NoButton, true},
      {file, true, QMessageBox::Yes, true},
      {file, true, QMessageBox::No, false},
      {link, true, QMessageBox::No, false},
      // Closed without an answer: only No refuses.
      {file, false, QMessageBox::NoButton, true},
  };
  for (const Case& c : cases) {
    // New prompts for each case start with no recorded calls and no queued answer, so the count
    // below belongs to this case alone.
    ScriptedPrompts prompts;
    if (c.answered) prompts.AnswerMessage(c.answer);
    EXPECT_EQ(EditSettingsDlgBase::ConfirmOverwrite(parent_, c.path, "My Name"), c.expected)
        << c.path.toStdString();
    const bool asks = c.path != dir_.filePath("none.f1s");
    ASSERT_EQ(prompts.Calls().size(), asks ? 1 : 0);
    if (!asks) continue;
    const MessageRequest& box = prompts.Calls()[0].message;
    EXPECT_EQ(box.text,
              " 'My Name' already exists. Would you like to replace it? This operation cannot be "
              "undone");
    EXPECT_EQ(box.title, "Daubery");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(box.parent, parent_);
  }
  // Asking leaves the file in place even after a Yes; replacing it is up to the caller.
  EXPECT_TRUE(QFile::exists(file));
}

TEST_F(FileQuestionsTest, RemoveFileRemovesFilesAndLinksButNeverLinkTargets) {
  QTemporaryDir outside;
  const QString target = outside.filePath("target.f1s");
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString link = dir_.filePath("link.f1s");
  ASSERT_TRUE(QFile::link(target, link));
  const QString dangling = dir_.filePath("dangling.f1s");
  ASSERT_TRUE(QFile::link(dir_.filePath("nowhere"), dangling));
  const QString file = Write("a.f1s");

  // A missing file counts as removed, so the first path succeeds although there is nothing to
  // delete.
  for (const QString& path : {dir_.filePath("none.f1s"), file, link, dangling}) {
    EXPECT_TRUE(EditSettingsDlgBase::RemoveFile(parent_, path)) << path.toStdString();
    // Both questions are needed: exists() is false for a dangling link that is still there, while
    // isSymLink() looks at the link itself.
    EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << path.toStdString();
  }
  EXPECT_TRUE(QFile::exists(target));
  EXPECT_TRUE(prompts_.Calls().isEmpty());

  // A folder in the file's place cannot be unlinked, even by root.
  const QString folder = dir_.filePath("folder.f1s");
  // The nested folder keeps the directory from being empty, so removing it as an empty directory
  // would fail too.
  ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
  // The answer has to be queued before the call, because the message box is answered while
  // RemoveFile is still running.
  prompts_.AnswerMessage(QMessageBox::Ok);
  EXPECT_FALSE(EditSettingsDlgBase::RemoveFile(parent_, folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  ASSERT_EQ(prompts_.Calls().size(), 1);
  const MessageRequest& box = prompts_.Calls()[0].message;
  EXPECT_EQ(box.text, "The file '" + folder +
                          "' could not be deleted.\n Please make sure it is writable and that is "
                          "not opened by another process.");
  EXPECT_EQ(box.title, "Daubery");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(box.parent, parent_);
}

}  // namespace
