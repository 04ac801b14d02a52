/*
 * Tests the comparison of a manifest's entries with the preset folders, first as plain function
 * calls and then on its thread. Small generated trees supply a snapshot of what a catalogue would
 * list; a test changes the files or the snapshot and looks at the findings. A separate table
 * covers how findings, a pending rescan and an attached scene turn into actions. The thread tests
 * hold the check inside a hook, so that destroying its owner or stopping it surely meets a running
 * thread.
 */
#include "presets/store/manifest_check.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <memory>

#include "presets/store/preset_folder_scan.h"
#include "presets/store/preset_tree_support.h"
#include "support/wait/bounded_wait.h"

namespace {

// A factory and a user tree, and the catalogue a scan of both would give.
struct PresetTrees {
  // Failures are collected in written, because a constructor cannot use GoogleTest's ASSERT
  // macros; the users of the struct check it.
  PresetTrees() {
    factory = dir.filePath(QStringLiteral("data/Daubery"));
    user = dir.filePath(QStringLiteral("user/Daubery"));
    // Covers a subfolder, a file in the root and an upper-case extension, all of which the check
    // has to recognise.
    for (const char* path : {"/Oil/a.f1s", "/Ink/b.F1S", "/top.f1s"}) {
      written &= WriteTreePreset(factory, QString::fromLatin1(path));
    }
    for (const char* path : {"/u.f1s", "/Mine/v.f1s", "/Recently Used/2024_01_02_03_04_05.f1s"}) {
      written &= WriteTreePreset(user, QString::fromLatin1(path));
    }
  }

  // Scans the folders at the moment of the call, so a file written earlier is part of the snapshot
  // and one written later is a change for the check to find.
  ManifestCheckSnapshot Snapshot() const {
    ManifestCheckSnapshot snapshot;
    snapshot.factoryFolder = factory;
    snapshot.userFolder = user;
    for (bool isUser : {false, true}) {
      const QString folder = isUser ? user : factory;
      for (const ScannedPreset& p : ScanPresetTree(folder, isUser, {}, QStringLiteral("en-us"))) {
        if (!p.headerRead) continue;
        // The two flags exclude each other: a file under "/Recently Used" is recent but not user,
        // although it lies in the user tree.
        snapshot.entries.append({p.key, folder + p.relativePath, isUser && !p.recent, p.recent});
      }
    }
    return snapshot;
  }

  QTemporaryDir dir;
  QString factory;
  QString user;
  bool written = true;
};

class ManifestCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "manifest_check_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }

  void SetUp() override { ASSERT_TRUE(trees.dir.isValid() && trees.written); }

  ManifestCheckSnapshot Snapshot() const { return trees.Snapshot(); }

  PresetTrees trees;
  // These references bind to members of trees, which therefore has to be declared first.
  const QString& factory = trees.factory;
  const QString& user = trees.user;
};

// Factory keys start with '>'. Used where the factory folder is taken away, so that no entry is
// left that would count as missing.
void DropFactoryEntries(ManifestCheckSnapshot& s) {
  s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                 [](const ManifestCheckEntry& e) { return e.key.startsWith('>'); }),
                  s.entries.end());
}

