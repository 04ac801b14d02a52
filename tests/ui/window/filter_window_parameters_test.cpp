// The road of a parameter change through the window, the registration of
// controls and the panels they go into, and the redraw clock on the test
// clock with the 10 ms tick called by hand.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QDateTime>
#include <QGroupBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "probe_control.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/controls/roll_up_control.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

using Code::COsb;
using Code::PTco;
using Code::SEmo;

// Records the steps the road hands on to the parts other files own.
class RoadWindow : public TestFilterWindow {
 public:
  using TestFilterWindow::TestFilterWindow;

  // "title(modified)" or "title(unmodified)": the title follows SEmo.
  void UpdateWindowTitle() override {
    // The flag is read at the moment of the call, so the recorded step also proves that SEmo was
    // updated before the title was refreshed.
    steps << (GetBoolParameter(GeneralFilter::Instance()->CurrentParameters(), SEmo)
                  ? QStringLiteral("title(modified)")
                  : QStringLiteral("title(unmodified)"));
  }
  void CopySettingsToSelection(const ParameterMap& source) override {
    (void)source;
    steps << QStringLiteral("selection");
  }
  int LayoutStyle() override { return layoutStyle; }

  // Selects the kind of panel AddControlPanel makes: the tests get a roll-up with 2, a scroll page
  // in the pane's box with 1 and a scroll page in a tab with 0.
  int layoutStyle = 2;
  QStringList steps;
};

class FilterWindowParametersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    const Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, 8, 8));
    // The host needs a current image, as the road also writes the parameters to it and the tests
    // read them back from there.
    host_.AddImage(pixels);
    host_.AddImage(pixels);
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    window_ = std::make_unique<RoadWindow>();
    // Connected to this window object only. A test that replaces window_ records no passes from
    // the new one.
    RecordSignal(FilterStep1, "step1");
    RecordSignal(FilterStep2, "step2");
    RecordSignal(RerunSoon, "abort");
  }
  void TearDown() override {
    // The window owns the probes, which hold a pointer to shown_, and its signals write to
    // passes_. Destroying it here ends both uses before the lists go, as they are declared after
    // window_ and would be destroyed first.
    window_.reset();
    DestroyGeneralFilter(general_);
  }

  enum Signal { FilterStep1, FilterStep2, RerunSoon };
  void RecordSignal(Signal signal, const char* name) {
    const QString text = QString::fromLatin1(name);
    // The text is captured by value because the lambda outlives this call.
    auto record = [this, text] { passes_ << text; };
    switch (signal) {
      case FilterStep1:
        QObject::connect(window_.get(), &FilterWindow::FilterStep1, record);
        break;
      case FilterStep2:
        QObject::connect(window_.get(), &FilterWindow::FilterStep2, record);
        break;
      case RerunSoon:
        QObject::connect(window_.get(), &FilterWindow::rerunFilterComingSoon, record);
        break;
    }
  }

  // A reference into the live filter, so writing through it changes a parameter without the
  // window's road: no signal, no counter, no title.
  ParameterMap& Current() { return GeneralFilter::Instance()->CurrentParameters(); }
  int Counter(const QString& name) const { return UsageCounters().value(name); }
  // The usage key of one parameter: the fixed prefix followed by the name the parameter table
  // gives for the key.
  static QString NamedCounter(int key) {
    return "ParamModified:" + FilterParameterTable::Instance().ParameterName(key);
  }
  // The timer is the real 10 ms QTimer; its slot stands in for a tick.
  void Tick() { window_->RedrawTimerTimeout(); }
  // The probe becomes a child of the window, which deletes it, and is then registered under each
  // of its keys. All probes write "name=value" to the same shown_, so its order is the order in
  // which they were told.
  ProbeControl* AddProbe(const QString& name, QVector<int> keys, bool onlyControlOfKey = false) {
    auto* control = new ProbeControl(name, std::move(keys), &shown_);
    control->setParent(window_.get());
    window_->RegisterControl(control, onlyControlOfKey);
    return control;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<RoadWindow> window_;
  QStringList passes_;
  QStringList shown_;
};

// ---- Redraw clock -------------------------------------------------------

TEST_F(FilterWindowParametersTest, GeometryChangeAbortsOnlyOnceTheClockIsOlderThanTenMs) {
  struct Case {
    int afterMs;
    bool aborts;
  };
  // Strictly more than 10 ms.
  for (const Case& c : {Case{5, false}, Case{10, false}, Case{11, true}}) {
    SCOPED_TRACE(c.afterMs);
    // Restarts the clock, so the age seen by the second change is exactly afterMs. This call may
    // itself abort, which is why the list is cleared after it.
    window_->TriggerRedraw(RedrawGeometryChanged);
    passes_.clear();
    clock_.Advance(c.afterMs);
    window_->TriggerRedraw(RedrawGeometryChanged);
    EXPECT_EQ(passes_.contains("abort"), c.aborts);
  }
}

