/*
 * Runs thumbnail jobs on a worker that renders in the thread pool, and checks how each run ends
 * and what it paints. A test builds a context with MakeContext, passes it to HandOver together
 * with parameters or a preset key, and waits while the queued finished signal fills a Received on
 * the test thread. The media hooks and the host are shared by the jobs of a test, so they are
 * arranged before HandOver and cleared afterwards. The later tests compare the tone of real media
 * at several scales, and the last one checks how preset keys turn into file paths.
 */
#include "ui/preview/single_thread_thumb_renderer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "render/pipeline/pipeline_data.h"
#include "render/pipeline/render_pipeline.h"
#include "render/render_driver.h"
#include "render/test_media.h"
#include "ui/preview/preset_source.h"
#include "wait/bounded_wait.h"

namespace {

using Context = RenderContext<unsigned char>;
using Image8 = Image<unsigned char>;

// What finished brought, counted per worker.
struct Received {
  int calls = 0;
  QString name;
  QVariant client;
  // None of the codes the tests expect (0, 1, -1, -108), so a result that never arrived cannot
  // pass for a real one.
  int result = -99;
};

// Keeps a reference to received, so that object must live as long as the connection or any call
// still queued. The worker is also the receiver: the lambda runs in the worker's thread whatever
// thread emits, which is why the plain fields need no lock, and calls still pending are dropped
// when the worker is destroyed.
void Listen(SingleThreadThumbRenderer& worker, Received& received) {
  QObject::connect(&worker, &SingleThreadThumbRenderer::finished, &worker,
                   [&received](QString name, QVariant client, int result) {
                     ++received.calls;
                     received.name = name;
                     received.client = client;
                     received.result = result;
                   },
                   Qt::QueuedConnection);
}

ParameterMap MediumParameters(int medium) {
  ParameterMap parameters = NewParameterMap();
  parameters.insert(Code::FiMO, medium);
  return parameters;
}

// A preset document of that medium, named, as every preset file is.
ParameterMap MediumPreset(int medium) {
  ParameterMap preset = MediumParameters(medium);
  preset.insert(Code::SEls, QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Test")}});
  preset.insert(Code::SElc, QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Tests")}});
  return preset;
}

// Compares the rectangles and channel counts first, then row by row only the bytes that hold
// pixels: 64 RGB pixels make 192 bytes. Padding at the end of a row may differ between two buffers
// and is left out.
bool SamePixels(const Image8& a, const Image8& b) {
  if (a.GetRect() != b.GetRect() || a.format.totalChannels != b.format.totalChannels) return false;
  const size_t rowBytes = size_t(a.Width()) * size_t(a.format.totalChannels);
  for (int y = a.GetRect().top; y < a.GetRect().bottom; ++y)
    if (std::memcmp(a.PixelAddress(a.GetRect().left, y), b.PixelAddress(b.GetRect().left, y), rowBytes) != 0)
      return false;
  return true;
}

// The mean absolute difference per colour channel, in levels from 0 to 255. If one channel is off
// by 30 everywhere and the others agree, the result is 10. The second picture is read at the first
// one's coordinates, so it must cover that rectangle, which must not be empty.
double MeanDifference(const Image8& a, const Image8& b) {
  double sum = 0;
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(int(a.PixelAddress(x, y)[c]) - int(b.PixelAddress(x, y)[c]));
  return sum / (3.0 * double(r.Area()));
}

class ThumbRendererTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QCoreApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "thumb_renderer_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is kept.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DauberyTests"));
    QCoreApplication::setApplicationName(QStringLiteral("thumb_renderer_tests"));
    // Static, so the folder lasts until the process ends. User settings go there instead of into
    // the real ones of whoever runs the tests; the path has to be set before a QSettings object is
    // made, as it does not affect existing ones.
    static QTemporaryDir settingsFolder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    test_media::RegisterTestMedia();
    RegisterMedia();
    // The preset writer and reader know the parameters once a filter has filled the registry.
    CreateFilter(0);
  }

  // Both pictures offer 320 x 240 pixels to the filter: the first through a rectangle from (40,
  // 20) to (360, 260), the second as a whole. A switch between them therefore changes the content
  // but not the size.
  void SetUp() override {
    InMemoryImageOptions first;
    first.filterRect = Rect(40, 20, 360, 260);  // off the origin
    hostImage = host.AddImage(*MakeSamplePicture8(400, 300), first);
    Image8 flat(PixelFormat::RGB(), Rect(0, 0, 320, 240));
    // One flat level, so a test can tell by the value 90 that pixels came from this picture. The
    // fill covers whole rows, padding included.
    std::memset(flat.buffer.pixels, 90, size_t(flat.buffer.rowBytes) * 240);
    otherImage = host.AddImage(flat);
  }

  // The hooks are global and often capture locals of a test by reference. They must be gone before
  // the next test renders anything.
  void TearDown() override { test_media::GetHooks().Clear(); }

  // A context as the thumbnail factory builds one: the host's rectangles,
  // the thumbnail plane, the source read from the host at that size.
  std::shared_ptr<Context> MakeContext(int width, int height) {
    auto context = std::make_shared<Context>();
    context->filterRect = host.GetFilterRect();
    context->maskRect = host.GetMaskBounds();
    context->imageRect = host.GetImageBounds();
    context->filterRectCopy = host.GetFilterRect();
    context->renderRect = Rect(0, 0, width, height);
    context->outputBounds = Rect(0, 0, width, height);
    context->scaledMaskRect = Rect(0, 0, width, height);
    context->inputImage = std::make_shared<Image8>(host.GetPixelFormat(nullptr), Rect(0, 0, width, height));
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_EQ(host.ReadScaledInputPixels(context->inputImage->buffer, {width, height}), KWResult::kDone);
    context->outputImage = std::make_shared<Image8>(host.GetPixelFormat(nullptr), Rect(0, 0, width, height));
    // A filler pattern that lets a test count the pixels a run never wrote.
    std::memset(context->outputImage->buffer.pixels, 0xA5, size_t(context->outputImage->buffer.rowBytes) * height);
    // Picture pixels per thumbnail pixel: a filter rectangle 320 wide shown 80 wide gives 4.
    context->scale = double(host.GetFilterRect().Width()) / width;
    // Forgets the read made just above, so that the counters show only what the run itself asks of
    // the host.
    host.ResetCounters();
    return context;
  }

  // Hands the job over and waits, with a bound, for its result.
  Received Run(SingleThreadThumbRenderer& worker, const std::shared_ptr<Context>& context,
               const ParameterMap& parameters, const QString& name = QString(),
               const PresetSource* presets = nullptr) {
    // Lives in this frame while the connection refers to it, so the connection has to be cut
    // before the return.
    Received received;
    Listen(worker, received);
    EXPECT_TRUE(worker.HandOver(name, QVariant(42), hostImage, context, parameters, presets, &host));
    // A big picture on a loaded machine takes a while.
    EXPECT_TRUE(WaitUntil([&] { return received.calls > 0; }, 120000));
    // Cuts each finished connection that has the worker as receiver, also one the calling test
    // made with Listen. Without this a second Run on the same worker would write into the frame of
    // the first.
    QObject::disconnect(&worker, &SingleThreadThumbRenderer::finished, &worker, nullptr);
    // A result that came after the bound must not reach this frame later.
    QCoreApplication::removePostedEvents(&worker, QEvent::MetaCall);
    return received;
  }

  // The working image the test medium's set-up stage asked the worker to fill.
  static std::shared_ptr<Image8> WorkingImage(SingleThreadThumbRenderer& worker) {
    // Either cast gives null if the worker runs another kind of pipeline or data; the caller then
    // gets an empty pointer to assert on. The image is returned as a shared pointer, so it stays
    // valid beyond the next run.
    auto* pipeline = dynamic_cast<DauberyRenderPipeline<unsigned char>*>(&worker.OwnFilter()->GetPipeline8());
    if (!pipeline) return nullptr;
    auto* data = dynamic_cast<DauberyPipelineData<unsigned char>*>(pipeline->PipelineData().get());
    return data && data->WorkingImageHolder() ? *data->WorkingImageHolder() : nullptr;
  }

  // Workers get a plain pointer to this host. As a member of the fixture it outlives the workers
  // that are locals of a test body.
  InMemoryHostAdapter host;
  int hostImage = -1;
  int otherImage = -1;
  QObject owner;
};