TEST_F(ManifestCheckTest, FindingsOfChangesBetweenRuns) {
  struct Case {
    const char* what;
    std::function<void(PresetTrees&, ManifestCheckSnapshot&)> change;
    bool stale;
    bool importsFound;
  };
  // Kept in a lambda returning void, since ASSERT macros need that; a failed removal is recorded
  // but ends only the lambda.
  const auto remove = [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); };
  const Case cases[] = {
      {"in step", [](PresetTrees&, ManifestCheckSnapshot&) {}, false, false},
      {"factory file added",
       [](PresetTrees& t, ManifestCheckSnapshot&) {
         ASSERT_TRUE(WriteTreePreset(t.factory, QStringLiteral("/Oil/Deep/new.f1s")));
       },
       true, false},
      {"factory file removed",
       [&](PresetTrees& t, ManifestCheckSnapshot&) { remove(t.factory + QStringLiteral("/Ink/b.F1S")); },
       true, false},
      {"user file deleted",
       [&](PresetTrees& t, ManifestCheckSnapshot&) { remove(t.user + QStringLiteral("/Mine/v.f1s")); },
       true, false},
      {"user file added",
       [](PresetTrees& t, ManifestCheckSnapshot&) {
         // New files in the user tree, however deep, do not make the manifest stale; they are
         // reported as imports.
         ASSERT_TRUE(WriteTreePreset(t.user, QStringLiteral("/Mine/Deeper/w.f1s")));
       },
       false, true},
      {"recently used file added",
       [](PresetTrees& t, ManifestCheckSnapshot&) {
         ASSERT_TRUE(WriteTreePreset(t.user, QStringLiteral("/Recently Used/2024_02_02_03_04_05.F1S")));
       },
       false, true},
      {"user file added and factory file added",
       [](PresetTrees& t, ManifestCheckSnapshot&) {
         // Staleness takes precedence: the added user file is not reported, because the rebuild
         // reads the user folder anyway.
         ASSERT_TRUE(WriteTreePreset(t.user, QStringLiteral("/w.f1s")));
         ASSERT_TRUE(WriteTreePreset(t.factory, QStringLiteral("/z.f1s")));
       },
       true, false},
      {"a user file turned into a folder",
       [&](PresetTrees& t, ManifestCheckSnapshot&) {
         remove(t.user + QStringLiteral("/u.f1s"));
         // The path still exists but is a folder now, so testing for mere existence would not be
         // enough.
         ASSERT_TRUE(QDir().mkpath(t.user + QStringLiteral("/u.f1s")));
       },
       true, false},
      {"an entry without a file path",
       [](PresetTrees&, ManifestCheckSnapshot& s) { s.entries.last().filePath.clear(); }, true, false},
      {"a text file added", [](PresetTrees& t,
                               ManifestCheckSnapshot&) { ASSERT_TRUE(WriteTreeFile(t.factory, QStringLiteral("/x.txt"))); },
       false, false},
      {"no factory folder and no factory entries",
       [](PresetTrees& t, ManifestCheckSnapshot& s) {
         ASSERT_TRUE(QDir(t.factory).removeRecursively());
         DropFactoryEntries(s);
       },
       false, false},
      {"no factory folder text",
       [](PresetTrees&, ManifestCheckSnapshot& s) {
         s.factoryFolder.clear();
         DropFactoryEntries(s);
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own trees, and the snapshot is taken before the change, so cases do not
    // affect one another.
    PresetTrees fresh;
    ASSERT_TRUE(fresh.written);
    ManifestCheckSnapshot snapshot = fresh.Snapshot();
    // Three factory files and three user files; fewer would mean that a header could not be read.
    ASSERT_EQ(snapshot.entries.size(), 6);
    c.change(fresh, snapshot);
    const ManifestCheckFindings findings = CheckManifest(snapshot);
    EXPECT_EQ(findings.stale, c.stale);
    EXPECT_EQ(findings.importsFound, c.importsFound);
    EXPECT_FALSE(findings.interrupted);
    // A file is named exactly when the findings are stale.
    EXPECT_EQ(findings.staleFile.isEmpty(), !c.stale);
  }
}

TEST_F(ManifestCheckTest, ActionsAfterTheCheck) {
  struct Case {
    const char* what;
    ManifestCheckFindings findings;
    bool importScanPending;
    bool sceneAttached;
    bool rebuild;
    bool rescanUser;
    bool markImportPending;
  };
  // Carries both findings, to show that the rebuild wins and no separate rescan follows it.
  ManifestCheckFindings stale;
  stale.stale = true;
  stale.importsFound = true;
  ManifestCheckFindings imports;
  imports.importsFound = true;
  // Copied from the stale findings, so the expected lack of any action can only come from the
  // interruption.
  ManifestCheckFindings interrupted = stale;
  interrupted.interrupted = true;
  const Case cases[] = {
      {"in step", {}, false, true, false, false, false},
      {"stale, with imports too: the rebuild reads them", stale, true, true, true, false, false},
      {"stale without a scene", stale, false, false, true, false, false},
      {"imports with a scene", imports, false, true, false, true, false},
      {"imports without a scene", imports, false, false, false, false, true},
      {"a rescan pending from before", {}, true, true, false, true, false},
      {"interrupted", interrupted, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The table fixes the precedence: an interruption gives no action, staleness a rebuild, and
    // imports or an earlier pending rescan lead to a user rescan if a scene is attached. Imports
    // without one are marked for later.
    const ManifestCheckActions a = ActionsAfterManifestCheck(c.findings, c.importScanPending, c.sceneAttached);
    EXPECT_EQ(a.rebuild, c.rebuild);
    EXPECT_EQ(a.rescanUser, c.rescanUser);
    EXPECT_EQ(a.markImportPending, c.markImportPending);
  }
}

TEST_F(ManifestCheckTest, InterruptionEndsTheCheckWithoutFindings) {
  ASSERT_TRUE(WriteTreePreset(factory, QStringLiteral("/Zed/z.f1s")));
  int asked = 0;
  // Answers no to the first question and yes to the second, so the check starts its work and is
  // then stopped.
  const ManifestCheckFindings findings = CheckManifest(Snapshot(), [&] { return ++asked > 1; });
  EXPECT_TRUE(findings.interrupted);
  EXPECT_FALSE(findings.stale);
  // After the first yes the check does not ask again.
  EXPECT_EQ(asked, 2);
}

TEST_F(ManifestCheckTest, LinkLoopsEnd) {
  // One link leads back to the root of the user tree and the other to its own parent folder. Both
  // the scan for the snapshot and the check have to get through them.
  ASSERT_TRUE(QFile::link(user, user + QStringLiteral("/Mine/up")));
  ASSERT_TRUE(QFile::link(factory + QStringLiteral("/Oil"), factory + QStringLiteral("/Oil/again")));
  const ManifestCheckFindings findings = CheckManifest(Snapshot());
  EXPECT_FALSE(findings.stale);
  EXPECT_FALSE(findings.importsFound);
}

TEST_F(ManifestCheckTest, ThreadHandsItsFindingsOverThroughFinished) {
  QObject owner;
  auto* check = new VerifyManifestThread(Snapshot(), &owner);
  // Written after the snapshot was taken in the constructor call above, so the check sees it as a
  // new user file.
  ASSERT_TRUE(WriteTreePreset(user, QStringLiteral("/Mine/new.f1s")));
  bool done = false;
  ManifestCheckFindings findings;
  // Connected before deleteLater, so the findings are copied while the thread object still exists.
  QObject::connect(check, &QThread::finished, &owner, [&] {
    findings = check->Findings();
    done = true;
  });
  QObject::connect(check, &QThread::finished, check, &QObject::deleteLater);
  // Becomes null when the object is deleted, which lets the wait below cover the deletion as well
  // as the delivery.
  QPointer<VerifyManifestThread> alive(check);
  check->start();
  ASSERT_TRUE(WaitUntil([&] { return done && !alive; }));
  EXPECT_TRUE(findings.importsFound);
  EXPECT_FALSE(findings.stale);
}

// Holds the check on its thread until it is interrupted (or released).
struct CheckHold {
  // Released when the thread reaches the hook; a test acquires it to know that the check is
  // running.
  QSemaphore entered;
  QSemaphore release;
  std::atomic<bool> sawInterruption{false};
  std::atomic<bool> left{false};

  // With heedInterruption false the hook ignores a stop request and ends only through release or
  // its time limit, like a check stuck in a slow call.
  std::function<void()> Hook(bool heedInterruption) {
    return [this, heedInterruption] {
      entered.release();
      // Ends the hook even if a test fails to let it go, so the thread cannot run forever.
      const QDeadlineTimer bound(30000);
      while (!bound.hasExpired()) {
        if (heedInterruption && QThread::currentThread()->isInterruptionRequested()) {
          sawInterruption = true;
          break;
        }
        // Waiting up to 5 ms for the permit also paces the loop, so an interruption is noticed
        // within about that time.
        if (release.tryAcquire(1, 5)) break;
      }
      // Set on each way out, including the time limit; sawInterruption tells whether a stop
      // request was the reason.
      left = true;
    };
  }
};

TEST_F(ManifestCheckTest, OwnerDestroyedWhileTheCheckIsHeldJoinsIt) {
  // Declared before the owner so that it outlives the thread, whose hook uses it by pointer.
  CheckHold hold;
  auto owner = std::make_unique<QObject>();
  auto* check = new VerifyManifestThread(Snapshot(), owner.get());
  check->SetTestHook(hold.Hook(true));
  check->start();
  ASSERT_TRUE(hold.entered.tryAcquire(1, 30000));
  // Deletes the thread as a child of the owner. It has to be interrupted and joined on the way,
  // which the two flags show directly afterwards.
  owner.reset();
  EXPECT_TRUE(hold.sawInterruption);
  EXPECT_TRUE(hold.left);
}

TEST_F(ManifestCheckTest, StopJoinsACheckThatHeedsTheInterruption) {
  CheckHold hold;
  QObject owner;
  auto* check = new VerifyManifestThread(Snapshot(), &owner);
  check->SetTestHook(hold.Hook(true));
  check->start();
  ASSERT_TRUE(hold.entered.tryAcquire(1, 30000));
  // True means that the thread ended in time; it is then deleted as well, so the owner has no
  // children left.
  EXPECT_TRUE(StopManifestCheck(check));
  EXPECT_TRUE(hold.sawInterruption);
  EXPECT_TRUE(owner.children().isEmpty());
}

TEST_F(ManifestCheckTest, StopLetsAStuckCheckEndOnItsOwn) {
  CheckHold hold;
  auto owner = std::make_unique<QObject>();
  auto* check = new VerifyManifestThread(Snapshot(), owner.get());
  QPointer<VerifyManifestThread> alive(check);
  check->SetTestHook(hold.Hook(false));
  check->start();
  ASSERT_TRUE(hold.entered.tryAcquire(1, 30000));
  // The hook ignores the request, so the 20 ms pass and the stop reports failure without waiting
  // longer.
  EXPECT_FALSE(StopManifestCheck(check, 20));
  // The check must no longer belong to the owner by now, or this would destroy a running thread;
  // alive shows that it survived.
  owner.reset();
  ASSERT_TRUE(alive);
  hold.release.release();
  // Once released, the check finishes by itself and its object is deleted without an owner.
  EXPECT_TRUE(WaitUntil([&] { return !alive; }));
  EXPECT_TRUE(hold.left);
}

}  // namespace