TEST_F(FilterWindowParametersTest, PassesComeOnTheFirstTickPastTheirDelays) {
  struct Case {
    int fullDelay;  // of the plain window and of the effect window
    QDateTime localStart;
  };
  const QDate day(2024, 3, 1);
  const Case cases[] = {
      {500, QDateTime(day, QTime(12, 0))},
      {300, QDateTime(day, QTime(12, 0))},
      // Local time wraps to 00:00 mid-way; the delays do not.
      {500, QDateTime(day, QTime(23, 59, 59, 900))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localStart.toString(Qt::ISODateWithMs).toStdString());
    const int fullDelay = c.fullDelay;
    // Each case runs on a clock of its own with its own local start time. The redraw clock has to
    // be restarted after this line, so that its elapsed time counts from here.
    TestClock clock(c.localStart);
    window_->fullPassDelay = fullDelay;
    window_->TriggerRedraw(RedrawGeometryChanged);
    passes_.clear();
    QStringList timed;
    // The label is ms + 2 because ms starts at 1 and 3 ms have passed by the first tick. The loop
    // runs on to 702 ms, so a pass given twice would show as an extra entry.
    for (int ms = 1; ms <= 700; ms += 3) {
      clock.Advance(3);
      Tick();
      for (const QString& pass : passes_) timed << QStringLiteral("%1@%2").arg(pass).arg(ms + 2);
      // Emptied after every tick, so each pass is labelled with the tick that gave it.
      passes_.clear();
    }
    // Ticks every 3 ms: 3, 6, 9, 12, ...; the first at or past each delay.
    const int fullAt = (fullDelay + 2) / 3 * 3;
    // A full delay of 500 gives 502 / 3 * 3 = 501, and 300 gives 300. In the last case midnight
    // comes after 100 ms, between the quick pass at 12 and the full one at 501.
    EXPECT_EQ(timed, QStringList({"step1@12", QStringLiteral("step2@%1").arg(fullAt)}));
  }
}

TEST_F(FilterWindowParametersTest, ContentChangeWaitsForTheFirstRestart) {
  // Never restarted: the clock reads 0, so no pass falls due however long.
  clock_.Advance(10000);
  window_->UpdateView();
  Tick();
  EXPECT_TRUE(passes_.isEmpty());
  // The first geometry change starts the timing; long after it a content
  // change gives both passes in the next tick, the quick one first.
  window_->TriggerRedraw(RedrawGeometryChanged);
  clock_.Advance(2000);
  Tick();
  passes_.clear();
  // Marks the preview as done first, so that the check below shows UpdateView() taking the mark
  // back.
  window_->PreviewProcessingDone();
  window_->UpdateView();
  EXPECT_FALSE(window_->IsPreviewDone());
  Tick();
  EXPECT_EQ(passes_, QStringList({"step1", "step2"}));
  // A further tick adds nothing: each pass is given once per change, however old the clock is.
  Tick();
  EXPECT_EQ(passes_.size(), 2);
}

TEST_F(FilterWindowParametersTest, ContentChangeStartsAStoppedTimer) {
  window_->redrawTimer->stop();
  window_->UpdateView();
  // Without a running timer no tick would come and the change would never be drawn.
  EXPECT_TRUE(window_->redrawTimer->isActive());
  EXPECT_EQ(window_->redrawTimer->interval(), 10);
}

TEST_F(FilterWindowParametersTest, OtherReasonsChangeNothing) {
  window_->TriggerRedraw(RedrawGeometryChanged);
  clock_.Advance(1000);
  Tick();
  // Both passes are out and the preview is done before the loop, so any reaction to the odd
  // reasons would flip a flag or add a pass.
  window_->PreviewProcessingDone();
  passes_.clear();
  for (int reason : {0, 4, -1, 99}) {
    window_->TriggerRedraw(RedrawReason(reason));
    Tick();
  }
  EXPECT_TRUE(passes_.isEmpty());
  EXPECT_TRUE(window_->quickPassEmitted);
  EXPECT_TRUE(window_->fullPassEmitted);
  EXPECT_TRUE(window_->IsPreviewDone());
  // Still the full 1000 ms since the geometry change: none of the four reasons restarted the
  // clock.
  EXPECT_EQ(window_->redrawClock.ElapsedMs(), 1000);
}

