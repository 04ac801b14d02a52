#include "ui/preview/thumbnail_factory.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "app/base/application_main_window_info.h"
#include "app/base/filter_window_interface.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "render/test_media.h"
#include "services/fake_screen_info.h"
#include "services/scoped_interface_high_dpi.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/preset_source.h"
#include "ui/preview/single_thread_thumb_renderer.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

using Image8 = Image<unsigned char>;

class TestWindow : public IFilterWindow {
 public:
  void PrepareFilterWindow() override {}
  void showFileOpen() override {}
};

class TestClient : public FactoryClient {
 public:
  void ReceiveThumbnail(QPixmap pixmap) override { received.push_back(pixmap); }
  void ThumbnailFailed() override { ++failures; }
  QPixmap Ask(const QString& name, const QSize& size = QSize(80, 50)) {
    return ThumbnailFactory::Instance().RequestThumbnail(this, name, size);
  }
  std::vector<QPixmap> received;
  int failures = 0;
};

// A client of the interface as it was: it hears of no failures.
class PictureOnlyClient : public FactoryClient {
 public:
  void ReceiveThumbnail(QPixmap pixmap) override { received.push_back(pixmap); }
  void Ask(const QString& name) { ThumbnailFactory::Instance().RequestThumbnail(this, name, QSize(80, 50)); }
  std::vector<QPixmap> received;
};

// The in-memory host with a display correction that shows: in place it
// inverts the colours; every call records its display point.
class DisplayHost : public InMemoryHostAdapter {
 public:
  void ColorCorrectForDisplay(Image8& image, Point origin, unsigned char* argbOut) override {
    points.push_back(QPoint(origin.x, origin.y));
    InMemoryHostAdapter::ColorCorrectForDisplay(image, origin, argbOut);
    if (argbOut) return;
    const Rect& r = image.GetRect();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < 3; ++c) image.PixelAddress(x, y)[c] = 255 - image.PixelAddress(x, y)[c];
  }
  Rect GetMaskBounds() override { return maskBounds ? *maskBounds : InMemoryHostAdapter::GetMaskBounds(); }
  Rect GetFilterRect() override { return filterRect ? *filterRect : InMemoryHostAdapter::GetFilterRect(); }

  std::vector<QPoint> points;
  std::optional<Rect> maskBounds;
  std::optional<Rect> filterRect;
};

// Every key names the pass-through preset; "missing" names no file.
class TestPresets : public PresetSource {
 public:
  explicit TestPresets(QString file) : file_(std::move(file)) {}
  QString PresetFilePath(const QString& key) const override {
    return key == QStringLiteral("missing") ? QString() : file_;
  }

 private:
  QString file_;
};

