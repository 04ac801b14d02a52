/*
 * Tags small pictures with an orientation, loads them through ImageIO and checks pixels, size and
 * the reported number. Values 3, 6 and 8 must turn the pixels and report 1, while mirrored values
 * keep both pixels and number. Expected pixels come from a table that maps each upright position
 * back to its source, or from an untagged copy of the same picture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "image_fixtures.h"
#include "imageio/image_io.h"

namespace {

// A 40 x 30 TIFF whose every pixel names its own position.
std::vector<uint32_t> PositionSamples(const TiffFixture& f) {
  std::vector<uint32_t> s;
  // Both factors keep the samples within 8 bits: x reaches 39 * 6 = 234 and y reaches 29 * 8 =
  // 232. No two positions share a pair, so a misplaced pixel shows.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) s.insert(s.end(), {uint32_t(x) * 6, uint32_t(y) * 8, 77});
  return s;
}

struct Turn {
  int orientation;
  bool swapsSize;
  // The source pixel that lands at (x, y) of the upright image, W x H the
  // source size.
  void (*source)(int x, int y, int w, int h, int& sx, int& sy);
};

const Turn kTurns[] = {
    {3, false,
     [](int x, int y, int w, int h, int& sx, int& sy) {
       sx = w - 1 - x;
       sy = h - 1 - y;
     }},
    {6, true,
     [](int x, int y, int, int h, int& sx, int& sy) {
       // Upright (0, 0) comes from source (0, 29), the bottom left corner, when h is 30.
       sx = y;
       sy = h - 1 - x;
     }},
    {8, true,
     [](int x, int y, int w, int, int& sx, int& sy) {
       // Upright (0, 0) comes from source (39, 0), the top right corner, when w is 40.
       sx = w - 1 - y;
       sy = x;
     }},
};

class OrientationTest : public ::testing::Test {
 protected:
  // The file name carries orientation, tag and depth, so calls within one test do not overwrite
  // each other. Failures are EXPECTs because gtest's ASSERT cannot be used in a function that
  // returns a value.
  QString Tagged(int orientation, const char* tag, bool sixteen = false) {
    TiffFixture f;
    f.width = 40;
    f.height = 30;
    f.bits = sixteen ? 16 : 8;
    const QString path =
        dir.filePath(QStringLiteral("o%1%2%3.tif").arg(orientation).arg(tag).arg(f.bits));
    EXPECT_TRUE(WriteTiffFixture(path, f, PositionSamples(f)));
    bool ok = false;
    // TIFF's smart handler takes tag 274 over the packet, so both carry it.
    RunExiftool({"-q", "-n", "-overwrite_original",
                 QStringLiteral("-%1:Orientation=%2").arg(tag).arg(orientation),
                 QStringLiteral("-IFD0:Orientation=%1").arg(orientation), path},
                &ok);
    EXPECT_TRUE(ok);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(OrientationTest, XmpThreeSixAndEightTurnUpright) {
  for (bool sixteen : {false, true}) {
    for (const Turn& t : kTurns) {
      ImageIO io;
      io.Load(Tagged(t.orientation, "XMP-tiff", sixteen));
      const KWImageBuffer& b = *io.image;
      EXPECT_EQ(io.orientation, 1) << t.orientation;
      // A wrong size ends the test here, as the loops below would map positions outside the
      // source.
      ASSERT_EQ(b.rect.Width(), t.swapsSize ? 30 : 40) << t.orientation;
      ASSERT_EQ(b.rect.Height(), t.swapsSize ? 40 : 30) << t.orientation;
      int wrong = 0;
      for (int y = 0; y < b.rect.Height(); ++y)
        for (int x = 0; x < b.rect.Width(); ++x) {
          int sx = 0, sy = 0;
          t.source(x, y, 40, 30, sx, sy);
          if (!sixteen) {
            wrong += SampleAt(b, x, y, 0) != uint32_t(sx * 6) ||
                     SampleAt(b, x, y, 1) != uint32_t(sy * 8);
          } else {
            // Scales 0..65535 to 0..32768, rounding to nearest: a stored 6 becomes (196608 +
            // 32768) / 65535 = 3.
            wrong += SampleAt(b, x, y, 0) != (uint32_t(sx * 6) * 32768 + 32768) / 65535 ||
                     SampleAt(b, x, y, 1) != (uint32_t(sy * 8) * 32768 + 32768) / 65535;
          }
        }
      EXPECT_EQ(wrong, 0) << t.orientation << (sixteen ? " 16-bit" : " 8-bit");
    }
  }
}

TEST_F(OrientationTest, MirroredOrientationsStayAsTheyAre) {
  for (int orientation : {2, 4, 5, 7}) {
    ImageIO io;
    io.Load(Tagged(orientation, "XMP-tiff"));
    EXPECT_EQ(io.orientation, orientation);
    ASSERT_EQ(io.image->rect, Rect(0, 0, 40, 30)) << orientation;
    // A left-right flip would put 0 here, and a top-bottom flip would put 0 at the next position
    // checked.
    EXPECT_EQ(SampleAt(*io.image, 39, 0, 0), 39u * 6) << orientation;
    EXPECT_EQ(SampleAt(*io.image, 0, 29, 1), 29u * 8) << orientation;
  }
}

// The metadata toolkit's file handler fails on a relative path with a short
// folder in it and prints its exception; the read must stay silent.
TEST_F(OrientationTest, RelativePathWithFolderStillReadsThePacket) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("t")));
  const QString path = dir.filePath(QStringLiteral("t/r.jpg"));
  ASSERT_TRUE(WriteSamplePictureJpeg(path, 40, 30));
  bool ok = false;
  RunExiftool({"-q", "-n", "-overwrite_original", "-XMP-tiff:Orientation=2", path}, &ok);
  ASSERT_TRUE(ok);
  // The current directory belongs to the whole process, so it is put back before the expectations
  // run.
  const QString oldCurrent = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  ImageIO io;
  testing::internal::CaptureStderr();
  io.Load(QStringLiteral("t/r.jpg"));
  const std::string printed = testing::internal::GetCapturedStderr();
  QDir::setCurrent(oldCurrent);
  EXPECT_EQ(io.orientation, 2);
  EXPECT_EQ(printed, "");
}

TEST_F(OrientationTest, ExifOnlyOrientationAlsoTurns) {
  // JPEG, where the orientation lives in the EXIF segment alone.
  const QString plain = dir.filePath("plain.jpg");
  const QString turned = dir.filePath("turned.jpg");
  ASSERT_TRUE(WriteSamplePictureJpeg(plain, 40, 30));
  ASSERT_TRUE(WriteSamplePictureJpeg(turned, 40, 30));
  bool ok = false;
  RunExiftool({"-q", "-n", "-overwrite_original", "-EXIF:Orientation=6", turned}, &ok);
  ASSERT_TRUE(ok);
  ImageIO upright, sideways;
  upright.Load(plain);
  sideways.Load(turned);
  EXPECT_EQ(sideways.orientation, 1);
  ASSERT_EQ(sideways.image->rect, Rect(0, 0, 30, 40));
  int wrong = 0;
  // Same mapping as for 6 in kTurns, with h = 30, so h - 1 - x is 29 - x.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 30; ++x)
      for (int c = 0; c < 3; ++c)
        wrong += SampleAt(*sideways.image, x, y, c) != SampleAt(*upright.image, y, 29 - x, c);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
