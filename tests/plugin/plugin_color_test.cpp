// The engine's colour requests and the host colour conversions: the picker,
// the fallback formulas, the once-per-load probe, image conversion through
// the colour-space suite and display correction in tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ipc/memory_buffer.h"
#include "plugin/color_conversions.h"
#include "plugin/loopback.h"

namespace {

// What the host's colour callbacks saw; one test at a time.
struct ColorLog {
  // Each entry is a copy taken as the call arrives, before the callback writes its result, so
  // tests see exactly what the module sent.
  std::vector<DauberyColorServicesInfo> services;
  std::vector<int16_t> answers; // per call; 0 once they run out
  int16_t pickedSpace = 0;
  std::vector<std::vector<uint8_t>> entries;
  std::vector<DauberyRect32> drawn;
  std::vector<const void *> contexts;
};
// The callbacks are plain functions handed to the host record, so they reach their log through
// this global. SetUp replaces it before each test.
ColorLog gLog;

// Answers one colour-services call by the script in gLog. A nonzero answer leaves the info as it
// came; on 0, selector 0 writes the picked space and 11, selector 1 writes 77, values a test can
// recognise in the reply.
int16_t LoggedServices(DauberyColorServicesInfo *info) {
  gLog.services.push_back(*info);
  const size_t n = gLog.services.size() - 1;
  // The count after the push gives the call's index: with answers {0, -1} the first call succeeds,
  // the second is refused and the third onwards succeed again.
  const int16_t answer = n < gLog.answers.size() ? gLog.answers[n] : 0;
  if (answer == 0 && info->selector == 0) {
    info->resultSpace = gLog.pickedSpace;
    info->colorComponents[0] = 11;
  }
  if (answer == 0 && info->selector == 1)
    info->colorComponents[1] = 77;
  return answer;
}

// Converts in place, four bytes an entry. Only the last byte of an entry is written, from its
// second byte, so 10 becomes 10 / 2 + 1 = 6.
int32_t LoggedConvert8(int32_t, int32_t, uint8_t *entries, int16_t count) {
  // Copied before the loop below overwrites the entries, so the log holds the input.
  gLog.entries.emplace_back(entries, entries + size_t(count) * 4);
  for (int i = 0; i < count; ++i)
    entries[i * 4 + 3] = uint8_t(entries[i * 4 + 1] / 2 + 1);
  return 0;
}
const DauberyColorSpaceSuite kLoggedSuite = {&LoggedConvert8};

// Fills the tile with its source rectangle's top-left corner, so the blit
// shows where each tile landed.
int16_t LoggedDisplay(const DauberyPixelMap *, const DauberyRect32 *r, int32_t,
                      int32_t, void *context) {
  gLog.drawn.push_back(*r);
  gLog.contexts.push_back(context);
  auto *s = static_cast<DauberyDisplaySurface *>(context);
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      // Rows are stepped by rowBytes and not by width * 3, since a row can end in padding: 5
      // pixels take 15 bytes in a row of 16.
      uint8_t *p = s->pixels + size_t(y) * size_t(s->rowBytes) + size_t(x) * 3;
      // The cast wraps at 256, so expected values must be computed with the same cast. For a tile
      // starting at 640, column 5 gives 640 / 10 + 5 = 69.
      p[0] = uint8_t(r->left / 10 + x); // blue
      p[1] = uint8_t(r->top / 10 + y);  // green
      p[2] = 200;                       // red
    }
  return 0;
}

class ColorTest : public ::testing::Test {
protected:
  void SetUp() override {
    gLog = ColorLog();
    host.record.colorServices = &LoggedServices;
    host.record.displayPixels = &LoggedDisplay;
  }
  // Sends one request through the module and returns its answer. The colour-space slot is filled
  // inside the run, just before the request is handled, so a test chooses the suite by setting the
  // member beforehand.
  WireSlot Serve(const WireSlot &request) {
    WireSlot in = request;
    link.Run([&] {
      Module().suites[kSuiteColorSpace] = suite;
      link.Call().handleRequest(in.Base());
    });
    WireSlot answer;
    EXPECT_TRUE(link.Answer(answer));
    return answer;
  }
  std::unique_ptr<IPCMemoryBuffer> EngineBuffer(const std::string &base,
                                                int size, uint8_t fill) {
    // The block is made under the server name of the current call, and requests refer to it by its
    // full name. The caller owns it and must keep it alive until the answer has been checked.
    auto buffer = std::make_unique<IPCMemoryBuffer>(link.Call().ServerName(),
                                                    base, "7", size, true);
    std::memset(buffer->Data(), fill, size_t(size));
    return buffer;
  }