ParameterMap MediumPreset(int medium) {
  ParameterMap preset = NewParameterMap();
  preset.insert(Code::FiMO, medium);
  preset.insert(Code::SEls, QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Test")}});
  preset.insert(Code::SElc, QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Tests")}});
  return preset;
}

QRgb PixelOf(const Image8& image, int x, int y) {
  const unsigned char* p = image.PixelAddress(x, y);
  return qRgb(p[0], p[1], p[2]);
}

class ThumbnailFactoryTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    sandbox = new SettingsSandbox();
    test_media::RegisterTestMedia();
    RegisterMedia();
    CreateFilter(0);
    presetFolder = new QTemporaryDir();
    presetFile = presetFolder->filePath(QStringLiteral("pass.f1s"));
    ASSERT_TRUE(WritePresetFile(presetFile, MediumPreset(test_media::kPassThrough), DefaultPresetFilterName()));
  }
  static void TearDownTestSuite() {
    delete presetFolder;
    delete sandbox;
  }

  void SetUp() override {
    previousInfo = SetCurrentMainWindowInfo(&windowInfo);
    imageId = host.AddImage(*MakeSamplePicture8(800, 500));
    general = CreateGeneralFilter(&host, 0);
    ASSERT_NE(general, nullptr);
    GeneralFilter::Instance()->CurrentParameters().insert(Code::FiMO, test_media::kInvert);
    Recreate(4);
  }

  void TearDown() override {
    OpenGate();
    ThumbnailFactory::Destroy();
    test_media::GetHooks().Clear();
    DestroyGeneralFilter(general);
    SetCurrentMainWindowInfo(previousInfo);
  }

  ThumbnailFactory& Recreate(int idealThreadCount) {
    factory = &ThumbnailFactory::Recreate(idealThreadCount);
    factory->SetPresetSource(&presets);
    return *factory;
  }

  // Holds every render task until OpenGate. With leaveOnAbort it waits at
  // the task's start and an abort ends it at once (result 1); without, it
  // waits after the task's last poll, so the render misses an abort and
  // finishes with 0.
  void CloseGate(bool leaveOnAbort) {
    gateOpen = false;
    auto hold = [this](AbortTester* abort) {
      ++held;
      const QDeadlineTimer bound(30000);
      while (!gateOpen.load() && !(abort && abort->IsAborted()) && !bound.hasExpired()) std::this_thread::yield();
      --held;
      if (abort) abort->ThrowIfAborted();
    };
    if (leaveOnAbort) {
      test_media::GetHooks().onTask = [hold](int stage, int, AbortTester* abort) {
        if (stage == test_media::kRender) hold(abort);
      };
    } else {
      test_media::GetHooks().afterTile = [hold](int) { hold(nullptr); };
    }
  }
  void OpenGate() { gateOpen = true; }

  // Runs the posted queue call, then lets every started job finish.
  void RunQueue() {
    clock.Advance(0);
    ASSERT_TRUE(WaitUntil([&] { return !factory->IsBusy(); }));
  }

  SingleThreadThumbRenderer* WorkerWith(const QString& name) const {
    for (SingleThreadThumbRenderer* w : factory->Workers())
      if (w->IsBusy() && w->SettingName() == name) return w;
    return nullptr;
  }

  static SettingsSandbox* sandbox;
  static QTemporaryDir* presetFolder;
  static QString presetFile;

  TestClock clock;
  DisplayHost host;
  int imageId = -1;
  IGeneralFilter* general = nullptr;
  TestPresets presets{presetFile};
  std::shared_ptr<TestWindow> window = std::make_shared<TestWindow>();
  std::shared_ptr<TestWindow> shownWindow = window;  // what the application answers
  ApplicationMainWindowInfo windowInfo{[this] { return std::shared_ptr<IFilterWindow>(shownWindow); }};
  IMainWindowInfo* previousInfo = nullptr;
  ThumbnailFactory* factory = nullptr;
  std::atomic<bool> gateOpen{true};
  std::atomic<int> held{0};
};

SettingsSandbox* ThumbnailFactoryTest::sandbox = nullptr;
QTemporaryDir* ThumbnailFactoryTest::presetFolder = nullptr;
QString ThumbnailFactoryTest::presetFile;

TEST_F(ThumbnailFactoryTest, AClientAskingTwiceKeepsOnlyItsSecondRequest) {
  TestClient first, second;
  first.Ask(QStringLiteral("a"));
  first.Ask(QStringLiteral("b"));
  second.Ask(QStringLiteral("a"));  // the same preset for another client: a request of its own
  ASSERT_EQ(factory->Queue().size(), 2);
  EXPECT_EQ(factory->Queue()[0].settingName, QStringLiteral("a"));
  EXPECT_EQ(factory->Queue()[0].clientSerial, second.ClientSerial());
  EXPECT_EQ(factory->Queue()[1].settingName, QStringLiteral("b"));
  EXPECT_EQ(factory->Queue()[1].clientSerial, first.ClientSerial());
  EXPECT_NE(first.ClientSerial(), second.ClientSerial());
}

