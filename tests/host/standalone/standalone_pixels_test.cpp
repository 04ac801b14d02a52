// Pixel and colour services of the stand-alone adapter over generated files.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cstring>
#include <optional>

#include "host/standalone/adapter_test_support.h"
#include "host/standalone/standalone_host_adapter.h"
#include "image/bit_depth.h"
#include "image/resample.h"
#include "imageio/image_fixtures.h"
#include "imageio/image_io.h"

namespace {

// The adapter with its resampler open to injected results and its reader
// in view.
class TestableAdapter : public StandaloneHostAdapter {
 public:
  // The parent source is an empty function, as these tests do not depend on the host kind.
  TestableAdapter() : StandaloneHostAdapter(ParentProcessSource()) {}
  using StandaloneHostAdapter::CurrentImageIO;

  // When set, it replaces the result after the real scaling has run, so the destination is still
  // written and only the reported outcome changes.
  std::optional<int> injectedResult;
  int scaleCalls = 0;

 protected:
  void ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                   int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                   const Rect& scaledRect) override {
    ++scaleCalls;
    StandaloneHostAdapter::ScaleBuffer(result, destination, source, bytesPerSample, format, sourceRect,
                                       scaledRect);
    if (injectedResult) result = *injectedResult;
  }
};

std::shared_ptr<KWImageBuffer> Filled(const Rect& rect, int bytesPerSample, int channels,
                                      unsigned char byte) {
  auto b = std::make_shared<KWImageBuffer>(rect, bytesPerSample, channels);
  // Fills whole rows including any padding. In a 16-bit buffer each sample becomes the byte twice,
  // for example 0x42 gives 0x4242.
  std::memset(b->pixels, byte, size_t(rect.Height()) * size_t(b->rowBytes));
  return b;
}

bool SameSamples(const KWImageBuffer& a, const KWImageBuffer& b) {
  if (a.rect != b.rect || a.pixelBytes != b.pixelBytes) return false;
  // Only the bytes of real pixels are compared. Rows may be padded differently in the two buffers,
  // so a single memcmp over everything could report false differences.
  const size_t bytes = size_t(a.rect.Width()) * size_t(a.pixelBytes);
  for (int y = a.rect.top; y < a.rect.bottom; ++y)
    if (std::memcmp(a.ByteAddress(a.rect.left, y), b.ByteAddress(b.rect.left, y), bytes) != 0) return false;
  return true;
}

// One Image<T>::Resample of a whole buffer onto the scaled plane.
template <typename T>
std::shared_ptr<KWImageBuffer> Resampled(const KWImageBuffer& source, const Rect& window, Point scaled) {
  const PixelFormat format = StandaloneHostAdapter::StandaloneFormat(source.channels);
  Image<T> from(format, KWImageBuffer::Wrap(source.pixels, source.rect, int(sizeof(T)), source.channels,
                                            source.rowBytes));
  Image<T> to(format, window);
  // `to` covers just the window, while the last rectangle gives the size of the whole scaled
  // image. The window therefore gets the pixels it would have in a complete resample.
  to.Resample(from, source.rect, Rect(0, 0, scaled.x, scaled.y), kResampleLinear);
  auto out = std::make_shared<KWImageBuffer>(window, int(sizeof(T)), source.channels);
  // The pixels are copied out because `to` owns its buffer and goes away with this function.
  out->CopyRect(window, to.buffer);
  return out;
}

std::shared_ptr<KWImageBuffer> To8BitCopy(const KWImageBuffer& source) {
  const PixelFormat format = StandaloneHostAdapter::StandaloneFormat(source.channels);
  auto out = std::make_shared<KWImageBuffer>(source.rect, 1, source.channels);
  // Wrapped around the memory of `out`, so the conversion below writes its samples directly into
  // the buffer that is returned.
  Image<unsigned char> to(format,
                          KWImageBuffer::Wrap(out->pixels, out->rect, 1, out->channels, out->rowBytes));
  Image<unsigned short>(format, KWImageBuffer::Wrap(source.pixels, source.rect, 2, source.channels,
                                                    source.rowBytes))
      .CopyTo8Bit(to);
  return out;
}