TEST_F(FilterWindowParametersTest, ADragBetweenTwoTicksAsksForEachPassOnce) {
  ProbeControl* slider = AddProbe("slider", {PTco});
  window_->TriggerRedraw(RedrawGeometryChanged);
  // Makes the clock older than both delays, so the first tick after the drag may give both passes
  // together.
  clock_.Advance(1000);
  Tick();
  passes_.clear();
  for (int i = 0; i < 1000; ++i) slider->Report(i % 100);
  Tick();
  Tick();
  EXPECT_EQ(passes_, QStringList({"step1", "step2"}));
  // The last of the 1000 reports wins: 999 % 100 is 99.
  EXPECT_EQ(Current().value(PTco), QVariant(999 % 100));
}

TEST_F(FilterWindowParametersTest, ReloadOfImagesRestartsTheClockAndRefreshesTheViews) {
  window_->TriggerRedraw(RedrawGeometryChanged);
  clock_.Advance(50);
  window_->ForceReloadOfImages();
  // The first geometry change adds no abort, as a clock that was never started reads 0. The one
  // recorded comes from the reload, which finds the clock 50 ms old.
  EXPECT_EQ(passes_, QStringList({"abort"}));
  EXPECT_EQ(window_->redrawClock.ElapsedMs(), 0);
  EXPECT_FALSE(window_->quickPassEmitted);
  EXPECT_EQ(window_->previewFake.Count("ResetToImage"), 1);
  EXPECT_EQ(window_->browserFake.Count("RefreshThumbnails"), 1);
}

// ---- Parameter road -----------------------------------------------------

TEST_F(FilterWindowParametersTest, AChangeReachesTheFilterTheImageAndTheUsageReport) {
  ProbeControl* coverage = AddProbe("coverage", {PTco});
  ProbeControl* saturation = AddProbe("saturation", {COsb});
  // Starts from an unmodified setting, because only the step from unmodified to modified raises
  // the general counter.
  Current()[SEmo] = false;
  const int modifiedBefore = Counter("ParamModified");
  const int coverageBefore = Counter(NamedCounter(PTco));
  const int saturationBefore = Counter(NamedCounter(COsb));
  // Opens a new undo step, in which the first changed parameter is the one that gets counted.
  window_->AddStepToUndoStack();

  coverage->Report(7);
  EXPECT_EQ(Current().value(PTco), QVariant(7));
  EXPECT_EQ(host_.GetImageParameters(host_.GetCurrentImageID()).value(PTco), QVariant(7));
  EXPECT_TRUE(GetBoolParameter(Current(), SEmo));
  EXPECT_EQ(window_->browserFake.calls, QStringList({"ClearSelection"}));
  // The order matters: the title is refreshed with SEmo already set, and the selection is handled
  // after it.
  EXPECT_EQ(window_->steps, QStringList({"title(modified)", "selection"}));

  // Still the same setting and the same undo step: nothing more is counted.
  coverage->Report(8);
  saturation->Report(30);
  EXPECT_EQ(Counter("ParamModified"), modifiedBefore + 1);
  EXPECT_EQ(Counter(NamedCounter(PTco)), coverageBefore + 1);
  // The saturation change falls into the undo step already counted for PTco, so its own counter
  // stays.
  EXPECT_EQ(Counter(NamedCounter(COsb)), saturationBefore);
  EXPECT_EQ(window_->browserFake.calls.size(), 1);

  // The next undo step counts again, under the parameter changed then.
  window_->AddStepToUndoStack();
  // Saturation comes first this time, so the new step is counted for COsb and the coverage change
  // after it is not.
  saturation->Report(31);
  coverage->Report(9);
  EXPECT_EQ(Counter(NamedCounter(COsb)), saturationBefore + 1);
  EXPECT_EQ(Counter(NamedCounter(PTco)), coverageBefore + 1);

  // A newly loaded setting is unmodified again and counts once more.
  const ParameterMap reloaded = Current();
  general_->LoadSetting(reloaded);
  EXPECT_FALSE(GetBoolParameter(Current(), SEmo));
  coverage->Report(10);
  // One for the first change and one for the change after loading. The new undo step in between
  // added nothing here, as the setting was still modified.
  EXPECT_EQ(Counter("ParamModified"), modifiedBefore + 2);
}