  // Declared before the link, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  FakeHost host;
  LoopbackCall link{host};
  // Set to null by a test that needs a host without the suite.
  const DauberyColorSpaceSuite *suite = &kLoggedSuite;
};

TEST_F(ColorTest, Picker) {
  struct Case {
    const char *name;
    int16_t picked;
    std::vector<int16_t> answers;
    size_t calls;
    bool failed;
    uint8_t model;
  };
  const Case cases[] = {
      {"HSB is converted to RGB by a second call", 1, {}, 2, false, 0},
      {"CMYK comes back as it is", 2, {}, 1, false, 2},
      {"a cancelled picker", 2, {-128}, 1, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives through all the cases, so each one clears the log of the case before it.
    gLog = ColorLog();
    gLog.pickedSpace = c.picked;
    gLog.answers = c.answers;
    // The probe at entry asks the host nine times; only the picker counts.
    link.Run([] {});
    gLog.services.clear();
    msgPickColor q;
    q.SetColorSpace(0);
    q.SetComponents({1, 2, 3, 4});
    const auto reply = Serve(WireSlot(q)).Base()->As<msgPickColor>();
    ASSERT_EQ(gLog.services.size(), c.calls);
    EXPECT_EQ(gLog.services[0].selector, 0);
    EXPECT_EQ(gLog.services[0].resultSpace, -1);
    EXPECT_EQ(gLog.services[0].colorComponents[2], 3);
    EXPECT_EQ(reply.Failed(), c.failed);
    if (c.failed)
      continue;
    EXPECT_EQ(reply.ColorSpace(), c.model);
    // The 11 is written by the picker call. It survives the second call too, because the callback
    // then changes only component 1.
    EXPECT_EQ(reply.Components()[0], 11);
    if (c.calls == 2) {
      EXPECT_EQ(gLog.services[1].selector, 1);
      EXPECT_EQ(gLog.services[1].sourceSpace, c.picked);
      EXPECT_EQ(gLog.services[1].resultSpace, 0);
    }
  }
}

// With no callback in the record, HostConvertColor has to work from its own formulas.
TEST_F(ColorTest, FallbacksWithoutColourServices) {
  host.record.colorServices = nullptr;
  struct Case {
    int16_t source, result;
    HostColor in, out;
  };
  // From 2 to 0 the first three components are scaled by the fourth: 100 * 128 / 255 gives 50 and
  // 50 * 128 / 255 gives 25. From 0 to 2 the fourth is the largest of the three, and black gives
  // 255, 255, 255, 0 without dividing by zero. From 3 to 0 the colour is unchanged.
  const Case cases[] = {
      {0, 2, {255, 0, 0, 9}, {255, 0, 0, 255}},
      {0, 2, {0, 0, 0, 9}, {255, 255, 255, 0}},
      {2, 0, {128, 255, 255, 255}, {128, 255, 255, 255}},
      {2, 0, {100, 50, 0, 128}, {50, 25, 0, 128}},
      {0, 4, {1, 1, 2, 9}, {1, 1, 2, 9}},
      {4, 0, {7, 0, 0, 0}, {7, 7, 7, 0}},
      {2, 4, {1, 2, 3, 4}, {4, 2, 3, 4}},
      {4, 2, {9, 1, 1, 1}, {0, 0, 0, 9}},
      {3, 0, {10, 20, 30, 40}, {10, 20, 30, 40}},
  };
  link.Run([&] {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(c.source) + " to " +
                   std::to_string(c.result));
      EXPECT_EQ(HostConvertColor(c.source, c.in, c.result), c.out);
    }
  });
}

TEST_F(ColorTest, TheProbeRunsOncePerLoad) {
  gLog.answers = {0, -1}; // grey to RGB, the second pair asked, is refused
  link.Run([] {});
  // The first entry asks the host about nine pairs; later entries reuse what it answered.
  EXPECT_EQ(gLog.services.size(), 9u);
  link.Run([&] {
    EXPECT_FALSE(ProbeColorServices(4, 0));
    EXPECT_TRUE(ProbeColorServices(0, 4));
    EXPECT_FALSE(ProbeColorServices(3, 0));
    // The host converts RGB to grey: its answer, not the fallback.
    EXPECT_EQ(HostConvertColor(0, {1, 1, 2, 0}, 4)[1], 77);
  });
  // Nine probe calls and the one conversion: neither the second entry nor the three lookups asked
  // the host again.
  EXPECT_EQ(gLog.services.size(), 10u);
  EXPECT_EQ(gLog.services[0].sourceSpace, 0);
  EXPECT_EQ(gLog.services[0].colorComponents[3], 200);
  // Resetting the module state forgets the probe's answers, as a new load would. A call state is
  // then put back for the next run, which probes again: 10 + 9 = 19.
  ResetModuleState();
  Module().callState = new FilterGlobals();
  link.Run([] {});
  EXPECT_EQ(gLog.services.size(), 19u);
}