class PixelServicesTest : public ::testing::Test {
 protected:
  // Adds and selects a generated TIFF; returns its pixels as ImageIO loads them.
  std::shared_ptr<KWImageBuffer> Select(const QString& name, int width, int height, int bits, int channels,
                                        bool interactive = true) {
    // A null result means that writing or selecting failed, so callers assert on it before use.
    const QString path = dir.filePath(name);
    TiffFixture f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.samples = channels;
    if (!WriteTiffFixture(path, f, PatternSamples(f))) return nullptr;
    adapter.AddFiles({path});
    if (!adapter.SelectImage(adapter.GetImageIDs().last(), interactive)) return nullptr;
    // Loaded a second time by a separate reader, so the expected pixels do not come from the
    // adapter under test. The shared pointer keeps them alive after the reader is gone.
    ImageIO reference;
    reference.Load(path);
    return reference.image;
  }

  QTemporaryDir dir;
  RecordingNotifier notifier;
  TestableAdapter adapter;
};

TEST_F(PixelServicesTest, MaskIsFullySelectedEverywhere) {
  // Full coverage is 255 in 8 bits and 32768 in 16 bits. The fourth row is empty, so it succeeds
  // with no sample to check; the last has an unsupported depth and must be left alone.
  struct Case {
    int bytesPerSample;
    Rect rect;
    int result;
    uint32_t coverage;
  } cases[] = {
      {1, Rect(0, 0, 3, 2), 0, 255},
      {2, Rect(0, 0, 3, 2), 0, 32768},
      {2, Rect(5, 7, 9, 10), 0, 32768},
      {1, Rect(4, 4, 4, 9), 0, 0},
      {4, Rect(0, 0, 3, 2), -1, 0},
  };
  for (const Case& c : cases) {
    auto mask = Filled(c.rect, c.bytesPerSample, 1, 0x11);
    // The first argument is the same small rectangle in each row; the area to fill is the mask's
    // own rectangle.
    EXPECT_EQ(int(adapter.ReadMaskPixels(Rect(0, 0, 1, 1), *mask)), c.result);
    for (int y = 0; y < c.rect.Height(); ++y)
      for (int x = 0; x < c.rect.Width(); ++x) {
        // SampleAt counts from the buffer's top left corner, while ByteAddress takes image
        // coordinates, hence the added left and top.
        if (c.result == 0)
          EXPECT_EQ(SampleAt(*mask, x, y, 0), c.coverage);
        else
          EXPECT_EQ(mask->ByteAddress(c.rect.left + x, c.rect.top + y)[0], 0x11) << "untouched";
      }
  }
}

TEST_F(PixelServicesTest, WithoutAnImageReadsFailAndWriteNothing) {
  // The filler byte makes a partial write visible in the comparison further down.
  auto dst = Filled(Rect(0, 0, 4, 4), 1, 3, 0x5a);
  EXPECT_EQ(int(adapter.ReadInputPixels(*dst)), -1);
  EXPECT_EQ(int(adapter.ReadScaledInputPixels(*dst, Point{2, 2})), -1);
  Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 4, 4));
  EXPECT_EQ(int(adapter.ReadPyramidPixels(image, Point{2, 2}, true)), -1);
  EXPECT_TRUE(SameSamples(*dst, *Filled(Rect(0, 0, 4, 4), 1, 3, 0x5a)));
  EXPECT_EQ(int(adapter.WriteOutputPixels(*dst)), -1);
  // Nothing is returned to check: the call must simply do nothing without an image.
  adapter.PrepareOutputBuffer(Point{4, 4});
}

