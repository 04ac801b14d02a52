// Writes the seed corpora of the TIFF layout and metadata copy fuzz targets
// when DAUBERY_TIFF_LAYOUT_SEEDS or DAUBERY_METADATA_COPY_SEEDS names a
// folder; skips otherwise. The files are the same on every run.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "imageio/jpeg_codec.h"
#include "imageio/metadata_copy.h"
#include "imageio/xmp_metadata.h"

namespace {

constexpr char kXap[] = "http://ns.adobe.com/xap/1.0/";

void AddMetadata(const QString& path) {
  bool ok = false;
  RunExiftool({"-q", "-n", "-overwrite_original", "-EXIF:Orientation=6", "-EXIF:Make=Seed",
               "-EXIF:GPSLatitude=48.1", "-EXIF:GPSLatitudeRef=N", "-IPTC:Keywords=seed",
               "-Photoshop:XResolution=300", "-XMP-dc:Title=Seed", path},
              &ok);
  EXPECT_TRUE(ok) << qPrintable(path);
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The metadata target's form of JPEG segments: the mode byte, then each
// segment as its code (APPn as n, COM as 16), a big-endian length, data.
QByteArray SegmentsSeed(char mode, const std::vector<JpegMarker>& markers) {
  QByteArray seed(1, mode);
  for (const JpegMarker& m : markers) {
    seed.append(char(m.code == 0xFE ? 16 : m.code - 0xE0));
    seed.append(char(m.data.size() >> 8));
    seed.append(char(m.data.size() & 0xFF));
    seed.append(reinterpret_cast<const char*>(m.data.data()), int(m.data.size()));
  }
  return seed;
}

TEST(TiffLayoutSeeds, WriteTheLayoutsWhenAsked) {
  const QString folder = qEnvironmentVariable("DAUBERY_TIFF_LAYOUT_SEEDS");
  if (folder.isEmpty()) GTEST_SKIP() << "DAUBERY_TIFF_LAYOUT_SEEDS not set";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QDir dir(folder);
  struct Seed {
    const char* name;
    TiffFixture fixture;
  };
  std::vector<Seed> seeds = {
      {"strips_8_rgb.tif", LayoutFixture(8, 3, false, false, COMPRESSION_NONE)},
      {"strips_8_rgb_lzw.tif", LayoutFixture(8, 3, false, false, COMPRESSION_LZW)},
      {"strips_16_rgba_deflate.tif", LayoutFixture(16, 4, false, false, COMPRESSION_ADOBE_DEFLATE)},
      {"tiles_8_rgb_lzw.tif", LayoutFixture(8, 3, true, false, COMPRESSION_LZW)},
      {"tiles_16_rgba_deflate.tif", LayoutFixture(16, 4, true, false, COMPRESSION_ADOBE_DEFLATE)},
      {"planar_8_rgb.tif", LayoutFixture(8, 3, false, true, COMPRESSION_NONE)},
      {"planar_16_rgba_lzw.tif", LayoutFixture(16, 4, false, true, COMPRESSION_LZW)},
      {"tiles_planar_8_rgba.tif", LayoutFixture(8, 4, true, true, COMPRESSION_NONE)},
      {"tiles_planar_16_rgb_deflate.tif", LayoutFixture(16, 3, true, true, COMPRESSION_ADOBE_DEFLATE)},
      {"gray_8.tif", LayoutFixture(8, 1, false, false, COMPRESSION_NONE)},
      {"float_32_rgb.tif", LayoutFixture(32, 3, false, false, COMPRESSION_NONE)},
  };
  seeds[1].fixture.rowsPerStrip = 1;
  seeds[4].fixture.associatedAlpha = true;
  seeds[9].fixture.photometric = PHOTOMETRIC_MINISBLACK;
  seeds[10].fixture.sampleFormat = SAMPLEFORMAT_IEEEFP;
  for (const Seed& s : seeds)
    ASSERT_TRUE(WriteTiffFixture(dir.filePath(s.name), s.fixture, PatternSamples(s.fixture)))
        << s.name;

  TiffFixture thin = LayoutFixture(8, 3, false, false, COMPRESSION_LZW);
  thin.width = 1;
  thin.height = 40;
  ASSERT_TRUE(WriteTiffFixture(dir.filePath("thin_8_rgb_lzw.tif"), thin, PatternSamples(thin)));
  TiffFixture profiled = LayoutFixture(8, 3, false, false, COMPRESSION_NONE);
  profiled.profile = SrgbProfileBytes();
  // The profile's creation time would change the seed on every run.
  std::fill(profiled.profile.begin() + 24, profiled.profile.begin() + 36, 0);
  ASSERT_TRUE(WriteTiffFixture(dir.filePath("metadata_8_rgb.tif"), profiled,
                               PatternSamples(profiled)));
  AddMetadata(dir.filePath("metadata_8_rgb.tif"));

  // Several pages of different layouts, and a page with its thumbnail.
  std::vector<TiffFixture> pages = {
      LayoutFixture(8, 3, false, false, COMPRESSION_NONE),
      LayoutFixture(16, 4, true, false, COMPRESSION_LZW),
      LayoutFixture(8, 3, false, true, COMPRESSION_ADOBE_DEFLATE),
      LayoutFixture(8, 4, true, true, COMPRESSION_NONE)};
  for (TiffFixture& page : pages) page.width = page.height = 12;
  ASSERT_TRUE(WriteTiffPagesFixture(dir.filePath("pages_4_mixed.tif"), pages));
  TiffFixture reduced = LayoutFixture(8, 3, false, false, COMPRESSION_NONE);
  reduced.width = reduced.height = 5;
  reduced.subfileType = FILETYPE_REDUCEDIMAGE;
  ASSERT_TRUE(WriteTiffPagesFixture(dir.filePath("page_and_thumbnail.tif"),
                                    {LayoutFixture(8, 3, false, false, COMPRESSION_LZW), reduced}));
}

TEST(MetadataCopySeeds, WriteTheSourcesWhenAsked) {
  const QString folder = qEnvironmentVariable("DAUBERY_METADATA_COPY_SEEDS");
  if (folder.isEmpty()) GTEST_SKIP() << "DAUBERY_METADATA_COPY_SEEDS not set";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QDir dir(folder);
  const QString scratch = dir.filePath("scratch.jpg");
  ASSERT_TRUE(WriteSamplePictureJpeg(scratch, 16, 16));
  AddMetadata(scratch);
  std::vector<JpegMarker> markers;
  ASSERT_TRUE(ReadJpegMarkers(QFile::encodeName(scratch).toStdString(), markers));
  ASSERT_TRUE(QFile::remove(scratch));
  // Mode 0 (segments) with the pixels turned, and with the XMP kept.
  ASSERT_TRUE(WriteBytes(dir.filePath("segments_turned"), SegmentsSeed(4, markers)));
  ASSERT_TRUE(WriteBytes(dir.filePath("segments_keep_xmp"), SegmentsSeed(8, markers)));
  // A Photoshop segment whose ResolutionInfo the copy drops, between two
  // resources it keeps (one with an odd name and data size, so padded).
  const char irb[] =
      "Photoshop 3.0\0"
      "8BIM\x04\x04\x01" "A" "\0\0\0\x03" "abc\0"
      "8BIM\x03\xED\0\0" "\0\0\0\x10" "\0\x48\0\0\0\x01\0\x01\0\x48\0\0\0\x01\0\x01"
      "8BIM\x04\x0C\0\0" "\0\0\0\x02" "xy";
  const JpegMarker resources{0xED, std::vector<unsigned char>(irb, irb + sizeof irb - 1)};
  ASSERT_TRUE(WriteBytes(dir.filePath("segments_resolution_info"), SegmentsSeed(0, {resources})));

  // A packet just too big for one segment: a standard and an extension part.
  XmpPacket big;
  ASSERT_TRUE(big.SetText(kXap, "Label", std::string(66000, 'x').c_str()));
  UpdateXmp(big, QStringLiteral("Seed"), 6, true, 300.0);
  std::vector<JpegMarker> extended;
  ASSERT_TRUE(JpegXmpMarkers(big, extended));
  ASSERT_GE(extended.size(), 2u);
  ASSERT_TRUE(WriteBytes(dir.filePath("segments_extended_xmp"), SegmentsSeed(0, extended)));

  // Mode 1: source TIFFs with EXIF, IPTC and XMP, one of several pages.
  const QString tiff = dir.filePath("scratch.tif");
  TiffFixture f;
  ASSERT_TRUE(WriteTiffFixture(tiff, f, PatternSamples(f)));
  AddMetadata(tiff);
  ASSERT_TRUE(WriteBytes(dir.filePath("tiff_source_turned"), QByteArray(1, 5) + FileBytes(tiff)));
  ASSERT_TRUE(WriteTiffPagesFixture(tiff, {f, f}));
  AddMetadata(tiff);
  ASSERT_TRUE(WriteBytes(dir.filePath("tiff_source_pages"), QByteArray(1, 1) + FileBytes(tiff)));
  ASSERT_TRUE(QFile::remove(tiff));

  // Mode 2: XMP packets, a small one and one that needs the extension.
  XmpPacket small;
  ASSERT_TRUE(small.SetText(kXap, "Label", "seed"));
  UpdateXmp(small, QStringLiteral("Seed"), 6, false, 0.0);
  ASSERT_TRUE(WriteBytes(dir.filePath("xmp_small"),
                         QByteArray(1, 2) + QByteArray::fromStdString(SerializedForFile(small, false))));
  ASSERT_TRUE(WriteBytes(dir.filePath("xmp_extended"),
                         QByteArray(1, 10) + QByteArray::fromStdString(SerializedForFile(big, true))));
}

}  // namespace
