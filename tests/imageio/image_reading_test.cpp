#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "image_fixtures.h"
#include "imageio/image_io.h"

namespace {

const QString kUnsupportedFormat = "Unsupported image format.";
const QString kBusy = "Error reading image. Another process may be working on the image.";
const QString kCorrupt = "The image may be corrupt.";
const QString kChannels = "Only 3 channel RGB images are supported.";
const QString kBitDepth = "Unsupported bit depth.";

QString LoadError(ImageIO& io, const QString& path) {
  try {
    io.Load(path);
  } catch (const ImageIOException& e) {
    return e.message;
  }
  return QString();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class ImageReadingTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(ImageReadingTest, SuffixDecidesBeforeTheFileIsOpened) {
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("photo.JPG"), 32, 24));
  // The same JPEG bytes behind names the reader must refuse unopened.
  ASSERT_TRUE(QFile::copy(Path("photo.JPG"), Path("photo.png")));
  ASSERT_TRUE(QFile::copy(Path("photo.JPG"), Path("photo")));
  ImageIO io;
  EXPECT_EQ(LoadError(io, Path("photo.JPG")), QString());
  EXPECT_EQ(io.fileName, "photo.JPG");
  EXPECT_EQ(io.image->rect.Width(), 32);
  EXPECT_EQ(io.tiffCompression, 0);
  struct Case {
    const char* name;
  } cases[] = {{"photo.png"}, {"photo"}, {"x.png"}};
  for (const Case& c : cases) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(LoadError(io, Path(c.name)), kUnsupportedFormat) << c.name;
    EXPECT_LT(timer.elapsed(), 1000) << c.name << " must not be retried";
  }
}

TEST_F(ImageReadingTest, FramesTheProgramCannotTake) {
  const int w = 8, h = 6;
  ASSERT_TRUE(WriteJpegFixture(Path("gray.jpg"), w, h, 1, std::vector<unsigned char>(w * h, 90)));
  ASSERT_TRUE(
      WriteJpegFixture(Path("cmyk.jpg"), w, h, 4, std::vector<unsigned char>(w * h * 4, 90)));
  TiffFixture cmyk;
  cmyk.samples = 4;
  cmyk.photometric = PHOTOMETRIC_SEPARATED;
  ASSERT_TRUE(WriteTiffFixture(Path("cmyk.tif"), cmyk, PatternSamples(cmyk)));
  TiffFixture cmyk16 = cmyk;
  cmyk16.bits = 16;
  ASSERT_TRUE(WriteTiffFixture(Path("cmyk16.tif"), cmyk16, PatternSamples(cmyk16)));
  TiffFixture floats;
  floats.bits = 32;
  floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
  ASSERT_TRUE(WriteTiffFixture(Path("float.tif"), floats, PatternSamples(TiffFixture())));
  TiffFixture gray;
  gray.samples = 1;
  gray.photometric = PHOTOMETRIC_MINISBLACK;
  ASSERT_TRUE(WriteTiffFixture(Path("gray.tif"), gray, PatternSamples(gray)));

  // A compression this libtiff was built without (JPEG 2000) patched into
  // an uncompressed file's tag 259.
  TiffFixture plain;
  ASSERT_TRUE(WriteTiffFixture(Path("jp2k.tif"), plain, PatternSamples(plain)));
  QByteArray bytes = FileBytes(Path("jp2k.tif"));
  const QByteArray uncompressed("\x03\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10);
  const int at = bytes.indexOf(uncompressed);
  ASSERT_GT(at, 0);
  bytes[at + 8] = char(0x98);
  bytes[at + 9] = char(0x87);
  QFile patched(Path("jp2k.tif"));
  ASSERT_TRUE(patched.open(QIODevice::WriteOnly));
  patched.write(bytes);
  patched.close();
  ASSERT_FALSE(TIFFIsCODECConfigured(34712));

  struct Case {
    const char* name;
    QString message;
  } cases[] = {
      {"jp2k.tif",
       "Image Compression not supported on this version of Windows. Please update WIC library"},
      {"gray.jpg", kChannels},
      {"cmyk.jpg", kChannels},
      {"cmyk.tif", kChannels},
      {"cmyk16.tif", kChannels},
      {"gray.tif", kChannels},
      {"float.tif", kBitDepth},
  };
  ImageIO io;
  for (const Case& c : cases) EXPECT_EQ(LoadError(io, Path(c.name)), c.message) << c.name;
}

struct Layout {
  int bits, samples;
  bool tiled, planar;
  int compression;
};

TEST_F(ImageReadingTest, EveryTiffLayoutLoadsExactly) {
  std::vector<Layout> layouts;
  for (int bits : {8, 16})
    for (int samples : {3, 4})
      for (bool tiled : {false, true})
        for (bool planar : {false, true})
          for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE})
            layouts.push_back({bits, samples, tiled, planar, compression});
  ImageIO io;
  for (const Layout& l : layouts) {
    TiffFixture f;
    f.width = 37;  // tiles of 16 leave partial tiles on both edges
    f.height = 21;
    f.bits = l.bits;
    f.samples = l.samples;
    f.tiled = l.tiled;
    f.planar = l.planar;
    f.compression = l.compression;
    const std::vector<uint32_t> samples = PatternSamples(f);
    const QString path = Path("layout.tif");
    QFile::remove(path);
    ASSERT_TRUE(WriteTiffFixture(path, f, samples));
    const std::string what = "bits " + std::to_string(l.bits) + " samples " +
                             std::to_string(l.samples) + (l.tiled ? " tiled" : " stripped") +
                             (l.planar ? " planar" : " contiguous") + " compression " +
                             std::to_string(l.compression);
    ASSERT_EQ(LoadError(io, path), QString()) << what;
    ASSERT_EQ(io.image->rect, Rect(0, 0, f.width, f.height)) << what;
    ASSERT_EQ(io.image->channels, l.samples) << what;
    ASSERT_EQ(io.image->bytesPerSample, l.bits / 8) << what;
    EXPECT_EQ(io.tiffCompression, l.compression) << what;
    EXPECT_EQ(io.pixelFormat.planar, l.planar) << what;
    int mismatches = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        for (int c = 0; c < l.samples; ++c) {
          uint32_t expected = samples[(size_t(y) * f.width + x) * l.samples + c];
          if (l.bits == 16) expected = (expected * 32768 + 32768) / 65535;
          mismatches += SampleAt(*io.image, x, y, c) != expected;
        }
    EXPECT_EQ(mismatches, 0) << what;
  }
}

