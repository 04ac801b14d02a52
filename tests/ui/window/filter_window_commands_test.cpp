// The help button's commands and the developer actions: the about box and
// the online help with their counters, the window held busy while the help
// page opens, the warning when it cannot, the preferences stand-in, the
// background box, the scale toggle and the style sheet cleared and loaded
// again. Offscreen, with the URL capture, scripted prompts and dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <memory>

#include "app/about_box.h"
#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/settings_keys.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "services/url_capture.h"
#include "ui/window/modal_dialog_runner.h"
#include "ui/window/window_dialogs.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Runs nothing: records the class of each dialog and calls a step in its
// place.
class RecordingDialogRunner : public IModalDialogRunner {
 public:
  // Takes the place of the current runner and remembers it, so the destructor can put it back once
  // the fixture is gone.
  RecordingDialogRunner() : previous_(SetCurrentModalDialogRunner(this)) {}
  ~RecordingDialogRunner() override { SetCurrentModalDialogRunner(previous_); }

  QStringList classes;
  // Stands for what a user would do in the open dialog. It may be left empty; Run checks first,
  // because calling an empty std::function throws.
  std::function<void(QDialog&)> whileOpen;

  int Run(QDialog& dialog) override {
    // metaObject() is virtual, so this gives the class of the actual dialog, for instance
    // "AboutBox", although the parameter is a plain QDialog.
    classes.append(dialog.metaObject()->className());
    if (whileOpen) whileOpen(dialog);
    // Every dialog ends as rejected, so whatever the window does afterwards cannot depend on an
    // accepted result.
    return QDialog::Rejected;
  }

 private:
  IModalDialogRunner* previous_;
};

// Opens a help page by noting what the window looked like meanwhile.
class OpenerWitness : public QObject {
  Q_OBJECT

 public:
  // Desktop services call the handler by slot name, so open must remain a public slot that takes a
  // QUrl. While this object lives, https addresses arrive there and no browser starts.
  explicit OpenerWitness(const TestFilterWindow& window) : window_(window) {
    QDesktopServices::setUrlHandler("https", this, "open");
  }
  // The registration is global for the scheme and would otherwise outlast this object.
  ~OpenerWitness() override { QDesktopServices::unsetUrlHandler("https"); }

  QStringList seen;

 public slots:
  void open(const QUrl& url) {
    // The flags are printed as numbers, so a window that is held busy with both buttons off reads
    // "busy=1 ok=0 cancel=0".
    seen.append(QString("%1 busy=%2 ok=%3 cancel=%4")
                    .arg(url.toString())
                    .arg(window_.IsModalBusy())
                    .arg(window_.okButton->isEnabled())
                    .arg(window_.cancelButton->isEnabled()));
  }

 private:
  // A reference, so the window has to outlive the witness; the test declares one per case while
  // the fixture keeps the window.
  const TestFilterWindow& window_;
};

// Notes whether the window was busy while its box was open.
class WitnessPrompts : public ScriptedPrompts {
 public:
  std::function<void()> whileOpen;
  // The hook runs before the box is answered, at the moment a real box would be on screen.
  // Recording and answering stay with the base class.
  QMessageBox::StandardButton ShowMessage(const MessageRequest& request) override {
    if (whileOpen) whileOpen();
    return ScriptedPrompts::ShowMessage(request);
  }
};

// A dialog with the preferences dialog's signals and its import slot.
class PreferencesStandIn : public QDialog {
  Q_OBJECT

 public:
  // The counter belongs to the factory, not to the dialog, so it can still be read after the
  // window has deleted the dialog.
  PreferencesStandIn(QWidget* parent, int* imports) : QDialog(parent), imports_(imports) {}

 signals:
  void newUserSettingsAdded();
  void UserFolderPathChanged();

 public slots:
  void doUpdate() { ++*imports_; }

 private:
  int* imports_;
};

// Hands the window fresh dialogs through the same interface the program would use. The caller
// takes over each dialog; the factory keeps no owning pointer.
class StandInDialogs : public IWindowDialogs {
 public:
  // A QPointer becomes null when its object is destroyed, which is how a test can tell that the
  // window has deleted the dialog.
  QPointer<PreferencesStandIn> last;
  int imports = 0;
  QDialog* CreatePreferencesDialog(QWidget* parent) override {
    last = new PreferencesStandIn(parent, &imports);
    return last;
  }
  QList<QList<int>> uploads;
  QDialog* CreateUploadDialog(QWidget* parent, const QList<int>& imageIds) override {
    uploads << imageIds;
    // A bare QDialog is enough, since the tests look at the ids passed in and at the recorded
    // class name "QDialog".
    return new QDialog(parent);
  }
};

