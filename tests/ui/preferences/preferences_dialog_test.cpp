/*
 * Drives the preferences dialog over a sandboxed settings store and checks what it shows, what OK
 * writes and what must stay untouched. The fixture first sets up an in-memory host and a general
 * filter; a test then stores settings, opens the dialog, changes controls and reads the store back
 * after OnOk or reject. Scripted answers replace the prompts, and a counting runner replaces the
 * modal windows of the import. Edited values wait for OK, whereas resetting notifications and
 * importing presets take effect at once. The parameterised suites build on the same fixture.
 */
#include "ui/preferences/preferences_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <memory>

#include "color/kw_color.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "net/client_id_sandbox.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "reports/analytics.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/url_capture.h"
#include "ui/controls/color_control.h"
#include "ui/controls/slider_edit_box.h"
#include "ui/window/modal_dialog_runner.h"
#include "widgets/widget_test_app.h"

namespace {

namespace S = SharedSettings;

// The plug-in engine's host, which can put the result on a new layer.
class NewLayerHost : public InMemoryHostAdapter {
 public:
  // The one difference from the base host, so the two Plugin rows of the host test differ in this
  // answer alone.
  bool CanOutputToNewLayer() override { return true; }
};

class PreferencesDialogTest : public ::testing::Test {
 protected:
  // Qt needs an application object before the first widget is made, so this runs ahead of the
  // fixtures.
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    // Store and Stored use default-constructed QSettings, so the test must stop here if the
    // sandbox did not take hold.
    ASSERT_TRUE(sandbox_.IsValid());
    UseHost(std::make_unique<InMemoryHostAdapter>(), IHostAdapter::Standalone);
  }
  void TearDown() override {
    // Teardown runs from user to used: the dialog, then the filter, and last the host, which goes
    // as a member after this function.
    dialog_.reset();
    if (general_) DestroyGeneralFilter(general_);
  }

  void UseHost(std::unique_ptr<InMemoryHostAdapter> host, int kind) {
    // The filter was created with the address of the old host, and assigning host_ below deletes
    // that host. A test may therefore call UseHost again after SetUp, as the host test does. The
    // kind is set before the new filter is created.
    if (general_) DestroyGeneralFilter(general_);
    host_ = std::move(host);
    host_->SetHostKind(kind);
    general_ = CreateGeneralFilter(host_.get(), 0);
    ASSERT_NE(general_, nullptr);
  }

  PreferencesDialog& Open() {
    // The new dialog is built before the assignment destroys the old one. A reference from an
    // earlier Open is dangling afterwards.
    dialog_ = std::make_unique<PreferencesDialog>();
    return *dialog_;
  }

  static void Store(const SharedSetting& setting, const QVariant& value) {
    // A QSettings per call is enough: within one process, objects on the same store see each
    // other's changes at once.
    QSettings settings;
    settings.setValue(setting.Path(), value);
  }
  static QVariant Stored(const SharedSetting& setting) { return QSettings().value(setting.Path()); }
  static bool IsStored(const SharedSetting& setting) {
    // Tells a key that was not written from a stored false; toBool() gives false for both.
    return QSettings().contains(setting.Path());
  }

  static QImage Icon(QComboBox* box, int index) {
    // One fixed format without alpha lets the tests compare pixel colours exactly.
    return box->itemIcon(index).pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_RGB32);
  }
  static QImage BrushTile() {
    QBrush brush;
    // Static and fed from the store, so no dialog has to be open. A brush without a texture gives
    // a null image, which the size checks catch.
    PreferencesDialog::GetBackgroundBrush(brush);
    return brush.textureImage().convertToFormat(QImage::Format_RGB32);
  }

  // Declared first and so destroyed last: the sandbox outlives the host and the dialog.
  SettingsSandbox sandbox_;
  std::unique_ptr<InMemoryHostAdapter> host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<PreferencesDialog> dialog_;
  ScriptedPrompts prompts_;
};

