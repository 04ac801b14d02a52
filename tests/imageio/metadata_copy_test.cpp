/*
 * Checks which metadata survives when ImageIO loads a JPEG or TIFF and saves it in the same
 * format. Exiftool plants known tags in a source, the file goes through Load and Save, and the
 * listings before and after are compared as sets of lines. Differences are accepted only if they
 * match a short pattern of tags the save may change, so a newly lost or gained tag fails without
 * being named in advance. Orientation is tested apart, because loading turns the pixels and the
 * saved tags must then say upright.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "image_fixtures.h"
#include "imageio/image_io.h"

namespace {

// "[Group] Tag : value" lines of an exiftool listing, minus the file
// system's and the encoder's own structure.
QSet<QString> Listing(const QString& path) {
  // File name and directory are excluded because they differ between source and target by nature.
  // The -n option prints raw values in place of exiftool's wording.
  bool ok = false;
  const QString text =
      RunExiftool({"-a", "-G1", "-s", "-n", "-x", "FileName", "-x", "Directory", path}, &ok);
  EXPECT_TRUE(ok);
  static const QStringList structural = {"[ExifTool]", "[System]", "[File]", "[JFIF]",
                                         "[Composite]"};
  QSet<QString> lines;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    const QString group = line.section(' ', 0, 0);
    // Simplifying collapses the padding exiftool uses to align its columns, so equal tags give
    // equal lines. Being a set, the result ignores order and merges repeated lines.
    if (!structural.contains(group)) lines.insert(line.simplified());
  }
  return lines;
}

// A QSet has no stable order, so sorting keeps failure messages the same from run to run.
QStringList Sorted(const QSet<QString>& set) {
  QStringList list = set.values();
  list.sort();
  return list;
}

bool WriteFile(const QString& path, const std::vector<unsigned char>& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
             qint64(bytes.size());
}

class MetadataCopyTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }

  // A JPEG source with EXIF (and its thumbnail), IPTC, XMP, an ICC profile,
  // Photoshop resolution and a comment.
  QString RichJpeg(const QString& name, int exifOrientation) {
    const QString path = Path(name);
    EXPECT_TRUE(WriteSamplePictureJpeg(path, 64, 48));
    // The thumbnail and the profile must be on disk before exiftool runs, because its <= form
    // reads a tag's value from a file.
    EXPECT_TRUE(WriteSamplePictureJpeg(Path("thumb.jpg"), 16, 12));
    EXPECT_TRUE(WriteFile(Path("srgb.icc"), SrgbProfileBytes()));
    bool ok = false;
    RunExiftool({"-q", "-n", "-overwrite_original", "-EXIF:Make=Velo", "-EXIF:Model=X1",
                 "-EXIF:DateTimeOriginal=2020:01:02 03:04:05",
                 QStringLiteral("-EXIF:Orientation=%1").arg(exifOrientation),
                 "-IPTC:Keywords=harbour", "-IPTC:By-line=Anna", "-XMP-dc:Title=Harbour",
                 "-ThumbnailImage<=" + Path("thumb.jpg"), "-ICC_Profile<=" + Path("srgb.icc"),
                 "-Photoshop:XResolution=300", "-Photoshop:YResolution=300", "-Comment=kept", path},
                &ok);
    EXPECT_TRUE(ok);
    return path;
  }

  QTemporaryDir dir;
};

TEST_F(MetadataCopyTest, JpegKeepsEverythingButThumbnailAndResolutionInfo) {
  const QString source = RichJpeg("rich.jpg", 1);
  ImageIO io;
  io.Load(source);
  ASSERT_NO_THROW(io.Save(source, Path("out.jpg"), ParameterMap(), io.image, 0.9f));
  const QSet<QString> before = Listing(source), after = Listing(Path("out.jpg"));
  // What may change, and nothing else.
  const QRegularExpression allowed(
      "^\\[(IFD1|Photoshop)\\] |^\\[XMP-xmp\\] CreatorTool |^\\[XMP-tiff\\] Orientation "
      "|^\\[XMP-x\\] XMPToolkit ");
  QStringList unexpected;
  // The differences are taken both ways, so a changed value shows up twice: if Make went from Velo
  // to another name, the old line would count as lost and the new one as gained.
  for (const QString& line : Sorted(before - after))
    if (!allowed.match(line).hasMatch()) unexpected << "lost " + line;
  for (const QString& line : Sorted(after - before))
    if (!allowed.match(line).hasMatch()) unexpected << "gained " + line;
  EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
  EXPECT_TRUE(after.contains("[XMP-xmp] CreatorTool : Velquor Daubery 4"));
  for (const char* kept :
       {"[IFD0] Make : Velo", "[IPTC] Keywords : harbour", "[XMP-dc] Title : Harbour",
        "[File] Comment : kept", "[ICC-header] ProfileClass : mntr"})
    EXPECT_TRUE(before.contains(kept) == after.contains(kept)) << kept;
  // Exiftool prints nothing for a tag that is absent, so empty output shows that the thumbnail is
  // gone.
  const QString thumbnail = RunExiftool({"-s3", "-ThumbnailLength", Path("out.jpg")});
  EXPECT_EQ(thumbnail.trimmed(), "");
}

TEST_F(MetadataCopyTest, TurnedImageGetsOrientationOneInExifToo) {
  TiffFixture f;
  // The sides differ so that a quarter turn is visible: orientation 6 turns 64 x 48 into 48 x 64,
  // and the width alone tells whether it was applied.
  f.width = 64;
  f.height = 48;
  ASSERT_TRUE(WriteTiffFixture(Path("turned.tif"), f, PatternSamples(f)));
  bool ok = false;
  // The TIFF gets the orientation in its directory and in its XMP, so both copies must be reset.
  // The JPEG source has it only in EXIF, yet its output must carry an XMP orientation of 1 as
  // well.
  RunExiftool({"-q", "-n", "-overwrite_original", "-IFD0:Orientation=6", "-XMP-tiff:Orientation=6",
               Path("turned.tif")},
              &ok);
  ASSERT_TRUE(ok);
  struct Case {
    QString source, target, exifTag;
  } cases[] = {{RichJpeg("turned.jpg", 6), Path("upright.jpg"), "-EXIF:Orientation"},
               {Path("turned.tif"), Path("upright.tif"), "-IFD0:Orientation"}};
  for (const Case& c : cases) {
    ImageIO io;
    io.Load(c.source);
    ASSERT_EQ(io.image->rect.Width(), 48);
    ASSERT_NO_THROW(io.Save(c.source, c.target, ParameterMap(), io.image, 0.9f));
    EXPECT_EQ(RunExiftool({"-s3", "-n", c.exifTag, c.target}).trimmed(), "1")
        << c.target.toStdString();
    EXPECT_EQ(RunExiftool({"-s3", "-n", "-XMP-tiff:Orientation", c.target}).trimmed(), "1");
    ImageIO again;
    again.Load(c.target);
    // If a tag still said 6, this load would turn the upright pixels again and the width would be
    // 64.
    EXPECT_EQ(again.image->rect.Width(), 48) << "turned twice: " << c.target.toStdString();
  }
}

TEST_F(MetadataCopyTest, TiffKeepsItsTags) {
  TiffFixture f;
  f.compression = 5;
  f.profile = SrgbProfileBytes();
  const QString source = Path("rich.tif");
  ASSERT_TRUE(WriteTiffFixture(source, f, PatternSamples(f)));
  bool ok = false;
  RunExiftool({"-q", "-n", "-overwrite_original", "-EXIF:Make=Velo", "-EXIF:Artist=Anna",
               "-EXIF:DateTimeOriginal=2020:01:02 03:04:05", "-IPTC:Keywords=harbour",
               "-XMP-dc:Title=Harbour", source},
              &ok);
  ASSERT_TRUE(ok);
  ImageIO io;
  io.Load(source);
  ASSERT_NO_THROW(io.Save(source, Path("out.tif"), ParameterMap(), io.image, 0.9f));
  const QSet<QString> before = Listing(source), after = Listing(Path("out.tif"));
  // Strip layout follows from how the pixels are written anew, so it may differ. Other directory
  // tags, such as Make and Artist, must come through unchanged.
  const QRegularExpression allowed(
      "^\\[IFD0\\] (StripOffsets|StripByteCounts|RowsPerStrip|Software|SampleFormat) "
      "|^\\[XMP-xmp\\] CreatorTool "
      "|^\\[XMP-tiff\\] Orientation |^\\[XMP-x\\] XMPToolkit ");
  QStringList unexpected;
  for (const QString& line : Sorted(before - after))
    if (!allowed.match(line).hasMatch()) unexpected << "lost " + line;
  for (const QString& line : Sorted(after - before))
    if (!allowed.match(line).hasMatch()) unexpected << "gained " + line;
  EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
  EXPECT_TRUE(after.contains("[XMP-xmp] CreatorTool : Velquor Daubery 4"));
  EXPECT_TRUE(after.contains("[XMP-dc] Title : Harbour"));
  ImageIO reader;
  reader.Load(Path("out.tif"));
  // The reload confirms through ImageIO itself that the profile kept its size and that compression
  // 5, set in the fixture, was used again.
  EXPECT_EQ(reader.iccProfileSize, f.profile.size());
  EXPECT_EQ(reader.tiffCompression, 5);
}

}  // namespace