// Every way a run can end, each with the name and the client handed back.
TEST_F(ThumbRendererTest, ResultCodesPassThroughWithTheNameAndClient) {
  QTemporaryDir presetFolder;
  ASSERT_TRUE(presetFolder.isValid());
  // The file is closed when the lambda returns, so its bytes are on disk before a preset is read.
  // An ASSERT in here leaves only the lambda, not the test.
  auto write = [&](const char* file, const QByteArray& bytes) {
    QFile out(presetFolder.filePath(QString::fromLatin1(file)));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
  };
  write("empty.f1s", QByteArray());
  // The text breaks off inside a tag, before the attribute has its value.
  write("malformed.f1s", "<setting set=\"Daubery 4\"><parameters><param keyid=");
  ASSERT_TRUE(WritePresetFile(presetFolder.filePath(QStringLiteral("invert.f1s")),
                              MediumPreset(test_media::kInvert), DefaultPresetFilterName()));
  const FolderPresetSource presets(presetFolder.path());

  using Hook = std::function<void(SingleThreadThumbRenderer&, InMemoryHostAdapter&)>;
  // Wraps an action into an arrange step that installs it as the task hook, limited to the render
  // stage. The action is captured by copy because the hook is called long after this lambda has
  // returned.
  auto onRenderTask = [](std::function<void(AbortTester*)> act) -> Hook {
    return [act](SingleThreadThumbRenderer&, InMemoryHostAdapter&) {
      test_media::GetHooks().onTask = [act](int stage, int, AbortTester* abort) {
        if (stage == test_media::kRender) act(abort);
      };
    };
  };
  // The medium is what the plain parameters ask for, the setting an optional preset key. The
  // expected codes are 0 for done, 1 for cancelled, -108 for out of memory and -1 for other
  // failures.
  struct Case {
    const char* what;
    int medium;
    QString setting;
    Hook arrange;
    int expected;
  };
  // The host cases use the working-image medium because its set-up reads from the host again
  // during the run. An Abort made before HandOver does not count against the job that follows, so
  // that case expects 0, while the same call in mid-run expects 1.
  const Case cases[] = {
      {"pass-through", test_media::kPassThrough, QString(), nullptr, 0},
      {"a readable preset", test_media::kPassThrough, QStringLiteral(">/invert.f1s"), nullptr, 0},
      {"host read aborted", test_media::kWorkingImage, QString(),
       [](SingleThreadThumbRenderer&, InMemoryHostAdapter& h) {
         h.ScriptStatus(InMemoryHostAdapter::kScaledRead, KWResult::kAborted);
       },
       1},
      {"host out of memory", test_media::kWorkingImage, QString(),
       [](SingleThreadThumbRenderer&, InMemoryHostAdapter& h) {
         h.ScriptStatus(InMemoryHostAdapter::kScaledRead, KWResult::kOutOfMemory);
       },
       -108},
      {"host read failed", test_media::kWorkingImage, QString(),
       [](SingleThreadThumbRenderer&, InMemoryHostAdapter& h) {
         h.ScriptStatus(InMemoryHostAdapter::kScaledRead, KWResult::kFailed);
       },
       -1},
      {"cancel mid-run", test_media::kPassThrough, QString(),
       [](SingleThreadThumbRenderer& worker, InMemoryHostAdapter&) {
         test_media::GetHooks().onTask = [&worker](int stage, int, AbortTester* abort) {
           if (stage != test_media::kRender) return;
           // The cancel comes from inside a render task and the next line throws because of it, so
           // the outcome does not hang on timing.
           worker.Abort();
           abort->ThrowIfAborted();
         };
       },
       1},
      {"cancel before the run", test_media::kPassThrough, QString(),
       [](SingleThreadThumbRenderer& worker, InMemoryHostAdapter&) { worker.Abort(); }, 0},
      {"task out of memory", test_media::kPassThrough, QString(),
       onRenderTask([](AbortTester*) { throw std::bad_alloc(); }), -108},
      {"task failed", test_media::kPassThrough, QString(),
       onRenderTask([](AbortTester*) { throw RenderException("test"); }), -1},
      {"no stages", 0, QString(), nullptr, -1},
      {"a 0-byte preset", test_media::kPassThrough, QStringLiteral(">/empty.f1s"), nullptr, -1},
      {"malformed preset XML", test_media::kPassThrough, QStringLiteral(">/malformed.f1s"), nullptr, -1},
      {"a key naming no file", test_media::kPassThrough, QStringLiteral(">/missing.f1s"), nullptr, -1},
      {"a key leaving the folder", test_media::kPassThrough, QStringLiteral(">/../invert.f1s"), nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SingleThreadThumbRenderer worker(&owner);
    const auto context = MakeContext(80, 60);
    // Comes after MakeContext, which reads from the host too: a scripted status would otherwise
    // hit that read and not the worker's. It comes before HandOver because the pool may start the
    // job at once.
    if (c.arrange) c.arrange(worker, host);
    Received received;
    Listen(worker, received);
    ASSERT_TRUE(worker.HandOver(c.setting, QVariant(7), hostImage, context, MediumParameters(c.medium),
                                &presets, &host));
    // A short run may already be over in the pool, so this check needs the worker to stay busy
    // until its result is delivered on this thread.
    EXPECT_TRUE(worker.IsBusy());
    ASSERT_TRUE(WaitUntil([&] { return received.calls > 0; }));
    EXPECT_EQ(received.result, c.expected);
    EXPECT_EQ(received.name, c.setting);
    EXPECT_EQ(received.client, QVariant(7));
    EXPECT_FALSE(worker.IsBusy());
    // A run that ended with 0 must not leave the worker marked as cancelled, not even after the
    // Abort that preceded its HandOver.
    EXPECT_FALSE(worker.IsAborted() && c.expected == 0);
    // One result per run, however it ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.calls, 1);
    // The hook of the mid-run cancel refers to this round's worker, so it must go before the
    // worker does.
    test_media::GetHooks().Clear();
    host.ClearScripts();
  }
}

TEST_F(ThumbRendererTest, TheParametersAreTakenAtHandOverAndAPresetIsReadOverThem) {
  QTemporaryDir presetFolder;
  QDir(presetFolder.path()).mkpath(QStringLiteral("Ink"));
  ASSERT_TRUE(WritePresetFile(presetFolder.filePath(QStringLiteral("Ink/invert.f1s")),
                              MediumPreset(test_media::kInvert), DefaultPresetFilterName()));
  const FolderPresetSource presets(presetFolder.path());

  // The navigator's job: the current parameters, copied when handed over.
  SingleThreadThumbRenderer worker(&owner);
  // Pass-through and invert give different pixels, so the output alone shows which state of the
  // map was rendered.
  ParameterMap current = MediumParameters(test_media::kPassThrough);
  auto context = MakeContext(64, 48);
  Received received;
  Listen(worker, received);
  ASSERT_TRUE(worker.HandOver(QString(), QVariant(), hostImage, context, current, &presets, &host));
  current.insert(Code::FiMO, test_media::kInvert);  // the user goes on editing: too late to matter
  ASSERT_TRUE(WaitUntil([&] { return received.calls > 0; }));
  ASSERT_EQ(received.result, 0);
  EXPECT_FALSE(received.client.isValid());
  EXPECT_TRUE(SamePixels(*context->outputImage, *context->inputImage));
  // The context came without a map of its own, and no pointer to the one used for the run may stay
  // behind in it.
  EXPECT_EQ(context->parameters, nullptr);

  // A preset thumbnail: the preset's medium wins over the current one.
  context = MakeContext(64, 48);
  ASSERT_EQ(Run(worker, context, MediumParameters(test_media::kPassThrough), QStringLiteral(">/Ink/invert.f1s"),
                &presets)
                .result,
            0);
  // One sample is enough to tell invert from pass-through: 255 is odd, so no level is its own
  // inverse. Even 127 becomes 128.
  EXPECT_EQ(context->outputImage->PixelAddress(10, 10)[0], 255 - context->inputImage->PixelAddress(10, 10)[0]);
}

// The batch strip's job: its own map is rendered and left as it was.
TEST_F(ThumbRendererTest, AHoldersMapIsRenderedAndLeftUntouched) {
  SingleThreadThumbRenderer worker(&owner);
  ParameterMap holder = MediumParameters(test_media::kInvert);
  holder.insert(Code::RndS, 5);
  const ParameterMap before = holder;
  auto context = MakeContext(64, 48);
  // A map set in the context wins over both other sources. The Run below also passes pass-through
  // parameters and a key, and neither may have an effect.
  context->parameters = &holder;
  const Received received =
      Run(worker, context, MediumParameters(test_media::kPassThrough), QStringLiteral(">ignored"));
  ASSERT_EQ(received.result, 0);
  EXPECT_EQ(context->parameters, &holder);
  EXPECT_TRUE(ParameterMapsEqual(holder, before));
  // The 5 comes from RndS in the holder's map, so the seed follows the same map as the medium.
  EXPECT_EQ(context->imageSeed, 5);
  // Inverted, hence painted with the holder's medium and not with the pass-through handed over.
  EXPECT_EQ(context->outputImage->PixelAddress(3, 4)[1], 255 - context->inputImage->PixelAddress(3, 4)[1]);
}

TEST_F(ThumbRendererTest, TheSeedComesFromRndSAndTheContextIsAThumbnailPass) {
  struct Case {
    QVariant seed;  // invalid: no RndS
    int expected;
  };
  // Without RndS the seed is 0, and a number stored as text is converted.
  const Case cases[] = {{QVariant(), 0}, {QVariant(1234), 1234}, {QVariant(QStringLiteral("77")), 77}};
  SingleThreadThumbRenderer worker(&owner);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ParameterMap parameters = MediumParameters(test_media::kPassThrough);
    if (c.seed.isValid()) parameters.insert(Code::RndS, c.seed);
    auto context = MakeContext(32, 24);
    // A value no case expects, so a run that left the seed alone would be noticed, also in the
    // case that expects 0.
    context->imageSeed = -5;
    ASSERT_EQ(Run(worker, context, parameters).result, 0);
    EXPECT_EQ(context->imageSeed, c.expected);
    EXPECT_TRUE(context->isPreview);
    EXPECT_EQ(context->passCode, int(kPassThumbnail));
    // A thumbnail is rendered in one piece: block 0 of 1.
    EXPECT_EQ(context->blockIndex, 0);
    EXPECT_EQ(context->blockCount, 1);
    // The worker itself is what the render asks about a cancel. The cast compares both as pointers
    // to the same base, whose address may differ from that of the whole object.
    EXPECT_EQ(context->abortTester, static_cast<AbortTester*>(&worker));
  }
}