TEST_F(PixelServicesTest, FullResolutionReadsCopyConvertOrRefuse) {
  const auto image8 = Select("rgb8.tif", 9, 7, 8, 3);
  ASSERT_TRUE(image8);
  EXPECT_EQ(adapter.GetImageBounds(), Rect(0, 0, 9, 7));
  EXPECT_EQ(adapter.GetBytesPerChannel(), 1);
  EXPECT_EQ(adapter.GetImageTitle(), "rgb8.tif");

  // Partly outside the image: the overlap is copied, the rest stays.
  auto dst = Filled(Rect(5, 4, 12, 9), 1, 3, 0xee);
  EXPECT_EQ(int(adapter.ReadInputPixels(*dst)), 0);
  for (int y = 4; y < 9; ++y)
    for (int x = 5; x < 12; ++x)
      for (int c = 0; c < 3; ++c) {
        // The buffer covers 7 x 5 pixels, of which columns 5 to 8 and rows 4 to 6 lie in the
        // image. Those 12 pixels are copied and the other 23 keep 0xee.
        const bool inside = x < 9 && y < 7;
        const uint32_t expected = inside ? SampleAt(*image8, x, y, c) : 0xee;
        EXPECT_EQ(SampleAt(*dst, x - 5, y - 4, c), expected) << x << "," << y;
      }

  struct Refused {
    int bytesPerSample;
    int channels;
    const char* why;
  } refused[] = {{2, 3, "16-bit from an 8-bit image"}, {1, 4, "another channel count"}};
  // Plain and scaled reads apply the same rule, and a refusal must leave the buffer untouched.
  for (const Refused& r : refused) {
    auto other = Filled(Rect(0, 0, 9, 7), r.bytesPerSample, r.channels, 0x33);
    EXPECT_EQ(int(adapter.ReadInputPixels(*other)), -1) << r.why;
    EXPECT_EQ(int(adapter.ReadScaledInputPixels(*other, Point{4, 3})), -1) << r.why;
    EXPECT_TRUE(SameSamples(*other, *Filled(Rect(0, 0, 9, 7), r.bytesPerSample, r.channels, 0x33))) << r.why;
  }

  const auto image16 = Select("rgba16.tif", 6, 5, 16, 4);
  ASSERT_TRUE(image16);
  EXPECT_EQ(adapter.GetBytesPerChannel(), 2);
  // Going from 16 to 8 bits is allowed, unlike the opposite direction refused above.
  auto dst8 = Filled(Rect(0, 0, 6, 5), 1, 4, 0);
  EXPECT_EQ(int(adapter.ReadInputPixels(*dst8)), 0);
  EXPECT_TRUE(SameSamples(*dst8, *To8BitCopy(*image16)));
}

TEST_F(PixelServicesTest, ScaledReadsResampleTheWholeImage) {
  struct Case {
    int bits;
    int channels;
    int dstBytes;
    // `scaled` is the size of the whole image after scaling and `window` the part wanted. In the
    // third row 9 x 7 grows to 20 x 15 and a tile of 8 x 7 pixels is read from it.
    Point scaled;
    Rect window;
    bool interactive = true;  // selected by the user: a 16-bit image keeps an 8-bit copy
  } cases[] = {
      {8, 3, 1, Point{9, 7}, Rect(0, 0, 9, 7)},     // same size: a plain copy
      {8, 3, 1, Point{5, 4}, Rect(0, 0, 5, 4)},     // a thumbnail
      {8, 4, 1, Point{20, 15}, Rect(3, 2, 11, 9)},  // a preview tile
      {16, 3, 2, Point{4, 3}, Rect(0, 0, 4, 3)},
      {16, 4, 1, Point{5, 4}, Rect(1, 1, 5, 4)},    // from the kept 8-bit copy
      {16, 3, 1, Point{9, 7}, Rect(2, 1, 8, 6)},    // the same size, from the copy
      {16, 4, 1, Point{5, 4}, Rect(1, 1, 5, 4), false},  // no copy: converted on the call
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each row its own file name. It has already moved on when a failure prints
    // it, so the first row shows as 1.
    const auto image = Select(QString("scaled%1.tif").arg(n++), 9, 7, c.bits, c.channels, c.interactive);
    ASSERT_TRUE(image);
    auto dst = Filled(c.window, c.dstBytes, c.channels, 0);
    EXPECT_EQ(int(adapter.ReadScaledInputPixels(*dst, c.scaled)), 0);
    std::shared_ptr<KWImageBuffer> expected;
    // A 16-bit image read into 8 bits is converted first and resampled second. The other order
    // would round differently and fail the exact comparison.
    if (c.dstBytes == 2)
      expected = Resampled<unsigned short>(*image, c.window, c.scaled);
    else if (c.bits == 16)
      expected = Resampled<unsigned char>(*To8BitCopy(*image), c.window, c.scaled);
    else
      expected = Resampled<unsigned char>(*image, c.window, c.scaled);
    EXPECT_TRUE(SameSamples(*dst, *expected)) << n;
  }
}

