/*
 * Runs whole file lists through Renderer with a pass-through medium and checks what comes back:
 * result codes, the order of delegate calls, progress positions, saved files, error lines and
 * usage entries. ListHost supplies a path and parameters for an id, a delegate loads and finishes
 * the image, and the usage hook records the render between those two steps. Hooks in the test
 * media let a test throw, cancel or move a fake clock from inside a render task. The notifier, the
 * usage hook, the time counter and the media hooks are shared state outside the fixture, so SetUp
 * installs or clears what a test relies on and TearDown releases it.
 */
#include "host/standalone/file_list_render.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPair>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "filter/general_filter.h"
#include "host/standalone/delegate_test_support.h"
#include "image/image.h"
#include "image/resample.h"
#include "imageio/image_fixtures.h"
#include "imageio/image_io.h"
#include "params/four_char_code.h"
#include "render/test_media.h"

namespace {

using delegate_test::EnsureApplication;
using delegate_test::RecordingNotifier;
using delegate_test::RecordingProgress;

// Image i is paths[i], rendered with the pass-through medium.
class ListHost : public delegate_test::FormatHost {
 public:
  // Ids are positions in paths; an id outside the list gives an empty path instead of an
  // out-of-range read.
  QString GetImageFilePath(int id) override { return id >= 0 && id < paths.size() ? paths[id] : QString(); }
  ParameterMap GetImageParameters(int id) override {
    ParameterMap params = NewParameterMap();
    params.insert(Code::FiMO, test_media::kPassThrough);
    // Carries the id along in the parameters, which is how the usage hook can tell which image an
    // entry belongs to.
    params.insert(FourCC("TsID"), id);
    return params;
  }
  int GetImageSeed(int id) override { return id + 11; }
  KWResult WriteOutputPixels(const KWImageBuffer&) override {
    ++writes;
    return KWResult::kDone;
  }

  QStringList paths;
  std::atomic<int> writes{0};
};

// The save delegate with its calls written down, in the render's order.
class TracingDelegate : public RenderAndSaveToDiskDelegate {
 public:
  using RenderAndSaveToDiskDelegate::RenderAndSaveToDiskDelegate;

  // The call is written down before the refusal is looked at, so a refused batch still leaves its
  // BeginBatch line. The base class does not see a refused batch.
  bool BeginBatch(const QStringList& files) override {
    calls << QStringLiteral("BeginBatch %1").arg(files.size());
    return !refuse && RenderAndSaveToDiskDelegate::BeginBatch(files);
  }
  void BeginImage(int index, const QString& path, const ParameterMap& params) override {
    calls << QStringLiteral("BeginImage %1").arg(index);
    RenderAndSaveToDiskDelegate::BeginImage(index, path, params);
  }
  // The first number is the image's index, the second the result code, so "FinishImage 1 1" is the
  // second image ending with code 1.
  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int code, QString& errors) override {
    calls << QStringLiteral("FinishImage %1 %2").arg(imageIndex).arg(code);
    RenderAndSaveToDiskDelegate::FinishImage(result, code, errors);
  }
  // The error text follows the blank directly, so a bare "EndBatch " means the batch closed
  // without errors.
  void EndBatch(const QString& errors) override {
    calls << QStringLiteral("EndBatch ") + errors;
    RenderAndSaveToDiskDelegate::EndBatch(errors);
  }

  bool refuse = false;
  QStringList calls;
};

// One call of the usage hook; the vector in the fixture keeps them in the order the renders ended.
struct UsageEntry {
  int result;
  Rect sourceRect;  // empty without a source
  int id;
  int64_t elapsedMs;
};

// The render timer's counter in the timing test: moved by the test only.
std::atomic<int64_t> fakeNowMs{0};
// A plain function because the renderer takes its address as the counter; the time it returns
// therefore lives outside the fixture.
int64_t FakeNowMs() { return fakeNowMs.load(); }