// The set-up stage's working copy of the source: from the host while the
// job's image is current, else from the job's own picture.
TEST_F(ThumbRendererTest, StageBuffersComeFromTheJobsOwnInputAfterAnImageSwitch) {
  for (bool switched : {false, true}) {
    SCOPED_TRACE(switched ? "switched" : "same image");
    SingleThreadThumbRenderer worker(&owner);
    const auto context = MakeContext(80, 60);
    // Switched after MakeContext, so the job's own input still shows the first picture while the
    // host already offers the flat one.
    if (switched) host.SelectImage(otherImage, false);
    ASSERT_EQ(Run(worker, context, MediumParameters(test_media::kWorkingImage)).result, 0);
    const std::shared_ptr<Image8> working = WorkingImage(worker);
    ASSERT_TRUE(working);
    Image8 expected(PixelFormat::RGB(), Rect(0, 0, 64, 48));
    if (switched) {
      // Expected is the job's 80 x 60 input resampled to 64 x 48, the way the worker has to make
      // it when the host can no longer supply the right picture.
      expected.Resample(*context->inputImage, context->inputImage->GetRect(), expected.GetRect(), 1);
      // MakeContext reset the counters, so 0 means that the run did not ask the host for scaled
      // pixels at all.
      EXPECT_EQ(host.ReadCount(InMemoryHostAdapter::kScaledRead), 0);
    } else {
      ASSERT_EQ(host.ReadScaledInputPixels(expected.buffer, {64, 48}), KWResult::kDone);
    }
    // SamePixels rejects differing rectangles or channel counts, so the working pixels are
    // described anew as 64 x 48 RGB at the origin, with their own row stride.
    Image8 read(PixelFormat::RGB(), KWImageBuffer::Wrap(working->buffer.pixels, Rect(0, 0, 64, 48), 1, 3,
                                                        working->buffer.rowBytes));
    EXPECT_TRUE(SamePixels(read, expected));
    EXPECT_NE(read.PixelAddress(10, 10)[0], 90);  // never the flat image now current
    // The next round's MakeContext must read the first picture again.
    host.SelectImage(hostImage, false);
  }
}

