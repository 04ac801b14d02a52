/*
 * Checks, inside the test process, the functions that start-up and the end of a session call:
 * platform choice, size scaling, plug-in paths, path resolving, data-folder loading and usage
 * entries. Most tests are tables of inputs and expected results. The search path "AppData", the
 * settings, the usage counters and the analytics log are shared by the whole process, so the
 * fixtures redirect or clear them around each test. The usage tables also reset the log before
 * each case, because entries would otherwise pile up from one row to the next.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include "app/base/base_graphics_application.h"
#include "app/main_routine.h"
#include "app/unsaved_changes.h"
#include "app/usage_feeds.h"
#include "host/standalone/standalone_host_adapter.h"
#include "net/client_id_sandbox.h"
#include "reports/analytics.h"

namespace {

TEST(ChooseQtPlatform, ANoUiRunOrAnEngineWithoutDisplayGoesOffscreenUnlessAPlatformWasChosen) {
  struct Case {
    QStringList arguments;
    QByteArray environment;
    bool hasDisplay;
    // Empty means that the function asks for no platform and leaves the choice to Qt.
    QByteArray expected;
  };
  // The rows also fix how options are read: "-no-ui" is matched by its beginning, the order of
  // -server: and -clientpid: does not matter, and what follows "--" is no option. A platform
  // chosen by the environment or by either spelling of -platform wins over both rules.
  const Case cases[] = {
      {{"daubery", "-no-ui", "-s:factory|A|B", "x.jpg"}, "", true, "offscreen"},
      {{"daubery", "-no-ui-please", "x.jpg"}, "", true, "offscreen"},
      {{"daubery", "-no-ui", "x.jpg"}, "xcb", false, ""},
      {{"daubery", "-platform", "xcb", "-no-ui", "x.jpg"}, "", false, ""},
      {{"daubery", "x.jpg"}, "", false, ""},
      {{"daubery"}, "", true, ""},
      // The program's own path is no argument.
      {{"-no-ui"}, "", true, ""},
      // The engine shows its window where there is a display to show it on.
      {{"daubery", "-server:abc", "-clientpid:12"}, "", true, ""},
      {{"daubery", "-server:abc", "-clientpid:12"}, "", false, "offscreen"},
      {{"daubery", "-clientpid:12", "-server:abc"}, "", false, "offscreen"},
      {{"daubery", "-server:abc", "-clientpid:12"}, "xcb", false, ""},
      {{"daubery", "-platform=xcb", "-server:abc"}, "", false, ""},
      {{"daubery", "--", "-server:abc"}, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString() + (c.hasDisplay ? " with" : " without") +
                 " a display");
    EXPECT_EQ(ChooseQtPlatform(c.arguments, c.environment, c.hasDisplay), c.expected);
  }
}

TEST(ScaleSizeForDpi, BandsOfTheScreenDpi) {
  struct Case {
    int dpi;
    int expected;
  };
  // For a size of 100, up to 96 dpi changes nothing and 120 dpi gives 125. The rows above that
  // expect the dpi plus 10: 121 gives 131, 144 gives 154 and 192 gives 202. The neighbours 120 and
  // 121 therefore pin the edge between two bands.
  for (const Case& c : {Case{72, 100}, Case{96, 100}, Case{120, 125}, Case{121, 131},
                        Case{144, 154}, Case{192, 202}}) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ScaleSizeForDpi(100, c.dpi), c.expected);
  }
}

TEST(PluginPaths, DefaultsAreKeptBehindTheProgramFolder) {
  // The program folder is already among the defaults, in second place. It has to move to the front
  // without being listed twice.
  const QStringList defaults = {"/usr/lib/x86_64-linux-gnu/qt5/plugins", "/opt/daubery/bin"};
  EXPECT_EQ(PluginPathsWithProgramFolder(defaults, "/opt/daubery/bin"),
            QStringList({"/opt/daubery/bin", "/usr/lib/x86_64-linux-gnu/qt5/plugins"}));
  EXPECT_EQ(PluginPathsWithProgramFolder({}, "/opt/daubery/bin"), QStringList({"/opt/daubery/bin"}));
}

TEST(DevicePathToDosPath, AProcessLinkIsResolvedToItsFile) {
  // A path that is empty or leads to no file gives a null or empty string, not the input back.
  EXPECT_EQ(DevicePathToDosPath(QString()), QString());
  EXPECT_EQ(DevicePathToDosPath("/no/such/volume/file"), QString());
  // On Linux this link leads to the running test executable, so the expected path is found at run
  // time.
  EXPECT_EQ(DevicePathToDosPath("/proc/self/exe"),
            QFileInfo("/proc/self/exe").canonicalFilePath());
  EXPECT_FALSE(DevicePathToDosPath("/proc/self/exe").startsWith("/proc"));
}

// Puts an empty temporary folder in place of the "AppData" search path. The list is replaced, not
// extended, so a test finds only the files it has written itself. TearDown() puts the old list
// back for later tests in the same process.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    saved_ = QDir::searchPaths("AppData");
    QDir::setSearchPaths("AppData", {folder_.path()});
  }
  void TearDown() override { QDir::setSearchPaths("AppData", saved_); }

  // Creates missing parent folders, such as "styles". The file is closed when the function
  // returns, so a loader called next sees all the bytes.
  void Write(const QString& name, const QByteArray& bytes) {
    const QString path = folder_.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir folder_;
  QStringList saved_;
};

TEST_F(DataFolderTest, StyleSheetComesFromTheDataFolderUpToANul) {
  // The length is passed because a plain C string would end at the first NUL. The first rule has
  // 22 characters, then come the NUL, 23 more characters and the literal's own closing NUL, 47 in
  // all.
  Write("styles/gray.txt", QByteArray("QLabel { color: red; }\0QLabel { color: blue; }", 47));
  EXPECT_EQ(LoadApplicationStyleSheet(), "QLabel { color: red; }");
}

TEST_F(DataFolderTest, WithoutADataFolderStyleSheetTheBuiltInOneApplies) {
  const QString text = LoadApplicationStyleSheet();
  EXPECT_TRUE(text.contains("QProgressBar::chunk")) << text.left(80).toStdString();
  QFile shipped(QStringLiteral(DAUBERY_BUILD_DATA_DIR "/styles/gray.txt"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  // The built-in text must equal the style sheet in the build's data folder, so a change to only
  // one of them fails here.
  EXPECT_EQ(text, QString::fromUtf8(shipped.readAll()));
}

TEST_F(DataFolderTest, TranslationsLoadForTheLocaleOnly) {
#ifndef DAUBERY_TEST_TRANSLATION_DIR
  GTEST_SKIP() << "built without lrelease";
#else
  QFile compiled(QStringLiteral(DAUBERY_TEST_TRANSLATION_DIR "/Probe_de.qm"));
  ASSERT_TRUE(compiled.open(QIODevice::ReadOnly));
  Write("Probe_de.qm", compiled.readAll());

  QTranslator german;
  // A file named for the language alone serves de_DE.
  ASSERT_TRUE(LoadDataFolderTranslation(german, QLocale("de_DE"), "Probe"));
  EXPECT_EQ(german.translate("QObject", "The operation failed."), "Der Vorgang ist fehlgeschlagen.");

  QTranslator french;
  // With only a German file present, French must fail and leave the translator empty instead of
  // taking what is there.
  EXPECT_FALSE(LoadDataFolderTranslation(french, QLocale("fr_FR"), "Probe"));
  EXPECT_TRUE(french.isEmpty());
#endif
}

TEST(ShippedTranslation, TheEnglishFileIsInTheBuildDataFolder) {
#ifndef DAUBERY_TEST_TRANSLATION_DIR
  GTEST_SKIP() << "built without lrelease";
#else
  const QStringList saved = QDir::searchPaths("AppData");
  QDir::setSearchPaths("AppData", {QStringLiteral(DAUBERY_BUILD_DATA_DIR)});
  QTranslator english;
  // A non-fatal check, so that the search path is restored below even when loading fails.
  EXPECT_TRUE(LoadDataFolderTranslation(english, QLocale("en_US"), "Daubery 4"));
  QDir::setSearchPaths("AppData", saved);
#endif
}

// ---- Usage feeds --------------------------------------------------------

class UsageFeedsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QStandardPaths::setTestModeEnabled(true);
    // A settings folder of this process alone: ctest runs each test in a
    // process of its own, side by side, and one's clear() would race
    // another's values in a shared file.
    static QTemporaryDir settingsFolder;
    ASSERT_TRUE(settingsFolder.isValid());
    // The path, the organization and the application name together decide which file a default
    // QSettings opens. They must all be set before the clear() below, or it would empty a
    // different one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication::setOrganizationName("VelquorTest");
    QCoreApplication::setApplicationName("application_tests");
    QSettings().clear();
    UsageCounters().clear();
    UsageUIState().clear();
    Analytics::Instance().Reset();
  }
  void TearDown() override {
    QSettings().clear();
    UsageCounters().clear();
    UsageUIState().clear();
  }

  // Keeps the order of the log, so comparisons also check the order in which entries were written.
  // Values carry their own quotes, as in HandDragSet="2".
  static QStringList Fields(const QString& kind) {
    QStringList fields;
    for (const AnalyticsEntry& entry : Analytics::Instance().Log())
      if (entry.kind == kind) fields.append(entry.field + "=" + entry.value);
    return fields;
  }
};

TEST_F(UsageFeedsTest, CountsThatOnlyMarkADefaultAreDropped) {
  struct Case {
    const char* name;
    QMap<QString, int> counters;
    QMap<QString, QString> states;
    QStringList expected;  // "UIUsage" and "UIState" fields, in key order
    bool written;
  };
  // A once-only name is dropped at 1 and kept from 2 on; WindowResized is dropped up to 2 and kept
  // at 3. Other counters, such as AboutBoxShown, count from 1. The maps sort by key, which puts
  // AboutBoxShown before ZoomedIn whatever the order in the row.
  const Case cases[] = {
      {"nothing counted", {}, {}, {}, false},
      {"the four once-only names",
       {{"SplitMode-NO_SPLIT", 1}, {"HandDragSet", 1}, {"UndoStackSize", 1},
        {"VisualBrowser-NewSize", 1}},
       {},
       {},
       false},
      {"once-only names counted twice",
       {{"HandDragSet", 2}, {"UndoStackSize", 5}},
       {},
       {"HandDragSet=\"2\"", "UndoStackSize=\"5\""},
       true},
      {"window resized once and twice", {{"WindowResized", 2}}, {}, {}, false},
      {"window resized three times", {{"WindowResized", 3}}, {}, {"WindowResized=\"3\""}, true},
      {"states alone",
       {{"WindowResized", 1}},
       {{"UserFolderKind", "Default"}},
       {"UserFolderKind=\"Default\""},
       true},
      {"counters then states",
       {{"ZoomedIn", 4}, {"AboutBoxShown", 1}},
       {{"Navigator", "Docked"}},
       {"AboutBoxShown=\"1\"", "ZoomedIn=\"4\"", "Navigator=\"Docked\""},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Analytics::Instance().Reset();
    UsageCounters() = c.counters;
    UsageUIState() = c.states;
    SendUIUsage(Analytics::Instance());
    EXPECT_EQ(Fields("UIUsage") + Fields("UIState"), c.expected);
    // One report call when anything is left to write, and none when every count was dropped.
    EXPECT_EQ(Analytics::Instance().SessionReportCalls(), c.written ? 1 : 0);
  }
}

// A host whose kind the test chooses and whose other answers are fixed. It claims a smart layer
// for every kind, so a missing InSmartLayer entry shows that SendSessionSpecs() left it out
// because of the kind.
class KindAdapter : public StandaloneHostAdapter {
 public:
  explicit KindAdapter(int kind) : StandaloneHostAdapter(ParentProcessSource()), kind_(kind) {}
  int GetHostKind() override { return kind_; }
  QString GetHostNameAndVersion() override { return "Editor 6.2"; }
  bool IsInSmartLayer() override { return true; }
  bool IsPlayingBackAction() override { return false; }

 private:
  int kind_;
};

TEST_F(UsageFeedsTest, SessionEntriesByHostKind) {
  struct Case {
    int kind;
    QStringList expected;
  };
  const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 0));
  // Fixed times keep the result independent of the clock: 75300 ms appear as 75.3 seconds.
  const QDateTime now = start.addMSecs(75300);
  const QString version = QString("Version=\"%1\"").arg(GetProductVersion());
  // Kind 7 stands for a value outside the known ones: it is logged as "Error" and without a host
  // version, but with the smart-layer entry.
  const Case cases[] = {
      {1, {"LaunchedAs=\"Standalone\"", version, "SessionLength=\"75.3\""}},
      {2,
       {"HostVersion=\"Editor 6.2\"", "LaunchedAs=\"External\"", version,
        "SessionLength=\"75.3\""}},
      {3,
       {"HostVersion=\"Editor 6.2\"", "LaunchedAs=\"Plugin\"", version, "SessionLength=\"75.3\"",
        "InSmartLayer=\"YES\""}},
      {7, {"LaunchedAs=\"Error\"", version, "SessionLength=\"75.3\"", "InSmartLayer=\"YES\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Analytics::Instance().Reset();
    KindAdapter host(c.kind);
    SendSessionSpecs(Analytics::Instance(), &host, start, now);
    EXPECT_EQ(Fields("Session"), c.expected);
  }
}

TEST_F(UsageFeedsTest, ReportLimitIsReportedOnlyWhileReportingIsOn) {
  {
    // The inner block destroys this object, which writes the value out before it is read
    // elsewhere.
    QSettings settings;
    settings.setValue("FilterDialog/ReportCountLimitReached", 3);
  }
  KindAdapter host(1);
  const QDateTime now = QDateTime::currentDateTime();
  SendSessionSpecs(Analytics::Instance(), &host, now, now);
  // While reporting is off, the limit is neither logged nor forgotten; the stored value waits for
  // a session that can report it.
  EXPECT_TRUE(Analytics::Instance().Values("Session", "ReportCountLimitReached").isEmpty());
  EXPECT_TRUE(QSettings().contains("FilterDialog/ReportCountLimitReached"));

  // With a client id and consent; an address outside the endpoint rule
  // keeps the reporter off the network.
  ClientIdSandbox clientId;
  QSettings().setValue("ReportServerUrl", "ftp://nowhere");
  QSettings().setValue("FilterDialog/AnalyticsEnabled", true);
  Analytics::Instance().Reset();
  Analytics::Instance().StartReporting();
  // Fatal, because the checks below say nothing about the limit unless reporting is on.
  ASSERT_TRUE(Analytics::Instance().CanWriteReports());
  SendSessionSpecs(Analytics::Instance(), &host, now, now);
  EXPECT_EQ(Analytics::Instance().Values("Session", "ReportCountLimitReached"),
            QStringList({"\"3\""}));
  // Once logged, the value is removed, so a later session does not report it again.
  EXPECT_FALSE(QSettings().contains("FilterDialog/ReportCountLimitReached"));
}

TEST_F(UsageFeedsTest, ExitPathFollowsTheFlags) {
  struct Case {
    bool cancelled;
    bool accepted;
    QStringList expected;
  };
  // The flags are independent: both set give two entries, the cancelled one first, and neither set
  // gives "Exited".
  for (const Case& c : {Case{true, false, {"\"Canceled\""}}, Case{false, true, {"\"OK\""}},
                        Case{true, true, {"\"Canceled\"", "\"OK\""}},
                        Case{false, false, {"\"Exited\""}}}) {
    Analytics::Instance().Reset();
    AddExitPathEntries(Analytics::Instance(), c.cancelled, c.accepted);
    EXPECT_EQ(Analytics::Instance().Values("Session", "ExitPath"), c.expected);
  }
}

}  // namespace
