// Writes the reader fixtures as a fuzz corpus when DAUBERY_IMAGE_FUZZ_SEEDS
// names a folder; does nothing otherwise.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>

#include "image_fixtures.h"

namespace {

// Each fixture is written through an ASSERT, so the first failed write ends the run and leaves a
// partial corpus.
TEST(ImageReaderSeeds, WriteTheFixturesWhenAsked) {
  const QString folder = qEnvironmentVariable("DAUBERY_IMAGE_FUZZ_SEEDS");
  if (folder.isEmpty()) GTEST_SKIP() << "DAUBERY_IMAGE_FUZZ_SEEDS not set";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QDir dir(folder);
  ASSERT_TRUE(WriteSamplePictureJpeg(dir.filePath("photo.jpg"), 48, 32));
  ASSERT_TRUE(
      WriteJpegFixture(dir.filePath("gray.jpg"), 8, 8, 1, std::vector<unsigned char>(64, 90)));
  // The loops give 2 x 2 x 2 x 2 x 3 = 48 files, layout0.tif to layout47.tif. The numbers follow
  // the loop order, so reordering the loops changes which layout a name stands for.
  int n = 0;
  for (int bits : {8, 16})
    for (int samples : {3, 4})
      for (bool tiled : {false, true})
        for (bool planar : {false, true})
          for (int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
            TiffFixture f = LayoutFixture(bits, samples, tiled, planar, compression);
            // Tiled four-channel files are tagged as premultiplied and stripped ones as straight,
            // so the corpus holds both kinds.
            f.associatedAlpha = samples == 4 && tiled;
            ASSERT_TRUE(WriteTiffFixture(dir.filePath(QStringLiteral("layout%1.tif").arg(n++)), f,
                                         PatternSamples(f)));
          }
  bool ok = false;
  // The number 0 went to the 8-bit, three-channel, stripped, contiguous, uncompressed layout. With
  // -n, exiftool takes the 6 as the raw orientation value.
  RunExiftool({"-q", "-n", "-overwrite_original", "-EXIF:Orientation=6", "-XMP-dc:Title=Seed",
               dir.filePath("photo.jpg"), dir.filePath("layout0.tif")},
              &ok);
  EXPECT_TRUE(ok);
}

}  // namespace
