/*
 * Checks what ImageIO::Load accepts, what it refuses and with which message, and that accepted
 * pixels arrive exactly. Most tests write files into a temporary folder with the fixture helpers,
 * sometimes patch their bytes, load them through LoadError and compare the message or the samples
 * with PatternSamples. Many reuse one ImageIO for several files on purpose, so state left over
 * from an earlier load would show. The strip buffer limit and the open-failure hook are settings
 * outside the ImageIO object, so a test that changes them must put them back before it ends. The
 * last test calls the size check directly, with no file.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <tiffio.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "image_fixtures.h"
#include "imageio/frame_decoder.h"
#include "imageio/image_file_check.h"
#include "imageio/image_io.h"
#include "imageio/tiff_codec.h"

namespace {

// These are compared as whole texts, so a new wording in the reader needs the same change here.
const QString kUnsupportedFormat = "Unsupported image format.";
const QString kCorrupt = "The image may be corrupt.";
const QString kChannels = "Only 3 channel RGB images are supported.";
const QString kBitDepth = "Unsupported bit depth.";
const QString kMultiPage = "multi-page TIFF files are not supported";

// A null text means the load succeeded. Only ImageIOException is caught; a std::bad_alloc passes
// through and fails the test, which is why the test with a huge declared size calls Load itself.
QString LoadError(ImageIO& io, const QString& path) {
  try {
    io.Load(path);
  } catch (const ImageIOException& e) {
    return e.message;
  }
  return QString();
}

// Each test gets a fresh folder, removed with its contents when the test object goes, so file
// names may repeat between tests.
class ImageReadingTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(ImageReadingTest, SuffixDecidesBeforeTheFileIsOpened) {
  // The upper-case suffix is deliberate: it must be accepted like the lower-case one.
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("photo.JPG"), 32, 24));
  // The same JPEG bytes behind names the reader must refuse unopened.
  ASSERT_TRUE(QFile::copy(Path("photo.JPG"), Path("photo.png")));
  ASSERT_TRUE(QFile::copy(Path("photo.JPG"), Path("photo")));
  ImageIO io;
  EXPECT_EQ(LoadError(io, Path("photo.JPG")), QString());
  EXPECT_EQ(io.fileName, "photo.JPG");
  EXPECT_EQ(io.image->rect.Width(), 32);
  // A JPEG has no TIFF compression, which is reported as 0.
  EXPECT_EQ(io.tiffCompression, 0);
  // The file x.png is never created. It must get the same message as the others, which shows that
  // the suffix is judged before the file is looked for.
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

// Each file here is well formed but holds a kind of frame that Load refuses. The cases tie each
// one to its message, so they also fix which reason wins when several apply.
TEST_F(ImageReadingTest, FramesTheProgramCannotTake) {
  const int w = 8, h = 6;
  ASSERT_TRUE(WriteJpegFixture(Path("gray.jpg"), w, h, 1, std::vector<unsigned char>(w * h, 90)));
  ASSERT_TRUE(
      WriteJpegFixture(Path("cmyk.jpg"), w, h, 4, std::vector<unsigned char>(w * h * 4, 90)));
  TiffFixture cmyk;
  // Four samples are what an RGBA file has too, so only the photometric tag tells the reader that
  // this is CMYK.
  cmyk.samples = 4;
  cmyk.photometric = PHOTOMETRIC_SEPARATED;
  ASSERT_TRUE(WriteTiffFixture(Path("cmyk.tif"), cmyk, PatternSamples(cmyk)));
  TiffFixture cmyk16 = cmyk;
  cmyk16.bits = 16;
  ASSERT_TRUE(WriteTiffFixture(Path("cmyk16.tif"), cmyk16, PatternSamples(cmyk16)));
  TiffFixture floats;
  floats.bits = 32;
  floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
  // The default fixture has the same 8 x 6 x 3 samples, and the writer scales them to floats of
  // 0..1. The file must be refused for its depth, as its channels are acceptable.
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
  // A miss gives -1, and the directory can never start at 0 because the TIFF header is there. This
  // stops the patch from landing on unrelated bytes.
  ASSERT_GT(at, 0);
  // Low byte first, 0x98 and 0x87 make 0x8798 = 34712, the compression code checked below.
  bytes[at + 8] = char(0x98);
  bytes[at + 9] = char(0x87);
  QFile patched(Path("jp2k.tif"));
  ASSERT_TRUE(patched.open(QIODevice::WriteOnly));
  patched.write(bytes);
  patched.close();
  // The expected message depends on libtiff lacking this codec, so a build that has it stops here
  // and not at a puzzling mismatch.
  ASSERT_FALSE(TIFFIsCODECConfigured(34712));

  struct Case {
    const char* name;
    QString message;
  };
  std::vector<Case> cases = {
      {"jp2k.tif",
       "Image Compression not supported on this version of Windows. Please update WIC library"},
      {"gray.jpg", kChannels},
      {"cmyk.jpg", kChannels},
      {"cmyk.tif", kChannels},
      {"cmyk16.tif", kChannels},
      {"gray.tif", kChannels},
      {"float.tif", kBitDepth},
  };
  // JPEG in TIFF, YCbCr as cameras write it and RGB: the compression is
  // named, not the channels. Only where libtiff can write it.
  if (TIFFIsCODECConfigured(COMPRESSION_JPEG)) {
    TiffFixture jpeg;
    // JPEG codes rows in blocks of 8, or 16 where chroma is halved, so one strip of 16 rows holds
    // whole blocks in both files.
    jpeg.width = jpeg.height = jpeg.rowsPerStrip = 16;
    jpeg.compression = COMPRESSION_JPEG;
    ASSERT_TRUE(WriteTiffFixture(Path("jpeg-rgb.tif"), jpeg, PatternSamples(jpeg)));
    jpeg.photometric = PHOTOMETRIC_YCBCR;
    ASSERT_TRUE(WriteTiffFixture(Path("jpeg-ycbcr.tif"), jpeg, PatternSamples(jpeg)));
    for (const char* name : {"jpeg-rgb.tif", "jpeg-ycbcr.tif"})
      cases.push_back({name, "JPEG compression in TIFF files is not supported."});
  }
  ImageIO io;
  // One reader goes through all the files, so a refused load must not affect the next one.
  for (const Case& c : cases) EXPECT_EQ(LoadError(io, Path(c.name)), c.message) << c.name;
}

struct Layout {
  int bits, samples;
  bool tiled, planar;
  int compression;
  int rowsPerStrip;  // 21: the whole image in one strip
  bool rowByRow;     // strips read as a large one is, a row at a time
};

// Lowers the strip buffer limit for the scope.
struct StripBufferLimit {
  // The destructor's 0 puts the normal limit back, also when a failed ASSERT leaves the loop body
  // early. Without it, later tests would go on reading row by row.
  explicit StripBufferLimit(int64_t bytes) { SetTiffStripBufferLimit(bytes); }
  ~StripBufferLimit() { SetTiffStripBufferLimit(0); }
};

// Writes each layout, loads it and compares every sample. Rows, tiles and planes are stored in a
// different order in each layout, yet all must come out as the same interleaved picture.
TEST_F(ImageReadingTest, EveryTiffLayoutLoadsExactly) {
  std::vector<Layout> layouts;
  for (int bits : {8, 16})
    for (int samples : {3, 4})
      for (bool planar : {false, true})
        for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                                COMPRESSION_PACKBITS}) {
          // Each of the 32 combinations adds one tiled layout and four stripped ones, 160 in all.
          // The strip fields mean nothing for a tiled file, so it gets fixed values.
          layouts.push_back({bits, samples, true, planar, compression, 3, false});
          for (int rowsPerStrip : {3, 21})
            for (bool rowByRow : {false, true})
              layouts.push_back(
                  {bits, samples, false, planar, compression, rowsPerStrip, rowByRow});
        }
  ImageIO io;
  for (const Layout& l : layouts) {
    TiffFixture f;
    f.width = 37;  // tiles of 16 leave partial tiles on both edges
    // 21 rows make seven strips of 3 or a single strip, and in tiles one full row of 16 and a
    // partial one of 5.
    f.height = 21;
    f.bits = l.bits;
    f.samples = l.samples;
    f.tiled = l.tiled;
    f.planar = l.planar;
    f.compression = l.compression;
    f.rowsPerStrip = l.rowsPerStrip;
    const std::vector<uint32_t> samples = PatternSamples(f);
    const QString path = Path("layout.tif");
    QFile::remove(path);
    ASSERT_TRUE(WriteTiffFixture(path, f, samples));
    // All layouts share one file name, so this text is what identifies a failing one.
    const std::string what =
        "bits " + std::to_string(l.bits) + " samples " + std::to_string(l.samples) +
        (l.tiled ? " tiled" : " stripped by " + std::to_string(l.rowsPerStrip)) +
        (l.rowByRow ? " read row by row" : "") + (l.planar ? " planar" : " contiguous") +
        " compression " + std::to_string(l.compression);
    // No strip fits into 1 byte, which forces the row-by-row path even for these small files. 0
    // keeps the normal limit.
    const StripBufferLimit limit(l.rowByRow ? 1 : 0);
    ASSERT_EQ(LoadError(io, path), QString()) << what;
    ASSERT_EQ(io.image->rect, Rect(0, 0, f.width, f.height)) << what;
    ASSERT_EQ(io.image->channels, l.samples) << what;
    ASSERT_EQ(io.image->bytesPerSample, l.bits / 8) << what;
    EXPECT_EQ(io.tiffCompression, l.compression) << what;
    EXPECT_EQ(io.pixelFormat.planar, l.planar) << what;
    // Mismatches are counted so that a broken layout gives one failure and not one for each of its
    // samples.
    int mismatches = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        for (int c = 0; c < l.samples; ++c) {
          uint32_t expected = samples[(size_t(y) * f.width + x) * l.samples + c];
          // Deep samples are scaled from 0..65535 to 0..32768 on loading. The largest product,
          // 65535 * 32768 + 32768, is 2147483648 and still fits 32 unsigned bits. 8-bit samples
          // must come through unchanged.
          if (l.bits == 16) expected = (expected * 32768 + 32768) / 65535;
          mismatches += SampleAt(*io.image, x, y, c) != expected;
        }
    EXPECT_EQ(mismatches, 0) << what;
  }
}

TEST_F(ImageReadingTest, SixteenBitSamplesMapOntoTheProgramScale) {
  // These are the ends, the middle and the values next to the ends, where rounding decides. 1
  // gives 65536 / 65535, so 1 and not 0. 32767 gives 1073741824 / 65535, so 16384. 65534 gives
  // 2147450880 / 65535, exactly 32768, the same as 65535.
  struct Case {
    uint32_t file, program;
  } cases[] = {{0, 0}, {1, 1}, {32767, 16384}, {65534, 32768}, {65535, 32768}};
  TiffFixture f;
  f.bits = 16;
  f.width = 5;
  f.height = 1;
  std::vector<uint32_t> samples;
  // All three channels of a pixel hold the same value, so reading channel 1 alone is enough below.
  for (const Case& c : cases) samples.insert(samples.end(), {c.file, c.file, c.file});
  ASSERT_TRUE(WriteTiffFixture(Path("deep.tif"), f, samples));
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("deep.tif")), QString());
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(SampleAt(*io.image, i, 0, 1), cases[i].program) << cases[i].file;
}

// The loader's conversion against the rounding it stands for, at every
// 16-bit value.
TEST_F(ImageReadingTest, EverySixteenBitValueMapsWithRoundingHalvesUp) {
  TiffFixture f;
  f.bits = 16;
  // 16384 pixels of 4 channels hold each of the 65536 values once: value v sits at pixel v / 4,
  // channel v % 4, so 65535 is the alpha of the last pixel. The alpha must stay straight, as it is
  // by default, or the colours would be divided by it on loading.
  f.width = 65536 / 4;
  f.height = 1;
  f.samples = 4;
  std::vector<uint32_t> samples(65536);
  for (uint32_t v = 0; v < 65536; ++v) samples[v] = v;
  ASSERT_TRUE(WriteTiffFixture(Path("every.tif"), f, samples));
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("every.tif")), QString());
  int mismatches = 0;
  // The added 32768 is half the divisor, rounded up. A loader using another rounding, or a
  // shortcut by shifting, has to agree with this at every value.
  for (uint32_t v = 0; v < 65536; ++v)
    mismatches += SampleAt(*io.image, int(v / 4), 0, int(v % 4)) != (v * 32768 + 32768) / 65535;
  EXPECT_EQ(mismatches, 0);
}

// Straight colour is the stored colour times 255 / alpha, rounded: 50 * 255 / 128 = 99.6 gives
// 100, and 25 * 255 / 128 = 49.8 gives 50. At alpha 255 nothing changes, and at alpha 0, where
// there is nothing to divide by, the zeros stay zeros.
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
  // The reader still reports what the file held, although the loaded samples are already straight.
  EXPECT_EQ(io.pixelFormat.alpha, FileAlphaKind::Associated);
  const uint32_t expected[3][4] = {{100, 50, 0, 128}, {255, 255, 255, 255}, {0, 0, 0, 0}};
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(SampleAt(*io.image, x, 0, c), expected[x][c]) << x << c;
}

// Both files have a readable header, so they open normally and the damage only shows while pixels
// are decoded. That is the case for the general message about a corrupt image, not for one of the
// specific ones about headers.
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
    // The file closes when the lambda returns, so all bytes are written before Load runs.
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  // The header stays intact; the entropy-coded data ends early.
  write("short.jpg", jpeg.left(jpeg.size() * 2 / 3));
  // LZW strips come right after the 8-byte TIFF header.
  QByteArray scrambled = tiff;
  // Only bytes 8 to 399 change. The header before them and the directory, which libtiff puts after
  // the strips, stay readable.
  for (int i = 8; i < 400; ++i) scrambled[i] = char(0xFF);
  write("scrambled.tif", scrambled);
  ImageIO io;
  for (const char* name : {"short.jpg", "scrambled.tif"})
    EXPECT_EQ(LoadError(io, Path(name)), kCorrupt) << name;
}

// Files that no second try would mend are refused at once, each with what
// is wrong; a failed open is looked at again only while the file changes.
TEST_F(ImageReadingTest, BadFilesSayWhatIsWrongWithoutRetrying) {
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("good.jpg"), 16, 12));
  TiffFixture f;
  ASSERT_TRUE(WriteTiffFixture(Path("good.tif"), f, PatternSamples(f)));
  const QByteArray jpeg = FileBytes(Path("good.jpg"));
  const QByteArray tiff = FileBytes(Path("good.tif"));
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  };
  // The SOF0 segment's width (bytes 7..8 after its marker).
  QByteArray zeroWidthJpeg = jpeg;
  const int sof = zeroWidthJpeg.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  // Counted from the first marker byte there are 2 bytes of marker, 2 of length, 1 of precision
  // and 2 of height, so the width is at 7 and 8.
  zeroWidthJpeg[sof + 7] = 0;
  zeroWidthJpeg[sof + 8] = 0;
  TiffFixture zeroWidth;
  // A width of 1 is stored as a single nonzero byte, so clearing that one byte makes it 0.
  zeroWidth.width = 1;
  ASSERT_TRUE(WriteTiffFixture(Path("narrow.tif"), zeroWidth, PatternSamples(zeroWidth)));
  QByteArray zeroWidthTiff = FileBytes(Path("narrow.tif"));
  // Tag 256 as a SHORT or LONG of value 1, in the little-endian directory.
  int widthAt = zeroWidthTiff.indexOf(QByteArray("\x00\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10));
  // The field may be stored with either type, and the two patterns differ only in the type byte.
  // The value starts at offset 8 in both.
  if (widthAt < 0)
    widthAt = zeroWidthTiff.indexOf(QByteArray("\x00\x01\x04\x00\x01\x00\x00\x00\x01\x00", 10));
  ASSERT_GT(widthAt, 0);
  zeroWidthTiff[widthAt + 8] = 0;
  // A PNG signature and the start of its first chunk are enough to be recognised, since the file
  // is never decoded.
  const QByteArray png("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR", 16);
  ASSERT_TRUE(write("empty.jpg", QByteArray()));
  ASSERT_TRUE(write("empty.tif", QByteArray()));
  ASSERT_TRUE(write("two-bytes.jpg", jpeg.left(2)));
  // 20 bytes hold the start marker and the 18-byte JFIF segment. The cut comes before the frame
  // header with the image size.
  ASSERT_TRUE(write("header-cut.jpg", jpeg.left(20)));
  // Only the header is left, and its directory offset points past the end of the file.
  ASSERT_TRUE(write("header-cut.tif", tiff.left(8)));
  ASSERT_TRUE(write("png.jpg", png));
  ASSERT_TRUE(write("png.tif", png));
  ASSERT_TRUE(write("jpeg.tif", jpeg));
  ASSERT_TRUE(write("garbage.jpg", QByteArray(1000, 'x')));
  ASSERT_TRUE(write("zero-width.jpg", zeroWidthJpeg));
  ASSERT_TRUE(write("zero-width.tif", zeroWidthTiff));
  // The folder's suffix is a valid one, so it gets past the suffix check and must be refused for
  // being a folder.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tif"));

  const QString kTruncated = "The file is truncated or damaged: its image header cannot be read.";
  const QString kNoPixels = "The image has no pixels: its width or height is 0.";
  // The file missing.tif is never written. Names ending in .tif with other contents show that the
  // message comes from the bytes, while the suffix only decides whether the file is looked at.
  const struct {
    const char* name;
    QString message;
  } cases[] = {
      {"empty.jpg", "The file is empty."},
      {"empty.tif", "The file is empty."},
      {"two-bytes.jpg", kTruncated},
      {"header-cut.jpg", kTruncated},
      {"header-cut.tif", kTruncated},
      {"png.jpg", "It is a PNG file, not a JPEG or TIFF file."},
      {"png.tif", "It is a PNG file, not a JPEG or TIFF file."},
      {"jpeg.tif", "It is a JPEG file, not a TIFF file."},
      {"garbage.jpg", "It is not a JPEG or TIFF file."},
      {"zero-width.jpg", kNoPixels},
      {"zero-width.tif", kNoPixels},
      {"missing.tif", "There is no such file."},
      {"folder.tif", "It is a folder, not an image file."},
  };
  int failedOpens = 0;
  // The hook refers to a local counter, so it must be removed before this test returns. The loop
  // uses only EXPECT for that reason: an ASSERT would return early and leave the hook pointing at
  // a dead variable.
  SetOpenFailureHookForTesting([&] { ++failedOpens; });
  ImageIO io;
  for (const auto& [name, message] : cases) {
    // The count starts again for each file, so a case cannot hide behind the one before it.
    failedOpens = 0;
    EXPECT_EQ(LoadError(io, Path(name)), message) << name;
    // At most the one open that found the header unreadable, never a retry.
    EXPECT_LE(failedOpens, 1) << name;
  }
  SetOpenFailureHookForTesting(nullptr);
}

TEST_F(ImageReadingTest, AFileStillBeingWrittenIsTriedAgainUntilComplete) {
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("whole.jpg"), 16, 12));
  const QByteArray jpeg = FileBytes(Path("whole.jpg"));
  QFile growing(Path("growing.jpg"));
  ASSERT_TRUE(growing.open(QIODevice::WriteOnly));
  // These 20 bytes end before the frame header, so the first open is bound to fail. The flush
  // makes them visible to the reader.
  growing.write(jpeg.left(20));
  growing.flush();
  // The hook stands in for the program writing it: a few more bytes after
  // each failed open, the rest on the third.
  int failedOpens = 0;
  // The file grows from 20 to 30 bytes after the first failure, to 40 after the second, and to its
  // full size after the third, so the fourth open succeeds. Because the growth happens inside the
  // hook, the test needs no thread and no timing.
  SetOpenFailureHookForTesting([&] {
    ++failedOpens;
    // The write position equals the number of bytes written so far, which is where the next piece
    // of the JPEG starts.
    const int at = int(growing.pos());
    growing.write(failedOpens < 3 ? jpeg.mid(at, 10) : jpeg.mid(at));
    growing.flush();
  });
  ImageIO io;
  EXPECT_EQ(LoadError(io, Path("growing.jpg")), QString());
  SetOpenFailureHookForTesting(nullptr);
  // Fewer failures would mean that the file was not read early enough, and more that the complete
  // file was refused.
  EXPECT_EQ(failedOpens, 3);
  ASSERT_TRUE(io.image);
  EXPECT_EQ(io.image->rect.Width(), 16);
}

TEST_F(ImageReadingTest, PipesSocketsAndDevicesAreRefusedUnopened) {
  const QByteArray fifo = QFile::encodeName(Path("pipe.jpg"));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  // The helper also gives -1 when the folder's path is too long for a socket address, so this can
  // fail because of where temporary files live.
  const int listener = BindUnixSocket(Path("socket.tif"));
  ASSERT_GE(listener, 0);
  // The link has an accepted suffix and leads to a device, so the check must look at the link's
  // target and not at the link.
  ASSERT_TRUE(QFile::link("/dev/null", Path("device.jpg")));
  const struct {
    const char* name;
    QString message;
  } cases[] = {
      // Opening the pipe for reading would wait for a writer forever.
      {"pipe.jpg", "It is a named pipe, not an image file."},
      {"socket.tif", "It is a socket, not an image file."},
      {"device.jpg", "It is a device, not an image file."},
  };
  ImageIO io;
  for (const auto& [name, message] : cases) EXPECT_EQ(LoadError(io, Path(name)), message) << name;
  ::close(listener);
}

// The order is the point: the file with a profile is loaded first, then one without, by the same
// reader. A profile left over from the first load would describe the wrong colours for the second
// image.
TEST_F(ImageReadingTest, EveryLoadReplacesTheProfile) {
  TiffFixture withProfile;
  withProfile.profile.assign(200, 7);  // only carried, never interpreted here
  ASSERT_TRUE(WriteTiffFixture(Path("profile.tif"), withProfile, PatternSamples(withProfile)));
  TiffFixture plain;
  ASSERT_TRUE(WriteTiffFixture(Path("plain.tif"), plain, PatternSamples(plain)));
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("profile.tif")), QString());
  ASSERT_EQ(io.iccProfileSize, 200u);
  // The last of the 200 bytes shows that the whole profile was carried over, not just its size.
  EXPECT_EQ(io.iccProfile[199], 7);
  ASSERT_EQ(LoadError(io, Path("plain.tif")), QString());
  EXPECT_EQ(io.iccProfileSize, 0u);
  EXPECT_EQ(io.iccProfile, nullptr);
}

// Both files start out identical and only one gets a title. Loading the tagged one first shows
// whether the second load clears the old metadata.
TEST_F(ImageReadingTest, EveryLoadReplacesTheXmp) {
  TiffFixture f;
  ASSERT_TRUE(WriteTiffFixture(Path("tagged.tif"), f, PatternSamples(f)));
  ASSERT_TRUE(WriteTiffFixture(Path("bare.tif"), f, PatternSamples(f)));
  bool ok = false;
  // With -overwrite_original the file is replaced with no backup copy beside it.
  RunExiftool({"-q", "-overwrite_original", "-XMP-dc:Title=Harbour at dawn", Path("tagged.tif")},
              &ok);
  ASSERT_TRUE(ok);
  ImageIO io;
  ASSERT_EQ(LoadError(io, Path("tagged.tif")), QString());
  EXPECT_NE(io.metadata.Serialized().find("Harbour at dawn"), std::string::npos);
  ASSERT_EQ(LoadError(io, Path("bare.tif")), QString());
  EXPECT_EQ(io.metadata.Serialized().find("Harbour at dawn"), std::string::npos);
  // Neither file sets an orientation, so the reader must report the normal one, 1.
  EXPECT_EQ(io.orientation, 1);
}

TEST_F(ImageReadingTest, DeclaredSizesBeyondTheLimitAreRefusedBeforeAllocating) {
  // A valid small TIFF whose header then claims 60000 x 60000 pixels.
  TiffFixture f;
  ASSERT_TRUE(WriteTiffFixture(Path("huge.tif"), f, PatternSamples(f)));
  // Opening with "r+" changes the tags in place. The strips still hold only 8 x 6 pixels, so
  // nothing but the declared size is large.
  TIFF* tif = TIFFOpen(QFile::encodeName(Path("huge.tif")).constData(), "r+");
  ASSERT_NE(tif, nullptr);
  // 60000 x 60000 is 3.6 billion pixels, or 10.8 GB as 8-bit RGB.
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(60000));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(60000));
  TIFFRewriteDirectory(tif);
  TIFFClose(tif);
  ImageIO io;
  bool refused = false;
  // Either exception counts as a refusal. LoadError would let the bad_alloc through, so Load is
  // called directly.
  try {
    io.Load(Path("huge.tif"));
  } catch (const std::bad_alloc&) {
    refused = true;
  } catch (const ImageIOException&) {
    refused = true;
  }
  EXPECT_TRUE(refused);
}

TEST_F(ImageReadingTest, OneStripLargerThanAReadBufferLoads) {
  // 288 MB of 16-bit RGB in one Deflate strip, over the 256 MiB one read may
  // allocate; a gradient keeps the file a few MB.
  const uint32_t w = 8000, h = 6000;
  const QString path = Path("one-strip.tif");
  // The same formula writes the file and checks it, so no second copy of the image is needed. Sums
  // wrap at 65536: x 7999, y 5999, c 2 gives 121989 and so 56453.
  auto sample = [](uint32_t x, uint32_t y, uint32_t c) {
    return uint16_t((x * 8 + y * 3 + c * 20000) & 0xFFFF);
  };
  {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    // The level and the predictor belong to the codec, so they follow the compression tag. Level 1
    // is the fastest one.
    TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
    // The predictor stores each sample's difference from the same channel one pixel to the left.
    // Here that is 8 nearly everywhere, which Deflate packs very well.
    TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    std::vector<uint16_t> row(size_t(w) * 3);
    bool written = true;
    for (uint32_t y = 0; y < h && written; ++y) {
      for (uint32_t x = 0; x < w; ++x)
        for (uint32_t c = 0; c < 3; ++c) row[x * 3 + c] = sample(x, y, c);
      written = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    ASSERT_TRUE(written);
    // The test only means something with a single strip, so this confirms that libtiff kept the
    // requested rows.
    ASSERT_EQ(TIFFNumberOfStrips(tif), 1u);
    TIFFClose(tif);
  }
  ImageIO io;
  ASSERT_EQ(LoadError(io, path), QString());
  ASSERT_EQ(io.image->rect, Rect(0, 0, int(w), int(h)));
  int64_t mismatches = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < 3; ++c)
        mismatches += SampleAt(*io.image, int(x), int(y), int(c)) !=
                      (uint32_t(sample(x, y, c)) * 32768 + 32768) / 65535;
  EXPECT_EQ(mismatches, 0);
}

// A second full page makes a file unacceptable, while a directory marked as a reduced-resolution
// image does not count as a page. The case with a page after the preview shows that the search
// must not stop at the preview.
TEST_F(ImageReadingTest, MultiPageTiffsAreRefusedAndPreviewsAreNot) {
  TiffFixture page;
  TiffFixture lzwPage = page;
  lzwPage.compression = COMPRESSION_LZW;
  TiffFixture preview = page;
  preview.width = 4;
  preview.height = 3;
  preview.subfileType = FILETYPE_REDUCEDIMAGE;
  const struct {
    const char* name;
    std::vector<TiffFixture> directories;
    QString message;
  } cases[] = {
      {"four-pages.tif", {page, page, page, page}, kMultiPage},
      {"four-lzw-pages.tif", {lzwPage, lzwPage, lzwPage, lzwPage}, kMultiPage},
      {"page-after-preview.tif", {page, preview, page}, kMultiPage},
      {"with-preview.tif", {page, preview}, QString()},
      {"one-page.tif", {page}, QString()},
  };
  ImageIO io;
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteTiffPagesFixture(Path(c.name), c.directories)) << c.name;
    // Loading must leave the file alone, refused or not, so its bytes are compared before and
    // after.
    const QByteArray before = FileBytes(Path(c.name));
    EXPECT_EQ(LoadError(io, Path(c.name)), c.message) << c.name;
    EXPECT_EQ(FileBytes(Path(c.name)), before) << c.name;
    // Accepted cases carry a null QString, which this test relies on. An empty but non-null text
    // would skip the pixel comparison.
    if (!c.message.isNull()) continue;
    // The first directory's pixels, not the preview's.
    ASSERT_EQ(io.image->rect, Rect(0, 0, page.width, page.height)) << c.name;
    const std::vector<uint32_t> samples = PatternSamples(page);
    int mismatches = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        for (int ch = 0; ch < 3; ++ch)
          mismatches +=
              SampleAt(*io.image, x, y, ch) != samples[(size_t(y) * page.width + x) * 3 + ch];
    EXPECT_EQ(mismatches, 0) << c.name;
  }
}

// Calls the check with made-up memory sizes, so the result does not depend on the machine that
// runs the tests.
TEST(DecodedSizeTest, TheLimitFollowsTheMemoryARenderNeeds) {
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  enum Outcome { kAccepted, kTooLargeForMemory, kAbsurd, kEmpty };
  // The 30000 x 30000 rows need 7.2 GB x 4 = 28.8 GB, about 26.8 GiB, which lies between 16 and 64
  // GiB. 50000 x 50000 is 2.5 billion pixels, above 2^31. The row of 600000000 pixels stays below
  // that count but takes 4.8 GB by itself. With both sides at the 32-bit maximum, the byte count
  // would not even fit 64 bits.
  const struct {
    int64_t width, height;
    int channels, bytesPerSample;
    uint64_t memory;
    Outcome outcome;
  } cases[] = {
      // 288 MB decoded, x4 for the render: 1.07 GiB.
      {8000, 6000, 3, 2, 2 * kGiB, kAccepted},
      {8000, 6000, 3, 2, 1 * kGiB, kTooLargeForMemory},
      // 7.2 GB decoded, over the old fixed 2 GiB, on a big machine.
      {30000, 30000, 4, 2, 64 * kGiB, kAccepted},
      {30000, 30000, 4, 2, 16 * kGiB, kTooLargeForMemory},
      // Unknown memory checks only the header bounds.
      {30000, 30000, 4, 2, 0, kAccepted},
      // Over 2^31 pixels, and sides no buffer can address, on any machine.
      {50000, 50000, 3, 1, 1024 * kGiB, kAbsurd},
      {int64_t(1) << 31, 1, 3, 1, 1024 * kGiB, kAbsurd},
      {1, int64_t(1) << 31, 3, 1, 1024 * kGiB, kAbsurd},
      {600000000, 1, 4, 2, 1024 * kGiB, kAbsurd},
      {4294967295, 4294967295, 4, 2, 0, kAbsurd},
      {0, 10, 3, 1, 0, kEmpty},
      {10, 0, 3, 1, 0, kEmpty},
  };
  for (const auto& c : cases) {
    Outcome outcome = kAccepted;
    QString message;
    try {
      CheckDecodedSize(c.width, c.height, c.channels, c.bytesPerSample, c.memory);
    } catch (const ImageIOException& e) {
      message = e.message;
      // Two refusals share one exception type, so the text tells them apart: a zero side gives the
      // corrupt-image message, and any other text is taken as a lack of memory, which is then
      // checked below.
      outcome = e.message == kCorrupt ? kEmpty : kTooLargeForMemory;
    } catch (const std::bad_alloc&) {
      // Sizes out of bounds on any machine come as bad_alloc, without a message about memory,
      // since more memory would not help.
      outcome = kAbsurd;
    }
    EXPECT_EQ(outcome, c.outcome) << c.width << " x " << c.height << " with " << c.memory;
    if (outcome == kTooLargeForMemory) {
      EXPECT_TRUE(message.startsWith("The image is too large for this computer's memory"))
          << message.toStdString();
    }
  }
  try {
    // 288000000 x 4 = 1152000000 bytes is 1.07 x 2^30, shown as 1.1. The message counts in units
    // of 2^30, so decimal gigabytes would print 1.2 and fail here.
    CheckDecodedSize(8000, 6000, 3, 2, kGiB);
  } catch (const ImageIOException& e) {
    EXPECT_EQ(e.message,
              "The image is too large for this computer's memory: painting it needs about 1.1 "
              "GB, the computer has 1.0 GB.");
  }
}

}  // namespace
