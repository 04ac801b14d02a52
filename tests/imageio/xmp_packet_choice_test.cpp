// Which XMP packet a load takes as the file's own: the one where its format
// keeps it (TIFF tag 700, a JPEG's APP1 XMP segment), else, in a file small
// enough to scan cheaply, the one a packet scan chooses.
#include <exempi/xmp.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "imageio/xmp_metadata.h"

namespace {

constexpr char kXap[] = "http://ns.adobe.com/xap/1.0/";

// A packet whose xmp:Rating names it, with its metadata date when given.
std::string Rdf(int rating, const char* date) {
  std::string d = std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                              "<rdf:Description rdf:about=\"\" xmlns:xmp=\"") +
                  kXap + "\" xmp:Rating=\"" + std::to_string(rating) + "\"";
  if (date) d += std::string(" xmp:MetadataDate=\"") + date + "\"";
  return d + "/></rdf:RDF></x:xmpmeta>";
}
std::string Wrapped(const std::string& body) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" + body +
         "<?xpacket end=\"w\"?>";
}
std::string Packet(int rating, const char* date = nullptr) { return Wrapped(Rdf(rating, date)); }
// Well wrapped, but its XML does not close.
const std::string kBroken = Wrapped("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");

// Where a packet sits in a fixture.
struct Placed {
  std::string own;       // tag 700 / APP1 XMP; none when empty
  std::string inside;    // ImageDescription / a COM segment
  std::string appended;  // after the file's last byte, as a trailing image's
};

bool WriteTiff(const QString& path, const Placed& p) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  const uint32_t w = 4, h = 2;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  if (!p.own.empty()) TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(p.own.size()), p.own.data());
  if (!p.inside.empty()) TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, p.inside.c_str());
  std::vector<unsigned char> row(w * 3, 90);
  bool ok = true;
  for (uint32_t y = 0; ok && y < h; ++y) ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
  TIFFClose(tif);
  return ok;
}

bool WriteJpeg(const QString& path, const Placed& p) {
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = 8;
  cinfo.image_height = 8;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (!p.own.empty()) {
    const std::string segment = std::string(kXap, sizeof kXap) + p.own;
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment.data()),
                      unsigned(segment.size()));
  }
  if (!p.inside.empty())
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(p.inside.data()),
                      unsigned(p.inside.size()));
  std::vector<unsigned char> row(8 * 3, 90);
  for (int y = 0; y < 8; ++y) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

bool Append(const QString& path, const std::string& bytes) {
  QFile file(path);
  return bytes.empty() || (file.open(QIODevice::Append) &&
                           file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()));
}

// The packet's xmp:Rating; 0 for no packet.
int ChosenRating(const QString& path) {
  XmpPacket packet;
  int32_t orientation = 0;
  ReadXmp(path, packet, orientation);
  int32_t rating = -1;
  if (!packet.Handle()) return 0;
  return packet.GetInt(kXap, "Rating", rating) ? rating : -1;
}

// The packet's xmp:Rating as the toolkit's packet scan of the whole file
// chooses it.
int ScannedRating(const QString& path) {
  int32_t rating = 0;
  const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  if (XmpFilePtr f = xmp_files_open_new(
          name.constData(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_USEPACKETSCANNING))) {
    if (XmpPtr xmp = xmp_files_get_new_xmp(f)) {
      if (!xmp_get_property_int32(xmp, kXap, "Rating", &rating, nullptr)) rating = -1;
      xmp_free(xmp);
    }
    xmp_files_close(f, XMP_CLOSE_NOOPTION);
    xmp_files_free(f);
  }
  return rating;
}

struct Case {
  const char* what;
  Placed placed;
  // The packet a scan of the whole file chose, which loads took before;
  // then what a load takes from a small file and from one too big to scan.
  int scanChose;
  int small;
  int large;
};

// The scan takes every packet whose wrapper closes and whose XML parses;
// of several, the latest xmp:MetadataDate, the later in the file on a tie,
// an undated one only over none. The file's own packet now wins whatever
// the dates (one found elsewhere belongs to what is embedded there: a
// thumbnail, a trailing image), and counts without a wrapper, as every
// format-aware reader takes it.
const Case kCases[] = {
    {"own only", {Packet(1), "", ""}, 1, 1, 1},
    {"elsewhere only", {"", Packet(2), ""}, 2, 2, 0},
    {"appended only", {"", "", Packet(3)}, 3, 3, 0},
    {"own and elsewhere, undated", {Packet(1), Packet(2), ""}, 1, 1, 1},
    {"own and appended, undated", {Packet(1), "", Packet(3)}, 1, 1, 1},
    {"own dated latest",
     {Packet(1, "2024-05-02T10:00:00Z"), Packet(2, "2024-05-01T10:00:00Z"), Packet(3)}, 1, 1, 1},
    {"elsewhere dated latest",
     {Packet(1, "2024-05-01T10:00:00Z"), Packet(2, "2024-05-02T10:00:00Z"), ""}, 2, 1, 1},
    {"own broken, elsewhere good", {kBroken, Packet(2), ""}, 2, 2, 0},
    {"own broken only", {kBroken, "", ""}, 0, 0, 0},
    {"own without a wrapper", {Rdf(4, nullptr), "", ""}, 0, 4, 4},
    {"own with trailing zeros", {Packet(5) + std::string(3, '\0'), "", ""}, 5, 5, 5},
    {"own with bytes around the wrapper", {"\n\x01" + Packet(6) + "junk", "", ""}, 6, 6, 6},
    {"own unwrapped with trailing zeros", {Rdf(7, nullptr) + std::string(2, '\0'), "", ""}, 0, 7, 7},
};

class XmpPacketChoiceTest : public ::testing::Test {
 protected:
  void TearDown() override { SetXmpPacketScanLimit(0); }
  QTemporaryDir dir;
};

TEST_F(XmpPacketChoiceTest, TiffAndJpegTakeTheFilesOwnPacket) {
  int n = 0;
  for (const Case& c : kCases) {
    for (const bool jpeg : {false, true}) {
      const QString path = dir.filePath(QStringLiteral("f%1.%2").arg(n++).arg(jpeg ? "jpg" : "tif"));
      ASSERT_TRUE(jpeg ? WriteJpeg(path, c.placed) : WriteTiff(path, c.placed));
      ASSERT_TRUE(Append(path, c.placed.appended));
      ASSERT_TRUE(XmpToolkitReady());
      EXPECT_EQ(ScannedRating(path), c.scanChose) << c.what << (jpeg ? " (JPEG)" : " (TIFF)");
      SetXmpPacketScanLimit(0);
      EXPECT_EQ(ChosenRating(path), c.small) << c.what << (jpeg ? " (JPEG)" : " (TIFF)");
      SetXmpPacketScanLimit(1);
      EXPECT_EQ(ChosenRating(path), c.large) << c.what << (jpeg ? " (JPEG), large" : " (TIFF), large");
    }
  }
}

}  // namespace
