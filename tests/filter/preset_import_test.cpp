/*
 * Runs the import of version 3 presets against files written into a sandbox, then checks the HTML
 * report, the counts in the result and the files that appear in the product folder. The tests
 * write old presets under OldFolder(), start the import and compare its report with a string built
 * from Heading() and Block(). PresetsIn() reads the new files back, so a test sees what was stored
 * and not only what was reported. Old files have to be in place before the call, and an earlier
 * import in the same sandbox changes what a later one reports.
 */
#include "filter/preset_import.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

#include "filter/daubery_filter.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "params/qt_printers.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "process/child_process.h"
#include "services/scoped_ui_language.h"
#include "services/settings_sandbox.h"

namespace {

using namespace Code;

// The key goes in as an unsigned decimal number and the text goes in unescaped, so callers must
// pass text that is already valid inside an element.
QString Param(int key, const QString& text) {
  return QStringLiteral("<param keyid=\"%1\">%2</param>").arg(uint(key)).arg(text);
}

// Version 3 wrote two layouts: the texts on "setting" itself, or in "lang"
// elements under a version attribute.
QByteArray OldLayout(const QString& name, const QString& category, const QString& params = {}) {
  // Escaping lets a name with angle brackets pass through the XML whole; params is markup already
  // and goes in as it is. The three-argument arg() fills the places in one pass, so a percent sign
  // in a name is not taken for a placeholder.
  return QStringLiteral(
             "<setting name=\"%1\" category=\"%2\"><parameters>%3</parameters></setting>")
      .arg(name.toHtmlEscaped(), category.toHtmlEscaped(), params)
      .toUtf8();
}

// Only the en_US element takes the arguments. The de_DE one is fixed, so "Anders" in a result
// would mean that the wrong locale was chosen.
QByteArray LangLayout(const QString& name, const QString& category, const QString& params = {}) {
  return QStringLiteral(
             "<setting set=\"Daubery 3\" kwxml_version=\"1\"><languages><lang locale=\"en_US\" "
             "name=\"%1\" category=\"%2\" desc=\"old\"/><lang locale=\"de_DE\" name=\"Anders\" "
             "category=\"Öl\"/></languages><parameters>%3</parameters></setting>")
      .arg(name.toHtmlEscaped(), category.toHtmlEscaped(), params)
      .toUtf8();
}

// Creates missing parent folders first. False means that the file could not be opened or took
// fewer bytes than given.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Relative path to a hash of the bytes, for every file below root.
QMap<QString, QByteArray> Snapshot(const QString& root) {
  // Equal maps mean that no readable file was added, removed, renamed or changed. A file that
  // can't be opened is left out and empty folders leave no trace.
  QMap<QString, QByteArray> snapshot;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    snapshot.insert(QDir(root).relativeFilePath(path),
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
  }
  return snapshot;
}

// Category and name of every preset file in a folder.
QStringList PresetsIn(const QString& folder) {
  QStringList presets;
  // Hidden files are not listed. A file that fails to read still gives an entry, so a damaged
  // result shows up as a mismatch.
  for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name)) {
    ParameterMap params;
    presets << (ReadPresetFile(folder + "/" + file, params)
                    ? GetStringParameter(params, SEca) + " / " + GetStringParameter(params, SEna)
                    : "unreadable " + file);
  }
  // The files came in file name order; this orders the entries by their own text, category first.
  presets.sort();
  return presets;
}

QString Heading(const QString& folder) {
  return "<p style=\"font-size : large;\">Results for folder \"" + folder + "\":</p>";
}

QString Block(const QString& text, const QString& list) {
  return "<p style=\"font-size : large;\">" + text + "</p><br>" + list + "<br>";
}

const char kNothingNew[] = "<p style=\"font-size : large;\">No new settings were found.</p>";

// googletest builds a new fixture for each test, and its members exist before SetUp() runs.
// sandbox_ is declared first, so it is there before the other two and outlives them.
class PresetImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRegistered();
    // A fatal failure here makes googletest skip the test body, so no test writes presets without
    // a valid sandbox.
    ASSERT_TRUE(sandbox_.IsValid());
  }

  // The previous version's folder of name in the roaming folder or the
  // user folder.
  QString OldFolder(const QString& name, bool inUserFolder = false) const {
    return (inUserFolder ? UserFolder() : UserAppDataFolder()) + "/Velquor/Daubery 3/" + name;
  }
  QString ProductFolder() const { return UserDataFolder(); }
  static bool Imported() {
    return ReadBoolSetting(QSettings(), SharedSettings::kUserSettingsImported);
  }

  SettingsSandbox sandbox_;
  // The expected texts are English, and LangLayout() puts a test's own texts under en_US, so the
  // tests rely on this locale.
  ScopedUILanguage language_{"en-us"};
  const Daubery filter_;
};

