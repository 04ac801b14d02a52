#include "ui/controls/slider_edit_box.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>
#include <QtTest/QTest>
#include <memory>
#include <vector>

#include "widgets/widget_test_app.h"

namespace {

// A widget above the box that notes every key press reaching it. It leaves
// the press unaccepted, so the press travels on up as it would in a window.
class KeyListener : public QWidget {
 public:
  KeyListener(const QString& name, QStringList* heard, QWidget* parent = nullptr)
      : QWidget(parent), name_(name), heard_(heard) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    event->ignore();
    // QTest presses the modifier keys on their own first.
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return;
    *heard_ << name_ + " " + QKeySequence(int(event->modifiers()) | event->key()).toString();
  }

 private:
  QString name_;
  QStringList* heard_;
};

// Where the box sits: in a control inside a window, as a dialog's direct
// child, or alone as its own window.
enum class Placement { kInControl, kDialogChild, kAlone };

enum class Act { kType, kClick, kPress, kRelease, kLeave };

struct Step {
  Act act;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* text;
  std::vector<const char*> heard;  // what the step makes the box and the window report
};

Step Type(const char* text, std::vector<const char*> heard = {}) {
  return {Act::kType, Qt::Key_unknown, Qt::NoModifier, text, heard};
}
Step Click(Qt::Key key, Qt::KeyboardModifiers modifiers, std::vector<const char*> heard) {
  return {Act::kClick, key, modifiers, "", heard};
}
Step Press(Qt::Key key, Qt::KeyboardModifiers modifiers, std::vector<const char*> heard) {
  return {Act::kPress, key, modifiers, "", heard};
}
Step Release(Qt::Key key, Qt::KeyboardModifiers modifiers, std::vector<const char*> heard) {
  return {Act::kRelease, key, modifiers, "", heard};
}
Step Leave(std::vector<const char*> heard) { return {Act::kLeave, Qt::Key_unknown, Qt::NoModifier, "", heard}; }

struct EditCase {
  const char* name;
  bool real;         // real mode (a 0..100 DoubleMaxValidator), else SetIntRange (0, 100)
  double committed;  // the value set before the box takes focus
  Placement placement;
  std::vector<Step> steps;
  const char* text;     // shown at the end
  double value;         // committed at the end
};

// Keeps the generated test names free of the case's bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class SliderEditBoxTest : public ::testing::TestWithParam<EditCase> {
 protected:
  void SetUp() override {
    WidgetTestApp();
    const EditCase& c = GetParam();
    QWidget* holder = nullptr;
    if (c.placement != Placement::kAlone) {
      window_ = std::make_unique<KeyListener>("window", &heard_);
      holder = window_.get();
      elsewhere_ = new QLineEdit(window_.get());
      elsewhere_->move(0, 40);
    }
    if (c.placement == Placement::kInControl) holder = new KeyListener("holder", &heard_, window_.get());
    box_ = new SliderEditBox(holder);
    if (!holder) alone_.reset(box_);
    if (c.real) {
      box_->SetInteger(false);
      box_->setValidator(new DoubleMaxValidator(0, 100, 2, box_));
      box_->SetRealValue(c.committed);
    } else {
      box_->SetIntRange(0, 100);
      box_->SetIntValue(int(c.committed));
    }
    QObject::connect(box_, QOverload<int>::of(&SliderEditBox::valueChanged),
                     [this](int v) { heard_ << QString("int %1").arg(v); });
    QObject::connect(box_, QOverload<double>::of(&SliderEditBox::valueChanged),
                     [this](double x) { heard_ << QString("real %1").arg(x); });
    QObject::connect(box_, &QLineEdit::editingFinished, [this] { heard_ << "finished"; });

    QWidget* top = box_->window();
    top->show();
    QApplication::setActiveWindow(top);
    box_->setFocus();
    heard_.clear();
  }

  void Run(const Step& step) {
    switch (step.act) {
      case Act::kType:
        QTest::keyClicks(box_, step.text);
        break;
      case Act::kClick:
        QTest::keyClick(box_, step.key, step.modifiers);
        break;
      case Act::kPress:
        QTest::keyPress(box_, step.key, step.modifiers);
        break;
      case Act::kRelease:
        QTest::keyRelease(box_, step.key, step.modifiers);
        break;
      case Act::kLeave:
        if (elsewhere_) {
          elsewhere_->setFocus();
        } else {
          box_->clearFocus();
        }
        break;
    }
  }

  QStringList heard_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<QWidget> alone_;
  QLineEdit* elsewhere_ = nullptr;
  SliderEditBox* box_ = nullptr;
};

