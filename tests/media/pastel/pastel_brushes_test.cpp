/*
 * Loads the pastel brushes from a made-up data folder and checks that each of the sixteen files
 * lands in its group and slot, and that one missing file fails the whole load. The fixture gives
 * each image a width taken from its row in the table, so the tests can read the widths back from
 * the loaded list and tell which file went where.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "image/progress.h"
#include "image/render_exception.h"
#include "media/pastel/pastel_brushes.h"
#include "paint/toolkit/brush_texture.h"
#include "params/data_folders.h"

namespace {

// Groups count from 1 here, as in the file names, while GetBrush() counts from 0, so lookups
// subtract 1.
struct Expected {
  int group;  // 1..4
  int slot;
  const char* file;
};

// The load order of the pastel brushes. Group 4's edge brush is its own
// file, where the oil paint medium reuses its first group's.
const Expected kTable[] = {
    {1, 0, "PastelBrush1-00.png"}, {1, 0, "PastelBrush1-01.png"}, {1, 0, "PastelBrush1-02.png"},
    {1, 0, "PastelBrush1-03.png"}, {1, 1, "PastelBrush1-10.png"}, {2, 0, "PastelBrush2-00.png"},
    {2, 0, "PastelBrush2-01.png"}, {2, 1, "PastelBrush2-10.png"}, {3, 0, "PastelBrush3-00.png"},
    {3, 0, "PastelBrush3-01.png"}, {3, 1, "PastelBrush3-10.png"}, {4, 0, "PastelBrush4-00.png"},
    {4, 0, "PastelBrush4-01.png"}, {4, 0, "PastelBrush4-02.png"}, {4, 0, "PastelBrush4-03.png"},
    {4, 1, "PastelBrush4-10.png"},
};

// Keeps each reported fraction in call order, so a test can compare the whole sequence.
class Reports : public ProgressUpdateSink {
 public:
  void SetProgress(double f) override { values.push_back(f); }
  std::vector<double> values;
};

// A data folder whose brush file number i is i + 1 pixels wide, so a loaded
// image names its file.
class BrushFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("BrushTextures");
    for (size_t i = 0; i < std::size(kTable); ++i) {
      // Row 0 gives a width of 1 and row 15 a width of 16.
      QImage image(int(i) + 1, 3, QImage::Format_ARGB32);
      image.fill(qRgba(90, 90, 90, 200));
      ASSERT_TRUE(image.save(dir_.path() + "/BrushTextures/" + kTable[i].file));
    }
    SetFactoryDataFolder(dir_.path());
  }
  // dir_ deletes its folder along with the fixture, so the setting must not go on pointing there.
  void TearDown() override { SetFactoryDataFolder(QString()); }

  QTemporaryDir dir_;
};

TEST_F(BrushFolderTest, LoadsEveryFileIntoItsGroupAndSlotInOrder) {
  Reports progress;
  const std::shared_ptr<TextureList> list = LoadPastelBrushes(progress);
  ASSERT_EQ(list->GroupCount(), 4);
  // Rows that share a slot must come back in table order: group 1 expects widths 1, 2, 3, 4 in
  // slot 0 and 5 in slot 1.
  std::vector<int> next[4][2] = {};
  for (size_t i = 0; i < std::size(kTable); ++i) next[kTable[i].group - 1][kTable[i].slot].push_back(int(i) + 1);
  for (int g = 0; g < 4; ++g)
    for (int s = 0; s < 2; ++s) {
      std::vector<int> widths;
      for (const auto& image : list->GetBrush(g)->GetSlot(s)) widths.push_back(image->Width());
      EXPECT_EQ(widths, next[g][s]) << "group " << g + 1 << " slot " << s;
    }
  EXPECT_EQ(list->GetBrush(3)->GetSlot(1)[0]->Width(), 16);  // "PastelBrush4-10.png"
  // Quarters are exact in binary, so the doubles can be compared without a tolerance.
  EXPECT_EQ(progress.values, (std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
}

TEST_F(BrushFolderTest, AMissingFileFailsTheLoad) {
  ASSERT_TRUE(QFile::remove(dir_.path() + "/BrushTextures/PastelBrush4-10.png"));
  Reports progress;
  EXPECT_THROW(LoadPastelBrushes(progress), RenderException);
}

}  // namespace
