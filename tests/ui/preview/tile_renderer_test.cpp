/*
 * Drives a TileRenderer against an in-memory host and a test clock, and checks which of its two
 * tiles renders, which picture is shown and which signals come out. Step1 starts either the quick
 * tile, whose result starts the full tile through a timer, or the full tile straight away. Many
 * tests hold a job at a TaskGate, call the renderer meanwhile, then advance the clock by hand to
 * fire the waiting timers. Signals land in one Record in the fixture. Jobs read the shared
 * GeneralFilter instance, so a renderer must be gone before the filter is.
 */
#include "ui/preview/tile_renderer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QSettings>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "render/task_gate.h"
#include "render/test_media.h"
#include "services/fake_screen_info.h"
#include "services/scoped_interface_high_dpi.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

using test_media::TaskGate;

// The expected sizes in the tests follow from these: zoom 0.5 displays 300 x 200, and the quick
// picture is a third of that with the fraction dropped, 100 x 66.
constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr int kWaitMs = 20000;

// What the renderer and its tiles said, in order.
struct Record {
  std::vector<std::string> events;  // "pixmap", "completed", "error -1", "rerun"
  int lowDone = 0;
  int fullDone = 0;

  // Matches the whole text, so an error is found only with its code, as in "error -1"; Errors()
  // goes by the prefix instead.
  int Count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const std::string& e : events)
      if (e.rfind("error", 0) == 0) errors.push_back(e);
    return errors;
  }
};

class TileRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    test_media::RegisterTestMedia();
  }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    picture_ = MakeSamplePicture8(kWidth, kHeight);
    host_ = std::make_unique<InMemoryHostAdapter>();
    host_->AddImage(*picture_);
    general_ = CreateGeneralFilter(host_.get(), 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    ParameterMap& params = GeneralFilter::Instance()->CurrentParameters();
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(params);
    // Set after InitParameterMap, so that the initial values cannot replace the test medium.
    params[Code::FiMO] = test_media::kPassThrough;
  }

  void TearDown() override {
    // The gate opens first, since a job still held there would keep the renderer's destruction
    // waiting. The hooks are cleared only when no job is left to call them, and the filter goes
    // last.
    gate_->Open();
    renderer_.reset();  // its tiles wait for their jobs, which read the filter
    test_media::GetHooks().Clear();
    DestroyGeneralFilter(general_);
  }

  // Only while no task runs: the old gate's hook goes with it.
  void NewGate() {
    test_media::GetHooks().Clear();
    // A fresh gate counts its entries from zero, so a test can wait for entered == 1 again.
    gate_ = std::make_unique<TaskGate>();
  }

  static void SetProgressiveSetting(bool on) {
    QSettings settings;
    WriteSetting(settings, SharedSettings::kUseProgressivePreview, on);
  }

  // Replaces the fixture's renderer, so a reference from an earlier call is dead afterwards. The
  // ratio is set explicitly to keep the results independent of the screen the tests run on.
  TileRenderer& NewRenderer(double dpr = 1.0) {
    renderer_ = std::make_unique<TileRenderer>();
    renderer_->SetDevicePixelRatio(dpr);
    TileRenderer* r = renderer_.get();
    QObject::connect(r, &TileRenderer::newPixmapAvailable, [this] { record_.events.push_back("pixmap"); });
    QObject::connect(r, &TileRenderer::FullResCompleted, [this] { record_.events.push_back("completed"); });
    QObject::connect(r, &TileRenderer::forcePipelineRerun, [this] { record_.events.push_back("rerun"); });
    QObject::connect(r, &TileRenderer::renderingError, [this](const PreviewErrorException& e) {
      record_.events.push_back("error " + std::to_string(e.Code()));
    });
    // Counted at the tiles themselves, so a finished job shows here even where the renderer sends
    // no signal of its own for it.
    QObject::connect(&r->LowResTile(), &PreviewTile::processDone, [this] { ++record_.lowDone; });
    QObject::connect(&r->FullResTile(), &PreviewTile::processDone, [this] { ++record_.fullDone; });
    return *r;
  }

  // The whole picture at zoom in a viewport of its scaled size.
  QPoint ShowWhole(TileRenderer& r, double zoom) {
    const QSize size = ScaledImageSize(zoom);
    // Starts at a value that this geometry cannot give, so an offset left unwritten would be
    // noticed.
    QPoint offset(-1, -1);
    r.SetGeometry(offset, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight),
                  QRectF(0, 0, size.width(), size.height()), zoom);
    return offset;
  }

  bool WaitIdle(TileRenderer& r) {
    return WaitUntil([&r] { return !r.LowResTile().IsBusy() && !r.FullResTile().IsBusy(); }, kWaitMs);
  }

  // Lets jobs end and timers fire, in 5 ms steps of the test clock, until
  // the full picture is done; false when it never comes.
  bool RunToFullPicture(TileRenderer& r) {
    // Counts from the number at the call, so an earlier full picture does not satisfy a later
    // wait. The limit is 400 steps of 5 ms, or 2000 ms of test time.
    const int before = record_.fullDone;
    for (int step = 0; step < 400 && record_.fullDone == before; ++step) {
      if (!WaitIdle(r)) return false;
      QCoreApplication::processEvents();
      // Leaves before the clock moves again, so no further timer fires between the full picture
      // and the caller's checks.
      if (record_.fullDone != before) break;
      clock_.Advance(5);
    }
    return record_.fullDone != before;
  }

  TestClock clock_;
  SettingsSandbox sandbox_;
  std::shared_ptr<Image<unsigned char>> picture_;
  std::unique_ptr<InMemoryHostAdapter> host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TaskGate> gate_ = std::make_unique<TaskGate>();
  Record record_;
  // Declared last and so destroyed first: the connected lambdas write to record_, which has to
  // outlive the renderer.
  std::unique_ptr<TileRenderer> renderer_;
};