TEST_F(PreferencesDialogTest, AFreshStoreShowsTheDefaults) {
  // The sandbox comes with a user folder stored; without it the field falls back to
  // UserAppDataFolder().
  QSettings().remove(S::kUserFolder.Path());
  PreferencesDialog& dialog = Open();
  EXPECT_EQ(dialog.windowTitle(), "Preferences");
  EXPECT_EQ(dialog.SpeedSlider()->value(), 50);
  EXPECT_EQ(dialog.JpegSlider()->value(), 80);
  EXPECT_TRUE(dialog.ProgressivePreviewBox()->isChecked());
  EXPECT_TRUE(dialog.NetworkBox()->isChecked());
  EXPECT_FALSE(dialog.ParticipationBox()->isChecked());
  EXPECT_TRUE(dialog.HoverHelpBox()->isChecked());
  EXPECT_TRUE(dialog.UnsavedWarningBox()->isChecked());
  EXPECT_TRUE(dialog.OutputNewLayerBox()->isChecked());
  EXPECT_EQ(dialog.StyleBox()->currentIndex(), 0);
  EXPECT_EQ(dialog.StyleBox()->currentText(), "Grid");
  // The blank at the end belongs to the stored text form of a colour.
  EXPECT_EQ(dialog.Color1Control()->Color().ToText(), "RGB: 204 204 204 ");
  EXPECT_EQ(dialog.Color2Control()->Color().ToText(), "RGB: 255 255 255 ");
  EXPECT_EQ(dialog.GridSizeBox()->IntValue(), 8);
  EXPECT_EQ(dialog.UserFolderField()->text(), UserAppDataFolder());
  EXPECT_TRUE(dialog.CheckerboardGroup()->isEnabled());
  EXPECT_FALSE(dialog.ResetNotificationsButton()->isEnabled());
  EXPECT_EQ(dialog.NotificationLabel()->text(), "All notifications are currently set to show.");
  EXPECT_EQ(dialog.ImportLabel()->text(), "Import user presets from the previous version.");
  EXPECT_EQ(dialog.OutputNewLayerBox()->toolTip(),
            "Render the effect in a new layer when the program runs as an image editor's plug-in");

  // OK writes every value, the user folder too.
  dialog.OnOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Stored(S::kFavorSpeedFactor).toInt(), 50);
  EXPECT_EQ(Stored(S::kPreviewCheckerboardColor1).toString(), "RGB: 204 204 204 ");
  EXPECT_EQ(Stored(S::kOutputOnNewLayer).toInt(), 1);
  EXPECT_EQ(Stored(S::kUseProgressivePreview).toBool(), true);
  EXPECT_EQ(Stored(S::kUserFolder).toString(), UserAppDataFolder());
  // The box was left unticked and the question was not answered before, so OK leaves the key out
  // instead of storing false. "Not asked" stays distinct from "no".
  EXPECT_FALSE(IsStored(S::kAnalyticsEnabled));
  EXPECT_TRUE(prompts_.Calls().isEmpty());
}

struct HostCase {
  const char* name;
  int kind;
  // Chooses which host class the test installs; the two fields after it are the expected results.
  bool canOutputToNewLayer;
  bool newLayerEnabled;
  bool jpegShown;
};

class PreferencesHostTest : public PreferencesDialogTest,
                            public ::testing::WithParamInterface<HostCase> {};