TEST_F(FilterWindowParametersTest, SiblingsAreToldOnlyWhenAKeyHasSeveral) {
  struct Case {
    int controls;
    QStringList told;
  };
  // Newest registration first; one control already shows what it reported.
  const Case cases[] = {
      {1, {}},
      {2, {"c1=5", "c0=5"}},
      {3, {"c2=5", "c1=5", "c0=5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controls);
    // A new window for each case, so that registrations of the case before do not add to the
    // number of controls.
    window_ = std::make_unique<RoadWindow>();
    shown_.clear();
    for (int i = 0; i < c.controls; ++i) AddProbe(QStringLiteral("c%1").arg(i), {PTco});
    window_->SetControlsValue(PTco, 5);
    EXPECT_EQ(shown_, c.told);
  }
}

TEST_F(FilterWindowParametersTest, TheOnlyControlOfAKeyReplacesTheNewestEntry) {
  AddProbe("old", {PTco});
  AddProbe("newer", {PTco, COsb});
  AddProbe("only", {PTco}, true);
  // Three probes were registered for PTco, but "only" took the entry of "newer", which leaves
  // "only" and "old".
  EXPECT_EQ(window_->parameterControls.count(PTco), 2);
  window_->SetControlsValue(PTco, 4);
  EXPECT_EQ(shown_, QStringList({"only=4", "old=4"}));
  // The replaced control keeps its other key.
  EXPECT_EQ(window_->parameterControls.count(COsb), 1);
}

TEST_F(FilterWindowParametersTest, AnEchoWhileTheControlsFillIsNotStored) {
  ProbeControl* clamping = AddProbe("clamping", {PTco});
  AddProbe("sibling", {PTco});
  // Told 30, the probe can show no more than 10 and reports that back. This is the echo that must
  // not overwrite the stored 30.
  clamping->ceiling = 10;
  Current()[PTco] = 30;
  Current()[SEmo] = true;
  // With a fresh undo step, an echo taken for a real edit would raise the counter of PTco and fail
  // the comparison below.
  window_->AddStepToUndoStack();
  const QMap<QString, int> countersBefore = UsageCounters();
  const ParameterMap imageBefore = host_.GetImageParameters(host_.GetCurrentImageID());
  window_->TriggerRedraw(RedrawGeometryChanged);
  clock_.Advance(1000);
  Tick();
  // The passes of the geometry change are out of the way, so those seen at the end come from
  // filling the controls.
  passes_.clear();

  window_->CopyCurrentParametersToControls();
  EXPECT_FALSE(window_->loadingControls);
  EXPECT_EQ(Current().value(PTco), QVariant(30));
  // The echo must not reach the image either, since the road writes to the filter and the image
  // alike.
  EXPECT_TRUE(ParameterMapsEqual(host_.GetImageParameters(host_.GetCurrentImageID()), imageBefore));
  EXPECT_EQ(UsageCounters(), countersBefore);
  // Told the echo, newest first, then the broadcast's own round.
  EXPECT_TRUE(shown_.contains("sibling=10"));
  Tick();
  EXPECT_EQ(passes_, QStringList({"step1", "step2"}));
}

TEST_F(FilterWindowParametersTest, ALoadedSettingReachesEveryControl) {
  AddProbe("coverage", {PTco});
  AddProbe("saturation", {COsb});
  ParameterMap setting = Current();
  setting[PTco] = 61;
  setting[COsb] = 42;
  // Stored as modified on purpose: loading has to clear the flag, whatever the setting carries.
  setting[SEmo] = true;
  window_->TriggerRedraw(RedrawGeometryChanged);
  clock_.Advance(1000);
  Tick();
  passes_.clear();
  // Leaves only the steps that loading causes. The title must already read the cleared flag.
  window_->steps.clear();

  general_->LoadSetting(setting);
  EXPECT_TRUE(shown_.contains("coverage=61"));
  EXPECT_TRUE(shown_.contains("saturation=42"));
  EXPECT_FALSE(GetBoolParameter(Current(), SEmo));
  EXPECT_EQ(window_->steps, QStringList({"title(unmodified)", "selection"}));
  Tick();
  EXPECT_EQ(passes_, QStringList({"step1", "step2"}));
}

TEST_F(FilterWindowParametersTest, SavingRefreshesTheTitle) {
  int saves = 0;
  QObject::connect(window_.get(), &FilterWindow::SaveCurrentSettings, [&] { ++saves; });
  window_->onSaveCurrentSettings();
  EXPECT_EQ(saves, 1);
  // Only the number is checked, as the text of the title step would depend on SEmo, which this
  // test does not set.
  EXPECT_EQ(window_->steps.size(), 1);
}

// ---- Panels -------------------------------------------------------------

TEST_F(FilterWindowParametersTest, RollUpPanelsHoldTheirControls) {
  QWidget pane;
  auto* box = new QVBoxLayout(&pane);
  // AddControlPanel is called without a parent below, so the panel goes into this pane.
  window_->parameterPane = &pane;
  QWidget* page = window_->AddControlPanel("Titel", "Title", true);
  auto* rollUp = qobject_cast<KWRollUpControl*>(page);
  ASSERT_NE(rollUp, nullptr);
  ASSERT_EQ(box->count(), 1);
  EXPECT_EQ(box->itemAt(0)->widget(), page);
  EXPECT_EQ(box->itemAt(0)->alignment(), Qt::AlignRight);
  // The sum is truncated, not rounded: a pane width of 427 and a spacing of 14 give 437.5, so 437.
  EXPECT_EQ(page->minimumWidth(),
            int(window_->RightPaneWidth() + 0.75 * window_->PaneSpacing()));

  auto* control = new ProbeControl("c", {PTco}, &shown_);
  EXPECT_EQ(window_->AddControlToPanel(control, page, false), control);
  EXPECT_TRUE(rollUp->isAncestorOf(control));
  // Minimum and maximum are equal, which fixes the control at the inner width whatever its own
  // size hint says.
  EXPECT_EQ(control->minimumWidth(), window_->RightPaneInnerWidth());
  EXPECT_EQ(control->maximumWidth(), window_->RightPaneInnerWidth());
  EXPECT_EQ(window_->parameterControls.values(PTco), QList<QObject*>({control}));

  QGroupBox* group = window_->AddGroupBox("Group", page);
  EXPECT_TRUE(rollUp->isAncestorOf(group));
  ASSERT_NE(group->layout(), nullptr);
  EXPECT_EQ(group->layout()->contentsMargins(), QMargins(8, 8, 8, 8));
  EXPECT_EQ(group->layout()->spacing(), 3);
}

TEST_F(FilterWindowParametersTest, ScrollPagesHoldTheirControlsInTheInnerColumn) {
  struct Case {
    int style;
    bool tabbed;
  };
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.style);
    window_->layoutStyle = c.style;
    QWidget pane;
    auto* box = new QVBoxLayout(&pane);
    QTabWidget* tabs = nullptr;
    // The tab widget has to be in the pane before the panel is added, since the page becomes one
    // of its tabs.
    if (c.tabbed) {
      tabs = new QTabWidget(&pane);
      box->addWidget(tabs);
    }
    QWidget* page = window_->AddControlPanel("Titel", "Title", true, &pane);
    auto* scroll = qobject_cast<QScrollArea*>(page);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->objectName(), QStringLiteral("rightScrollWidget"));
    ASSERT_NE(scroll->widget(), nullptr);
    EXPECT_EQ(scroll->widget()->objectName(), QStringLiteral("TabInner"));
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
    if (c.tabbed) {
      ASSERT_EQ(tabs->count(), 1);
      EXPECT_EQ(tabs->widget(0), page);
      EXPECT_EQ(tabs->tabText(0), QStringLiteral("Titel"));
    } else {
      ASSERT_EQ(box->count(), 1);
      EXPECT_EQ(box->itemAt(0)->widget(), page);
    }

    auto* control = new ProbeControl("c", {PTco}, &shown_);
    window_->AddControlToPanel(control, page, true);
    // The controls sit one level down: the first item of the inner widget's layout is itself a
    // layout. For an item holding a widget, layout() would be null, hence the check that follows.
    QLayout* column = scroll->widget()->layout()->itemAt(0)->layout();
    ASSERT_NE(column, nullptr);
    EXPECT_GE(column->indexOf(control), 0);
  }
}

TEST_F(FilterWindowParametersTest, ControlsGoIntoAPlainContainer) {
  QWidget container;
  auto* box = new QHBoxLayout(&container);
  auto* control = new ProbeControl("c", {PTco, COsb}, &shown_);
  EXPECT_EQ(window_->AddControlToWidget(control, &container, false), control);
  // The control is the first item in the container's own box, with no panel or inner column
  // between them.
  EXPECT_EQ(box->indexOf(control), 0);
  // One control with two keys is entered once under each of them.
  EXPECT_EQ(window_->parameterControls.count(PTco), 1);
  EXPECT_EQ(window_->parameterControls.count(COsb), 1);
  // Connected: the window's broadcast reaches it, its edits reach the filter.
  emit window_->CurrentParametersChanged(COsb, 12);
  // Exactly one entry: the broadcast for COsb reaches the control once, although it is registered
  // under two keys.
  EXPECT_EQ(shown_, QStringList({"c=12"}));
  control->Report(3);
  EXPECT_EQ(Current().value(PTco), QVariant(3));
}

}  // namespace