// Owns the folder, the host and the recorders a list render needs. The filter and the global hooks
// hold pointers into this object, so they are released in TearDown, before the members go away.
class FileListRenderTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureApplication();
    test_media::RegisterTestMedia();
  }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    general = CreateGeneralFilter(&host, 0);
    ASSERT_NE(general, nullptr);
    SetNotifier(&notifier);
    // A task hook left by another test would hold references to that test's locals, so none may be
    // in place when a render starts.
    test_media::GetHooks().Clear();
    // The lambda captures this, so it must not stay installed beyond the fixture's life.
    Renderer::SetFinalRenderUsageHook([this](int result, int64_t elapsedMs,
                                             const std::shared_ptr<KWImageBuffer>& source,
                                             const ParameterMap& params) {
      usage.push_back({result, source ? source->rect : Rect(), params.value(FourCC("TsID")).toInt(),
                       elapsedMs});
    });
  }
  void TearDown() override {
    Renderer::SetFinalRenderUsageHook(nullptr);
    Renderer::SetRenderTimeCounter(nullptr);
    test_media::GetHooks().Clear();
    SetNotifier(nullptr);
    DestroyGeneralFilter(general);
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  // A 40 x 30 TIFF of that depth and channel count.
  QString Tiff(const QString& name, int bits = 8, int samples = 3) {
    return delegate_test::PatternTiff(Path(name), 40, 30, bits, samples);
  }
  // Makes the paths the host's list and returns the matching ids, 0 to n - 1. A second call
  // replaces the list, so ids handed out before then point at the new paths.
  QList<int> Open(const QStringList& paths) {
    host.paths = paths;
    QList<int> ids;
    for (int i = 0; i < paths.size(); ++i) ids << i;
    return ids;
  }
  // Fails stage tasks of the listed images by throwing what make() gives.
  template <typename Make>
  void FailImages(const TracingDelegate& delegate, QList<int> images, Make make) {
    // The delegate is captured by reference and asked for its current index when a task runs, so
    // it must outlive the render. A test that makes a new delegate has to install the hook again
    // before rendering.
    test_media::GetHooks().onTask = [&delegate, images, make](int stage, int, AbortTester*) {
      if (stage == test_media::kRender && images.contains(delegate.imageIndex)) make();
    };
  }

  // Both files must load, as their images are dereferenced at once.
  static bool SamePixels(const QString& a, const QString& b) {
    ImageIO first, second;
    first.Load(a);
    second.Load(b);
    const KWImageBuffer& x = *first.image;
    const KWImageBuffer& y = *second.image;
    // Size and pixel width must agree before the rows are compared, since one byte count serves
    // both buffers: 40 pixels of three 8-bit samples make 120 bytes a row.
    if (!(x.rect == y.rect) || x.pixelBytes != y.pixelBytes) return false;
    for (int row = x.rect.top; row < x.rect.bottom; ++row)
      if (std::memcmp(x.ByteAddress(0, row), y.ByteAddress(0, row), size_t(x.rect.Width() * x.pixelBytes)) != 0)
        return false;
    return true;
  }

  QTemporaryDir dir;
  ListHost host;
  IGeneralFilter* general = nullptr;
  RecordingNotifier notifier;
  RecordingProgress progress;
  std::vector<UsageEntry> usage;
};

