/*
 * Runs InMemoryHostAdapter on sample pictures with 8 and 16 bits per channel. Most tests add
 * images with options to a host of their own, read through it, and compare the pixels with what
 * the resampler or a plain copy gives for the same source. Others look at scripted statuses, image
 * switching, colour handling and the counters, all of which are kept per host. The last two tests
 * use pool threads and a signal, so they make sure of an application object first.
 */
#include "host/in_memory_host_adapter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtConcurrent>
#include <cstring>
#include <vector>

#include "image/resample.h"
#include "image/sample_picture.h"
#include "wait/bounded_wait.h"

namespace {

// QCoreApplication keeps referring to argc and argv, so both are static and outlive the call. The
// object is not deleted here, and a later call finds it and makes no second one.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "in_memory_host_adapter_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// The sample picture with `channels` channels (alpha a ramp along x).
template <typename T>
std::shared_ptr<Image<T>> MakePicture(int width, int height, int channels);

template <>
std::shared_ptr<Image<unsigned char>> MakePicture(int width, int height, int channels) {
  auto rgb = MakeSamplePicture8(width, height);
  // Only 3 is told apart; any other count gives an RGBA picture.
  if (channels == 3) return rgb;
  auto rgba = std::make_shared<Image<unsigned char>>(PixelFormat::RGBA(), rgb->GetRect());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixels are three bytes apart in one image and four in the other, so whole rows cannot be
      // copied at once.
      std::memcpy(rgba->PixelAddress(x, y), rgb->PixelAddress(x, y), 3);
      // At width 120, x = 60 gives 127 and the last column, x = 119, gives 252; the ramp does not
      // reach 255.
      rgba->PixelAddress(x, y)[3] = static_cast<unsigned char>(x * 255 / width);
    }
  return rgba;
}

template <>
std::shared_ptr<Image<unsigned short>> MakePicture(int width, int height, int channels) {
  auto rgb = MakeSamplePicture16(width, height);
  if (channels == 3) return rgb;
  auto rgba = std::make_shared<Image<unsigned short>>(PixelFormat::RGBA(), rgb->GetRect());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::memcpy(rgba->PixelAddress(x, y), rgb->PixelAddress(x, y), 3 * sizeof(unsigned short));
      // The ramp stays below 32768: at width 48, x = 24 gives 16384 and x = 47 gives 32085.
      rgba->PixelAddress(x, y)[3] = static_cast<unsigned short>(x * 32768 / width);
    }
  return rgba;
}

template <typename T>
bool SamePixels(const Image<T>& a, const Image<T>& b) {
  // Position counts as well as size, so equal pixels at another origin do not match.
  if (a.GetRect() != b.GetRect() || a.format.totalChannels != b.format.totalChannels) return false;
  // Covers the pixels only, so padding at the end of a row cannot make two images differ.
  const size_t rowBytes = size_t(a.Width()) * size_t(a.format.totalChannels) * sizeof(T);
  for (int y = a.GetRect().top; y < a.GetRect().bottom; ++y)
    if (std::memcmp(a.PixelAddress(a.GetRect().left, y), b.PixelAddress(b.GetRect().left, y), rowBytes) != 0)
      return false;
  return true;
}

// filterRect is in image coordinates, tile in those of the scaled plane, which starts at 0, 0 and
// is scaledSize large.
struct ScaledCase {
  int channels;
  Rect filterRect;  // empty: the whole 120 x 90 image
  Point scaledSize;
  Rect tile;        // the part of the plane read
};

// The rectangle 17, 11, 97, 71 is 80 x 60, so the last case has a plane of equal size and takes
// the copying branch of the check; the others go through the resampler.
const ScaledCase kScaledCases[] = {
    {3, Rect(), {40, 30}, Rect(0, 0, 40, 30)},
    {4, Rect(), {40, 30}, Rect(10, 5, 33, 30)},
    {3, Rect(17, 11, 97, 71), {20, 15}, Rect(0, 0, 20, 15)},   // off the origin
    {4, Rect(17, 11, 97, 71), {53, 41}, Rect(7, 3, 50, 40)},   // enlarged tile
    {3, Rect(17, 11, 97, 71), {80, 60}, Rect(5, 6, 70, 60)},   // full size: a plain copy
};