TEST_F(PresetImportTest, FirstAndLaterRunsListUpgradedAndFailedPresetsByFolder) {
  const QString old = OldFolder("Daubery");
  // A full preset is stored as category__name.f1s, as the check of Bold below shows. With 300
  // letters that passes the 255-byte limit for a file name on common Linux file systems, so this
  // preset can't be stored.
  const QString tooLong(300, QLatin1Char('n'));
  ASSERT_TRUE(WriteBytes(old + "/Bold.f1s", OldLayout("Bold", "Oil", Param(PTbs, "70"))));
  // The report shows the file name up to its first dot, "soft", while the stored preset is called
  // "Soft". Its empty category becomes plain "Upgraded", without a dash.
  ASSERT_TRUE(WriteBytes(old + "/soft.v2.old.f1s", LangLayout("Soft", "")));
  ASSERT_TRUE(WriteBytes(old + "/<b>Loud.f1s", OldLayout("<b>Loud", "Oil")));
  ASSERT_TRUE(WriteBytes(old + "/broken.f1s", "<setting name=\"x\"><parameters>"));
  ASSERT_TRUE(WriteBytes(old + "/long.f1s", OldLayout(tooLong, "Oil")));
  // Not presets of the folder: hidden, another extension, a folder.
  ASSERT_TRUE(WriteBytes(old + "/.hidden.f1s", OldLayout("Hidden", "Oil")));
  ASSERT_TRUE(WriteBytes(old + "/notes.txt", OldLayout("Notes", "Oil")));
  ASSERT_TRUE(QDir().mkpath(old + "/folder.f1s"));

  const PresetImportResult first = ImportAllPreviousVersionPresets(filter_, ProductFolder());
  EXPECT_TRUE(first.wroteAny);
  // Failures count as processed: three files were imported and two failed.
  EXPECT_EQ(first.fullPresetsProcessed, 5);
  EXPECT_TRUE(Imported());
  // Failed first; the names sorted with letter case counting, cut at the
  // first dot and escaped; folders without presets say nothing on a first
  // run.
  EXPECT_EQ(first.html,
            Heading("Daubery") +
                Block("The automated settings upgrader failed on the following settings:",
                      " broken<br> long<br>") +
                Heading("Daubery") +
                Block("The following settings were automatically upgraded:",
                      " &lt;b&gt;Loud<br> Bold<br> soft<br>"));
  // The preset name keeps its angle brackets in the stored file; it is only the report that
  // escapes them.
  EXPECT_EQ(PresetsIn(ProductFolder() + "/Daubery"),
            QStringList({"Oil - Upgraded / <b>Loud", "Oil - Upgraded / Bold", "Upgraded / Soft"}));
  ParameterMap bold;
  ASSERT_TRUE(ReadPresetFile(ProductFolder() + "/Daubery/Oil - Upgraded__Bold.f1s", bold));
  EXPECT_EQ(bold.value(PTbs), 70);
  EXPECT_EQ(bold.value(PTth), DefaultParameters().value(PTth));  // a full preset

  // Everything is there now: each of the 28 folders says so.
  const PresetImportResult later = ImportAllPreviousVersionPresets(filter_, ProductFolder());
  // The two failed files are tried again, and their message now has another wording. The three
  // stored ones are skipped. Daubery therefore gets two sections, one for its failures and one
  // saying that nothing is new.
  EXPECT_FALSE(later.wroteAny);
  QString expected =
      Heading("Daubery") +
      Block("The following settings could not be upgraded:", " broken<br> long<br>") +
      Heading("Daubery") + kNothingNew;
  // The layers follow Daubery in the order of GetLayerNames(), which makes 1 + 27 = 28 folders.
  const QStringList layers = filter_.GetLayerNames();
  ASSERT_EQ(layers.size(), 27);
  for (const QString& layer : layers) expected += Heading(layer) + kNothingNew;
  EXPECT_EQ(later.html, expected);
  EXPECT_EQ(later.fullPresetsProcessed, 2);  // the skipped ones are not counted
}