TEST_F(ImageReadingTest, SixteenBitSamplesMapOntoTheProgramScale) {
  struct Case {
    uint32_t file, program;
  } cases[] = {{0, 0}, {1, 1}, {32767, 16384}, {65534, 32768}, {65535, 32768}};
  TiffFixture f;
  f.bits = 16;
  f.width = 5;
  f.height = 1;
  std::vector<uint32_t> samples;
  for (const Case& c : cases) samples.insert(samples.end(), {c.file, c.file, c.file});
  ASSERT_TRUE(WriteTiffFixture(Path("deep.tif"), f, samples));
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("deep.tif")), QString());
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(SampleAt(*io.image, i, 0, 1), cases[i].program) << cases[i].file;
}

TEST_F(ImageReadingTest, AssociatedAlphaIsMadeStraight) {
  TiffFixture f;
  f.width = 3;
  f.height = 1;
  f.samples = 4;
  f.associatedAlpha = true;
  // Premultiplied (100, 50, 0) at alpha 128, white at 255, anything at 0.
  ASSERT_TRUE(
      WriteTiffFixture(Path("assoc.tif"), f, {50, 25, 0, 128, 255, 255, 255, 255, 0, 0, 0, 0}));
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("assoc.tif")), QString());
  EXPECT_EQ(io.pixelFormat.alpha, FileAlphaKind::Associated);
  const uint32_t expected[3][4] = {{100, 50, 0, 128}, {255, 255, 255, 255}, {0, 0, 0, 0}};
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(SampleAt(*io.image, x, 0, c), expected[x][c]) << x << c;
}

