// XMP too big for one JPEG segment: written and read as Extended XMP, with
// the orientation in EXIF and XMP agreeing with the pixels.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "imageio/image_io.h"
#include "imageio/jpeg_codec.h"
#include "imageio/metadata_copy.h"
#include "imageio/xmp_metadata.h"

namespace {

constexpr char kDc[] = "http://purl.org/dc/elements/1.1/";
constexpr char kTiff[] = "http://ns.adobe.com/tiff/1.0/";
constexpr char kStandardHeader[] = "http://ns.adobe.com/xap/1.0/";  // and its zero
constexpr size_t kStandardHeaderSize = 29;
constexpr char kExtensionHeader[] = "http://ns.adobe.com/xmp/extension/";
constexpr size_t kExtensionHeaderSize = 35;

// Text that does not repeat within a few hundred characters, so that a
// lost or doubled part shows.
std::string LongText(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "harbour light " + std::to_string(i) + " ";
  text.resize(size);
  return text;
}

bool HasPrefix(const JpegMarker& m, const char* prefix, size_t size) {
  return m.code == 0xE1 && m.data.size() >= size && std::memcmp(m.data.data(), prefix, size) == 0;
}

// The XMP segments of a JPEG as the standard lays them out.
struct XmpLayout {
  std::vector<JpegMarker> standard, extension;
  std::string standardPacket, guid;
  std::vector<JpegMarker> all;
};

XmpLayout LayoutOf(const QString& path) {
  XmpLayout layout;
  EXPECT_TRUE(ReadJpegMarkers(QFile::encodeName(path).toStdString(), layout.all));
  for (const JpegMarker& m : layout.all) {
    if (HasPrefix(m, kStandardHeader, kStandardHeaderSize)) layout.standard.push_back(m);
    if (HasPrefix(m, kExtensionHeader, kExtensionHeaderSize)) layout.extension.push_back(m);
  }
  if (layout.standard.size() == 1)
    layout.standardPacket.assign(layout.standard[0].data.begin() + kStandardHeaderSize,
                                 layout.standard[0].data.end());
  // The note in either of the serialiser's forms.
  for (const std::string open : {"xmpNote:HasExtendedXMP=\"", "xmpNote:HasExtendedXMP>"}) {
    const size_t at = layout.standardPacket.find(open);
    if (at != std::string::npos) layout.guid = layout.standardPacket.substr(at + open.size(), 32);
  }
  return layout;
}

std::string Md5Hex(const std::string& text) {
  return QCryptographicHash::hash(QByteArray(text.data(), int(text.size())),
                                  QCryptographicHash::Md5)
      .toHex()
      .toUpper()
      .toStdString();
}

bool HaveExiftool() { return !QStandardPaths::findExecutable("exiftool").isEmpty(); }

class ExtendedXmpTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }

  // A JPEG whose XMP, made in memory, says orientation 6 and holds a long
  // dc:source: no outside tool needed.
  QString TurnedSource(const QString& name, const std::string& text) {
    const QString plain = Path("plain.jpg");
    EXPECT_TRUE(WriteSamplePictureJpeg(plain, 64, 48));
    ImageIO maker;
    maker.Load(plain);
    EXPECT_TRUE(maker.metadata.SetText(kDc, "source", text.c_str()));
    EXPECT_TRUE(maker.metadata.SetText(kDc, "format", "image/jpeg"));
    maker.orientation = 6;
    EXPECT_NO_THROW(maker.Save(plain, Path(name), ParameterMap(), maker.image, 0.9f));
    return Path(name);
  }

  QTemporaryDir dir;
};

