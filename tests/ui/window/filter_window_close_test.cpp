// OK, Cancel, save and close by host kind: the buttons, the final render of
// the stand-alone program, the close retry while renderers run, the
// unsaved-changes prompt and the refusals while a modal step runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "host/standalone/notifier.h"
#include "imageio/image_fixtures.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/save_dialog_runner.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

// The preset browser's search field, as the window sees it: by class name.
class LineEditWithButton : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
};

namespace {

// Answers each save dialog from a script: the next options, or a cancel.
class ScriptedSaveDialogRunner : public ISaveDialogRunner {
 public:
  // Installing hands back the runner that was current before, and the destructor puts it back, so
  // a runner declared inside a loop body serves that one pass.
  ScriptedSaveDialogRunner() : previous_(SetCurrentSaveDialogRunner(this)) {}
  ~ScriptedSaveDialogRunner() override { SetCurrentSaveDialogRunner(previous_); }
  // A copy would carry the same previous_ and reinstall it when destroyed, pulling this runner out
  // while it is still in use.
  ScriptedSaveDialogRunner(const ScriptedSaveDialogRunner&) = delete;
  ScriptedSaveDialogRunner& operator=(const ScriptedSaveDialogRunner&) = delete;

  // The run and the selection are recorded before the script decides, so a cancelled dialog can be
  // checked too. On a cancel the caller's options stay as they came in.
  bool Run(QWidget*, const QList<int>& selectedIds, SaveDialogOptions& options) override {
    ++runs;
    selections << selectedIds;
    if (!accept) return false;
    options = answer;
    return true;
  }

  bool accept = true;
  SaveDialogOptions answer;
  int runs = 0;
  QList<QList<int>> selections;

 private:
  ISaveDialogRunner* previous_ = nullptr;
};

// Registers itself on construction and clears the registration on destruction. It does not bring
// an earlier notifier back, so two must not be alive at the same time.
class RecordingNotifier : public UserNotifier {
 public:
  RecordingNotifier() { SetNotifier(this); }
  ~RecordingNotifier() override { SetNotifier(nullptr); }
  void Warn(const QString&, const QString& text) override { warnings << text; }
  void ShowErrorList(const QString& text) override { lists << text; }

  QStringList warnings;
  QStringList lists;
};

// Compared character by character with the tooltip, so the two spaces before "All" are part of the
// expected text.
const QString kLongCancelTip = QStringLiteral(
    "Cancels the filter and closes the preview window.  All previous work will be lost.");

// Each test calls Begin, then AddImages, and builds its window last, because the window works on
// the process-wide filter and its host. The two helpers IsUnsaved and FilterMapUnsaved look at two
// separate copies of the unsaved mark: the one in the host's image parameters and the one in the
// filter's own map.
class FilterWindowCloseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }
  void SetUp() override { ASSERT_TRUE(files_.isValid()); }
  // Runs even after a fatal assertion has cut a test short. End does nothing harmful when Begin
  // was not called, since both members are then null.
  void TearDown() override { End(); }

  // A new host of that kind under a new process-wide filter.
  void Begin(int kind) {
    // Lets a test call Begin once per table row: the filter of the previous row is gone before the
    // next one is created.
    End();
    host_ = std::make_unique<InMemoryHostAdapter>();
    host_->SetHostKind(kind);
    general_ = CreateGeneralFilter(host_.get(), 0);
    // A failing ASSERT returns from this helper alone. The calling test goes on, so it may still
    // run into the null filter.
    ASSERT_NE(general_, nullptr);
  }
  void End() {
    // The filter was created with a plain pointer to the host, so it has to go before the host is
    // released.
    if (general_) DestroyGeneralFilter(general_);
    general_ = nullptr;
    host_.reset();
  }

  // count images marked unsaved, the first current, and the filter's map
  // marked too; paths[i], when given, is image i's source file.
  QList<int> AddImages(int count, const QStringList& paths = QStringList()) {
    QList<int> ids;
    for (int i = 0; i < count; ++i) {
      InMemoryImageOptions options;
      // value() gives a default-constructed string past the end of the list, so paths may be
      // shorter than count or left out altogether.
      options.path = paths.value(i);
      const int id = host_->AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 24, 16)), options);
      ParameterMap parameters = GeneralFilter::Instance()->CurrentParameters();
      parameters.insert(Code::FUsC, true);
      host_->SetImageParameters(id, parameters);
      ids << id;
    }
    // Done even when count is 0. The filter's map holds its mark apart from the images, and a test
    // that wants no prompt has to clear both.
    GeneralFilter::Instance()->CurrentParameters().insert(Code::FUsC, true);
    return ids;
  }
  // A missing key reads as false, so an image that carries no mark counts as saved.
  bool IsUnsaved(int id) { return host_->GetImageParameters(id).value(Code::FUsC).toBool(); }
  bool FilterMapUnsaved() {
    return GeneralFilter::Instance()->CurrentParameters().value(Code::FUsC).toBool();
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  std::unique_ptr<InMemoryHostAdapter> host_;
  // Not a smart pointer, because the filter has to be released through DestroyGeneralFilter, which
  // End does.
  IGeneralFilter* general_ = nullptr;
  QTemporaryDir files_;
  // Answers for the tests that close one window. Tests that loop over cases declare a
  // ScriptedPrompts of their own, so each case starts with an empty call list and no leftover
  // answers.
  ScriptedPrompts prompts_;
};

