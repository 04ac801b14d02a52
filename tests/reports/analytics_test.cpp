/*
 * Runs the usage reporter against temporary settings, data and client id, and reads back the files
 * it leaves. Most tests prepare the sandbox first and then call Fresh, because the reporter is a
 * single shared object that decides when it is made whether it may write. They add entries, write
 * the session report and inspect the folder. The last tests check the parts beneath it: JSON
 * strings, file names and the place of the client id.
 */
#include "reports/analytics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include "params/data_folders.h"
#include "reports/report_format.h"
#include "report_test_support.h"

namespace {

// Undoes the base64 and returns the object under the outer "Session" key; anything unreadable ends
// as an empty object. rawJson receives the bytes before parsing, since QJsonObject does not keep
// the order in which members were written.
QJsonObject DecodeReport(const QString& path, QByteArray* rawJson = nullptr) {
  const QByteArray text = ReadAll(path);
  const QByteArray json = QByteArray::fromBase64(text);
  if (rawJson != nullptr) *rawJson = json;
  return QJsonDocument::fromJson(json).object().value("Session").toObject();
}

// The names start with a letter while real reports have only digits, so a report written later
// cannot collide with one of these.
void MakePendingFiles(const QString& folder, int count) {
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i)
    WriteAll(folder + QStringLiteral("/p%1.txt").arg(i), "cGVuZGluZw==");
}

int ModeOf(const QString& path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return -1;
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits. A
  // failed stat gives -1, which no mode can equal.
  return int(status.st_mode & 07777);
}

// The counts read here are never negative, so -1 tells an absent setting from a stored 0.
int SettingOrMinusOne(const char* key) {
  return QSettings().value(QLatin1String(key), -1).toInt();
}

