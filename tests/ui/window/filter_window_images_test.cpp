// The filter window's batch: switching images (and waiting for renderers),
// new images entering the strip, copying and pasting settings to the
// selection, and opening, dropping and removing images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "render/pipeline/render_pipeline.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/pane_auto_hide.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Drives the window's batch handling against an in-memory host, a thumbnail strip and fakes for
// the preview, the browser and the thumbnails. Host, window and fakes append to one log held by
// the window, so a test can compare the order of steps across objects as one text. A switch enters
// through UpdateForNewImageSelected, waits until no renderer is busy, makes the image current in
// the host and then updates controls, pipelines, preview and browser. Retries follow the test
// clock, while decodes on a worker need real events to be pumped. Where a loop removes the host's
// images for its next case, it destroys the window first.
constexpr int kIntensity = Code::Intn;

// A small picture whose samples all read seed.
Image<unsigned char> Picture(int seed) {
  Image<unsigned char> picture(PixelFormat::RGB(), Rect(0, 0, 8, 6));
  // Fills whole rows, rowBytes times the height of 6, so padding at the end of a row is set as
  // well. memset keeps only the low byte of seed.
  std::memset(picture.buffer.pixels, seed, size_t(picture.buffer.rowBytes) * 6);
  return picture;
}

// Stored settings of one image: a medium, an intensity and the preset it
// came from.
ParameterMap Settings(int32_t medium, int intensity, const QString& name = QStringLiteral("Soft")) {
  // Code::SEmo is left out on purpose of these maps: a switch to such an image marks its preset in
  // the browser and leaves it marked, while a map with that flag set also has the selection
  // cleared.
  ParameterMap map = NewParameterMap();
  map.insert(Code::FiMO, medium);
  map.insert(kIntensity, intensity);
  map.insert(Code::SEca, QStringLiteral("Portrait"));
  map.insert(Code::SEna, name);
  map.insert(Code::SEus, false);
  return map;
}

// The host logs its selections into the window's shared log, with what
// the filter held at that moment.
class LoggingHost : public InMemoryHostAdapter {
 public:
  bool SelectImage(int id, bool interactive) override {
    // Logged before the call is passed on, so the entry stands ahead of whatever the selection
    // itself sets off.
    if (log) *log << QStringLiteral("SelectImage(%1)").arg(id);
    return InMemoryHostAdapter::SelectImage(id, interactive);
  }

  // With decodeOnWorker, selections read on the pool: each read waits for
  // the gate to open, a failing image is removed and reported when it is
  // installed, as the stand-alone host does with a file it cannot read.
  std::function<std::shared_ptr<PreparedImage>()> PrepareImageSelection(int id) override {
    // An empty function means there is nothing to prepare, and the window then selects the image
    // directly through SelectImage.
    if (!decodeOnWorker) return {};
    if (log) *log << QStringLiteral("PrepareImageSelection(%1)").arg(id);
    // Runs on a worker, so it takes its own copies of the gate and of readGivesNothing as they are
    // at the time of the request. Only the counter is shared by reference, which means the host
    // must outlive every read it has handed out.
    return [gate = gateFuture, &reads = reads, nothing = readGivesNothing] {
      // The wait is bounded, so a gate that is never opened cannot block a pool thread for good.
      // Its 20 seconds exceed the five that PumpUntil allows, so a stuck test reports its failure
      // before the read gives up.
      gate.wait_for(std::chrono::seconds(20));
      ++reads;
      return nothing ? nullptr : std::make_shared<PreparedImage>();
    };
  }
  bool SelectPreparedImage(int id, std::shared_ptr<PreparedImage> prepared, bool interactive) override {
    if (log) *log << QStringLiteral("SelectPreparedImage(%1)").arg(id);
    // The image can be removed between the request and the end of its read; such a late result is
    // refused without touching the current image.
    if (!GetImageIDs().contains(id)) return false;
    // A read that gave nothing: the file is read now, as the host would.
    if (!prepared) return InMemoryHostAdapter::SelectImage(id, interactive);
    // Comes after the test for an empty result, so only a read that delivered something can be
    // made to fail here.
    if (failingRead == id) {
      // The image is removed before false is returned, so it is already gone from the host when
      // the window learns that the switch failed.
      RemoveImages({id});
      ++failureReports;
      return false;
    }
    return InMemoryHostAdapter::SelectImage(id, interactive);
  }
  // A closed gate for the reads to come.
  void ResetGate() {
    // Replacing the promise also ends any wait on the former gate, since a promise destroyed
    // without a value makes its future ready. The new future must be fetched again here, as
    // get_future works only once per promise.
    gate = std::promise<void>();
    gateFuture = gate.get_future().share();
    gateOpen = false;
    reads = 0;
  }
  // Lets every read waiting, and every read to come, finish.
  void OpenGate() {
    // Setting a promise twice throws, so the flag lets a test open the gate any number of times.
    if (!gateOpen) gate.set_value();
    gateOpen = true;
  }

  // Not owned: it points at the log of the window that MakeWindow built last and is null before
  // the first one. It is valid only as long as that window lives.
  QStringList* log = nullptr;
  bool decodeOnWorker = false;
  bool readGivesNothing = false;
  // The id whose prepared selection fails; -1 stands for none, since the images here are numbered
  // from 0.
  int failingRead = -1;
  int failureReports = 0;
  // Atomic because the reads count it up on pool threads while the test thread may reset it.
  std::atomic<int> reads{0};

 private:
  // Must stay declared ahead of gateFuture, whose initializer takes its future from this promise.
  std::promise<void> gate;
  std::shared_future<void> gateFuture = gate.get_future().share();
  bool gateOpen = false;
};

// The window's own steps go into the shared log too, each with the state it
// must find: the filter's intensity when the controls are told, and whether
// the pipelines are rebuilt yet when the title and the view are reset.
class SwitchingWindow : public TestFilterWindow {
 public:
  using TestFilterWindow::TestFilterWindow;

  void CopyCurrentParametersToControls() override {
    // Written before the base runs, so the number is what the filter holds at the moment the
    // controls are told. For the third picture that is 10 × 3, logged as Controls(30); a call made
    // before the new settings were applied would show the old intensity.
    log << QStringLiteral("Controls(%1)").arg(CurrentIntensity());
    TestFilterWindow::CopyCurrentParametersToControls();
  }
  void UpdateWindowTitle() override {
    log << QStringLiteral("Title(%1)").arg(PipelinesRebuilt() ? "rebuilt" : "old");
    TestFilterWindow::UpdateWindowTitle();
  }