// ---- The progressive road ----------------------------------------------------

TEST_F(TileRendererTest, QuickPictureThenFullPictureStartedAfterZeroMilliseconds) {
  TileRenderer& r = NewRenderer();
  ShowWhole(r, 0.5);
  ASSERT_TRUE(r.IsProgressive());

  r.Step1();
  EXPECT_TRUE(r.LowResTile().IsBusy());
  EXPECT_FALSE(r.FullResTile().IsBusy());
  // No events have been handled yet, so this first "pixmap" comes from within Step1 and not from a
  // finished job.
  EXPECT_EQ(record_.events, std::vector<std::string>{"pixmap"});

  ASSERT_TRUE(WaitUntil([&] { return record_.lowDone == 1; }, kWaitMs));
  ASSERT_TRUE(WaitIdle(r));
  EXPECT_EQ(record_.events, (std::vector<std::string>{"pixmap", "pixmap"}));
  // A third of the displayed 300 x 200.
  EXPECT_EQ(r.LowResTile().TileRect(), Rect(0, 0, 100, 66));
  // Comparing pointers tells which tile the shown picture belongs to, whatever its content.
  EXPECT_EQ(r.CurrentPixmap(QPoint()), r.LowResTile().ResultPixmap(QPoint()));
  EXPECT_FALSE(r.FullResTile().IsBusy());
  // The full start is already armed with a delay of 0 ms, but it fires only when the test clock is
  // advanced, even by nothing. That makes the moment between the two passes observable.
  EXPECT_EQ(clock_.NextDueInMs(), 0);

  clock_.Advance(0);
  EXPECT_TRUE(r.FullResTile().IsBusy());
  ASSERT_TRUE(WaitUntil([&] { return record_.fullDone == 1; }, kWaitMs));
  // The full pass adds "completed" before its "pixmap", so a listener hears of the end before it
  // is asked to repaint.
  EXPECT_EQ(record_.events, (std::vector<std::string>{"pixmap", "pixmap", "completed", "pixmap"}));
  QPixmap* shown = r.CurrentPixmap(QPoint());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, r.FullResTile().ResultPixmap(QPoint()));
  EXPECT_EQ(shown->size(), QSize(300, 200));
  EXPECT_EQ(record_.lowDone, 1);

  // A new quick picture replaces the old full one until the next full one.
  r.Step1();
  ASSERT_TRUE(WaitUntil([&] { return record_.lowDone == 2; }, kWaitMs));
  EXPECT_EQ(r.CurrentPixmap(QPoint()), r.LowResTile().ResultPixmap(QPoint()));
  ASSERT_TRUE(RunToFullPicture(r));
  EXPECT_EQ(r.CurrentPixmap(QPoint()), r.FullResTile().ResultPixmap(QPoint()));
}