TEST_P(PreferencesHostTest, NewLayerAndJpegFollowTheHost) {
  const HostCase& c = GetParam();
  if (c.canOutputToNewLayer)
    UseHost(std::make_unique<NewLayerHost>(), c.kind);
  else
    UseHost(std::make_unique<InMemoryHostAdapter>(), c.kind);
  Store(S::kJpegCompressionLevel, 33);
  PreferencesDialog& dialog = Open();
  // isVisible() is false for children of a window that is not shown, so the checks below need
  // this.
  dialog.show();
  EXPECT_EQ(dialog.OutputNewLayerBox()->isEnabled(), c.newLayerEnabled);
  EXPECT_EQ(dialog.JpegSlider()->isVisible(), c.jpegShown);
  EXPECT_EQ(dialog.JpegLowLabel()->isVisible(), c.jpegShown);
  EXPECT_EQ(dialog.JpegSlider()->value(), 33);
  dialog.OnOk();
  // Under a plug-in host the slider is hidden, yet it still loads 33 and OK writes 33 back. Hiding
  // it must not lose the setting.
  EXPECT_EQ(Stored(S::kJpegCompressionLevel).toInt(), 33);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, PreferencesHostTest,
    ::testing::Values(HostCase{"Standalone", IHostAdapter::Standalone, false, false, true},
                      HostCase{"External", IHostAdapter::External, false, false, true},
                      HostCase{"PluginWithNewLayer", IHostAdapter::Plugin, true, true, false},
                      HostCase{"PluginWithoutNewLayer", IHostAdapter::Plugin, false, false,
                               false}),
    [](const ::testing::TestParamInfo<HostCase>& info) { return info.param.name; });

// One stored pair of style and size, with what the dialog shows for it and what OK then writes.
struct StoredStyleCase {
  const char* name;
  QVariant matte;
  QVariant size;
  int shownSize;
  bool checkerboardEnabled;
  int storedMatte;
  int storedSize;
};

class PreferencesStoredStyleTest : public PreferencesDialogTest,
                                   public ::testing::WithParamInterface<StoredStyleCase> {};

TEST_P(PreferencesStoredStyleTest, BadValuesShowClampedAndStoreClamped) {
  const StoredStyleCase& c = GetParam();
  Store(S::kPreviewMatte, c.matte);
  Store(S::kPreviewCheckerboardSize, c.size);
  PreferencesDialog& dialog = Open();
  EXPECT_EQ(dialog.GridSizeBox()->IntValue(), c.shownSize);
  // Compares the text as well, since a box could clamp the number it returns and still display the
  // raw one.
  EXPECT_EQ(dialog.GridSizeBox()->text(), QString::number(c.shownSize));
  EXPECT_EQ(dialog.CheckerboardGroup()->isEnabled(), c.checkerboardEnabled);
  dialog.OnOk();
  EXPECT_EQ(Stored(S::kPreviewMatte).toInt(), c.storedMatte);
  EXPECT_EQ(Stored(S::kPreviewCheckerboardSize).toInt(), c.storedSize);
}

// Style 4 has no entry in the style box and -1 is out of range, so both show entry 0 and OK stores
// 0. Text converts to 0, which is a valid style but too small a size. Sizes are held to 2 to 30: 1
// and "x" become 2, 999 becomes 30. Black turns the checkerboard group off.
INSTANTIATE_TEST_SUITE_P(
    Stored, PreferencesStoredStyleTest,
    ::testing::Values(StoredStyleCase{"Custom", 4, 8, 8, true, 0, 8},
                      StoredStyleCase{"Text", QStringLiteral("abc"), 8, 8, true, 0, 8},
                      StoredStyleCase{"Negative", -1, 8, 8, true, 0, 8},
                      StoredStyleCase{"Black", 1, 8, 8, false, 1, 8},
                      StoredStyleCase{"SizeOne", 0, 1, 2, true, 0, 2},
                      StoredStyleCase{"SizeHuge", 0, 999, 30, true, 0, 30},
                      StoredStyleCase{"SizeText", 0, QStringLiteral("x"), 2, true, 0, 2}),
    [](const ::testing::TestParamInfo<StoredStyleCase>& info) { return info.param.name; });