TEST_F(PixelServicesTest, ScaledReadsReturnTheResamplersResult) {
  ASSERT_TRUE(Select("a.tif", 9, 7, 16, 3));
  // 1, -108 and -1 must come back unchanged, both from a read that keeps the 16 bits and from one
  // that delivers 8.
  for (int injected : {1, -108, -1}) {
    adapter.injectedResult = injected;
    auto same = Filled(Rect(0, 0, 4, 3), 2, 3, 0);
    auto converted = Filled(Rect(0, 0, 4, 3), 1, 3, 0);
    EXPECT_EQ(int(adapter.ReadScaledInputPixels(*same, Point{4, 3})), injected);
    EXPECT_EQ(int(adapter.ReadScaledInputPixels(*converted, Point{4, 3})), injected);
  }
  ASSERT_TRUE(Select("b.tif", 64, 64, 8, 3));
  adapter.injectedResult = 1;
  Image<unsigned char> dst(PixelFormat::RGB(), Rect(0, 0, 16, 16));
  // Reset after the reads above, so the count of one belongs to the pyramid read alone.
  adapter.scaleCalls = 0;
  EXPECT_EQ(int(adapter.ReadPyramidPixels(dst, Point{16, 16}, true)), 1);
  EXPECT_EQ(adapter.scaleCalls, 1);
}

TEST_F(PixelServicesTest, PyramidReads) {
  ASSERT_TRUE(Select("p.tif", 40, 30, 8, 3));
  // Left equals right, so there are no pixels to fill. The read succeeds without calling the
  // resampler.
  Image<unsigned char> empty(PixelFormat::RGB(), Rect(2, 2, 2, 5));
  adapter.scaleCalls = 0;
  EXPECT_EQ(int(adapter.ReadPyramidPixels(empty, Point{10, 10}, true)), 0);
  EXPECT_EQ(adapter.scaleCalls, 0);

  Image<unsigned char> fromPyramid(PixelFormat::RGB(), Rect(0, 0, 20, 15));
  Image<unsigned char> direct(PixelFormat::RGB(), Rect(0, 0, 20, 15));
  auto scaled = Filled(Rect(0, 0, 20, 15), 1, 3, 0);
  EXPECT_EQ(int(adapter.ReadPyramidPixels(fromPyramid, Point{20, 15}, true)), 0);
  EXPECT_EQ(int(adapter.ReadPyramidPixels(direct, Point{20, 15}, false)), 0);
  EXPECT_EQ(int(adapter.ReadScaledInputPixels(*scaled, Point{20, 15})), 0);
  // Bypassing the pyramid must give the same pixels as an ordinary scaled read of the same size.
  EXPECT_TRUE(SameSamples(direct.buffer, *scaled));
  // One level only for a picture this small: level 0 is the image itself.
  EXPECT_TRUE(SameSamples(fromPyramid.buffer, *scaled));
}

TEST_F(PixelServicesTest, SixteenBitPyramidSourceIsConvertedTo8Bits) {
  // File samples 65535 and 128 load as 32768 and 64.
  const std::vector<uint32_t> samples = {65535, 128, 65535, 128, 65535, 128};
  const QString path = dir.filePath("deep.tif");
  ASSERT_TRUE(WriteTiff(path, 2, 1, 16, 3, samples));
  adapter.AddFiles({path});
  ASSERT_TRUE(adapter.SelectImage(0, true));
  auto loaded = Filled(Rect(0, 0, 2, 1), 2, 3, 0);
  ASSERT_EQ(int(adapter.ReadInputPixels(*loaded)), 0);
  ASSERT_EQ(SampleAt(*loaded, 0, 0, 0), 32768u);
  ASSERT_EQ(SampleAt(*loaded, 0, 0, 1), 64u);

  Image<unsigned char> level0(PixelFormat::RGB(), Rect(0, 0, 2, 1));
  // Even at the image's own size the pixels pass through the resampler once.
  adapter.scaleCalls = 0;
  ASSERT_EQ(int(adapter.ReadPyramidPixels(level0, Point{2, 1}, true)), 0);
  EXPECT_EQ(adapter.scaleCalls, 1) << "served by the pyramid";
  // Samples go from the 32768 scale to 255: 32768 becomes 255, and 64 * 255 / 32768 is about
  // 0.498, which rounds to 0.
  const uint32_t expected[] = {255, 0, 255, 0, 255, 0};
  // Index i is split into pixel and channel: i = 4 is channel 1 of pixel 1.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(SampleAt(level0.buffer, i / 3, 0, i % 3), expected[i]) << i;
}

