/*
 * Saves pictures built in memory through ImageIO, or hands them straight to the TIFF and JPEG
 * encoders, and checks what reaches the disk. Results are read back with a separate ImageIO where
 * pixels or resolution matter, and with libtiff, exiftool or a raw byte comparison where the
 * file's structure matters. The fixture tests work in a temporary directory of their own, so names
 * may repeat between tests. Helpers turn a failed save into a message and a pixel comparison into
 * a count, which keeps the expectations to one line.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "image/bit_depth.h"
#include "image/sample_picture.h"
#include "image_fixtures.h"
#include "imageio/image_io.h"
#include "imageio/jpeg_codec.h"
#include "imageio/tiff_codec.h"
#include "imageio/xmp_metadata.h"
#include "params/four_char_code.h"

namespace {

// An empty result means the save succeeded. Only ImageIOException is turned into text; another
// exception type passes through and fails the running test.
QString SaveError(ImageIO& io, const QString& source, const QString& target,
                  std::shared_ptr<KWImageBuffer> image, float quality = 0.8f,
                  const ParameterMap& params = ParameterMap()) {
  try {
    io.Save(source, target, params, std::move(image), quality);
  } catch (const ImageIOException& e) {
    return e.message;
  }
  return QString();
}

// Returns -1 when the shapes differ, so a comparison with 0 fails there too. Otherwise it counts
// samples, not pixels: one pixel wrong in three channels adds 3.
int64_t Mismatches(const KWImageBuffer& a, const KWImageBuffer& b) {
  if (!(a.rect == b.rect) || a.channels != b.channels || a.bytesPerSample != b.bytesPerSample)
    return -1;
  int64_t wrong = 0;
  for (int y = 0; y < a.rect.Height(); ++y)
    for (int x = 0; x < a.rect.Width(); ++x)
      for (int c = 0; c < a.channels; ++c) wrong += SampleAt(a, x, y, c) != SampleAt(b, x, y, c);
  return wrong;
}

// Gives 0 when the file cannot be opened. The tag must be one that libtiff stores as a single
// 16-bit value, because the library writes through an untyped pointer and a wider field would
// overrun the variable.
uint16_t TiffTag16(const QString& path, uint32_t tag) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  uint16_t value = 0;
  if (tif) {
    // The defaulted getter also answers for a tag left out of the file where TIFF defines a
    // default, so a missing compression tag reads as COMPRESSION_NONE.
    TIFFGetFieldDefaulted(tif, tag, &value);
    TIFFClose(tif);
  }
  return value;
}

std::shared_ptr<KWImageBuffer> SamplePictureBuffer(int w, int h) {
  auto picture = MakeSamplePicture8(w, h);
  auto b = std::make_shared<KWImageBuffer>(Rect(0, 0, w, h), 1, 3);
  // Copies row by row, so the two images may pad their rows differently; just the w * 3 bytes of
  // pixels are taken from each.
  for (int y = 0; y < h; ++y)
    std::memcpy(b->ByteAddress(0, y), picture->PixelAddress(0, y), size_t(w) * 3);
  return b;
}

// A 16 x 12 page with a 4 x 3 reduced preview after it, as the next
// directory or as a SubIFD of the page.
bool WritePageWithPreview(const QString& path, bool asSubIfd) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  // Writes one complete directory with its pixels in a single strip, since the rows per strip
  // equal the height. The fill value tells the images apart: the page has subfile type 0 and is
  // filled with 0x40, the preview has type 1 and is filled with 0x41.
  auto directory = [tif](uint32_t w, uint32_t h, uint32_t subfileType, bool withSubIfd) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, subfileType);
    if (withSubIfd) {
      // The zero is a placeholder. Declaring one SubIFD makes libtiff attach the next directory
      // written to this page and patch its real offset in here.
      toff_t offsets[1] = {0};
      TIFFSetField(tif, TIFFTAG_SUBIFD, uint16_t(1), offsets);
    }
    std::vector<unsigned char> pixels(size_t(w) * h * 3, (unsigned char)(0x40 + subfileType));
    return TIFFWriteEncodedStrip(tif, 0, pixels.data(), tmsize_t(pixels.size())) >= 0 &&
           TIFFWriteDirectory(tif);
  };
  // The page has to come first: the directory written after it becomes its SubIFD or, without that
  // tag, the next one in the file's chain. A failed page skips the preview.
  const bool ok = directory(16, 12, 0, asSubIfd) && directory(4, 3, FILETYPE_REDUCEDIMAGE, false);
  TIFFClose(tif);
  return ok;
}

class ImageWritingTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  // Hidden and system entries are listed as well, so that a temporary file left behind under a dot
  // name would show up.
  QStringList Entries() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
  }
  // Googletest builds a new fixture object for each test, so the directory starts empty and is
  // removed with its contents when the test ends.
  QTemporaryDir dir;
};

TEST_F(ImageWritingTest, TiffRoundTripsExactly) {
  struct Case {
    int bytes, channels;
  } cases[] = {{1, 3}, {1, 4}, {2, 3}, {2, 4}};
  for (const Case& c : cases) {
    // The name joins both numbers, so 2 bytes and 4 channels give round24.tif and no case
    // overwrites another.
    const QString target = Path(QStringLiteral("round%1%2.tif").arg(c.bytes).arg(c.channels));
    auto image = PatternBuffer(29, 13, c.bytes, c.channels);
    ImageIO writer;
    ASSERT_EQ(SaveError(writer, QString(), target, image), QString()) << c.bytes << c.channels;
    // Nothing was loaded into this writer, so the pixel format seen here was set by the save
    // itself.
    EXPECT_EQ(writer.pixelFormat.bitsPerSample, c.bytes * 8);
    EXPECT_EQ(writer.pixelFormat.channels, c.channels);
    ImageIO reader;
    reader.Load(target);
    EXPECT_EQ(Mismatches(*reader.image, *image), 0) << c.bytes << c.channels;
    if (c.bytes != 2) continue;
    // The file holds the full 16-bit range.
    TIFF* tif = TIFFOpen(QFile::encodeName(target).constData(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<uint16_t> row(size_t(29) * c.channels);
    int farOff = 0;
    for (uint32_t y = 0; y < 13; ++y) {
      ASSERT_GE(TIFFReadScanline(tif, row.data(), y, 0), 0);
      for (int i = 0; i < 29 * c.channels; ++i) {
        // Samples of a 16-bit buffer have 32768 as full scale, while the file uses 65535. A sample
        // of 16384 maps to 32767.5, so the tolerance of 1.0 accepts rounding either way; a file
        // holding the unscaled 16384 would be counted as far off.
        const double exact =
            SampleAt(*image, i / c.channels, int(y), i % c.channels) * 65535.0 / 32768.0;
        farOff += std::abs(row[size_t(i)] - exact) > 1.0;
      }
    }
    TIFFClose(tif);
    EXPECT_EQ(farOff, 0);
  }
}

// Encoding to a descriptor and encoding to memory must agree byte for byte, not just in pixels.
// The cases mix depths, alpha, compression and widths from 1 to 300, with and without the profile
// and XMP blocks.
TEST_F(ImageWritingTest, TiffInMemoryHasTheFileEncodersBytes) {
  struct Case {
    int bytes, channels, compression, width;
    bool blocks;
  } cases[] = {{1, 3, 1, 29, false}, {1, 4, 5, 31, true}, {2, 3, 1, 29, true},
               {2, 4, 8, 17, false}, {2, 3, 5, 1, true},  {1, 3, 8, 300, true}};
  int n = 0;
  for (const Case& c : cases) {
    auto image = PatternBuffer(c.width, 13, c.bytes, c.channels);
    TiffWriteOptions options;
    options.compression = c.compression;
    options.resolutionX = 300.0;
    if (c.blocks) {
      options.profile = SrgbProfileBytes();
      // Odd sizes, so that libtiff pads and seeks between its blocks.
      options.xmp = std::string(1001, 'x');
    }
    const QString path = Path(QStringLiteral("encoded%1.tif").arg(n++));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    WriteTiff(fd, path.toStdString(), *image, options);
    const QByteArray file = FileBytes(path);
    const EncodedFile memory = EncodeTiff(*image, options);
    // QByteArray compares length as well as content, so surplus bytes at the end of the memory
    // version would fail too.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(memory.data()), int(memory.size())), file)
        << c.bytes << " " << c.channels << " " << c.compression << " " << c.width;
  }
}

TEST(EncodedFileTest, GrowsOverwritesAndLeavesGapsZero) {
  // Each write at an offset, past the room reserved or inside what is there.
  struct Step {
    // The steps in turn: 8 bytes from 0; an overwrite at 3 and 4 that leaves the size at 8; 4
    // bytes at 12, which leave 8 to 11 as a gap and reach the reserved 16 exactly; 9 bytes at 5
    // MiB + 7, far past the reservation; and an overwrite of 10 to 12, covering part of the first
    // gap and the first byte of the third write.
    size_t offset, size;
    unsigned char value;
  } steps[] = {{0, 8, 1}, {3, 2, 2}, {12, 4, 3}, {(size_t(5) << 20) + 7, 9, 4}, {10, 3, 5}};
  EncodedFile file;
  ASSERT_TRUE(file.Reserve(16));
  std::vector<unsigned char> expected;
  for (const Step& s : steps) {
    const std::vector<unsigned char> bytes(s.size, s.value);
    ASSERT_TRUE(file.Write(s.offset, bytes.data(), s.size));
    // The model grows only when a write ends past its current size, and the new room is zeroed.
    // That is the behaviour demanded of EncodedFile, gaps included.
    if (expected.size() < s.offset + s.size) expected.resize(s.offset + s.size, 0);
    std::fill_n(expected.begin() + long(s.offset), s.size, s.value);
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.data())) << s.offset;
  }
  EncodedFile moved = std::move(file);
  // A move must leave the source empty rather than still reporting the size of data it has given
  // up.
  EXPECT_EQ(file.size(), 0u);
  ASSERT_EQ(moved.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), moved.data()));
  // Offset plus size wraps around here: SIZE_MAX - 2 + 8 comes to 5, which would look like a small
  // write inside the buffer. The write has to be refused instead.
  EXPECT_FALSE(moved.Write(SIZE_MAX - 2, expected.data(), 8));
}

// The compression found at load carries over to the saved TIFF for uncompressed, LZW and Deflate
// sources; a PackBits source is written uncompressed.
TEST_F(ImageWritingTest, TiffKeepsOnlyLzwAndDeflate) {
  struct Case {
    int source, written;
  } cases[] = {{COMPRESSION_NONE, COMPRESSION_NONE},
               {COMPRESSION_LZW, COMPRESSION_LZW},
               {COMPRESSION_ADOBE_DEFLATE, COMPRESSION_ADOBE_DEFLATE},
               {COMPRESSION_PACKBITS, COMPRESSION_NONE}};
  for (const Case& c : cases) {
    TiffFixture f;
    f.compression = c.source;
    const QString source = Path(QStringLiteral("src%1.tif").arg(c.source));
    const QString target = Path(QStringLiteral("out%1.tif").arg(c.source));
    ASSERT_TRUE(WriteTiffFixture(source, f, PatternSamples(f)));
    ImageIO io;
    io.Load(source);
    // The same ImageIO loads and saves, since the source's compression reaches the writer through
    // that object or through the source path, not through the image buffer.
    ASSERT_EQ(SaveError(io, source, target, io.image), QString());
    EXPECT_EQ(TiffTag16(target, TIFFTAG_COMPRESSION), c.written) << c.source;
  }
  // A JPEG source has no TIFF compression to pass on, so the new TIFF must come out uncompressed.
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("photo.jpg"), 16, 16));
  ImageIO io;
  io.Load(Path("photo.jpg"));
  ASSERT_EQ(SaveError(io, Path("photo.jpg"), Path("fromjpeg.tif"), io.image), QString());
  EXPECT_EQ(TiffTag16(Path("fromjpeg.tif"), TIFFTAG_COMPRESSION), COMPRESSION_NONE);
}

TEST_F(ImageWritingTest, JpegKeepsThePicture) {
  auto picture = SamplePictureBuffer(1200, 800);
  ImageIO io;
  ASSERT_EQ(SaveError(io, QString(), Path("picture.jpg"), picture, 0.8f), QString());
  ImageIO reader;
  reader.Load(Path("picture.jpg"));
  double squares = 0;
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1200; ++x)
      for (int c = 0; c < 3; ++c) {
        const double d = double(SampleAt(*reader.image, x, y, c)) - SampleAt(*picture, x, y, c);
        squares += d * d;
      }
  // Peak signal-to-noise ratio over all samples: ten times the logarithm of 255 squared over the
  // mean squared error. The limit of 30 dB allows a mean squared error of about 65, a typical
  // error of about 8 levels.
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (1200.0 * 800 * 3)));
  EXPECT_GE(psnr, 30.0);

  // Saturated red exposes swapped channels or a wrong colour conversion, which the average over a
  // whole picture describes poorly. The pixel read back lies inside the flat area, so no edge
  // blurs it.
  auto red = std::make_shared<KWImageBuffer>(Rect(0, 0, 16, 16), 1, 3);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      unsigned char* p = red->ByteAddress(x, y);
      p[0] = 255, p[1] = 0, p[2] = 0;
    }
  ASSERT_EQ(SaveError(io, QString(), Path("red.jpg"), red), QString());
  reader.Load(Path("red.jpg"));
  EXPECT_GE(SampleAt(*reader.image, 8, 8, 0), 250u);
  EXPECT_LE(SampleAt(*reader.image, 8, 8, 1), 5u);
  EXPECT_LE(SampleAt(*reader.image, 8, 8, 2), 5u);
}

// 8-bit rows reach the encoder unconverted, with or without alpha; deep rows
// are reduced first. All three layouts must encode one picture alike.
TEST_F(ImageWritingTest, EveryRowLayoutEncodesTheSameJpeg) {
  // Neither 67 nor 45 is a multiple of 8 or 16, so the encoder also has to fill up partial blocks
  // at the right and bottom edges.
  auto rgb = SamplePictureBuffer(67, 45);
  auto rgba = std::make_shared<KWImageBuffer>(rgb->rect, 1, 4);
  auto deep = std::make_shared<KWImageBuffer>(rgb->rect, 2, 4);
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 67; ++x) {
      const unsigned char* s = rgb->ByteAddress(x, y);
      unsigned char* a = rgba->ByteAddress(x, y);
      auto* d = reinterpret_cast<unsigned short*>(deep->ByteAddress(x, y));
      for (int c = 0; c < 3; ++c) a[c] = s[c], d[c] = To16Bit(s[c]);
      // Alpha changes from pixel to pixel, so it would disturb the colours if it leaked into them.
      // The largest value is 66 * 3 + 44 = 242, which still fits a byte.
      a[3] = static_cast<unsigned char>(x * 3 + y);
      d[3] = static_cast<unsigned short>(x * 100);
    }
  const struct {
    const char* name;
    std::shared_ptr<KWImageBuffer> image;
  } cases[] = {{"rgb.jpg", rgb}, {"rgba.jpg", rgba}, {"deep.jpg", deep}};
  QByteArray first;
  for (const auto& c : cases) {
    ImageIO io;
    ASSERT_EQ(SaveError(io, QString(), Path(c.name), c.image), QString()) << c.name;
    ImageIO reader;
    reader.Load(Path(c.name));
    ASSERT_EQ(reader.image->channels, 3) << c.name;
    QByteArray pixels;
    // Decoded pixels are compared, not the files. Taking 67 * 3 bytes from each row keeps padding
    // out of the comparison.
    for (int y = 0; y < 45; ++y) pixels.append(reinterpret_cast<const char*>(reader.image->ByteAddress(0, y)), 67 * 3);
    // The plain RGB case runs first and becomes the reference for the other two layouts.
    if (first.isEmpty()) first = pixels;
    EXPECT_EQ(pixels, first) << c.name;
  }
}

// The encoder hands a file's output to the disk as it goes: a file, a file
// already written into and a stream without a file get the same bytes, and
// a write the system refuses fails the encode.
TEST_F(ImageWritingTest, JpegStreamsOfEveryKindGetTheSameBytes) {
  // Noise at full quality: megabytes, past the first hand-overs.
  auto noise = std::make_shared<KWImageBuffer>(Rect(0, 0, 1200, 900), 1, 3);
  uint32_t seed = 7;
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 1200 * 3; ++x) {
      // A linear congruential generator with a fixed seed, so each run encodes the same noise. The
      // top byte is used because the low bits of such a generator repeat after short periods.
      seed = seed * 1664525u + 1013904223u;
      noise->ByteAddress(0, y)[x] = static_cast<unsigned char>(seed >> 24);
    }
  const std::vector<JpegMarker> markers = {{0xE1, std::vector<unsigned char>(300, 'x')}};
  // The flush pushes out what stdio still buffers, so a write error at the end is noticed here and
  // not lost.
  auto encode = [&](std::FILE* file) {
    WriteJpeg(file, *noise, 100, 72, 72, markers);
    return std::fflush(file) == 0;
  };
  char* memory = nullptr;
  size_t memorySize = 0;
  std::FILE* stream = open_memstream(&memory, &memorySize);
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(encode(stream));
  // The buffer address and size are final once the stream is closed. The buffer then belongs to
  // the caller, so it is copied and freed.
  std::fclose(stream);
  const QByteArray inMemory(memory, int(memorySize));
  std::free(memory);
  ASSERT_GT(inMemory.size(), 2 << 20);

  const QByteArray prefix(1000, 'p');
  for (bool afterPrefix : {false, true}) {
    SCOPED_TRACE(afterPrefix ? "after other bytes" : "a file of its own");
    const QString path = Path("stream.jpg");
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(file, nullptr);
    if (afterPrefix) {
      // The prefix is not flushed, so part of it may still sit in stdio's buffer when encoding
      // starts. The encoder must neither overtake nor overwrite it.
      ASSERT_EQ(std::fwrite(prefix.constData(), 1, size_t(prefix.size()), file),
                size_t(prefix.size()));
    }
    ASSERT_TRUE(encode(file));
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_TRUE(FileBytes(path) == (afterPrefix ? prefix + inMemory : inMemory));
  }
  // A whole picture: the decoder refuses damaged data.
  QFile whole(Path("whole.jpg"));
  ASSERT_TRUE(whole.open(QIODevice::WriteOnly));
  whole.write(inMemory);
  whole.close();
  ImageIO reader;
  ASSERT_NO_THROW(reader.Load(Path("whole.jpg")));
  EXPECT_EQ(reader.image->rect, noise->rect);

  // On Linux /dev/full can be opened, but writes to it fail with a disk-full error, so the failure
  // arises during the encode and not at fopen.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  EXPECT_THROW(WriteJpeg(full, *noise, 100, 72, 72, markers), ImageIOException);
  std::fclose(full);
}

// JPEG holds neither alpha nor 16-bit samples here, so the save reduces both. The same buffer then
// goes to a TIFF, which must still get 2 bytes and 4 channels: the JPEG save may not alter the
// caller's image.
TEST_F(ImageWritingTest, DeepRgbaBecomesEightBitRgbOnlyAsJpeg) {
  auto deep = PatternBuffer(24, 16, 2, 4);
  ImageIO io;
  ASSERT_EQ(SaveError(io, QString(), Path("deep.jpg"), deep), QString());
  ASSERT_EQ(SaveError(io, QString(), Path("deep.tif"), deep), QString());
  struct Case {
    const char* name;
    int bytes, channels;
  } cases[] = {{"deep.jpg", 1, 3}, {"deep.tif", 2, 4}};
  for (const Case& c : cases) {
    ImageIO reader;
    reader.Load(Path(c.name));
    EXPECT_EQ(reader.image->bytesPerSample, c.bytes) << c.name;
    EXPECT_EQ(reader.image->channels, c.channels) << c.name;
  }
}

TEST_F(ImageWritingTest, TargetSuffixChoosesTheFormat) {
  auto image = PatternBuffer(8, 8, 1, 3);
  ImageIO io;
  EXPECT_EQ(SaveError(io, QString(), Path("result.PNG"), image), "Unsupported image format.");
  // A refused format must leave the directory empty, with no target and no temporary file.
  EXPECT_TRUE(Entries().isEmpty()) << Entries().join(' ').toStdString();
  // The suffix is matched without regard to case, and the target keeps its spelling. The listing
  // also shows that a successful save leaves nothing beside the result.
  ASSERT_EQ(SaveError(io, QString(), Path("result.JPEG"), image), QString());
  EXPECT_EQ(Entries(), QStringList{"result.JPEG"});
  EXPECT_TRUE(FileBytes(Path("result.JPEG")).startsWith("\xFF\xD8"));
}

TEST_F(ImageWritingTest, ResolutionIsKeptAndTinyOnesBecome72) {
  struct Case {
    double source, written;
    const char* name;
  } cases[] = {{300, 300, "a.tif"}, {0.5, 72, "b.tif"}, {300, 300, "c.jpg"}, {0.5, 72, "d.jpg"}};
  for (const Case& c : cases) {
    ImageIO io;
    // No file is loaded, so the resolution set on the object is the one the save uses. A value of
    // 0.5 is replaced by 72 in both formats, while 300 is kept.
    io.resolutionX = io.resolutionY = c.source;
    ASSERT_EQ(SaveError(io, QString(), Path(c.name), PatternBuffer(8, 8, 1, 3)), QString())
        << c.name;
    ImageIO reader;
    reader.Load(Path(c.name));
    EXPECT_NEAR(reader.resolutionX, c.written, 1e-3) << c.name;
    EXPECT_NEAR(reader.resolutionY, c.written, 1e-3) << c.name;
  }
}

TEST_F(ImageWritingTest, OutputResolutionParameterGoesIntoTheXmp) {
  ImageIO io;
  ParameterMap params;
  params.insert(FourCC("SSrr"), 300);
  ASSERT_EQ(SaveError(io, QString(), Path("dpi.jpg"), PatternBuffer(8, 8, 1, 3), 0.8f, params),
            QString());
  ImageIO reader;
  reader.Load(Path("dpi.jpg"));
  const std::string xmp = reader.metadata.Serialized();
  // XMP stores resolution as a fraction, here with 10000 as denominator: 300 becomes
  // 3000000/10000. Resolution unit 2 means inches.
  EXPECT_NE(xmp.find("3000000/10000"), std::string::npos) << xmp;
  EXPECT_NE(xmp.find("<tiff:ResolutionUnit>2</tiff:ResolutionUnit>"), std::string::npos) << xmp;
  EXPECT_NE(xmp.find("Velquor Daubery 4"), std::string::npos) << xmp;
}

TEST_F(ImageWritingTest, BatchImageWithoutXmpGetsNoneOfThePreviousImages) {
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("tagged.jpg"), 16, 16));
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("bare.jpg"), 16, 16));
  bool ok = false;
  RunExiftool({"-q", "-overwrite_original", "-XMP-dc:Title=Harbour at dawn", Path("tagged.jpg")},
              &ok);
  ASSERT_TRUE(ok);
  ImageIO batch;
  // The tagged image has to come first: the shared ImageIO then holds its XMP when the bare one is
  // loaded, and a title left over from it would end up in bare_art.jpg.
  for (const char* name : {"tagged", "bare"}) {
    const QString source = Path(QStringLiteral("%1.jpg").arg(name));
    batch.Load(source);
    ASSERT_EQ(SaveError(batch, source, Path(QStringLiteral("%1_art.jpg").arg(name)), batch.image),
              QString());
  }
  const QString tagged = RunExiftool({"-s3", "-XMP-dc:Title", Path("tagged_art.jpg")});
  const QString bare = RunExiftool({"-s3", "-XMP-dc:Title", Path("bare_art.jpg")});
  EXPECT_EQ(tagged.trimmed(), "Harbour at dawn");
  EXPECT_EQ(bare.trimmed(), "");
}

TEST_F(ImageWritingTest, MetadataToolkitFailureNeitherFailsLoadNorSave) {
  ASSERT_TRUE(WriteSamplePictureJpeg(Path("photo.jpg"), 16, 16));
  bool ok = false;
  RunExiftool({"-q", "-n", "-overwrite_original", "-XMP-dc:Title=Harbour", Path("photo.jpg")}, &ok);
  ASSERT_TRUE(ok);
  // The switch stays on until it is reset, beyond this object. No fatal assertion stands between
  // the two calls, because an early return would leave the failure on for later tests.
  SimulateXmpToolkitFailureForTesting(true);
  ImageIO io;
  QString loadError = "loaded";
  try {
    io.Load(Path("photo.jpg"));
  } catch (const ImageIOException& e) {
    loadError = e.message;
  }
  // Source and target are the same file, so this save replaces the very file whose XMP packet has
  // to survive.
  const QString saveError = SaveError(io, Path("photo.jpg"), Path("photo.jpg"), io.image);
  SimulateXmpToolkitFailureForTesting(false);
  EXPECT_EQ(loadError, "loaded");
  EXPECT_EQ(io.orientation, 1);
  EXPECT_TRUE(io.metadata.IsEmpty());
  EXPECT_EQ(saveError, QString());
  ImageIO reader;
  EXPECT_NO_THROW(reader.Load(Path("photo.jpg")));
  // The file's own packet survives a save that could not update it.
  EXPECT_EQ(RunExiftool({"-s3", "-XMP-dc:Title", Path("photo.jpg")}).trimmed(), "Harbour");
}

// The source's preview points at strips of the source: the new file has
// neither the preview nor a pointer to it.
// Whether libtiff decodes every strip of the file, as a reader would.
bool EveryStripDecodes(const QString& path) {
  // Files cut short would make libtiff print an error each time, so its handler is silenced. The
  // variable keeps the previous handler, which is put back before returning.
  const TIFFErrorHandler quiet = TIFFSetErrorHandler(nullptr);
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  bool ok = tif != nullptr;
  if (tif) {
    std::vector<unsigned char> strip(size_t(TIFFStripSize(tif)));
    for (uint32_t i = 0; ok && i < TIFFNumberOfStrips(tif); ++i)
      ok = TIFFReadEncodedStrip(tif, i, strip.data(), tmsize_t(strip.size())) > 0;
    TIFFClose(tif);
  }
  TIFFSetErrorHandler(quiet);
  return ok;
}

// The check of a saved uncompressed TIFF reads no pixels, only the sizes of
// its strips: cut anywhere, it must judge the file as decoding would.
TEST_F(ImageWritingTest, WrittenTiffCheckAgreesWithDecodingWhereverTheFileIsCut) {
  for (int bits : {8, 16}) {
    TiffFixture f;
    f.width = 1400;  // one row a strip at libtiff's default strip size
    f.height = 3;
    f.bits = bits;
    const QString source = Path("cut-source.tif"), saved = Path("cut-saved.tif");
    ASSERT_TRUE(WriteTiffFixture(source, f, PatternSamples(f)));
    // With EXIF the metadata copy writes the directory before the strips.
    bool ok = false;
    RunExiftool({"-q", "-overwrite_original", "-EXIF:Artist=Anna Lindqvist", source}, &ok);
    ASSERT_TRUE(ok);
    ImageIO io;
    io.Load(source);
    ASSERT_EQ(SaveError(io, source, saved, io.image), QString()) << bits;
    const QByteArray bytes = FileBytes(saved);
    // The cuts cover the whole file, one byte less, and a length every 61 bytes from the empty
    // file on.
    std::vector<int> cuts = {int(bytes.size()), int(bytes.size()) - 1};
    for (int size = 0; size < bytes.size(); size += 61) cuts.push_back(size);
    TIFF* tif = TIFFOpen(QFile::encodeName(saved).constData(), "r");
    ASSERT_NE(tif, nullptr);
    for (uint32_t i = 0; i < TIFFNumberOfStrips(tif); ++i) {
      // The end is the offset just past the strip's last byte. A file cut at end - 1 lacks one
      // byte of the strip, one cut at end holds it exactly, and end + 1 tests the far side of the
      // border.
      const int end = int(TIFFGetStrileOffset(tif, i) + TIFFGetStrileByteCount(tif, i));
      cuts.insert(cuts.end(), {end - 1, end, end + 1});
    }
    TIFFClose(tif);
    int disagreements = 0, missingPixels = 0;
    for (int size : cuts) {
      // For a strip that closes the file, end + 1 lies beyond the saved bytes and cannot be
      // produced by cutting.
      if (size > bytes.size()) continue;
      const QString cut = Path("cut.tif");
      QFile file(cut);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      ASSERT_EQ(file.write(bytes.constData(), size), size);
      file.close();
      const std::string problem = TiffReadBackProblem(QFile::encodeName(cut).toStdString(), *io.image);
      // An empty problem text means the check accepts the file. One is added when the check and
      // the decoder differ, whichever of them is the stricter.
      disagreements += problem.empty() != EveryStripDecodes(cut);
      missingPixels += problem == "pixel data missing";
    }
    EXPECT_EQ(disagreements, 0) << bits;
    // Cuts past the directory reached the strips.
    EXPECT_GT(missingPixels, 50) << bits;
  }
}

TEST_F(ImageWritingTest, TiffMetadataCopyLeavesTheSourcesPreviewsBehind) {
  for (bool asSubIfd : {false, true}) {
    const QString source = Path(asSubIfd ? "subifd.tif" : "next-ifd.tif");
    const QString target = Path(asSubIfd ? "subifd-out.tif" : "next-ifd-out.tif");
    ASSERT_TRUE(WritePageWithPreview(source, asSubIfd));
    ImageIO io;
    io.Load(source);
    ASSERT_EQ(SaveError(io, source, target, io.image), QString()) << asSubIfd;
    TIFF* tif = TIFFOpen(QFile::encodeName(target).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t count = 0;
    toff_t* offsets = nullptr;
    // Both checks are needed: a preview in the main chain raises the directory count, while one
    // hung below the page is reached only through its SubIFD tag.
    EXPECT_FALSE(TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets)) << asSubIfd;
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 1) << asSubIfd;
    TIFFClose(tif);
    // Exiftool reads the file independently of libtiff and labels a second directory IFD1. The
    // SubIFD pattern has no closing bracket, so numbered groups such as SubIFD1 match too.
    const QString listing = RunExiftool({"-a", "-G1", "-s", target});
    EXPECT_FALSE(listing.contains("[IFD1]") || listing.contains("[SubIFD"))
        << asSubIfd << listing.toStdString();
    ImageIO reader;
    reader.Load(target);
    EXPECT_EQ(Mismatches(*reader.image, *io.image), 0) << asSubIfd;
  }
}

}  // namespace
