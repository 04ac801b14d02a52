// The "Preset Properties" dialog on the real widgets: what it proposes, what
// OK lets through, its option row, its first placement, its two file
// questions and the catalogue's details question answered through it.
#include "ui/presets/edit_settings_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <functional>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "params/four_char_code.h"
#include "presets/scripted_edit_settings_runner.h"
#include "presets/store/setting_details_dialog.h"
#include "process/child_process.h"
#include "services/scripted_prompts.h"
#include "widgets/widget_test_app.h"

namespace {

// The parameter key under which the option row reads and writes its tick.
const int kAutoRotate = FourCC("SSa8");

// The refusal spells the category this way however the user typed it: "recently used" and
// "RECENTLY USED" both lead to this very text.
const QString kProtectedRefusal =
    QStringLiteral("\"Recently Used\" is a protected category and cannot be used.");

class EditSettingsDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WidgetTestApp(); }

  // showAutoRotate decides whether the dialog gets its option row at all. The dialog has no
  // parent, so the unique_ptr is its sole owner.
  static std::unique_ptr<EditSettingsDlg> Make(const QString& category,
                                               const QStringList& categories,
                                               const QString& name = QStringLiteral("Warm"),
                                               bool showAutoRotate = false) {
    return std::make_unique<EditSettingsDlg>(nullptr, name, category, categories,
                                             QStringLiteral("desc"), true, showAutoRotate);
  }
  template <typename T>
  static T* Child(EditSettingsDlg& dialog, const char* name) {
    // Looks a widget up by its object name, so renaming one in the dialog breaks these tests.
    // ASSERT_NE works only in functions returning void, so a miss is reported here and null goes
    // back to the caller.
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Lives as long as the test, recording the message boxes the dialog would show and answering
  // them from a script.
  ScriptedPrompts prompts;
};

