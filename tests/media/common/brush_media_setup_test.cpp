// The steps the textured-brush media share: the brush table loader on a
// small table of its own, and the straight-in, straight-out blurred source.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "image/render_exception.h"
#include "media/common/blurred_source.h"
#include "media/common/brush_media_setup.h"
#include "paint/toolkit/pixel_values.h"
#include "params/data_folders.h"

namespace {

// Values are kept in the order they were reported, so a test can compare the whole sequence.
class Reports : public ProgressUpdateSink {
 public:
  void SetProgress(double f) override { values.push_back(f); }
  std::vector<double> values;
};

// Entry i is written i + 1 pixels wide, so a loaded image names its file;
// "A-10.png", in groups 1 and 4, is written last by entry 6.
const std::vector<BrushFileEntry> kTable = {
    {1, 0, "A-00.png"}, {1, 1, "A-10.png"}, {2, 0, "B-00.png"}, {2, 0, "B-01.png"},
    {3, 1, "C-10.png"}, {4, 0, "D-00.png"}, {4, 1, "A-10.png"},
};

class BrushTableTest : public ::testing::Test {
 protected:
  // Files are written in table order, which matters for the name listed twice: entry 1 writes
  // "A-10.png" 2 pixels wide, then entry 6 overwrites it at 7.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("BrushTextures");
    for (size_t i = 0; i < kTable.size(); ++i) {
      QImage image(int(i) + 1, 3, QImage::Format_ARGB32);
      image.fill(qRgba(90, 90, 90, 200));
      ASSERT_TRUE(image.save(dir_.path() + "/BrushTextures/" + kTable[i].file));
    }
    SetFactoryDataFolder(dir_.path());
  }
  void TearDown() override { SetFactoryDataFolder(QString()); }

  QTemporaryDir dir_;
};

TEST_F(BrushTableTest, LoadsEachEntryIntoItsGroupAndSlot) {
  Reports progress;
  const std::shared_ptr<TextureList> list = LoadBrushTable(kTable, progress);
  ASSERT_EQ(list->GroupCount(), 4);
  // Groups count from 0 here and from 1 in the table. Width 2 appears nowhere, because both
  // entries naming "A-10.png" load the 7-pixel file. Files sharing a group and slot keep table
  // order, as 3 and 4 do, and a slot without entries is an empty list.
  const struct {
    int group, slot;
    std::vector<int> widths;
  } kCases[] = {
      {0, 0, {1}}, {0, 1, {7}}, {1, 0, {3, 4}}, {1, 1, {}}, {2, 0, {}}, {2, 1, {5}}, {3, 0, {6}}, {3, 1, {7}},
  };
  for (const auto& c : kCases) {
    std::vector<int> widths;
    for (const auto& image : list->GetBrush(c.group)->GetSlot(c.slot)) widths.push_back(image->Width());
    EXPECT_EQ(widths, c.widths) << "group " << c.group + 1 << " slot " << c.slot;
  }
  // Progress moves by quarters for the four groups, not by sevenths for the seven entries.
  EXPECT_EQ(progress.values, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
}

TEST_F(BrushTableTest, AMissingFileFailsTheLoad) {
  // One absent file out of the table is enough to make the whole load throw.
  ASSERT_TRUE(QFile::remove(dir_.path() + "/BrushTextures/C-10.png"));
  Reports progress;
  EXPECT_THROW(LoadBrushTable(kTable, progress), RenderException);
}

TEST(PremultiplyShortTest, ColourTimesAlphaAtTheSixteenBitScale) {
  // The product is rounded to the nearest: 1 x 16384 is exactly half of 32768 and gives 1, while 1
  // x 16383 falls just short and gives 0.
  const struct {
    unsigned short color, alpha, expected;
  } kCases[] = {
      {32768, 32768, 32768}, {32768, 16384, 16384}, {1, 16384, 1},
      {1, 16383, 0},         {20000, 0, 0},         {12345, 32768, 12345},
  };
  for (const auto& c : kCases) {
    Image<unsigned short> image(PixelFormat(kColorModelRGB, 3, true, 1, 1), Rect(0, 0, 1, 1));
    unsigned short* p = image.PixelAddress(0, 0);
    p[0] = p[1] = p[2] = c.color;
    p[3] = c.alpha;
    PremultiplyImage(image);
    EXPECT_EQ(p[0], c.expected) << c.color << " x " << c.alpha;
    EXPECT_EQ(p[3], c.alpha);
    // The format has to record the change, or later code would read the samples as straight colour
    // and multiply them again.
    EXPECT_EQ(image.format.straightAlpha, 0);
  }
}

TEST(BlurredSourceTest, CoversTheTileGrownByTheBlurAndStaysStraight) {
  Image<unsigned short> source(PixelFormat(kColorModelRGB, 3, true, 1, 1), Rect(0, 0, 40, 30));
  Pixel<unsigned short> fill(source.format);
  for (int i = 0; i < 3; ++i) fill[i] = 20000;
  // Half alpha makes the round trip visible: 20000 is 10000 when premultiplied, so a result left
  // in that form would miss the expected colour by far.
  fill[3] = 16384;
  source.FillRect(fill, source.GetRect());
  DummyAbortTester noAbort;
  Reports progress;
  // The tile lies at least 10 pixels inside the source on every side, leaving room for the result
  // to grow.
  const Image<unsigned short> blurred = BlurredSource(source, Rect(10, 10, 20, 20), 1.5f, &noAbort, &progress);
  const Rect tile(10, 10, 20, 20);
  // Together the three rectangle checks say that the result contains the whole tile, stays within
  // the source and is larger than the tile.
  EXPECT_EQ(blurred.GetRect().Intersected(tile), tile);
  EXPECT_EQ(source.GetRect().Intersected(blurred.GetRect()), blurred.GetRect());
  EXPECT_NE(blurred.GetRect(), tile);
  EXPECT_NE(blurred.format.straightAlpha, 0);
  // An even colour blurs to itself, give or take the round trip.
  const unsigned short* p = blurred.PixelAddress(15, 15);
  EXPECT_NEAR(p[0], 20000, 2);
  // Alpha is not divided back, so an even field must return it exactly.
  EXPECT_EQ(p[3], 16384);
}

}  // namespace
