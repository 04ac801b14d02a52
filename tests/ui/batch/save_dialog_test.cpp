/*
 * Drives a SaveDialog the way a user does, by finding its radios, fields and buttons, clicking
 * them and then reading the dialog's options, the settings store and the overwrite list. Batch
 * puts the pictures behind the general filter, Store writes earlier choices, and a Probe wraps the
 * dialog to act on it and look at it. The order matters: the batch and the stored values have to
 * be in place before the dialog is constructed, because it picks them up then. Folder choosers and
 * message boxes are answered by the fixture's scripted prompts, and real empty files in a
 * temporary folder provide the outputs that already exist.
 */
#include "ui/batch/save_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "batch/batch_test_application.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"

namespace {

// Prefix of the dialog's own keys. The JPEG level is not under it: the tests read and write "JPEG
// Compression Level" without the group.
const QString kGroup = QStringLiteral("FilterDialog/Daubery/");

// A stand-alone batch of tiny images with the given file paths behind the
// process-wide GeneralFilter, which the dialog reaches them through.
class Batch {
 public:
  // Makes one 2 x 2 picture per path, all with the same pixels, since the tests depend on paths
  // and counts alone. An empty path is allowed and gives a picture without a file.
  explicit Batch(const QStringList& paths) {
    const Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, 2, 2));
    for (const QString& path : paths) {
      InMemoryImageOptions options;
      options.path = path;
      host_.AddImage(pixels, options);
    }
    general_ = CreateGeneralFilter(&host_, 0);
  }
  // The body runs before the members are destroyed, so the filter goes while the host it was given
  // a pointer to still exists.
  ~Batch() { DestroyGeneralFilter(general_); }
  // A copy would hold the same filter pointer and destroy it a second time.
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  bool IsValid() const { return general_ != nullptr; }

 private:
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};

// Finds the dialog's parts by what the user sees of them.
struct Probe {
  // Held by reference, so a probe must not outlive its dialog. The const methods can still click
  // and type, because constness does not reach through the reference.
  SaveDialog& dialog;

  // Compares the whole text and returns the first match, or null. A null QString equals an empty
  // one, which is how OtherFolderRadio finds the radio without text.
  QRadioButton* Radio(const QString& text) const {
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
      if (radio->text() == text) return radio;
    }
    return nullptr;
  }
  // The other-folder radio has no text.
  QRadioButton* OtherFolderRadio() const { return Radio(QString()); }
  QRadioButton* SameFolderRadio() const {
    return Radio(QStringLiteral("Same folder as original image"));
  }
  SelectingFiles* Chooser() const { return dialog.findChild<SelectingFiles*>(); }
  QLabel* Label(const QString& text) const {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text() == text) return label;
    }
    return nullptr;
  }
  // For labels whose ending varies, such as the example name, which follows the suffix: "Example:
  // Photo-Daubery.jpg".
  QLabel* LabelStartingWith(const QString& text) const {
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text().startsWith(text)) return label;
    }
    return nullptr;
  }
  // Looked up by object name, because the button's text changes between "Save" and "Continue".
  QPushButton* SaveButton() const {
    return dialog.findChild<QPushButton*>(QStringLiteral("mainOKButton"));
  }
  QPushButton* Button(const QString& text) const {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    return nullptr;
  }
  // The two line edits are told apart by being read-only: the folder can only be browsed for, the
  // suffix can be typed. A further line edit in the dialog could make this return the wrong one.
  QLineEdit* Field(bool readOnly) const {
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
      if (field->isReadOnly() == readOnly) return field;
    }
    return nullptr;
  }
  QLineEdit* FolderField() const { return Field(true); }
  QLineEdit* SuffixField() const { return Field(false); }
  // The list has to exist from construction on, also while no warning is shown, because the
  // methods below use the pointer without a null check.
  QListWidget* OverwriteList() const {
    return dialog.findChild<QListWidget*>(QStringLiteral("saveOverwriteList"));
  }
  // The tests never show the dialog, so isVisible() would be false for every part. isVisibleTo()
  // tells whether the part would appear if the dialog were shown.
  bool QualityRowShown() const {
    QLabel* low = Label(QStringLiteral("JPEG Quality: Low"));
    return low && low->isVisibleTo(&dialog);
  }
  bool OverwritePanelShown() const { return OverwriteList()->isVisibleTo(&dialog); }
  // The label is found by its full wording, so a changed text has to be changed here too; a
  // missing label reads the same as a hidden one.
  bool OriginalsWarningShown() const {
    QLabel* label = Label(QStringLiteral(
        "These are your original pictures. Saving replaces them with the paintings, and they "
        "cannot be recovered."));
    return label && label->isVisibleTo(&dialog);
  }
  QStringList ListedPaths() const {
    QStringList paths;
    for (int row = 0; row < OverwriteList()->count(); ++row)
      paths << OverwriteList()->item(row)->text();
    return paths;
  }
  // Runs parallel to ListedPaths: entry n tells whether saving to path n would replace one of the
  // batch's own pictures.
  QList<bool> ListedMarks() const {
    QList<bool> marks;
    for (int row = 0; row < OverwriteList()->count(); ++row) {
      marks << OverwriteList()->item(row)->data(SaveDialog::kReplacesSourceRole).toBool();
    }
    return marks;
  }
  // QDialog starts with the result Rejected, so this is false until the dialog has been accepted.
  bool Accepted() const { return dialog.result() == QDialog::Accepted; }
  // click() runs the connected slots before it returns, so the caller can check for the warning or
  // the accepted result on the next line.
  void Save() const { SaveButton()->click(); }
  // Sends a key event, so the field handles it as typing: 'x' after the default suffix gives
  // "-Dauberyx".
  void TypeInSuffix(char key) const { QTest::keyClick(SuffixField(), key); }
};