TEST_F(PreferencesDialogTest, TheBrushUsesTheStoredValuesUntilOk) {
  // Custom matte: a solid brush of its colour while the dialog shows "Grid".
  Store(S::kPreviewMatte, 4);
  Store(S::kCustomMatteColor, "RGB: 10 20 30 ");
  QBrush brush;
  PreferencesDialog::GetBackgroundBrush(brush);
  EXPECT_EQ(brush.style(), Qt::SolidPattern);
  EXPECT_EQ(brush.color(), QColor(10, 20, 30));
  EXPECT_EQ(Open().StyleBox()->currentText(), "Grid");

  // Size 1: a 2 x 2 tile of 1-pixel squares, colour 1 top-left.
  Store(S::kPreviewMatte, 0);
  // The brush takes the stored 1 as it is, while the dialog would show 2 for it: the lower limit
  // belongs to the dialog.
  Store(S::kPreviewCheckerboardSize, 1);
  Store(S::kPreviewCheckerboardColor1, "RGB: 1 2 3 ");
  Store(S::kPreviewCheckerboardColor2, "RGB: 250 251 252 ");
  const QImage tile = BrushTile();
  ASSERT_EQ(tile.size(), QSize(2, 2));
  EXPECT_EQ(tile.pixelColor(0, 0), QColor(1, 2, 3));
  EXPECT_EQ(tile.pixelColor(1, 1), QColor(1, 2, 3));
  EXPECT_EQ(tile.pixelColor(1, 0), QColor(250, 251, 252));
  EXPECT_EQ(tile.pixelColor(0, 1), QColor(250, 251, 252));

  // A style the program does not know leaves the caller's brush.
  Store(S::kPreviewMatte, 9);
  // Starts red so that a brush left alone can be told from one that was set.
  QBrush mine(Qt::red);
  PreferencesDialog::GetBackgroundBrush(mine);
  EXPECT_EQ(mine.color(), QColor(Qt::red));
}

TEST_F(PreferencesDialogTest, PicturesShowTheFrameTheGridAndTheBrushTile) {
  Store(S::kPreviewCheckerboardColor1, "RGB: 100 0 0 ");
  Store(S::kPreviewCheckerboardColor2, "RGB: 0 0 100 ");
  Store(S::kPreviewCheckerboardSize, 8);
  PreferencesDialog& dialog = Open();
  const QColor first(100, 0, 0);
  const QColor second(0, 0, 100);
  for (int style = 0; style < 4; ++style) {
    SCOPED_TRACE(style);
    const QImage icon = Icon(dialog.StyleBox(), style);
    ASSERT_EQ(icon.size(), QSize(24, 24));
    // The outermost ring of the 24 x 24 picture is black; this checks the top row and the right
    // column.
    for (int i = 0; i < 24; ++i) {
      EXPECT_EQ(icon.pixelColor(i, 0), QColor(Qt::black));
      EXPECT_EQ(icon.pixelColor(23, i), QColor(Qt::black));
    }
    // The next ring is white, which leaves 20 x 20 pixels, from 2 to 21, for the style itself.
    for (int i = 1; i < 23; ++i) {
      EXPECT_EQ(icon.pixelColor(i, 1), QColor(Qt::white));
      EXPECT_EQ(icon.pixelColor(1, i), QColor(Qt::white));
    }
  }
  const QImage grid = Icon(dialog.StyleBox(), 0);
  // The inner area splits into four squares of 10 pixels, 2 to 11 and 12 to 21 each way. The
  // points are corners of those squares, so a boundary that is off by one shows. The picture has
  // colour 2 at the top left, the reverse of the brush tile checked below.
  for (const QPoint& p : {QPoint(2, 2), QPoint(11, 11), QPoint(12, 12), QPoint(21, 21)})
    EXPECT_EQ(grid.pixelColor(p), second) << p.x() << "," << p.y();
  for (const QPoint& p : {QPoint(12, 2), QPoint(21, 11), QPoint(2, 12), QPoint(11, 21)})
    EXPECT_EQ(grid.pixelColor(p), first) << p.x() << "," << p.y();
  EXPECT_EQ(Icon(dialog.StyleBox(), 2).pixelColor(12, 12), QColor(Qt::gray));
  EXPECT_EQ(Icon(dialog.StyleBox(), 3).pixelColor(12, 12), QColor(Qt::white));
  EXPECT_EQ(Icon(dialog.StyleBox(), 1).pixelColor(12, 12), QColor(Qt::black));

  const QImage tile = BrushTile();
  // The tile holds two squares each way: 2 x 8 = 16 pixels.
  ASSERT_EQ(tile.size(), QSize(16, 16));
  EXPECT_EQ(tile.pixelColor(0, 0), first);
  EXPECT_EQ(tile.pixelColor(15, 0), second);   // top-right square
  EXPECT_EQ(tile.pixelColor(8, 7), second);
  EXPECT_EQ(tile.pixelColor(0, 15), second);   // bottom-left square
  EXPECT_EQ(tile.pixelColor(7, 8), second);
  EXPECT_EQ(tile.pixelColor(15, 15), first);
}