// Gives every test one host with one image, the process-wide filter and a window with two
// hand-made buttons. Dialogs are recorded instead of shown, and settings go to the sandbox.
class FilterWindowCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 8, 8)));
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    // Built after the filter, and torn down before it in TearDown, because the window works on the
    // process-wide filter.
    window_ = std::make_unique<TestFilterWindow>();
    window_->okButton = new QPushButton(window_.get());
    window_->cancelButton = new QPushButton(window_.get());
    // The usage counters are shared by the whole process, so counts left by an earlier test would
    // break the checks that expect 1.
    for (const char* counter : {"AboutBoxShown", "HelpInvoked", "PreferencesInvoked"})
      UsageCounters().remove(counter);
  }
  void TearDown() override {
    // The window goes first, then the filter. The host is a member and outlives both, as the
    // filter holds a pointer to it.
    window_.reset();
    if (general_) DestroyGeneralFilter(general_);
  }

  static int Counter(const char* name) { return UsageCounters().value(name, 0); }
  // The box as the toolbar makes it.
  QComboBox* AddBackgroundStyleBox() {
    auto* box = new QComboBox(window_.get());
    box->addItems({"Grid", "Black", "Gray", "White"});
    // Connected after the items are added on purpose. The first item moves the current index from
    // -1 to 0, and with the connection in place that would already store a background and
    // overwrite the setting a test has prepared.
    QObject::connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), window_.get(),
                     [this] { window_->BackgroundStyleUpdated(); });
    window_->backgroundStyleBox = box;
    return box;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TestFilterWindow> window_;
  RecordingDialogRunner runner_;
};

TEST_F(FilterWindowCommandsTest, AboutAndHelpCountFromOne) {
  // Catches the addresses the window opens, so Help can run twice without a browser.
  UrlCapture capture;
  window_->OnHelpMenuAbout();
  EXPECT_EQ(Counter("AboutBoxShown"), 1);
  window_->OnHelpMenuAbout();
  EXPECT_EQ(Counter("AboutBoxShown"), 2);
  EXPECT_EQ(runner_.classes, QStringList({"AboutBox", "AboutBox"}));

  window_->Help();
  EXPECT_EQ(Counter("HelpInvoked"), 1);
  window_->Help();
  EXPECT_EQ(Counter("HelpInvoked"), 2);
  ASSERT_EQ(capture.Urls().size(), 2);
  EXPECT_EQ(capture.Urls()[0], QUrl("https://help.velquor.example/docs/daubery4"));
}