// The destructor cancels and waits for its own run; the result never comes.
TEST_F(ThumbRendererTest, ADestroyedWorkerWaitsForItsRunAndDropsItsResult) {
  // Atomic because a pool thread sets it while the test thread polls it.
  std::atomic<bool> started{false};
  test_media::GetHooks().onTask = [&started](int stage, int, AbortTester* abort) {
    if (stage != test_media::kRender) return;
    started = true;
    // Held here until the destructor's cancel; the bound only guards the test.
    const QDeadlineTimer bound(30000);
    while (!abort->IsAborted() && !bound.hasExpired()) {
    }
    // Throws once the cancel is seen, which ends the task the way a cancelled render does.
    abort->ThrowIfAborted();
  };
  Received received;
  // On the heap, so that the test decides when the destructor runs.
  auto* worker = new SingleThreadThumbRenderer(&owner);
  Listen(*worker, received);
  // The context is a temporary, so the worker's own share has to keep it alive through the run.
  ASSERT_TRUE(worker->HandOver(QString(), QVariant(1), hostImage, MakeContext(48, 32),
                               MediumParameters(test_media::kPassThrough), nullptr, &host));
  // Makes sure the delete below meets a task that is running and not one still in the queue.
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  delete worker;
  // Waiting on gives a result that slipped through 200 ms to be delivered; the expected outcome is
  // that the time runs out.
  EXPECT_FALSE(WaitUntil([&] { return received.calls > 0; }, 200));
  EXPECT_EQ(received.calls, 0);

  // A queued job that never started is taken back from the pool.
  test_media::GetHooks().Clear();
  auto* queued = new SingleThreadThumbRenderer(&owner);
  ASSERT_TRUE(queued->HandOver(QString(), QVariant(), hostImage, MakeContext(48, 32),
                               MediumParameters(test_media::kPassThrough), nullptr, &host));
  // Nothing is asserted afterwards: the point is that the destructor returns even though the job
  // was handed over just before.
  delete queued;
}