msgConvertByteImageColorSpace
ImageRequest(const IPCMemoryBuffer &b, int width, int height, int rowBytes,
             int channels, bool alpha, uint8_t target, uint8_t targetChannels) {
  msgConvertByteImageColorSpace q;
  // The horizontal pair comes before the vertical one: 0 and width, then 0 and height.
  q.SetImageRect(WireRect{0, width, 0, height});
  q.SetRowBytes(rowBytes);
  q.SetBytesPerSample(1);
  q.SetChannels(channels);
  q.SetSourceColorModel(0);
  q.SetSourceColorChannels(3);
  q.SetSourceHasAlpha(alpha);
  q.SetTargetColorModel(target);
  q.SetTargetColorChannels(targetChannels);
  q.SetTargetHasAlpha(true);
  q.SetBufferName(b.FullName());
  return q;
}

TEST_F(ColorTest, ImageConversion) {
  // Sixteen bytes hold two rows of two four-byte pixels, enough for the one-row requests and too
  // small for the three-row one.
  auto block = EngineBuffer("imagecnvcolor", 16, 0);
  const uint8_t rgba[] = {10, 20, 30, 99, 40, 60, 80, 99,
                          0,  0,  0,  0,  0,  0,  0,  0};
  std::memcpy(block->Data(), rgba, sizeof rgba);
  auto reply = Serve(WireSlot(ImageRequest(*block, 2, 1, 8, 4, true, 4, 1)));
  EXPECT_EQ(reply.Base()->As<msgConverByteImageColorSpaceResponse>().Status(),
            0);
  // Both pixels go to the suite in a single call. Each entry starts with a 0 and then the three
  // colour samples; the source alpha, 99, is not sent.
  ASSERT_EQ(gLog.entries.size(), 1u);
  EXPECT_EQ(gLog.entries[0],
            (std::vector<uint8_t>{0, 10, 20, 30, 0, 40, 60, 80}));
  const uint8_t *out = static_cast<const uint8_t *>(block->Data());
  EXPECT_EQ(out[0], 6);  // 10 / 2 + 1
  EXPECT_EQ(out[1], 21); // 40 / 2 + 1, one channel, no alpha

  // A block too small for the rows, and a host without the suite: failures,
  // the block untouched.
  std::memcpy(block->Data(), rgba, sizeof rgba);
  // Three rows of 8 bytes need 24, and the block has 16.
  reply = Serve(WireSlot(ImageRequest(*block, 2, 3, 8, 4, true, 4, 1)));
  EXPECT_EQ(reply.Base()->As<msgConverByteImageColorSpaceResponse>().Status(),
            -1);
  suite = nullptr;
  reply = Serve(WireSlot(ImageRequest(*block, 2, 1, 8, 4, true, 4, 1)));
  EXPECT_EQ(reply.Base()->As<msgConverByteImageColorSpaceResponse>().Status(),
            -1);
  EXPECT_EQ(0, std::memcmp(block->Data(), rgba, sizeof rgba));
  // Still the one call of the first request: neither failing request reached the conversion.
  EXPECT_EQ(gLog.entries.size(), 1u);
}

// Describes a correction of one-byte samples in tightly packed rows. The block named as out is the
// one read and the one named as in receives the result; a null result asks for the correction in
// place.
msgColorCorrect CorrectRequest(const IPCMemoryBuffer &source,
                               const IPCMemoryBuffer *result, int width,
                               int height, int channels, bool alpha) {
  msgColorCorrect q;
  q.SetCorrectRect(WireRect{0, width, 0, height});
  q.SetRowBytes(width * channels);
  q.SetBytesPerSample(1);
  q.SetChannels(channels);
  q.SetBytesPerPixel(channels);
  q.SetColorModel(0);
  q.SetColorChannels(3);
  q.SetHasAlpha(alpha);
  q.SetOutBufferName(source.FullName());
  q.SetInPlace(result == nullptr);
  if (result != nullptr)
    q.SetInBufferName(result->FullName());
  return q;
}

