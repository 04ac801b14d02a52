/*
 * Renders pictures at full resolution and checks the output bytes, the result code, and what a
 * failure or a cancel leaves behind. A typical test builds a job over a generated source, runs
 * RenderFullResolution, and compares the destination with the source, its inverse, or the 0xAB
 * fill it started with. The test media call hooks from their tasks, so a test can count, delay,
 * cancel or throw at a chosen stage and block. Hooks, tile sizing and recorded debug lines are
 * shared by the whole process, so the fixture resets them before each test.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "filter/daubery_filter.h"
#include "host/fake_host_adapter.h"
#include "masks/mask_layer_set.h"
#include "params/four_char_code.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/pipeline/pipeline_data.h"
#include "render/render_test_support.h"
#include "render/test_media.h"

namespace {

using render_test::MakeSource;
using render_test::RecordingDelegate;

// Blocks of side 512 (the minimum) on every machine.
void SmallBlocks() { render_test::SetTileSizing(8ull << 30, -50); }
// Undoes SmallBlocks by passing an empty QVariant where that passes a number. The sizing outlives
// a test, so one that changes it has to be followed by this call.
void DefaultBlocks() { render_test::SetTileSizing(8ull << 30, QVariant()); }

// Compares row by row through ByteAddress, so the two buffers may have different rectangles or row
// lengths as long as both contain the area. An empty area has no rows and counts as equal, so a
// caller has to make sure that its area holds pixels.
bool SameBytes(const KWImageBuffer& a, const KWImageBuffer& b, const Rect& area) {
  for (int y = area.top; y < area.bottom; ++y)
    if (std::memcmp(a.ByteAddress(area.left, y), b.ByteAddress(area.left, y),
                    size_t(area.Width()) * size_t(a.pixelBytes)) != 0)
      return false;
  return true;
}

// Tests single bytes, not samples, so the same 0xAB check serves 8-bit and 16-bit buffers.
bool AllBytes(const KWImageBuffer& a, const Rect& area, unsigned char value) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int i = 0; i < area.Width() * a.pixelBytes; ++i)
      if (a.ByteAddress(area.left, y)[i] != value) return false;
  return true;
}

// Fills whole rows, padding included, with 0xAB. Bytes that still hold the value after a render
// were not written by it.
std::shared_ptr<KWImageBuffer> Sentinel(const Rect& rect, int bytes, int channels) {
  auto buffer = std::make_shared<KWImageBuffer>(rect, bytes, channels);
  for (int y = rect.top; y < rect.bottom; ++y) std::memset(buffer->ByteAddress(rect.left, y), 0xAB, size_t(buffer->rowBytes));
  return buffer;
}

// A stand-alone job over a generated source at the origin.
FinalRenderingJob MakeJob(int medium, const Rect& rect, int bytes = 1, PixelFormat format = PixelFormat::RGB()) {
  // Each job gets its own filter, so parameters and pipelines are not shared unless a test assigns
  // the same filter to two jobs.
  FinalRenderingJob job;
  job.filter = std::make_shared<Daubery>();
  job.parameters.insert(Code::FiMO, medium);
  job.pixelFormat = format;
  job.filterRect = job.maskRect = job.imageRect = rect;
  // The rectangles keep the picture's position while the buffers start at the origin. For a rect
  // of (100,50)-(400,250) the plane is (0,0)-(300,200), and a comparison of the two has to
  // subtract the corner.
  const Rect plane(0, 0, rect.Width(), rect.Height());
  job.sourceBuffer = MakeSource(plane, bytes, format);
  job.destinationBuffer = Sentinel(plane, bytes, format.totalChannels);
  return job;
}

// Replaces source and destination together so that their depths agree. It has to run before masks
// are attached to match, or deliberately mismatch, the new depth.
void SixteenBits(FinalRenderingJob& job) {
  const Rect plane = job.sourceBuffer->rect;
  job.sourceBuffer = MakeSource(plane, 2, job.pixelFormat);
  job.destinationBuffer = Sentinel(plane, 2, job.pixelFormat.totalChannels);
}

class FinalRenderTest : public testing::Test {
 protected:
  void SetUp() override {
    test_media::GetHooks().Clear();
    render_test::ClearDebugLines();
    DefaultBlocks();
  }
  // Hooks often capture a test's local variables by reference. Clearing them here keeps a later
  // render from calling into variables that no longer exist.
  void TearDown() override {
    test_media::GetHooks().Clear();
    DefaultBlocks();
  }
};

// ---- Job ------------------------------------------------------------------

TEST_F(FinalRenderTest, JobScalesEdgesByRounding) {
  FinalRenderingJob job;
  job.scale = 0.5;
  job.filterRect = Rect(3, -3, 5, 7);
  // Each edge is scaled on its own and halves round upwards: 3, -3, 5 and 7 become 1.5, -1.5, 2.5
  // and 3.5, and then 2, -1, 3 and 4.
  EXPECT_EQ(job.GetScaledFilterRect(), Rect(2, -1, 3, 4));
  // A scaled rectangle set on the job is returned as it is, ahead of the one computed from the
  // scale.
  job.scaledFilterRect = Rect(1, 1, 9, 9);
  EXPECT_EQ(job.GetScaledFilterRect(), Rect(1, 1, 9, 9));
  job.scale = 1e300;
  EXPECT_EQ(job.GetScaledMaskRect(), Rect());
}

TEST_F(FinalRenderTest, JobReadsSixteenBitSourcesIntoEightBits) {
  FinalRenderingJob job;
  job.pixelFormat = PixelFormat::OneChannel();
  job.sourceBuffer = std::make_shared<KWImageBuffer>(Rect(0, 0, 2, 1), 2, 1);
  // Full scale for 16-bit samples is 32768, not 65535. So 32768 maps to 255, and 16384 maps to
  // 127.5, which rounds to 128.
  reinterpret_cast<unsigned short*>(job.sourceBuffer->pixels)[0] = 32768;
  reinterpret_cast<unsigned short*>(job.sourceBuffer->pixels)[1] = 16384;
  KWImageBuffer target(Rect(0, 0, 2, 1), 1, 1);
  ASSERT_EQ(job.ReadSource(target, Point{2, 1}).Code(), 0);
  EXPECT_EQ(target.pixels[0], 255);
  EXPECT_EQ(target.pixels[1], 128);
}

// Large sources are converted in bands of rows: the bytes of one conversion
// of the whole source, at every size and channel count.
TEST_F(FinalRenderTest, JobConvertsSixteenBitSourcesInBandsAsInOnePass) {
  // The shapes differ on purpose: a large plane, a narrow one with 90001 rows, and a wide one with
  // three rows. The odd sizes make it unlikely that bands end exactly at the last row.
  const struct {
    Rect plane;
    PixelFormat format;
  } cases[] = {
      {Rect(0, 0, 1001, 700), PixelFormat::RGB()},
      {Rect(0, 0, 3, 90001), PixelFormat::RGBA()},
      {Rect(0, 0, 5000, 3), PixelFormat::OneChannel()},
  };
  for (const auto& c : cases) {
    FinalRenderingJob job;
    job.pixelFormat = c.format;
    job.sourceBuffer = MakeSource(c.plane, 2, c.format);
    KWImageBuffer target(c.plane, 1, c.format.totalChannels);
    ASSERT_EQ(job.ReadSource(target, Point{c.plane.Width(), c.plane.Height()}).Code(), 0);
    KWImageBuffer reference(c.plane, 1, c.format.totalChannels);
    // This image wraps the memory of reference, so the single conversion below writes straight
    // into that buffer. Byte equality then means that no band boundary shows in the result.
    Image<unsigned char> shallow(c.format, reference.View(c.plane));
    Image<unsigned short>(c.format, job.sourceBuffer->View(c.plane)).CopyTo8Bit(shallow);
    EXPECT_TRUE(SameBytes(target, reference, c.plane)) << c.plane.Width() << " x " << c.plane.Height();
  }
}

// A 16-bit source read into part of the plane at its own size is converted
// straight into that part; at another size it is converted first, then
// resampled; a destination of other channels is refused.
TEST_F(FinalRenderTest, JobReadsSixteenBitSourcesIntoPartsAndOtherSizes) {
  const Rect plane(0, 0, 120, 80);
  FinalRenderingJob job;
  job.pixelFormat = PixelFormat::RGB();
  job.sourceBuffer = MakeSource(plane, 2, job.pixelFormat);
  KWImageBuffer whole(plane, 1, 3);
  Image<unsigned char> shallow(job.pixelFormat, whole.View(plane));
  Image<unsigned short>(job.pixelFormat, job.sourceBuffer->View(plane)).CopyTo8Bit(shallow);

  // The plane ends at row 80, so rows 5 to 79 of the part are converted and rows 80 to 199 have no
  // source. Those must keep the 0xAB fill, and the read still succeeds.
  const Rect part(10, 5, 70, 200);  // reaches past the plane's bottom
  KWImageBuffer target(part, 1, 3);
  std::memset(target.pixels, 0xAB, size_t(target.rowBytes) * size_t(part.Height()));
  // The second argument is the size of the whole scaled plane, not of the target. Equal to the
  // source's size, it means that no resampling is needed.
  ASSERT_EQ(job.ReadSource(target, Point{plane.Width(), plane.Height()}).Code(), 0);
  EXPECT_TRUE(SameBytes(target, whole, part.Intersected(plane)));
  EXPECT_TRUE(AllBytes(target, Rect(10, 80, 70, 200), 0xAB));

  KWImageBuffer half(Rect(0, 0, 60, 40), 1, 3);
  ASSERT_EQ(job.ReadSource(half, Point{60, 40}).Code(), 0);
  // The expected image is resampled from the converted 8-bit pixels. Resampling at 16 bits and
  // converting afterwards would round differently, so the order of the two steps is part of the
  // result.
  Image<unsigned char> expected(job.pixelFormat, Rect(0, 0, 60, 40));
  expected.Resample(shallow, plane, Rect(0, 0, 60, 40), 1);
  EXPECT_TRUE(SameBytes(half, expected.buffer, half.rect));

  // One channel cannot take a three-channel source, and the mismatch is reported as -1.
  KWImageBuffer grey(plane, 1, 1);
  EXPECT_EQ(job.ReadSource(grey, Point{plane.Width(), plane.Height()}).Code(), -1);
}

TEST_F(FinalRenderTest, JobCopiesAtItsOwnSizeAndResamplesOtherwise) {
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 200, 100));
  // At the source's own size the read has to be an exact copy, without going through a filter that
  // could alter pixels.
  KWImageBuffer same(Rect(0, 0, 200, 100), 1, 3);
  ASSERT_EQ(job.ReadSource(same, Point{200, 100}).Code(), 0);
  EXPECT_TRUE(SameBytes(same, *job.sourceBuffer, same.rect));

  KWImageBuffer half(Rect(0, 0, 100, 50), 1, 3);
  ASSERT_EQ(job.ReadSource(half, Point{100, 50}).Code(), 0);
  Image<unsigned char> expected(PixelFormat::RGB(), Rect(0, 0, 100, 50));
  const Image<unsigned char> source(PixelFormat::RGB(), job.sourceBuffer->View(job.sourceBuffer->rect));
  expected.Resample(source, source.GetRect(), Rect(0, 0, 100, 50), 1);
  EXPECT_TRUE(SameBytes(half, expected.buffer, half.rect));
}

// The resampling runs in tiles on the pool: the bytes of one Resample of the
// whole destination, down and up, in both depths and into windows of the
// scaled plane.
TEST_F(FinalRenderTest, JobResamplesInTilesAsInOnePass) {
  // size is that of the whole scaled plane and destination the window wanted from it. In the last
  // row an 800 x 500 source is scaled to 400 x 250, but only (37,11)-(390,240) of that is read.
  const struct {
    Rect plane;
    int bytes;
    Point size;
    Rect destination;
  } cases[] = {
      {Rect(0, 0, 1001, 700), 1, Point{333, 250}, Rect(0, 0, 333, 250)},
      {Rect(0, 0, 900, 601), 2, Point{450, 300}, Rect(0, 0, 450, 300)},
      {Rect(0, 0, 300, 200), 1, Point{700, 451}, Rect(0, 0, 700, 451)},
      {Rect(0, 0, 800, 500), 2, Point{400, 250}, Rect(37, 11, 390, 240)},
  };
  for (const auto& c : cases) {
    FinalRenderingJob job;
    job.pixelFormat = PixelFormat::RGB();
    job.sourceBuffer = MakeSource(c.plane, c.bytes, job.pixelFormat);
    KWImageBuffer target(c.destination, c.bytes, 3);
    ASSERT_EQ(job.ReadSource(target, c.size).Code(), 0);
    // The resampling maps the source onto the whole scaled plane while the image's own rectangle
    // limits what is written. Sample positions therefore do not shift with the window, and the
    // same holds for tiles, which is why their seams stay invisible.
    const Rect whole(0, 0, c.size.x, c.size.y);
    bool same = false;
    // Image is a template over the sample type, so each depth needs its own expected image; the
    // byte comparison is the same.
    if (c.bytes == 1) {
      Image<unsigned char> expected(job.pixelFormat, c.destination);
      expected.Resample(Image<unsigned char>(job.pixelFormat, job.sourceBuffer->View(c.plane)), c.plane, whole, 1);
      same = SameBytes(target, expected.buffer, c.destination);
    } else {
      Image<unsigned short> expected(job.pixelFormat, c.destination);
      expected.Resample(Image<unsigned short>(job.pixelFormat, job.sourceBuffer->View(c.plane)), c.plane, whole, 1);
      same = SameBytes(target, expected.buffer, c.destination);
    }
    EXPECT_TRUE(same) << c.plane.Width() << " x " << c.plane.Height() << " to " << c.size.x << " x " << c.size.y;
  }
}

TEST_F(FinalRenderTest, JobWithoutItsBuffersFails) {
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 20, 10));
  KWImageBuffer block(Rect(0, 0, 20, 10), 1, 3);
  std::memset(block.pixels, 7, size_t(block.rowBytes) * 10);
  // A block outside the destination writes nothing and succeeds.
  KWImageBuffer outside(Rect(100, 100, 120, 110), 1, 3);
  EXPECT_EQ(job.WriteBlock(outside).Code(), 0);
  EXPECT_TRUE(AllBytes(*job.destinationBuffer, job.destinationBuffer->rect, 0xAB));
  // The job has no mask buffer, and asking for the mask is an error here, not an empty mask.
  EXPECT_EQ(job.ReadMask(Rect(0, 0, 20, 10), block).Code(), -1);
  job.sourceBuffer.reset();
  EXPECT_EQ(job.ReadSource(block, Point{20, 10}).Code(), -1);
  job.destinationBuffer.reset();
  // This block does overlap the former destination, so the missing buffer matters. The block
  // outside it succeeded above because there was nothing to copy.
  EXPECT_EQ(job.WriteBlock(block).Code(), -1);
}

// A host whose answers are set through its fields. Its reads return a chosen code without touching
// pixels, the mask read can throw, and writes counts the attempts to deliver output, so a test can
// show that a failed render delivered none.
class CodeHost : public FakeHostAdapter {
 public:
  KWResult readResult = KWResult::kDone;
  int bytesPerChannel = 1;
  bool mask = false;
  bool throwOnMask = false;
  int writes = 0;
  int GetBytesPerChannel() override { return bytesPerChannel; }
  bool HasMask() override { return mask; }
  KWResult ReadMaskPixels(Rect, KWImageBuffer&) override {
    if (throwOnMask) throw std::bad_alloc();
    return KWResult::kDone;
  }
  KWResult ReadScaledInputPixels(KWImageBuffer&, Point) override { return readResult; }
  KWResult WriteOutputPixels(const KWImageBuffer&) override {
    ++writes;
    return KWResult::kDone;
  }
};

TEST_F(FinalRenderTest, HostCodesPassThrough) {
  // The codes cover cancel (1), a positive code without a special role here (7) and out of memory
  // (-108). The render has to return the host's number unchanged instead of folding it into a
  // general failure.
  for (int code : {1, 7, -108}) {
    CodeHost host;
    host.readResult = KWResult(code);
    FinalRenderingJob job = MakeJob(test_media::kWorkingImage, Rect(0, 0, 64, 64));
    job.host = &host;
    // Tasks may run on several pool threads at once, so the counter is atomic.
    std::atomic<int> tasks{0};
    test_media::GetHooks().onTask = [&](int, int, AbortTester*) { ++tasks; };
    EXPECT_EQ(RenderFullResolution(job).Code(), KWResult(code).Code()) << code;
    EXPECT_EQ(tasks.load(), 0);  // Prepare's fill comes before any task
    EXPECT_EQ(host.writes, 0);
  }
}

// ---- Full render ------------------------------------------------------------

TEST_F(FinalRenderTest, UnsupportedDepthFailsBeforeAnything) {
  CodeHost host;
  host.bytesPerChannel = 4;
  RecordingDelegate delegate;
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  job.host = &host;
  job.delegate = &delegate;
  EXPECT_EQ(RenderFullResolution(job).Code(), -1);
  EXPECT_EQ(delegate.polls + delegate.reports, 0);
  EXPECT_EQ(host.writes, 0);
  FinalRenderingJob sourceless = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  sourceless.sourceBuffer.reset();
  EXPECT_EQ(RenderFullResolution(sourceless).Code(), -1);
}

TEST_F(FinalRenderTest, EmptyAreaSucceedsWithoutBlocks) {
  // The width is 0, so there are no blocks to paint, yet the render counts as successful: the
  // filter takes over the job's parameters, and the total line is logged without stage lines
  // before it.
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 0, 100));
  job.destinationBuffer.reset();  // a write would fail
  job.parameters.insert(Code::PTbs, 77);
  EXPECT_EQ(RenderFullResolution(job).Code(), 0);
  EXPECT_EQ(job.filter->GetParameterMap(), job.parameters);
  const QStringList lines = render_test::DebugLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("Total Time Taken")));
}

TEST_F(FinalRenderTest, FailuresBeforeTheFirstBlockWriteNothing) {
  // Each case breaks one thing in a job that would otherwise render. The checks below are shared:
  // the expected code, no task started, nothing written, and the filter left with the parameters
  // it had.
  struct Case {
    const char* name;
    int code;
    std::function<void(FinalRenderingJob&, CodeHost&)> arrange;
  };
  const Case cases[] = {
      {"scaled mask without mask buffer", -1,
       [](FinalRenderingJob& job, CodeHost&) {
         job.scaledMaskBuffer = std::make_shared<KWImageBuffer>(Rect(0, 0, 64, 64), 1, 1);
       }},
      {"no stages", -1, [](FinalRenderingJob& job, CodeHost&) { job.parameters.insert(Code::FiMO, 0); }},
      {"unknown medium", -1,
       [](FinalRenderingJob& job, CodeHost&) { job.parameters.insert(Code::FiMO, QStringLiteral("abc")); }},
      {"eight-bit mask in a sixteen-bit render", -1,
       [](FinalRenderingJob& job, CodeHost&) {
         SixteenBits(job);
         job.maskBuffer = std::make_shared<KWImageBuffer>(Rect(0, 0, 64, 64), 1, 1);
         job.scaledMaskBuffer = std::make_shared<KWImageBuffer>(Rect(0, 0, 64, 64), 2, 1);
       }},
      {"eight-bit scaled mask in a sixteen-bit render", -1,
       [](FinalRenderingJob& job, CodeHost&) {
         SixteenBits(job);
         job.maskBuffer = std::make_shared<KWImageBuffer>(Rect(0, 0, 64, 64), 2, 1);
         job.scaledMaskBuffer = std::make_shared<KWImageBuffer>(Rect(0, 0, 64, 64), 1, 1);
       }},
      {"mask read out of memory", -108,
       [](FinalRenderingJob& job, CodeHost& host) {
         // The host claims a mask and throws std::bad_alloc when it is read. The exception must
         // not leave the render; it is turned into -108.
         host.mask = true;
         host.throwOnMask = true;
         job.host = &host;
       }},
  };
  for (const Case& c : cases) {
    CodeHost host;
    FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
    // Taken before the render, since a failed one must leave the filter as it was and not with the
    // job's parameters.
    const ParameterMap before = job.filter->GetParameterMap();
    c.arrange(job, host);
    std::atomic<int> tasks{0};
    test_media::GetHooks().onTask = [&](int, int, AbortTester*) { ++tasks; };
    EXPECT_EQ(RenderFullResolution(job).Code(), c.code) << c.name;
    EXPECT_EQ(tasks.load(), 0) << c.name;
    EXPECT_EQ(host.writes, 0) << c.name;
    EXPECT_TRUE(AllBytes(*job.destinationBuffer, job.destinationBuffer->rect, 0xAB)) << c.name;
    EXPECT_EQ(job.filter->GetParameterMap(), before) << c.name;
  }
}

TEST_F(FinalRenderTest, SmallDestinationGetsTheOverlapOnly) {
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 300, 200));
  job.destinationBuffer = Sentinel(Rect(50, 40, 150, 120), 1, 3);
  EXPECT_EQ(RenderFullResolution(job).Code(), 0);
  // The expected area is the destination's rectangle cut by a plane of its own size at the origin:
  // (50,40)-(150,120) with (0,0)-(100,80) gives (50,40)-(100,80). The two checks below cover the
  // rest, which keeps its fill.
  const Rect written(50, 40, 100, 80);
  EXPECT_TRUE(SameBytes(*job.destinationBuffer, *job.sourceBuffer, written));
  EXPECT_TRUE(AllBytes(*job.destinationBuffer, Rect(100, 40, 150, 120), 0xAB));
  EXPECT_TRUE(AllBytes(*job.destinationBuffer, Rect(50, 80, 100, 120), 0xAB));
}

TEST_F(FinalRenderTest, BlocksRunInOrderAndTheWorkingImageIsFilledOnce) {
  SmallBlocks();
  // A width of 1536 at side 512 gives three blocks in one row. Their setup has to run in the order
  // 0, 1, 2, while the working image is prepared once for the whole render and not once per block.
  FinalRenderingJob job = MakeJob(test_media::kWorkingImage, Rect(0, 0, 1536, 512));
  EXPECT_EQ(RenderFullResolution(job).Code(), 0);
  EXPECT_EQ(test_media::GetHooks().setupBlocks, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(test_media::GetHooks().preparedBuffers.load(), 1);
  EXPECT_TRUE(SameBytes(*job.destinationBuffer, *job.sourceBuffer, job.destinationBuffer->rect));

  const QRegularExpression stageLine(QStringLiteral("^StageTime\\[\\d+\\]: TimeTaken\\[\\S+s\\], Block \\d+: \\d+ x \\d+$"));
  const QRegularExpression totalLine(
      QStringLiteral("^\\S+ ms - Total Time Taken using \\d+ threads \\(KW_DEBUG=0\\)$"));
  const QStringList lines = render_test::DebugLines();
  // Three stages for each of three blocks, and one total line at the end.
  ASSERT_EQ(lines.size(), 3 * 3 + 1);
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(stageLine.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_TRUE(lines[i].startsWith(QStringLiteral("StageTime[%1]").arg(i % 3)));
    EXPECT_TRUE(lines[i].endsWith(QStringLiteral("Block %1: 512 x 512").arg(i / 3)));
  }
  EXPECT_TRUE(totalLine.match(lines[9]).hasMatch()) << lines[9].toStdString();
}

// The selection hook is a plain function without captures, so its answer lives in a variable that
// the test can switch.
bool selected = false;
bool Selected() { return selected; }

// Gives a pattern that differs between neighbouring pixels, so a shifted mask is noticed. Values
// run from 0 to 250, or up to 32000 at 16 bits, which stays below full scale. At (100,50) it is
// 550 % 251 = 48, or 6144 at 16 bits.
int MaskValue(int x, int y, int bytes) { return (x * 3 + y * 5) % 251 * (bytes == 1 ? 1 : 128); }

// A constant of 0 or more fills the buffer evenly; the default of -1 selects the
// position-dependent pattern.
std::shared_ptr<KWImageBuffer> MaskBuffer(const Rect& rect, int bytes, int constant = -1) {
  auto buffer = std::make_shared<KWImageBuffer>(rect, bytes, 1);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      const int v = constant >= 0 ? constant : MaskValue(x, y, bytes);
      if (bytes == 1) *buffer->ByteAddress(x, y) = (unsigned char)v;
      else *reinterpret_cast<unsigned short*>(buffer->ByteAddress(x, y)) = (unsigned short)v;
    }
  return buffer;
}

// Looks inside the filter after a render and compares the mask of area 0 with the pattern. The
// mask and the selection are in plane coordinates, while the pattern was written in picture
// coordinates, so corner is added back for the lookup.
template <typename T>
void ExpectAreaZeroMask(RenderedFilter& filter, const Rect& selection, Point corner, int bytes) {
  RenderPipeline<T>* base = nullptr;
  // The two pipelines have different types, so the branch is chosen at compile time; with an
  // ordinary if, the other assignment would not compile.
  if constexpr (sizeof(T) == 1) base = &filter.GetPipeline8();
  else base = &filter.GetPipeline16();
  auto* data = dynamic_cast<DauberyPipelineData<T>*>(static_cast<DauberyRenderPipeline<T>*>(base)->PipelineData().get());
  ASSERT_TRUE(data);
  const auto mask = data->GetLayerMask(0, 0);
  ASSERT_TRUE(mask);
  const Rect& r = mask->GetRect();
  int wrong = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const bool inside = x >= selection.left && x < selection.right && y >= selection.top && y < selection.bottom;
      // Plane pixel (50,20) with corner (100,50) looks up MaskValue(150,70) = 800 % 251 = 47. At
      // 16 bits the value is reduced to one of 256 levels and scaled back: 6144 becomes level 47,
      // then (47 * 32768 + 128) / 255 = 6040.
      int expected = inside ? MaskValue(x + corner.x, y + corner.y, bytes) : 0;
      // 16-bit coverage passes through the stroke painter's 256 levels.
      if (bytes == 2) expected = ((255 * expected >> 15) * 32768 + 128) / 255;
      // The counter takes in each mismatch, but only the first three are printed, so a wholly
      // wrong mask does not flood the log.
      if (int(mask->At(x, y)) != expected && wrong++ < 3) ADD_FAILURE() << x << "," << y << ": " << int(mask->At(x, y));
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(FinalRenderTest, AScaledMaskBufferStartsAreaZeroAtTheSameOutputPixels) {
  // F off the origin; the mask buffer holds another value, so only the
  // scaled one can give area 0 its coverage. The scaled buffer misses part
  // of the mask rectangle: unselected there.
  const Rect filter(100, 50, 400, 250);
  const Rect scaled(150, 70, 330, 240);
  selected = true;
  // The hook is process-wide. It is reset at the end of the test, together with selected, so that
  // later renders do not see a selection.
  HostHasSelectionFunction = &Selected;
  for (int bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    FinalRenderingJob job = MakeJob(test_media::kPassThrough, filter, bytes);
    job.imageRect = Rect(0, 0, 500, 300);
    job.maskRect = Rect(120, 60, 380, 245);
    job.maskBuffer = MaskBuffer(job.maskRect, bytes, 7);
    job.scaledMaskBuffer = MaskBuffer(scaled, bytes);
    ASSERT_EQ(RenderFullResolution(job).Code(), 0);
    // A pass-through paints the source's own pixels, so blending by any mask amount leaves them
    // unchanged. The mask itself is therefore checked separately below.
    EXPECT_TRUE(SameBytes(*job.destinationBuffer, *job.sourceBuffer, job.sourceBuffer->rect));
    // Moves the scaled mask's rectangle into the plane by subtracting the filter's corner:
    // (150,70)-(330,240) becomes (50,20)-(230,190).
    const Rect selection(scaled.left - 100, scaled.top - 50, scaled.right - 100, scaled.bottom - 50);
    if (bytes == 1) ExpectAreaZeroMask<unsigned char>(*job.filter, selection, Point{100, 50}, bytes);
    else ExpectAreaZeroMask<unsigned short>(*job.filter, selection, Point{100, 50}, bytes);
  }
  HostHasSelectionFunction = nullptr;
  selected = false;
}

TEST_F(FinalRenderTest, ThePaintingReachesThePictureOnlyThroughTheSelection) {
  // The inverse through a mask that is 0, full and in between, from a
  // scaled buffer that misses part of the picture: a sample moves from the
  // source toward the painted one by mask / full, and stays the source
  // where the mask is 0 or absent. Several blocks, off the origin.
  SmallBlocks();
  // The picture is 1200 x 650, so with blocks of side 512 the mask has to line up across block
  // edges as well as with the offset corner.
  const Rect filter(100, 50, 1300, 700);
  const Rect scaled(150, 70, 1200, 640);
  for (int bytes : {1, 2}) {
    SCOPED_TRACE(bytes);
    const int full = bytes == 1 ? 255 : 32768;
    FinalRenderingJob job = MakeJob(test_media::kInvert, filter, bytes);
    job.imageRect = Rect(0, 0, 1400, 800);
    job.maskRect = filter;
    job.maskBuffer = MaskBuffer(job.maskRect, bytes, 0);
    job.scaledMaskBuffer = std::make_shared<KWImageBuffer>(scaled, bytes, 1);
    for (int y = scaled.top; y < scaled.bottom; ++y)
      for (int x = scaled.left; x < scaled.right; ++x) {
        // Bands of none, full and a ramp; 16-bit masks may exceed full.
        const int band = (x / 50) % 3;
        // Bands are 50 pixels wide: x from 150 to 199 gives none, 200 to 249 full, 250 to 299 the
        // ramp, and then they repeat. At 16 bits the full band holds 40000, which is above 32768.
        const int v = band == 0 ? 0 : band == 1 ? (bytes == 1 ? 255 : 40000) : (x * 7 + y) % (full + 1);
        if (bytes == 1) *job.scaledMaskBuffer->ByteAddress(x, y) = (unsigned char)v;
        else *reinterpret_cast<unsigned short*>(job.scaledMaskBuffer->ByteAddress(x, y)) = (unsigned short)v;
      }
    ASSERT_EQ(RenderFullResolution(job).Code(), 0);
    const KWImageBuffer& source = *job.sourceBuffer;
    const KWImageBuffer& out = *job.destinationBuffer;
    int wrong = 0, kept = 0, painted = 0;
    for (int y = 0; y < source.rect.bottom; ++y)
      for (int x = 0; x < source.rect.right; ++x) {
        // Output pixel (0,0) corresponds to mask pixel (100,50). That lies outside the scaled
        // buffer, so m stays 0 and the source is expected there.
        const Point at{x + filter.left, y + filter.top};
        int m = 0;
        if (scaled.Contains(at)) {
          m = bytes == 1 ? *job.scaledMaskBuffer->ByteAddress(at.x, at.y)
                         : *reinterpret_cast<const unsigned short*>(job.scaledMaskBuffer->ByteAddress(at.x, at.y));
        }
        // Mask values above full scale count as full. Without the limit, 40000 would push a sample
        // past its inverse.
        m = std::min(m, full);
        kept += m == 0;
        painted += m == full;
        for (int c = 0; c < 3; ++c) {
          const int64_t s = bytes == 1 ? source.ByteAddress(x, y)[c]
                                       : reinterpret_cast<const unsigned short*>(source.ByteAddress(x, y))[c];
          const int64_t got = bytes == 1 ? out.ByteAddress(x, y)[c]
                                         : reinterpret_cast<const unsigned short*>(out.ByteAddress(x, y))[c];
          // full - s is the inverse, so full - s - s is the distance to it. With s = 100 and m =
          // 51 at 8 bits, 55 * 51 / 255 = 11 gives 111; with s = 200 it is -145 * 51 / 255 = -29,
          // giving 171.
          const int64_t expected = s + (full - s - s) * m / full;
          if (got != expected && wrong++ < 3) ADD_FAILURE() << x << "," << y << "," << c << ": " << got;
        }
      }
    EXPECT_EQ(wrong, 0);
    // Both extremes have to occur, or the comparison could pass without testing an untouched or a
    // fully painted pixel.
    EXPECT_GT(kept, 0);
    EXPECT_GT(painted, 0);
  }
  DefaultBlocks();
}

TEST_F(FinalRenderTest, ReusedBlockMemoryNeverShows) {
  // One filter renders an inverse, then a smaller picture into a larger
  // destination: what no input reaches must not show the first render.
  SmallBlocks();
  // Sharing the filter lets the second render reuse block memory that the first one left full of
  // inverted pixels.
  const auto filter = std::make_shared<Daubery>();
  FinalRenderingJob first = MakeJob(test_media::kInvert, Rect(0, 0, 1100, 600));
  first.filter = filter;
  ASSERT_EQ(RenderFullResolution(first).Code(), 0);
  const Rect output(0, 0, 1000, 600);
  FinalRenderingJob second = MakeJob(test_media::kPassThrough, Rect(0, 0, 700, 500));
  second.filter = filter;
  second.destinationBuffer = Sentinel(output, 1, 3);
  // The same job on a filter of its own shows what the output should be without any earlier
  // render. It also covers the strip below the picture, rows 500 to 599, which is not compared
  // with a constant.
  FinalRenderingJob fresh = MakeJob(test_media::kPassThrough, Rect(0, 0, 700, 500));
  fresh.destinationBuffer = Sentinel(output, 1, 3);
  ASSERT_EQ(RenderFullResolution(second).Code(), 0);
  ASSERT_EQ(RenderFullResolution(fresh).Code(), 0);
  EXPECT_TRUE(SameBytes(*second.destinationBuffer, *second.sourceBuffer, second.sourceBuffer->rect));
  EXPECT_TRUE(SameBytes(*second.destinationBuffer, *fresh.destinationBuffer, output));
  // To the right of the picture the output is zero and not 0xAB: the render does write there, and
  // what it writes must not come from old block memory.
  EXPECT_TRUE(AllBytes(*second.destinationBuffer, Rect(700, 0, 1000, 600), 0));
}

TEST_F(FinalRenderTest, PaintingInTheDestinationGivesTheCopiedBytes) {
  // Blocks painted straight into the output, or (where the output does not
  // hold a whole block) copied into it, end as the blocks the copy writes.
  struct Case {
    // The cases vary medium, depth, number of blocks and output rectangle. The 1100 x 600 area is
    // not a multiple of 512, and the last case has an output that does not hold its whole block.
    const char* name;
    int medium;
    int bytes;
    bool smallBlocks;
    Rect area;
    Rect output;  // empty: the area's own plane
  };
  const Case cases[] = {
      {"invert, one block, 8 bits", test_media::kInvert, 1, false, Rect(0, 0, 700, 500), Rect()},
      {"invert, one block, 16 bits", test_media::kInvert, 2, false, Rect(0, 0, 700, 500), Rect()},
      {"invert, three blocks, 16 bits", test_media::kInvert, 2, true, Rect(0, 0, 1536, 512), Rect()},
      {"pass-through, ragged blocks", test_media::kPassThrough, 1, true, Rect(0, 0, 1100, 600), Rect()},
      {"pass-through, one block, 16 bits", test_media::kPassThrough, 2, false, Rect(0, 0, 700, 500), Rect()},
      {"small output", test_media::kInvert, 1, false, Rect(0, 0, 300, 200), Rect(50, 40, 150, 120)},
  };
  for (const Case& c : cases) {
    if (c.smallBlocks) SmallBlocks();
    else DefaultBlocks();
    FinalRenderingJob copied = MakeJob(c.medium, c.area, c.bytes);
    FinalRenderingJob painted = MakeJob(c.medium, c.area, c.bytes);
    if (!c.output.IsEmpty()) {
      copied.destinationBuffer = Sentinel(c.output, c.bytes, 3);
      painted.destinationBuffer = Sentinel(c.output, c.bytes, 3);
    }
    // This flag is the one difference between the two jobs, so a difference in the bytes can be
    // put down to it.
    painted.paintInDestination = true;
    ASSERT_EQ(RenderFullResolution(copied).Code(), 0) << c.name;
    ASSERT_EQ(RenderFullResolution(painted).Code(), 0) << c.name;
    EXPECT_TRUE(SameBytes(*painted.destinationBuffer, *copied.destinationBuffer, copied.destinationBuffer->rect))
        << c.name;
    // The tiles write every pixel of the output themselves: a pass-through
    // leaves none of the sentinel the output was filled with.
    if (c.medium == test_media::kPassThrough) {
      EXPECT_TRUE(SameBytes(*painted.destinationBuffer, *painted.sourceBuffer, painted.destinationBuffer->rect))
          << c.name;
    }
    // Both painted the medium, not a plain copy.
    if (c.medium == test_media::kInvert) {
      // Two plain copies of the source would also equal each other. Comparing with the source over
      // the shared area rules that out.
      EXPECT_FALSE(SameBytes(*painted.destinationBuffer, *painted.sourceBuffer,
                             painted.destinationBuffer->rect.Intersected(painted.sourceBuffer->rect)))
          << c.name;
    }
  }
}

// ---- Cancel -----------------------------------------------------------------

// Waits, inside a task, until the render's flag is up, then leaves aborted.
void WaitForAbort(AbortTester* abort) {
  // The deadline of ten seconds keeps a lost cancel from hanging the run. If it passes,
  // ThrowIfAborted does not throw, the task goes on, and the test fails on the result code.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!abort->IsAborted() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  abort->ThrowIfAborted();
}

TEST_F(FinalRenderTest, CancelKeepsTheBlocksBefore) {
  // Cancelling in the setup of block 1 keeps block 0, in the painting of block 0 keeps nothing,
  // and in the painting of block 2 keeps blocks 0 and 1.
  const struct { int stage; int block; } cases[] = {{test_media::kSetup, 1}, {test_media::kRender, 0}, {test_media::kRender, 2}};
  for (const auto& c : cases) {
    SmallBlocks();
    // The hook from the previous round refers to that round's delegate, which no longer exists, so
    // it is removed before the next render.
    test_media::GetHooks().Clear();
    RecordingDelegate delegate;
    FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 1536, 512));
    job.delegate = &delegate;
    // The job carries a changed PTbs, but a cancelled render must leave the filter with the map
    // saved here, even when some blocks were already written.
    const ParameterMap before = job.filter->GetParameterMap();
    job.parameters.insert(Code::PTbs, 61);
    test_media::GetHooks().onTask = [&](int stage, int block, AbortTester* abort) {
      if (stage != c.stage || block != c.block) return;
      // The task does not abort by itself. It sets the delegate's flag and waits until a poll
      // during the render has seen it and raised the abort flag, which is the path a user's cancel
      // takes.
      delegate.cancel = true;
      WaitForAbort(abort);
    };
    EXPECT_EQ(RenderFullResolution(job).Code(), 1) << c.stage << " " << c.block;
    // Blocks run left to right here (one row).
    for (int b = 0; b < 3; ++b) {
      // Block 1 covers x from 512 to 1023. The cancelled block must keep its fill completely, with
      // no partly painted rows.
      const Rect block(512 * b, 0, 512 * (b + 1), 512);
      if (b < c.block) EXPECT_TRUE(SameBytes(*job.destinationBuffer, *job.sourceBuffer, block)) << b;
      else EXPECT_TRUE(AllBytes(*job.destinationBuffer, block, 0xAB)) << b;
    }
    EXPECT_EQ(job.filter->GetParameterMap(), before);
  }
}

TEST_F(FinalRenderTest, CancelAfterTheLastPollsCompletes) {
  RecordingDelegate delegate;
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  job.delegate = &delegate;
  job.multiThreaded = false;
  // The hook runs when the tile is done. It asks for a cancel and holds the task until the poll
  // count has moved, so the request is noticed while the render is still waiting. With no work
  // left to abort, the render completes with 0.
  test_media::GetHooks().afterTile = [&](int) {
    delegate.cancel = true;
    const int polls = delegate.polls;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (delegate.polls == polls && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  EXPECT_EQ(RenderFullResolution(job).Code(), 0);
  EXPECT_TRUE(SameBytes(*job.destinationBuffer, *job.sourceBuffer, job.destinationBuffer->rect));
}

// A stage shorter than one progress tick still sees a cancel asked for
// before it began.
TEST_F(FinalRenderTest, CancelAskedBeforeAShortRenderCancelsIt) {
  RecordingDelegate delegate;
  delegate.cancel = true;
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  job.delegate = &delegate;
  EXPECT_EQ(RenderFullResolution(job).Code(), 1);
}

// An exception from the delegate counts as a cancel: it must not escape from the render, and the
// tasks that are still waiting have to be told to stop.
TEST_F(FinalRenderTest, AThrowingDelegateCancels) {
  RecordingDelegate delegate;
  delegate.throwOnPoll = true;
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  job.delegate = &delegate;
  test_media::GetHooks().onTask = [](int stage, int, AbortTester* abort) {
    if (stage == test_media::kRender) WaitForAbort(abort);
  };
  EXPECT_EQ(RenderFullResolution(job).Code(), 1);
}

TEST_F(FinalRenderTest, OutOfMemoryBeatsAnAbortedSibling) {
  // One task has to run out of memory while another aborts, which takes at least two threads to
  // split the work between.
  if (QThread::idealThreadCount() < 2) GTEST_SKIP() << "needs two tiles";
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  std::atomic<int> seen{0};
  test_media::GetHooks().onTask = [&](int stage, int, AbortTester*) {
    if (stage != test_media::kRender) return;
    // The atomic increment lets exactly one task see 0 and throw std::bad_alloc; the others throw
    // the abort. The memory error must win, or the caller would take the failure for a cancel.
    if (seen++ == 0) throw std::bad_alloc();
    throw RenderAbortException();
  };
  EXPECT_EQ(RenderFullResolution(job).Code(), -108);
}

TEST_F(FinalRenderTest, ARenderEnteredFromTheWaitReturnsAtOnce) {
  RecordingDelegate delegate;
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  job.delegate = &delegate;
  FinalRenderingJob second = MakeJob(test_media::kInvert, Rect(0, 0, 64, 64));
  second.filter = job.filter;
  std::vector<int> nested;
  delegate.onPoll = [&] {
    // The check for an empty list lets the second render be tried once, however often the delegate
    // is polled. It shares the filter that is busy, so it has to be refused with -1 and leave both
    // its own output and the outer render alone.
    if (nested.empty()) nested.push_back(RenderFullResolution(second).Code());
  };
  test_media::GetHooks().onTask = [](int, int, AbortTester*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the timer tick
  };
  EXPECT_EQ(RenderFullResolution(job).Code(), 0);
  EXPECT_EQ(nested, std::vector<int>{-1});
  EXPECT_TRUE(AllBytes(*second.destinationBuffer, second.destinationBuffer->rect, 0xAB));
  EXPECT_TRUE(SameBytes(*job.destinationBuffer, *job.sourceBuffer, job.destinationBuffer->rect));
}

// The wait sleeps in the event loop until the watcher or the progress tick
// wakes it: a stage of 400 ms blocks in it about a dozen times, where a poll
// that sleeps outside the loop never blocks in it; events posted meanwhile
// are still delivered before the render returns.
TEST_F(FinalRenderTest, TheWaitSleepsBetweenTicksAndStillDeliversEvents) {
  FinalRenderingJob job = MakeJob(test_media::kPassThrough, Rect(0, 0, 64, 64));
  job.multiThreaded = false;
  std::atomic<bool> slept{false};
  test_media::GetHooks().onTask = [&](int, int, AbortTester*) {
    // The exchange lets the first task sleep and the later ones pass, so the whole render takes
    // little more than 400 ms.
    if (!slept.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(400));
  };
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  ASSERT_TRUE(dispatcher);
  int passes = 0;
  const QMetaObject::Connection counting =
      QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { ++passes; });
  bool delivered = false;
  // Due after 20 ms, well within the 400 ms stage, so the event can be delivered only if the wait
  // processes events.
  QTimer::singleShot(20, [&] { delivered = true; });
  EXPECT_EQ(RenderFullResolution(job).Code(), 0);
  // The dispatcher outlives this test and the connected lambda refers to a local counter, so the
  // connection has to be cut before the function returns.
  QObject::disconnect(counting);
  EXPECT_TRUE(slept.load());
  EXPECT_TRUE(delivered);
  EXPECT_GE(passes, 1);
  // The upper limit catches a wait that wakes far more often than the progress tick requires.
  EXPECT_LE(passes, 60);
}

// ---- End to end -------------------------------------------------------------

template <typename T>
bool IsInverse(const KWImageBuffer& result, const KWImageBuffer& source, const PixelFormat& format) {
  // The inverse is taken from full scale, which is 255 for bytes and 32768 for 16-bit samples.
  const T full = sizeof(T) == 1 ? T(255) : T(32768);
  const Rect& r = source.rect;
  for (int y = r.top; y < r.bottom; ++y) {
    const T* s = reinterpret_cast<const T*>(source.ByteAddress(r.left, y));
    const T* d = reinterpret_cast<const T*>(result.ByteAddress(r.left, y));
    for (int i = 0; i < r.Width() * format.totalChannels; ++i) {
      // Samples are interleaved, so the remainder gives the channel: in RGBA, sample 7 is channel
      // 3 of the second pixel. Alpha has to come through unchanged, while the colour channels are
      // inverted.
      const bool alpha = format.hasAlpha && i % format.totalChannels == format.AlphaIndex();
      if (d[i] != (alpha ? s[i] : T(full - s[i]))) return false;
    }
  }
  return true;
}

TEST_F(FinalRenderTest, EndToEndInNineBlocks) {
  render_test::SetTileSizing(1ull << 30, 0);  // side 1024
  // At side 1024 the picture needs three columns and three rows, with a narrower last column and a
  // lower last row.
  const Rect picture(0, 0, 3000, 2500);
  for (int bytes : {1, 2})
    for (const PixelFormat& format : {PixelFormat::RGB(), PixelFormat::RGBA()}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, " << format.totalChannels << " channels");
      FinalRenderingJob pass = MakeJob(test_media::kPassThrough, picture, bytes, format);
      // Earlier renders in this loop have logged lines as well. Clearing them first makes the
      // count 9 blocks times 3 stages plus the total, which is 28.
      render_test::ClearDebugLines();
      ASSERT_EQ(RenderFullResolution(pass).Code(), 0);
      EXPECT_EQ(render_test::DebugLines().size(), 9 * 3 + 1);
      EXPECT_TRUE(SameBytes(*pass.destinationBuffer, *pass.sourceBuffer, picture));

      FinalRenderingJob invert = MakeJob(test_media::kInvert, picture, bytes, format);
      ASSERT_EQ(RenderFullResolution(invert).Code(), 0);
      EXPECT_TRUE(bytes == 1 ? IsInverse<unsigned char>(*invert.destinationBuffer, *invert.sourceBuffer, format)
                             : IsInverse<unsigned short>(*invert.destinationBuffer, *invert.sourceBuffer, format));

      // The result must not depend on how the work is divided: one thread and several give the
      // same bytes, and so does a repeated render with a new filter.
      FinalRenderingJob single = MakeJob(test_media::kInvert, picture, bytes, format);
      single.multiThreaded = false;
      ASSERT_EQ(RenderFullResolution(single).Code(), 0);
      EXPECT_TRUE(SameBytes(*single.destinationBuffer, *invert.destinationBuffer, picture));
      FinalRenderingJob again = MakeJob(test_media::kInvert, picture, bytes, format);
      ASSERT_EQ(RenderFullResolution(again).Code(), 0);
      EXPECT_TRUE(SameBytes(*again.destinationBuffer, *invert.destinationBuffer, picture));
    }
}

}  // namespace