TEST_F(PresetImportTest, FirstStartWithoutOldPresetsReportsNothingAndCreatesNothing) {
  // The import is marked as done even when it finds nothing, and the report stays empty instead of
  // naming folders with nothing new, as a later run does.
  const PresetImportResult result = ImportAllPreviousVersionPresets(filter_, ProductFolder());
  EXPECT_EQ(result.html, "");
  EXPECT_FALSE(result.wroteAny);
  EXPECT_EQ(result.fullPresetsProcessed, 0);
  EXPECT_TRUE(Imported());
  // AllEntries takes in folders too, so even an empty preset folder left behind would fail the
  // test.
  EXPECT_EQ(QDir(ProductFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
}

TEST_F(PresetImportTest, ComponentPresetsKeepTheirFileNameAndOnlyTheirKeys) {
  // A component preset is stored under its old file name, here Rough.Linen.f1s, and not under
  // category__name.f1s as a full preset is.
  ASSERT_TRUE(
      WriteBytes(OldFolder("Canvas") + "/Rough.Linen.f1s",
                 OldLayout("Rough", "Linen", Param(CVct, "RGB: 1 2 3 ") + Param(PTbs, "70"))));
  ASSERT_TRUE(WriteBytes(OldFolder("Tone") + "/Warm.f1s", LangLayout("Warm", "Mood")));

  const PresetImportResult result = ImportAllPreviousVersionPresets(filter_, ProductFolder());
  EXPECT_TRUE(result.wroteAny);
  EXPECT_EQ(result.fullPresetsProcessed, 0);  // only full presets count
  EXPECT_EQ(result.html,
            Heading("Canvas") +
                Block("The following settings were automatically upgraded:", " Rough<br>") +
                Heading("Tone") +
                Block("The following settings were automatically upgraded:", " Warm<br>"));

  const struct {
    QString path, filter, category, name;
    QList<int> keys;  // besides the texts
  } cases[] = {
      {"/Canvas/Rough.Linen.f1s", "Canvas", "Linen - Upgraded", "Rough", {CVct, PTbs}},
      {"/Tone/Warm.f1s", "Tone", "Mood - Upgraded", "Warm", {}},
  };
  for (const auto& c : cases) {
    const QString path = ProductFolder() + c.path;
    ParameterMap params;
    ASSERT_TRUE(ReadPresetFile(path, params)) << c.path.toStdString();
    // Taking out the six text keys leaves the parameters proper. Warm then has none, and Rough has
    // the two from its file, with no defaults filled in.
    for (int key : {SEls, SElc, SEld, SEna, SEca, SEde}) params.remove(key);
    // keys() comes in ascending order, so the lists in cases must be written that way.
    EXPECT_EQ(params.keys(), c.keys) << c.path.toStdString();
    QString name, category, description;
    ASSERT_TRUE(ReadPresetInfo(path, c.filter, name, category, description, nullptr));
    EXPECT_EQ(category, c.category);
    EXPECT_EQ(name, c.name);
  }
}

TEST_F(PresetImportTest, BothOldFoldersAreReadOnceAndLeftUnchanged) {
  // If both paths were the same, the second A.f1s would overwrite the first and the test would not
  // cover two folders.
  ASSERT_NE(UserFolder(), UserAppDataFolder());
  ASSERT_TRUE(WriteBytes(OldFolder("Daubery") + "/A.f1s", OldLayout("A", "X")));
  ASSERT_TRUE(WriteBytes(OldFolder("Daubery", true) + "/A.f1s", OldLayout("A", "X")));
  // A is in both folders and B only in this one. Three files thus give two reported presets and a
  // count of 2: the second A is neither imported again nor counted.
  ASSERT_TRUE(WriteBytes(OldFolder("Daubery", true) + "/B.f1s", OldLayout("B", "X")));
  const QString roamingOld = UserAppDataFolder() + "/Velquor/Daubery 3";
  const QString userOld = UserFolder() + "/Velquor/Daubery 3";
  const auto roamingBefore = Snapshot(roamingOld);
  const auto userBefore = Snapshot(userOld);

  const PresetImportResult result = ImportAllPreviousVersionPresets(filter_, ProductFolder());
  EXPECT_EQ(result.html,
            Heading("Daubery") +
                Block("The following settings were automatically upgraded:", " A<br> B<br>"));
  EXPECT_EQ(result.fullPresetsProcessed, 2);
  EXPECT_EQ(PresetsIn(ProductFolder() + "/Daubery"),
            QStringList({"X - Upgraded / A", "X - Upgraded / B"}));
  EXPECT_EQ(Snapshot(roamingOld), roamingBefore);
  EXPECT_EQ(Snapshot(userOld), userBefore);
  // Two empty snapshots would compare equal as well. The sizes show that the files were seen: one
  // in the roaming folder, two in the user folder.
  EXPECT_EQ(roamingBefore.size(), 1);
  EXPECT_EQ(userBefore.size(), 2);
}

TEST_F(PresetImportTest, BadFilesFailOnTheirOwn) {
  const QString old = OldFolder("Daubery");
  QString deep = "<setting name=\"Deep\" category=\"X\">";
  // Each of the 100000 nested elements is closed, so the XML is well formed and it is the depth
  // that makes the file fail.
  deep += QString("<a>").repeated(100000) + QString("</a>").repeated(100000) + "</setting>";
  ASSERT_TRUE(WriteBytes(old + "/deep.f1s", deep.toUtf8()));
  {
    // Sparse: one byte over the preset store's limit.
    QFile huge(old + "/huge.f1s");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.write(OldLayout("Huge", "X")) > 0);
    // resize() fills the file with zero bytes up to the new size. The end of the block closes it
    // before the import starts.
    ASSERT_TRUE(huge.resize(kMaxPresetFileBytes + 1));
  }
  // The bytes 0xE9 and 0xFF are not valid UTF-8 here, yet the file does not fail: each turns into
  // U+FFFD, so the stored name ends in two replacement characters.
  ASSERT_TRUE(WriteBytes(old + "/latin.f1s", "<setting name=\"Caf\xe9\xff\" category=\"X\"/>"));
  ASSERT_TRUE(WriteBytes(old + "/ok.f1s", OldLayout("Ok", "X")));

  const PresetImportResult result = ImportAllPreviousVersionPresets(filter_, ProductFolder());
  EXPECT_EQ(result.html,
            Heading("Daubery") +
                Block("The automated settings upgrader failed on the following settings:",
                      " deep<br> huge<br>") +
                Heading("Daubery") +
                Block("The following settings were automatically upgraded:", " latin<br> ok<br>"));
  EXPECT_EQ(PresetsIn(ProductFolder() + "/Daubery"),
            QStringList({QString("X - Upgraded / Caf") + QChar(0xfffd) + QChar(0xfffd),
                         "X - Upgraded / Ok"}));
}

TEST_F(PresetImportTest, AnUnreadableFileFailsAndTheOthersAreImported) {
  const QString old = OldFolder("Daubery");
  ASSERT_TRUE(WriteBytes(old + "/locked.f1s", OldLayout("Locked", "X")));
  ASSERT_TRUE(WriteBytes(old + "/open.f1s", OldLayout("Open", "X")));
  const QString product = ProductFolder();
  // The unprivileged child must reach everything but the one file.
  QDirIterator it(sandbox_.Folder(), QDir::AllEntries | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  // The execute bits are needed on folders, which can't be entered without them.
  const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                   QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                   QFile::ExeOther;
  // The iterator returns what lies below the sandbox folder but not the folder itself, so that one
  // is set on its own.
  QFile::setPermissions(sandbox_.Folder(), all);
  while (it.hasNext()) QFile::setPermissions(it.next(), all);
  // This must follow the loop, which would otherwise give the file its permissions back.
  QFile::setPermissions(old + "/locked.f1s", QFile::Permissions());

  // Root can read a file whatever its permission bits say, so the import has to run as an
  // unprivileged user for the file to be locked at all. The report is handed back as the result
  // and checked outside the child.
  const QString html = InChildProcess(DropRootToUnprivilegedUser, [&] {
    QString out;
    ImportPreviousVersionPresets(filter_, "Daubery", product, &out);
    return out;
  });
  EXPECT_EQ(html, Heading("Daubery") +
                      Block("The automated settings upgrader failed on the following settings:",
                            " locked<br>") +
                      Heading("Daubery") +
                      Block("The following settings were automatically upgraded:", " open<br>"));
  // A partly written file for the locked preset would be listed here too, as unreadable.
  EXPECT_EQ(PresetsIn(product + "/Daubery"), QStringList({"X - Upgraded / Open"}));
}

TEST_F(PresetImportTest, WithoutAUserFolderNothingIsWritten) {
  ASSERT_TRUE(WriteBytes(OldFolder("Daubery") + "/A.f1s", OldLayout("A", "X")));
  ASSERT_TRUE(WriteBytes(OldFolder("Canvas") + "/C.f1s", OldLayout("C", "X")));
  // With a null target folder both presets are found and reported as failed, rather than stored at
  // a path starting with "/Daubery".
  const PresetImportResult result = ImportAllPreviousVersionPresets(filter_, QString());
  EXPECT_FALSE(result.wroteAny);
  const QString failed = "The automated settings upgrader failed on the following settings:";
  // The folder of full presets is reported before the layers, although Canvas comes ahead of
  // Daubery by name.
  EXPECT_EQ(result.html, Heading("Daubery") + Block(failed, " A<br>") + Heading("Canvas") +
                             Block(failed, " C<br>"));
}

}  // namespace