template <typename T>
void CheckScaledReadsMatchTheResampler() {
  for (const ScaledCase& c : kScaledCases) {
    SCOPED_TRACE(testing::Message() << sizeof(T) * 8 << "-bit, " << c.channels << " channels, plane "
                                    << c.scaledSize.x << " x " << c.scaledSize.y);
    const auto source = MakePicture<T>(120, 90, c.channels);
    // A new host for each case keeps the read count checked at the end at 1.
    InMemoryHostAdapter host;
    InMemoryHostAdapter::ImageOptions options;
    options.filterRect = c.filterRect;
    host.AddImage(*source, options);
    // Repeats the host's rule that an empty rectangle stands for the whole image; the two must
    // agree or the expected pixels come from the wrong area.
    const Rect filterRect = c.filterRect.IsEmpty() ? source->GetRect() : c.filterRect;

    Image<T> read(source->format, c.tile);
    ASSERT_EQ(host.ReadScaledInputPixels(read.buffer, c.scaledSize), KWResult::kDone);
    Image<T> expected(source->format, c.tile);
    // In the last case plane pixel 5, 6 is image pixel 22, 17, found by adding the rectangle's
    // corner 17, 11.
    if (c.scaledSize.x == filterRect.Width() && c.scaledSize.y == filterRect.Height()) {
      // The resampler copies equal sizes in place; the plane is the filter rectangle moved.
      for (int y = c.tile.top; y < c.tile.bottom; ++y)
        std::memcpy(expected.PixelAddress(c.tile.left, y),
                    source->PixelAddress(c.tile.left + filterRect.left, y + filterRect.top),
                    size_t(c.tile.Width()) * size_t(c.channels) * sizeof(T));
    } else {
      // The whole plane is passed as the target although expected holds only the tile, so the
      // scale comes from the plane and not from the tile's size.
      expected.Resample(*source, filterRect, Rect(0, 0, c.scaledSize.x, c.scaledSize.y), kResampleLinear);
    }
    EXPECT_TRUE(SamePixels(read, expected));
    EXPECT_EQ(host.ReadCount(InMemoryHostAdapter::kScaledRead), 1);
  }
}

TEST(InMemoryHostAdapterTest, ScaledReadsMatchTheResamplerAtBothDepths) {
  CheckScaledReadsMatchTheResampler<unsigned char>();
  CheckScaledReadsMatchTheResampler<unsigned short>();
}

TEST(InMemoryHostAdapterTest, SixteenBitImagesReadIntoEightBitBuffersThroughTheirEightBitCopy) {
  const auto source = MakePicture<unsigned short>(64, 48, 3);
  InMemoryHostAdapter host;
  host.AddImage(*source);
  EXPECT_EQ(host.GetBytesPerChannel(), 2);
  Image<unsigned char> eight(PixelFormat::RGB(), source->GetRect());
  // Reduced to 8 bits before resampling. Interpolating at 16 bits first and reducing afterwards
  // could round differently and fail the byte comparison.
  source->CopyTo8Bit(eight);

  Image<unsigned char> read(PixelFormat::RGB(), Rect(0, 0, 16, 12));
  ASSERT_EQ(host.ReadScaledInputPixels(read.buffer, {16, 12}), KWResult::kDone);
  Image<unsigned char> expected(PixelFormat::RGB(), Rect(0, 0, 16, 12));
  expected.Resample(eight, eight.GetRect(), expected.GetRect(), kResampleLinear);
  EXPECT_TRUE(SamePixels(read, expected));

  // An unscaled read takes the buffer's rectangle as image coordinates, so this asks for the 16 x
  // 12 block at 8, 8.
  Image<unsigned char> full(PixelFormat::RGB(), Rect(8, 8, 24, 20));
  ASSERT_EQ(host.ReadInputPixels(full.buffer), KWResult::kDone);
  Image<unsigned char> part(PixelFormat::RGB(), full.GetRect());
  part.CopyFrom(eight, full.GetRect());
  EXPECT_TRUE(SamePixels(full, part));

  // A buffer sized for another channel count is refused.
  Image<unsigned char> rgba(PixelFormat::RGBA(), Rect(0, 0, 4, 4));
  EXPECT_EQ(host.ReadScaledInputPixels(rgba.buffer, {4, 4}), KWResult::kFailed);
}

