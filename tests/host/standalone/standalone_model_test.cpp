// The adapter's image table, its fixed answers and the parent application.
#include <gtest/gtest.h>

#include <ctime>

#include "filter/general_filter.h"
#include "host/standalone/adapter_test_support.h"
#include "host/standalone/standalone_host_adapter.h"

namespace {

// Only the executable path is set, so the adapter sees no file version and no install folders. The
// lambda holds its own copy of the path.
ParentProcessSource ParentAt(const QString& path) {
  return [path] {
    ParentProcess parent;
    parent.executablePath = path;
    return parent;
  };
}

// An adapter whose parent is an ordinary program outside any install folder.
struct ModelTest : ::testing::Test {
  // Connected before a test adds its first file, so the lists hold the signals from the start, one
  // entry per signal.
  ModelTest() { RecordIdSignals(adapter, added, removed, render); }

  StandaloneHostAdapter adapter{ParentAt(QStringLiteral("/usr/bin/sh"))};
  QList<QList<int>> added, removed, render;
};

TEST_F(ModelTest, AddFilesDeduplicatesNumbersAndSeeds) {
  adapter.AddFiles({"/p/a.jpg", "/p/b.tif", "/p/c.jpg"});
  ASSERT_EQ(added.size(), 1);
  EXPECT_EQ(added.at(0), (QList<int>{0, 1, 2}));
  // Each seed must lie between 1 and 2^31 - 2. Zero is kept apart, as it is the answer for an
  // unknown ID. Files added in one call get different seeds.
  const int seeds[] = {adapter.GetImageSeed(0), adapter.GetImageSeed(1), adapter.GetImageSeed(2)};
  for (int seed : seeds) {
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 2147483646);
  }
  EXPECT_NE(seeds[0], seeds[1]);
  EXPECT_NE(seeds[1], seeds[2]);
  EXPECT_NE(seeds[0], seeds[2]);

  // The rows build on one table and depend on their order. IDs 0 to 2 are taken, so A.jpg gets 3
  // and d.jpg gets 4, which makes five images in the end.
  struct Case {
    QStringList paths;
    QList<int> ids;
    const char* why;
  } cases[] = {
      {{"\\p\\a.jpg"}, {}, "backslashes name the same file"},
      {{"/p/A.jpg"}, {3}, "comparison is case-sensitive"},
      {{"/p/d.jpg", "/p/d.jpg"}, {4}, "a path twice in one call"},
      {{}, {}, "nothing to add"},
  };
  for (const Case& c : cases) {
    added.clear();
    adapter.AddFiles(c.paths);
    // The signal is expected even when nothing was added, and then carries an empty list.
    ASSERT_EQ(added.size(), 1) << c.why;
    EXPECT_EQ(added.at(0), c.ids) << c.why;
  }
  EXPECT_EQ(adapter.GetImageFilePath(3), "/p/A.jpg");
  EXPECT_EQ(adapter.GetImageCount(), 5);
  EXPECT_TRUE(adapter.HasMultipleImages());
  EXPECT_EQ(adapter.GetImageIDs(), (QList<int>{0, 1, 2, 3, 4}));

  // An ID is never given twice, even after the highest one went.
  adapter.RemoveImages({4});
  added.clear();
  adapter.AddFiles({"/p/e.jpg"});
  // Image 4 had the highest ID and is gone, yet the next file gets 5.
  EXPECT_EQ(added.at(0), (QList<int>{5}));
}

TEST_F(ModelTest, BackslashesBecomeSlashesInTheStoredPath) {
  adapter.AddFiles({"C:\\photos\\x.jpg"});
  EXPECT_EQ(adapter.GetImageFilePath(0), "C:/photos/x.jpg");
}

TEST_F(ModelTest, CallsWithinOneSecondGiveTheirFirstFilesTheSameSeed) {
  // Retried when a second boundary falls between the two calls.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A new adapter for each attempt, so the two files have IDs 0 and 1 every time.
    StandaloneHostAdapter fresh{ParentAt(QString())};
    const std::time_t before = std::time(nullptr);
    fresh.AddFiles({"/p/a.jpg"});
    fresh.AddFiles({"/p/b.jpg"});
    // The clock moved on, so the calls may have fallen into different seconds and the seeds prove
    // nothing. Equal readings before and after mean both calls shared one second.
    if (std::time(nullptr) != before) continue;
    // The seeds agree although ID and path differ, so neither of them may enter the seed.
    EXPECT_EQ(fresh.GetImageSeed(0), fresh.GetImageSeed(1));
    return;
  }
  FAIL() << "no two calls fell within one second";
}