TEST_F(FileListRenderTest, RendersEveryImageBesideItsSourceWithTheSuffix) {
  const QString jpeg = Path(QStringLiteral("c.jpg"));
  ASSERT_TRUE(WriteSamplePictureJpeg(jpeg, 40, 30));
  // Three layouts in one batch: 8-bit with three channels, 16-bit with four, and a JPEG.
  const QList<int> ids = Open({Tiff(QStringLiteral("a.tif")), Tiff(QStringLiteral("b.tif"), 16, 4), jpeg});
  TracingDelegate delegate(&progress, QString(), QStringLiteral("_art"));
  Renderer renderer;

  EXPECT_EQ(renderer.RenderFileList(&delegate, ids), KWResult::kDone);

  // Beginning an image reports the number finished so far and finishing it reports one more. Image
  // 0 gives {0, 3} and {1, 3}, image 1 gives {1, 3} and {2, 3}, image 2 gives {2, 3} and {3, 3}.
  const QList<QPair<int, int>> positions{{0, 3}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(progress.positions, positions);
  // The pass-through medium hands the source back: the saved file is the source.
  EXPECT_TRUE(SamePixels(Path(QStringLiteral("a_art.tif")), host.paths[0]));
  EXPECT_TRUE(SamePixels(Path(QStringLiteral("b_art.tif")), host.paths[1]));
  // JPEG is lossy, so decoding and saving again need not give equal pixels; the check stops at the
  // file being there.
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("c_art.jpg"))));
  for (const QString& text : progress.texts) EXPECT_TRUE(host.paths.contains(text)) << text.toStdString();
  // Stops the test here on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(usage.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(usage[size_t(i)].result, KWResult::kDone);
    EXPECT_EQ(usage[size_t(i)].id, i);
    EXPECT_EQ(usage[size_t(i)].sourceRect, Rect(0, 0, 40, 30));
  }
  EXPECT_EQ(delegate.calls.last(), QStringLiteral("EndBatch "));
  EXPECT_TRUE(notifier.lists.isEmpty());
}

TEST_F(FileListRenderTest, AFileThatDoesNotLoadIsSkippedWithOneLine) {
  // The file is never created. Its name holds markup and an entity so that any escaping or
  // stripping on the way to the notifier would change the expected line.
  const QString broken = Path(QStringLiteral("<b>b<br>&amp;.png"));
  const QList<int> ids = Open({Tiff(QStringLiteral("a.tif")), broken, Tiff(QStringLiteral("c.tif"))});
  TracingDelegate delegate(&progress, QString(), QStringLiteral("_art"));
  // The delegate reports saved images by these ids, so they have to be set before the render for
  // the last check to work.
  delegate.imageIds = ids;
  Renderer renderer;

  // One skipped file does not spoil the result of a batch whose other images were rendered.
  EXPECT_EQ(renderer.RenderFileList(&delegate, ids), KWResult::kDone);

  // Image 1 begins but has no FinishImage: a failed load goes straight on to the next image and
  // leaves its text for EndBatch.
  const QStringList calls{QStringLiteral("BeginBatch 3"),   QStringLiteral("BeginImage 0"),
                          QStringLiteral("FinishImage 0 0"), QStringLiteral("BeginImage 1"),
                          QStringLiteral("BeginImage 2"),   QStringLiteral("FinishImage 2 0"),
                          QStringLiteral("EndBatch ") + QStringLiteral("Unable to load '%1': Unsupported image format.\n").arg(broken)};
  EXPECT_EQ(delegate.calls, calls);
  // Image 1 adds its begin position but never raises the count, so the third pair and the fourth
  // are both {1, 3} and the batch ends at 2 of 3.
  const QList<QPair<int, int>> positions{{0, 3}, {1, 3}, {1, 3}, {1, 3}, {2, 3}};
  EXPECT_EQ(progress.positions, positions);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("a_art.tif"))));
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("c_art.tif"))));
  // Two sources and two outputs; nothing was written for the image that did not load.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
  // The hook reports renders, and the skipped image never reached one.
  EXPECT_EQ(usage.size(), 2u);
  EXPECT_EQ(notifier.lists, QStringList{QStringLiteral("Unable to load '%1': Unsupported image format.\n").arg(broken)});
  // Only what was written counts as saved.
  EXPECT_EQ(delegate.writtenImageIds, (QList<int>{ids[0], ids[2]}));
}

