// Loading the catalogue from the manifest or the folders, attaching the
// scene, the background check and what follows from it, and a moved user
// folder: program runs one after the other over small generated preset
// trees, with the recording scene and the test clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <atomic>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/four_char_code.h"
#include "params/qt_printers.h"
#include "params/settings_keys.h"
#include "presets/recording_settings_scene.h"
#include "presets/store/manifest_check.h"
#include "presets/store/manifest_file.h"
#include "presets/store/preset_folder_scan.h"
#include "presets/store/settings_manager.h"
#include "preset_tree_support.h"
#include "services/scoped_ui_language.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"

namespace {

// Queued signals need an application object.
void EnsureApplication() {
  // QCoreApplication keeps references to argc and argv for its whole lifetime, so these are static
  // and outlive this call.
  static int argc = 1;
  static char name[] = "catalogue_loading_test";
  static char* argv[] = {name, nullptr};
  // One application serves all tests of the process: whichever fixture comes first creates it, and
  // later calls find the instance and leave it alone.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Browser order and key order differ, so a list in browser order goes through here before it is
// compared with QMap keys, which are already ascending.
QStringList Sorted(QStringList keys) {
  keys.sort();
  return keys;
}

// One program run: its catalogue and the browser's scene.
struct ProgramRun {
  // Declared before the manager so that it is destroyed after it; the manager is handed a raw
  // pointer to this scene.
  std::unique_ptr<RecordingSettingsScene> scene = std::make_unique<RecordingSettingsScene>();
  // Construction already loads the catalogue, so the preset files, the manifest and the UI
  // language must be in place before a ProgramRun is made.
  std::unique_ptr<SettingsManager> manager = std::make_unique<SettingsManager>();

  void Attach() { manager->SetScene(scene.get()); }
  // Attaching a scene counts as one clearing too, so a run that attaches and then rebuilds gives
  // 2, and one that only attaches gives 1.
  int Rebuilds() const {
    int count = 0;
    for (const SceneCall& call : scene->Calls()) count += call.method == "RemoveAllSettings";
    return count;
  }
};

class CatalogueLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(factoryRoot_.isValid());
    // The sandbox stands before the preset folders are asked for below, and it takes the generated
    // factory root instead of the build tree's presets.
    sandbox_ = std::make_unique<SettingsSandbox>(factoryRoot_.path());
    ASSERT_TRUE(sandbox_->IsValid());
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    // Both folders are read once here. A test that changes the user folder setting has to ask
    // UserPresetFolder() again, because user_ keeps the first answer.
    factory_ = SettingsManager::FactoryPresetFolder();
    user_ = SettingsManager::UserPresetFolder();
    ASSERT_FALSE(factory_.isEmpty());
    ASSERT_FALSE(user_.isEmpty());
    // Three factory presets, one of them directly in the root, and two user-side ones below make
    // five keys for an unchanged tree.
    for (const char* path : {"/Ink/Pen.f1s", "/Paint/Bold.f1s", "/Default.f1s"})
      ASSERT_TRUE(WriteTreePreset(factory_, path));
    // These two keys start with '<' and so sort before the '>' keys of the factory presets; the
    // reload test relies on both the count and the position.
    for (const char* path : {"/Mine/One.f1s", "/Recently Used/2024-03-01 09.00.00.f1s"})
      ASSERT_TRUE(WriteTreePreset(user_, path));
  }
  void TearDown() override {
    // The filter goes first, while the sandbox and the host it was created with still exist.
    DestroyGeneralFilter(general_);
    sandbox_.reset();
  }

