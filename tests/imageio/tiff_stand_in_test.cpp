// The metadata rewrite of a saved TIFF through a stand-in for its directory,
// against exiv2's rewrite of the whole file: libtiff reads the same pixels
// and exiv2 the same metadata from both. Files the stand-in cannot serve
// are rewritten whole, byte for byte as the forced whole rewrite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image_fixtures.h"
#include "imageio/metadata_copy.h"
#include "imageio/tiff_codec.h"
#include "imageio/tiff_stub.h"

namespace {

// Saves pattern images as TIFF together with a source file's metadata and compares the results by
// decoded strips, by what exiv2 reads back and, in places, byte for byte. Source makes the file
// the metadata comes from, Save runs WriteTiffWithMetadata and hands back which way it took, and
// DecodedStrips and ReadMetadata turn the outcome into values that can be compared. The forced
// whole rewrite and the plain encoder's file serve as references. Further tests edit encoded files
// by hand to see which way is chosen, and drive MakeTiffStub and PointAtStrips directly, where a
// refusal must leave the directory unchanged.
const char kNewXmp[] =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>image/tiff"
    "</dc:format></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// What Source puts into its file. The Make that goes with a maker note is set in the exif branch,
// so the cases that ask for makerNote ask for exif too.
struct SourceMetadata {
  bool exif, makerNote, iptc, xmp;
};

// What exiv2 reads from a file, but where its strips are.
struct Metadata {
  // Type name and value by key. The map sorts the keys, so the order of entries in the file does
  // not matter, and of a key that occurs twice the last one read stays.
  std::map<std::string, std::string> exif;
  // A list, not a map: IPTC lets a dataset repeat, and a change of order or a lost repeat should
  // show.
  std::vector<std::pair<std::string, std::string>> iptc;
  // The packet as raw text, so even a difference in its padding counts.
  std::string xmp;
};

Metadata ReadMetadata(const QString& path) {
  Metadata m;
  // The kind of smart pointer that open returns depends on the exiv2 release; release() exists on
  // each, so the plain pointer is taken out and owned here.
  std::unique_ptr<Exiv2::Image> image(
      Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
  image->readMetadata();
  // The type goes in with the value, so an entry that turned from SHORT into LONG counts as a
  // difference. The two strip tags are left out because the rewrites lay their files out
  // differently; a wrong offset or count shows in DecodedStrips instead.
  for (const Exiv2::Exifdatum& d : image->exifData())
    if (d.key() != "Exif.Image.StripOffsets" && d.key() != "Exif.Image.StripByteCounts")
      m.exif[d.key()] = std::string(d.typeName() ? d.typeName() : "?") + " " + d.toString();
  for (const Exiv2::Iptcdatum& d : image->iptcData()) m.iptc.emplace_back(d.key(), d.toString());
  m.xmp = image->xmpPacket();
  return m;
}

// Every strip decoded by libtiff, one after another; empty when one fails.
std::vector<unsigned char> DecodedStrips(const QString& path) {
  // The "m" turns off libtiff's memory mapping, so the strips come through ordinary reads.
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rm");
  if (!tif) return {};
  std::vector<unsigned char> pixels;
  const tmsize_t stripSize = TIFFStripSize(tif);
  // Sized for a full strip; the last one may hold fewer rows and then fills just the front.
  std::vector<unsigned char> strip(static_cast<size_t>(stripSize));
  for (uint32_t i = 0; i < TIFFNumberOfStrips(tif); ++i) {
    // Returns the decoded size. For 200 x 100 8-bit RGB in strips of 13 rows, seven strips give
    // 7800 bytes and the last, of 9 rows, gives 5400.
    const tmsize_t got = TIFFReadEncodedStrip(tif, i, strip.data(), stripSize);
    // Dropping what was read so far keeps a half-readable file from passing for a short one. Two
    // failures would still compare equal, which is why the tests first assert that the reference's
    // pixels are not empty.
    if (got <= 0) {
      pixels.clear();
      break;
    }
    pixels.insert(pixels.end(), strip.begin(), strip.begin() + got);
  }
  TIFFClose(tif);
  return pixels;
}

// Wraps given bytes as if the encoder had produced them. The check is an EXPECT because gtest's
// fatal ASSERT cannot stand in a function that returns a value.
EncodedFile InMemory(const QByteArray& bytes) {
  EncodedFile file;
  EXPECT_TRUE(file.Write(0, bytes.constData(), size_t(bytes.size())));
  return file;
}

// memcpy, since a value inside a TIFF held in memory need not be aligned for a direct uint32_t
// read.
uint32_t Get32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);  // little-endian files on a little-endian host
  return v;
}