TEST_F(PreferencesDialogTest, AColourChangeRepaintsTheGridPictureAtOnceAndStoresAtOk) {
  PreferencesDialog& dialog = Open();
  // The control's own menu entry, as the user picks it.
  ASSERT_TRUE(QMetaObject::invokeMethod(dialog.Color2Control(), "BlackSelected"));
  // Colour 2 starts out white and fills the top left square, so black here proves that the picture
  // was redrawn before OK. The next check shows that the store has not changed yet.
  EXPECT_EQ(Icon(dialog.StyleBox(), 0).pixelColor(2, 2), QColor(Qt::black));
  EXPECT_FALSE(IsStored(S::kPreviewCheckerboardColor2));

  // Into another box, from the dialog's colours too.
  QComboBox other;
  other.addItems({"a", "b"});
  // This box has two entries against the dialog's four styles, so filling must cope with a shorter
  // box. Pixel (2,2) takes the changed colour 2 and (12,2) the unchanged colour 1.
  dialog.FillBackgroundStyleImages(&other);
  EXPECT_EQ(other.iconSize(), QSize(24, 24));
  EXPECT_EQ(Icon(&other, 0).pixelColor(2, 2), QColor(Qt::black));
  EXPECT_EQ(Icon(&other, 0).pixelColor(12, 2), QColor(204, 204, 204));

  dialog.OnOk();
  EXPECT_EQ(Stored(S::kPreviewCheckerboardColor2).toString(), "RGB: 0 0 0 ");
}

TEST_F(PreferencesDialogTest, ResetToDefaultThenCancelStoresNothing) {
  // Stored values that differ from the defaults, so that the reset shows in the controls and a
  // wrong write would show in the store.
  Store(S::kPreviewCheckerboardColor1, "RGB: 1 1 1 ");
  Store(S::kPreviewCheckerboardSize, 20);
  PreferencesDialog& dialog = Open();
  dialog.ResetCheckerboardToDefaults();
  EXPECT_EQ(dialog.Color1Control()->Color().ToText(), "RGB: 204 204 204 ");
  EXPECT_EQ(dialog.GridSizeBox()->IntValue(), 8);
  EXPECT_EQ(Icon(dialog.StyleBox(), 0).pixelColor(12, 2), QColor(204, 204, 204));
  dialog.reject();
  EXPECT_EQ(Stored(S::kPreviewCheckerboardColor1).toString(), "RGB: 1 1 1 ");
  EXPECT_EQ(Stored(S::kPreviewCheckerboardSize).toInt(), 20);
}

TEST_F(PreferencesDialogTest, ResetNotificationsWritesAtOnceAndLeavesTheOtherKind) {
  for (const SharedSetting* key : {&S::kNotificationCritical, &S::kNotificationWarning,
                                   &S::kNotificationTip, &S::kNotificationUpdate,
                                   &S::kNotificationNone})
    Store(*key, false);
  // One dismissed kind is enough to enable the button. kNotificationNone is set too, to show that
  // the reset passes it over.
  Store(S::kNotificationTip, true);
  Store(S::kNotificationNone, true);
  PreferencesDialog& dialog = Open();
  EXPECT_TRUE(dialog.ResetNotificationsButton()->isEnabled());
  EXPECT_EQ(dialog.NotificationLabel()->text(), "Reset dismissal of all notifications.");
  // Dismissed after the dialog was opened: the reset has to clear this one as well, not just what
  // was set at opening.
  Store(S::kNotificationCritical, true);
  dialog.ResetNotificationsButton()->click();
  // Rejecting takes nothing back, because the click has already written to the store.
  dialog.reject();
  for (const SharedSetting* key : {&S::kNotificationCritical, &S::kNotificationWarning,
                                   &S::kNotificationTip, &S::kNotificationUpdate})
    EXPECT_FALSE(Stored(*key).toBool()) << qPrintable(key->Path());
  EXPECT_TRUE(Stored(S::kNotificationNone).toBool());
  // The button is disabled although kNotificationNone is still true, so that key does not count as
  // a dismissed notification.
  EXPECT_FALSE(dialog.ResetNotificationsButton()->isEnabled());
  EXPECT_EQ(dialog.NotificationLabel()->text(), "All notifications are currently set to show.");
}