// Saved with XMP orientation 6, loaded (turned upright) and saved again.
TEST_F(ExtendedXmpTest, BigPacketIsSplitPerTheStandardAndReadBack) {
  struct Case {
    size_t textSize;
    size_t extensionSegments;  // 65400 bytes each, the last one shorter
  } cases[] = {
      {1000, 0},    // one segment as ever, no note
      {63000, 1},   // fits alone, not with the program's padding and properties
      {90000, 2},   // the size that lost its orientation
      {200000, 4},  // several parts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textSize);
    const std::string text = LongText(c.textSize);
    TurnedSource("turned.jpg", text);
    ImageIO io;
    io.Load(Path("turned.jpg"));
    ASSERT_EQ(io.image->rect.Width(), 48) << "read orientation 6 from the standard packet";
    EXPECT_NE(io.metadata.Serialized().find(text), std::string::npos) << "extension merged";
    EXPECT_EQ(io.metadata.Serialized().find("HasExtendedXMP"), std::string::npos);
    ASSERT_NO_THROW(io.Save(Path("turned.jpg"), Path("upright.jpg"), ParameterMap(), io.image,
                            0.9f));

    const XmpLayout layout = LayoutOf(Path("upright.jpg"));
    ASSERT_EQ(layout.standard.size(), 1u);
    EXPECT_LE(layout.standard[0].data.size(), 65533u);
    EXPECT_EQ(layout.extension.size(), c.extensionSegments);
    if (c.extensionSegments == 0) {
      EXPECT_EQ(layout.standardPacket.find("HasExtendedXMP"), std::string::npos);
      EXPECT_NE(layout.standardPacket.find(text), std::string::npos);
    } else {
      ASSERT_EQ(layout.guid.size(), 32u) << layout.standardPacket.substr(0, 2000);
      std::string extended;
      ASSERT_TRUE(JpegExtendedXmp(layout.all, layout.guid, extended));
      EXPECT_EQ(Md5Hex(extended), layout.guid);
      EXPECT_NE(extended.find(text), std::string::npos);
      uint32_t offset = 0;
      for (const JpegMarker& m : layout.extension) {
        const unsigned char* p = m.data.data() + kExtensionHeaderSize;
        EXPECT_EQ(std::string(p, p + 32), layout.guid);
        EXPECT_EQ(uint32_t(p[32]) << 24 | p[33] << 16 | p[34] << 8 | p[35], extended.size());
        EXPECT_EQ(uint32_t(p[36]) << 24 | p[37] << 16 | p[38] << 8 | p[39], offset);
        EXPECT_LE(m.data.size() - kExtensionHeaderSize - 40, 65400u);
        offset += uint32_t(m.data.size() - kExtensionHeaderSize - 40);
      }
      EXPECT_EQ(offset, extended.size());
      // What the program sets stays where every reader finds it.
      for (const char* kept : {"xmp:CreatorTool", "tiff:Orientation"})
        EXPECT_NE(layout.standardPacket.find(kept), std::string::npos) << kept;
      EXPECT_EQ(extended.find("tiff:Orientation"), std::string::npos);
    }
    ImageIO again;
    again.Load(Path("upright.jpg"));
    EXPECT_EQ(again.image->rect.Width(), 48) << "turned twice";
    int32_t orientation = 0;
    EXPECT_TRUE(again.metadata.GetInt(kTiff, "Orientation", orientation));
    EXPECT_EQ(orientation, 1);
    EXPECT_NE(again.metadata.Serialized().find(text), std::string::npos);
  }
}