TEST_F(FileListRenderTest, ACancelInTheSecondImageEndsTheBatch) {
  const QList<int> ids =
      Open({Tiff(QStringLiteral("a.tif")), Tiff(QStringLiteral("b.tif")), Tiff(QStringLiteral("c.tif"))});
  TracingDelegate delegate(&progress, QString(), QStringLiteral("_art"));
  delegate.imageIds = ids;
  // The user cancels while image 2 renders; its task runs until the render
  // has seen the cancel.
  RecordingProgress* user = &progress;
  test_media::GetHooks().onTask = [&delegate, user](int stage, int, AbortTester* abort) {
    if (stage != test_media::kRender || delegate.imageIndex != 1) return;
    // The loop below has no time limit: if the render stopped passing the progress delegate's
    // cancel on to its tasks, this test would hang, not fail.
    user->cancel = true;
    while (!abort->IsAborted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Leaves the task by throwing, so the cancelled image cannot end as a finished one.
    abort->ThrowIfAborted();
  };
  Renderer renderer;

  EXPECT_EQ(renderer.RenderFileList(&delegate, ids), KWResult::kAborted);

  // The cancelled image is still finished, with the abort code, and the batch is still closed.
  // Image 2 never begins, and a cancel adds no error text.
  const QStringList calls{QStringLiteral("BeginBatch 3"), QStringLiteral("BeginImage 0"),
                          QStringLiteral("FinishImage 0 0"), QStringLiteral("BeginImage 1"),
                          QStringLiteral("FinishImage 1 1"), QStringLiteral("EndBatch ")};
  EXPECT_EQ(delegate.calls, calls);
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("a_art.tif"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("b_art.tif"))));
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("c_art.tif"))));
  EXPECT_TRUE(notifier.lists.isEmpty());
  EXPECT_EQ(delegate.writtenImageIds, QList<int>{ids[0]});
}

TEST_F(FileListRenderTest, FailedRendersAreReportedAndTheBatchGoesOn) {
  // Indexes in failing refer to the two-image list below; result is what the whole batch must
  // return.
  struct Case {
    const char* name;
    QList<int> failing;
    bool outOfMemory;
    int result;
    const char* line;  // %1 is the source
  };
  // The batch counts as done while one of its images renders, even after the other ran out of
  // memory. With both images out of memory, that code becomes the batch's result.
  const Case cases[] = {
      {"out of memory in image 1", {0}, true, KWResult::kDone, "Unable to render '%1': Ran out of memory.\n"},
      {"failure in image 1", {0}, false, KWResult::kDone, "Unable to render '%1'.\n"},
      {"out of memory in both", {0, 1}, true, KWResult::kOutOfMemory, "Unable to render '%1': Ran out of memory.\n"},
  };
  const QList<int> ids = Open({Tiff(QStringLiteral("a.tif")), Tiff(QStringLiteral("b.tif"))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Outputs of the case before would otherwise satisfy or break the existence checks of this
    // one.
    QFile::remove(Path(QStringLiteral("a_art.tif")));
    QFile::remove(Path(QStringLiteral("b_art.tif")));
    notifier.lists.clear();
    TracingDelegate delegate(&progress, QString(), QStringLiteral("_art"));
    // The type of the exception decides the line: bad_alloc is reported as running out of memory,
    // while the text of the runtime_error, "broken", does not reach the user.
    if (c.outOfMemory) FailImages(delegate, c.failing, [] { throw std::bad_alloc(); });
    else FailImages(delegate, c.failing, [] { throw std::runtime_error("broken"); });
    Renderer renderer;

    EXPECT_EQ(renderer.RenderFileList(&delegate, ids), c.result);

    QString lines;
    // Lines are joined in list order into one string, as the notifier is expected to be called
    // once per batch. With {0, 1} failing that single entry holds two lines.
    for (int i : c.failing) lines += QString::fromUtf8(c.line).arg(host.paths[i]);
    EXPECT_EQ(notifier.lists, QStringList{lines});
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a_art.tif"))));
    EXPECT_EQ(QFile::exists(Path(QStringLiteral("b_art.tif"))), !c.failing.contains(1));
    // Holds in all cases, so a failure in the first image never keeps the second from starting.
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("BeginImage 1")));
  }
}