TEST_F(PreferencesDialogTest, LearnMoreOpensTheHelpPageOrSaysItCannot) {
  {
    // The inner scope ends this capture before the second part begins with an empty one.
    UrlCapture capture;
    Open().OnLearnMore();
    ASSERT_EQ(capture.Urls().size(), 1);
    EXPECT_EQ(capture.Urls()[0], QUrl("https://help.velquor.example/docs/ChangeUserFolder"));
    EXPECT_TRUE(prompts_.Calls().isEmpty());
  }
  // Only web pages are opened.
  Store(S::kHelpServer, "file:///etc");
  UrlCapture capture;
  // The page address is built on the stored server, here one with the file scheme. It is refused,
  // and the message quotes the full address.
  Open().OnLearnMore();
  EXPECT_TRUE(capture.Urls().isEmpty());
  ASSERT_EQ(prompts_.Calls().size(), 1);
  const MessageRequest& box = prompts_.Calls()[0].message;
  EXPECT_EQ(box.text, "Unable to open 'file:///etc/docs/ChangeUserFolder'.");
  EXPECT_EQ(box.title, "Daubery");
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  // dialog_ now holds the second dialog, and the message must belong to that one.
  EXPECT_EQ(box.parent, dialog_.get());
}

TEST_F(PreferencesDialogTest, ChangeCutsAtTheMakerFolderAndDefaultTakesTheDataFolder) {
  PreferencesDialog& dialog = Open();
  const QString start = dialog.UserFolderField()->text();
  // Answers are queued before the call that asks for them; an empty list stands for a cancelled
  // chooser and leaves the field alone.
  prompts_.AnswerFiles({});  // cancelled
  dialog.OnChangeUserFolder();
  EXPECT_EQ(dialog.UserFolderField()->text(), start);
  ASSERT_EQ(prompts_.Calls().size(), 1);
  EXPECT_EQ(prompts_.Calls()[0].files.kind, FileChooserKind::kFolder);
  EXPECT_EQ(prompts_.Calls()[0].files.caption, "Browse For User Folder");
  EXPECT_EQ(prompts_.Calls()[0].files.folder, start);

  // The path is cut just before the maker folder, with the slash kept. The folder above it begins
  // with the same letters, so matching part of a name would cut too early.
  prompts_.AnswerFiles({"/home/u/velquorfan/Velquor/Daubery 4"});
  dialog.OnChangeUserFolder();
  EXPECT_EQ(dialog.UserFolderField()->text(), "/home/u/velquorfan/");
  dialog.OnResetUserFolder();
  EXPECT_EQ(dialog.UserFolderField()->text(), UserAppDataFolder());
}

// Consent: -1 absent, 0 false, 1 true.
struct ParticipationCase {
  const char* name;
  int stored;
  bool check;
  int after;
  // True where the answer after OK is no: the waiting report is deleted and no more can be
  // written.
  bool stopped;
};

class PreferencesParticipationTest : public PreferencesDialogTest,
                                     public ::testing::WithParamInterface<ParticipationCase> {
 protected:
  static void SetConsent(int consent) {
    QSettings settings;
    // Absence is made by removing the key, as storing a false would already be an answer.
    if (consent < 0)
      settings.remove(S::kAnalyticsEnabled.Path());
    else
      settings.setValue(S::kAnalyticsEnabled.Path(), consent == 1);
  }
  static int Consent() {
    // Reads back in the same coding as SetConsent, so a row can compare before and after.
    return IsStored(S::kAnalyticsEnabled) ? int(Stored(S::kAnalyticsEnabled).toBool()) : -1;
  }
};