// A cancel that comes while the job still waits for a pool thread stops it.
TEST_F(ThumbRendererTest, ACancelBeforeThePoolStartsTheRunStopsIt) {
  // The test relies on the workers using the global pool, which it fills up completely.
  QThreadPool& pool = *QThreadPool::globalInstance();
  const int threads = pool.maxThreadCount();
  std::atomic<bool> release{false};
  std::atomic<int> holding{0};
  // Lets the blocking jobs go on every way out of the test, also when an ASSERT returns early.
  // Otherwise they would occupy the pool for up to 30 seconds.
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = true; }
  } releaseOnExit{release};
  for (int i = 0; i < threads; ++i)
    pool.start([&] {
      ++holding;
      const QDeadlineTimer bound(30000);
      while (!release.load() && !bound.hasExpired()) std::this_thread::yield();
      // The last access to this frame's variables in a blocking job; the wait for 0 at the end of
      // the test depends on that.
      --holding;
    });
  // Only when each pool thread is held is it certain that the job handed over next stays queued.
  ASSERT_TRUE(WaitUntil([&] { return holding.load() == threads; }));

  SingleThreadThumbRenderer worker(&owner);
  Received received;
  Listen(worker, received);
  ASSERT_TRUE(worker.HandOver(QString(), QVariant(3), hostImage, MakeContext(48, 32),
                              MediumParameters(test_media::kPassThrough), nullptr, &host));
  // Cancel first, release second: in the other order a pool thread could start the job before the
  // cancel.
  worker.Abort();
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return received.calls > 0; }));
  // Unlike an Abort before HandOver, one that follows it counts, even though the run had not
  // begun.
  EXPECT_EQ(received.result, 1);
  // The blocking jobs use release and holding by reference, so they have to be finished before the
  // frame goes.
  EXPECT_TRUE(WaitUntil([&] { return holding.load() == 0; }));
}