TEST_F(ColorTest, ColourCorrectionInTiles) {
  auto source = EngineBuffer("CCOutBuffer", 1000 * 700 * 3, 1);
  auto result = EngineBuffer("CCInBuffer", 1000 * 700 * 4, 0);
  auto reply = Serve(
      WireSlot(CorrectRequest(*source, result.get(), 1000, 700, 3, false)));
  EXPECT_EQ(reply.Base()->As<msgColorCorrectResponse>().Status(), 0);
  // 1000 x 700 is cut every 640 pixels, giving two columns and two rows, drawn row by row.
  ASSERT_EQ(gLog.drawn.size(), 4u);
  const int corners[4][2] = {{0, 0}, {640, 0}, {0, 640}, {640, 640}};
  const uint8_t *out = static_cast<const uint8_t *>(result->Data());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gLog.drawn[size_t(i)].left, corners[i][0]);
    EXPECT_EQ(gLog.drawn[size_t(i)].top, corners[i][1]);
    // A point 5 to the right of the corner and 3 below it lies within each tile; for the last tile
    // it is 645, 643.
    const int x = std::min(corners[i][0] + 5, 999),
              y = std::min(corners[i][1] + 3, 699);
    // The result has four bytes a pixel although the source has three.
    const uint8_t *p = out + (size_t(y) * 1000 + size_t(x)) * 4;
    EXPECT_EQ(p[0], uint8_t(corners[i][0] / 10 + 5));
    EXPECT_EQ(p[1], uint8_t(corners[i][1] / 10 + 3));
    EXPECT_EQ(p[2], 200);
    EXPECT_EQ(p[3], 255); // a 3-channel source: opaque
  }
  // The last tile is clipped to the rectangle, so it covers 360 x 60 pixels.
  EXPECT_EQ(gLog.drawn[3].right, 1000);
  EXPECT_EQ(gLog.drawn[3].bottom, 700);
  const auto *surface = link.Call().resultSurface.get();
  ASSERT_TRUE(surface);
  // Kept to tell whether the next request of the same size reuses this memory.
  const uint8_t *pixels = surface->record.pixels;

  // The same size keeps the surface; another replaces it.
  Serve(WireSlot(CorrectRequest(*source, result.get(), 1000, 700, 3, false)));
  EXPECT_EQ(link.Call().resultSurface->record.pixels, pixels);
  Serve(WireSlot(CorrectRequest(*source, result.get(), 5, 2, 3, false)));
  EXPECT_EQ(link.Call().resultSurface->record.width, 5);
  EXPECT_EQ(link.Call().resultSurface->record.rowBytes,
            16); // 15 and 1 padding byte
  // Two rows of 16 bytes.
  EXPECT_EQ(link.Call().resultSurface->pixels.size(), 32u);
}

TEST_F(ColorTest, ColourCorrectionLayouts) {
  // In place, four channels: the colour written red first, alpha kept.
  auto source = EngineBuffer("CCOutBuffer", 2 * 4 * 2, 9);
  auto reply = Serve(WireSlot(CorrectRequest(*source, nullptr, 2, 2, 4, true)));
  EXPECT_EQ(reply.Base()->As<msgColorCorrectResponse>().Status(), 0);
  // Blue is the column and green the row here, since the only tile starts at 0, 0. The second
  // pixel therefore reads 200, 0, 1 and the first of the next row 200, 1, 0. The 9 is the fill
  // value.
  const uint8_t *p = static_cast<const uint8_t *>(source->Data());
  EXPECT_EQ(std::vector<uint8_t>(p, p + 8),
            (std::vector<uint8_t>{200, 0, 0, 9, 200, 0, 1, 9}));
  EXPECT_EQ(std::vector<uint8_t>(p + 8, p + 16),
            (std::vector<uint8_t>{200, 1, 0, 9, 200, 1, 1, 9}));

  // Not in place with alpha: the source's alpha sample.
  auto result = EngineBuffer("CCInBuffer", 2 * 4 * 2, 0);
  Serve(WireSlot(CorrectRequest(*source, result.get(), 2, 2, 4, true)));
  EXPECT_EQ(static_cast<const uint8_t *>(result->Data())[3], 9);

  // Blocks smaller than the rectangle: a failure, nothing drawn or written.
  gLog.drawn.clear();
  std::memset(result->Data(), 0, 16);
  // Three columns of four bytes in two rows need 24 bytes, and both blocks have 16.
  reply = Serve(WireSlot(CorrectRequest(*source, result.get(), 3, 2, 4, true)));
  EXPECT_EQ(reply.Base()->As<msgColorCorrectResponse>().Status(), -1);
  EXPECT_TRUE(gLog.drawn.empty());
  EXPECT_EQ(static_cast<const uint8_t *>(result->Data())[3], 0);
}

} // namespace