TEST_F(PixelServicesTest, PixelFormats) {
  struct Case {
    std::shared_ptr<KWImageBuffer> buffer;
    bool alpha;
    int total;
  } cases[] = {
      {nullptr, false, 3},
      {Filled(Rect(0, 0, 1, 1), 1, 4, 0), true, 4},
      {Filled(Rect(0, 0, 1, 1), 2, 3, 0), false, 3},
  };
  for (const Case& c : cases) {
    const PixelFormat f = adapter.GetPixelFormat(c.buffer);
    EXPECT_EQ(f.colorModel, 0);
    EXPECT_EQ(f.colorChannels, 3);
    EXPECT_EQ(f.hasAlpha, c.alpha);
    EXPECT_EQ(f.straightAlpha, 1);
    EXPECT_EQ(f.alphaLast, 1);
    EXPECT_EQ(f.totalChannels, c.total);
  }
  ASSERT_TRUE(Select("rgba.tif", 3, 3, 8, 4));
  // With no buffer given, the answer follows the current image: no alpha before a selection, alpha
  // once an RGBA image is selected.
  EXPECT_TRUE(adapter.GetPixelFormat(nullptr).hasAlpha);
}

TEST(ColorServicesTest, ConvertColor) {
  StandaloneHostAdapter adapter{ParentProcessSource()};
  // From model 0 to 4 one grey value fills all four components: 255, 255, 254 gives 255 and 1, 0,
  // 0 gives 0. From model 2 to 0 a low value darkens, so a fourth component of 0 turns the rest
  // black.
  struct Case {
    int from;
    HostColor in;
    int to;
    HostColor out;
  } cases[] = {
      {0, {{10, 20, 30, 40}}, 0, {{10, 20, 30, 40}}},
      {1, {{1, 2, 3, 4}}, 1, {{1, 2, 3, 4}}},
      {0, {{255, 255, 254, 9}}, 4, {{255, 255, 255, 255}}},
      {0, {{1, 0, 0, 9}}, 4, {{0, 0, 0, 0}}},
      {2, {{255, 255, 255, 255}}, 0, {{255, 255, 255, 255}}},
      {2, {{255, 255, 255, 0}}, 0, {{0, 0, 0, 255}}},
      {2, {{0, 255, 255, 255}}, 0, {{0, 255, 255, 255}}},
      // Pairs without a conversion leave the caller's value.
      {0, {{10, 20, 30, 40}}, 1, {{-7, -7, -7, -7}}},
      {4, {{10, 20, 30, 40}}, 0, {{-7, -7, -7, -7}}},
  };
  for (const Case& c : cases) {
    // -7 lies outside the range of the colour values, so a component that was not written is easy
    // to recognise.
    HostColor out{{-7, -7, -7, -7}};
    adapter.ConvertColor(c.from, c.in, c.to, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.components[i], c.out.components[i]) << c.from << "->" << c.to;
  }
}

TEST(ColorServicesTest, ForegroundAndBackgroundAreFixedGreys) {
  StandaloneHostAdapter adapter{ParentProcessSource()};
  int model = 3;
  // The fourth component must keep its 77, as both calls set only the first three.
  HostColor color{{1, 2, 3, 77}};
  adapter.GetForegroundColor(model, color);
  EXPECT_EQ(model, 0);
  EXPECT_EQ(color.components[0], 170);
  EXPECT_EQ(color.components[2], 170);
  EXPECT_EQ(color.components[3], 77);
  // Set back to another value, so the second call has to write the model itself.
  model = 3;
  adapter.GetBackgroundColor(model, color);
  EXPECT_EQ(model, 0);
  EXPECT_EQ(color.components[1], 85);
  EXPECT_EQ(color.components[3], 77);
  Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 1, 1));
  EXPECT_EQ(int(adapter.ConvertImageColorSpace(image)), 0);
}