// A re-ask while the first render runs aborts it; when that render still
// finishes, its picture counts only for a request of the same name.
TEST_F(ThumbnailFactoryTest, AReaskAbortsTheRenderAndAnOldResultOfTheSameNameSatisfiesIt) {
  struct Case {
    const char* second;
    size_t pictures;    // delivered when the old render finishes
    int queueLeft;      // requests left then
  };
  const Case cases[] = {{"a", 1, 0}, {"b", 0, 1}};
  window->SetPreviewDone(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    CloseGate(false);
    TestClient client;
    client.Ask(QStringLiteral("a"));
    clock.Advance(0);
    SingleThreadThumbRenderer* running = WorkerWith(QStringLiteral("a"));
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return held.load() == 1; }));
    EXPECT_FALSE(running->IsAborted());
    client.Ask(QString::fromLatin1(c.second));
    EXPECT_TRUE(running->IsAborted());
    ASSERT_EQ(factory->Queue().size(), 1);
    EXPECT_FALSE(factory->Queue()[0].taken);

    OpenGate();
    ASSERT_TRUE(WaitUntil([&] { return !running->IsBusy(); }));
    EXPECT_EQ(client.received.size(), c.pictures);
    EXPECT_EQ(factory->Queue().size(), c.queueLeft);
    RunQueue();  // a request still waiting renders now
    EXPECT_EQ(client.received.size(), 1u);
    EXPECT_TRUE(factory->Queue().isEmpty());
    ASSERT_FALSE(client.received.empty());
    // The pass-through picture of the source, corrected at (0, 0).
    const QImage shown = client.received.back().toImage();
    EXPECT_EQ(shown.size(), QSize(80, 50));
    const Image8& source = *factory->SourceImage();
    EXPECT_EQ(shown.pixel(7, 9) & 0xFFFFFF, ~PixelOf(source, 7, 9) & 0xFFFFFF);
  }
}

// A client asks in device pixels: the source, the job and the picture are
// that size, and with the ratio set the picture draws at the logical size.
TEST_F(ThumbnailFactoryTest, AClientsDevicePixelSizeSizesEveryPicture) {
  const ScopedInterfaceHighDpi highDpi(true);
  FakeScreenInfo screens;
  window->SetPreviewDone(true);
  const QSize logical(80, 50);
  struct Case {
    qreal ratio;
    QSize device;
  } const cases[] = {{1, {80, 50}}, {1.5, {120, 75}}, {2, {160, 100}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    screens.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 96 * c.ratio, c.ratio)});
    const qreal ratio = InterfaceDevicePixelRatio();
    EXPECT_EQ(ratio, c.ratio);
    TestClient client;
    QPixmap placeholder = client.Ask(QStringLiteral("a"), DevicePixelSize(logical, ratio));
    EXPECT_EQ(placeholder.size(), c.device);
    EXPECT_EQ(factory->SourceImage()->GetRect(), Rect(0, 0, c.device.width(), c.device.height()));
    RunQueue();
    ASSERT_EQ(client.received.size(), 1u);
    QPixmap picture = client.received.back();
    EXPECT_EQ(picture.size(), c.device);
    picture.setDevicePixelRatio(ratio);
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), logical);
  }
}

TEST_F(ThumbnailFactoryTest, TenRequestsAndFourIdleWorkersStartTheFourNewest) {
  window->SetPreviewDone(true);
  CloseGate(false);
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < 10; ++i) {
    clients.push_back(std::make_unique<TestClient>());
    clients.back()->Ask(QStringLiteral("p%1").arg(i));
  }
  clock.Advance(0);
  const std::vector<SingleThreadThumbRenderer*>& workers = factory->Workers();
  ASSERT_EQ(workers.size(), 4u);
  // The newest request on the last idle worker, in worker order.
  const char* expected[] = {"p6", "p7", "p8", "p9"};
  for (size_t i = 0; i < workers.size(); ++i) {
    EXPECT_TRUE(workers[i]->IsBusy());
    EXPECT_EQ(workers[i]->SettingName(), QString::fromLatin1(expected[i]));
  }
  const QList<ThumbnailRequest>& queue = factory->Queue();
  ASSERT_EQ(queue.size(), 10);
  for (int i = 0; i < queue.size(); ++i) EXPECT_EQ(queue[i].taken, i < 4) << i;

  OpenGate();
  for (int round = 0; round < 5 && !factory->Queue().isEmpty(); ++round) RunQueue();
  EXPECT_TRUE(factory->Queue().isEmpty());
  for (const auto& client : clients) EXPECT_EQ(client->received.size(), 1u);
}