  static int CurrentIntensity() {
    // Reads through the global general filter, so it works only between SetUp and TearDown.
    return GetIntParameter(GeneralFilter::Instance()->CurrentParameters(), kIntensity);
  }
  // Both pipelines hold data objects other than the ones noted before.
  bool PipelinesRebuilt() const {
    // Returns true only if both pipelines hold data at addresses other than the noted ones; a
    // pipeline of another type or one without data counts as not rebuilt. Without a call to
    // NotePipelines the noted addresses are null, and any existing data passes as rebuilt.
    Filter& filter = *GeneralFilter::Instance()->GetFilter();
    const auto* p8 = dynamic_cast<DauberyRenderPipeline<unsigned char>*>(&filter.GetPipeline8());
    const auto* p16 = dynamic_cast<DauberyRenderPipeline<unsigned short>*>(&filter.GetPipeline16());
    return p8 && p16 && p8->PipelineData() && p16->PipelineData() &&
           p8->PipelineData().get() != oldData8 && p16->PipelineData().get() != oldData16;
  }
  void NotePipelines() {
    Filter& filter = *GeneralFilter::Instance()->GetFilter();
    // The stages are built first so that both pipelines surely have data whose address can be
    // noted. Without that, a pipeline built for the first time during the switch would look like
    // one that was reset.
    filter.GetPipeline8().BuildStages(GeneralFilter::Instance()->CurrentParameters());
    filter.GetPipeline16().BuildStages(GeneralFilter::Instance()->CurrentParameters());
    oldData8 = dynamic_cast<DauberyRenderPipeline<unsigned char>&>(filter.GetPipeline8()).PipelineData().get();
    oldData16 =
        dynamic_cast<DauberyRenderPipeline<unsigned short>&>(filter.GetPipeline16()).PipelineData().get();
  }

  QStringList log;
  // Kept for comparison only and never dereferenced, because the data they point at may be gone
  // after a reset.
  const void* oldData8 = nullptr;
  const void* oldData16 = nullptr;
};

// The view reset notes whether the pipelines were rebuilt before it.
class CheckingPreviewArea : public FakePreviewArea {
 public:
  void ResetToImage() override {
    // The entry goes in before the base adds its own, so the log reads Pipelines(...) and then
    // ResetToImage. A reset of the view ahead of the pipelines would therefore show up as
    // Pipelines(old).
    if (window && sharedLog)
      *sharedLog << QStringLiteral("Pipelines(%1)").arg(window->PipelinesRebuilt() ? "rebuilt" : "old");
    FakePreviewArea::ResetToImage();
  }
  SwitchingWindow* window = nullptr;
};

// Holds the host, the filter and at most one window per test. The preview and the host are
// declared before the window, so they outlive it even without TearDown.
class FilterWindowImagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }
  void SetUp() override {
    general_ = CreateGeneralFilter(&host_, 0);
    // An intensity of 50 differs from the 10, 20, 30 and 40 that the first four pictures store, so
    // a test can tell the settings on screen from those of an image that was switched to.
    GeneralFilter::Instance()->CurrentParameters() = Settings(Code::FiOP, 50, QStringLiteral("On screen"));
  }
  void TearDown() override {
    // The window goes first because its operations reach the filter through the global instance.
    window_.reset();
    DestroyGeneralFilter(general_);
  }

  // The window with a strip, as the layout builds it, wired the same way.
  SwitchingWindow& MakeWindow() {
    // If a window exists already, the new one is constructed first and this assignment then
    // destroys the old one, so both exist for a moment.
    window_ = std::make_unique<SwitchingWindow>();
    SwitchingWindow& window = *window_;
    // The window is the strip's parent and deletes it, so tests must not delete it themselves or
    // use it after window_ is reset.
    window.batchStrip = new MultipleThumbnailsWidget(&window, 75, 0.0f, 1, false, 0, false);
    // From here on a change of the strip's current item starts a switch in the window, just as a
    // direct call from a test does.
    QObject::connect(window.batchStrip, &MultipleThumbnailsWidget::CurrentItemChangedSignal, &window,
                     &TestFilterWindow::UpdateForNewImageSelected);
    checkingPreview_.window = &window;
    checkingPreview_.sharedLog = &window.log;
    // The preview belongs to the fixture and serves each window in turn; its window and log
    // pointers are therefore set anew above on every call.
    window.SetPreviewArea(&checkingPreview_);
    window.browserFake.sharedLog = &window.log;
    window.thumbnailsFake.sharedLog = &window.log;
    host_.log = &window.log;
    QObject::connect(&window, &FilterWindow::rerunFilterComingSoon, &window,
                     [&window] { window.log << QStringLiteral("rerunFilterComingSoon"); });
    return window;
  }

  // count pictures in the host, each with path "/photos/pictureN.jpg" and,
  // when stored is set, its own settings (intensity 10 × (N + 1)).
  QList<int> AddPictures(int count, bool stored = true) {
    QList<int> ids;
    for (int i = 0; i < count; ++i) {
      InMemoryImageOptions options;
      // Counts the images already in the host, so a second call goes on with the numbering: with
      // two pictures present the next is picture2.jpg with intensity 30. After all images are
      // removed it starts again at 0.
      const int n = host_.GetImageCount();
      options.path = QStringLiteral("/photos/picture%1.jpg").arg(n);
      const int id = host_.AddImage(Picture(n), options);
      // Without this the image has no settings of its own and depends on what the window gives it.
      if (stored) host_.SetImageParameters(id, Settings(Code::FiWA, 10 * (n + 1)));
      ids << id;
    }
    return ids;
  }

  // Pictures in host and strip, the first one current in both.
  SwitchingWindow& WindowWithPictures(int count) {
    // The pictures must be in the host before updateImagesFromHost, which fills the strip from
    // there. It leaves all of them selected and the first one current.
    AddPictures(count);
    SwitchingWindow& window = MakeWindow();
    window.updateImagesFromHost();
    // Filling the strip logs steps and may request selections itself; the logs and counters are
    // emptied so that a test sees only what it causes.
    window.log.clear();
    window.thumbnailsFake.Clear();
    checkingPreview_.Clear();
    window.browserFake.Clear();
    host_.ResetCounters();
    return window;
  }

  int StripCurrentImage() const {
    QListWidgetItem* current = window_->batchStrip->currentItem();
    // -1 when the strip has no current item, the same value the host gives for no current image.
    return current ? MultipleThumbnailsWidget::ImageIDOf(current) : -1;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  LoggingHost host_;
  IGeneralFilter* general_ = nullptr;
  CheckingPreviewArea checkingPreview_;
  std::unique_ptr<SwitchingWindow> window_;
};