TEST_F(PixelServicesTest, OutputBufferCollectsWrittenRectangles) {
  ASSERT_TRUE(Select("out.tif", 8, 6, 16, 3));
  const auto& io = adapter.CurrentImageIO();
  ASSERT_TRUE(io);
  EXPECT_FALSE(io->outputImage) << "a fresh selection has no output buffer";

  auto block = Filled(Rect(2, 1, 5, 3), 2, 3, 0x42);
  // The first write creates the output buffer in the size and depth of the image, although the
  // block covers only 3 x 2 pixels of it.
  EXPECT_EQ(int(adapter.WriteOutputPixels(*block)), 0);
  ASSERT_TRUE(io->outputImage);
  EXPECT_EQ(io->outputImage->rect, Rect(0, 0, 8, 6));
  EXPECT_EQ(io->outputImage->bytesPerSample, 2);
  for (int y = 1; y < 3; ++y)
    for (int x = 2; x < 5; ++x) EXPECT_EQ(SampleAt(*io->outputImage, x, y, 1), 0x4242u);
  EXPECT_EQ(int(adapter.WriteOutputPixels(*Filled(Rect(0, 0, 2, 2), 1, 3, 0))), -1)
      << "another layout is not copied";

  const KWImageBuffer* first = io->outputImage.get();
  // A size of 0 x 0 keeps the existing buffer; any block written so far remains in it.
  adapter.PrepareOutputBuffer(Point{0, 0});
  EXPECT_EQ(io->outputImage.get(), first);
  adapter.PrepareOutputBuffer(Point{3, 2});
  const KWImageBuffer* sized = io->outputImage.get();
  EXPECT_EQ(sized->rect, Rect(0, 0, 3, 2));
  adapter.PrepareOutputBuffer(Point{3, 2});
  EXPECT_NE(io->outputImage.get(), sized) << "a fresh buffer every time";
}

// Thumbnail workers read while the window switches images. Every image is
// one colour, so a read that mixed two images or freed pixels shows.
TEST_F(PixelServicesTest, PoolReadsWhileTheGuiThreadSelects) {
  // `read8` is what an 8-bit read must give. For 32896 the loaded sample is 16448, and 16448 * 255
  // / 32768 gives 128. As each picture has a single colour, scaling cannot change it.
  struct Picture {
    int width, height, bits, channels;
    std::array<uint32_t, 4> file;
    std::array<uint32_t, 3> read8;
  } pictures[] = {
      {40, 30, 8, 3, {{10, 20, 30, 0}}, {{10, 20, 30}}},
      {33, 47, 16, 3, {{65535, 0, 32896, 0}}, {{255, 0, 128}}},
      {25, 20, 8, 4, {{200, 100, 50, 255}}, {{200, 100, 50}}},
      {50, 10, 16, 3, {{0, 65535, 0, 0}}, {{0, 255, 0}}},
  };
  QStringList paths;
  for (size_t i = 0; i < std::size(pictures); ++i) {
    const Picture& p = pictures[i];
    paths << dir.filePath(QString("uniform%1.tif").arg(i));
    ASSERT_TRUE(WriteUniformTiff(paths.last(), p.width, p.height, p.bits, p.channels, p.file));
  }
  adapter.AddFiles(paths);
  ASSERT_TRUE(adapter.SelectImage(0, true));

  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, torn{0};
  auto reader = [&] {
    while (!stop.load()) {
      KWImageBuffer dst(Rect(0, 0, 12, 9), 1, 3);
      // A read may fail here, for example while the four-channel picture is current, since this
      // buffer has three channels. Such a pass is not counted.
      if (adapter.ReadScaledInputPixels(dst, Point{12, 9}) != KWResult::kDone) continue;
      reads.fetch_add(1);
      bool known = false;
      // All samples must match one and the same picture. A mixture of two pictures matches none
      // and counts as torn.
      for (const Picture& p : pictures) {
        bool all = true;
        for (int y = 0; y < 9 && all; ++y)
          for (int x = 0; x < 12 && all; ++x)
            for (int c = 0; c < 3 && all; ++c) all = SampleAt(dst, x, y, c) == p.read8[size_t(c)];
        known = known || all;
      }
      if (!known) torn.fetch_add(1);
    }
  };
  QList<QFuture<void>> workers;
  // The workers use the locals above by reference, so they must have finished before the test
  // returns.
  for (int i = 0; i < 3; ++i) workers.append(QtConcurrent::run(reader));
  for (int round = 0; round < 120; ++round) {
    // Picture and mode change at different rates, 4 and 3, so 12 rounds cover each picture in both
    // modes. Non-interactive rounds keep no 8-bit copy, which brings in conversion during the
    // read. EXPECT is used since an early return would leave the workers with dead references.
    EXPECT_TRUE(adapter.SelectImage(round % int(std::size(pictures)), round % 3 != 0));
    // Lets signals from background work reach this thread between the selections.
    QCoreApplication::processEvents();
  }
  stop.store(true);
  for (QFuture<void>& w : workers) w.waitForFinished();
  EXPECT_EQ(torn.load(), 0);
  // Without a successful read the check for torn ones would pass without having tested anything.
  EXPECT_GT(reads.load(), 0);
  EXPECT_TRUE(notifier.warnings.isEmpty());
}

}  // namespace
