/*
 * Tests loading brush and paper images from a data folder, using small pictures that the tests
 * write themselves. The fixture points the global data folder at a temporary directory, and
 * brushes and papers are then loaded by file name or by four-character code. The two report
 * failure differently: AddImageFile returns -1, while LoadPaperTexture throws and empties the
 * holder. Later tests cover the sharing of decoded files and a missing folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "paint/toolkit/brush_texture.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"

namespace {

// A temporary factory data folder with tiny brush and paper fixtures.
class TextureFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here keeps the test body from running, so nothing is written without a
    // valid directory.
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("BrushTextures");
    QDir(dir_.path()).mkpath("PaperTextures");
    SetFactoryDataFolder(dir_.path());
  }
  // The folder setting outlives the fixture, while dir_ deletes its directory on destruction.
  // Without this reset, later tests would inherit a path that no longer exists.
  void TearDown() override { SetFactoryDataFolder(QString()); }

  QString Brush(const QString& name) const { return dir_.path() + "/BrushTextures/" + name; }
  QString Paper(const QString& name) const { return dir_.path() + "/PaperTextures/" + name; }

  // 3 x 2 grey with alpha: value 10 x + 50 y, alpha 200 - 20 x.
  static QImage GreyWithAlpha() {
    // Format_ARGB32 stores colour unmultiplied, so the grey values survive next to a lower alpha.
    // Pixel (2, 1) holds 20 + 50 = 70 with alpha 160.
    QImage image(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const int v = 10 * x + 50 * y;
        image.setPixel(x, y, qRgba(v, v, v, 200 - 20 * x));
      }
    return image;
  }
  static QImage Grey(int w, int h, int base) {
    QImage image(w, h, QImage::Format_Grayscale8);
    // Written through scanLine because QImage pads its rows to four bytes, so the pixels of a
    // 5-wide image are not contiguous. Sums over 255 would wrap in the cast.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.scanLine(y)[x] = uchar(base + x + 7 * y);
    return image;
  }

  QTemporaryDir dir_;
};

TEST_F(TextureFolderTest, GreyBrushWithAlphaIsAddedWithItsValues) {
  ASSERT_TRUE(GreyWithAlpha().save(Brush("Good.png")));
  BrushTexture brush(2);
  // 0 means success here, not a slot or variant number; the image goes to slot 1 and must leave
  // slot 0 empty.
  EXPECT_EQ(brush.AddImageFile("Good.png", 1), 0);
  ASSERT_EQ(brush.GetSlot(1).size(), 1u);
  EXPECT_TRUE(brush.GetSlot(0).empty());
  const auto image = brush.GetSlot(1)[0];
  EXPECT_EQ(image->format.colorModel, kColorModelGray);
  EXPECT_EQ(image->format.totalChannels, 2);
  EXPECT_EQ(image->GetRect(), Rect(0, 0, 3, 2));
  // The value is still 70 beside an alpha of 160, so loading does not multiply the two.
  EXPECT_EQ(image->PixelAddress(2, 1)[0], 70);
  EXPECT_EQ(image->PixelAddress(2, 1)[1], 160);
  EXPECT_EQ(image->PixelAddress(0, 0)[1], 200);
}

TEST_F(TextureFolderTest, BrushFilesThatAreNotGreyWithAlphaAreRefused) {
  QImage colour(4, 4, QImage::Format_ARGB32);
  colour.fill(qRgba(200, 10, 10, 255));
  QImage sixteen(4, 4, QImage::Format_Grayscale16);
  sixteen.fill(Qt::gray);
  // One pixel wider than allowed and otherwise valid grey with alpha, so only its size can get it
  // refused.
  QImage oversized(kMaxTextureSide + 1, 1, QImage::Format_ARGB32);
  oversized.fill(qRgba(9, 9, 9, 9));
  ASSERT_TRUE(colour.save(Brush("Colour.png")));
  ASSERT_TRUE(Grey(4, 4, 0).save(Brush("NoAlpha.png")));
  ASSERT_TRUE(sixteen.save(Brush("Sixteen.png")));
  ASSERT_TRUE(oversized.save(Brush("Oversized.png")));
  QFile text(Brush("Text.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  // Closing writes out what QFile has buffered; before that the loader might see an empty file.
  text.close();
  QFile truncated(Brush("Truncated.png"));
  GreyWithAlpha().save(Brush("Full.png"));
  QFile full(Brush("Full.png"));
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
  // A PNG's signature and header chunk take 33 bytes, so 40 bytes still tell the picture's size
  // but hold no pixel data. The refusal has to come from decoding.
  truncated.write(full.read(40));
  truncated.close();

  for (const char* name : {"Colour.png", "NoAlpha.png", "Sixteen.png", "Oversized.png", "Text.png",
                           "Truncated.png", "Missing.png", "../PaperTextures"}) {
    // A new brush for each name, so an image added by mistake is tied to the file that caused it.
    BrushTexture brush(1);
    EXPECT_EQ(brush.AddImageFile(name, 0), -1) << name;
    EXPECT_TRUE(brush.GetSlot(0).empty()) << name;
  }
}

TEST_F(TextureFolderTest, BadSlotThrowsBeforeAnyFileIsRead) {
  // With no folder to read from, a file error would return -1. The exceptions therefore show that
  // the slot is checked first, and the valid slot 1 at the end shows the ordinary failure.
  SetFactoryDataFolder(dir_.path() + "/does-not-exist");
  BrushTexture brush(2);
  EXPECT_THROW(brush.AddImageFile("Any.png", -1), RenderException);
  EXPECT_THROW(brush.AddImageFile("Any.png", 2), RenderException);
  EXPECT_THROW(brush.GetSlot(2), RenderException);
  EXPECT_EQ(brush.AddImageFile("Any.png", 1), -1);
}

// Several files in one slot are variants, kept in the order they were added; the widths 3 and 5
// tell them apart. Unlike a bad slot, a group index out of range does not throw but moves to the
// nearest group, so -5 gives group 0 and 7 gives group 3. A list asked for zero groups still has
// one.
TEST_F(TextureFolderTest, VariantsKeepTheirOrderAndGroupsClamp) {
  ASSERT_TRUE(GreyWithAlpha().save(Brush("A.png")));
  ASSERT_TRUE(GreyWithAlpha().scaled(5, 5).save(Brush("B.png")));
  TextureList list(4, 2);
  EXPECT_EQ(list.GetBrush(1)->AddImageFile("A.png", 0), 0);
  EXPECT_EQ(list.GetBrush(1)->AddImageFile("B.png", 0), 0);
  const auto slot = list.GetBrush(1)->GetSlot(0);
  ASSERT_EQ(slot.size(), 2u);
  EXPECT_EQ(slot[0]->Width(), 3);
  EXPECT_EQ(slot[1]->Width(), 5);
  EXPECT_EQ(list.GetBrush(-5), list.GetBrush(0));
  EXPECT_EQ(list.GetBrush(7), list.GetBrush(3));
  EXPECT_NE(list.GetBrush(0), list.GetBrush(3));
  EXPECT_EQ(TextureList(0, 1).GroupCount(), 1);
}

TEST_F(TextureFolderTest, PaperCodesFollowTheTable) {
  ASSERT_TRUE(Grey(6, 4, 20).save(Paper("Canvas.png")));
  ASSERT_TRUE(Grey(5, 5, 0).save(Paper("Wood.png")));
  // Two codes lead to the same canvas file, and the widths 6 and 5 show which file was loaded.
  const struct { int32_t code; int width; } loads[] = {
      {FourCC("CVp1"), 6}, {FourCC("CVpF"), 6}, {FourCC("CVpE"), 5}};
  for (const auto& c : loads) {
    BrushImage holder;
    LoadPaperTexture(c.code, holder);
    ASSERT_TRUE(holder) << FourCCToText(c.code).c_str();
    EXPECT_EQ(holder->Width(), c.width);
    EXPECT_EQ(holder->format.colorModel, kColorModelGray);
    EXPECT_FALSE(holder->format.hasAlpha);
  }
  BrushImage canvas;
  LoadPaperTexture(FourCC("CVp1"), canvas);
  EXPECT_EQ(canvas->PixelAddress(3, 2)[0], 20 + 3 + 14);

  // CVp0 and every failure leave the holder empty, even when it held a paper.
  BrushImage holder = canvas;
  LoadPaperTexture(FourCC("CVp0"), holder);
  EXPECT_FALSE(holder);
  for (int32_t code : {FourCC("CVp2"), FourCC("CVp6"), FourCC("CVpZ"), FourCC("CVpC"), 0}) {
    // Filled again before each call, so an empty holder afterwards must be the work of that call.
    holder = canvas;
    EXPECT_THROW(LoadPaperTexture(code, holder), paper_texture_file_exception) << FourCCToText(code).c_str();
    EXPECT_FALSE(holder);
  }
  // The exception carries no text of its own, so callers must recognise it by type.
  EXPECT_STREQ(paper_texture_file_exception().what(), std::exception().what());
}

TEST_F(TextureFolderTest, PapersMustBeGrey) {
  // This format has no alpha, which leaves the colour as the reason for refusal.
  QImage colour(4, 4, QImage::Format_RGB32);
  colour.fill(qRgb(10, 200, 30));
  ASSERT_TRUE(colour.save(Paper("Leather.png")));
  BrushImage holder;
  EXPECT_THROW(LoadPaperTexture(FourCC("CVpD"), holder), paper_texture_file_exception);
}

TEST_F(TextureFolderTest, IndexedGreyPaperBecomesOneValuePerPixel) {
  QImage indexed(3, 1, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(100, 100, 100), qRgb(255, 255, 255)});
  // The indexes run backwards, 2, 1, 0, so the expected bytes 255, 100, 0 can only come from the
  // palette; copied indexes would give 2, 1, 0.
  for (int x = 0; x < 3; ++x) indexed.setPixel(x, 0, uint(2 - x));
  ASSERT_TRUE(indexed.save(Paper("HotPress.png")));
  BrushImage holder;
  LoadPaperTexture(FourCC("CVpC"), holder);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->format.totalChannels, 1);
  const unsigned char* row = holder->PixelAddress(0, 0);
  EXPECT_EQ(row[0], 255);
  EXPECT_EQ(row[1], 100);
  EXPECT_EQ(row[2], 0);

  // A coloured palette is read as colour, which a paper refuses.
  indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
  ASSERT_TRUE(indexed.save(Paper("HotPress.png")));
  EXPECT_THROW(LoadPaperTexture(FourCC("CVpC"), holder), paper_texture_file_exception);
  BrushImage colour;
  // The general loader accepts the same file, so the refusal above belongs to the paper loader.
  // Pixel 0 has index 2, which is now blue, hence 255 in channel 2.
  ASSERT_EQ(LoadImageFile(Paper("HotPress.png"), colour), 0);
  EXPECT_EQ(colour->format.colorModel, kColorModelRGB);
  EXPECT_EQ(colour->PixelAddress(0, 0)[2], 255);
}

TEST_F(TextureFolderTest, AFileIsDecodedOnceWhileItsBytesStay) {
  ASSERT_TRUE(GreyWithAlpha().save(Brush("Kept.png")));
  ASSERT_TRUE(Grey(4, 4, 10).save(Paper("Canvas.png")));
  BrushTexture first(1), second(1);
  ASSERT_EQ(first.AddImageFile("Kept.png", 0), 0);
  ASSERT_EQ(second.AddImageFile("Kept.png", 0), 0);
  // Compares pointers, not pixels: two separate brushes must share one decoded image.
  EXPECT_EQ(first.GetSlot(0)[0], second.GetSlot(0)[0]);
  BrushImage a, b;
  LoadPaperTexture(FourCC("CVp1"), a);
  LoadPaperTexture(FourCC("CVp1"), b);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);

  // Rewritten with other pixels of the same size: read again at once.
  ASSERT_TRUE(Grey(4, 4, 30).save(Paper("Canvas.png")));
  BrushImage c;
  LoadPaperTexture(FourCC("CVp1"), c);
  ASSERT_TRUE(c);
  // The new contents need a new image. The old one must not be overwritten, because a still holds
  // it and has to keep its 11 while c reads 31.
  EXPECT_NE(c, a);
  EXPECT_EQ(*c->PixelAddress(1, 0), 31);
  EXPECT_EQ(*a->PixelAddress(1, 0), 11);

  // A file that went away is not answered from what was kept.
  ASSERT_TRUE(QFile::remove(Paper("Canvas.png")));
  // The images are still held by a and by the two brushes, yet a load must fail once the file is
  // gone.
  EXPECT_THROW(LoadPaperTexture(FourCC("CVp1"), c), paper_texture_file_exception);
  ASSERT_TRUE(QFile::remove(Brush("Kept.png")));
  BrushTexture third(1);
  EXPECT_EQ(third.AddImageFile("Kept.png", 0), -1);
}

TEST_F(TextureFolderTest, MissingDataFolderFailsNormally) {
  ASSERT_TRUE(Grey(4, 4, 0).save(Paper("Canvas.png")));
  SetFactoryDataFolder(dir_.path() + "/missing");
  // A folder that does not exist is reported as an empty path instead of the path that was set.
  EXPECT_TRUE(TextureDataFolder().isEmpty());
  BrushTexture brush(1);
  EXPECT_EQ(brush.AddImageFile("Canvas.png", 0), -1);
  BrushImage holder;
  EXPECT_THROW(LoadPaperTexture(FourCC("CVp1"), holder), paper_texture_file_exception);
  // CVp0 stands for no paper and reads no file, so it succeeds even without a data folder.
  LoadPaperTexture(FourCC("CVp0"), holder);
  EXPECT_FALSE(holder);
}

}  // namespace