// ---- Switching ----------------------------------------------------------------

TEST_F(FilterWindowImagesTest, ASwitchWaitsForEveryRendererThenRunsItsStepsInOrder) {
  struct Case {
    const char* busy;
    bool factoryBusy;
    bool tileBusy;
  };
  const Case cases[] = {{"thumbnail factory", true, false}, {"preview tile", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busy);
    SwitchingWindow& window = WindowWithPictures(3);
    const QList<int> ids = host_.GetImageIDs();
    // The same medium on screen as in the new image: only a reset makes the
    // pipelines build their data again.
    GeneralFilter::Instance()->CurrentParameters().insert(Code::FiMO, Code::FiWA);
    // Noted after the medium was changed, since the pipelines must hold data for the very medium
    // the new image uses. If they were then left alone, the log would say old.
    window.NotePipelines();
    const int onScreen = SwitchingWindow::CurrentIntensity();
    window.thumbnailsFake.busy = c.factoryBusy;
    checkingPreview_.tileBusy = c.tileBusy;
    // The preview has been running on the old image for a while.
    window.TriggerRedraw(RedrawGeometryChanged);
    // Moves the redraw clock well past zero, so that the zero read after the switch shows a
    // restart.
    clock_.Advance(50);
    window.log.clear();

    // The arguments are the image left and the image wanted. The first attempt is made inside this
    // call and finds a renderer busy, so it only asks the renderers to stop and arms a retry.
    window.UpdateForNewImageSelected(ids[0], ids[2]);
    for (int retry = 1; retry <= 3; ++retry) {
      SCOPED_TRACE(retry);
      EXPECT_EQ(host_.GetCurrentImageID(), ids[0]);
      EXPECT_EQ(SwitchingWindow::CurrentIntensity(), onScreen) << "nothing of the new image applied";
      // One stop request per attempt: the call above makes the first, and each millisecond on the
      // clock brings one more. The loop ends by advancing once again, which makes four in all.
      EXPECT_EQ(window.thumbnailsFake.Count(QStringLiteral("StopAll")), retry);
      EXPECT_EQ(checkingPreview_.Count(QStringLiteral("AbortRendering")), retry);
      EXPECT_TRUE(window.batchStrip->IsRenderingCancelled());
      EXPECT_EQ(window.log.count(QStringLiteral("ResetToImage")), 0);
      clock_.Advance(1);
    }

    window.thumbnailsFake.busy = false;
    checkingPreview_.tileBusy = false;
    window.log.clear();
    // One more millisecond fires the pending retry, which now finds the renderers idle and carries
    // out the switch. That attempt sends no further stop request, so the count stays at 4.
    clock_.Advance(1);
    // Resume has to precede the selection so that thumbnails can be rendered again, and the
    // controls must follow it, as they show the new intensity of 30. The title comes while the
    // pipelines are still old; the preview is reset only after they are rebuilt.
    EXPECT_EQ(window.log.join(QStringLiteral(", ")),
              QStringLiteral("Resume, SelectImage(%1), Controls(30), Title(old), Pipelines(rebuilt), "
                             "ResetToImage, NewImage, RefreshThumbnails, "
                             "SelectSettingByName(Portrait|Soft|false), rerunFilterComingSoon")
                  .arg(ids[2]));
    // The redraw clock starts over for the new image: the quick pass 10 ms on.
    EXPECT_EQ(window.redrawClock.ElapsedMs(), 0);
    EXPECT_FALSE(window.quickPassEmitted);
    EXPECT_FALSE(window.fullPassEmitted);
    QSignalSpy quick(&window, &FilterWindow::FilterStep1);
    // At 9 ms the delay of 10 is not reached and nothing is sent; one millisecond later the quick
    // pass goes out once.
    clock_.Advance(9);
    window.RedrawTimerTimeout();
    EXPECT_EQ(quick.count(), 0);
    clock_.Advance(1);
    window.RedrawTimerTimeout();
    EXPECT_EQ(quick.count(), 1);
    EXPECT_EQ(host_.GetCurrentImageID(), ids[2]);
    EXPECT_FALSE(window.batchStrip->IsRenderingCancelled());
    EXPECT_FALSE(window.thumbnailsFake.stopped);
    clock_.Advance(10);
    EXPECT_EQ(window.thumbnailsFake.Count(QStringLiteral("StopAll")), 4) << "no retry left armed";

    // Ends the window while its images still exist, so the removal below reaches no strip and
    // starts no switch.
    window_.reset();
    host_.RemoveImages(ids);
  }
}

TEST_F(FilterWindowImagesTest, RequestsWhileRenderersRunShareOneRetry) {
  SwitchingWindow& window = WindowWithPictures(3);
  window.thumbnailsFake.busy = true;
  // The window keeps timers of its own armed, such as the redraw timer, so the test compares
  // against this count and not against zero.
  const int armed = clock_.ArmedTimerCount();
  window.UpdateForNewImageSelected(0, 1);
  window.UpdateForNewImageSelected(0, 2);
  EXPECT_EQ(clock_.ArmedTimerCount(), armed + 1);
  clock_.Advance(1);
  // Each of the two requests stops the renderers once, and the single shared retry does so a third
  // time. Two separate retries would give four.
  EXPECT_EQ(window.thumbnailsFake.Count(QStringLiteral("StopAll")), 3);
  window.thumbnailsFake.busy = false;
  clock_.Advance(1);
  EXPECT_EQ(host_.SelectionRequests(), QList<int>({2})) << "only the last request is made current";
}

TEST_F(FilterWindowImagesTest, ARequestBackToTheCurrentImageLetsTheStoppedRenderersRunAgain) {
  SwitchingWindow& window = WindowWithPictures(3);
  window.thumbnailsFake.busy = true;
  window.UpdateForNewImageSelected(0, 2);
  ASSERT_TRUE(window.thumbnailsFake.stopped);
  ASSERT_TRUE(window.batchStrip->IsRenderingCancelled());

  // The wanted image is the current one again, so there is nothing to wait for and the stopped
  // renderers are released at once.
  window.UpdateForNewImageSelected(2, 0);
  EXPECT_FALSE(window.thumbnailsFake.stopped);
  EXPECT_FALSE(window.batchStrip->IsRenderingCancelled());
  // The aborted preview pass runs again.
  EXPECT_FALSE(window.quickPassEmitted);
  EXPECT_FALSE(window.fullPassEmitted);
  // Long enough for a retry due after 1 ms to fire, yet below the 10 ms of the quick pass. The
  // count of 1 shows that it made no further stop request.
  clock_.Advance(5);
  EXPECT_EQ(window.thumbnailsFake.Count(QStringLiteral("StopAll")), 1) << "the retry found nothing to do";
  EXPECT_TRUE(host_.SelectionRequests().isEmpty());
}