  // The keys of every readable preset file in both trees.
  QStringList FolderKeys() const {
    // The expected value is scanned from disk at each call, so it follows the files a test has
    // added or removed since SetUp.
    QStringList keys;
    for (const auto& tree : {std::make_pair(factory_, false), std::make_pair(user_, true)}) {
      // Files whose header cannot be read are skipped, since they are not expected in the
      // catalogue either.
      for (const ScannedPreset& preset : ScanPresetTree(tree.first, tree.second))
        if (preset.headerRead) keys << preset.key;
    }
    return Sorted(keys);
  }
  // The manifest's keys in file order; "unusable" when it cannot be read.
  static QStringList ManifestKeys(const QString& language = QStringLiteral("en-us")) {
    const ManifestReading reading = ReadManifestFile(SettingsManager::ManifestPath(), language);
    // No key can equal this word, because keys start with '<' or '>', so a comparison with real
    // keys fails visibly.
    if (!reading.usable) return {QStringLiteral("unusable")};
    QStringList keys;
    // Keys are rebuilt from path and flags by the same function that names catalogue entries,
    // which makes the two lists directly comparable.
    for (const ManifestEntry& e : reading.entries)
      keys << SettingsManager::MakeSettingKey(e.path, e.user, e.recent);
    return keys;
  }
  static bool ManifestExists() { return QFileInfo::exists(SettingsManager::ManifestPath()); }

  // A first run that scans, writes the manifest at attachment and ends.
  void RunOnceAndWriteTheManifest() {
    // The run is local, so its manager and scene are gone when this returns, and whatever the
    // caller changes next happens between two runs.
    ProgramRun run;
    run.Attach();
    ASSERT_TRUE(ManifestExists());
  }
  // Waits (bounded) for the running check and delivers its finished().
  static void FinishCheck(SettingsManager& manager) {
    // The check must still be known to the manager here. Its pointer is cleared only once
    // finished() has been delivered, which the last line confirms.
    VerifyManifestThread* check = manager.ManifestCheck();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->wait(5000));
    // wait() blocks without running the event loop, so the queued finished() is still undelivered.
    // The manager's reaction, a rebuild or a rescan, happens inside this call.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(manager.ManifestCheck(), nullptr);
  }
  static void ExpectShowsCatalogue(const ProgramRun& run) {
    // The scene's keys are sorted first because the map's keys() are ascending, so this compares
    // the content and not the browser order.
    EXPECT_EQ(Sorted(run.scene->OrderedSettingKeys()), run.manager->Catalogue().keys());
  }

  // Manifests are tied to a language; this one matches the default of ManifestKeys().
  ScopedUILanguage language_{QStringLiteral("en-us")};
  QTemporaryDir factoryRoot_;
  std::unique_ptr<SettingsSandbox> sandbox_;
  // The delay before a rescan passes only when a test advances this clock, so the tests can look
  // at the catalogue on either side of it.
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  QString factory_;
  QString user_;
};

TEST_F(CatalogueLoadingTest, WithoutAManifestTheFoldersAreScannedAndTheManifestWaitsForTheScene) {
  // No check runs in this case: the folders have just been read, so there is no older list to
  // compare them with.
  ProgramRun run;
  EXPECT_EQ(run.manager->ManifestCheck(), nullptr);
  EXPECT_EQ(run.manager->Catalogue().keys(), FolderKeys());
  EXPECT_EQ(Sorted(run.manager->KeyOrder()), FolderKeys());
  // The write is held back until a scene is attached, because the manifest lists the presets in
  // the scene's order.
  EXPECT_TRUE(run.manager->IsManifestWritePending());
  EXPECT_FALSE(ManifestExists());

  run.Attach();
  // Compared without sorting, as here the browser order itself has to agree between scene,
  // catalogue and manifest.
  EXPECT_EQ(run.scene->OrderedSettingKeys(), run.manager->KeyOrder());
  EXPECT_TRUE(run.manager->IsSceneFilled());
  EXPECT_FALSE(run.manager->IsManifestWritePending());
  EXPECT_EQ(ManifestKeys(), run.scene->OrderedSettingKeys());
  EXPECT_EQ(run.scene->CallTexts().last(), "showAll");
}