TEST(InMemoryHostAdapterTest, ScriptedStatusesComeInOrderAndWriteNothing) {
  InMemoryHostAdapter host;
  host.AddImage(*MakePicture<unsigned char>(32, 24, 3));
  Image<unsigned char> buffer(PixelFormat::RGB(), Rect(0, 0, 8, 6));
  // Refills the buffer before each read, so pixels left by an earlier successful read cannot pass
  // for a new write.
  auto read = [&] {
    std::memset(buffer.buffer.pixels, 7, size_t(buffer.buffer.rowBytes) * 6);
    return int(host.ReadScaledInputPixels(buffer.buffer, {8, 6}));
  };
  // Looks at one byte only, so telling a write from no write rests on the picture having a value
  // other than 7 there.
  auto untouched = [&] { return buffer.PixelAddress(3, 3)[0] == 7; };

  // Two failures after one read let through: the first read succeeds, the second and third give
  // -108, and the fourth succeeds again.
  host.ScriptStatus(InMemoryHostAdapter::kScaledRead, KWResult::kOutOfMemory, 2, 1);
  EXPECT_EQ(read(), 0);
  EXPECT_FALSE(untouched());
  EXPECT_EQ(read(), -108);
  EXPECT_TRUE(untouched());
  EXPECT_EQ(read(), -108);
  EXPECT_EQ(read(), 0);

  host.ScriptStatus(InMemoryHostAdapter::kScaledRead, KWResult::kAborted, InMemoryHostAdapter::kEveryRead);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read(), 1);
  // Other kinds keep their own scripts.
  Image<unsigned char> full(PixelFormat::RGB(), Rect(0, 0, 8, 6));
  EXPECT_EQ(host.ReadInputPixels(full.buffer), KWResult::kDone);

  // Takes the place of the kAborted script still running for scaled reads, so read() now gives -1
  // and no longer 1.
  host.ScriptAllReads(KWResult::kFailed);
  SingleChannelImage<unsigned char> mask(Rect(0, 0, 8, 6));
  EXPECT_EQ(read(), -1);
  EXPECT_EQ(host.ReadInputPixels(full.buffer), KWResult::kFailed);
  EXPECT_EQ(host.ReadPyramidPixels(full, {8, 6}, true), KWResult::kFailed);
  EXPECT_EQ(host.ReadMaskPixels(Rect(0, 0, 8, 6), mask.buffer), KWResult::kFailed);
  EXPECT_EQ(host.ReadScaledMaskPixels(mask, {8, 6}), KWResult::kFailed);

  host.ClearScripts();
  EXPECT_EQ(read(), 0);
  // Failed reads count too: 4 + 5 + 1 + 1 calls of read() make 11. With two input reads and one
  // each of the pyramid, mask and scaled mask reads the total is 16.
  EXPECT_EQ(host.ReadCount(InMemoryHostAdapter::kScaledRead), 11);
  EXPECT_EQ(host.ReadCount(InMemoryHostAdapter::kInputRead), 2);
  EXPECT_EQ(host.TotalReadCount(), 16);
  host.ResetCounters();
  EXPECT_EQ(host.TotalReadCount(), 0);
}

TEST(InMemoryHostAdapterTest, ImagesSwitchWithTheirOwnSeedsBoundsAndParameters) {
  InMemoryHostAdapter host;
  // A host without images answers with -1 and an empty rectangle.
  EXPECT_EQ(host.GetCurrentImageID(), -1);
  EXPECT_TRUE(host.GetImageBounds().IsEmpty());
  InMemoryHostAdapter::ImageOptions first;
  first.seed = 11;
  first.path = QStringLiteral("/photos/a.jpg");
  InMemoryHostAdapter::ImageOptions second;
  second.seed = 22;
  second.filterRect = Rect(4, 6, 20, 16);
  EXPECT_EQ(host.AddImage(*MakePicture<unsigned char>(32, 24, 3), first), 0);
  EXPECT_EQ(host.AddImage(*MakePicture<unsigned short>(48, 40, 4), second), 1);

  EXPECT_EQ(host.GetImageIDs(), (QList<int>{0, 1}));
  EXPECT_TRUE(host.HasMultipleImages());
  // Adding the second image did not switch to it.
  EXPECT_EQ(host.GetCurrentImageID(), 0);
  EXPECT_EQ(host.GetImageBounds(), Rect(0, 0, 32, 24));
  EXPECT_EQ(host.GetFilterRect(), Rect(0, 0, 32, 24));
  EXPECT_FALSE(host.HasAlphaChannel());

  EXPECT_TRUE(host.SelectImage(1, false));
  EXPECT_EQ(host.GetCurrentImageID(), 1);
  EXPECT_EQ(host.GetImageBounds(), Rect(0, 0, 48, 40));
  EXPECT_EQ(host.GetFilterRect(), Rect(4, 6, 20, 16));
  EXPECT_EQ(host.GetBytesPerChannel(), 2);
  EXPECT_TRUE(host.HasAlphaChannel());
  // An unknown id is refused and changes nothing: image 1 stays current and the count of
  // selections stays at 1.
  EXPECT_FALSE(host.SelectImage(7, true));
  EXPECT_EQ(host.GetCurrentImageID(), 1);
  EXPECT_EQ(host.Selections(), 1);

  EXPECT_EQ(host.GetImageSeed(0), 11);
  EXPECT_EQ(host.GetImageSeed(1), 22);
  EXPECT_EQ(host.GetImageSeed(5), 0);
  EXPECT_EQ(host.GetImageFilePath(0), QStringLiteral("/photos/a.jpg"));
  ParameterMap parameters = NewParameterMap();
  parameters[42] = 3;
  host.SetImageParameters(1, parameters);
  EXPECT_TRUE(ParameterMapsEqual(host.GetImageParameters(1), parameters));
  // Parameters are kept per image, so image 0 still has an empty set.
  EXPECT_TRUE(ParameterMapsEqual(host.GetImageParameters(0), NewParameterMap()));

  for (int kind : {1, 2, 3}) {
    host.SetHostKind(kind);
    EXPECT_EQ(host.GetHostKind(), kind);
  }

  // Image 1 is the current one here, so removing it has to move the host to the image that
  // remains.
  host.RemoveImages({1});
  EXPECT_EQ(host.GetCurrentImageID(), 0);
  EXPECT_FALSE(host.HasMultipleImages());
}