// QSettings objects for the same store share their values within a process, so a fresh one here
// sees at once what the dialog wrote. A missing key gives an invalid QVariant, which toBool()
// turns into false; tests that must tell missing from false use contains().
QVariant Stored(const QString& key) { return QSettings().value(kGroup + key); }

void Store(const QString& key, const QVariant& value) { QSettings().setValue(kGroup + key, value); }

// GoogleTest constructs a new fixture for each test, so the settings, the temporary folder and the
// recorded prompts do not carry over from one test to the next. Within one test they do, which the
// table-driven loops have to allow for.
class SaveDialogTest : public ::testing::Test {
 protected:
  // Runs once, before the first fixture is constructed, since Qt widgets need an application
  // object to exist first.
  static void SetUpTestSuite() { BatchTestApp(); }

  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a sandbox or
  // folder that could not be made.
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    ASSERT_TRUE(files_.isValid());
  }

  // The path of name in the test folder; created there (with its folders)
  // as an empty file when create is set.
  QString FilePath(const QString& name, bool create = true) const {
    const QString path = files_.filePath(name);
    if (create) {
      // QFile creates the file but not its folders, so the path has to be made first.
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    return path;
  }
  // Ends in a slash, the form in which the dialog stores and returns its folder, so the result can
  // be compared with options.saveFolder directly.
  QString Folder(const QString& name) const {
    QDir().mkpath(files_.filePath(name));
    return files_.filePath(name) + QLatin1Char('/');
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  SettingsSandbox sandbox_;
  QTemporaryDir files_;
  // Hands out the queued answers and records each request. A folder browse with no answer queued
  // counts as cancelled.
  ScriptedPrompts prompts_;
};

// --- Which pictures -------------------------------------------------------

TEST_F(SaveDialogTest, ChooserAndProcessingLabelFollowTheSelectionSize) {
  // The chooser is offered when the selected count differs from the total. With 5 of 5 or 1 of 1
  // both choices would paint the same pictures, so it is hidden; 0 of 5 still shows it.
  struct Case {
    int images;
    QList<int> selected;
    bool chooserShown;  // and the "Processing:" label made
    const char* selectionText;
    const char* allText;
  };
  const Case cases[] = {
      {5, {1, 3}, true, "2 selected out of 5 pictures", "All 5 pictures"},
      {5, {}, true, "0 selected out of 5 pictures", "All 5 pictures"},
      {5, {0, 1, 2, 3, 4}, false, "5 selected out of 5 pictures", "All 5 pictures"},
      {1, {0}, false, "1 selected out of 1 pictures", "All 1 pictures"},
      {12, {7}, true, "1 selected out of 12 pictures", "All 12 pictures"},
  };
  for (const Case& c : cases) {
    QStringList paths;
    for (int i = 0; i < c.images; ++i) paths << QStringLiteral("/photos/p%1.tif").arg(i);
    // Declared before the dialog, so each pass destroys the dialog first and then the filter, and
    // the next pass can set up its own.
    Batch batch(paths);
    ASSERT_TRUE(batch.IsValid());
    SaveDialog dialog(nullptr, c.selected);
    const Probe probe{dialog};
    const std::string label = c.selectionText;
    // The label is checked for existence, the chooser for visibility: with everything selected the
    // label is never created, while the chooser exists hidden and keeps its texts.
    EXPECT_EQ(probe.Label(QStringLiteral("Processing:")) != nullptr, c.chooserShown) << label;
    EXPECT_EQ(probe.Chooser()->isVisibleTo(&dialog), c.chooserShown) << label;
    EXPECT_EQ(probe.Chooser()->SelectionRadio()->text(), QLatin1String(c.selectionText));
    EXPECT_EQ(probe.Chooser()->AllRadio()->text(), QLatin1String(c.allText));
  }
}

TEST_F(SaveDialogTest, ProcessSelectionPicksTheRadioAndIsStoredNegated) {
  Batch batch({QStringLiteral("/photos/a.tif"), QStringLiteral("/photos/b.tif")});
  for (bool processSelection : {false, true}) {
    Store(QStringLiteral("Process Selection"), processSelection);
    SaveDialog dialog(nullptr, {0});
    const Probe probe{dialog};
    EXPECT_EQ(probe.Chooser()->SelectionRadio()->isChecked(), processSelection);
    EXPECT_EQ(probe.Chooser()->AllRadio()->isChecked(), !processSelection);
    // No output exists yet for these pictures, so one click accepts without passing through the
    // warning.
    probe.Save();
    ASSERT_TRUE(probe.Accepted());
    // The option and the stored key have opposite senses: "Process Selection" true means allImages
    // false. Writing the option under the key without negating it would flip the user's choice
    // each time the dialog is saved.
    EXPECT_EQ(dialog.options.allImages, !processSelection);
    EXPECT_EQ(Stored(QStringLiteral("Process Selection")).toBool(), processSelection);
  }
}

// With 2 of 2 selected the chooser is hidden and the user cannot change the choice, yet the stored
// "Process Selection" still decides allImages.
TEST_F(SaveDialogTest, HiddenChooserStillCarriesTheStoredChoice) {
  Batch batch({QStringLiteral("/photos/a.tif"), QStringLiteral("/photos/b.tif")});
  Store(QStringLiteral("Process Selection"), true);
  SaveDialog dialog(nullptr, {0, 1});
  Probe{dialog}.Save();
  ASSERT_TRUE(Probe{dialog}.Accepted());
  EXPECT_FALSE(dialog.options.allImages);
}

// Switching from one radio to the other unchecks the first and checks the second, and both toggles
// are passed on. A slot on this signal therefore runs twice per switch and must give the same
// result when repeated.
TEST_F(SaveDialogTest, SelectionToggledComesFromEveryToggleOfEitherRadio) {
  SelectingFiles chooser(1, 3);
  int emitted = 0;
  QObject::connect(&chooser, &SelectingFiles::SelectionToggled, [&] { ++emitted; });
  chooser.AllRadio()->setChecked(true);  // nothing checked before: one toggle
  EXPECT_EQ(emitted, 1);
  chooser.SelectionRadio()->setChecked(true);  // one off, one on
  EXPECT_EQ(emitted, 3);
  EXPECT_FALSE(chooser.AllRadio()->isChecked());
}

// --- The JPEG quality row ---------------------------------------------------

TEST_F(SaveDialogTest, QualityRowIsOfferedOnlyWhenAPictureToPaintIsAJpeg) {
  struct Case {
    const char* name;
    QStringList paths;
    QList<int> selected;
    bool shownForAll;
    bool shownForSelection;
  };
  // The extension is what follows the last dot, compared without case: "a.jpg.tif" is a TIFF, and
  // "/p/jpeg" has no extension at all. A picture without a path does not count as a JPEG.
  const Case cases[] = {
      {"all TIFF", {"/p/a.tif", "/p/b.tiff", "/p/c.TIF"}, {0}, false, false},
      {"JPEG only unselected", {"/p/a.tif", "/p/b.jpg"}, {0}, true, false},
      {"upper-case .JPG selected", {"/p/a.JPG", "/p/b.tif"}, {0}, true, true},
      {"mixed-case .Jpeg selected", {"/p/a.tif", "/p/b.Jpeg"}, {1}, true, true},
      {"jpg only inside the name", {"/p/a.jpg.tif", "/p/jpeg"}, {0, 1}, false, false},
      {"no file path", {"", "/p/b.tif"}, {0}, false, false},
  };
  for (const Case& c : cases) {
    Batch batch(c.paths);
    SaveDialog dialog(nullptr, c.selected);
    const Probe probe{dialog};
    // With nothing stored this radio is already checked, so the call toggles nothing and the next
    // line checks the row as construction left it. Checking the other radio afterwards tests that
    // the row follows the toggle.
    probe.Chooser()->AllRadio()->setChecked(true);
    EXPECT_EQ(probe.QualityRowShown(), c.shownForAll) << c.name;
    probe.Chooser()->SelectionRadio()->setChecked(true);
    EXPECT_EQ(probe.QualityRowShown(), c.shownForSelection) << c.name;
  }
}

// --- Defaults and the folder ----------------------------------------------

TEST_F(SaveDialogTest, FreshStoreOffersTheDesktopTheProductSuffixAndQuality80) {
  // The desktop the XDG user folders name, not a fixed "Desktop".
  QFile userDirs(sandbox_.Folder() + QStringLiteral("/config/user-dirs.dirs"));
  // Has to be written before the dialog is constructed, because the default folder is looked up
  // then.
  QDir().mkpath(QFileInfo(userDirs).absolutePath());
  ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
  userDirs.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  // Flushes the line to disk; while it sat in the file's buffer the lookup would not see it.
  userDirs.close();

  Batch batch({QStringLiteral("/photos/a.jpg")});
  SaveDialog dialog(nullptr, {0});
  const Probe probe{dialog};
  EXPECT_EQ(probe.SuffixField()->text(), QStringLiteral("-Daubery"));
  EXPECT_EQ(probe.LabelStartingWith(QStringLiteral("Example:"))->text(),
            QStringLiteral("Example: Photo-Daubery.jpg"));
  EXPECT_EQ(dialog.findChild<QSlider*>()->value(), 80);
  // The field shows the folder relative to home, while options.saveFolder below is the full path
  // with a slash at the end.
  EXPECT_EQ(probe.FolderField()->text(), QStringLiteral("Schreibtisch"));
  EXPECT_TRUE(probe.OtherFolderRadio()->isChecked());
  EXPECT_TRUE(probe.FolderField()->isEnabled());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Daubery: Save To Folder"));

  probe.Save();
  ASSERT_TRUE(probe.Accepted());
  EXPECT_TRUE(dialog.options.allImages);
  EXPECT_FALSE(dialog.options.saveToOriginalFolder);
  EXPECT_EQ(dialog.options.saveFolder, QDir::homePath() + QStringLiteral("/Schreibtisch/"));
  EXPECT_EQ(dialog.options.fileSuffix, QStringLiteral("-Daubery"));
  // Saving writes the default too, although the slider was never moved.
  EXPECT_EQ(QSettings().value(QStringLiteral("JPEG Compression Level")).toInt(), 80);
}

TEST_F(SaveDialogTest, StoredChoicesAreReadBack) {
  Batch batch({QStringLiteral("/photos/a.jpg")});
  QSettings().setValue(QStringLiteral("JPEG Compression Level"), 35);
  Store(QStringLiteral("Save To Original Folder"), true);
  Store(QStringLiteral("Save Folder"), QStringLiteral("/srv/out/"));
  Store(QStringLiteral("Save File Suffix"), QStringLiteral("_oil"));
  SaveDialog dialog(nullptr, {0});
  const Probe probe{dialog};
  EXPECT_EQ(dialog.findChild<QSlider*>()->value(), 35);
  EXPECT_TRUE(probe.SameFolderRadio()->isChecked());
  EXPECT_FALSE(probe.OtherFolderRadio()->isChecked());
  // The disabled field still shows the stored folder, so it is there again when the user switches
  // back to the other folder.
  EXPECT_FALSE(probe.FolderField()->isEnabled());
  EXPECT_EQ(probe.FolderField()->text(), QStringLiteral("/srv/out"));
  EXPECT_EQ(probe.SuffixField()->text(), QStringLiteral("_oil"));
}

TEST_F(SaveDialogTest, ChosenFolderIsStoredEndingInSlashAndShownHomeRelative) {
  struct Case {
    QString chosen;
    QString stored;
    QString shown;
  };
  const QString home = QDir::homePath();
  // Only the display is shortened. The home folder itself stays whole, since dropping it would
  // leave an empty field, and the root gets no second slash although stored folders end in one.
  const Case cases[] = {
      {home + "/Pictures/Out", home + "/Pictures/Out/", "Pictures/Out"},
      {"/srv/photos", "/srv/photos/", "/srv/photos"},
      {home, home + "/", home},
      {"/", "/", "/"},
  };
  Batch batch({QStringLiteral("/photos/a.jpg")});
  for (const Case& c : cases) {
    // Starting from the same-folder choice means that the browse itself has to move the radio for
    // the check below to pass.
    Store(QStringLiteral("Save To Original Folder"), true);
    SaveDialog dialog(nullptr, {0});
    const Probe probe{dialog};
    // Queued before the click, because the click opens the chooser and takes its answer before
    // returning.
    prompts_.AnswerFiles({c.chosen});
    probe.Button(QStringLiteral("Other Folder"))->click();
    EXPECT_TRUE(probe.OtherFolderRadio()->isChecked());
    EXPECT_EQ(probe.FolderField()->text(), c.shown);
    probe.Save();
    EXPECT_EQ(dialog.options.saveFolder, c.stored);
    EXPECT_EQ(Stored(QStringLiteral("Save Folder")).toString(), c.stored);
  }
  // One browse per case and nothing else, so Save asked no question. It is fatal because the
  // entries are indexed below.
  ASSERT_EQ(prompts_.Calls().size(), 4);
  EXPECT_EQ(prompts_.Calls()[0].files.kind, FileChooserKind::kFolder);
  EXPECT_EQ(prompts_.Calls()[0].files.caption, QStringLiteral("Browse For Folder"));
  // Each browse starts in the folder the one before stored.
  EXPECT_EQ(prompts_.Calls()[1].files.folder, home + "/Pictures/Out/");
}

// Clicking the button already chooses the other folder, whatever the chooser then returns;
// cancelling only leaves the path as it was.
TEST_F(SaveDialogTest, CancelledBrowseKeepsTheFolderButChecksOtherFolder) {
  Batch batch({QStringLiteral("/photos/a.jpg")});
  Store(QStringLiteral("Save To Original Folder"), true);
  Store(QStringLiteral("Save Folder"), QStringLiteral("/srv/out/"));
  SaveDialog dialog(nullptr, {0});
  const Probe probe{dialog};
  probe.Button(QStringLiteral("Other Folder"))->click();  // no answer: cancelled
  EXPECT_TRUE(probe.OtherFolderRadio()->isChecked());
  EXPECT_TRUE(probe.FolderField()->isEnabled());
  EXPECT_EQ(probe.FolderField()->text(), QStringLiteral("/srv/out"));
}

TEST(FolderDisplayTextTest, OnlyALeadingHomeFolderIsDropped) {
  struct Case {
    const char* folder;
    const char* shown;
  };
  // The path is cleaned first, then the home folder is dropped: "/home/ann/a/../b/" becomes
  // "/home/ann/b" and shows as "b". "/home/annex/x" begins with the same letters but lies in
  // another folder, so a plain prefix test would be wrong.
  const Case cases[] = {
      {"/home/ann/Desktop/", "Desktop"},  {"/home/ann/a/../b/", "b"},
      {"/home/ann", "/home/ann"},         {"/home/ann/", "/home/ann"},
      {"/home/annex/x", "/home/annex/x"}, {"/mnt/copy/home/ann/x", "/mnt/copy/home/ann/x"},
      {"/srv//photos/", "/srv/photos"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderDisplayText(QLatin1String(c.folder), QStringLiteral("/home/ann")),
              QLatin1String(c.shown))
        << c.folder;
  }
}

// --- The overwrite warning --------------------------------------------------

TEST_F(SaveDialogTest, ExistingOutputsAreListedAndSaveBecomesContinue) {
  // The suffix goes between base name and extension, so a.jpg is written as a-Daubery.jpg. No
  // b-Daubery.tif exists in the output folder, which is why b is painted but not listed.
  const QString a = FilePath(QStringLiteral("src/a.jpg"));
  const QString b = FilePath(QStringLiteral("src/b.tif"));
  const QString c = FilePath(QStringLiteral("src/c.jpg"));
  const QString out = Folder(QStringLiteral("out"));
  const QString aOut = FilePath(QStringLiteral("out/a-Daubery.jpg"));
  const QString cOut = FilePath(QStringLiteral("out/c-Daubery.jpg"));
  Store(QStringLiteral("Save Folder"), out);
  Batch batch({a, b, c});
  SaveDialog dialog(nullptr, {0, 1, 2});
  const Probe probe{dialog};

  // With outputs in the way the first click only warns; the dialog stays open for the user to go
  // on or change something.
  probe.Save();
  EXPECT_FALSE(probe.Accepted());
  EXPECT_TRUE(dialog.IsWarningShown());
  EXPECT_TRUE(probe.OverwritePanelShown());
  EXPECT_EQ(probe.ListedPaths(), QStringList({aOut, cOut}));
  EXPECT_EQ(probe.ListedMarks(), QList<bool>({false, false}));
  EXPECT_FALSE(probe.OriginalsWarningShown());
  EXPECT_EQ(probe.SaveButton()->text(), QStringLiteral("Continue"));

  probe.TypeInSuffix('x');
  EXPECT_FALSE(dialog.IsWarningShown());
  EXPECT_FALSE(probe.OverwritePanelShown());
  EXPECT_EQ(probe.SaveButton()->text(), QStringLiteral("Save"));

  // No "-Dauberyx" file exists: straight through.
  probe.Save();
  EXPECT_TRUE(probe.Accepted());
  EXPECT_EQ(dialog.options.fileSuffix, QStringLiteral("-Dauberyx"));
}

// An edit takes the warning back even when the new choice clashes as well: outputs exist beside
// the source, in the output folder and for the second picture. The list described the old choice,
// so the user has to press Save again to see the new one.
TEST_F(SaveDialogTest, EveryEditWithdrawsTheWarning) {
  const QString a = FilePath(QStringLiteral("src/a.jpg"));
  const QString out = Folder(QStringLiteral("out"));
  FilePath(QStringLiteral("out/a-Daubery.jpg"));
  FilePath(QStringLiteral("src/a-Daubery.jpg"));  // beside the source too
  const QString b = FilePath(QStringLiteral("src/b.jpg"));
  FilePath(QStringLiteral("out/b-Daubery.jpg"));
  Store(QStringLiteral("Save Folder"), out);
  Batch batch({a, b});

  struct Case {
    const char* name;
    std::function<void(const Probe&)> edit;
  };
  const Case cases[] = {
      {"typed character", [](const Probe& p) { p.TypeInSuffix('y'); }},
      {"same-folder radio", [](const Probe& p) { p.SameFolderRadio()->click(); }},
      {"chooser", [](const Probe& p) { p.Chooser()->SelectionRadio()->click(); }},
      {"browsed folder",
       [this, out](const Probe& p) {
         // Browses to the folder already in use, so choosing the same folder again counts as an
         // edit too.
         prompts_.AnswerFiles({out});
         p.Button(QStringLiteral("Other Folder"))->click();
       }},
  };
  for (const Case& c : cases) {
    // The first Save stores the choices before the edit is made and the edit is never saved, so
    // each case starts from the same ones.
    SaveDialog dialog(nullptr, {0});
    const Probe probe{dialog};
    probe.Save();
    ASSERT_TRUE(dialog.IsWarningShown()) << c.name;
    c.edit(probe);
    EXPECT_FALSE(dialog.IsWarningShown()) << c.name;
    EXPECT_FALSE(probe.OverwritePanelShown()) << c.name;
    EXPECT_EQ(probe.SaveButton()->text(), QStringLiteral("Save")) << c.name;
    EXPECT_FALSE(probe.Accepted()) << c.name;
  }
}

TEST_F(SaveDialogTest, SaveThenContinueWritesTheSettingsTwiceAndAccepts) {
  const QString a = FilePath(QStringLiteral("src/a.jpg"));
  const QString out = Folder(QStringLiteral("out"));
  FilePath(QStringLiteral("out/a-Daubery.jpg"));
  Store(QStringLiteral("Save Folder"), out);
  Batch batch({a});
  SaveDialog dialog(nullptr, {0});
  const Probe probe{dialog};
  // Differs from the default 80, so the stored 55 can only come from the slider.
  dialog.findChild<QSlider*>()->setValue(55);

  probe.Save();
  ASSERT_TRUE(dialog.IsWarningShown());
  EXPECT_EQ(Stored(QStringLiteral("Save File Suffix")).toString(), QStringLiteral("-Daubery"));
  EXPECT_EQ(QSettings().value(QStringLiteral("JPEG Compression Level")).toInt(), 55);

  // Whatever changed the store meanwhile, Continue writes the dialog's choices again.
  Store(QStringLiteral("Save File Suffix"), QStringLiteral("elsewhere"));
  Store(QStringLiteral("Save Folder"), QStringLiteral("/elsewhere/"));
  QSettings().setValue(QStringLiteral("JPEG Compression Level"), 1);
  probe.Save();
  EXPECT_TRUE(probe.Accepted());
  EXPECT_EQ(Stored(QStringLiteral("Save File Suffix")).toString(), QStringLiteral("-Daubery"));
  EXPECT_EQ(Stored(QStringLiteral("Save Folder")).toString(), out);
  EXPECT_EQ(QSettings().value(QStringLiteral("JPEG Compression Level")).toInt(), 55);
  // The options come from the dialog's own state, so the folder written to the store in between
  // does not reach the caller.
  EXPECT_EQ(dialog.options.saveFolder, out);
}

TEST_F(SaveDialogTest, CancelRejectsAndStoresNothing) {
  Batch batch({QStringLiteral("/photos/a.jpg")});
  SaveDialog dialog(nullptr, {0});
  const Probe probe{dialog};
  probe.SuffixField()->setText(QStringLiteral("-new"));
  probe.Button(QStringLiteral("Cancel"))->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // Uses contains(), since a stored empty suffix would read back like a missing one.
  EXPECT_FALSE(QSettings().contains(kGroup + QStringLiteral("Save File Suffix")));
  EXPECT_FALSE(QSettings().contains(QStringLiteral("JPEG Compression Level")));
}

// --- Saving over the batch's own pictures -----------------------------------

TEST_F(SaveDialogTest, OutputsThatReplaceSourcesAreCalledOriginalsAndMarked) {
  const QString a = FilePath(QStringLiteral("src/a.jpg"));
  const QString ax = FilePath(QStringLiteral("src/a-x.jpg"));
  const QString b = FilePath(QStringLiteral("src/b.tif"));
  const QString out = Folder(QStringLiteral("out"));
  const QString bOut = FilePath(QStringLiteral("out/b.tif"));
  const QString link = files_.filePath(QStringLiteral("link"));
  // Gives the source folder a second path. Comparing path strings would miss that link/a.jpg and
  // src/a.jpg are one file, so recognising originals has to resolve links.
  ASSERT_TRUE(QFile::link(files_.filePath(QStringLiteral("src")), link));

  struct Case {
    const char* name;
    bool sameFolder;
    QString folder;
    QString suffix;
    QList<int> selected;
    bool all;
    QStringList listed;
    QList<bool> marks;
  };
  const Case cases[] = {
      {"same folder, empty suffix", true, out, "", {0, 1, 2}, true, {a, ax, b}, {true, true, true}},
      // The folder names the sources' folder through a link.
      {"linked folder, empty suffix",
       false,
       link + "/",
       "",
       {0, 2},
       false,
       {link + "/a.jpg", link + "/b.tif"},
       {true, true}},
      // a.jpg with "-x" lands on a-x.jpg, a picture of the batch not painted now.
      {"suffix names another source", true, out, "-x", {0}, false, {ax}, {true}},
      {"a copy elsewhere is no original", false, out, "", {2}, false, {bOut}, {false}},
  };
  Batch batch({a, ax, b});
  for (const Case& c : cases) {
    // Every choice is stored anew for each case, because the Save of the case before has written
    // its own.
    Store(QStringLiteral("Save To Original Folder"), c.sameFolder);
    Store(QStringLiteral("Save Folder"), c.folder);
    Store(QStringLiteral("Save File Suffix"), c.suffix);
    Store(QStringLiteral("Process Selection"), !c.all);
    SaveDialog dialog(nullptr, c.selected);
    const Probe probe{dialog};
    probe.Save();
    EXPECT_FALSE(probe.Accepted()) << c.name;
    // The list follows the order of the batch, not of the names: sorted, a-x.jpg would come before
    // a.jpg, because '-' sorts before '.'. Paths are listed as chosen, so the link stays visible
    // in them.
    EXPECT_EQ(probe.ListedPaths(), c.listed) << c.name;
    EXPECT_EQ(probe.ListedMarks(), c.marks) << c.name;
    // One marked output is enough to show the warning about originals.
    EXPECT_EQ(probe.OriginalsWarningShown(), c.marks.contains(true)) << c.name;
    EXPECT_EQ(probe.SaveButton()->text(), QStringLiteral("Continue")) << c.name;
    probe.Save();  // the user read it and goes on
    EXPECT_TRUE(probe.Accepted()) << c.name;
  }
}

TEST_F(SaveDialogTest, SuffixThatCannotFormFileNamesIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    QString suffix;
    bool refused;
  };
  // A slash or a null character cannot be part of a file name here, so these are refused.
  // Characters that are merely unusual pass, and so does an empty suffix.
  const Case cases[] = {
      {"slash", QStringLiteral("a/b"), true},
      {"leading slash", QStringLiteral("/"), true},
      {"null character", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), true},
      {"backslash is a name character here", QStringLiteral("a\\b"), false},
      {"odd but valid", QStringLiteral(" :*?\"<>|"), false},
      {"empty", QString(), false},
  };
  Batch batch({QStringLiteral("/photos/a.jpg")});
  for (const Case& c : cases) {
    // Cleared for each case, so that the key's presence below tells whether this very Save wrote
    // it.
    QSettings().clear();
    // The prompts are recorded over the whole test, so each case counts only what it adds.
    const int callsBefore = prompts_.Calls().size();
    SaveDialog dialog(nullptr, {0});
    const Probe probe{dialog};
    probe.SuffixField()->setText(c.suffix);
    probe.Save();
    EXPECT_EQ(probe.Accepted(), !c.refused) << c.name;
    EXPECT_EQ(prompts_.Calls().size() - callsBefore, c.refused ? 1 : 0) << c.name;
    // The suffix is checked before anything is stored; a refused one must not come back as the
    // next dialog's default.
    EXPECT_EQ(QSettings().contains(kGroup + QStringLiteral("Save File Suffix")), !c.refused)
        << c.name;
    if (c.refused) {
      const MessageRequest& message = prompts_.Calls().back().message;
      EXPECT_EQ(message.icon, QMessageBox::Warning) << c.name;
      // The expected text comes from the same function, so this checks that its message is shown,
      // not how it is worded.
      EXPECT_EQ(message.text, SuffixProblem(c.suffix)) << c.name;
      EXPECT_FALSE(dialog.IsWarningShown()) << c.name;
    }
  }
}

}  // namespace