TEST_F(FilterWindowImagesTest, AModifiedSettingClearsTheBrowserSelectionAfterMarkingIt) {
  SwitchingWindow& window = WindowWithPictures(2);
  ParameterMap modified = Settings(Code::FiPA, 70, QStringLiteral("Chalk"));
  // This flag says the settings no longer match the preset they came from. The browser is still
  // told the name first, and its selection is then cleared so that no preset appears to be in use.
  modified.insert(Code::SEmo, true);
  host_.SetImageParameters(1, modified);
  window.UpdateForNewImageSelected(0, 1);
  EXPECT_EQ(window.browserFake.calls,
            QStringList({QStringLiteral("RefreshThumbnails"),
                         QStringLiteral("SelectSettingByName(Portrait|Chalk|false)"),
                         QStringLiteral("ClearSelection")}));
}

TEST_F(FilterWindowImagesTest, ReselectingTheCurrentImageDoesNothing) {
  SwitchingWindow& window = WindowWithPictures(3);
  // Lets time pass after the filling, so that a step still pending from it would show up in the
  // log as well.
  clock_.Advance(50);
  window.UpdateForNewImageSelected(0, 0);
  EXPECT_TRUE(window.log.isEmpty()) << window.log.join(", ").toStdString();
  EXPECT_TRUE(host_.SelectionRequests().isEmpty());
}

TEST_F(FilterWindowImagesTest, AFailedLoadSelectsThePreviousImageAgain) {
  SwitchingWindow& window = WindowWithPictures(3);
  host_.FailSelectionOf(2);
  const int onScreen = SwitchingWindow::CurrentIntensity();
  window.UpdateForNewImageSelected(0, 2);
  // The failed image is asked for first, then the one before it, which makes the host and the
  // screen agree again.
  EXPECT_EQ(host_.SelectionRequests(), QList<int>({2, 0}));
  EXPECT_EQ(host_.GetCurrentImageID(), 0);
  EXPECT_EQ(SwitchingWindow::CurrentIntensity(), onScreen) << "no setting was loaded";
  EXPECT_FALSE(window.log.join(QString()).contains(QStringLiteral("Controls")));
  // The preview, navigator and thumbnails start over all the same.
  EXPECT_TRUE(window.log.contains(QStringLiteral("ResetToImage")));
  EXPECT_TRUE(window.log.contains(QStringLiteral("NewImage")));
}