// Nothing starts until the preview is done: the queue is polled every
// 100 ms; without a main window it is not polled at all.
TEST_F(ThumbnailFactoryTest, NothingStartsBeforeThePreviewIsDone) {
  TestClient client;
  client.Ask(QStringLiteral("a"));
  EXPECT_TRUE(factory->IsScheduled());
  clock.Advance(0);
  EXPECT_FALSE(factory->IsBusy());
  EXPECT_TRUE(factory->IsScheduled());
  EXPECT_EQ(clock.NextDueInMs(), 100);
  clock.Advance(99);
  clock.Advance(1);
  EXPECT_FALSE(factory->IsBusy());
  EXPECT_EQ(clock.NextDueInMs(), 100);

  window->SetPreviewDone(true);
  CloseGate(false);
  clock.Advance(100);
  EXPECT_TRUE(factory->IsBusy());
  EXPECT_FALSE(factory->IsScheduled());
  OpenGate();
  ASSERT_TRUE(WaitUntil([&] { return client.received.size() == 1; }));

  // No main window: the call starts nothing and clears its flag.
  shownWindow.reset();
  client.Ask(QStringLiteral("b"));
  clock.Advance(0);
  EXPECT_FALSE(factory->IsBusy());
  EXPECT_FALSE(factory->IsScheduled());
  EXPECT_EQ(clock.NextDueInMs(), -1);
  EXPECT_EQ(factory->Queue().size(), 1);
}

TEST_F(ThumbnailFactoryTest, StopAllKeepsTheAbortedRequestsAndResumeRunsThemAgain) {
  window->SetPreviewDone(true);
  CloseGate(true);
  TestClient first, second, third;
  first.Ask(QStringLiteral("a"));
  second.Ask(QStringLiteral("b"));
  clock.Advance(0);
  ASSERT_TRUE(WaitUntil([&] { return held.load() == 2; }));

  factory->StopAll();
  EXPECT_TRUE(factory->IsAborted());
  ASSERT_TRUE(WaitUntil([&] { return !factory->IsBusy(); }));
  EXPECT_TRUE(first.received.empty());
  EXPECT_TRUE(second.received.empty());
  ASSERT_EQ(factory->Queue().size(), 2);
  EXPECT_TRUE(factory->Queue()[0].taken && factory->Queue()[1].taken);

  // Stopped: a new request is queued, its posted call starts nothing.
  OpenGate();
  third.Ask(QStringLiteral("c"));
  clock.Advance(0);
  EXPECT_FALSE(factory->IsBusy());
  EXPECT_FALSE(factory->IsScheduled());
  EXPECT_EQ(factory->Queue().size(), 3);

  // Resumed: every waiting picture is delivered, the aborted ones too.
  factory->Resume();
  EXPECT_FALSE(factory->Queue()[1].taken || factory->Queue()[2].taken);
  third.Ask(QStringLiteral("c"));
  RunQueue();
  EXPECT_EQ(first.received.size(), 1u);
  EXPECT_EQ(second.received.size(), 1u);
  EXPECT_EQ(third.received.size(), 1u);
  EXPECT_TRUE(factory->Queue().isEmpty());

  factory->NewImage();
  EXPECT_TRUE(factory->Queue().isEmpty());
  EXPECT_FALSE(factory->IsAborted());
}

TEST_F(ThumbnailFactoryTest, OneWorkerPerIdealThreadAndAtLeastOne) {
  const int cases[][2] = {{1, 1}, {0, 1}, {-1, 1}, {3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(ThumbnailFactory::WorkerCountFor(c[0]), c[1]);
    EXPECT_EQ(Recreate(c[0]).Workers().size(), size_t(c[1]));
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), c[1]);
  }
  // The pool's own maximum comes back with the factory gone.
  ThumbnailFactory::Destroy();
  EXPECT_EQ(ThumbnailFactory::Existing(), nullptr);
  EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), QThread::idealThreadCount());
  EXPECT_EQ(ThumbnailFactory::Instance().Workers().size(),
            size_t(ThumbnailFactory::WorkerCountFor(QThread::idealThreadCount())));
}