// The first directory's entry for `tag` in a little-endian TIFF, or null.
char* EntryOf(QByteArray& file, uint16_t tag) {
  // Bytes 4 to 7 of a classic TIFF header hold the offset of the first directory.
  const uint32_t at = Get32(file.constData() + 4);
  // The number of entries is two bytes, low byte first. The casts to uint8_t keep a byte of 0x80
  // or more from being sign-extended and spoiling the other half.
  const int entries = uint8_t(file[at]) | uint8_t(file[at + 1]) << 8;
  for (int i = 0; i < entries; ++i) {
    // Entries of 12 bytes follow the two-byte count, so entry 3 starts 38 bytes into the
    // directory. The non-const data() detaches the array from copies that share its bytes, so
    // writing through the returned pointer changes this copy alone.
    char* entry = file.data() + at + 2 + 12 * i;
    if ((uint8_t(entry[0]) | uint8_t(entry[1]) << 8) == tag) return entry;
  }
  return nullptr;
}

// Each test gets its own temporary directory, so a file name needs to be unique just within one
// test; reusing one there overwrites the earlier file.
class TiffStandInTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }

  // A small TIFF carrying the metadata, set through exiv2 (which writes a
  // maker note of the camera's own layout for the camera's tags).
  QString Source(const QString& name, const SourceMetadata& m) {
    // The source gets an ICC profile of its own, which must not travel with the metadata: the
    // first test expects Exif.Image.InterColorProfile exactly when the options brought a profile.
    TiffFixture f;
    f.profile = SrgbProfileBytes();
    const QString path = Path(name);
    EXPECT_TRUE(WriteTiffFixture(path, f, PatternSamples(f)));
    std::unique_ptr<Exiv2::Image> image(
        Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    // Reads the fixture's own tags first, so that the assignments below add to them before
    // writeMetadata writes the whole set back.
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    if (m.exif) {
      // exiv2 picks the maker note's layout by the Make, so the Exif.Canon tags below need this
      // value.
      exif["Exif.Image.Make"] = m.makerNote ? "Canon" : "Velo";
      exif["Exif.Image.Model"] = "X1";
      exif["Exif.Image.Artist"] = "Anna Lindqvist";
      // With its closing NUL this takes 302 bytes, far more than the four an entry holds itself,
      // so the text lies elsewhere in the file and the rewrite has to get its offset right. The
      // Photo and GPS tags below in turn live in directories of their own, reached through
      // pointers.
      exif["Exif.Image.ImageDescription"] = std::string(301, 'h');
      exif["Exif.Photo.DateTimeOriginal"] = "2020:01:02 03:04:05";
      exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    }
    if (m.makerNote) {
      exif["Exif.Canon.OwnerName"] = "Anna Lindqvist";
      exif["Exif.Canon.FirmwareVersion"] = "Firmware 1.0";
    }
    if (m.iptc) {
      // Two datasets, which the first test counts in the result.
      image->iptcData()["Iptc.Application2.Keywords"] = "harbour";
      image->iptcData()["Iptc.Application2.Byline"] = "Anna";
    }
    if (m.xmp) image->xmpData()["Xmp.dc.title"] = "Harbour";
    image->writeMetadata();
    return path;
  }

  TiffMetadataWrite Save(const QString& source, EncodedFile encoded, const QString& target,
                         bool keepXmp, bool wholeFile) {
    // O_TRUNC matters where a target name is reused, as chosen.tif and forced.tif are: the tail of
    // a longer earlier file would otherwise stay behind the new one.
    const int fd =
        ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    const TiffMetadataWrite how =
        WriteTiffWithMetadata(source, std::move(encoded), fd, false, keepXmp, wholeFile);
    // The descriptor stays Save's own. Had the write closed it, this close would fail.
    EXPECT_EQ(::close(fd), 0);
    return how;
  }

  QTemporaryDir dir;
};