TEST_F(FilterWindowCloseTest, ButtonsFollowTheHostKind) {
  struct Case {
    int kind;
    int images;
    const char* okText;
    const char* okTip;
    QString cancelTip;
    bool okEnabled;  // enabled beforehand: only kind 1 decides
  };
  // The first two rows differ in the image count alone: kind 1 turns OK off with 0 images and
  // leaves it on with 2. For kind 2 the count picks the OK tooltip instead, with the batch wording
  // from the second image on.
  const Case cases[] = {
      {1, 0, "Save", "Save changes", kLongCancelTip, false},
      {1, 2, "Save", "Save changes", kLongCancelTip, true},
      {2, 1, "Apply", "Apply the filter with the current setting", kLongCancelTip, true},
      {2, 2, "Apply",
       "Finish the batch session. The current setting will be applied to any unmodified images in "
       "the batch list.",
       kLongCancelTip, true},
      {3, 2, "Apply", "Applies the filter with the current setting",
       QStringLiteral("Cancels the filter and closes the preview window"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.images << " images");
    Begin(c.kind);
    AddImages(c.images);
    TestFilterWindow window;
    // Both buttons are children of the window yet live on the stack. Declared after it, they are
    // destroyed first and leave its child list; the other way round the window would delete them
    // itself.
    QPushButton ok(&window);
    QPushButton cancel(&window);
    window.okButton = &ok;
    window.cancelButton = &cancel;
    window.UpdateOkCancelButtons();
    EXPECT_EQ(ok.text(), QString::fromUtf8(c.okText));
    EXPECT_EQ(ok.toolTip(), QString::fromUtf8(c.okTip));
    EXPECT_EQ(cancel.toolTip(), c.cancelTip);
    EXPECT_EQ(ok.isEnabled(), c.okEnabled);
    // The buttons die before the window does, so it must not be left holding their addresses.
    window.okButton = nullptr;
    window.cancelButton = nullptr;
  }
}

// Works on strings alone and needs neither a host nor a window, hence no fixture.
TEST(UserFolderUsageStateTest, NamesWhereThePresetsAreKept) {
  const QString standard = QStringLiteral("/home/ann/.local/share/Velquor/Daubery 4");
  struct Case {
    QString folder;
    const char* state;
  };
  // The rows pin down the order of the checks. Equality with the standard folder is exact, while
  // the two cloud names match in either case, as "dropbox" and "GOOGLE DRIVE" show. A path with
  // both names, such as Dropbox/Google Drive, reports Dropbox.
  const Case cases[] = {
      {standard, "Default"},
      {QStringLiteral("/home/ann/.local/share/velquor/daubery 4"), "Changed"},  // case counts here
      {QStringLiteral("/home/ann/dropbox/presets"), "Dropbox"},
      {QStringLiteral("/home/ann/Dropbox/Google Drive"), "Dropbox"},
      {QStringLiteral("/home/ann/GOOGLE DRIVE/presets"), "Google Drive"},
      {QStringLiteral("/mnt/presets"), "Changed"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UserFolderUsageState(c.folder, standard), QString::fromUtf8(c.state))
        << c.folder.toStdString();
}

TEST_F(FilterWindowCloseTest, OkInTheHostKindsClearsEveryMarkAndClosesWithoutAPrompt) {
  for (int kind : {IHostAdapter::External, IHostAdapter::Plugin}) {
    SCOPED_TRACE(kind);
    Begin(kind);
    const QList<int> ids = AddImages(3);
    // Starts from a value that tells the two outcomes apart: with the two undo steps below,
    // setting the counter gives 2, while adding to it would give 42.
    UsageCounters()[QStringLiteral("UndoStackSize")] = 40;
    TestFilterWindow window;
    window.undoSteps = {NewParameterMap(), NewParameterMap()};
    window.show();
    QSignalSpy closed(&window, &FilterWindow::mainWindowClosed);
    // No answer is scripted. OK has to clear the marks before it closes, or the close would find
    // unsaved changes and ask.
    ScriptedPrompts prompts;

    window.OnOk();

    for (int id : ids) EXPECT_FALSE(IsUnsaved(id)) << id;
    EXPECT_FALSE(FilterMapUnsaved());
    // 0 is the result after an accepted OK. A window that was cancelled or not yet ended reports
    // 1, as the other tests here check.
    EXPECT_EQ(window.WindowResult(), 0);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(prompts.Calls().isEmpty());
    EXPECT_EQ(UsageCounters().value(QStringLiteral("UndoStackSize")), 2) << "set, not added";
    // The sandbox's user folder is not the default one.
    EXPECT_EQ(UsageUIState().value(QStringLiteral("UserFolder")), QStringLiteral("Changed"));
    // Already closed: another close request changes nothing.
    window.close();
    EXPECT_EQ(closed.count(), 1);
  }
}

TEST_F(FilterWindowCloseTest, StandAloneOkMarksSavedOnlyWhatWasWritten) {
  const QString a = files_.filePath(QStringLiteral("a.jpg"));
  const QString b = files_.filePath(QStringLiteral("b.jpg"));
  ASSERT_TRUE(WriteSamplePictureJpeg(a, 24, 16));
  ASSERT_TRUE(WriteSamplePictureJpeg(b, 24, 16));
  const QString out = files_.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  // Root may write anywhere, yet no folder exists below a regular file.
  const QString regularFile = files_.filePath(QStringLiteral("plain.txt"));
  // Creates an empty file whose path then serves as the parent of the save folder, so making that
  // folder has to fail.
  QFile plain(regularFile);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();

  struct Case {
    const char* name;
    bool accept;
    bool allImages;  // false: the strip's selection, the second image only
    QString folder;
    bool firstWritten;  // the current image
    bool secondWritten;
    bool listed;
  };
  // "folder below a file" and "cancelled" both write nothing, but they differ in the report: a
  // failed save lists its images, a cancelled one stays silent.
  const Case cases[] = {
      {"written", true, true, out, true, true, false},
      {"the selection only", true, false, out, false, true, false},
      {"folder below a file", true, true, regularFile + QStringLiteral("/out"), false, false, true},
      {"cancelled", false, true, out, false, false, false},
  };
  const QString firstOut = out + QStringLiteral("/a_art.jpg");
  const QString secondOut = out + QStringLiteral("/b_art.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output folder is shared by the cases. Without this the a_art.jpg of the "written" case
    // would still be there when "the selection only" expects it to be missing.
    QFile::remove(firstOut);
    QFile::remove(secondOut);
    Begin(IHostAdapter::Standalone);
    const QList<int> ids = AddImages(2, {a, b});
    ScriptedSaveDialogRunner runner;
    runner.accept = c.accept;
    runner.answer.allImages = c.allImages;
    runner.answer.saveFolder = c.folder;
    runner.answer.fileSuffix = QStringLiteral("_art");
    RecordingNotifier notifier;
    ScriptedPrompts prompts;
    TestFilterWindow window;
    // Owned by the window through its parent, so it is not deleted here.
    auto* strip = new MultipleThumbnailsWidget(&window, 75, 0.0f, 1, false, 0, false);
    const Image<unsigned char> placeholder(PixelFormat::RGB(), Rect(0, 0, 8, 8));
    for (int id : ids) strip->AddImage(id, placeholder, QString(), QString());
    // Selects the second image while the first stays current. This is what lets "the selection
    // only" save b.jpg and leave the filter's map, which follows a.jpg, marked as unsaved.
    strip->item(1)->setSelected(true);
    window.batchStrip = strip;
    window.show();
    QSignalSpy closed(&window, &FilterWindow::mainWindowClosed);

    window.OnOk();

    ASSERT_EQ(runner.runs, 1);
    // The dialog is given the strip's selection in every case, also when the answer then asks for
    // all images.
    EXPECT_EQ(runner.selections[0], QList<int>{ids[1]});
    EXPECT_TRUE(window.isVisible()) << "stand-alone OK keeps the window open";
    EXPECT_EQ(QFile::exists(firstOut), c.firstWritten);
    EXPECT_EQ(QFile::exists(secondOut), c.secondWritten);
    EXPECT_EQ(IsUnsaved(ids[0]), !c.firstWritten);
    EXPECT_EQ(IsUnsaved(ids[1]), !c.secondWritten);
    EXPECT_EQ(FilterMapUnsaved(), !c.firstWritten) << "the filter's map is the current image's";
    // One report covers the whole save: in the failing case there is a single text, and it names
    // both source files.
    ASSERT_EQ(notifier.lists.size(), c.listed ? 1 : 0);
    if (c.listed) {
      EXPECT_TRUE(notifier.lists[0].contains(a)) << notifier.lists[0].toStdString();
      EXPECT_TRUE(notifier.lists[0].contains(b));
    }

    // Whatever is still unsaved makes the close ask; Discard goes on.
    prompts.AnswerChoice(1);
    window.close();
    // The condition groups as (first and second written) ? 0 : 1. For "the selection only" the
    // first image is still marked, so there is one prompt; after "written" none is left and the
    // scripted answer goes unused.
    EXPECT_EQ(prompts.Calls().size(), c.firstWritten && c.secondWritten ? 0 : 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(window.WindowResult(), 1) << "a stand-alone window always ends with Cancel";
  }
}

TEST_F(FilterWindowCloseTest, ClosingWhileARendererRunsRetriesEveryFiveMillisecondsUntilIdle) {
  Begin(IHostAdapter::External);
  AddImages(1);
  // Takes back both marks set by AddImages. With nothing unsaved there is no prompt, and the busy
  // renderer is the one thing that holds the window open.
  GeneralFilter::Instance()->CurrentParameters().insert(Code::FUsC, false);
  host_->SetImageParameters(0, GeneralFilter::Instance()->CurrentParameters());
  TestFilterWindow window;
  window.show();
  QSignalSpy closed(&window, &FilterWindow::mainWindowClosed);
  window.thumbnailsFake.busy = true;
  // Taken after the window is shown, so timers armed up to then are part of the baseline and the
  // retry shows up as exactly one more.
  const int armedBefore = clock_.ArmedTimerCount();

  window.close();
  EXPECT_TRUE(window.isVisible());
  // A single close request already asks the thumbnails to stop twice and the preview to abort
  // once. The abort count therefore serves below as the count of close attempts.
  EXPECT_EQ(window.thumbnailsFake.Count(QStringLiteral("StopAll")), 2);
  EXPECT_EQ(window.previewFake.Count(QStringLiteral("AbortRendering")), 1);
  EXPECT_FALSE(window.redrawTimer->isActive());
  // A second request while one retry is pending schedules no other.
  window.close();
  EXPECT_EQ(clock_.ArmedTimerCount(), armedBefore + 1);

  // Two aborts come from the two direct requests. At 4 ms the number is still 2, and the fifth
  // millisecond brings the retry and makes it 3.
  clock_.Advance(4);
  EXPECT_EQ(window.previewFake.Count(QStringLiteral("AbortRendering")), 2);
  clock_.Advance(1);
  EXPECT_EQ(window.previewFake.Count(QStringLiteral("AbortRendering")), 3) << "retried after 5 ms";
  EXPECT_TRUE(window.isVisible());

  window.thumbnailsFake.busy = false;
  // The failed retry armed the next one, so the window closes another 5 ms later without a new
  // request from outside.
  clock_.Advance(5);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(prompts_.Calls().isEmpty());
  // Back at the baseline: a successful close leaves no retry behind that could fire on a closed
  // window.
  EXPECT_EQ(clock_.ArmedTimerCount(), armedBefore);
}

TEST_F(FilterWindowCloseTest, TheUnsavedChangesPromptDecidesTheClose) {
  struct Case {
    const char* name;
    bool warningEnabled;
    int answer;  // -1: closed with Escape, no answer scripted
    bool prompted;
    bool closes;
  };
  const Case cases[] = {
      {"warning off", false, -1, false, true},
      {"Continue Working", true, 0, true, false},
      {"Escape", true, -1, true, false},
      {"Discard Changes", true, 1, true, true},
  };
  // One host serves all the cases. None of them saves anything, so the unsaved marks are still
  // there for the next window.
  Begin(IHostAdapter::Standalone);
  AddImages(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QSettings settings;
    WriteSetting(settings, SharedSettings::kUnsavedWarningEnabled, c.warningEnabled);
    ScriptedPrompts prompts;
    // An answer is the index of a button: 0 is Continue Working, 1 is Discard Changes. Escape
    // scripts nothing, and the window has to treat that like a refusal.
    if (c.answer >= 0) prompts.AnswerChoice(c.answer);
    TestFilterWindow window;
    window.show();
    QSignalSpy closed(&window, &FilterWindow::mainWindowClosed);

    window.close();

    ASSERT_EQ(prompts.Calls().size(), c.prompted ? 1 : 0);
    EXPECT_EQ(window.isVisible(), !c.closes);
    EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
    // The renderers may be stopped before the question is asked, so a refused close has to set the
    // thumbnails and the redraw timer going again.
    EXPECT_EQ(window.thumbnailsFake.stopped, c.closes) << "a kept window renders thumbnails again";
    EXPECT_EQ(window.redrawTimer->isActive(), !c.closes);
    if (!c.prompted) continue;
    const ChoiceRequest& box = prompts.Calls()[0].choice;
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.title, BaseGraphicsApplication::ProductName());
    EXPECT_EQ(box.text, QStringLiteral("There are unsaved changes. Are you sure you want to exit? (You "
                                       "can turn off this warning in the Preferences panel.)"));
    // Checked before the buttons are indexed. Their order matters as much as their text, because
    // the answers are given by index.
    ASSERT_EQ(box.buttons.size(), 2);
    EXPECT_EQ(box.buttons[0].text, QStringLiteral("Continue Working"));
    EXPECT_EQ(box.buttons[0].role, QMessageBox::RejectRole);
    EXPECT_EQ(box.buttons[1].text, QStringLiteral("Discard Changes"));
    EXPECT_EQ(box.buttons[1].role, QMessageBox::AcceptRole);
    EXPECT_EQ(box.buttonStyleSheet, FontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString()));
    EXPECT_EQ(box.parent, nullptr);
  }
}

TEST_F(FilterWindowCloseTest, ARefusedCloseAfterABusyOneRestartsTheRedrawTimer) {
  Begin(IHostAdapter::Standalone);
  AddImages(1);
  // Index 0, Continue Working. It is used up by the retry, since the first close finds a busy
  // renderer and does not get as far as the prompt.
  prompts_.AnswerChoice(0);
  TestFilterWindow window;
  window.show();
  window.thumbnailsFake.busy = true;
  window.close();
  // The busy close stopped the timer and leaves it so while the retry is pending. The refusal that
  // follows must restart it, or the preview would stay frozen in an open window.
  ASSERT_FALSE(window.redrawTimer->isActive());

  window.thumbnailsFake.busy = false;
  clock_.Advance(5);

  EXPECT_EQ(prompts_.Calls().size(), 1);
  EXPECT_TRUE(window.isVisible());
  // Two close attempts, but a single Resume: the first attempt was merely put off, and the second
  // was refused.
  EXPECT_EQ(window.thumbnailsFake.Count(QStringLiteral("Resume")), 1);
  EXPECT_FALSE(window.thumbnailsFake.stopped);
  ASSERT_TRUE(window.redrawTimer->isActive()) << "the preview keeps following the view";
  EXPECT_EQ(window.redrawTimer->interval(), 10);

  // A later zoom or scroll is drawn again on the timer's next tick.
  QSignalSpy quickPass(&window, &FilterWindow::FilterStep1);
  window.TriggerRedraw(RedrawGeometryChanged);
  clock_.Advance(10);
  // Raises the tick by name instead of waiting for it. The ASSERT catches a call that could not be
  // made, which would otherwise look like a missing quick pass.
  ASSERT_TRUE(QMetaObject::invokeMethod(window.redrawTimer.get(), "timeout"));
  EXPECT_EQ(quickPass.count(), 1);
}

TEST_F(FilterWindowCloseTest, NothingEndsWhileAModalStepRuns) {
  struct Case {
    const char* name;
    bool modalBusy;
    bool startupOpen;
  };
  const Case cases[] = {{"own flag", true, false}, {"start-up open", false, true}};
  // Shared by both cases. The first one ends with Discard, which leaves the images marked, so the
  // second starts from the same unsaved state.
  Begin(IHostAdapter::External);
  const QList<int> ids = AddImages(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompts prompts;
    TestFilterWindow window;
    window.show();
    window.modalBusy = c.modalBusy;
    window.SetStartupOpen(c.startupOpen);
    QSignalSpy closed(&window, &FilterWindow::mainWindowClosed);
    QSignalSpy rerun(&window, &FilterWindow::rerunFilterComingSoon);

    // Tries the three ways out one after another. With no answer scripted, a prompt from one of
    // them would show up in the call list.
    window.close();
    window.OnOk();
    window.OnCancel();

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(rerun.count(), 0);
    // 1 is also the result before anything has ended, so together with the closed count of 0 it
    // shows that OK was not taken.
    EXPECT_EQ(window.WindowResult(), 1);
    EXPECT_TRUE(IsUnsaved(ids[0]));
    EXPECT_TRUE(window.redrawTimer->isActive());
    EXPECT_TRUE(prompts.Calls().isEmpty());

    // Once the step is over, Cancel ends the work after the prompt.
    window.modalBusy = false;
    window.SetStartupOpen(false);
    prompts.AnswerChoice(1);
    window.OnCancel();
    EXPECT_EQ(rerun.count(), 2) << "Cancel and the close each announce the end";
    EXPECT_EQ(prompts.Calls().size(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.WindowResult(), 1);
    EXPECT_EQ(closed.count(), 1);
  }
}

TEST_F(FilterWindowCloseTest, EnterRunsOkExceptInThePresetSearchField) {
  struct Case {
    const char* name;
    bool searchField;
    bool closes;
  };
  const Case cases[] = {{"search field", true, false}, {"other line edit", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin(IHostAdapter::Plugin);
    AddImages(1);
    TestFilterWindow window;
    QLineEdit* edit = c.searchField ? new LineEditWithButton(&window) : new QLineEdit(&window);
    window.show();
    // The focus widget belongs to the active window, so the window has to be activated before the
    // edit can be reported as focused.
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    // Without this guard a focus that did not arrive would look like a wrong decision by the Enter
    // handler.
    ASSERT_EQ(QApplication::focusWidget(), edit);

    window.OnEnterKey();

    EXPECT_EQ(window.isVisible(), !c.closes);
    EXPECT_EQ(window.WindowResult(), c.closes ? 0 : 1);
  }
}

TEST_F(FilterWindowCloseTest, SavingTheSettingClearsItsModifiedMark) {
  Begin(IHostAdapter::Standalone);
  AddImages(1);
  // A different mark from the unsaved one used elsewhere in this fixture: Save has to clear this
  // key in the filter's map after announcing the save by its signal.
  GeneralFilter::Instance()->CurrentParameters().insert(Code::SEmo, true);
  TestFilterWindow window;
  QSignalSpy save(&window, &FilterWindow::SaveCurrentSettings);

  window.Save();

  EXPECT_EQ(save.count(), 1);
  EXPECT_FALSE(GeneralFilter::Instance()->CurrentParameters().value(Code::SEmo).toBool());
}

TEST_F(FilterWindowCloseTest, AnyBusyRendererHoldsTheClose) {
  struct Case {
    bool factory;
    bool tile;
    bool busy;
  };
  // Each source is busy by itself in one row, so dropping either check from AnyRendererBusy makes
  // a row fail.
  const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
  Begin(IHostAdapter::External);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factory << c.tile);
    TestFilterWindow window;
    window.thumbnailsFake.busy = c.factory;
    window.previewFake.tileBusy = c.tile;
    EXPECT_EQ(window.AnyRendererBusy(), c.busy);
  }
}

}  // namespace

#include "filter_window_close_test.moc"