// Without an image a request queues nothing and the placeholder is plain
// grey; a job that cannot be prepared later is dropped, its worker idle.
TEST_F(ThumbnailFactoryTest, NoImageGivesAGreyPlaceholderAndQueuesNothing) {
  host.RemoveImages({imageId});
  ASSERT_EQ(host.GetCurrentImageID(), -1);
  TestClient client;
  const QImage placeholder = client.Ask(QStringLiteral("a"), QSize(30, 20)).toImage();
  ASSERT_EQ(placeholder.size(), QSize(30, 20));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(placeholder.pixel(x, y), qRgb(192, 192, 192));
  EXPECT_TRUE(factory->Queue().isEmpty());
  EXPECT_EQ(factory->SourceImage(), nullptr);
  EXPECT_EQ(factory->PlaceholderPixmap().size(), QSize(30, 20));

  // An image appears, but nobody set the size again: there is no source.
  host.SelectImage(host.AddImage(*MakeSamplePicture8(60, 40)), false);
  window->SetPreviewDone(true);
  client.Ask(QStringLiteral("a"), QSize(30, 20));
  ASSERT_EQ(factory->Queue().size(), 1);
  clock.Advance(0);
  EXPECT_FALSE(factory->IsBusy());
  EXPECT_TRUE(factory->Queue().isEmpty());
  EXPECT_TRUE(client.received.empty());
}

TEST_F(ThumbnailFactoryTest, TheJobContextMapsTheMaskIntoTheThumbnail) {
  host.maskBounds = Rect(10, 24, 790, 496);
  factory->SetThumbnailSize(QSize(80, 50));  // s = 80 / 800 = 0.1
  const auto context = factory->BuildJobContext();
  EXPECT_EQ(context->scaledMaskRect, Rect(1, 2, 79, 50));  // 10 x 0.1 + 0.5 -> 1, 24 -> 2.9 -> 2 ...
  EXPECT_DOUBLE_EQ(context->scale, 10.0);
  EXPECT_EQ(context->filterRect, host.GetFilterRect());
  EXPECT_EQ(context->filterRectCopy, host.GetFilterRect());
  EXPECT_EQ(context->maskRect, Rect(10, 24, 790, 496));
  EXPECT_EQ(context->imageRect, host.GetImageBounds());
  EXPECT_EQ(context->renderRect, Rect(0, 0, 80, 50));
  EXPECT_EQ(context->outputBounds, Rect(0, 0, 80, 50));
  EXPECT_EQ(context->parameters, nullptr);
  EXPECT_FALSE(context->maskFromTransparency);
  // The job's own copy of the source, and an output of its own.
  const Image8& source = *factory->SourceImage();
  ASSERT_NE(context->inputImage, nullptr);
  EXPECT_NE(context->inputImage->buffer.pixels, source.buffer.pixels);
  EXPECT_EQ(PixelOf(*context->inputImage, 40, 25), PixelOf(source, 40, 25));
  ASSERT_NE(context->outputImage, nullptr);
  EXPECT_EQ(context->outputImage->GetRect(), Rect(0, 0, 80, 50));

  // The thumbnail starts at the filter rectangle's corner, and so does its mask.
  InMemoryImageOptions offOrigin;
  offOrigin.filterRect = Rect(100, 50, 900, 550);
  host.SelectImage(host.AddImage(*MakeSamplePicture8(1000, 600), offOrigin), false);
  host.maskBounds = Rect(110, 74, 890, 546);
  factory->SetThumbnailSize(QSize(80, 50));
  EXPECT_EQ(factory->BuildJobContext()->scaledMaskRect, Rect(1, 2, 79, 50));
}

// The placeholder is corrected for the screen the window is on; finished
// pictures for the point (0, 0).
TEST_F(ThumbnailFactoryTest, ThePlaceholderIsCorrectedAtTheWindowsScreenAndResultsAtTheOrigin) {
  FakeScreenInfo screens(FakeScreenInfo::TwoScreens());
  window->move(2000, 100);  // on the second screen, which starts at x = 1920
  ASSERT_EQ(window->mapToGlobal(QPoint(0, 0)), QPoint(2000, 100));
  window->SetPreviewDone(true);
  TestClient client;
  client.Ask(QStringLiteral("a"));
  EXPECT_EQ(factory->ScreenPosition(), QPoint(1920, 0));
  ASSERT_FALSE(host.points.empty());
  EXPECT_EQ(host.points.back(), QPoint(1920, 0));
  RunQueue();
  ASSERT_EQ(client.received.size(), 1u);
  EXPECT_EQ(host.points.back(), QPoint(0, 0));

  // Off every screen, or without a window: the origin.
  window->move(-5000, -5000);
  factory->UpdateScreenPosition();
  EXPECT_EQ(factory->ScreenPosition(), QPoint(0, 0));
}