TEST_F(CatalogueLoadingTest, AStartFromTheManifestChecksTheFoldersAndFindsThemInStep) {
  RunOnceAndWriteTheManifest();
  // Read in a lambda so that the file is closed again before the second run opens the manifest.
  const QByteArray before = [] {
    QFile f(SettingsManager::ManifestPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ProgramRun run;
  ASSERT_NE(run.manager->ManifestCheck(), nullptr);
  // The catalogue is complete before the check has reported; the check only confirms or corrects
  // it later.
  EXPECT_EQ(run.manager->Catalogue().keys(), FolderKeys());
  run.Attach();
  FinishCheck(*run.manager);
  EXPECT_EQ(run.Rebuilds(), 1);  // the attachment only
  EXPECT_FALSE(run.manager->IsImportScanPending());
  QFile after(SettingsManager::ManifestPath());
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  // A check that finds everything in step must leave the manifest with the same bytes.
  EXPECT_EQ(after.readAll(), before);
}

// What changed in the folders between two runs, and whether the scene was
// attached before the check ended.
struct BetweenRuns {
  // Becomes the suffix of the test's name, so it has to be unique and made of characters
  // GoogleTest accepts there.
  const char* name;
  // A null path means that this kind of change does not happen; paths are relative to the tree's
  // root and start with a slash.
  const char* factoryAdded;
  const char* userAdded;
  const char* userRemoved;
  // When false, the check ends with no scene to show its result, and the follow-up has to wait for
  // the attachment or work without one.
  bool attachFirst;
  bool rebuilt;  // else the user folder is rescanned
};

class BetweenRunsTest : public CatalogueLoadingTest,
                        public ::testing::WithParamInterface<BetweenRuns> {};

TEST_P(BetweenRunsTest, TheCatalogueAndTheSceneFollowTheFoldersInTheSameRun) {
  const BetweenRuns& c = GetParam();
  // The first run's manifest describes the tree before the change, which is what gives the second
  // run's check something to find.
  RunOnceAndWriteTheManifest();
  if (c.factoryAdded) {
    ASSERT_TRUE(WriteTreePreset(factory_, c.factoryAdded));
  }
  if (c.userAdded) {
    ASSERT_TRUE(WriteTreePreset(user_, c.userAdded));
  }
  if (c.userRemoved) {
    ASSERT_TRUE(QFile::remove(user_ + c.userRemoved));
  }
  // The key expected for the added file: "/Ink/New.f1s" in the factory tree gives ">/Ink/New.f1s",
  // while user files, recently used ones included, start with '<'. It stays empty when a file was
  // only removed.
  const QString addedKey =
      c.factoryAdded ? SettingsManager::MakeSettingKey(c.factoryAdded, false, false)
      : c.userAdded  ? SettingsManager::MakeSettingKey(
                          c.userAdded, true, QString(c.userAdded).startsWith("/Recently Used/"))
                     : QString();

  ProgramRun run;
  if (c.attachFirst) run.Attach();
  FinishCheck(*run.manager);
  if (!c.attachFirst) {
    // A rebuild needs no scene and is done by now. An added user file alone is only noted, and the
    // rescan waits for the scene.
    EXPECT_EQ(run.manager->IsImportScanPending(), !c.rebuilt);
    run.Attach();
    // The flag falls at the attachment although the rescan has not run yet; from then on only the
    // clock holds it back.
    EXPECT_FALSE(run.manager->IsImportScanPending());
    if (!c.rebuilt) {
      // The rescan comes 10 ms after the attachment.
      EXPECT_FALSE(run.manager->Catalogue().contains(addedKey));
      // 9 ms is one short of the delay, and the further 1 ms completes the 10.
      clock_.Advance(9);
      EXPECT_FALSE(run.manager->Catalogue().contains(addedKey));
      clock_.Advance(1);
    }
  }
  EXPECT_EQ(run.manager->Catalogue().keys(), FolderKeys());
  ExpectShowsCatalogue(run);
  if (!addedKey.isEmpty()) {
    EXPECT_TRUE(run.scene->OrderedSettingKeys().contains(addedKey));
    const bool recent = addedKey.startsWith("</Recently Used/");
    EXPECT_EQ(run.manager->Entry(addedKey)->recent, recent);
    EXPECT_EQ(run.scene->Data(addedKey, SettingRole::recs), QVariant(recent));
  }
  EXPECT_FALSE(run.manager->IsManifestStale());
  // A rebuild starts no check of its own; the fresh manifest lists the folders.
  EXPECT_EQ(run.manager->ManifestCheck(), nullptr);
  EXPECT_EQ(Sorted(ManifestKeys()), FolderKeys());
  // Attachment and rebuild each clear the scene, giving 2. A rebuild before the attachment touches
  // no scene, and a rescan of the user folder does not clear it, so both leave 1.
  EXPECT_EQ(run.Rebuilds(), (c.rebuilt && c.attachFirst) ? 2 : 1);
}

// Additions to the factory tree and removals make the manifest stale and force a rebuild;
// additions to the user tree need only a rescan.
const BetweenRuns kBetweenRuns[] = {
    {"FactoryFileAdded", "/Ink/New.f1s", nullptr, nullptr, true, true},
    {"FactoryFileAddedBeforeTheScene", "/Ink/New.f1s", nullptr, nullptr, false, true},
    {"UserFileRemoved", nullptr, nullptr, "/Mine/One.f1s", true, true},
    {"UserFileAdded", nullptr, "/Mine/Two.f1s", nullptr, true, false},
    {"UserFileAddedBeforeTheScene", nullptr, "/Deeper/Still/Two.f1s", nullptr, false, false},
    {"RecentlyUsedFileAdded", nullptr, "/Recently Used/2024-03-02 10.00.00.f1s", nullptr, true,
     false},
};
INSTANTIATE_TEST_SUITE_P(Changes, BetweenRunsTest, ::testing::ValuesIn(kBetweenRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogueLoadingTest, AFavouriteSurvivesARebuild) {
  const QString key = SettingsManager::MakeSettingKey("/Mine/One.f1s", true, false);
  {
    // This run ends with the block, so the second run can know the favourite only from what was
    // stored on disk.
    ProgramRun run;
    run.Attach();
    run.manager->ToggleFavorite(key);
    ASSERT_TRUE(run.manager->Entry(key)->favourite);
  }
  // The new factory file makes the manifest stale and so brings about the rebuild the flag has to
  // survive.
  ASSERT_TRUE(WriteTreePreset(factory_, "/Ink/New.f1s"));
  ProgramRun run;
  run.Attach();
  FinishCheck(*run.manager);
  ASSERT_EQ(run.Rebuilds(), 2);
  EXPECT_TRUE(run.manager->Entry(key)->favourite);
  EXPECT_EQ(run.scene->Data(key, SettingRole::favs), QVariant(true));
  QFile favourites(SettingsManager::UserPresetFolder() + "/Fav.dat");
  ASSERT_TRUE(favourites.open(QIODevice::ReadOnly));
  EXPECT_EQ(favourites.readAll(), key.toUtf8() + "\r\n");
}

TEST_F(CatalogueLoadingTest, AMissingFactoryFolderIsNotStale) {
  // Removed before the first run, so the manifest holds no factory entries and the second run's
  // check has none to miss.
  ASSERT_TRUE(QDir(factory_).removeRecursively());
  RunOnceAndWriteTheManifest();
  ProgramRun run;
  run.Attach();
  FinishCheck(*run.manager);
  EXPECT_EQ(run.Rebuilds(), 1);
  EXPECT_TRUE(ManifestExists());
  EXPECT_EQ(run.manager->Catalogue().keys(), FolderKeys());
  // '<' sorts before '>', so a last key starting with '<' proves that no factory preset is listed.
  EXPECT_TRUE(run.manager->Catalogue().lastKey().startsWith('<'));
}

TEST_F(CatalogueLoadingTest, ALanguageSwitchScansAndRewritesTheRoot) {
  RunOnceAndWriteTheManifest();
  ScopedUILanguage german(QStringLiteral("de-de"));
  ProgramRun run;
  // The manifest on disk is for en-us and cannot be used under de-de, so this run scans the
  // folders and has nothing to check.
  EXPECT_EQ(run.manager->ManifestCheck(), nullptr);
  EXPECT_EQ(run.manager->Catalogue().keys(), FolderKeys());
  run.Attach();
  // The rewritten manifest carries the new language, which makes it unusable for the old one.
  EXPECT_EQ(ManifestKeys(QStringLiteral("en-us")), QStringList{"unusable"});
  EXPECT_EQ(ManifestKeys(QStringLiteral("de-de")), run.scene->OrderedSettingKeys());
}

TEST_F(CatalogueLoadingTest, AManifestThatCannotBeRemovedGivesOneRebuildMatchingTheFolders) {
  RunOnceAndWriteTheManifest();
  ASSERT_TRUE(WriteTreePreset(factory_, "/Ink/New.f1s"));
  const QString manifest = SettingsManager::ManifestPath();
  const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(manifest, readOnly));
  // On POSIX systems removing a file needs write permission on its folder, not on the file, so the
  // folder is restricted as well. The execute bits keep its files reachable.
  ASSERT_TRUE(QFile::setPermissions(user_, readOnly | QFile::ExeOwner | QFile::ExeGroup));
  {
    ProgramRun run;
    run.Attach();
    FinishCheck(*run.manager);
    // Whatever became of the file (root may still remove it), the rebuild
    // read the folders and started no further check.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(run.manager->ManifestCheck(), nullptr);
    EXPECT_EQ(run.Rebuilds(), 2);
    EXPECT_FALSE(run.manager->IsManifestStale());
    EXPECT_EQ(run.manager->Catalogue().keys(), FolderKeys());
    ExpectShowsCatalogue(run);
  }
  // Write permission comes back after the run has ended, since clearing away the temporary tree
  // needs it.
  QFile::setPermissions(user_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile::setPermissions(manifest, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(CatalogueLoadingTest, ReloadingTheUserPartSwapsItAndKeepsTheFactoryPart) {
  const QStringList factoryKeys = [this] {
    QStringList keys;
    for (const ScannedPreset& p : ScanPresetTree(factory_, false)) keys << p.key;
    return Sorted(keys);
  }();
  QTemporaryDir moved;
  ASSERT_TRUE(moved.isValid());
  for (const bool attached : {true, false}) {
    SCOPED_TRACE(attached ? "with a scene" : "without a scene");
    {
      // The QSettings object ends with its block and writes its changes out, so the manager made
      // afterwards sees them. The second pass needs this reset because the first left the setting
      // on the moved folder.
      QSettings settings;
      WriteSetting(settings, SharedSettings::kUserFolder, sandbox_->UserFolder());
    }
    ProgramRun run;
    if (attached) run.Attach();
    // The two user-side presets from SetUp sort first, so the first two keys are the ones the
    // reload has to drop.
    const QStringList oldUserKeys = run.manager->Catalogue().keys().mid(0, 2);
    ASSERT_TRUE(oldUserKeys.first().startsWith('<'));
    {
      QSettings settings;
      WriteSetting(settings, SharedSettings::kUserFolder, moved.path());
    }
    const QString movedUser = SettingsManager::UserPresetFolder();
    ASSERT_TRUE(movedUser.startsWith(moved.path()));
    ASSERT_TRUE(WriteTreePreset(movedUser, "/Elsewhere/Three.f1s"));
    // Only the calls made by the reload should count below, not those of the attachment.
    run.scene->ClearCalls();

    run.manager->ReloadUserSettings();
    const QString newKey = SettingsManager::MakeSettingKey("/Elsewhere/Three.f1s", true, false);
    if (!attached) {
      // Without a scene the old user entries go at once, while the new folder is read only after
      // the attachment and its 10 ms.
      EXPECT_TRUE(run.manager->IsImportScanPending());
      EXPECT_EQ(run.manager->Catalogue().keys(), factoryKeys);
      run.Attach();
      clock_.Advance(10);
    } else {
      // With a scene attached, the old user entries are taken out of it one by one.
      for (const QString& key : oldUserKeys)
        EXPECT_TRUE(run.scene->CallTexts().contains("RemoveSetting " + key + " false")) << key.toStdString();
    }
    EXPECT_EQ(run.manager->Catalogue().keys(), Sorted(QStringList(factoryKeys) << newKey));
    ExpectShowsCatalogue(run);
    EXPECT_EQ(Sorted(ManifestKeys()), run.manager->Catalogue().keys());
  }
}

TEST_F(CatalogueLoadingTest, ACatalogueDestroyedWhileItsCheckIsHeldJoinsTheCheck) {
  RunOnceAndWriteTheManifest();
  QSemaphore entered;
  std::atomic<bool> left{false};
  // Started empty because a normal start would launch the check before the hook could be set;
  // LoadCatalogue() below then does the loading.
  auto manager = std::make_unique<SettingsManager>(SettingsManager::Start::kEmpty);
  manager->SetManifestCheckHook([&] {
    entered.release();
    // Held until teardown asks the check to stop.
    const QDeadlineTimer bound(10000);
    // The time limit lets the test fail instead of hang if nobody asks the thread to stop.
    while (!QThread::currentThread()->isInterruptionRequested() && !bound.hasExpired())
      QThread::yieldCurrentThread();
    // Tells a requested stop from an expired limit: after a timeout this stays false.
    left = QThread::currentThread()->isInterruptionRequested();
  });
  manager->LoadCatalogue();
  ASSERT_NE(manager->ManifestCheck(), nullptr);
  // Waits until the thread is inside the hook, so that the destruction below surely meets a
  // running check.
  ASSERT_TRUE(entered.tryAcquire(1, 5000));
  manager.reset();
  // Read straight after reset() without waiting, which works because the destructor returns only
  // after the thread has ended.
  EXPECT_TRUE(left);
  // Anything the ended thread still had queued is delivered now, with the manager already gone,
  // and must do no harm.
  QCoreApplication::sendPostedEvents();
}

// The build tree's factory presets, end to end.
class FactoryCatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(sandbox_.IsValid());
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
  }
  void TearDown() override { DestroyGeneralFilter(general_); }

  ScopedUILanguage language_{QStringLiteral("en-us")};
  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};

TEST_F(FactoryCatalogueTest, TheFactoryPresetsAreListedAndLoad) {
  SettingsManager manager;
  RecordingSettingsScene scene;
  manager.SetScene(&scene);
  int factory = 0;
  // Keys of factory presets start with '>', and the comparison adds 0 or 1.
  for (const QString& key : manager.Catalogue().keys()) factory += key.startsWith('>');
  // Has to be adjusted whenever a factory preset is added or removed.
  EXPECT_EQ(factory, 31);
  EXPECT_EQ(scene.OrderedSettingKeys().size(), manager.Catalogue().size());

  const QString key = manager.FindSetting("Ink", "Fine Pen", false);
  ASSERT_FALSE(key.isEmpty());
  GeneralFilter& filter = *GeneralFilter::Instance();
  // The filter must not be in this mode beforehand, or the same comparison after loading would
  // prove nothing.
  ASSERT_NE(GetIntParameter(filter.CurrentParameters(), Code::FiMO), Code::FiIN);
  int loaded = 0;
  QObject::connect(&filter, &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });
  manager.LoadSetting(key, true);
  EXPECT_EQ(GetIntParameter(filter.CurrentParameters(), Code::FiMO), Code::FiIN);
  // One load has to announce itself exactly once.
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(scene.SelectedSettingKey(), key);
}

}  // namespace