TEST_P(PreferencesParticipationTest, OnlyAnAnswerOrATickIsStoredAndANoStopsTheReports) {
  const ParticipationCase& c = GetParam();
  ClientIdSandbox clientId;
  SetConsent(c.stored);
  Analytics::Instance().Reset();
  const QString folder = Analytics::Instance().ReportsFolder();
  ASSERT_FALSE(folder.isEmpty());
  ASSERT_TRUE(QDir().mkpath(folder));
  // An empty file in the reports folder serves as a report still waiting; its presence after OK
  // shows whether the reports were stopped.
  QFile pending(folder + "/waiting.txt");
  ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
  pending.close();
  // Taken before the dialog opens, because rows that stop nothing must leave this answer as it
  // was, whatever it is.
  const bool couldWrite = Analytics::Instance().CanWriteReports();

  PreferencesDialog& dialog = Open();
  EXPECT_EQ(dialog.ParticipationBox()->isChecked(), c.stored == 1);
  dialog.ParticipationBox()->setChecked(c.check);
  dialog.OnOk();
  EXPECT_EQ(Consent(), c.after);
  EXPECT_EQ(QFileInfo::exists(folder + "/waiting.txt"), !c.stopped);
  EXPECT_EQ(Analytics::Instance().CanWriteReports(), c.stopped ? false : couldWrite);
  Analytics::Instance().Reset();
}

// The first and fourth rows both end unticked, but the first had no answer and stays at -1, while
// the fourth goes from 1 to 0 and stops the reports. In the last row nothing changes, yet OK on a
// stored no still clears waiting reports.
INSTANTIATE_TEST_SUITE_P(
    Consent, PreferencesParticipationTest,
    ::testing::Values(ParticipationCase{"NeverAskedLeftUnticked", -1, false, -1, false},
                      ParticipationCase{"NeverAskedTicked", -1, true, 1, false},
                      ParticipationCase{"YesKept", 1, true, 1, false},
                      ParticipationCase{"YesUnticked", 1, false, 0, true},
                      ParticipationCase{"NoKept", 0, false, 0, true}),
    [](const ::testing::TestParamInfo<ParticipationCase>& info) { return info.param.name; });

// Closes every window the import shows at once.
class CountingRunner : public IModalDialogRunner {
 public:
  // Installs itself and remembers the runner it replaced, which the destructor puts back. Such
  // objects must therefore be destroyed in reverse order of creation.
  CountingRunner() : previous_(SetCurrentModalDialogRunner(this)) {}
  ~CountingRunner() override { SetCurrentModalDialogRunner(previous_); }
  int Run(QDialog& dialog) override {
    ++runs;
    // Returns without starting an event loop, so the import's window cannot block the test. A
    // dialog that has not finished has the result 0, which is Rejected.
    return dialog.result();
  }
  int runs = 0;

 private:
  IModalDialogRunner* previous_;
};

TEST_F(PreferencesDialogTest, ImportAnnouncesOnlyRunsThatWrotePresets) {
  CountingRunner runner;
  const QString old = UserAppDataFolder() + "/Velquor/Daubery 3/Daubery";
  ASSERT_TRUE(QDir().mkpath(old));
  QFile preset(old + "/Bold.f1s");
  ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
  preset.write("<setting name=\"Bold\" category=\"Oil\"/>");
  // Closing writes the buffered bytes out, so the import finds the complete preset.
  preset.close();

  PreferencesDialog& dialog = Open();
  QSignalSpy added(&dialog, &PreferencesDialog::newUserSettingsAdded);
  QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
  EXPECT_EQ(added.count(), 1);
  EXPECT_EQ(runner.runs, 1);
  // Stored by the import itself, as this test does not press OK.
  EXPECT_TRUE(Stored(S::kUserSettingsImported).toBool());
  // Nothing new the second time: the account, no signal.
  QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
  // The preset was brought over by the first click, so the signal count stays at 1 while the
  // account window is shown a second time.
  EXPECT_EQ(added.count(), 1);
  EXPECT_EQ(runner.runs, 2);
}