// Pumps events until done() or five seconds; false at the bound.
bool PumpUntil(const std::function<bool()>& done) {
  // Measures real time and not the test clock, because the work waited for runs on another thread
  // and the test clock moves only when a test advances it.
  QElapsedTimer bound;
  bound.start();
  while (!done() && bound.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asks once more after the loop, so a condition that came true in the last round still counts as
  // met.
  return done();
}

// A host that decodes on a worker: the switch returns at once, the window
// keeps its image before and its event loop runs, and what is installed is
// the last image asked for, once its decode is done.
TEST_F(FilterWindowImagesTest, ADecodeOnAWorkerKeepsTheWindowRunningUntilTheImageIsInstalled) {
  enum Then { kNothing, kAnotherImage, kBackToTheCurrent, kAReadGivingNothing };
  struct Case {
    const char* name;
    Then then;
    const char* reads;  // the decodes started before the first one ends
    int shown;          // index of the image current at the end
    const char* after;  // the window's steps once the decodes end
  } cases[] = {
      {"one switch", kNothing, "PrepareImageSelection(1)", 1,
       "Resume, SelectPreparedImage(1), Controls(20), Title, Pipelines, ResetToImage, NewImage, RefreshThumbnails, "
       "SelectSettingByName(Portrait|Soft|false)"},
      {"another image asked for meanwhile", kAnotherImage, "PrepareImageSelection(1)", 2,
       "PrepareImageSelection(2), Resume, SelectPreparedImage(2), Controls(30), Title, Pipelines, ResetToImage, "
       "NewImage, RefreshThumbnails, SelectSettingByName(Portrait|Soft|false)"},
      {"back to the image shown", kBackToTheCurrent, "PrepareImageSelection(1)", 0, ""},
      {"a read that gave nothing", kAReadGivingNothing, "PrepareImageSelection(1)", 1,
       "Resume, SelectPreparedImage(1), Controls(20), Title, Pipelines, ResetToImage, NewImage, RefreshThumbnails, "
       "SelectSettingByName(Portrait|Soft|false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchingWindow& window = WindowWithPictures(3);
    host_.ResetGate();
    host_.decodeOnWorker = true;
    host_.readGivesNothing = c.then == kAReadGivingNothing;
    const QList<int> ids = host_.GetImageIDs();
    // The case texts name images by index, but ids need not start at 0 once earlier images were
    // removed, so each index is replaced by its id. The parentheses are part of the pattern: (2)
    // is replaced, while Controls(20) stays as it is.
    const auto withIds = [&ids](const char* text) {
      QString s = QString::fromLatin1(text);
      for (int i = 0; i < ids.size(); ++i) s.replace(QStringLiteral("(%1)").arg(i), QStringLiteral("(%1)").arg(ids[i]));
      return s.toStdString();
    };
    const int onScreen = SwitchingWindow::CurrentIntensity();
    // A busy tile holds the switch back in addition to the closed gate, so nothing can be
    // installed until both are released below.
    checkingPreview_.tileBusy = true;

    window.UpdateForNewImageSelected(ids[0], ids[1]);
    // Only one decode runs at a time. The second request is remembered, its read starts after the
    // first has ended, and the first result is dropped: the expected steps contain no
    // SelectPreparedImage for image 1.
    if (c.then == kAnotherImage) window.UpdateForNewImageSelected(ids[1], ids[2]);
    // The read cannot be called off, so the window still counts as loading; when it ends, its
    // result is dropped and no step is logged.
    if (c.then == kBackToTheCurrent) window.UpdateForNewImageSelected(ids[1], ids[0]);
    EXPECT_TRUE(window.IsLoadingImage());
    EXPECT_GE(checkingPreview_.Count(QStringLiteral("AbortRendering")), 1) << "the renderers stop meanwhile";
    // The event loop runs while the file is read; the image before stays.
    bool ran = false;
    // A zero timer fires only from a running event loop, so it proves that the request returned
    // without waiting for the file.
    QTimer::singleShot(0, &window, [&ran] { ran = true; });
    EXPECT_TRUE(PumpUntil([&ran] { return ran; }));
    EXPECT_EQ(host_.GetCurrentImageID(), ids[0]);
    EXPECT_EQ(SwitchingWindow::CurrentIntensity(), onScreen);
    EXPECT_EQ(window.log.filter(QStringLiteral("Prepare")).join(QStringLiteral(", ")).toStdString(),
              withIds(c.reads));

    window.log.clear();
    // The log is emptied first, so the text compared below holds only the steps that follow the
    // end of the first decode.
    checkingPreview_.tileBusy = false;
    host_.OpenGate();
    EXPECT_TRUE(PumpUntil([&] { return !window.IsLoadingImage(); }));
    EXPECT_EQ(host_.GetCurrentImageID(), ids[c.shown]);
    // The expected texts leave this announcement out. The old and rebuilt marks are cut as well,
    // since NotePipelines was not called here and they would say nothing about the switch.
    window.log.removeAll(QStringLiteral("rerunFilterComingSoon"));
    // No SelectImage: nothing is read on the GUI thread.
    EXPECT_EQ(window.log.join(QStringLiteral(", ")).remove(QRegularExpression(QStringLiteral("\\((old|rebuilt)\\)")))
                  .toStdString(),
              withIds(c.after));
    EXPECT_FALSE(window.batchStrip->IsRenderingCancelled());
    EXPECT_FALSE(window.thumbnailsFake.stopped);

    window_.reset();
    host_.decodeOnWorker = false;
    host_.readGivesNothing = false;
    host_.RemoveImages(ids);
  }
}

// The host reports the failure once and removes the file; the strip then
// asks for the row before the removed one, which is read like any other.
TEST_F(FilterWindowImagesTest, AFileThatFailsToDecodeIsReportedOnceAndTheStripsNextChoiceShown) {
  struct Case {
    int failing;  // indices into the three images; the first is current
    int shown;
    int decodes;
  } cases[] = {{1, 0, 1}, {2, 1, 2}};
  // If image 1 fails, the row before it is image 0, still current, so one decode is enough and the
  // intensity stays. If image 2 fails, the strip asks for image 1, which takes a second decode and
  // brings intensity 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    SwitchingWindow& window = WindowWithPictures(3);
    host_.ResetGate();
    // The gate is open before the first request, so the reads run through without waiting and the
    // test only has to pump events.
    host_.OpenGate();
    host_.decodeOnWorker = true;
    const QList<int> ids = host_.GetImageIDs();
    host_.failingRead = ids[c.failing];
    host_.failureReports = 0;
    const int onScreen = SwitchingWindow::CurrentIntensity();
    window.UpdateForNewImageSelected(ids[0], ids[c.failing]);
    ASSERT_TRUE(PumpUntil([&] { return !window.IsLoadingImage(); }));
    EXPECT_EQ(host_.failureReports, 1);
    EXPECT_FALSE(host_.GetImageIDs().contains(ids[c.failing]));
    EXPECT_EQ(window.batchStrip->count(), 2);
    EXPECT_EQ(host_.GetCurrentImageID(), ids[c.shown]);
    EXPECT_EQ(StripCurrentImage(), ids[c.shown]);
    // The image before keeps what is on screen; another one brings its own.
    EXPECT_EQ(SwitchingWindow::CurrentIntensity(), c.shown == 0 ? onScreen : 10 * (c.shown + 1));
    EXPECT_EQ(window.log.filter(QStringLiteral("PrepareImageSelection")).size(), c.decodes);
    // The pattern with its parenthesis matches neither SelectPreparedImage( nor
    // PrepareImageSelection(, so it counts direct selections alone.
    EXPECT_EQ(window.log.filter(QStringLiteral("SelectImage(")).size(), 0);
    EXPECT_FALSE(window.batchStrip->IsRenderingCancelled());

    window_.reset();
    host_.decodeOnWorker = false;
    host_.RemoveImages(host_.GetImageIDs());
  }
}

// ---- New images -------------------------------------------------------------------

TEST_F(FilterWindowImagesTest, TheFirstGroupSelectsAllAndBecomesCurrent) {
  struct Case {
    const char* name;
    bool hostHasCurrent;  // the second image, or none at all
  };
  const Case cases[] = {{"another image current", true}, {"no image current yet", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch in the previous case loaded the first image's settings into the filter, so the
    // ones on screen are put back before each case.
    GeneralFilter::Instance()->CurrentParameters() =
        Settings(Code::FiOP, 50, QStringLiteral("On screen"));
    // Without a first image made current by the host, the case starts from a current id of -1, and
    // the window has to choose one itself.
    host_.SetFirstImageBecomesCurrent(c.hostHasCurrent);
    const QList<int> ids = AddPictures(3);
    // Picture 2 comes without settings and takes those on screen.
    host_.SetImageParameters(ids[2], NewParameterMap());
    if (c.hostHasCurrent) host_.SelectImage(ids[1], false);
    ASSERT_EQ(host_.GetCurrentImageID(), c.hostHasCurrent ? ids[1] : -1);
    SwitchingWindow& window = MakeWindow();
    window.filesAdded(ids);

    MultipleThumbnailsWidget& strip = *window.batchStrip;
    ASSERT_EQ(strip.count(), 3);
    EXPECT_EQ(strip.SelectedImageIDs().size(), 3);
    EXPECT_EQ(strip.currentRow(), 0);
    EXPECT_EQ(host_.GetCurrentImageID(), ids[0]);
    // The request must name the same image as the host, or a later request for that image would be
    // judged against an outdated wish.
    EXPECT_EQ(window.requestedImageId, ids[0]);
    EXPECT_EQ(SwitchingWindow::CurrentIntensity(),
              GetIntParameter(host_.GetImageParameters(ids[0]), kIntensity));
    EXPECT_EQ(strip.item(1)->toolTip(), QStringLiteral("picture1.jpg"));
    EXPECT_FALSE(strip.item(1)->icon().isNull()) << "the placeholder fits the item";
    EXPECT_EQ(window.imageEntries.keys(), ids);
    // The jump to the first image stamps the time, from which the wait before the next automatic
    // jump is measured.
    EXPECT_EQ(window.lastAutoSwitch, clock_.ElapsedMs());
    // Stored settings are kept; the image without takes the on-screen ones
    // as they were before the switch applied the first image's.
    EXPECT_EQ(GetIntParameter(host_.GetImageParameters(ids[1]), kIntensity), 20);
    EXPECT_EQ(GetIntParameter(host_.GetImageParameters(ids[2]), kIntensity), 50);
    EXPECT_EQ(GetStringParameter(host_.GetImageParameters(ids[2]), Code::SEna), QStringLiteral("On screen"));
    window_.reset();
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(FilterWindowImagesTest, AGroupWithinThreeSecondsOfTheLastJumpIsAppended) {
  struct Case {
    const char* name;
    QDateTime localStart;
    int64_t later;
    bool switches;
  };
  const QDate day(2024, 3, 1);
  const Case cases[] = {
      {"one second later", QDateTime(day, QTime(12, 0)), 1000, false},
      {"exactly three seconds", QDateTime(day, QTime(12, 0)), 3000, false},
      {"just past three seconds", QDateTime(day, QTime(12, 0)), 3001, true},
      // The local time wraps to 00:00:00; the rule does not.
      {"across midnight", QDateTime(day, QTime(23, 59, 59)), 2000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A clock for this case alone, because the midnight case needs its own local start time.
    TestClock clock(c.localStart);
    clock.Advance(10 * 1000);
    const QList<int> first = AddPictures(2);
    SwitchingWindow& window = MakeWindow();
    window.filesAdded(first);
    ASSERT_EQ(host_.GetCurrentImageID(), first[0]);

    // The limit itself still counts as within: at 3000 ms the group is only appended, and at 3001
    // ms the window jumps to it.
    clock.Advance(c.later);
    const QList<int> second = AddPictures(2);
    window.filesAdded(second);
    EXPECT_EQ(window.batchStrip->count(), 4);
    EXPECT_EQ(host_.GetCurrentImageID(), c.switches ? second[0] : first[0]);
    // Rows 0 and 1 belong to the first group, so a jump lands on row 2, the first of the new
    // group.
    EXPECT_EQ(window.batchStrip->currentRow(), c.switches ? 2 : 0);
    EXPECT_EQ(window.batchStrip->SelectedImageIDs().size(), c.switches ? 1 : 2)
        << "only the first group selects all";
    window_.reset();
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(FilterWindowImagesTest, TheBatchPaneShowsWithTwoOrMoreImages) {
  for (int count : {1, 2, 3}) {
    SCOPED_TRACE(count);
    SwitchingWindow& window = MakeWindow();
    window.batchPane = new PaneAutoHide(&window, PaneAutoHide::kBottom, new QWidget, QStringLiteral("BatchPane"));
    window.filesAdded(AddPictures(count));
    // Uses isHidden and not isVisible, since a child of a window that was never shown is not
    // visible even when it is not hidden.
    EXPECT_EQ(!window.batchPane->isHidden(), count >= 2);
    window_.reset();
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(FilterWindowImagesTest, TheFirstFillingRefreshesTheBrowserOnce) {
  struct Case {
    const char* name;
    int hostKind;
    int images;
    bool alreadyCurrent;  // the host made the first image current
    int refreshes;        // the switch's own refresh included
  };
  const Case cases[] = {
      {"stand-alone without images", IHostAdapter::Standalone, 0, true, 1},
      {"plug-in with images", IHostAdapter::Plugin, 2, true, 1},
      {"stand-alone with images: by the switch", IHostAdapter::Standalone, 2, false, 1},
      {"stand-alone over the current image: no switch runs", IHostAdapter::Standalone, 2, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.SetHostKind(c.hostKind);
    host_.SetFirstImageBecomesCurrent(c.alreadyCurrent);
    AddPictures(c.images);
    SwitchingWindow& window = MakeWindow();
    window.updateImagesFromHost();
    // One refresh in every case, whichever way it comes about: a switch refreshes the browser
    // itself, so a further one for the filling would make two, while a filling without a switch
    // must still bring its own.
    EXPECT_EQ(window.browserFake.Count(QStringLiteral("RefreshThumbnails")), c.refreshes);
    EXPECT_EQ(window.batchStrip->count(), c.images);

    // From now on the host's announcements reach the window.
    const int id = host_.AddImage(Picture(9));
    emit host_.FilesAdded({id});
    EXPECT_EQ(window.batchStrip->count(), c.images + 1);
    window_.reset();
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(FilterWindowImagesTest, WithoutAStripNewImagesAreIgnored) {
  // Built directly and not through MakeWindow, so the window has neither a strip nor the logging
  // set up there.
  window_ = std::make_unique<SwitchingWindow>();
  window_->filesAdded(AddPictures(2));
  EXPECT_TRUE(window_->imageEntries.isEmpty());
  EXPECT_EQ(host_.SelectionRequests().size(), 0);
}

TEST_F(FilterWindowImagesTest, NavigationButtonsFollowTheCurrentRow) {
  SwitchingWindow& window = WindowWithPictures(3);
  window.nextButton = new QToolButton(&window);
  window.previousButton = new QToolButton(&window);
  struct Case {
    int row;
    bool next;
    bool previous;
  };
  // Goes from the last row to the first, since row 0 is current already and would cause no switch.
  // It also ends on row 0, from where the move to the next image below starts. Rows and ids agree
  // because the host is new and numbers its images from 0.
  for (const Case& c : {Case{2, false, true}, Case{1, true, true}, Case{0, true, false}}) {
    SCOPED_TRACE(c.row);
    window.batchStrip->SetCurrentImageRow(c.row, QItemSelectionModel::ClearAndSelect, true, false, false);
    EXPECT_EQ(host_.GetCurrentImageID(), c.row);
    EXPECT_EQ(window.nextButton->isEnabled(), c.next);
    EXPECT_EQ(window.previousButton->isEnabled(), c.previous);
  }
  window.MoveNext();
  EXPECT_EQ(host_.GetCurrentImageID(), 1);
  window.MovePrevious();
  EXPECT_EQ(host_.GetCurrentImageID(), 0);
}

TEST_F(FilterWindowImagesTest, SelectAllNoneTogglesBetweenOneAndAll) {
  SwitchingWindow& window = WindowWithPictures(3);
  MultipleThumbnailsWidget& strip = *window.batchStrip;
  ASSERT_EQ(strip.SelectedImageIDs().size(), 3);
  // With all three selected the first call reduces the selection to the current image; with only
  // one selected the next call takes all again.
  window.SelectAllNone();
  EXPECT_EQ(strip.SelectedImageIDs(), QList<int>({0}));
  window.SelectAllNone();
  EXPECT_EQ(strip.SelectedImageIDs().size(), 3);
}

// ---- Copy and paste to the selection -------------------------------------------

TEST_F(FilterWindowImagesTest, CopyingMarksEverySelectedImageEvenWhenEqual) {
  SwitchingWindow& window = WindowWithPictures(3);
  const ParameterMap chosen = Settings(Code::FiPS, 20);
  host_.SetImageParameters(1, chosen);  // already equal
  window.batchStrip->SelectAll(false);
  window.batchStrip->item(1)->setSelected(true);
  window.batchStrip->item(2)->setSelected(true);
  // Changes only what is on screen; the host still stores 10 for the current image. The 77 found
  // afterwards shows that copying saves the current image's settings even though it is not
  // selected.
  GeneralFilter::Instance()->CurrentParameters().insert(kIntensity, 77);

  window.CopySettingsToSelection(chosen);
  for (int id : {1, 2}) {
    SCOPED_TRACE(id);
    ParameterMap stored = host_.GetImageParameters(id);
    EXPECT_TRUE(GetBoolParameter(stored, Code::FUsC));
    // The mark is the one difference allowed, so it is taken out before the maps are compared.
    stored.remove(Code::FUsC);
    EXPECT_TRUE(ParameterMapsEqual(stored, chosen));
  }
  EXPECT_FALSE(GetBoolParameter(host_.GetImageParameters(0), Code::FUsC)) << "not selected";
  EXPECT_EQ(GetIntParameter(host_.GetImageParameters(0), kIntensity), 77)
      << "the current image keeps what is on screen";
}

TEST_F(FilterWindowImagesTest, PasteReappliesTheCurrentImagesMap) {
  SwitchingWindow& window = WindowWithPictures(3);
  window.copiedSettings = Settings(Code::FiIN, 64, QStringLiteral("Copied"));

  // The filling left all three images selected, the current one among them, so the pasted settings
  // must reach the filter as well as the host.
  window.PasteSettingsToSelection(window.copiedSettings);
  EXPECT_EQ(SwitchingWindow::CurrentIntensity(), 64);
  EXPECT_EQ(GetStringParameter(GeneralFilter::Instance()->CurrentParameters(), Code::SEna),
            QStringLiteral("Copied"));
  // Comparing the whole log shows that the controls were told once and that no switch ran.
  EXPECT_EQ(window.log, QStringList({QStringLiteral("Controls(64)")}))
      << "the controls show the pasted settings";
  for (int id : host_.GetImageIDs()) EXPECT_TRUE(GetBoolParameter(host_.GetImageParameters(id), Code::FUsC));
}

// ---- The open dialog ----------------------------------------------------------------

TEST_F(FilterWindowImagesTest, TheOpenDialogRemembersTheFirstFilesFolder) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString first = folder.filePath(QStringLiteral("a.jpg"));
  // Lies in another folder than the first file, so the stored folder shows which of the two
  // decided it.
  const QString second = QDir::tempPath() + QStringLiteral("/b.tif");
  ScriptedPrompts prompts;
  prompts.AnswerFiles({first, second});
  // Answers are used in the order they were given; the empty one serves the second dialog as a
  // cancel.
  prompts.AnswerFiles({});

  SwitchingWindow& window = MakeWindow();
  window.showFileOpen();
  ASSERT_EQ(prompts.Calls().size(), 1);
  const FileRequest& request = prompts.Calls()[0].files;
  EXPECT_EQ(request.kind, FileChooserKind::kOpenFiles);
  EXPECT_EQ(request.parent, &window);
  EXPECT_EQ(request.caption, QStringLiteral("Open"));
  // Nothing is stored yet in the sandbox, so the dialog starts in the home folder.
  EXPECT_EQ(request.folder, QDir::homePath());
  EXPECT_EQ(request.filter, QStringLiteral("Images (*.jpg *.jpeg *.tif *.tiff)"));
  EXPECT_EQ(host_.AddedFiles(), QStringList({first, second}));
  EXPECT_EQ(QSettings().value(SharedSettings::kDefaultFileOpen.Path()).toString(),
            QFileInfo(first).absolutePath());

  // A later window over the same store starts there; a cancel changes nothing.
  window_ = std::make_unique<SwitchingWindow>();
  window_->showFileOpen();
  ASSERT_EQ(prompts.Calls().size(), 2);
  EXPECT_EQ(prompts.Calls()[1].files.folder, QFileInfo(first).absolutePath());
  EXPECT_EQ(host_.AddedFiles().size(), 2);
  EXPECT_EQ(QSettings().value(SharedSettings::kDefaultFileOpen.Path()).toString(),
            QFileInfo(first).absolutePath());
}

// ---- Drops ----------------------------------------------------------------------------

class FilterWindowDropTest : public FilterWindowImagesTest {
 protected:
  void SetUp() override {
    // The base creates the filter and the settings on screen; the folder is needed only by the
    // drop tests.
    FilterWindowImagesTest::SetUp();
    ASSERT_TRUE(root_.isValid());
    for (const char* name : {"photo.JPG", "drawing.png", "notes.txt", "scan.jpeg", "pictures/one.jpg",
                             "pictures/two.TIFF", "pictures/.hidden.jpg", "pictures/three.png",
                             "pictures/deeper/four.jpg"}) {
      const QString path = Path(name);
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      // Opening for writing creates the file and leaves it empty, so the choice among dropped
      // files can rest only on names and places, not on content.
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  QString Path(const QString& name) const { return root_.filePath(name); }
  QUrl Local(const QString& name) const { return QUrl::fromLocalFile(Path(name)); }

  QTemporaryDir root_;
};

TEST_F(FilterWindowDropTest, DroppedFilesComeFirstThenTheFoldersImages) {
  struct Case {
    const char* name;
    QList<QUrl> urls;
    QStringList files;      // in this order
    QStringList fromFolder;  // after them, in any order
  };
  // Hidden files, other formats and deeper folders are left out: .hidden.jpg, three.png and
  // deeper/four.jpg must not appear. The suffix counts in capitals too, as in two.TIFF.
  const QStringList folderImages = {Path("pictures/one.jpg"), Path("pictures/two.TIFF")};
  const Case cases[] = {
      {"capital suffix", {Local("photo.JPG")}, {Path("photo.JPG")}, {}},
      {"png and text", {Local("drawing.png"), Local("notes.txt")}, {}, {}},
      {"folder before a file", {Local("pictures"), Local("scan.jpeg")}, {Path("scan.jpeg")}, folderImages},
      {"remote and missing",
       {QUrl(QStringLiteral("https://example.com/p.jpg")), Local("gone.jpg")},
       {},
       {}},
  };
  SwitchingWindow& window = MakeWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The host goes on collecting added files across the cases, so each case looks only at those
    // after this position.
    const int before = host_.AddedFiles().size();
    window.urlsDropped(c.urls);
    const QStringList added = host_.AddedFiles().mid(before);
    ASSERT_EQ(added.size(), c.files.size() + c.fromFolder.size());
    EXPECT_EQ(added.mid(0, c.files.size()), c.files);
    const QStringList rest = added.mid(c.files.size());
    // Compared as sets, since the order in which a folder lists its files is not part of the rule.
    // The size check above keeps a duplicate from slipping through.
    EXPECT_EQ(QSet<QString>(rest.begin(), rest.end()),
              QSet<QString>(c.fromFolder.begin(), c.fromFolder.end()));
  }
}

TEST_F(FilterWindowDropTest, OnlyTheStandAloneHostTakesDrops) {
  struct Case {
    int hostKind;
    bool takes;
  };
  for (const Case& c : {Case{IHostAdapter::Standalone, true}, Case{IHostAdapter::External, false},
                        Case{IHostAdapter::Plugin, false}}) {
    SCOPED_TRACE(c.hostKind);
    host_.SetHostKind(c.hostKind);
    SwitchingWindow& window = MakeWindow();
    const int before = host_.AddedFiles().size();
    QMimeData urls;
    urls.setUrls({Local("photo.JPG")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_EQ(enter.isAccepted(), c.takes);
    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(move.isAccepted(), c.takes);
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // Called directly to show that the window refuses files under the other hosts even when no
    // event handler stands in between. For the stand-alone host, drop and call add one file each.
    window.urlsDropped({Local("photo.JPG")});
    EXPECT_EQ(host_.AddedFiles().size() - before, c.takes ? 2 : 0) << "the drop and the direct call";

    QMimeData text;
    text.setText(QStringLiteral("photo.JPG"));
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &textEnter);
    // A file name given as plain text is not taken as a file, even when the host accepts drops.
    EXPECT_FALSE(textEnter.isAccepted()) << "no URLs";
  }
}

// ---- Removal --------------------------------------------------------------------------

TEST_F(FilterWindowImagesTest, RemovalReachesTheStripTwiceAndLeavesTheFirstImageCurrent) {
  SwitchingWindow& window = WindowWithPictures(4);
  MultipleThumbnailsWidget& strip = *window.batchStrip;
  strip.SetCurrentImageRow(2, QItemSelectionModel::ClearAndSelect, true, false, false);
  ASSERT_EQ(host_.GetCurrentImageID(), 2);
  // Adds the last row to the selection without making it current, so the removal covers the
  // current image and another one.
  strip.item(3)->setSelected(true);
  ASSERT_EQ(strip.SelectedImageIDs(), QList<int>({2, 3}));

  // Attached only now, so the change to row 2 above is not counted.
  QSignalSpy changes(&strip, &MultipleThumbnailsWidget::CurrentItemChangedSignal);
  window.removeSelected();
  EXPECT_EQ(host_.GetImageIDs(), QList<int>({0, 1}));
  ASSERT_EQ(strip.count(), 2);
  // Once through the host's signal (the row before the removed ones), once
  // directly (nothing left to remove: the first row).
  ASSERT_EQ(changes.count(), 2);
  // The second argument of the signal is the newly current image. Removing rows 2 and 3 leads to
  // row 1 first, and the second pass then moves to row 0.
  EXPECT_EQ(changes[0][1].toInt(), 1);
  EXPECT_EQ(changes[1][1].toInt(), 0);
  EXPECT_EQ(strip.currentRow(), 0);
  EXPECT_EQ(host_.GetCurrentImageID(), 0);
  EXPECT_EQ(SwitchingWindow::CurrentIntensity(), 10);
}

TEST_F(FilterWindowImagesTest, TheOkButtonFollowsAdditionsAndRemovals) {
  SwitchingWindow& window = MakeWindow();
  window.okButton = new QPushButton(&window);
  // Filling from an empty host also brings the button to its state, which would otherwise be
  // enabled as Qt creates it.
  window.updateImagesFromHost();
  EXPECT_FALSE(window.okButton->isEnabled()) << "no image yet";

  window.filesAdded(AddPictures(2));
  EXPECT_TRUE(window.okButton->isEnabled());
  window.batchStrip->SelectAll(true);
  window.removeSelected();
  EXPECT_EQ(window.batchStrip->count(), 0);
  EXPECT_FALSE(window.okButton->isEnabled());
}

TEST_F(FilterWindowImagesTest, RemovingNothingTouchesNeitherHostNorStrip) {
  SwitchingWindow& window = WindowWithPictures(2);
  // Clears the selection the filling made, so the removal has nothing to work on although an image
  // is still current.
  window.batchStrip->SelectAll(false);
  QSignalSpy changes(window.batchStrip, &MultipleThumbnailsWidget::CurrentItemChangedSignal);
  window.removeSelected();
  EXPECT_EQ(host_.GetImageIDs().size(), 2);
  EXPECT_EQ(changes.count(), 0);
}

TEST_F(FilterWindowImagesTest, TheShortcutsExistInStandAloneUseOnly) {
  for (int kind : {IHostAdapter::Standalone, IHostAdapter::External, IHostAdapter::Plugin}) {
    SCOPED_TRACE(kind);
    host_.SetHostKind(kind);
    SwitchingWindow& window = MakeWindow();
    window.createMenu();
    const bool standalone = kind == IHostAdapter::Standalone;
    ASSERT_EQ(window.openShortcut != nullptr, standalone);
    ASSERT_EQ(window.removeShortcut != nullptr, standalone);
    // Under the other hosts both shortcuts are null, as checked above, so their keys must not be
    // read.
    if (!standalone) continue;
    EXPECT_EQ(window.openShortcut->key(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(window.openShortcut->context(), Qt::ApplicationShortcut);
    EXPECT_EQ(window.removeShortcut->key(), QKeySequence(QStringLiteral("Ctrl+F4")));
    EXPECT_EQ(window.removeShortcut->context(), Qt::ApplicationShortcut);
  }
}

}  // namespace
