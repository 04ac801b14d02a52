// The first start's import of the previous version's presets, through the
// real program's window on a display of its own: the old presets land in the
// user folder and the result window comes up once; the next start imports
// nothing and shows no such window.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "app/end_to_end_support.h"
#include "net/fake_http_server.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace end_to_end {
namespace {

// A start under the sanitizers, beside a full test run, takes long; a run
// that ends sooner is never waited for.
constexpr int kRunBoundMs = 240000;

QByteArray OldPreset(const QString& name, const QString& category) {
  return QStringLiteral("<setting name=\"%1\" category=\"%2\"><parameters></parameters></setting>")
      .arg(name, category)
      .toUtf8();
}

// The sandbox with a factory folder holding a client id, so a consenting
// start records its machine report, and the report server at the fake.
class ImportingProgram {
 public:
  ImportingProgram() {
    WidgetTestApp();
    const QDir maker(factory_.filePath(QStringLiteral("Velquor")));
    valid_ = sandbox_.IsValid() && factory_.isValid() && QDir().mkpath(maker.path()) &&
             QFile::link(QStringLiteral(DAUBERY_DATA_FOLDER), maker.filePath(QStringLiteral("Daubery 4"))) &&
             WriteBytes(maker.filePath(QStringLiteral("EntityResolver.guid")),
                        "{0B1E3C5D-7F90-4A2B-8C4D-6E8F0A1B2C3D}") &&
             server_.Start();
    QSettings settings = Settings();
    settings.setValue(QStringLiteral("ReportServerUrl"), server_.Url().toString());
    settings.setValue(QStringLiteral("TestReportServerUrl"), server_.Url().toString());
  }

  bool IsValid() const { return valid_; }
  FakeHttpServer& Server() { return server_; }
  QSettings Settings() const {
    return QSettings(sandbox_.Home() + QStringLiteral("/config/Velquor/Daubery 4.conf"), QSettings::IniFormat);
  }
  QString OldFolder() const { return sandbox_.Home() + QStringLiteral("/data/Velquor/Daubery 3"); }
  QString ProductFolder() const { return sandbox_.Home() + QStringLiteral("/data/Velquor/Daubery 4"); }
  // The presets of the product folder, relative to it; the catalogue's own
  // files beside them do not count.
  QStringList ImportedFiles() const {
    QStringList files;
    for (const QString& folder : {QStringLiteral("Daubery"), QStringLiteral("Canvas")})
      for (const QString& name :
           QDir(ProductFolder() + QLatin1Char('/') + folder).entryList({QStringLiteral("*.f1s")}, QDir::Files))
        files << folder + QLatin1Char('/') + name;
    files.sort();
    return files;
  }