TEST(InMemoryHostAdapterTest, MaskReadsFollowTheMaskAndTheFilterRectangle) {
  InMemoryHostAdapter host;
  auto mask = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), Rect(0, 0, 40, 30));
  // The step from 0 to 255 at x = 20 makes a read that is one column off show up at 19 and 20.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) *mask->PixelAddress(x, y) = x < 20 ? 0 : 255;
  InMemoryHostAdapter::ImageOptions options;
  options.mask = mask;
  options.filterRect = Rect(10, 0, 40, 30);
  host.AddImage(*MakePicture<unsigned char>(40, 30, 3), options);
  EXPECT_TRUE(host.HasMask());
  EXPECT_FALSE(host.IsMaskFullySelected());
  // The bounds are the mask's whole rectangle, cut neither to the filter rectangle nor to the
  // columns that hold 255.
  EXPECT_EQ(host.GetMaskBounds(), Rect(0, 0, 40, 30));

  // Unscaled mask reads use image coordinates, so the filter rectangle's left edge of 10 does not
  // shift them.
  SingleChannelImage<unsigned char> full(Rect(18, 4, 22, 5));
  ASSERT_EQ(host.ReadMaskPixels(full.GetRect(), full.buffer), KWResult::kDone);
  EXPECT_EQ(full.At(19, 4), 0);
  EXPECT_EQ(full.At(20, 4), 255);

  SingleChannelImage<unsigned char> scaled(Rect(0, 0, 15, 15));
  ASSERT_EQ(host.ReadScaledMaskPixels(scaled, {15, 15}), KWResult::kDone);
  Image<unsigned char> expected(PixelFormat::OneChannel(), scaled.GetRect());
  // The scaled plane covers the filter rectangle, here 30 x 30 onto 15 x 15. The mask's step at x
  // = 20 therefore lands at (20 - 10) / 2 = 5.
  expected.Resample(*mask, Rect(10, 0, 40, 30), scaled.GetRect(), kResampleLinear);
  // The mask is the same in every row, so one row is enough.
  for (int x = 0; x < 15; ++x) EXPECT_EQ(scaled.At(x, 7), *expected.PixelAddress(x, 7)) << x;

  const std::shared_ptr<KWImageBuffer> copy = host.GetMaskImage();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->rect, Rect(0, 0, 40, 30));
  EXPECT_EQ(*copy->ByteAddress(25, 3), 255);
}