TEST_F(FileListRenderTest, AnEmptyListAndARefusedBatchRenderNothing) {
  Renderer renderer;
  TracingDelegate empty(&progress, QString(), QString());
  // An empty list is a failure to the caller, yet the batch is both begun and ended.
  EXPECT_EQ(renderer.RenderFileList(&empty, {}), KWResult::kFailed);
  EXPECT_EQ(empty.calls, (QStringList{QStringLiteral("BeginBatch 0"), QStringLiteral("EndBatch ")}));

  const QList<int> ids = Open({Tiff(QStringLiteral("a.tif"))});
  TracingDelegate refused(&progress, QString(), QStringLiteral("_art"));
  refused.refuse = true;
  EXPECT_EQ(renderer.RenderFileList(&refused, ids), KWResult::kFailed);
  // Unlike the empty list, a refused batch gets no EndBatch: what BeginBatch did not open is not
  // closed.
  EXPECT_EQ(refused.calls, QStringList{QStringLiteral("BeginBatch 1")});
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("a_art.tif"))));
  EXPECT_TRUE(usage.empty());
  EXPECT_TRUE(notifier.lists.isEmpty());
}

// Sources made in memory, a maximum size, and the results kept instead of saved.
class ShrinkingDelegate : public RenderAndSaveToDiskDelegate {
 public:
  ShrinkingDelegate() : RenderAndSaveToDiskDelegate(nullptr, QString(), QString()) {}

  // Stands in for a file load: the rectangles come from the buffer itself, and the fake clock
  // moves by loadMs to give the load a duration. nextSource must be set before the render, as it
  // is dereferenced here.
  std::shared_ptr<KWImageBuffer> LoadSourceImage(QString&, PixelFormat& format, Rect& filterRect,
                                                 Rect& imageBounds, Rect& maskBounds) override {
    format = PixelFormat::RGB();
    filterRect = imageBounds = maskBounds = nextSource->rect;
    fakeNowMs += loadMs;
    return nextSource;
  }
  // The limit applies to the longer side of the image, here in pixels.
  int GetMaximumOutputSize() override { return 640; }
  // Does not call the base class, so nothing is saved or reported; the result is kept for the test
  // and the clock moves by saveMs.
  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int code, QString&) override {
    fakeNowMs += saveMs;
    results.push_back(result);
    codes << code;
  }

  std::shared_ptr<KWImageBuffer> nextSource;
  std::vector<std::shared_ptr<KWImageBuffer>> results;
  QList<int> codes;
  int64_t loadMs = 0;
  int64_t saveMs = 0;
};

// Gives neighbouring pixels and channels different values, so a shifted or swapped result shows.
// At x 10, y 20, channel 1 the sum is 70 + 260 + 61 = 391, stored as 135 after the modulo.
std::shared_ptr<KWImageBuffer> Pattern(int width, int height) {
  auto buffer = std::make_shared<KWImageBuffer>(Rect(0, 0, width, height), 1, 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) buffer->ByteAddress(x, y)[c] = (unsigned char)((x * 7 + y * 13 + c * 61) % 256);
  return buffer;
}