TEST(ReportEngineTest, ClientIdDecidesWhetherAnythingIsWritten) {
  struct Case {
    const char* name;
    QByteArray text;  // null: no file
    QString client;   // empty: reporting off
  };
  // A file with a valid id followed by a mebibyte of blanks is refused as a whole, and so is the
  // all-zero id. An accepted id is reported without braces, in lower case and without the line
  // end, so both spellings give one form.
  const Case cases[] = {
      {"no file", QByteArray(), QString()},
      {"empty file", QByteArray(""), QString()},
      {"a mebibyte of garbage", QByteArray(1 << 20, '\x9c'), QString()},
      {"an id followed by a mebibyte",
       QByteArray("{ABCDEF01-2345-6789-ABCD-EF0123456789}") + QByteArray(1 << 20, ' '), QString()},
      {"the null id", "{00000000-0000-0000-0000-000000000000}", QString()},
      {"braces and upper case", "{ABCDEF01-2345-6789-ABCD-EF0123456789}\n",
       "abcdef01-2345-6789-abcd-ef0123456789"},
      {"bare lower case", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
       "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSandbox sandbox(c.text);
    ASSERT_TRUE(sandbox.IsValid());
    // The reporter is made again only after the sandbox has put the id file in place; one made
    // earlier would have decided without it.
    Analytics& analytics = ReportSandbox::Fresh();
    analytics.AddEntry("Session", "ExitPath", "OK");
    analytics.WriteSessionReport();
    // Writing empties the entries even when reporting is off, so they do not pile up in memory.
    EXPECT_TRUE(analytics.Entries().isEmpty());
    const QString folder = sandbox.ExpectedReportsFolder();
    if (c.client.isEmpty()) {
      EXPECT_FALSE(analytics.CanWriteReports());
      EXPECT_TRUE(analytics.ReportsFolder().isEmpty());
      EXPECT_FALSE(QFileInfo::exists(folder));
      continue;
    }
    EXPECT_EQ(analytics.ReportsFolder(), folder);
    const QStringList files = ReportFileNames(folder);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(DecodeReport(folder + "/" + files[0]).value("client").toString(), c.client);
  }
}

TEST(ReportEngineTest, PendingFileLimitIsTestedWhenTheReporterIsMade) {
  struct Case {
    const char* name;
    int consent;  // -1 absent, 0 false
    int pending;
    bool writing;
    QList<int> limitCounts;  // "ReportCountLimitReached" after each start; -1 absent
  };
  // 499 files still allow writing and 500 do not. The counter goes up by one at each refused
  // start, hence 1 and then 2. With consent refused it stays absent, even with 600 files waiting.
  const Case cases[] = {
      {"absent, 499 pending", -1, 499, true, {-1}},
      {"absent, 500 pending", -1, 500, false, {1, 2}},
      {"false, 600 pending", 0, 600, false, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportSandbox sandbox;
    ReportSandbox::SetConsent(c.consent);
    const QString folder = sandbox.ExpectedReportsFolder();
    MakePendingFiles(folder, c.pending);
    const QDateTime touched = QFileInfo(folder + "/p0.txt").lastModified();
    // Each Fresh stands for one start of the program.
    for (int count : c.limitCounts) {
      Analytics& analytics = ReportSandbox::Fresh();
      EXPECT_EQ(analytics.CanWriteReports(), c.writing);
      EXPECT_EQ(SettingOrMinusOne("FilterDialog/ReportCountLimitReached"), count);
    }
    // This is the reporter from the last start, not a new one. With 499 files it writes the 500th,
    // as the limit is not tested again until the next start.
    Analytics& analytics = Analytics::Instance();
    analytics.AddEntry("UIUsage", "Undo", "1");
    analytics.WriteSessionReport();
    // Nothing is deleted or added, and what was there is untouched.
    EXPECT_EQ(ReportFileNames(folder).size(), c.pending + (c.writing ? 1 : 0));
    EXPECT_EQ(QFileInfo(folder + "/p0.txt").lastModified(), touched);
  }
}

TEST(ReportEngineTest, ReportFileIsOneLineOfBase64OverOneLineOfJson) {
  ReportSandbox sandbox;
  Analytics& analytics = ReportSandbox::Fresh();
  // The blank after \x01 is needed: a hex escape takes every hex digit that follows, so an "e"
  // directly behind it would become part of the character.
  const QString feedback = QStringLiteral("a \"quote\", a \\ back\nslash and \x01 end \u00e9");
  analytics.AddEntry("UIUsage", "ZoomedIn", "4");
  analytics.AddEntry("UIState", "Navigator", "Docked");
  analytics.AddEntry("Session", "ExitPath", "OK");
  analytics.AddEntry("Session", "ExitPath", "Canceled");
  analytics.AddEntry("Session", "Feedback", feedback);
  analytics.AddEntry("Session", "AField", "first");
  analytics.WriteSessionReport();
  // The entries of the first report are gone by now, so this makes a second file that holds only
  // the FinalRender kind.
  analytics.AddEntry("FinalRender", "Result", "0");
  analytics.WriteSessionReport();

  const QString folder = sandbox.ExpectedReportsFolder();
  const QStringList files = ReportFileNames(folder);
  ASSERT_EQ(files.size(), 2);
  // Folder and files are open to their owner alone: 0700 here, 0600 for each report.
  EXPECT_EQ(ModeOf(folder), 0700);
  QList<QJsonObject> reports;
  QByteArray sessionJson;
  for (const QString& name : files) {
    const QString path = folder + "/" + name;
    EXPECT_TRUE(QRegularExpression("^[0-9]+\\.txt$").match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(ModeOf(path), 0600);
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9+/]+=*$").match(QString::fromLatin1(text)).hasMatch());
    QByteArray json;
    reports.append(DecodeReport(path, &json));
    EXPECT_FALSE(json.contains('\n'));
    // File names do not tell which report was written first, so the session report is found by a
    // kind that only it contains.
    if (json.contains("UIUsage")) sessionJson = json;
  }
  // One start time per process, whichever report it is.
  EXPECT_EQ(reports[0].value("timestamp"), reports[1].value("timestamp"));
  EXPECT_FALSE(reports[0].value("timestamp").toString().isEmpty());

  ASSERT_FALSE(sessionJson.isEmpty());
  const QJsonObject session = QJsonDocument::fromJson(sessionJson).object().value("Session").toObject();
  EXPECT_EQ(session.value("product").toString(), "Daubery 4");
  EXPECT_EQ(session.value("version").toString(), ReportProductVersion());
  // Head members in their order, kinds and fields sorted, no blanks.
  EXPECT_TRUE(sessionJson.startsWith("{\"Session\":{\"client\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\","
                                     "\"timestamp\":\""));
  // "Session" is both the outer object and a kind among the entries. Including the first field in
  // the search finds the inner one; AField was added last but sorts before ExitPath and Feedback.
  const int sessionKind = sessionJson.indexOf("\"Session\":{\"AField\"");
  const int stateKind = sessionJson.indexOf("\"UIState\"");
  const int usageKind = sessionJson.indexOf("\"UIUsage\"");
  // indexOf gives -1 for missing text, so this line together with the two below also proves that
  // all three kinds are present.
  EXPECT_LT(0, sessionKind);
  EXPECT_LT(sessionKind, stateKind);
  EXPECT_LT(stateKind, usageKind);
  // A single value is still stored as an array. The four braces close the kind, the entries, the
  // outer session and the document.
  EXPECT_TRUE(sessionJson.endsWith("\"UIUsage\":{\"ZoomedIn\":[\"4\"]}}}}"));
  const QJsonObject entries = session.value("entries").toObject();
  // A repeated field collects its values in the order they were added; the later one does not
  // replace the earlier.
  EXPECT_EQ(entries.value("Session").toObject().value("ExitPath").toArray(),
            QJsonArray({"OK", "Canceled"}));
  EXPECT_EQ(entries.value("Session").toObject().value("Feedback").toArray().at(0).toString(),
            feedback);
}

TEST(ReportEngineTest, NoEntriesWriteNoFileAndStartNoPass) {
  ReportSandbox sandbox;
  Analytics& analytics = ReportSandbox::Fresh();
  analytics.WriteSessionReport();
  EXPECT_TRUE(ReportFileNames(sandbox.ExpectedReportsFolder()).isEmpty());
  analytics.AddEntry("Session", "ExitPath", "OK");
  analytics.WriteSessionReport();
  EXPECT_EQ(ReportFileNames(sandbox.ExpectedReportsFolder()).size(), 1);
}

TEST(ReportEngineTest, StopReportingDeletesPendingReportsOnly) {
  ReportSandbox sandbox;
  Analytics& analytics = ReportSandbox::Fresh();
  const QString folder = sandbox.ExpectedReportsFolder();
  analytics.AddEntry("Session", "ExitPath", "OK");
  analytics.WriteSessionReport();
  // Only regular .txt files directly in the folder count as pending reports. The log file, the
  // file in a subfolder and the directory with a matching name are there to survive.
  WriteAll(folder + "/7.txt", "eA==");
  WriteAll(folder + "/a.log", "log");
  QDir(folder).mkpath("sub");
  WriteAll(folder + "/sub/8.txt", "eA==");
  QDir(folder).mkpath("dir.txt");

  analytics.StopReporting();
  EXPECT_FALSE(analytics.CanWriteReports());
  EXPECT_FALSE(analytics.IsSendingOn());
  EXPECT_TRUE(ReportFileNames(folder).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(folder + "/a.log"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/sub/8.txt"));
  EXPECT_TRUE(QFileInfo(folder + "/dir.txt").isDir());

  // Stopping also holds for the running reporter: a later entry no longer produces a file.
  analytics.AddEntry("Session", "ExitPath", "OK");
  analytics.WriteSessionReport();
  EXPECT_TRUE(ReportFileNames(folder).isEmpty());
}

TEST(ReportEngineTest, EntriesThatAreNotFilesAreNeitherCountedNorTouched) {
  ReportSandbox sandbox;
  const QString folder = sandbox.ExpectedReportsFolder();
  // One more counted file would reach the limit of 500, so the directory, the fifo or the dangling
  // link would each switch writing off if it were counted.
  MakePendingFiles(folder, 499);
  QDir(folder).mkpath("x.txt");
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo.txt").constData(), 0600), 0);
  QFile::link(folder + "/missing", folder + "/dangling.txt");
  Analytics& analytics = ReportSandbox::Fresh();
  EXPECT_TRUE(analytics.CanWriteReports());
  analytics.StopReporting();
  EXPECT_TRUE(QFileInfo(folder + "/x.txt").isDir());
  EXPECT_TRUE(QFileInfo::exists(folder + "/fifo.txt"));
}

TEST(ReportFormatTest, JsonStringsEscapeWhatTheStandardRequires) {
  struct Case {
    QString text;
    QString json;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"\"", "\"\\\"\""},
      {"\\", "\"\\\\\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {QString(QChar(0x01)) + QChar(0x1f), "\"\\u0001\\u001f\""},
      {QString(QChar(0)), "\"\\u0000\""},
      {"/ \u00e9 \u20ac", "\"/ \u00e9 \u20ac\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json);
    // A QJsonDocument has an array or an object at its top, so the string is wrapped in an array
    // before it is parsed back.
    const QJsonDocument parsed = QJsonDocument::fromJson("[" + c.json.toUtf8() + "]");
    EXPECT_EQ(parsed.array().at(0).toString(), c.text);
  }
}

TEST(ReportFormatTest, NameGeneratorStaysInRangeAndTakenNamesAreSkipped) {
  ReportNameGenerator names(999);
  bool seenHigh = false;
  for (int i = 0; i < 100000; ++i) {
    const int n = names.Next();
    ASSERT_GE(n, 0);
    ASSERT_LT(n, ReportNameGenerator::kNameCount);
    seenHigh = seenHigh || n > 30000;
  }
  EXPECT_TRUE(seenHigh);

  QTemporaryDir folder;
  ReportNameGenerator first(5);
  const QString taken = folder.path() + QStringLiteral("/%1.txt").arg(first.Next());
  WriteAll(taken, "old");
  // The same seed gives the same first name, which is already taken by the file above. The writer
  // has to draw again, and must not overwrite the old content.
  ReportNameGenerator same(5);
  const QString written = WriteNewReportFile(folder.path(), same, "new");
  EXPECT_NE(written, taken);
  EXPECT_EQ(ReadAll(taken), "old");
  EXPECT_EQ(ReadAll(written), "new");
}

TEST(ReportFormatTest, ClientIdLivesBesideInstalledDataOnly) {
  QTemporaryDir root;
  // The override applies to the whole process, so it is put back at the end. The loop uses EXPECT
  // and not ASSERT, so a failed case does not skip that.
  const QString previous = FactoryDataFolderOverride();
  struct Case {
    QString factory;
    QString idFile;
  };
  // The id file lies in the vendor folder, one level above the product's data. A build tree, or a
  // product folder without the share and vendor folders above it, gives an empty path.
  const Case cases[] = {
      {root.path() + "/share/Velquor/Daubery 4", root.path() + "/share/Velquor/EntityResolver.guid"},
      {root.path() + "/build/data", QString()},
      {root.path() + "/Daubery 4", QString()},
  };
  for (const Case& c : cases) {
    QDir().mkpath(c.factory);
    SetFactoryDataFolder(c.factory);
    EXPECT_EQ(ClientIdFilePath(), c.idFile) << c.factory.toStdString();
  }
  SetFactoryDataFolder(previous);
}

}  // namespace