TEST_F(FilterWindowCommandsTest, HelpHoldsTheWindowBusyWhileThePageOpensThenGivesTheButtonsBack) {
  struct Case {
    const char* what;
    bool okBefore;
    // The same text in both rows: whatever the state of OK beforehand, both buttons are off while
    // the page opens.
    const char* seen;
  } const cases[] = {
      {"OK enabled", true, "https://help.velquor.example/docs/daubery4 busy=1 ok=0 cancel=0"},
      // No image to save: OK stays off afterwards.
      {"OK disabled", false, "https://help.velquor.example/docs/daubery4 busy=1 ok=0 cancel=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_->okButton->setEnabled(c.okBefore);
    OpenerWitness witness(*window_);
    window_->Help();
    EXPECT_EQ(witness.seen, QStringList({c.seen}));
    EXPECT_FALSE(window_->IsModalBusy());
    // The earlier state comes back rather than a plain "enabled". Switching OK on here would offer
    // a save that was not possible before.
    EXPECT_EQ(window_->okButton->isEnabled(), c.okBefore);
    EXPECT_TRUE(window_->cancelButton->isEnabled());
  }
}

TEST_F(FilterWindowCommandsTest, APageThatCannotBeOpenedIsReportedWhileTheWindowStaysBusy) {
  // An address that does not parse: the opener refuses it without asking
  // the desktop.
  QSettings().setValue("Help Server", "http://[broken");
  WitnessPrompts prompts;
  QStringList seen;
  // Captures by reference and reads the window when the box opens, not when the lambda is written.
  prompts.whileOpen = [&] {
    seen.append(QString("busy=%1 ok=%2 cancel=%3")
                    .arg(window_->IsModalBusy())
                    .arg(window_->okButton->isEnabled())
                    .arg(window_->cancelButton->isEnabled()));
  };
  window_->Help();
  ASSERT_EQ(prompts.Calls().size(), 1);
  const MessageRequest& box = prompts.Calls()[0].message;
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_EQ(box.title, "Daubery");
  // The address in the text is the configured server followed by "/docs/daubery4", so a user can
  // see which setting led to it.
  EXPECT_EQ(box.text, "Unable to open 'http://[broken/docs/daubery4'.");
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(box.parent, window_.get());
  EXPECT_EQ(seen, QStringList({"busy=1 ok=0 cancel=0"}));
  EXPECT_FALSE(window_->IsModalBusy());
  EXPECT_TRUE(window_->okButton->isEnabled());
  EXPECT_TRUE(window_->cancelButton->isEnabled());
  // The counter records that help was asked for, whether or not the page could be opened.
  EXPECT_EQ(Counter("HelpInvoked"), 1);
}

TEST_F(FilterWindowCommandsTest, TheBuiltHelpMenuRunsTheCommandsAndLeavesPreferencesOff) {
  UrlCapture capture;
  // A second window, since the fixture's own has no menus: those come from BuildUI.
  TestFilterWindow window;
  window.BuildUI();
  QAction* about = nullptr;
  // Looked up by its text. A renamed entry leaves the pointer null and stops the test before the
  // trigger.
  for (QAction* action : window.helpMenu->actions())
    if (action->text() == "About Daubery...") about = action;
  ASSERT_NE(about, nullptr);
  about->trigger();
  EXPECT_EQ(runner_.classes, QStringList({"AboutBox"}));
  EXPECT_EQ(Counter("AboutBoxShown"), 1);
  window.helpAction->trigger();
  EXPECT_EQ(capture.Urls(), QList<QUrl>({QUrl("https://help.velquor.example/docs/daubery4")}));
  EXPECT_EQ(Counter("HelpInvoked"), 1);

  // Neither the entry (nor Ctrl+K) nor the first-start import does
  // anything until the preferences dialog exists.
  window.preferencesAction->trigger();
  // Gives a delayed first-start import time to fire, so its absence is a real result and not just
  // a matter of being early.
  clock_.Advance(1000);
  EXPECT_EQ(runner_.classes.size(), 1);
  EXPECT_EQ(Counter("PreferencesInvoked"), 0);
  EXPECT_FALSE(QSettings().contains("FilterDialog/User Settings Imported"));
}

TEST_F(FilterWindowCommandsTest, WithoutAPreferencesDialogNothingRunsOrCounts) {
  // No factory has been set on the window. Both entry points have to return before they count, run
  // a dialog or note the import as done, so that the import can still happen later.
  window_->ShowPreferences();
  window_->runUserSettingsImport();
  EXPECT_TRUE(runner_.classes.isEmpty());
  EXPECT_EQ(Counter("PreferencesInvoked"), 0);
  EXPECT_FALSE(QSettings().contains("FilterDialog/User Settings Imported"));
}

TEST_F(FilterWindowCommandsTest, ADialogOnceThereIsOneIsRunAndItsSettingsAreReadBack) {
  StandInDialogs dialogs;
  window_->SetDialogs(&dialogs);
  QComboBox* box = AddBackgroundStyleBox();
  window_->tooltipsEnabled = true;
  // Set by hand so that a change is visible: the flag goes back to false when the preview is to be
  // rendered anew.
  window_->quickPassEmitted = true;
  // Changes the settings while the dialog is "open". The window must read them after Run returns,
  // and must do so although the result is Rejected.
  runner_.whileOpen = [](QDialog&) {
    QSettings settings;
    settings.setValue("FilterDialog/TooltipsEnabled", false);
    settings.setValue("FilterDialog/Preview Matte", 3);
  };
  window_->ShowPreferences();
  EXPECT_EQ(runner_.classes, QStringList({"PreferencesStandIn"}));
  EXPECT_EQ(Counter("PreferencesInvoked"), 1);
  EXPECT_FALSE(window_->tooltipsEnabled);
  // The box starts at index 0 and must follow the stored 3.
  EXPECT_EQ(box->currentIndex(), 3);
  EXPECT_FALSE(box->itemIcon(3).isNull());
  EXPECT_FALSE(window_->quickPassEmitted) << "the preview is rendered again";
  EXPECT_TRUE(dialogs.last.isNull()) << "deleted once read";

  // The import creates its own dialog, triggers its update slot once and deletes it without going
  // through the runner, so the list of classes does not grow.
  window_->runUserSettingsImport();
  EXPECT_EQ(runner_.classes.size(), 1) << "the import's dialog is never shown";
  EXPECT_EQ(dialogs.imports, 1);
  EXPECT_TRUE(dialogs.last.isNull());
  // The factory is a local and dies before the fixture's window, which must not keep its address.
  window_->SetDialogs(nullptr);
}

TEST_F(FilterWindowCommandsTest, TheUploadDialogGetsTheImagesToSend) {
  StandInDialogs dialogs;
  window_->SetDialogs(&dialogs);
  host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 4, 4)));
  // Without a strip the program has no selection; the plug-in sends all.
  host_.SetHostKind(IHostAdapter::Standalone);
  // With the stand-alone kind the ids come from the strip's selection. There is no strip here, so
  // the dialog opens with an empty list.
  window_->OnToFlickrClicked(false);
  host_.SetHostKind(IHostAdapter::Plugin);
  window_->OnToFlickrClicked(false);
  ASSERT_EQ(dialogs.uploads.size(), 2);
  EXPECT_TRUE(dialogs.uploads[0].isEmpty());
  EXPECT_EQ(dialogs.uploads[1], host_.GetImageIDs());
  EXPECT_EQ(host_.GetImageIDs().size(), 2);
  EXPECT_EQ(runner_.classes, QStringList({"QDialog", "QDialog"}));
  window_->SetDialogs(nullptr);
}