// RGB-like pictures are corrected in place; alpha, grey and CMYK go
// through an ARGB buffer and leave the picture as it was.
TEST_F(ThumbnailFactoryTest, TheColourModelChoosesTheDisplayRoute) {
  struct Case {
    const char* what;
    PixelFormat format;
    bool argb;
  };
  const Case cases[] = {
      {"RGB", PixelFormat::RGB(), false},
      {"HSB", PixelFormat(kColorModelHSB, 3, false, 1, 1), false},
      {"Lab", PixelFormat(kColorModelLab, 3, false, 1, 1), false},
      {"RGB with alpha", PixelFormat::RGBA(), true},
      {"grey", PixelFormat(kColorModelGray, 1, false, 1, 1), true},
      {"CMYK", PixelFormat(kColorModelCMYK, 4, false, 1, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThumbnailFactory::TakesArgbPath(c.format), c.argb);
    Image8 image(c.format, Rect(0, 0, 6, 4));
    std::memset(image.buffer.pixels, 40, size_t(image.buffer.rowBytes) * 4);
    image.PixelAddress(2, 1)[0] = 200;
    host.ResetCounters();
    const QImage shown = ThumbnailFactory::MakeDisplayPixmap(&host, image, QPoint(3, 4)).toImage();
    EXPECT_EQ(shown.size(), QSize(6, 4));
    EXPECT_EQ(host.DisplayCorrections(), 1);
    EXPECT_EQ(host.ArgbDisplayCorrections(), c.argb ? 1 : 0);
    EXPECT_EQ(host.points.back(), QPoint(3, 4));
    // In place the picture itself changed (inverted); through ARGB it is kept.
    EXPECT_EQ(image.PixelAddress(2, 1)[0], c.argb ? 200 : 55);
    EXPECT_EQ(qRed(shown.pixel(2, 1)), 55 * !c.argb + 200 * c.argb);
  }

  // The placeholder of an RGB image: corrected colours, the source keeps the host's.
  factory->SetThumbnailSize(QSize(40, 25));
  const Image8& source = *factory->SourceImage();
  Image8 expected(PixelFormat::RGB(), Rect(0, 0, 40, 25));
  ASSERT_EQ(host.ReadPyramidPixels(expected, Point{40, 25}, true), KWResult::kDone);
  EXPECT_EQ(PixelOf(source, 11, 12), PixelOf(expected, 11, 12));
  EXPECT_EQ(factory->PlaceholderPixmap().toImage().pixel(11, 12) & 0xFFFFFF, ~PixelOf(expected, 11, 12) & 0xFFFFFF);
}

// A client made where a destroyed one lived gets nothing of the old one's.
TEST_F(ThumbnailFactoryTest, ADestroyedClientsResultNeverReachesItsSuccessor) {
  Recreate(1);
  window->SetPreviewDone(true);
  CloseGate(false);
  alignas(TestClient) unsigned char storage[sizeof(TestClient)];
  auto* first = new (storage) TestClient();
  const quint64 firstSerial = first->ClientSerial();
  first->Ask(QStringLiteral("a"));
  clock.Advance(0);
  SingleThreadThumbRenderer* worker = factory->Workers().front();
  ASSERT_TRUE(worker->IsBusy());
  // Past its last poll before the client goes, so the run misses the cancel.
  ASSERT_TRUE(WaitUntil([&] { return held.load() == 1; }));
  int oldResult = -99;
  QObject::connect(worker, &SingleThreadThumbRenderer::finished, worker,
                   [&oldResult](QString, QVariant, int result) { oldResult = result; });
  first->~TestClient();
  EXPECT_TRUE(worker->IsAborted());
  EXPECT_TRUE(factory->Queue().isEmpty());

  auto* second = new (storage) TestClient();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(storage));
  EXPECT_NE(second->ClientSerial(), firstSerial);
  second->Ask(QStringLiteral("a"));
  OpenGate();  // the old render still ends with 0, for the old serial
  ASSERT_TRUE(WaitUntil([&] { return !worker->IsBusy(); }));
  EXPECT_EQ(oldResult, 0);
  QObject::disconnect(worker, &SingleThreadThumbRenderer::finished, worker, nullptr);
  EXPECT_TRUE(second->received.empty());
  EXPECT_EQ(factory->Queue().size(), 1);
  RunQueue();
  EXPECT_EQ(second->received.size(), 1u);
  second->~TestClient();
}