TEST(InMemoryHostAdapterTest, DisplayCorrectionIsTheIdentityAndColourConversionIsLocal) {
  InMemoryHostAdapter host;
  Image<unsigned char> image(PixelFormat::RGBA(), Rect(0, 0, 2, 1));
  const unsigned char pixels[] = {10, 20, 30, 40, 50, 60, 70, 80};
  std::memcpy(image.buffer.pixels, pixels, sizeof pixels);

  // Without an output buffer only the image itself could change, and it must not.
  host.ColorCorrectForDisplay(image, Point{5, 5}, nullptr);
  EXPECT_EQ(std::memcmp(image.buffer.pixels, pixels, sizeof pixels), 0);
  unsigned char argb[8] = {};
  host.ColorCorrectForDisplay(image, Point{0, 0}, argb);
  // Each pixel comes out with its colour bytes reversed and 255 in the last: {10, 20, 30, 40}
  // becomes {30, 20, 10, 255}, so the image's own alpha is not carried over.
  const unsigned char expected[] = {30, 20, 10, 255, 70, 60, 50, 255};
  EXPECT_EQ(std::memcmp(argb, expected, sizeof argb), 0);
  EXPECT_EQ(host.DisplayCorrections(), 2);
  EXPECT_EQ(host.ArgbDisplayCorrections(), 1);

  HostColor grey;
  host.ConvertColor(kColorModelRGB, HostColor{{10, 20, 31, 0}}, kColorModelGray, grey);
  // 20 is the plain mean, 61 / 3 cut to a whole number; weights such as 0.30, 0.59 and 0.11 would
  // give 18.
  EXPECT_EQ(grey.components[0], 20);
  HostColor same;
  // Equal models keep all the components, the fourth included, and the call still counts as a
  // conversion.
  host.ConvertColor(kColorModelRGB, HostColor{{1, 2, 3, 4}}, kColorModelRGB, same);
  EXPECT_EQ(same.components[3], 4);
  EXPECT_EQ(host.ColorConversions(), 2);
}

// Thumbnail workers read from pool threads while the GUI thread switches.
TEST(InMemoryHostAdapterTest, ConcurrentScaledReadsCountEveryCall) {
  EnsureApplication();
  InMemoryHostAdapter host;
  host.AddImage(*MakePicture<unsigned char>(96, 64, 3));
  host.AddImage(*MakePicture<unsigned char>(96, 64, 3));
  // Starts at a value other than 0, so an element whose read never ran fails the check. Each task
  // writes its own element and needs no lock.
  std::vector<int> results(64, -5);
  QFuture<void> reads = QtConcurrent::map(results, [&host](int& result) {
    Image<unsigned char> buffer(PixelFormat::RGB(), Rect(0, 0, 24, 16));
    result = host.ReadScaledInputPixels(buffer.buffer, {24, 16});
  });
  // Both images have the same size and format, so a read succeeds whichever of them is current at
  // that moment.
  for (int i = 0; i < 20; ++i) host.SelectImage(i % 2, false);
  // Has to come before the results are read and before host, which the tasks hold by reference,
  // goes out of scope.
  reads.waitForFinished();
  for (int result : results) EXPECT_EQ(result, 0);
  EXPECT_EQ(host.ReadCount(InMemoryHostAdapter::kScaledRead), 64);
}

TEST(InMemoryHostAdapterTest, PyramidReadsComeFromALevelOnceBuilt) {
  EnsureApplication();
  InMemoryHostAdapter host;
  host.AddImage(*MakePicture<unsigned char>(512, 384, 3));
  Image<unsigned char> small(PixelFormat::RGB(), Rect(0, 0, 64, 48));
  // Before the pyramid is built the read still succeeds, but no level serves it.
  ASSERT_EQ(host.ReadPyramidPixels(small, {64, 48}, true), KWResult::kDone);
  EXPECT_EQ(host.PyramidLevelReads(), 0);

  int done = 0;
  // Connected before the build starts, so the signal cannot be missed.
  QObject::connect(&host, &IHostAdapter::ImagePyramidDone, [&done] { ++done; });
  ASSERT_EQ(host.BuildPyramid(), KWResult::kDone);
  ASSERT_TRUE(WaitUntil([&] { return done == 1; }));
  EXPECT_TRUE(host.PyramidComplete());
  ASSERT_EQ(host.ReadPyramidPixels(small, {64, 48}, true), KWResult::kDone);
  EXPECT_EQ(host.PyramidLevelReads(), 1);
  // With false as the last argument the read succeeds without a level: the level count stays at 1
  // while the pyramid read count goes to 3.
  ASSERT_EQ(host.ReadPyramidPixels(small, {64, 48}, false), KWResult::kDone);
  EXPECT_EQ(host.PyramidLevelReads(), 1);
  EXPECT_EQ(host.ReadCount(InMemoryHostAdapter::kPyramidRead), 3);
}

}  // namespace
