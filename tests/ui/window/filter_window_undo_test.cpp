// Undo and redo: one list of whole parameter maps per window, applied
// through the filter's setting-loading road.
#include <gtest/gtest.h>

#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/four_char_code.h"
#include "probe_control.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

using Code::PTco;
using Code::SEca;
using Code::SEmo;
using Code::SEna;
using Code::SEus;

// Counts the beeps instead of sounding them and records the title steps.
class UndoWindow : public TestFilterWindow {
 public:
  void Beep() override { ++beeps; }
  void UpdateWindowTitle() override {
    titles << (GetBoolParameter(GeneralFilter::Instance()->CurrentParameters(), SEmo)
                   ? QStringLiteral("modified")
                   : QStringLiteral("unmodified"));
  }

  int beeps = 0;
  QStringList titles;
};

class FilterWindowUndoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    const Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, 8, 8));
    host_.AddImage(pixels);
    host_.AddImage(pixels);
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    window_ = std::make_unique<UndoWindow>();
    control_ = new ProbeControl("coverage", {PTco}, &shown_);
    control_->setParent(window_.get());
    window_->RegisterControl(control_, false);
  }
  void TearDown() override {
    window_.reset();
    DestroyGeneralFilter(general_);
  }

  ParameterMap& Current() { return GeneralFilter::Instance()->CurrentParameters(); }
  int Coverage() { return GetIntParameter(Current(), PTco); }
  int Counter(const QString& name) const { return UsageCounters().value(name); }
  // An edit as a control makes it: the value, then the end of the edit.
  void Edit(int coverage) {
    control_->Report(coverage);
    control_->FinishEdit();
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<UndoWindow> window_;
  ProbeControl* control_ = nullptr;
  QStringList shown_;
};

TEST_F(FilterWindowUndoTest, BeepsBeforeTheFirstStep) {
  const int undos = Counter("UnDo");
  const int redos = Counter("ReDo");
  window_->Undo();
  window_->Redo();
  EXPECT_EQ(window_->beeps, 2);
  EXPECT_EQ(Counter("UnDo"), undos);
  EXPECT_EQ(Counter("ReDo"), redos);
  EXPECT_EQ(window_->undoPosition, -1);
}

TEST_F(FilterWindowUndoTest, StepsMoveBackAndForthAndANewEditDropsTheUndone) {
  const int undos = Counter("UnDo");
  const int redos = Counter("ReDo");
  Current()[PTco] = 1;  // A
  window_->AddStepToUndoStack();
  Edit(2);  // B
  Edit(3);  // C

  // The values each call leaves, 0 for a beep.
  struct Move {
    bool undo;
    int coverage;
  };
  const Move moves[] = {{true, 2}, {true, 1}, {true, 0}, {false, 2}};
  for (const Move& m : moves) {
    const int beeps = window_->beeps;
    m.undo ? window_->Undo() : window_->Redo();
    if (m.coverage == 0) {
      EXPECT_EQ(window_->beeps, beeps + 1);
      EXPECT_EQ(Coverage(), 1);
    } else {
      EXPECT_EQ(window_->beeps, beeps);
      EXPECT_EQ(Coverage(), m.coverage);
    }
  }
  EXPECT_EQ(Counter("UnDo"), undos + 2);
  EXPECT_EQ(Counter("ReDo"), redos + 1);

  Edit(4);  // D replaces C
  ASSERT_EQ(window_->undoSteps.size(), 3);
  EXPECT_EQ(window_->undoPosition, 0);
  QVector<int> list;
  for (const ParameterMap& step : window_->undoSteps) list << GetIntParameter(step, PTco);
  EXPECT_EQ(list, QVector<int>({1, 2, 4}));
  window_->Redo();
  EXPECT_EQ(window_->beeps, 2);
}

TEST_F(FilterWindowUndoTest, AnEqualStepIsNotRecorded) {
  Edit(5);
  ASSERT_EQ(window_->undoSteps.size(), 1);
  FilterWindow::countNextParameterChange = false;
  window_->AddStepToUndoStack();
  EXPECT_EQ(window_->undoSteps.size(), 1);
  EXPECT_FALSE(FilterWindow::countNextParameterChange);
  // A copy of the same values counts as equal too.
  Current()[PTco] = QVariant(5);
  window_->AddStepToUndoStack();
  EXPECT_EQ(window_->undoSteps.size(), 1);
  EXPECT_FALSE(FilterWindow::countNextParameterChange);
  // A changed value is a step and re-arms the counting.
  Current()[PTco] = 6;
  window_->AddStepToUndoStack();
  EXPECT_EQ(window_->undoSteps.size(), 2);
  EXPECT_TRUE(FilterWindow::countNextParameterChange);
}

TEST_F(FilterWindowUndoTest, StepsRestoreTheModifiedFlagAndTheBrowserSelection) {
  Current()[SEca] = "Sketch";
  Current()[SEna] = "Soft Pencil";
  Current()[SEus] = true;
  Current()[SEmo] = false;
  window_->AddStepToUndoStack();  // the preset as loaded
  Edit(9);                        // modified
  window_->browserFake.Clear();
  window_->titles.clear();

  window_->Undo();
  EXPECT_FALSE(GetBoolParameter(Current(), SEmo));
  EXPECT_EQ(window_->browserFake.calls,
            QStringList({"SelectSettingByName(Sketch|Soft Pencil|true)"}));
  EXPECT_EQ(window_->titles.last(), QStringLiteral("unmodified"));

  window_->browserFake.Clear();
  window_->Redo();
  EXPECT_TRUE(GetBoolParameter(Current(), SEmo));
  EXPECT_EQ(window_->browserFake.calls,
            QStringList({"SelectSettingByName(Sketch|Soft Pencil|true)", "ClearSelection"}));
  EXPECT_EQ(window_->titles.last(), QStringLiteral("modified"));
}

TEST_F(FilterWindowUndoTest, ApplyingAStepIgnoresTheControlsAnswers) {
  Current()[PTco] = 1;
  window_->AddStepToUndoStack();
  Edit(2);
  // While shown a step, the control reports and finishes an edit, as a
  // control that re-commits its value would.
  QVector<bool> inProgress;
  control_->onShown = [this, &inProgress] {
    inProgress << window_->undoRedoInProgress;
    control_->FinishEdit();
  };
  window_->Undo();
  window_->Redo();
  EXPECT_EQ(inProgress, QVector<bool>({true, true}));
  EXPECT_FALSE(window_->undoRedoInProgress);
  EXPECT_EQ(window_->undoSteps.size(), 2);
  EXPECT_EQ(window_->undoPosition, 0);
}

TEST_F(FilterWindowUndoTest, AfterAnImageSwitchUndoAppliesToTheNewImage) {
  const int first = host_.GetCurrentImageID();
  Current()[PTco] = 1;
  window_->AddStepToUndoStack();
  Edit(2);
  const ParameterMap firstStored = host_.GetImageParameters(first);

  // The switch keeps the list: it belongs to the window.
  ASSERT_TRUE(host_.SelectImage(first + 1, false));
  ParameterMap second = Current();
  second[PTco] = 7;
  general_->LoadSetting(second);
  window_->Undo();
  EXPECT_EQ(Coverage(), 1);
  control_->Report(3);
  EXPECT_EQ(GetIntParameter(host_.GetImageParameters(first + 1), PTco), 3);
  EXPECT_TRUE(ParameterMapsEqual(host_.GetImageParameters(first), firstStored));
}

}  // namespace