TEST_F(ThumbRendererTest, AWorkerIsGivenNoJobWhileBusyOrWithoutPictures) {
  SingleThreadThumbRenderer worker(&owner);
  // A context without input and output pictures is refused just like a null one, and a refusal
  // leaves the worker idle.
  auto empty = std::make_shared<Context>();
  EXPECT_FALSE(worker.HandOver(QString(), QVariant(), hostImage, empty, NewParameterMap(), nullptr, &host));
  EXPECT_FALSE(worker.HandOver(QString(), QVariant(), hostImage, nullptr, NewParameterMap(), nullptr, &host));
  EXPECT_FALSE(worker.IsBusy());

  std::atomic<bool> release{false};
  // Holds tasks of any stage, so the first job is certainly unfinished when the second is offered.
  test_media::GetHooks().onTask = [&release](int, int, AbortTester*) {
    const QDeadlineTimer bound(30000);
    while (!release.load() && !bound.hasExpired()) {
    }
  };
  Received received;
  Listen(worker, received);
  ASSERT_TRUE(worker.HandOver(QString(), QVariant(QStringLiteral("a")), hostImage, MakeContext(16, 16),
                              MediumParameters(test_media::kPassThrough), nullptr, &host));
  EXPECT_FALSE(worker.HandOver(QStringLiteral("b"), QVariant(), hostImage, MakeContext(16, 16),
                               MediumParameters(test_media::kPassThrough), nullptr, &host));
  release = true;
  ASSERT_TRUE(WaitUntil([&] { return received.calls > 0; }));
  // The client of the first job shows that the refused one did not replace it.
  EXPECT_EQ(received.client, QVariant(QStringLiteral("a")));
}

// Several workers at once: each has its own filter and pipeline data.
TEST_F(ThumbRendererTest, EightWorkersRenderAtOnce) {
  constexpr int kWorkers = 8;
  std::vector<std::unique_ptr<SingleThreadThumbRenderer>> workers;
  // Created at full size, because Listen keeps references to the elements and growing the vector
  // would move them.
  std::vector<Received> received(kWorkers);
  std::vector<std::shared_ptr<Context>> contexts;
  for (int i = 0; i < kWorkers; ++i) {
    workers.push_back(std::make_unique<SingleThreadThumbRenderer>(nullptr));
    Listen(*workers.back(), received[size_t(i)]);
    // Each worker has its own size, from 40 x 30 up to 96 x 58, so mixed-up buffers would not fit
    // each other.
    contexts.push_back(MakeContext(40 + 8 * i, 30 + 4 * i));
  }
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kWorkers; ++i) {
      // The media rotate with the round: worker 0 gets invert, working image and pass-through in
      // turn. Over three rounds each worker thus changes its medium twice on the same filter.
      const int medium = (i + round) % 3 == 0 ? test_media::kInvert
                         : (i + round) % 3 == 1 ? test_media::kWorkingImage
                                                : test_media::kPassThrough;
      ASSERT_TRUE(workers[size_t(i)]->HandOver(QString(), QVariant(i), hostImage, contexts[size_t(i)],
                                               MediumParameters(medium), nullptr, &host));
    }
    // The calls add up over the rounds, so in round 2 a worker is done once it has 3.
    ASSERT_TRUE(WaitUntil([&] {
      for (const Received& r : received)
        if (r.calls <= round) return false;
      return true;
    }));
    for (int i = 0; i < kWorkers; ++i) {
      EXPECT_EQ(received[size_t(i)].result, 0);
      EXPECT_EQ(received[size_t(i)].client, QVariant(i));
      const bool inverted = (i + round) % 3 == 0;
      // Only invert changes the pixels; the working-image medium hands the source through like
      // pass-through. The input is reused in each round and so must stay unchanged by the runs.
      const Context& c = *contexts[size_t(i)];
      EXPECT_EQ(c.outputImage->PixelAddress(5, 5)[2],
                inverted ? 255 - c.inputImage->PixelAddress(5, 5)[2] : c.inputImage->PixelAddress(5, 5)[2]);
    }
  }
  // Cancelled and destroyed while running: nothing outlives them.
  for (int i = 0; i < kWorkers; ++i)
    ASSERT_TRUE(workers[size_t(i)]->HandOver(QString(), QVariant(), hostImage, contexts[size_t(i)],
                                             MediumParameters(test_media::kInvert), nullptr, &host));
  // Destroys the workers while received, contexts and the host still exist. Left to the end of the
  // scope, they would go after received and contexts, which are declared later.
  workers.clear();
}