TEST_F(TiffStandInTest, GivesThePixelsAndMetadataOfTheWholeRewrite) {
  // The sizes pick the type of the strip counts. Rows of 11000 pixels at 6 bytes take 66000 bytes,
  // more than the 65535 a SHORT can hold, while 16 x 12 pixels at 3 bytes make 576 bytes in one
  // strip.
  struct Case {
    SourceMetadata source;
    bool newXmp, profile;
    // Bytes per sample, samples per pixel, the value of the TIFF Compression tag (1 none, 5 LZW, 8
    // Deflate) and the size in pixels.
    int bytes, channels, compression, width, height;
    const char* layout;
  } cases[] = {
      {{true, false, false, false}, false, false, 1, 3, 1, 16, 12, "one strip, LONG counts"},
      {{true, true, true, true}, false, true, 2, 3, 1, 64, 48, "many strips, SHORT counts"},
      {{true, true, false, true}, true, true, 2, 4, 1, 300, 37, "many strips, alpha"},
      {{false, false, true, false}, false, false, 1, 4, 5, 97, 61, "LZW, strips of sizes"},
      {{true, false, true, true}, true, false, 2, 3, 8, 200, 50, "Deflate"},
      {{true, false, false, true}, false, true, 2, 3, 1, 11000, 3, "strips over 64 KiB"},
      {{false, false, false, true}, true, true, 1, 3, 1, 40, 400, "XMP only"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const QString source = Source(QStringLiteral("source%1.tif").arg(n), c.source);
    auto image = PatternBuffer(c.width, c.height, c.bytes, c.channels);
    TiffWriteOptions options;
    options.compression = c.compression;
    if (c.profile) options.profile = SrgbProfileBytes();
    if (c.newXmp) options.xmp = kNewXmp;
    // The source's packet is carried over just when the options bring none. The third case has
    // both, and the new one must win, which the search for "image/tiff" below tells.
    const bool keepXmp = options.xmp.empty();
    const QString standIn = Path(QStringLiteral("stand-in%1.tif").arg(n));
    const QString whole = Path(QStringLiteral("whole%1.tif").arg(n));
    // The number goes up in the last of the names, so the files of one case share it.
    const QString plain = Path(QStringLiteral("plain%1.tif").arg(n++));
    // The way taken is asserted before anything is compared: had the save fallen back to the whole
    // rewrite, the checks below would compare that rewrite with itself and prove nothing.
    ASSERT_EQ(Save(source, EncodeTiff(*image, options), standIn, keepXmp, false),
              TiffMetadataWrite::StandIn);
    ASSERT_EQ(Save(source, EncodeTiff(*image, options), whole, keepXmp, true),
              TiffMetadataWrite::WholeFile);
    const int fd = ::open(QFile::encodeName(plain).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // The reference for the pixels: the same image and options without any metadata step.
    WriteTiff(fd, plain.toStdString(), *image, options);

    const std::vector<unsigned char> pixels = DecodedStrips(plain);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(DecodedStrips(standIn) == pixels);
    EXPECT_TRUE(DecodedStrips(whole) == pixels);
    // An empty string means that reading the file back gave the image's pixels and no complaint.
    EXPECT_EQ(TiffReadBackProblem(standIn.toStdString(), *image), "");

    const Metadata got = ReadMetadata(standIn), expected = ReadMetadata(whole);
    EXPECT_EQ(got.exif, expected.exif);
    EXPECT_EQ(got.iptc, expected.iptc);
    EXPECT_EQ(got.xmp, expected.xmp);
    // Neither rewrite lost what the source had.
    EXPECT_EQ(got.exif.count("Exif.Image.Artist"), c.source.exif ? 1u : 0u);
    EXPECT_EQ(got.exif.count("Exif.Canon.OwnerName"), c.source.makerNote ? 1u : 0u);
    EXPECT_EQ(got.exif.count("Exif.Image.InterColorProfile"), c.profile ? 1u : 0u);
    EXPECT_EQ(got.iptc.size(), c.source.iptc ? 2u : 0u);
    EXPECT_EQ(got.xmp.find("image/tiff") != std::string::npos, c.newXmp);
    // The stand-in's strips are all that is left of it: the file is small.
    EXPECT_LT(QFile(standIn).size(), QFile(whole).size() + 4096);
  }
}

// An uncompressed file written straight from the pixels is, byte for byte,
// what the stand-in's rewrite of the encoded file gives; without metadata
// to copy it holds the plain encoder's pixels and tags.
TEST_F(TiffStandInTest, WritesUncompressedFilesStraightFromThePixels) {
  // `source` tells whether there is metadata to copy. A row of 13 RGB pixels at 8 bits is 39
  // bytes, no multiple of four, for a buffer whose rows are longer than their pixels.
  struct Case {
    bool source, newXmp, profile;
    int bytes, channels, width, height;
    const char* layout;
  } cases[] = {
      {true, false, false, 1, 3, 64, 48, "8-bit rows as they are"},
      {true, true, true, 2, 3, 64, 48, "16-bit, new packet and profile"},
      {true, false, true, 2, 4, 300, 37, "16-bit with alpha"},
      {true, true, false, 1, 3, 13, 7, "8-bit rows with padding"},
      {true, false, false, 2, 3, 11000, 3, "strips over 64 KiB"},
      {false, true, false, 2, 3, 40, 30, "nothing to copy"},
      {false, false, false, 1, 4, 97, 61, "nothing to copy, no packet"},
  };
  // One source with all four kinds serves the whole table; it is just read.
  const QString source = Source("source.tif", {true, true, true, true});
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    auto image = PatternBuffer(c.width, c.height, c.bytes, c.channels);
    // No compression is set, and the default has to mean none, because the direct write refuses
    // LZW and Deflate, as the next test shows.
    TiffWriteOptions options;
    if (c.profile) options.profile = SrgbProfileBytes();
    if (c.newXmp) options.xmp = kNewXmp;
    const bool keepXmp = options.xmp.empty();
    const QString direct = Path(QStringLiteral("direct%1.tif").arg(n));
    const QString standIn = Path(QStringLiteral("stand-in%1.tif").arg(n));
    const QString plain = Path(QStringLiteral("plain%1.tif").arg(n++));
    const int fd = ::open(QFile::encodeName(direct).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // A null path stands for a file without a source of metadata.
    EXPECT_TRUE(WriteUncompressedTiffWithMetadata(c.source ? source : QString(), *image, options,
                                                  fd, false, keepXmp));
    EXPECT_EQ(::close(fd), 0);
    const int plainFd =
        ::open(QFile::encodeName(plain).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    WriteTiff(plainFd, plain.toStdString(), *image, options);

    EXPECT_EQ(TiffReadBackProblem(direct.toStdString(), *image), "");
    const std::vector<unsigned char> pixels = DecodedStrips(plain);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(DecodedStrips(direct) == pixels);
    if (c.source) {
      ASSERT_EQ(Save(source, EncodeTiff(*image, options), standIn, keepXmp, false),
                TiffMetadataWrite::StandIn);
      EXPECT_EQ(FileBytes(direct), FileBytes(standIn));
    } else {
      const Metadata got = ReadMetadata(direct), expected = ReadMetadata(plain);
      EXPECT_EQ(got.exif, expected.exif);
      EXPECT_EQ(got.xmp, expected.xmp);
    }
  }
}

TEST_F(TiffStandInTest, LeavesCompressedFilesToTheEncoder) {
  const QString source = Source("source.tif", {true, false, false, false});
  auto image = PatternBuffer(30, 20, 2, 3);
  // LZW and Deflate. The sizes of their strips are known only after encoding, so no directory can
  // be laid out from the pixels alone.
  for (int compression : {5, 8}) {
    SCOPED_TRACE(compression);
    TiffWriteOptions options;
    options.compression = compression;
    std::vector<unsigned char> stub;
    TiffStrips strips;
    EXPECT_FALSE(UncompressedTiffStandIn(*image, options, stub, strips));
    const QString target = Path("compressed.tif");
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The refusal has to come before the first byte is written: the target must still be empty, so
    // that a caller can go on with the encoder on the same descriptor.
    EXPECT_FALSE(WriteUncompressedTiffWithMetadata(source, *image, options, fd, false, true));
    EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(QFile(target).size(), 0);
  }
}

TEST_F(TiffStandInTest, TakesTheStandInOnlyForTheEncodersLayout) {
  const QString source = Source("source.tif", {true, true, true, true});
  // Rows of 600 bytes make strips of 7800 bytes, and 100 rows make eight strips, the last of 9
  // rows. The edits below need at least two full strips.
  auto image = PatternBuffer(200, 100, 1, 3);  // strips of 13 rows
  const EncodedFile encoded = EncodeTiff(*image, TiffWriteOptions());
  const QByteArray ours(reinterpret_cast<const char*>(encoded.data()), int(encoded.size()));

  TiffFixture tiled = LayoutFixture(8, 3, true, false, 1);
  ASSERT_TRUE(WriteTiffFixture(Path("tiled.tif"), tiled, PatternSamples(tiled)));
  TiffFixture page;
  ASSERT_TRUE(WriteTiffPagesFixture(Path("pages.tif"), {page, page}));
  TiffFixture fixture;  // libtiff writes it with no tag the encoder leaves out
  ASSERT_TRUE(WriteTiffFixture(Path("fixture.tif"), fixture, PatternSamples(fixture)));
  // "8" asks libtiff for a BigTIFF, whose header and entries are wider than those of a classic
  // file.
  TIFF* big = TIFFOpen(QFile::encodeName(Path("big.tif")).constData(), "w8");
  ASSERT_NE(big, nullptr);
  // TIFFSetField is variadic and converts nothing, so each value is given in the type its tag
  // expects: 32 bits for the sizes and rows per strip, 16 bits for the others.
  TIFFSetField(big, TIFFTAG_IMAGEWIDTH, 8u);
  TIFFSetField(big, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(big, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(big, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(big, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(big, TIFFTAG_ROWSPERSTRIP, 1u);
  // One row: 8 pixels of three bytes. With one row per strip the file has two strips.
  const std::vector<unsigned char> row(24, 7);
  for (uint32_t y = 0; y < 2; ++y)
    ASSERT_GE(TIFFWriteScanline(big, const_cast<unsigned char*>(row.data()), y, 0), 0);
  // Closing writes the directory, so it has to come before the file's bytes are read for the
  // table.
  TIFFClose(big);
  ASSERT_TRUE(WriteTiffFixture(Path("software.tif"), fixture, PatternSamples(fixture)));
  bool ok = false;
  RunExiftool({"-q", "-overwrite_original", "-IFD0:Software=Other", Path("software.tif")}, &ok);
  ASSERT_TRUE(ok);

  // The encoder's own file with StripByteCounts one entry short, and with
  // its first two strips (of one size) swapped.
  ASSERT_TRUE(ours.startsWith("II"));
  QByteArray shortCounts = ours, swapped = ours;
  char* counts = EntryOf(shortCounts, 279);
  ASSERT_NE(counts, nullptr);
  // Bytes 4 to 7 of an entry hold its number of values. Lowering the low byte turns 8 into 7, so
  // the directory has eight offsets but seven byte counts.
  counts[4] = char(counts[4] - 1);
  const char* offsetsEntry = EntryOf(swapped, 273);
  ASSERT_NE(offsetsEntry, nullptr);
  // Eight offsets of four bytes do not fit into the entry, so its last four bytes say where in the
  // file the array lies.
  char* offsets = swapped.data() + Get32(offsetsEntry + 8);
  // The distance between the offsets serves as the size, which needs the second strip to follow
  // right after the first. Both are full strips of equal size, so their byte counts can stay as
  // they are.
  const uint32_t first = Get32(offsets), second = Get32(offsets + 4), size = second - first;
  const QByteArray firstStrip = swapped.mid(int(first), int(size));
  // Each replacement is as long as what it replaces, so no other byte moves and `offsets` still
  // points at the array.
  swapped.replace(int(first), int(size), swapped.mid(int(second), int(size)));
  swapped.replace(int(second), int(size), firstStrip);
  // Strip 0 now points at the later place, where its data went, and strip 1 at the earlier one.
  // The picture is the same, but the offsets no longer ascend.
  std::memcpy(offsets, &second, 4);
  std::memcpy(offsets + 4, &first, 4);

  // `how` is the way expected without force. The last file is a bare eight-byte header whose
  // directory offset, 8, is its own end; its length is passed because the bytes contain zeros.
  struct Case {
    const char* name;
    QByteArray file;
    TiffMetadataWrite how;
  } cases[] = {
      {"ours", ours, TiffMetadataWrite::StandIn},
      {"ours, strips out of order", swapped, TiffMetadataWrite::StandIn},
      {"libtiff's, the encoder's tags", FileBytes(Path("fixture.tif")), TiffMetadataWrite::StandIn},
      {"tiled", FileBytes(Path("tiled.tif")), TiffMetadataWrite::WholeFile},
      {"two pages", FileBytes(Path("pages.tif")), TiffMetadataWrite::WholeFile},
      {"BigTIFF", FileBytes(Path("big.tif")), TiffMetadataWrite::AsEncoded},  // not for exiv2
      {"another tag", FileBytes(Path("software.tif")), TiffMetadataWrite::WholeFile},
      {"counts short", shortCounts, TiffMetadataWrite::WholeFile},
      {"not a TIFF", QByteArray("II*\0\x08\0\0\0", 8), TiffMetadataWrite::AsEncoded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.isEmpty());
    const bool standIn = c.how == TiffMetadataWrite::StandIn;
    EXPECT_EQ(Save(source, InMemory(c.file), Path("chosen.tif"), true, false), c.how);
    EXPECT_EQ(Save(source, InMemory(c.file), Path("forced.tif"), true, true),
              standIn ? TiffMetadataWrite::WholeFile : c.how);
    if (!standIn) {
      EXPECT_EQ(FileBytes(Path("chosen.tif")), FileBytes(Path("forced.tif")));
      continue;
    }
    const std::vector<unsigned char> pixels = DecodedStrips(Path("forced.tif"));
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(DecodedStrips(Path("chosen.tif")) == pixels);
    const Metadata got = ReadMetadata(Path("chosen.tif")),
                   expected = ReadMetadata(Path("forced.tif"));
    EXPECT_EQ(got.exif, expected.exif);
    EXPECT_EQ(got.iptc, expected.iptc);
    EXPECT_EQ(got.xmp, expected.xmp);
  }
}

// The encoder's file of `width` x `height` 16-bit RGB, its stand-in and
// where its strips are.
struct StandIn {
  // Kept along with the stub, because the offsets in `strips` point into these bytes.
  EncodedFile encoded;
  std::vector<unsigned char> stub;
  TiffStrips strips;
};

StandIn MakeStandIn(int width, int height) {
  StandIn s;
  s.encoded = EncodeTiff(*PatternBuffer(width, height, 2, 3), TiffWriteOptions());
  EXPECT_TRUE(MakeTiffStub(s.encoded.data(), s.encoded.size(), s.stub, s.strips));
  return s;
}

// Tries PointAtStrips at the limits of the strip tags: a count must fit its entry's type, the
// number of strips must match the directory, and the data must end within 32 bits.
TEST(TiffStubTest, PointsAtTheStripsOnlyWhereEveryValueFits) {
  const uint64_t kLast32 = UINT32_MAX;
  struct Case {
    const char* name;
    int width, height;
    int extraStrips;      // given beyond the directory's own
    uint32_t firstCount;  // replaces the first strip's size when not 0
    // Where the first strip will start in the finished file; the others follow without gaps. In
    // the last case 16 x 12 pixels at 6 bytes take 1152 bytes and end exactly at 4294967295; in
    // the one before, 18432 bytes do not fit into the 1000 left.
    uint64_t at;
    bool fits;
  } cases[] = {
      {"SHORT counts", 64, 48, 0, 0, 4096, true},
      {"one strip, LONG", 16, 12, 0, 0, 1u << 20, true},
      {"strip too big for SHORT", 64, 48, 0, 65536, 4096, false},
      {"strip fits SHORT", 64, 48, 0, 65535, 4096, true},
      {"one strip more", 64, 48, 1, 0, 4096, false},
      {"one strip less", 64, 48, -1, 0, 4096, false},
      {"past 32 bits", 64, 48, 0, 0, kLast32 - 1000, false},
      {"ends at 32 bits", 16, 12, 0, 0, kLast32 - 16 * 12 * 6, true},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn s = MakeStandIn(c.width, c.height);
    // Checks what the table relies on: the image of 12 rows is a single strip, and those of 48
    // rows have several.
    ASSERT_EQ(s.strips.offsets.size() == 1, c.height == 12);
    TiffStrips strips = s.strips;
    if (c.extraStrips > 0) {
      strips.offsets.push_back(strips.offsets.back());
      strips.byteCounts.push_back(1);
    } else if (c.extraStrips < 0) {
      strips.offsets.pop_back();
      strips.byteCounts.pop_back();
    }
    if (c.firstCount) strips.byteCounts[0] = c.firstCount;
    // Works on a copy, so that a refusal can be checked against the untouched stub.
    std::vector<unsigned char> file = s.stub;
    EXPECT_EQ(PointAtStrips(file, strips, c.at), c.fits);
    if (!c.fits) {
      EXPECT_TRUE(file == s.stub) << "changed although refused";
    }
    // Leaves out what cannot be read back: a refused directory, a first count that is not the
    // strip's real size, and an offset near 4 GiB, which would need a buffer that large.
    if (!c.fits || c.firstCount || c.at > (1u << 20)) continue;
    // The directory, then the strips where it says: libtiff reads the
    // encoder's pixels.
    file.resize(size_t(c.at), 0);
    // Appended in index order and without gaps, as PointAtStrips reckons: strip i starts at `at`
    // plus the sizes of those before it.
    for (size_t i = 0; i < strips.offsets.size(); ++i)
      file.insert(file.end(), s.encoded.data() + strips.offsets[i],
                  s.encoded.data() + strips.offsets[i] + strips.byteCounts[i]);
    const QString path = dir.filePath("pointed.tif"), plain = dir.filePath("plain.tif");
    QFile out(path), encoded(plain);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && encoded.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
    encoded.write(reinterpret_cast<const char*>(s.encoded.data()), qint64(s.encoded.size()));
    // QFile buffers its writes, so both files are closed before libtiff opens them.
    out.close();
    encoded.close();
    const std::vector<unsigned char> pixels = DecodedStrips(plain);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(DecodedStrips(path) == pixels);
  }
}

}  // namespace