TEST_F(TileRendererTest, QuickStepsDuringAQuickRenderWaitAndGiveOneQuickStart) {
  TileRenderer& r = NewRenderer();
  ShowWhole(r, 0.5);
  gate_->Arm(test_media::kSetup);
  r.Step1();
  // Waits until the job really stands at the gate; otherwise the next two calls might come before
  // the render has begun.
  ASSERT_TRUE(WaitUntil([&] { return gate_->entered.load() == 1; }, kWaitMs));
  r.Step1();
  r.Step1();
  EXPECT_TRUE(r.IsLowResPending());
  EXPECT_EQ(clock_.NextDueInMs(), 20);

  // The running quick render is waited for, not cancelled; its result does
  // not start the full render while the next quick start waits.
  gate_->Open();
  ASSERT_TRUE(WaitUntil([&] { return record_.lowDone == 1; }, kWaitMs));
  ASSERT_TRUE(WaitIdle(r));
  // Together 0 + 19 = 19 of the 20 ms: the full start that a quick result normally brings at 0 ms
  // must stay away, and the waiting quick start is not due yet.
  clock_.Advance(0);
  clock_.Advance(19);
  EXPECT_FALSE(r.FullResTile().IsBusy());
  EXPECT_FALSE(r.LowResTile().IsBusy());
  EXPECT_TRUE(r.IsLowResPending());

  clock_.Advance(1);
  EXPECT_FALSE(r.IsLowResPending());
  EXPECT_TRUE(r.LowResTile().IsBusy());
  ASSERT_TRUE(RunToFullPicture(r));
  // Another 20 x 20 = 400 ms, in which a start left over from the second or third Step1 would show
  // up. The counts below allow two quick renders, the held one and one for both later calls.
  for (int i = 0; i < 20; ++i) {
    clock_.Advance(20);
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(WaitIdle(r));
  QCoreApplication::processEvents();
  EXPECT_EQ(record_.lowDone, 2);
  EXPECT_EQ(record_.fullDone, 1);
  EXPECT_EQ(record_.Count("completed"), 1);
  EXPECT_TRUE(record_.Errors().empty());
}

// With the setting on, the last two cases still go without the quick pass: zoom times ratio is 2
// in both, against 0.5 in the tests that have it.
TEST_F(TileRendererTest, WithoutTheQuickPassOnlyTheFullTileRendersAndTheSourceIsShownMeanwhile) {
  struct Case {
    const char* name;
    bool setting;
    double zoom;
    double dpr;
  };
  const Case cases[] = {
      {"progressive preview off", false, 0.5, 1.0},
      {"zoom 2 at ratio 1", true, 2.0, 1.0},
      {"zoom 1 at ratio 2", true, 1.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProgressiveSetting(c.setting);
    record_ = Record();
    TileRenderer& r = NewRenderer(c.dpr);
    ShowWhole(r, c.zoom);
    EXPECT_FALSE(r.IsProgressive());

    // Nothing rendered and both sources dirty: the quick tile's source.
    QPixmap* before = r.CurrentPixmap(QPoint());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before, r.LowResTile().SourcePixmap(QPoint()));
    EXPECT_EQ(r.SplitSourcePixmap(QPoint()), before);

    // Allowed here because no task runs: the last round ended its renderer, and this one has not
    // called Step1 yet.
    NewGate();
    gate_->Arm(test_media::kSetup);
    r.Step1();
    EXPECT_TRUE(r.FullResTile().IsBusy());
    EXPECT_FALSE(r.LowResTile().IsBusy());
    // The full source is read now: it is shown until the result comes.
    EXPECT_EQ(r.CurrentPixmap(QPoint()), r.FullResTile().SourcePixmap(QPoint()));
    EXPECT_EQ(r.SplitSourcePixmap(QPoint()), r.FullResTile().SourcePixmap(QPoint()));
    EXPECT_EQ(r.FullSourcePixmap(QPoint()), r.FullResTile().SourcePixmap(QPoint()));

    gate_->Open();
    ASSERT_TRUE(RunToFullPicture(r));
    EXPECT_EQ(r.CurrentPixmap(QPoint()), r.FullResTile().ResultPixmap(QPoint()));
    EXPECT_EQ(r.SplitSourcePixmap(QPoint()), r.FullResTile().SourcePixmap(QPoint()));
    // 200 ms more, so that a quick start wrongly left waiting would have fired before the checks.
    for (int i = 0; i < 10; ++i) clock_.Advance(20);
    ASSERT_TRUE(WaitIdle(r));
    QCoreApplication::processEvents();
    EXPECT_EQ(record_.lowDone, 0);
    EXPECT_EQ(r.LowResTile().Composite(), nullptr);
    // Unlike on the progressive road, Step1 sends no "pixmap" of its own here; both events belong
    // to the finished full render.
    EXPECT_EQ(record_.events, (std::vector<std::string>{"completed", "pixmap"}));
    // Same order as in TearDown: first the renderer with its jobs, then the hooks those jobs call.
    renderer_.reset();
    test_media::GetHooks().Clear();
  }
}

TEST_F(TileRendererTest, QuickStepDuringAFullRenderCancelsItAndStartsOver) {
  SetProgressiveSetting(false);
  TileRenderer& r = NewRenderer();
  ShowWhole(r, 0.5);
  gate_->Arm(test_media::kSetup);
  r.Step1();
  ASSERT_TRUE(WaitUntil([&] { return gate_->entered.load() == 1; }, kWaitMs));
  r.Step1();  // cancels the running render; the 5 ms timer starts it again
  EXPECT_EQ(clock_.NextDueInMs(), 5);
  // The gate is still shut, so the tile can go idle only if the cancelled job leaves the gate by
  // itself.
  ASSERT_TRUE(WaitIdle(r));
  QCoreApplication::processEvents();
  EXPECT_EQ(record_.fullDone, 0);
  // Opened before the timer fires, or the restarted job could be held as the first one was.
  gate_->Open();
  clock_.Advance(5);
  EXPECT_TRUE(r.FullResTile().IsBusy());
  ASSERT_TRUE(RunToFullPicture(r));
  EXPECT_EQ(record_.Count("completed"), 1);
}

// ---- Geometry ------------------------------------------------------------------

TEST_F(TileRendererTest, GeometryPlacesThePictureInTheViewport) {
  struct Case {
    const char* name;
    QRectF viewport;
    QRectF exposed;
    double zoom;
    QPoint offset;
    QRectF device;  // of both tiles
  };
  const QRectF scene(0, 0, kWidth, kHeight);
  // Device rectangles are left, top, width and height in scaled pixels. In the last case the left
  // edge is 0.5 x 100 = 50 and the width 0.5 x (600 - 100) = 250; the smaller viewport does not
  // cut it further.
  const Case cases[] = {
      // (1000 - 600) / 2 and (800 - 400) / 2; the device rectangle starts at 0.
      {"wide viewport centres", {0, 0, 1000, 800}, scene, 1.0, {200, 200}, {0, 0, 600, 400}},
      // Odd remainders are dropped: (301 - 300) / 2 = 0, (207 - 200) / 2 = 3.
      {"odd margins", {0, 0, 301, 207}, scene, 0.5, {0, 3}, {0, 0, 300, 200}},
      // The exposed part at zoom 1: x0 = 150, w = 300.
      {"narrow viewport shows the exposed part", {0, 0, 300, 200}, {150, 100, 300, 200}, 1.0, {0, 0},
       {150, 100, 300, 200}},
      // Wide but short: centred across, exposed part down.
      {"wide and short", {0, 0, 800, 200}, {0, 50, 600, 200}, 1.0, {100, 0}, {0, 50, 600, 200}},
      // Exposed beyond the scene is cut to it: 0.5 x (400 - 100) = 150.
      {"exposed cut to the scene", {0, 0, 200, 100}, {100, 100, 900, 900}, 0.5, {0, 0}, {50, 50, 250, 150}},
  };
  TileRenderer& r = NewRenderer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so the ones that expect (0, 0) prove that the offset was written.
    QPoint offset(-1, -1);
    r.SetGeometry(offset, c.exposed, scene, c.viewport, c.zoom);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(r.FullResTile().DeviceRect(), c.device);
    // Both tiles cover the same device rectangle, although the quick one renders fewer pixels for
    // it.
    EXPECT_EQ(r.LowResTile().DeviceRect(), c.device);
    EXPECT_EQ(r.FullResTile().ScaledSize(), ScaledImageSize(c.zoom));
  }
}