TEST_F(ModelTest, RemoveImagesSignalsOnlyRemovals) {
  adapter.AddFiles({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
  adapter.RemoveImages({7, 9});
  EXPECT_EQ(removed.size(), 0);
  // The signal lists what was really removed, in the order asked for: the second 2 and the unknown
  // 8 drop out, leaving 2 and 0.
  adapter.RemoveImages({2, 0, 2, 8});
  ASSERT_EQ(removed.size(), 1);
  EXPECT_EQ(removed.at(0), (QList<int>{2, 0}));
  EXPECT_EQ(adapter.GetImageIDs(), (QList<int>{1}));
  adapter.RemoveImages({1});
  EXPECT_EQ(adapter.GetImageCount(), 0);
  EXPECT_EQ(adapter.GetCurrentImageID(), -1);
  adapter.RemoveImages({1});
  // Still two signals, as image 1 was already gone when it was removed again.
  EXPECT_EQ(removed.size(), 2);
}

TEST_F(ModelTest, UnknownIdsGetTheDefaults) {
  adapter.AddFiles({"/p/a.jpg"});
  EXPECT_TRUE(adapter.GetImageParameters(0).isEmpty()) << "no settings of its own yet";
  ParameterMap stored;
  stored.insert(42, 7);
  adapter.SetImageParameters(0, stored);
  // Storing under an unknown ID must have no effect; the query for 5 below still gives the
  // defaults.
  adapter.SetImageParameters(5, stored);
  EXPECT_EQ(adapter.GetImageParameters(0), stored);
  EXPECT_EQ(adapter.GetImageFilePath(5), QString());
  EXPECT_EQ(adapter.GetImageSeed(5), 0);
  EXPECT_EQ(adapter.GetImageParameters(5), NewParameterMap()) << "without a filter";

  // With a general filter in place, an unknown ID is answered with the filter's current parameters
  // instead of a new map.
  IGeneralFilter* general = CreateGeneralFilter(&adapter, 0);
  ASSERT_NE(general, nullptr);
  // The entry goes straight into the filter's own map and marks it, so it cannot be confused with
  // a freshly made one.
  GeneralFilter::Instance()->CurrentParameters().insert(43, 9);
  const ParameterMap current = GeneralFilter::Instance()->CurrentParameters();
  ParameterMap copy = adapter.GetImageParameters(-1);
  EXPECT_EQ(copy, current);
  copy.insert(44, 1);
  EXPECT_FALSE(GeneralFilter::Instance()->CurrentParameters().contains(44)) << "a copy";
  // The filter is reached through a global instance, so it is destroyed here to keep later tests
  // from finding it.
  DestroyGeneralFilter(general);
}

TEST_F(ModelTest, NoImageSelectedAnswers) {
  EXPECT_EQ(adapter.GetCurrentImageID(), -1);
  EXPECT_EQ(adapter.GetImageBounds(), Rect());
  EXPECT_EQ(adapter.GetFilterRect(), Rect());
  EXPECT_EQ(adapter.GetMaskBounds(), Rect());
  EXPECT_EQ(adapter.GetImageTitle(), QString());
  EXPECT_EQ(adapter.GetImageCount(), 0);
  EXPECT_FALSE(adapter.HasMultipleImages());
}

TEST_F(ModelTest, FixedAnswers) {
  IHostAdapter& host = adapter;
  const bool falseAnswers[] = {host.HasMask(),          host.CanOutputToNewLayer(),
                               host.IsMaskFromTransparency(), host.HasAlphaChannel(),
                               host.HasScriptParameters(),  host.IsInSmartLayer(),
                               host.IsPlayingBackAction(),  host.HasSelection(),
                               host.IsOutputOnNewLayer()};
  for (bool answer : falseAnswers) EXPECT_FALSE(answer);
  EXPECT_TRUE(host.IsMaskFullySelected());
  EXPECT_TRUE(host.HostInfoByte4());
  EXPECT_TRUE(host.WasUIShown());
  EXPECT_EQ(host.GetMaskImage(), nullptr);
}

TEST_F(ModelTest, OkRendersOnlyForAnExternalEditor) {
  adapter.AddFiles({"/p/b.jpg", "/p/a.jpg"});
  // The parent is a shell, so none of the three calls may ask for rendering, even with images in
  // the table.
  adapter.onOK();
  adapter.onCancel();
  adapter.onFinishedRendering(0, 0);
  EXPECT_EQ(render.size(), 0);

  StandaloneHostAdapter editor{ParentAt(QStringLiteral("/opt/lightroom.exe"))};
  ASSERT_EQ(editor.GetHostKind(), IHostAdapter::External);
  QList<QList<int>> editorAdded, editorRemoved, editorRender;
  RecordIdSignals(editor, editorAdded, editorRemoved, editorRender);
  editor.AddFiles({"/p/b.jpg", "/p/a.jpg", "/p/c.jpg"});
  editor.RemoveImages({1});
  // Called by name through the meta-object system, which returns false if onOK cannot be invoked
  // that way.
  ASSERT_TRUE(QMetaObject::invokeMethod(&editor, "onOK"));
  ASSERT_EQ(editorRender.size(), 1);
  // The images still in the table are rendered; the removed 1 is missing.
  EXPECT_EQ(editorRender.at(0), (QList<int>{0, 2}));
}

TEST(ParentApplicationTest, HostKindAndNameFromTheParent) {
  const QString pf = "C:/Program Files";
  const QString pf86 = "C:/Program Files (x86)";
  // Kind 2 goes to programs below an install folder, whose case is ignored, and to lightroom.exe
  // anywhere, whose case counts. The two debugger programs stay at kind 1 even inside the folder.
  struct Case {
    QString path;
    QString programFiles;
    QString programFilesX86;
    bool hasVersion;
    // The upper 16 bits hold the major number and the lower 16 the minor one: (6 << 16) | 10 reads
    // as 6.10.
    uint32_t version;
    int kind;
    // Without a file version the name stays empty. Otherwise it is the file name up to its first
    // dot, so my.shell gives "my"; Lightroom is shortened to LR.
    QString name;
  } cases[] = {
      {"C:/Program Files/Editor/editor.exe", pf, pf86, false, 0, 2, ""},
      {"c:/program files/Editor/editor.exe", pf, pf86, false, 0, 2, ""},
      {"C:/Program Files (x86)/Old/old.exe", "", pf86, false, 0, 2, ""},
      {"C:/Program Files/IDE/devenv.exe", pf, pf86, false, 0, 1, ""},
      {"C:/Program Files/IDE/msvsmon.exe", pf, pf86, false, 0, 1, ""},
      {"", pf, pf86, false, 0, 1, ""},
      {"D:/Apps/Lightroom.exe", pf, pf86, false, 0, 1, ""},
      {"D:/Apps/lightroom.exe", pf, pf86, false, 0, 2, ""},
      {"D:/Apps/Lightroom.exe", pf, pf86, true, (6u << 16) | 10u, 1, "LR 6.10"},
      {"C:/Windows/explorer.exe", pf, pf86, true, (10u << 16) | 0u, 1, "explorer 10.0"},
      {"/usr/bin/my.shell", "", "", true, (5u << 16) | 2u, 1, "my 5.2"},
      // No install folders here: an empty one matches no path.
      {"/usr/bin/bash", "", "", false, 0, 1, ""},
  };
  for (const Case& c : cases) {
    ParentProcess parent;
    parent.executablePath = c.path;
    parent.programFilesFolder = c.programFiles;
    parent.programFilesX86Folder = c.programFilesX86;
    parent.hasFileVersion = c.hasVersion;
    parent.fileVersionMS = c.version;
    const ParentHost host = DetectParentHost(parent);
    EXPECT_EQ(host.hostKind, c.kind) << c.path.toStdString();
    EXPECT_EQ(host.hostNameAndVersion, c.name) << c.path.toStdString();

    // The same parent goes through an adapter too, which must report what the detection function
    // found.
    StandaloneHostAdapter adapter([parent] { return parent; });
    EXPECT_EQ(adapter.GetHostKind(), c.kind);
    EXPECT_EQ(adapter.GetHostNameAndVersion(), c.name);
  }
}

TEST(ParentApplicationTest, StartedFromAShellHereIsAStandaloneStart) {
  // Reads the real parent of the test process, so the result depends on how the tests are started.
  // The install folders are expected to be empty on this platform.
  const ParentProcess parent = ReadParentProcess();
  EXPECT_FALSE(parent.executablePath.isEmpty());
  EXPECT_TRUE(parent.programFilesFolder.isEmpty());
  EXPECT_TRUE(parent.programFilesX86Folder.isEmpty());
  StandaloneHostAdapter adapter;
  EXPECT_EQ(adapter.GetHostKind(), IHostAdapter::Standalone);
  EXPECT_EQ(adapter.GetHostNameAndVersion(), QString());
}

}  // namespace