TEST_P(SliderEditBoxTest, ReportsWhatTheUserCommits) {
  const EditCase& c = GetParam();
  for (size_t i = 0; i < c.steps.size(); ++i) {
    Run(c.steps[i]);
    QStringList expected;
    for (const char* h : c.steps[i].heard) expected << h;
    EXPECT_EQ(heard_.join(", ").toStdString(), expected.join(", ").toStdString()) << "step " << i;
    heard_.clear();
  }
  EXPECT_EQ(box_->text(), QString(c.text));
  if (c.real) {
    EXPECT_DOUBLE_EQ(box_->RealValue(), c.value);
  } else {
    EXPECT_EQ(box_->IntValue(), int(c.value));
  }
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Placement kInControl = Placement::kInControl;

INSTANTIATE_TEST_SUITE_P(
    Cases, SliderEditBoxTest,
    ::testing::Values(
        // An empty text is never taken: the committed value comes back and is reported.
        EditCase{"ClearedTextRestoresTheCommittedValue", false, 40, kInControl,
                 {Click(Qt::Key_Backspace, kNone, {}), Leave({"int 40", "finished"})}, "40", 40},
        EditCase{"RetypingTheCommittedValueReportsNothing", false, 40, kInControl,
                 {Type("40"), Leave({"finished"})}, "40", 40},
        // 12.345 shows two decimals; the shown value differs by less than 0.01.
        EditCase{"RealWithinAHundredthReportsNothing", true, 12.345, kInControl,
                 {Leave({"finished"})}, "12.35", 12.35},
        EditCase{"RealBeyondAHundredthReports", true, 12.345, kInControl,
                 {Type("12.36"), Leave({"real 12.36", "finished"})}, "12.36", 12.36},
        // Shift makes the arrow step 10; 105 is clamped to the top.
        EditCase{"ShiftUpClampsAndFinishesOnRelease", false, 95, kInControl,
                 {Press(Qt::Key_Up, kShift, {"int 100"}), Release(Qt::Key_Up, kShift, {"finished"})}, "100",
                 95},
        EditCase{"ShiftPageDownStepsTenNotAHundred", false, 50, kInControl,
                 {Click(Qt::Key_PageDown, kShift, {"int 40", "finished"})}, "40", 50},
        // Steps leave the committed value at 40, so leaving reports 43 once more.
        EditCase{"StepsReportEachAndLeavingReportsTheLastAgain", false, 40, kInControl,
                 {Press(Qt::Key_Up, kNone, {"int 41"}), Press(Qt::Key_Up, kNone, {"int 42"}),
                  Press(Qt::Key_Up, kNone, {"int 43"}), Leave({"int 43", "finished"})},
                 "43", 43},
        EditCase{"LeadingZerosAreNormalised", false, 40, kInControl, {Type("007"), Leave({"int 7", "finished"})},
                 "7", 7},
        // Undo belongs to the window: Z with or without Control skips the box
        // and its holder; a plain Y is the box's own (and refused as a digit).
        EditCase{"UndoKeysGoToTheWindow", false, 40, kInControl,
                 {Type("5"), Click(Qt::Key_Z, kCtrl, {"window Ctrl+Z"}), Click(Qt::Key_Z, kNone, {"window Z"}),
                  Click(Qt::Key_Y, kNone, {})},
                 "5", 40},
        // Return is not a commit; the unaccepted press travels up.
        EditCase{"ReturnCommitsNothing", false, 40, kInControl,
                 {Type("55"), Click(Qt::Key_Return, kNone, {"finished", "holder Return", "window Return"}),
                  Leave({"int 55", "finished"})},
                 "55", 55},
        // The third digit of 150 would pass the top of 100.
        EditCase{"RealRefusesDigitsAboveTheTop", true, 40, kInControl,
                 {Type("150"), Leave({"real 15", "finished"})}, "15.00", 15},
        // A box whose holder is the window itself sends the key to the window.
        EditCase{"DialogChildPassesKeysToItsWindow", false, 40, Placement::kDialogChild,
                 {Click(Qt::Key_Z, kCtrl, {"window Ctrl+Z"})}, "40", 40},
        // With no ancestor at all the box keeps the key: Control+Z undoes the typing.
        EditCase{"LoneBoxHandlesTheKeysItself", false, 40, Placement::kAlone,
                 {Type("5"), Click(Qt::Key_Z, kCtrl, {})}, "40", 40}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(DoubleMaxValidatorTest, RefusesAboveTheTopAndReadsTheCLocale) {
  DoubleMaxValidator validator(-10, 100, 2);
  struct {
    QString text;
    QValidator::State state;
  } cases[] = {
      {"100", QValidator::Acceptable},   {"100.01", QValidator::Invalid}, {"150", QValidator::Invalid},
      {"-20", QValidator::Intermediate}, {"12.5", QValidator::Acceptable}, {"12,5", QValidator::Invalid},
      {"1e1", QValidator::Invalid},
  };
  for (auto& c : cases) {
    int pos = 0;
    EXPECT_EQ(validator.validate(c.text, pos), c.state) << c.text.toStdString();
  }
}

}  // namespace