TEST_F(FileListRenderTest, AMaximumSizeShrinksTheSourceButNeverEnlargesIt) {
  struct Case {
    int width, height;
    Rect rendered;
  };
  // The first case sits exactly on the limit of 640 and must keep its size. In the second the
  // scale is 640 / 3000, which turns the height of 2000 into 426.67, rounded to 427.
  const Case cases[] = {
      {480, 640, Rect(0, 0, 480, 640)},
      {3000, 2000, Rect(0, 0, 640, 427)},
  };
  // The path only names the image; ShrinkingDelegate supplies the pixels without opening it.
  const QList<int> ids = Open({QStringLiteral("/in/a.jpg")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    usage.clear();
    ShrinkingDelegate delegate;
    delegate.nextSource = Pattern(c.width, c.height);
    Renderer renderer;

    EXPECT_EQ(renderer.RenderFileList(&delegate, ids), KWResult::kDone);

    ASSERT_EQ(delegate.results.size(), 1u);
    ASSERT_NE(delegate.results[0], nullptr);
    const KWImageBuffer& result = *delegate.results[0];
    EXPECT_EQ(result.rect, c.rendered);
    // The usage entry gets the loaded source, not the shrunk copy.
    ASSERT_EQ(usage.size(), 1u);
    EXPECT_EQ(usage[0].sourceRect, Rect(0, 0, c.width, c.height));
    // The pass-through render shows what was rendered: the resampled source.
    Image<unsigned char> source(PixelFormat::RGB(), delegate.nextSource->View(delegate.nextSource->rect));
    Image<unsigned char> expected(PixelFormat::RGB(), c.rendered);
    // Repeats the resampling with the same filter constant, since the rows are compared byte for
    // byte; a change of filter in the renderer has to be made here as well.
    expected.Resample(source, source.GetRect(), c.rendered, kResampleLobeWidened);
    bool same = true;
    for (int y = 0; y < c.rendered.bottom && same; ++y)
      same = std::memcmp(result.ByteAddress(0, y), expected.buffer.ByteAddress(0, y), size_t(c.rendered.Width() * 3)) == 0;
    EXPECT_TRUE(same);
  }
}

TEST_F(FileListRenderTest, TheHostListRendersThroughTheHostAdapter) {
  const QList<int> ids = Open({QStringLiteral("/doc/a"), QStringLiteral("/doc/b")});
  // No file is read on this route, so the area to render comes from the host. The two paths need
  // not exist.
  host.filterRect = Rect(0, 0, 64, 48);
  RemoteRenderDelegate delegate(&progress, QString(), QString());
  Renderer renderer;

  EXPECT_EQ(renderer.RenderHostFileList(&delegate, ids), KWResult::kDone);

  EXPECT_GT(host.writes.load(), 0);
  // The remote delegate reports on finishing alone and keeps no image count, hence a total of 0 in
  // both pairs.
  const QList<QPair<int, int>> positions{{1, 0}, {2, 0}};
  EXPECT_EQ(progress.positions, positions);
  ASSERT_EQ(usage.size(), 2u);
  for (const UsageEntry& entry : usage) {
    EXPECT_EQ(entry.result, KWResult::kDone);
    // The delegate loads no source here, so the hook gets a null one, recorded as an empty
    // rectangle.
    EXPECT_EQ(entry.sourceRect, Rect());
  }
  EXPECT_TRUE(notifier.lists.isEmpty());
}

// The entry's time covers the render alone, read on the installed counter:
// the load, the shrinking and the save before and after do not count.
TEST_F(FileListRenderTest, TheUsageEntryTimesTheRenderAloneOnTheInstalledCounter) {
  // Starts far from zero, so an entry holding a raw counter reading instead of a difference would
  // stand out.
  fakeNowMs = 1000000;
  Renderer::SetRenderTimeCounter(&FakeNowMs);
  std::atomic<bool> timed{false};
  test_media::GetHooks().onTask = [&timed](int stage, int, AbortTester*) {
    // The exchange lets the first render task alone move the clock, however many tasks run at
    // once, so the render lasts exactly 1500.
    if (stage == test_media::kRender && !timed.exchange(true)) fakeNowMs += 1500;
  };
  const QList<int> ids = Open({QStringLiteral("/in/a.jpg")});
  ShrinkingDelegate delegate;
  // Larger than the limit of 640, so the shrinking step takes part in this run.
  delegate.nextSource = Pattern(800, 600);
  // With 700 for the load and 900 for the save the clock moves 3100 in all, from 1000000 to
  // 1003100; the entry must show just the 1500 in the middle.
  delegate.loadMs = 700;
  delegate.saveMs = 900;
  Renderer renderer;
  ASSERT_EQ(renderer.RenderFileList(&delegate, ids), KWResult::kDone);

  // Arms the hook again, or the second render would take no time on the fake clock.
  timed = false;
  host.filterRect = Rect(0, 0, 64, 48);
  RemoteRenderDelegate remote(&progress, QString(), QString());
  ASSERT_EQ(renderer.RenderHostFileList(&remote, ids), KWResult::kDone);

  ASSERT_EQ(usage.size(), 2u);
  EXPECT_EQ(usage[0].elapsedMs, 1500);
  EXPECT_EQ(usage[1].elapsedMs, 1500);
}

}  // namespace