// The real media: a painted thumbnail, the same on every run and worker.
TEST_F(ThumbRendererTest, FactoryPresetsPaintDeterministicThumbnails) {
  const FolderPresetSource presets(FactoryDataFolder() + QStringLiteral("/Daubery"));
  const QString keys[] = {QStringLiteral(">/Paint/Oil Paint__Bold Strokes.f1s"),
                          QStringLiteral(">/Ink/Ink__Fine Pen.f1s"),
                          QStringLiteral(">/Watercolor/Watercolor__Fine Wash.f1s")};
  std::vector<std::shared_ptr<Image8>> pictures;
  SingleThreadThumbRenderer worker(&owner);
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    // Missing preset data is reported here by its key, not later as a mere -1.
    ASSERT_FALSE(presets.PresetFilePath(key).isEmpty());
    const auto first = MakeContext(160, 120);
    ASSERT_EQ(Run(worker, first, NewParameterMap(), key, &presets).result, 0);
    // Painted, not the photo, and every pixel written.
    EXPECT_GT(MeanDifference(*first->outputImage, *first->inputImage), 4.0);
    // Counts the pixels whose three channels all still hold the filler. Paint may hit that colour
    // by chance, so fewer than 1 percent, 192 of 19200, are tolerated.
    int untouched = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) untouched += first->outputImage->PixelAddress(x, y)[0] == 0xA5 &&
                                                 first->outputImage->PixelAddress(x, y)[1] == 0xA5 &&
                                                 first->outputImage->PixelAddress(x, y)[2] == 0xA5;
    EXPECT_LT(untouched, 160 * 120 / 100);

    // A new worker has no earlier run behind it, whereas the first has already painted the
    // previous keys. Equal pixels show that nothing carries over from one run to the next.
    SingleThreadThumbRenderer fresh(&owner);
    const auto second = MakeContext(160, 120);
    ASSERT_EQ(Run(fresh, second, NewParameterMap(), key, &presets).result, 0);
    EXPECT_TRUE(SamePixels(*first->outputImage, *second->outputImage));
    // Sharing the picture keeps it alive after its context ends with this round.
    pictures.push_back(first->outputImage);
  }
  // Three media, three looks.
  EXPECT_GT(MeanDifference(*pictures[0], *pictures[1]), 4.0);
  EXPECT_GT(MeanDifference(*pictures[1], *pictures[2]), 4.0);
  EXPECT_GT(MeanDifference(*pictures[0], *pictures[2]), 4.0);
}

// The mean of the three colour channels over the whole picture.
double MeanLevel(const Image8& image) {
  double sum = 0;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < 3; ++c) sum += image.PixelAddress(x, y)[c];
  return sum / (3.0 * double(r.Area()));
}

// A thumbnail paints a big picture reduced many times: its pen marks must
// shrink with it, so it keeps the tone of that picture painted at the
// thumbnail's own size instead of clogging to black.
TEST_F(ThumbRendererTest, AThumbnailOfABigPictureKeepsTheToneOfThePictureAtItsSize) {
  const FolderPresetSource presets(FactoryDataFolder() + QStringLiteral("/Daubery"));
  const QString key = QStringLiteral(">/Ink/Ink__Fine Pen.f1s");
  ASSERT_FALSE(presets.PresetFilePath(key).isEmpty());
  SingleThreadThumbRenderer worker(&owner);

  // Run hands over hostImage, so the member has to name the new picture, and that picture has to
  // be selected for MakeContext to read it.
  hostImage = host.AddImage(*MakeSamplePicture8(4000, 3000));
  ASSERT_TRUE(host.SelectImage(hostImage, false));
  const auto reduced = MakeContext(160, 120);
  // 4000 / 160 is exactly 25, which a double holds without rounding.
  ASSERT_EQ(reduced->scale, 25.0);
  ASSERT_EQ(Run(worker, reduced, NewParameterMap(), key, &presets).result, 0);

  // The reduced input becomes a picture in its own right. Both runs then paint the same motif at
  // the same size, and what differs is the scale, 25 against 1.
  hostImage = host.AddImage(*reduced->inputImage);
  ASSERT_TRUE(host.SelectImage(hostImage, false));
  const auto own = MakeContext(160, 120);
  ASSERT_EQ(own->scale, 1.0);
  ASSERT_EQ(Run(worker, own, NewParameterMap(), key, &presets).result, 0);

  // Clogged marks gave a mean near 40 here against about 140.
  EXPECT_NEAR(MeanLevel(*reduced->outputImage), MeanLevel(*own->outputImage), 40.0);
}