TEST_F(FilterWindowCommandsTest, ChoosingABackgroundStoresItAndRendersAgain) {
  // Differs both from the box's starting index 0 and from the 3 chosen below, so reading 3 back
  // proves that the choice was written.
  QSettings().setValue("FilterDialog/Preview Matte", 2);
  QComboBox* box = AddBackgroundStyleBox();
  window_->quickPassEmitted = true;
  box->setCurrentIndex(3);
  EXPECT_EQ(QSettings().value("FilterDialog/Preview Matte").toInt(), 3);
  EXPECT_FALSE(window_->quickPassEmitted);
}

TEST_F(FilterWindowCommandsTest, TwoScaleTogglesBringTextAndSettingBack) {
  BaseGraphicsApplication& application = WindowTestApp();
  // The application is shared by all tests, so the starting state is set here and not assumed. It
  // has to match the "@1X" text of the action.
  application.SetHighDpiEnabled(false);
  window_->scaleToggleAction = new QAction("@1X", window_.get());
  struct Step {
    const char* text;
    // Two steps bring everything back to the start, which also leaves the shared application with
    // high DPI off for later tests.
    bool enabled;
  } const steps[] = {{"@2X", true}, {"@1X", false}};
  for (const Step& step : steps) {
    window_->onToggleHiDPI();
    EXPECT_EQ(window_->scaleToggleAction->text(), step.text);
    EXPECT_EQ(application.IsHighDpiEnabled(), step.enabled);
    EXPECT_EQ(QSettings().value("FilterDialog/Enable High DPI").toBool(), step.enabled);
  }
}

TEST_F(FilterWindowCommandsTest, ClearingTheStyleEmptiesTheSheetAndReloadingBringsItBack) {
  const QString shipped = LoadApplicationStyleSheet();
  // If the shipped sheet were empty, clearing and reloading would look the same and both checks
  // below would pass without proof.
  ASSERT_FALSE(shipped.isEmpty());
  window_->onClearStyle();
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  // Needed for more than the check: the sheet belongs to the shared application, and later tests
  // would otherwise run without a style.
  window_->onReloadStyle();
  EXPECT_EQ(qApp->styleSheet(), shipped);
}

}  // namespace

#include "filter_window_commands_test.moc"