  // The script under xvfb-run with the program and the photo as $0 and $1;
  // whileRunning runs in this process (serving the fake) before the script
  // gets its line.
  ProgramRun Run(const QString& script, const QString& photo, const std::function<void()>& whileRunning) {
    QProcessEnvironment environment = sandbox_.HeadlessEnvironment();
    // libdbus and the platform plug-ins keep allocations at exit that the
    // leak checker cannot name; the headless runs check the program's own.
    QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options + (options.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    environment.insert(QStringLiteral("DAUBERY_DATA_DIR"), factory_.filePath(QStringLiteral("Velquor/Daubery 4")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(sandbox_.Home());
    process.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")),
                  ProgramSandbox::VirtualDisplayOptions() +
                      QStringList{"-s", "-screen 0 1600x1000x24", "sh", "-c",
                                  QLatin1String(kWindowScriptFunctions) + script, QStringLiteral(DAUBERY_EXECUTABLE),
                                  photo});
    ProgramRun run;
    if (!process.waitForStarted(30000)) return run;
    whileRunning();
    process.write("go\n");
    process.closeWriteChannel();
    return CollectRun(process,
                      WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kRunBoundMs));
  }

 private:
  ProgramSandbox sandbox_;
  QTemporaryDir factory_;
  FakeHttpServer server_;
  bool valid_ = false;
};

// The result window is titled with the product name alone; the main window
// "Velquor Daubery 4 | ...".
const char kFirstStart[] =
    "\"$0\" \"$1\" & app=$!\n"
    "result=$(find_window '^Daubery$'); echo \"result window: $result\"\n"
    "read -r go\n"
    "press \"$result\" Escape && wait_gone '^Daubery$'; echo \"result closed: $?\"\n"
    "window=$(find_window 'Daubery 4 \\|'); echo \"main window: $window\"\n"
    "press \"$window\" Escape; echo \"main closed: $?\"\n"
    "wait \"$app\"\n";
const char kSecondStart[] =
    "\"$0\" \"$1\" & app=$!\n"
    "window=$(find_window 'Daubery 4 \\|')\n"
    "read -r go\n"
    "echo \"result windows: $(xdotool search --onlyvisible --name '^Daubery$' 2>/dev/null | wc -l)\"\n"
    "press \"$window\" Escape\n"
    "wait \"$app\"\n";

TEST(FirstStartImportEndToEnd, BringsTheOldPresetsOnceAndNeverAgain) {
  if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    GTEST_SKIP() << "needs xvfb-run and xdotool";
  ImportingProgram program;
  QTemporaryDir photos;
  ASSERT_TRUE(program.IsValid() && photos.isValid());
  const QString photo = photos.filePath(QStringLiteral("a.jpg"));
  ASSERT_TRUE(CopySampleJpeg(photo));
  ASSERT_TRUE(QDir().mkpath(program.OldFolder() + "/Daubery") && QDir().mkpath(program.OldFolder() + "/Canvas"));
  ASSERT_TRUE(WriteBytes(program.OldFolder() + "/Daubery/Evening.f1s", OldPreset("Evening", "Oil")));
  ASSERT_TRUE(WriteBytes(program.OldFolder() + "/Daubery/Sketch.v1.f1s", OldPreset("Sketch", "")));
  ASSERT_TRUE(WriteBytes(program.OldFolder() + "/Canvas/Linen.f1s", OldPreset("Linen", "Rough")));
  program.Settings().setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), false);
  const FolderSnapshot old = SnapshotFolder(program.OldFolder());
  const QStringList expected{"Canvas/Linen.f1s", "Daubery/Oil - Upgraded__Evening.f1s",
                             "Daubery/Upgraded__Sketch.f1s"};

  // The presets are written before the result window shows.
  const ProgramRun first = program.Run(kFirstStart, photo, [&] {
    EXPECT_TRUE(WaitUntil([&] { return program.ImportedFiles() == expected; }, kRunBoundMs))
        << program.ImportedFiles().join(' ').toStdString();
  });
  ASSERT_TRUE(first.finished && !first.crashed) << first.Describe();
  EXPECT_EQ(first.exitCode, 0) << first.Describe();
  EXPECT_EQ(program.ImportedFiles().join('|'), expected.join('|'));
  EXPECT_TRUE(program.Settings().value(QStringLiteral("FilterDialog/User Settings Imported")).toBool());
  const FolderSnapshot imported = SnapshotFolder(program.ProductFolder() + "/Daubery");

  // A preset the old version saved later would be imported by another run.
  // The consenting start's machine report comes 500 ms after the window,
  // after the 200 ms at which an import would have run: once it arrives,
  // an import would have written its file.
  ASSERT_TRUE(WriteBytes(program.OldFolder() + "/Daubery/Later.f1s", OldPreset("Later", "Oil")));
  program.Settings().setValue(QStringLiteral("FilterDialog/AnalyticsEnabled"), true);
  const auto machineReported = [&] {
    for (const FakeHttpRequest& post : program.Server().RequestsOf("POST"))
      if (QByteArray::fromBase64(post.body).contains("\"PCSpecs\"")) return true;
    return false;
  };
  const ProgramRun second = program.Run(kSecondStart, photo, [&] {
    EXPECT_TRUE(WaitUntil(machineReported, kRunBoundMs)) << "posts: " << program.Server().RequestsOf("POST").size();
  });
  ASSERT_TRUE(second.finished && !second.crashed) << second.Describe();
  EXPECT_EQ(second.exitCode, 0) << second.Describe();
  EXPECT_TRUE(second.standardOutput.contains(QStringLiteral("result windows: 0"))) << second.Describe();
  EXPECT_EQ(program.ImportedFiles().join('|'), expected.join('|'));
  EXPECT_EQ(UnexpectedChanges(imported, SnapshotFolder(program.ProductFolder() + "/Daubery")), QStringList());
  EXPECT_EQ(UnexpectedChanges(old, SnapshotFolder(program.OldFolder()), {"Daubery/Later.f1s"}), QStringList());
}

}  // namespace
}  // namespace end_to_end