// Media whose marks shrink below a pixel in a small thumbnail (washes that
// thin to nothing, ink shaped by a tone curve per pixel) keep the tone of the
// full-size render: its mean is the mean of that render reduced to any size.
TEST_F(ThumbRendererTest, ASmallThumbnailKeepsTheToneOfTheFullSizeRender) {
  const struct {
    const char* key;
    double bound;  // levels off, before the larger render in brackets
  } cases[] = {{">/Watercolor/Watercolor__Fine Wash.f1s", 6.0},                // (100)
               {">/Ink/Ink__Fine Pen.f1s", 25.0},                             // (75)
               {">/PencilSketch/Pencil Sketch__Fine Lines.f1s", 3.5},         // (4.4)
               {">/PencilSketch/Pencil Sketch__Loose Hatching.f1s", 4.0},     // (10.8)
               {">/ColorPencil/Color Pencil__Fine Detail.f1s", 6.5},          // (6.3; 5.5 on hatches with soft ends)
               {">/ColorPencil/Color Pencil__Loose Scribble.f1s", 9.0}};      // (13.6)
  const FolderPresetSource presets(FactoryDataFolder() + QStringLiteral("/Daubery"));
  const std::shared_ptr<Image8> picture = MakeSamplePicture8(1600, 1200);
  // The worker reads this picture through the host, while the driver below gets it directly, so
  // both paint the same source.
  hostImage = host.AddImage(*picture);
  ASSERT_TRUE(host.SelectImage(hostImage, false));
  media_test::RenderDriver driver;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const QString path = presets.PresetFilePath(QString::fromLatin1(c.key));
    ParameterMap parameters = NewParameterMap();
    // The driver takes parameters and not a key, so the preset is read here; the worker reads the
    // same file through its key.
    ASSERT_TRUE(ReadPresetFile(path, parameters));
    media_test::RenderOptions options;
    options.threads = 4;
    // Painted at the full 1600 x 1200 and never reduced: a mean over all pixels can be compared
    // across sizes as it is.
    const auto full = driver.Render(parameters, *picture, options);
    ASSERT_TRUE(full.output);

    SingleThreadThumbRenderer worker(&owner);
    const auto thumbnail = MakeContext(80, 60);
    // 1600 / 80: each thumbnail pixel stands for 20 x 20 picture pixels.
    ASSERT_EQ(thumbnail->scale, 20.0);
    ASSERT_EQ(Run(worker, thumbnail, NewParameterMap(), QString::fromLatin1(c.key), &presets).result, 0);
    EXPECT_NEAR(MeanLevel(*thumbnail->outputImage), MeanLevel(*full.output), c.bound);
  }
}

// The first character of a key picks the folder, > for the factory one and < for the user's. The
// rest must start with a slash and name an existing file below that folder; otherwise the path
// comes back empty.
TEST(FolderPresetSourceTest, KeysMapOntoTheirFoldersOnly) {
  QTemporaryDir factory;
  QTemporaryDir user;
  QDir(factory.path()).mkpath(QStringLiteral("Ink"));
  for (const QString& path : {factory.filePath(QStringLiteral("Ink/a.f1s")), user.filePath(QStringLiteral("b.f1s"))}) {
    // Opening for writing creates the file; it can stay empty, as only the lookup is tested and
    // nothing is read.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const FolderPresetSource both(factory.path(), user.path());
  // Without a user folder the keys that start with < lead nowhere.
  const FolderPresetSource factoryOnly(factory.path());
  struct Case {
    const FolderPresetSource& source;
    QString key;
    QString expected;
  };
  // The refused keys include one whose .. leads back into the folder, one with a doubled slash,
  // one that names a folder, and an absolute path placed behind the mark. Expected paths are
  // cleaned, so the comparison is with normalised text.
  const Case cases[] = {
      {both, QStringLiteral(">/Ink/a.f1s"), QDir::cleanPath(factory.filePath(QStringLiteral("Ink/a.f1s")))},
      {both, QStringLiteral("</b.f1s"), QDir::cleanPath(user.filePath(QStringLiteral("b.f1s")))},
      {factoryOnly, QStringLiteral("</b.f1s"), QString()},
      {both, QStringLiteral(">Ink/a.f1s"), QString()},
      {both, QStringLiteral(">/Ink/../Ink/a.f1s"), QString()},
      {both, QStringLiteral(">/../x.f1s"), QString()},
      {both, QStringLiteral(">//Ink/a.f1s"), QString()},
      {both, QStringLiteral(">") + user.filePath(QStringLiteral("b.f1s")), QString()},
      {both, QStringLiteral(">/Ink"), QString()},
      {both, QStringLiteral("/Ink/a.f1s"), QString()},
      {both, QStringLiteral(">"), QString()},
      {both, QString(), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.source.PresetFilePath(c.key), c.expected) << c.key.toStdString();
}

}  // namespace