TEST_F(TileRendererTest, StartsAtTheInterfacesRatio) {
  FakeScreenInfo screens;
  for (const qreal ratio : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    screens.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 96 * ratio, ratio)});
    for (const bool highDpi : {false, true}) {
      const ScopedInterfaceHighDpi scope(highDpi);
      // Built inside the scope, after the screens are set, because the starting ratio is what the
      // constructor finds. With high DPI off it stays 1 whatever the screen says.
      TileRenderer renderer;
      const double expected = highDpi ? ratio : 1.0;
      EXPECT_EQ(renderer.DevicePixelRatio(), expected) << "high DPI " << highDpi;
      EXPECT_EQ(renderer.LowResTile().DevicePixelRatio(), expected);
    }
  }
}

TEST_F(TileRendererTest, ScaledImageSizeRoundsAndKeepsAPixel) {
  struct Case {
    double zoom;
    QSize size;
  };
  // Rounded to the nearest pixel, at least 1: 400 / 3 = 133.3 gives 133, 600 x 0.0025 = 1.5 gives
  // 2, and zoom 0 gives 1 x 1. The function takes only a zoom, so the picture's size comes from
  // the state SetUp made.
  const Case cases[] = {
      {1.0, {600, 400}}, {0.5, {300, 200}}, {1.0 / 3.0, {200, 133}}, {0.0025, {2, 1}}, {0.0, {1, 1}}, {2.0, {1200, 800}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(ScaledImageSize(c.zoom), c.size);
  }
}

// ---- Timing ----------------------------------------------------------------------

TEST_F(TileRendererTest, SlowOnlyAfterMoreThanASecondOfOneFullRender) {
  // Without the quick pass the job held at the gate is the full render, the one that IsSlow
  // measures.
  SetProgressiveSetting(false);
  TileRenderer& r = NewRenderer();
  ShowWhole(r, 0.5);
  EXPECT_FALSE(r.IsSlow());
  EXPECT_EQ(r.Progress(), 0.0);
  gate_->Arm(test_media::kSetup);
  r.Step1();
  ASSERT_TRUE(WaitUntil([&] { return gate_->entered.load() == 1; }, kWaitMs));
  // Exactly 1000 ms is not slow yet; the next millisecond is.
  clock_.Advance(1000);
  EXPECT_FALSE(r.IsSlow());
  clock_.Advance(1);
  EXPECT_TRUE(r.IsSlow());
  EXPECT_GE(r.Progress(), 0.0);
  EXPECT_LE(r.Progress(), 1.0);

  gate_->Open();
  ASSERT_TRUE(RunToFullPicture(r));
  EXPECT_FALSE(r.IsSlow());
  EXPECT_EQ(r.Progress(), 0.0);

  // The next render counts from zero.
  NewGate();
  gate_->Arm(test_media::kSetup);
  r.Step1();
  ASSERT_TRUE(WaitUntil([&] { return gate_->entered.load() == 1; }, kWaitMs));
  // Had the stopwatch gone on from the first render's 1001 ms, 600 more would give 1601 and count
  // as slow.
  clock_.Advance(600);
  EXPECT_FALSE(r.IsSlow());
  gate_->Open();
  ASSERT_TRUE(RunToFullPicture(r));
}

TEST_F(TileRendererTest, AbortStopsTheRendersTheWaitingStartsAndTheStopwatches) {
  struct Case {
    const char* name;
    bool progressive;
  };
  const Case cases[] = {{"waiting quick start", true}, {"waiting full start", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetProgressiveSetting(c.progressive);
    record_ = Record();
    NewGate();
    TileRenderer& r = NewRenderer();
    ShowWhole(r, 0.5);
    gate_->Arm(test_media::kSetup);
    r.Step1();
    ASSERT_TRUE(WaitUntil([&] { return gate_->entered.load() == 1; }, kWaitMs));
    r.Step1();  // waits on a timer
    EXPECT_GT(clock_.ArmedTimerCount(), 0);
    // Without events the cancelled job still counts as busy: no start yet.
    clock_.Advance(1500);
    ASSERT_TRUE(r.LowResTile().IsBusy() || r.FullResTile().IsBusy());
    // 1500 ms is over the limit, but only a full render is timed. With the quick pass on, the held
    // job is a quick one, so the renderer is not slow.
    EXPECT_EQ(r.IsSlow(), !c.progressive);

    r.AbortRendering();
    EXPECT_FALSE(r.IsSlow());
    EXPECT_FALSE(r.IsLowResPending());
    // The gate is never opened in this test, so the abort itself has to free the held job.
    ASSERT_TRUE(WaitIdle(r));
    // 200 ms covers both the 5 ms and the 20 ms timer many times over, so a start that survived
    // the abort would run here.
    for (int i = 0; i < 10; ++i) {
      clock_.Advance(20);
      QCoreApplication::processEvents();
    }
    EXPECT_FALSE(r.LowResTile().IsBusy());
    EXPECT_FALSE(r.FullResTile().IsBusy());
    EXPECT_EQ(record_.lowDone + record_.fullDone, 0);
    EXPECT_TRUE(record_.Errors().empty());
    renderer_.reset();
    test_media::GetHooks().Clear();
  }
}

// ---- Failures in the timer slots ----------------------------------------------------

TEST_F(TileRendererTest, FailedFullStartFromATimerIsReportedOnceAndTheRendererGoesOn) {
  struct Case {
    const char* name;
    int status;  // of the full tile's source read
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"out of memory", KWResult::kOutOfMemory, {"error -108"}},
      {"failed read", KWResult::kFailed, {"error -1"}},
      {"aborted read", KWResult::kAborted, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record_ = Record();
    TileRenderer& r = NewRenderer();
    ShowWhole(r, 0.5);
    // The quick pass runs while the host still answers, so the status scripted afterwards meets
    // the full tile's read alone. That read happens in a timer slot, where no caller can catch an
    // exception, so the failure has to arrive as a signal.
    r.Step1();
    ASSERT_TRUE(WaitUntil([&] { return record_.lowDone == 1; }, kWaitMs));
    ASSERT_TRUE(WaitIdle(r));
    // The full start after the quick result reads the full source first.
    host_->ScriptStatus(InMemoryHostAdapter::kPyramidRead, KWResult(c.status));
    clock_.Advance(0);
    // 200 ms in which a repeated attempt would add a second error.
    for (int i = 0; i < 10; ++i) clock_.Advance(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(record_.Errors(), c.errors);
    EXPECT_FALSE(r.FullResTile().IsBusy());
    EXPECT_EQ(record_.fullDone, 0);

    // The next change renders as usual.
    host_->ClearScripts();
    r.Step1();
    ASSERT_TRUE(RunToFullPicture(r));
    // Still the same list: the later successful render neither repeats the old error nor adds one.
    EXPECT_EQ(record_.Errors(), c.errors);
    renderer_.reset();
  }
}

TEST_F(TileRendererTest, FailedQuickStartFromARetryIsReported) {
  TileRenderer& r = NewRenderer();
  ShowWhole(r, 0.5);
  gate_->Arm(test_media::kSetup);
  r.Step1();
  ASSERT_TRUE(WaitUntil([&] { return gate_->entered.load() == 1; }, kWaitMs));
  r.Step1();
  ShowWhole(r, 0.5);  // cancels the quick render and dirties the sources
  ASSERT_TRUE(WaitIdle(r));
  // Works only because the sources are dirty: a retry that reused the source already read would
  // not ask the host and would not fail.
  host_->ScriptStatus(InMemoryHostAdapter::kPyramidRead, KWResult::kFailed);
  clock_.Advance(20);
  EXPECT_EQ(record_.Errors(), std::vector<std::string>{"error -1"});
  // The failed start also gives up its place in the queue; otherwise the 200 ms below would bring
  // the same error again.
  EXPECT_FALSE(r.IsLowResPending());
  for (int i = 0; i < 10; ++i) clock_.Advance(20);
  EXPECT_EQ(record_.Errors().size(), 1u);
}

TEST_F(TileRendererTest, TileErrorsAndRerunRequestsAreForwarded) {
  // Throws in the render stage only, so setup succeeds and the failure arises inside a running
  // job, not in Step1. std::bad_alloc is reported as -108, like a host that is out of memory.
  test_media::GetHooks().onTask = [](int stage, int, AbortTester*) {
    if (stage == test_media::kRender) throw std::bad_alloc();
  };
  TileRenderer& r = NewRenderer();
  ShowWhole(r, 0.5);
  r.Step1();
  ASSERT_TRUE(WaitIdle(r));
  QCoreApplication::processEvents();
  EXPECT_EQ(record_.Errors(), std::vector<std::string>{"error -108"});
  // A failed quick render gives no full start.
  clock_.Advance(0);
  EXPECT_FALSE(r.FullResTile().IsBusy());

  // Sent by hand from the quick tile, since only the forwarding by the renderer is tested here.
  emit r.LowResTile().forcePipelineRerun();
  EXPECT_EQ(record_.Count("rerun"), 1);
}

}  // namespace
