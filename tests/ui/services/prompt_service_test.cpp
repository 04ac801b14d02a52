/*
 * Runs the prompt functions against ScriptedPrompts, which stands in for the real message boxes
 * and file choosers while it is alive. A test queues answers first, then calls the functions, and
 * finally reads the recorded calls to see what was asked and what was returned. A call that finds
 * no answer of its kind does not block: it returns what a closed box would give and is recorded as
 * unanswered. Constructing the object installs it, and its destructor restores the service that
 * was there before.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "services/scripted_prompts.h"
#include "ui/services/prompt_service.h"
#include "widgets/widget_test_app.h"

namespace {

TEST(ScriptedPrompts, AnswersInOrderAndRecordsEveryField) {
  WidgetTestApp();
  QWidget window;
  ScriptedPrompts prompts;
  // Answers are matched by kind and, within a kind, by order. The message and file calls below
  // alternate, yet the two message answers go to the first and third call and the file answers to
  // the second, fourth and fifth.
  prompts.AnswerMessage(QMessageBox::Yes);
  prompts.AnswerMessage(QMessageBox::Discard);
  prompts.AnswerFiles({"/photos/a.jpg"});
  prompts.AnswerFiles({"/photos/a.jpg", "/photos/b.tif"});
  prompts.AnswerFiles({"/out"});

  EXPECT_EQ(PromptMessage(QMessageBox::Warning, "Daubery", "Replace it?",
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No, &window),
            QMessageBox::Yes);
  EXPECT_EQ(PromptOpenFile(&window, "Open", "/photos", "Images (*.jpg *.tif)"), "/photos/a.jpg");
  // Leaves out the default button and the parent, so the record of this call must show NoButton
  // and a null parent.
  EXPECT_EQ(PromptMessage(QMessageBox::Question, "Daubery", "Save changes?",
                          QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel),
            QMessageBox::Discard);
  EXPECT_EQ(PromptOpenFiles(nullptr, "Open", "", "*.jpg"),
            QStringList({"/photos/a.jpg", "/photos/b.tif"}));
  EXPECT_EQ(PromptFolder(&window, "Save to", "/home"), "/out");
  EXPECT_EQ(prompts.PendingAnswerCount(), 0);

  // Records stand in call order across all kinds: message, open file, message, open files, folder.
  // The indexes used below rely on that.
  const QVector<PromptRecord>& calls = prompts.Calls();
  ASSERT_EQ(calls.size(), 5);
  const MessageRequest& first = calls[0].message;
  EXPECT_EQ(calls[0].kind, PromptRecord::Kind::kMessage);
  EXPECT_EQ(first.icon, QMessageBox::Warning);
  EXPECT_EQ(first.title, "Daubery");
  EXPECT_EQ(first.text, "Replace it?");
  EXPECT_EQ(first.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(first.defaultButton, QMessageBox::No);
  EXPECT_EQ(first.parent, &window);
  EXPECT_TRUE(calls[0].answered);
  EXPECT_EQ(calls[0].button, QMessageBox::Yes);

  const FileRequest& open = calls[1].files;
  EXPECT_EQ(calls[1].kind, PromptRecord::Kind::kFiles);
  EXPECT_EQ(open.kind, FileChooserKind::kOpenFile);
  EXPECT_EQ(open.parent, &window);
  EXPECT_EQ(open.caption, "Open");
  EXPECT_EQ(open.folder, "/photos");
  EXPECT_EQ(open.filter, "Images (*.jpg *.tif)");
  EXPECT_EQ(calls[1].paths, QStringList({"/photos/a.jpg"}));

  EXPECT_EQ(calls[2].message.parent, nullptr);
  EXPECT_EQ(calls[2].message.defaultButton, QMessageBox::NoButton);
  EXPECT_EQ(calls[3].files.kind, FileChooserKind::kOpenFiles);
  EXPECT_EQ(calls[4].files.kind, FileChooserKind::kFolder);
  EXPECT_EQ(calls[4].files.folder, "/home");
  EXPECT_EQ(prompts.UnansweredCount(), 0);
}

TEST(ScriptedPrompts, CallsWithoutAnAnswerGetTheClosedBoxAndAreMarked) {
  ScriptedPrompts prompts;
  prompts.AnswerFiles({"/a.jpg"});  // taken by the chooser, not by the box
  EXPECT_EQ(PromptMessage(QMessageBox::Critical, "T", "X", QMessageBox::Ok | QMessageBox::Cancel,
                          QMessageBox::Ok),
            QMessageBox::NoButton);
  EXPECT_EQ(PromptSaveFile(nullptr, "Save", "/a", "*.jpg"), "/a.jpg");
  // The only file answer went to the call before, so this one gets the empty string of a cancelled
  // chooser.
  EXPECT_EQ(PromptSaveFile(nullptr, "Save", "/a", "*.jpg"), QString());
  EXPECT_EQ(PromptFolder(nullptr, "Folder", "/"), QString());
  prompts.AnswerFiles({});  // a cancelled chooser is an answer too
  EXPECT_EQ(PromptOpenFile(nullptr, "Open", "/", "*"), QString());

  const QVector<PromptRecord>& calls = prompts.Calls();
  ASSERT_EQ(calls.size(), 5);
  // One flag per call in order. The last call returns the same empty path as the two before it,
  // and only this flag tells a scripted cancel from a missing answer. The size check above keeps
  // the loop within the array.
  const bool answered[] = {false, true, false, false, true};
  for (int i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].answered, answered[i]) << i;
  EXPECT_EQ(calls[0].message.text, "X") << "an unanswered call is recorded in full";
  EXPECT_EQ(calls[0].button, QMessageBox::NoButton);
  EXPECT_TRUE(calls[2].paths.isEmpty());
  EXPECT_EQ(prompts.UnansweredCount(), 3);
}

TEST(ScriptedPrompts, ABoxOfOwnButtonsAnswersTheScriptedIndexOrItsRejectButton) {
  ChoiceRequest request;
  request.icon = QMessageBox::Warning;
  request.title = "Daubery";
  request.text = "Unsaved";
  request.buttons = {{"Keep", QMessageBox::AcceptRole}, {"Back", QMessageBox::RejectRole}};
  request.buttonStyleSheet = "QPushButton { font-size: 14px; }";
  ScriptedPrompts prompts;
  // One answer for three calls: the first takes index 0, and the other two fall back to the reject
  // button.
  prompts.AnswerChoice(0);
  EXPECT_EQ(PromptChoice(request), 0);
  EXPECT_EQ(PromptChoice(request), 1) << "closed: the reject-role button";
  request.buttons = {{"Only", QMessageBox::AcceptRole}};
  // Without a reject-role button there is no index to fall back to, so the result is -1.
  EXPECT_EQ(PromptChoice(request), -1);

  const QVector<PromptRecord>& calls = prompts.Calls();
  ASSERT_EQ(calls.size(), 3);
  EXPECT_EQ(calls[0].kind, PromptRecord::Kind::kChoice);
  EXPECT_TRUE(calls[0].answered);
  EXPECT_EQ(calls[0].choice.title, "Daubery");
  // The request was changed to a single button after this call, so the record must hold its own
  // copy to still show the second one.
  EXPECT_EQ(calls[0].choice.buttons[1].text, "Back");
  EXPECT_EQ(calls[0].choice.buttonStyleSheet, "QPushButton { font-size: 14px; }");
  EXPECT_FALSE(calls[1].answered);
  EXPECT_EQ(prompts.UnansweredCount(), 2);
}

TEST(ScriptedPrompts, InstallsItselfAndRestoresWhatWasThere) {
  IPromptService* real = &CurrentPrompts();
  {
    ScriptedPrompts outer;
    {
      ScriptedPrompts inner;
      EXPECT_EQ(&CurrentPrompts(), &inner);
      // The return value does not matter here; the call is made so that the inner object records
      // it and the outer one does not.
      PromptMessage(QMessageBox::Information, "T", "inner");
    }
    EXPECT_EQ(&CurrentPrompts(), &outer);
    PromptMessage(QMessageBox::Information, "T", "outer");
    ASSERT_EQ(outer.Calls().size(), 1);
    EXPECT_EQ(outer.Calls()[0].message.text, "outer");
  }
  EXPECT_EQ(&CurrentPrompts(), real);
}

}  // namespace