TEST_F(ImageReadingTest, DamagedPixelDataMayBeCorrupt) {
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("good.jpg"), 64, 48));
  TiffFixture f;
  f.width = 64;
  f.height = 48;
  f.compression = COMPRESSION_LZW;
  ASSERT_TRUE(WriteTiffFixture(Path("good.tif"), f, PatternSamples(f)));
  const QByteArray jpeg = FileBytes(Path("good.jpg"));
  const QByteArray tiff = FileBytes(Path("good.tif"));
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  // The header stays intact; the entropy-coded data ends early.
  write("short.jpg", jpeg.left(jpeg.size() * 2 / 3));
  // LZW strips come right after the 8-byte TIFF header.
  QByteArray scrambled = tiff;
  for (int i = 8; i < 400; ++i) scrambled[i] = char(0xFF);
  write("scrambled.tif", scrambled);
  ImageIO io;
  for (const char* name : {"short.jpg", "scrambled.tif"})
    EXPECT_EQ(LoadError(io, Path(name)), kCorrupt) << name;
}

TEST_F(ImageReadingTest, UnreadableFileIsRetriedAsleepForTwoSeconds) {
  QFile garbage(Path("garbage.jpg"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write(QByteArray(1000, 'x'));
  garbage.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tif"));
  ImageIO io;
  const struct {
    const char* name;
    QString message;
  } cases[] = {
      {"garbage.jpg", kBusy},
      {"missing.tif", "There is no such file."},
      {"folder.tif", "It is not a file."},
  };
  for (const auto& [name, message] : cases) {
    QElapsedTimer wall;
    const double cpuBefore = CpuSeconds();
    wall.start();
    EXPECT_EQ(LoadError(io, Path(name)), message) << name;
    const double seconds = wall.elapsed() / 1000.0;
    EXPECT_GE(seconds, 1.9) << name;
    EXPECT_LT(seconds, 4.0) << name;
    EXPECT_LT(CpuSeconds() - cpuBefore, seconds / 4) << name;
  }
}

TEST_F(ImageReadingTest, EveryLoadReplacesTheProfile) {
  TiffFixture withProfile;
  withProfile.profile.assign(200, 7);  // only carried, never interpreted here
  ASSERT_TRUE(WriteTiffFixture(Path("profile.tif"), withProfile, PatternSamples(withProfile)));
  TiffFixture plain;
  ASSERT_TRUE(WriteTiffFixture(Path("plain.tif"), plain, PatternSamples(plain)));
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("profile.tif")), QString());
  ASSERT_EQ(io.iccProfileSize, 200u);
  EXPECT_EQ(io.iccProfile[199], 7);
  ASSERT_EQ(LoadError(io, Path("plain.tif")), QString());
  EXPECT_EQ(io.iccProfileSize, 0u);
  EXPECT_EQ(io.iccProfile, nullptr);
}

TEST_F(ImageReadingTest, EveryLoadReplacesTheXmp) {
  TiffFixture f;
  ASSERT_TRUE(WriteTiffFixture(Path("tagged.tif"), f, PatternSamples(f)));
  ASSERT_TRUE(WriteTiffFixture(Path("bare.tif"), f, PatternSamples(f)));
  bool ok = false;
  RunExiftool({"-q", "-overwrite_original", "-XMP-dc:Title=Harbour at dawn", Path("tagged.tif")},
              &ok);
  ASSERT_TRUE(ok);
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("tagged.tif")), QString());
  EXPECT_NE(io.metadata.Serialized().find("Harbour at dawn"), std::string::npos);
  ASSERT_EQ(LoadError(io, Path("bare.tif")), QString());
  EXPECT_EQ(io.metadata.Serialized().find("Harbour at dawn"), std::string::npos);
  EXPECT_EQ(io.orientation, 1);
}

TEST_F(ImageReadingTest, DeclaredSizesBeyondTheLimitAreRefusedBeforeAllocating) {
  // A valid small TIFF whose header then claims 60000 x 60000 pixels.
  TiffFixture f;
  ASSERT_TRUE(WriteTiffFixture(Path("huge.tif"), f, PatternSamples(f)));
  TIFF* tif = TIFFOpen(QFile::encodeName(Path("huge.tif")).constData(), "r+");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(60000));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(60000));
  TIFFRewriteDirectory(tif);
  TIFFClose(tif);
  ImageIO io;
  bool refused = false;
  try {
    io.Load(Path("huge.tif"));
  } catch (const std::bad_alloc&) {
    refused = true;
  } catch (const ImageIOException&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
}

}  // namespace