// OK's user-folder step: the field against the stored folder.
class PreferencesMoveTest : public PreferencesDialogTest {
 protected:
  // Keeps the target folders inside the sandbox.
  QString Folder(const QString& name) const { return QDir(sandbox_.Folder()).filePath(name); }
};

TEST_F(PreferencesMoveTest, CancelStoresNothingAndKeepsTheDialogOpen) {
  Store(S::kFavorSpeedFactor, 10);
  PreferencesDialog& dialog = Open();
  QSignalSpy moved(&dialog, &PreferencesDialog::UserFolderPathChanged);
  dialog.SpeedSlider()->setValue(90);
  dialog.UserFolderField()->setText(Folder("elsewhere"));
  // Queued before OnOk, which asks the question while it runs.
  prompts_.AnswerChoice(0);  // Cancel
  dialog.OnOk();
  // A dialog that has not finished also reports Rejected, so this shows that OK did not accept it.
  // The field keeps the typed folder, and the speed stays at 10 in the store.
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.UserFolderField()->text(), Folder("elsewhere"));
  EXPECT_EQ(Stored(S::kFavorSpeedFactor).toInt(), 10);
  EXPECT_EQ(Stored(S::kUserFolder).toString(), sandbox_.UserFolder());
  EXPECT_EQ(moved.count(), 0);
  EXPECT_FALSE(QFileInfo::exists(Folder("elsewhere")));
}

TEST_F(PreferencesMoveTest, NoCopyMovesAndTheSearchPathFollowsBeforeTheSignal) {
  PreferencesDialog& dialog = Open();
  QStringList pathsAtSignal;
  // The path is recorded while the signal is being handled. Reading it after OnOk could not tell
  // whether it was updated before or after the signal.
  QObject::connect(&dialog, &PreferencesDialog::UserFolderPathChanged,
                   [&] { pathsAtSignal = QDir::searchPaths("UserData"); });
  dialog.UserFolderField()->setText(Folder("elsewhere"));
  prompts_.AnswerChoice(1);  // No Copy
  dialog.OnOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Stored(S::kUserFolder).toString(), Folder("elsewhere"));
  // Without a copy the setting alone moves; the new folder is not created here.
  EXPECT_FALSE(QFileInfo::exists(Folder("elsewhere")));
  ASSERT_FALSE(pathsAtSignal.isEmpty());
  // The slash is part of the comparison, so a sibling whose name merely begins the same would not
  // pass.
  EXPECT_TRUE(pathsAtSignal.first().startsWith(Folder("elsewhere") + "/"))
      << qPrintable(pathsAtSignal.first());
}

TEST_F(PreferencesMoveTest, AFolderThatCannotBeMadeKeepsTheOldSettingAndStoresTheRest) {
  // A plain file where a parent folder is needed makes creating "blocker/new" fail whatever rights
  // the test runs with.
  QFile blocker(Folder("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  PreferencesDialog& dialog = Open();
  QSignalSpy moved(&dialog, &PreferencesDialog::UserFolderPathChanged);
  dialog.SpeedSlider()->setValue(70);
  dialog.UserFolderField()->setText(Folder("blocker/new"));
  prompts_.AnswerChoice(2);  // Copy
  dialog.OnOk();
  // In contrast to Cancel, a failed move does not hold the dialog open. The other values are
  // stored, here the speed of 70, while the folder setting and the field return to the old path.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Stored(S::kUserFolder).toString(), sandbox_.UserFolder());
  EXPECT_EQ(dialog.UserFolderField()->text(), sandbox_.UserFolder());
  EXPECT_EQ(Stored(S::kFavorSpeedFactor).toInt(), 70);
  EXPECT_EQ(moved.count(), 0);
  // The first prompt is the question about copying, the second reports the failure.
  ASSERT_EQ(prompts_.Calls().size(), 2);
  EXPECT_TRUE(prompts_.Calls()[1].choice.text.startsWith("Unable to create subfolders."));
}

}  // namespace