// A note whose extension is gone (as older saves left it) names nothing:
// it is not written again.
TEST_F(ExtendedXmpTest, NoteWithoutItsExtensionIsDropped) {
  const std::string text = LongText(90000);
  const XmpLayout split = LayoutOf(TurnedSource("split.jpg", text));
  ASSERT_EQ(split.extension.size(), 2u);
  std::vector<JpegMarker> kept;
  for (const JpegMarker& m : JpegMarkersToCopy(split.all, false, true))
    if (!HasPrefix(m, kExtensionHeader, kExtensionHeaderSize)) kept.push_back(m);
  ImageIO io;
  io.Load(Path("split.jpg"));
  {
    std::FILE* file = std::fopen(QFile::encodeName(Path("stale.jpg")).constData(), "wb");
    ASSERT_NE(file, nullptr);
    WriteJpeg(file, *io.image, 90, 72, 72, kept);
    ASSERT_EQ(std::fclose(file), 0);
  }
  io.Load(Path("stale.jpg"));
  EXPECT_EQ(io.metadata.Serialized().find("HasExtendedXMP"), std::string::npos);
  ASSERT_NO_THROW(io.Save(Path("stale.jpg"), Path("out.jpg"), ParameterMap(), io.image, 0.9f));
  const XmpLayout out = LayoutOf(Path("out.jpg"));
  ASSERT_EQ(out.standard.size(), 1u);
  EXPECT_TRUE(out.extension.empty());
  EXPECT_EQ(out.standardPacket.find("HasExtendedXMP"), std::string::npos);
  EXPECT_NE(out.standardPacket.find("tiff:Orientation"), std::string::npos);
}

// With no updated packet, the source's own (orientation 6) must not go with
// pixels turned upright.
TEST_F(ExtendedXmpTest, UnwritablePacketDropsTheSourcesStaleOne) {
  const QString source = TurnedSource("turned.jpg", LongText(100));
  ImageIO io;
  io.Load(source);
  ASSERT_EQ(io.image->rect.Width(), 48);
  SimulateXmpToolkitFailureForTesting(true);
  EXPECT_NO_THROW(io.Save(source, Path("out.jpg"), ParameterMap(), io.image, 0.9f));
  SimulateXmpToolkitFailureForTesting(false);
  const XmpLayout out = LayoutOf(Path("out.jpg"));
  EXPECT_TRUE(out.standard.empty());
  EXPECT_TRUE(out.extension.empty());
  ImageIO again;
  again.Load(Path("out.jpg"));
  EXPECT_EQ(again.image->rect.Width(), 48) << "turned twice";
}

// exiftool as the independent reader, and as the maker of sources: one that
// fits a segment only in exiftool's tight form, one it writes as Extended
// XMP itself.
TEST_F(ExtendedXmpTest, ExiftoolSeesTheDescriptionAndOrientationOne) {
  if (!HaveExiftool()) GTEST_SKIP() << "exiftool is not installed";
  for (const size_t size : {size_t(63000), size_t(90000)}) {
    SCOPED_TRACE(size);
    const std::string text = LongText(size);
    const QString source = Path("source.jpg"), target = Path("upright.jpg");
    ASSERT_TRUE(WriteSamplePictureJpeg(source, 64, 48));
    {
      QFile file(Path("description.txt"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(text.data(), qint64(text.size())), qint64(text.size()));
    }
    bool ok = false;
    RunExiftool({"-q", "-n", "-overwrite_original", "-EXIF:Orientation=6",
                 "-XMP-tiff:Orientation=6", "-XMP-dc:Description<=" + Path("description.txt"),
                 source},
                &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(LayoutOf(source).extension.empty(), size == 63000) << "the source as meant";

    ImageIO io;
    io.Load(source);
    ASSERT_EQ(io.image->rect.Width(), 48);
    ASSERT_NO_THROW(io.Save(source, target, ParameterMap(), io.image, 0.9f));

    EXPECT_EQ(RunExiftool({"-b", "-XMP-dc:Description", target}).toStdString(), text);
    EXPECT_EQ(RunExiftool({"-s3", "-n", "-EXIF:Orientation", target}).trimmed(), "1");
    EXPECT_EQ(RunExiftool({"-s3", "-n", "-XMP-tiff:Orientation", target}).trimmed(), "1");
    EXPECT_EQ(RunExiftool({"-s3", "-Warning", target}).trimmed(), "");
    const XmpLayout layout = LayoutOf(target);
    ASSERT_EQ(layout.standard.size(), 1u);
    EXPECT_FALSE(layout.extension.empty());
    EXPECT_EQ(RunExiftool({"-s3", "-XMP-xmpNote:HasExtendedXMP", target}).trimmed().toStdString(),
              layout.guid);
  }
}

}  // namespace