TEST_F(EditSettingsDialogTest, ProposesACategoryFromWhatItIsGiven) {
  struct Case {
    const char* label;
    QString category;
    QStringList categories;
    bool newSelected;
    QString proposed;  // Category()
    bool existingEnabled;
    int comboCount;
  };
  // Holds the protected category between two usable ones. The combo box must leave it out, hence a
  // count of 2 from a list of 3.
  const QStringList both = {"Rock", "Recently Used", "Soft"};
  // A category found in the list selects Existing; in the other cases New is selected with a
  // proposed name. The match respects letter case, so "rock" does not find "Rock" and is proposed
  // as new. The protected or an empty category gives way to "My Presets". Existing is disabled
  // when the given list is empty, but not when the list holds just the protected name, although
  // the combo box is empty then too.
  const Case cases[] = {
      {"recently used category", "Recently Used", both, true, "My Presets", true, 2},
      {"no category", "", both, true, "My Presets", true, 2},
      {"other letter case", "rock", both, true, "rock", true, 2},
      {"found", "Soft", both, false, "Soft", true, 2},
      {"empty list", "Rock", {}, true, "Rock", false, 0},
      {"empty list, no category", "", {}, true, "My Presets", false, 0},
      {"only the protected one", "Recently Used", {"Recently Used"}, true, "My Presets", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto dialog = Make(c.category, c.categories);
    EXPECT_EQ(dialog->windowTitle(), "Preset Properties");
    EXPECT_EQ(dialog->NewSelected(), c.newSelected);
    EXPECT_EQ(dialog->ExistingSelected(), !c.newSelected);
    EXPECT_EQ(dialog->Category(), c.proposed);
    auto* existing = Child<QRadioButton>(*dialog, "existingButton");
    auto* combo = Child<QComboBox>(*dialog, "categoryCombo");
    auto* newEdit = Child<QLineEdit>(*dialog, "newCategoryEdit");
    EXPECT_EQ(existing->isEnabled(), c.existingEnabled);
    EXPECT_EQ(combo->count(), c.comboCount);
    EXPECT_EQ(combo->findText("Recently Used"), -1);
    // The field of the selected choice is the usable one.
    EXPECT_EQ(combo->isEnabled(), !c.newSelected && c.existingEnabled);
    EXPECT_EQ(newEdit->isEnabled(), c.newSelected);
  }
}

TEST_F(EditSettingsDialogTest, OkRefusesEmptyAndProtectedAnswersAndKeepsTheFields) {
  struct Case {
    const char* label;
    QString category;
    QStringList categories;
    std::function<void(EditSettingsDlg&)> edit;
    QString refusal;  // empty: accepted
    QString name;
    QString chosen;
  };
  // Both helpers return a function to be run later on the dialog. The inner lambdas capture by
  // value, because the helper's own arguments are gone by the time the case is run.
  auto setText = [](const char* field, QString text) {
    return [field, text](EditSettingsDlg& d) {
      d.findChild<QLineEdit*>(QLatin1String(field))->setText(text);
    };
  };
  auto choose = [](const char* button) {
    return [button](EditSettingsDlg& d) {
      d.findChild<QRadioButton*>(QLatin1String(button))->setChecked(true);
    };
  };
  const QStringList list = {"Rock", "Soft"};
  // Only a truly empty name is refused: three blanks pass and come back unchanged. The protected
  // name is refused in any letter case, and also when it merely stands in the new-category field
  // while Existing is chosen. With Existing chosen and an empty combo box, OK passes and the
  // category is empty.
  const Case cases[] = {
      {"empty name", "Rock", list, setText("nameEdit", ""), "The Name cannot be empty", "", "Rock"},
      {"blank name", "Rock", list, setText("nameEdit", "   "), "", "   ", "Rock"},
      {"empty new category", "", list, setText("newCategoryEdit", ""),
       "The Category name cannot be empty", "Warm", ""},
      {"protected, lower case", "", list, setText("newCategoryEdit", "recently used"),
       kProtectedRefusal, "Warm", "recently used"},
      {"protected, upper case", "", list, setText("newCategoryEdit", "RECENTLY USED"),
       kProtectedRefusal, "Warm", "RECENTLY USED"},
      {"protected left in the field under Existing", "", list,
       [&](EditSettingsDlg& d) {
         setText("newCategoryEdit", "Recently Used")(d);
         choose("existingButton")(d);
       },
       kProtectedRefusal, "Warm", "Rock"},
      {"only the protected one, Existing chosen", "Recently Used", {"Recently Used"},
       choose("existingButton"), "", "Warm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The prompts collect calls over all cases, so each case compares with the count at its own
    // start.
    const int before = prompts.Calls().size();
    auto dialog = Make(c.category, c.categories);
    c.edit(*dialog);
    const int result = ScriptedEditSettingsRunner::PressOk(*dialog);
    // A refused OK leaves the dialog unaccepted, which reads as Rejected here. The fields are then
    // read from the same dialog to show that the refusal changed nothing in them.
    EXPECT_EQ(result, c.refusal.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dialog->Name(), c.name);
    EXPECT_EQ(dialog->Category(), c.chosen);
    if (c.refusal.isEmpty()) {
      EXPECT_EQ(prompts.Calls().size(), before);
      continue;
    }
    ASSERT_EQ(prompts.Calls().size(), before + 1);
    const MessageRequest& shown = prompts.Calls().last().message;
    EXPECT_EQ(shown.text, c.refusal);
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.title, BaseGraphicsApplication::ProductName());
    EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(shown.textFormat, Qt::PlainText);
  }
}

TEST_F(EditSettingsDialogTest, DescriptionIsTrimmedAndTheNameIsNot) {
  auto dialog = Make("", {}, QStringLiteral("  Warm "));
  // Blanks, tabs and line breaks go at both ends, while the break between the two words stays.
  Child<QTextEdit>(*dialog, "descriptionEdit")->setPlainText("\n  two\nlines \t\n");
  EXPECT_EQ(dialog->Name(), "  Warm ");
  EXPECT_EQ(dialog->Description(), "two\nlines");
}

TEST_F(EditSettingsDialogTest, OptionRowLoadsAndStoresAutoRotate) {
  const int other = FourCC("SEus");
  // The map as it was before storing. Its second entry stands for parameters that are not the
  // dialog's business and must come through with the value 7.
  ParameterMap given{{kAutoRotate, false}, {other, 7}};
  {
    SCOPED_TRACE("without the option row");
    auto dialog = Make("", {});
    EXPECT_EQ(dialog->findChild<QObject*>("autoRotateCheck"), nullptr);
    // Without the row, even a loaded true with force set has no effect: StoreOptions leaves the
    // false in the map alone.
    dialog->LoadOptions(ParameterMap{{kAutoRotate, true}}, true);
    ParameterMap map = given;
    dialog->StoreOptions(map);
    EXPECT_EQ(map, given);
  }
  struct Case {
    const char* label;
    ParameterMap loaded;
    bool force;
    bool ticked;
  };
  // force ticks the box whatever was loaded. Without it a missing entry counts as false.
  const Case cases[] = {
      {"true", {{kAutoRotate, true}}, false, true},
      {"false", {{kAutoRotate, false}}, false, false},
      {"missing", {}, false, false},
      {"forced over false", {{kAutoRotate, false}}, true, true},
      {"forced over missing", {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto dialog = Make("", {}, "Warm", true);
    dialog->LoadOptions(c.loaded, c.force);
    // Starts from a map holding false, so in the ticked cases StoreOptions must have replaced the
    // value.
    ParameterMap map = given;
    dialog->StoreOptions(map);
    EXPECT_EQ(map.value(other), 7);
    ASSERT_TRUE(map.contains(kAutoRotate));
    // The type is checked too, since an int 1 would also convert to true in the next line.
    EXPECT_EQ(map.value(kAutoRotate).type(), QVariant::Bool);
    EXPECT_EQ(map.value(kAutoRotate).toBool(), c.ticked);
  }
}

TEST_F(EditSettingsDialogTest, FirstShowCentresOnTheActiveWindowOneDialogHeightDown) {
  QWidget window;
  // The odd width makes the centre exact: QRect's right edge is 120 + 701 - 1 = 820, and (120 +
  // 820) / 2 = 470 without rounding.
  window.setGeometry(120, 60, 701, 500);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_EQ(QApplication::activeWindow(), &window);

  EditSettingsDlg dialog(&window, "Warm", "", {}, "", true, false);
  dialog.show();
  const QRect frame = window.geometry();
  // The dialog's middle goes to x = 470, and its top lies one dialog height below the window's top
  // at 60.
  const QPoint expected((frame.left() + frame.right()) / 2 - dialog.width() / 2,
                        frame.top() + dialog.height());
  EXPECT_EQ(dialog.pos(), expected);

  // Shown again after the window moved: the first placement is kept.
  dialog.hide();
  window.move(300, 200);
  QApplication::setActiveWindow(&window);
  dialog.show();
  EXPECT_EQ(dialog.pos(), expected);
}

TEST_F(EditSettingsDialogTest, NameIsSelectedAndChoosingNewMovesTheFocusThere) {
  EditSettingsDlg dialog(nullptr, "Warm", "Soft", {"Soft"}, "", true, false);
  auto* nameEdit = Child<QLineEdit>(dialog, "nameEdit");
  EXPECT_EQ(nameEdit->selectedText(), "Warm");
  dialog.show();
  // The focus goes to the name field, which is where typing replaces the selected name.
  dialog.grabFocus();
  EXPECT_EQ(QApplication::activeWindow(), &dialog);
  EXPECT_EQ(QApplication::focusWidget(), nameEdit);
  Child<QRadioButton>(dialog, "newButton")->setChecked(true);
  EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(dialog, "newCategoryEdit"));
  // Going back to Existing is followed by another grabFocus(), which has to return the focus from
  // the new-category field to the name.
  Child<QRadioButton>(dialog, "existingButton")->setChecked(true);
  dialog.grabFocus();
  EXPECT_EQ(QApplication::focusWidget(), nameEdit);
}

TEST_F(EditSettingsDialogTest, FileQuestionsOnMissingPathsAskNothing) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("none.xml");
  // With no file at the path there is nothing to replace or delete, so both functions answer true,
  // meaning that the caller may go on.
  EXPECT_TRUE(EditSettingsDlg::ConfirmOverwrite(nullptr, missing, "None"));
  EXPECT_TRUE(EditSettingsDlg::RemoveFile(nullptr, missing));
  EXPECT_TRUE(prompts.Calls().isEmpty());
}

TEST_F(EditSettingsDialogTest, ReplaceQuestionIsPlainYesNoDefaultYes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("a.xml");
  // An empty file is enough, since the question depends on the path existing and not on the
  // content.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Scripted answers are used up in order: No goes to the first call, which answers false, and Yes
  // to the second, which answers true.
  prompts.AnswerMessage(QMessageBox::No);
  prompts.AnswerMessage(QMessageBox::Yes);
  // The name looks like markup on purpose. With Qt::PlainText the message box shows the tags as
  // typed instead of turning the name bold.
  EXPECT_FALSE(EditSettingsDlg::ConfirmOverwrite(nullptr, path, "<b>A</b>"));
  EXPECT_TRUE(EditSettingsDlg::ConfirmOverwrite(nullptr, path, "<b>A</b>"));
  ASSERT_EQ(prompts.Calls().size(), 2);
  const MessageRequest& asked = prompts.Calls().first().message;
  EXPECT_EQ(asked.text,
            " '<b>A</b>' already exists. Would you like to replace it? This operation cannot be "
            "undone");
  EXPECT_EQ(asked.icon, QMessageBox::NoIcon);
  EXPECT_EQ(asked.title, BaseGraphicsApplication::ProductName());
  EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(asked.defaultButton, QMessageBox::Yes);
  EXPECT_EQ(asked.textFormat, Qt::PlainText);
  // Even after a Yes the file is still there: ConfirmOverwrite asks and leaves the replacing to
  // its caller.
  EXPECT_TRUE(QFile::exists(path));
}

// Runs body in a child process, as an unprivileged user when the tests run
// as root (root deletes from any folder); answers what it printed.
QString InChild(const std::function<QString()>& body) {
  // The first function gives up root in the child before body runs, so the parent keeps its own
  // rights and can clean up afterwards.
  return InChildProcess(DropRootToUnprivilegedUser, body);
}

TEST_F(EditSettingsDialogTest, UndeletableFileIsReportedAndAnswersFalse) {
  QTemporaryDir dir;
  // The child must see the file: only its folder is locked.
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = dir.filePath("locked");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/a.xml";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Deleting a file takes write permission on its folder, not on the file. 0555 withdraws that
  // from everybody but root, so the file itself needs no change.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
  // The child's copy of the scripted prompts records the message.
  const QString report = InChild([&] {
    const bool removed = EditSettingsDlg::RemoveFile(nullptr, path);
    // Any count but one is returned as text such as "calls 0", which fails the comparison below
    // and shows the reason in its message.
    if (prompts.Calls().size() != 1) return QStringLiteral("calls %1").arg(prompts.Calls().size());
    const MessageRequest& shown = prompts.Calls().first().message;
    // Fields in order: removed, icon, title matches, buttons, text format, text. The message is
    // filled in last because arg() replaces the lowest marker left, so a percent sign with a digit
    // in the path cannot be taken for one of the others.
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(removed)
        .arg(int(shown.icon))
        .arg(shown.title == BaseGraphicsApplication::ProductName())
        .arg(int(shown.buttons))
        .arg(int(shown.textFormat))
        .arg(shown.text);
  });
  ::chmod(QFile::encodeName(folder).constData(), 0755);
  const QString text =
      QStringLiteral("The file '%1' could not be deleted.\n Please make sure it is writable and "
                     "that is not opened by another process.")
          .arg(path);
  // The leading 0 is RemoveFile's false and the 1 is the matching title; the other numbers are the
  // enum values the child should have seen.
  EXPECT_EQ(report.toStdString(), QStringLiteral("0|%1|1|%2|%3|%4")
                                      .arg(int(QMessageBox::Critical))
                                      .arg(int(QMessageBox::Ok))
                                      .arg(int(Qt::PlainText))
                                      .arg(text)
                                      .toStdString());
  EXPECT_TRUE(QFile::exists(path));
}

TEST_F(EditSettingsDialogTest, AnswersTheCataloguesDetailsQuestion) {
  // Makes the catalogue's details question use this dialog until the matching uninstall call
  // below. The runner then answers the dialog in place of a user.
  InstallEditSettingsForPresetStore();
  ScriptedEditSettingsRunner runner;
  // The script for the first run: it changes each field away from what was proposed, so the answer
  // must come from the widgets and not from the request.
  runner.Then([](EditSettingsDlg& d) {
    d.findChild<QLineEdit*>("nameEdit")->setText("Cool ");
    d.findChild<QRadioButton*>("existingButton")->setChecked(true);
    d.findChild<QComboBox*>("categoryCombo")->setCurrentText("Soft");
    d.findChild<QTextEdit*>("descriptionEdit")->setPlainText(" blue ");
    return ScriptedEditSettingsRunner::PressOk(d);
  });
  // The script for the second run, used by the next Run() call below, which therefore answers
  // false.
  runner.Cancel();

  SettingDetailsRequest request;
  request.name = "Warm";
  request.category = "Recently Used";
  request.categories = QStringList{"Rock", "Soft"};
  request.description = "red";
  request.title = "Export Preset";
  ParameterMap parameters{{kAutoRotate, true}};
  SettingDetailsAnswer answer;
  ASSERT_TRUE(CurrentSettingDetailsDialog().Run(request, parameters, &answer));
  ASSERT_EQ(runner.Proposals().size(), 1);
  const auto& proposed = runner.Proposals().first();
  EXPECT_EQ(proposed.title, "Export Preset");
  EXPECT_EQ(proposed.name, "Warm");
  // The request's category is the protected one, so the dialog proposes a new "My Presets" in its
  // place before the script makes its choice.
  EXPECT_EQ(proposed.category, "My Presets");
  EXPECT_TRUE(proposed.newSelected);
  EXPECT_EQ(answer.choice, SettingDetailsAnswer::Category::kExisting);
  EXPECT_EQ(answer.existingCategory, "Soft");
  // The name keeps its trailing blank while the description " blue " comes back trimmed, as in the
  // dialog's own accessors.
  EXPECT_EQ(answer.name, "Cool ");
  EXPECT_EQ(answer.description, "blue");
  // No option row for the catalogue: its parameters stay as they were.
  EXPECT_EQ(parameters, (ParameterMap{{kAutoRotate, true}}));

  EXPECT_FALSE(CurrentSettingDetailsDialog().Run(request, parameters, &answer));
  // From here on the question no longer reaches the dialog: Run() answers false, and the count of
  // proposals stays at the 2 from the accepted and the cancelled run.
  UninstallEditSettingsForPresetStore();
  EXPECT_FALSE(CurrentSettingDetailsDialog().Run(request, parameters, &answer));
  EXPECT_EQ(runner.Proposals().size(), 2);
}

}  // namespace