// Tearing the factory down mid-run or with results still queued: every
// worker stops and is waited for, nothing is delivered, and clients that
// outlive the factory leave quietly.
TEST_F(ThumbnailFactoryTest, DestroyingTheFactoryWaitsForItsWorkersAndDropsTheirResults) {
  for (bool finishedFirst : {false, true}) {
    SCOPED_TRACE(finishedFirst ? "results queued" : "mid-run");
    Recreate(4);
    window->SetPreviewDone(true);
    CloseGate(true);
    std::atomic<int> tilesDone{0};
    test_media::GetHooks().afterTile = [&tilesDone](int) { ++tilesDone; };
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 4; ++i) {
      clients.push_back(std::make_unique<TestClient>());
      clients.back()->Ask(QStringLiteral("p%1").arg(i));
    }
    clock.Advance(0);
    ASSERT_TRUE(WaitUntil([&] { return held.load() == 4; }));
    if (finishedFirst) {
      OpenGate();
      // Spun, not pumped: the results stay queued behind this loop.
      const QDeadlineTimer bound(30000);
      while (tilesDone.load() < 4 && !bound.hasExpired()) std::this_thread::yield();
    }
    ThumbnailFactory::Destroy();
    QCoreApplication::processEvents();
    for (const auto& client : clients) EXPECT_TRUE(client->received.empty());
    clients.clear();
    EXPECT_EQ(ThumbnailFactory::Existing(), nullptr);
    test_media::GetHooks().Clear();
  }
}

// A request that renders nothing is reported once to its client and leaves
// the queue; an abort is no failure; other requests and clients go on.
TEST_F(ThumbnailFactoryTest, ARequestThatRendersNothingIsReportedAsFailed) {
  struct Case {
    const char* what;
    const char* key;
    bool outOfMemory;
    bool emptyFilterRect;
  };
  const Case cases[] = {
      {"a key naming no file", "missing", false, false},
      {"a render out of memory", "a", true, false},
      {"a job that cannot be prepared", "a", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recreate(1);
    window->SetPreviewDone(true);
    if (c.outOfMemory)
      test_media::GetHooks().onTask = [](int stage, int, AbortTester*) {
        if (stage == test_media::kRender) throw std::bad_alloc();
      };
    if (c.emptyFilterRect) host.filterRect = Rect(10, 10, 10, 10);
    TestClient failing;
    PictureOnlyClient quiet;
    failing.Ask(QString::fromLatin1(c.key));
    quiet.Ask(QString::fromLatin1(c.key));
    RunQueue();
    RunQueue();
    EXPECT_EQ(failing.failures, 1);
    EXPECT_TRUE(failing.received.empty());
    EXPECT_TRUE(quiet.received.empty());
    EXPECT_TRUE(factory->Queue().isEmpty());

    // The cause gone, the same clients get their pictures.
    test_media::GetHooks().Clear();
    host.filterRect.reset();
    failing.Ask(QStringLiteral("b"));
    quiet.Ask(QStringLiteral("b"));
    RunQueue();
    RunQueue();
    EXPECT_EQ(failing.received.size(), 1u);
    EXPECT_EQ(quiet.received.size(), 1u);
    EXPECT_EQ(failing.failures, 1);
  }

  // Cancelled by asking again: the aborted run fails nothing.
  Recreate(1);
  window->SetPreviewDone(true);
  CloseGate(true);
  TestClient client;
  client.Ask(QStringLiteral("a"));
  clock.Advance(0);
  ASSERT_TRUE(WaitUntil([&] { return held.load() == 1; }));
  client.Ask(QStringLiteral("b"));
  OpenGate();
  RunQueue();
  RunQueue();
  EXPECT_EQ(client.failures, 0);
  EXPECT_EQ(client.received.size(), 1u);
}

}  // namespace
