// The factory textures the build draws: names, loadability and the
// properties the renderers rely on.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

#include "media/colorpencil/color_pencil_brush_files.h"
#include "media/comics/comics_brush_files.h"
#include "media/impasto/impasto_brush_files.h"
#include "media/ink/ink_brush_files.h"
#include "media/paint/paint_brush_files.h"
#include "media/pastel/pastel_brush_files.h"
#include "media/pointillism/pointillism_brush_files.h"
#include "media/sketch/sketch_brush_files.h"
#include "media/watercolor/watercolor_brush_files.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/texture_files.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"

namespace {

// The folder names appended to this path start with a slash, so it must not need one at its end.
const QString kData = QStringLiteral(DAUBERY_TEXTURE_DATA_DIR);

// The factory folder is a global setting. SetUp points it at the textures under test, and TearDown
// resets it so that the path does not leak into later tests.
class FactoryTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFactoryDataFolder(kData); }
  void TearDown() override { SetFactoryDataFolder(QString()); }
};

// Every file the media's brush tables name, once, in table order.
const std::vector<const char*>& FactoryBrushFileNames() {
  // Built on the first call and kept, since several tests walk the list. It holds the name
  // pointers from the tables, not copies of the text.
  static const std::vector<const char*> names = [] {
    std::vector<const char*> all;
    // Names are compared as text because two tables may hold the same file name at different
    // addresses.
    QSet<QString> seen;
    for (const auto* table : {&PaintBrushFiles(), &PastelBrushFiles(), &ImpastoBrushFiles(), &SketchBrushFiles(),
                              &InkBrushFiles(), &ColorPencilBrushFiles(), &ComicsBrushFiles(),
                              &WatercolorBrushFiles(), &PointillismBrushFiles()})
      for (const BrushFileEntry& entry : *table)
        if (!seen.contains(QString::fromLatin1(entry.file))) {
          seen.insert(QString::fromLatin1(entry.file));
          all.push_back(entry.file);
        }
    return all;
  }();
  return names;
}

// Being a set, the result drops duplicates, so comparing its size with that of the list shows
// whether the names are distinct.
QSet<QString> Names(const std::vector<const char*>& list) {
  QSet<QString> names;
  for (const char* n : list) names.insert(QString::fromLatin1(n));
  return names;
}

// Subfolders are left out, and a folder that does not exist gives an empty set, which then fails
// the comparison with the expected names.
QSet<QString> FilesIn(const QString& folder) {
  const QStringList files = QDir(kData + folder).entryList(QDir::Files);
  return QSet<QString>(files.begin(), files.end());
}

TEST_F(FactoryTexturesTest, TheBuildMakesExactlyTheNamedFiles) {
  EXPECT_EQ(FactoryBrushFileNames().size(), 113u);
  EXPECT_EQ(Names(FactoryBrushFileNames()).size(), 113);
  // Comparing sets catches a missing file as well as a leftover one that no table names.
  EXPECT_EQ(FilesIn("/BrushTextures"), Names(FactoryBrushFileNames()));
  EXPECT_EQ(FilesIn("/PaperTextures"), Names(FactoryPaperFileNames()));
  // Every code of the paper table names one of the files made.
  for (char c : QByteArray("0123456789ABCDEFGHIJZ")) {
    const char* file = PaperFileName(FourCC('C', 'V', 'p', c));
    // Some of the codes tried may have no paper, which shows as a null or empty name and is
    // skipped.
    if (file && *file) {
      EXPECT_TRUE(Names(FactoryPaperFileNames()).contains(file)) << file;
    }
  }
}

TEST_F(FactoryTexturesTest, EveryBrushAndPaperLoads) {
  BrushTexture brush(1);
  for (const char* name : FactoryBrushFileNames()) EXPECT_EQ(brush.AddImageFile(name, 0), 0) << name;
  // All files go into slot 0, so the count also shows that each load adds to the slot instead of
  // replacing its content.
  EXPECT_EQ(brush.GetSlot(0).size(), 113u);
  for (const char* code : {"CVp1", "CVp3", "CVp4", "CVp5", "CVp7", "CVp8", "CVp9", "CVpA", "CVpB", "CVpC",
                           "CVpD", "CVpE", "CVpF", "CVpG"}) {
    BrushImage paper;
    LoadPaperTexture(FourCC(code[0], code[1], code[2], code[3]), paper);
    // The lines below dereference the paper, so a failed load has to end the test here.
    ASSERT_TRUE(paper) << code;
    EXPECT_EQ(paper->GetRect(), Rect(0, 0, 1024, 1024)) << code;
    EXPECT_EQ(paper->format.totalChannels, 1) << code;
  }
}

// Mean absolute difference between column (or row) a and b, wrapping.
double LineDifference(const QImage& image, int a, int b, bool columns) {
  // The number of pixels along the compared line: a column is as long as the image is high.
  const int n = columns ? image.height() : image.width();
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    // Indexes the scan line by byte, which is right only for one byte per pixel. The caller
    // asserts Format_Grayscale8 before it gets here.
    const int va = columns ? image.constScanLine(i)[a] : image.constScanLine(a)[i];
    const int vb = columns ? image.constScanLine(i)[b] : image.constScanLine(b)[i];
    sum += std::abs(va - vb);
  }
  return sum / n;
}

TEST_F(FactoryTexturesTest, PapersAreSeamlessAndNormaliseAlikeInEveryWindow) {
  for (const char* file : FactoryPaperFileNames()) {
    const QImage paper(kData + "/PaperTextures/" + file);
    ASSERT_EQ(paper.format(), QImage::Format_Grayscale8) << file;
    // One size serves for both directions from here on, so the papers must be square.
    const int n = paper.width();
    for (bool columns : {true, false}) {
      double inside = 0;
      // Sums the n - 1 steps between neighbouring lines. Their mean is the measure of how much the
      // grain normally changes from one line to the next.
      for (int i = 0; i + 1 < n; ++i) inside += LineDifference(paper, i, i + 1, columns);
      inside /= n - 1;
      // The last line against the first is the seam when the paper repeats. It may differ by at
      // most a quarter more than ordinary neighbours do.
      EXPECT_LE(LineDifference(paper, n - 1, 0, columns), 1.25 * inside) << file << (columns ? " x" : " y");
    }
    int lowest = 255, highest = 0;
    int64_t bright = 0;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int v = paper.constScanLine(y)[x];
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        // Counts pixels of at least 64, which must make up 60 percent of the paper, so that dark
        // hollows do not dominate.
        bright += v >= 64;
      }
    EXPECT_LE(lowest, 8) << file;
    EXPECT_GE(highest, 247) << file;
    EXPECT_GE(bright, int64_t(0.6 * n * n)) << file;
    int badWindows = 0;
    // Windows of 128 pixels cover the paper without overlap, 8 by 8 of them for a side of 1024.
    // The side has to be a multiple of 128, or the last windows would read past the edge.
    for (int wy = 0; wy < n; wy += 128)
      for (int wx = 0; wx < n; wx += 128) {
        int lo = 255, hi = 0;
        for (int y = wy; y < wy + 128; ++y)
          for (int x = wx; x < wx + 128; ++x) {
            lo = std::min<int>(lo, paper.constScanLine(y)[x]);
            hi = std::max<int>(hi, paper.constScanLine(y)[x]);
          }
        // A window must come within a tenth of the full 255 range of both extremes. With a lowest
        // value of 4, a window whose darkest pixel is 29 passes and one with 30 fails. Stretching
        // any single window to full contrast then gives nearly the same result as stretching the
        // whole paper.
        badWindows += lo > lowest + 25.5 || hi < highest - 25.5;
      }
    EXPECT_EQ(badWindows, 0) << file;
  }
}

bool IsComics(const QString& name) { return name.startsWith("Comics"); }

TEST_F(FactoryTexturesTest, BrushAlphaFadesToNothingAtTheBorder) {
  for (const char* file : FactoryBrushFileNames()) {
    const QString name = file;
    // Comics tones are opaque up to their edges, so the fading rule cannot apply to them. They
    // have their own test below.
    if (IsComics(name)) continue;
    const QImage brush = QImage(kData + "/BrushTextures/" + name).convertToFormat(QImage::Format_ARGB32);
    const int w = brush.width(), h = brush.height();
    EXPECT_LE(std::max(w, h), name.startsWith("Ink") ? 128 : 256) << file;
    // The band is 5 percent of each side, rounded up and at least one pixel: 7 pixels for a side
    // of 128, 13 for 256.
    const int bx = std::max(1, int(std::ceil(0.05 * w))), by = std::max(1, int(std::ceil(0.05 * h)));
    int peak = 0, ringMax = 0;
    double band = 0, inside = 0, insideSquares = 0;
    int64_t bandCount = 0, insideCount = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb p = brush.pixel(x, y);
        const int a = qAlpha(p);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
        peak = std::max(peak, a);
        // The outermost ring of pixels must be fully transparent, or a dab would show the brush's
        // rectangular outline. The wider band below may hold a little alpha, as just its mean is
        // limited.
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) ringMax = std::max(ringMax, a);
        if (x < bx || y < by || x >= w - bx || y >= h - by) {
          band += a;
          ++bandCount;
        } else if (a > 0) {
          inside += a;
          insideSquares += double(a) * a;
          ++insideCount;
        }
      }
    EXPECT_GT(peak, 128) << file;
    EXPECT_EQ(ringMax, 0) << file;
    EXPECT_LE(band / bandCount, 0.05 * peak) << file;
    // Pencil grain and ink dryness live in alpha.
    if (name.startsWith("Pencil") || name.startsWith("Ink") || name.startsWith("ColorPencil")) {
      const double mean = inside / insideCount;
      // The variance is the mean of the squares minus the square of the mean. Alphas of 100 and
      // 200 give 25000 - 22500 = 2500 and so a deviation of 50. The lower bound of 0 keeps
      // rounding from sending a negative number to the square root.
      const double sd = std::sqrt(std::max(0.0, insideSquares / insideCount - mean * mean));
      EXPECT_GE(sd, 0.1 * mean) << file;
    }
  }
}

TEST_F(FactoryTexturesTest, ComicsTonesAreOpaqueAndJoinAcrossVariants) {
  for (int group = 1; group <= 4; ++group) {
    std::vector<QImage> dark;
    for (const char* v : {"00", "01", "10"})
      dark.push_back(QImage(kData + QStringLiteral("/BrushTextures/Comics%1-%2.png").arg(group).arg(v))
                         .convertToFormat(QImage::Format_ARGB32));
    // The 11 variant only has to load. It takes no part in the opacity and join checks.
    const QImage light = QImage(kData + QStringLiteral("/BrushTextures/Comics%1-11.png").arg(group));
    ASSERT_FALSE(light.isNull());
    for (const QImage& image : dark) {
      // The loops below use the size of the first image for all of them, so equal sizes are a
      // precondition for reading the pixels.
      ASSERT_EQ(image.size(), dark[0].size());
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_EQ(qAlpha(image.pixel(x, y)), 255);
    }
    const int n = dark[0].width(), m = dark[0].height();
    // Reads the red channel alone as the grey value.
    auto grey = [](const QImage& i, int x, int y) { return qRed(i.pixel(x, y)); };
    // Neighbouring columns and rows inside, then the joins of every pair.
    double insideX = 0, insideY = 0;
    for (const QImage& image : dark) {
      for (int x = 0; x + 1 < n; ++x)
        for (int y = 0; y < m; ++y) insideX += std::abs(grey(image, x, y) - grey(image, x + 1, y));
      for (int y = 0; y + 1 < m; ++y)
        for (int x = 0; x < n; ++x) insideY += std::abs(grey(image, x, y) - grey(image, x, y + 1));
    }
    // Divides by the number of neighbour pairs summed: images times (n - 1) steps times m rows.
    // The next line does the same for the other direction.
    insideX /= double(dark.size()) * (n - 1) * m;
    insideY /= double(dark.size()) * (m - 1) * n;
    // Takes all nine ordered pairs, an image with itself included, because any variant may end up
    // to the left of or above any other. The right column of a meets the left column of b, and the
    // bottom row of a meets the top row of b.
    for (const QImage& a : dark)
      for (const QImage& b : dark) {
        double across = 0, down = 0;
        for (int y = 0; y < m; ++y) across += std::abs(grey(a, n - 1, y) - grey(b, 0, y)) / double(m);
        for (int x = 0; x < n; ++x) down += std::abs(grey(a, x, m - 1) - grey(b, x, 0)) / double(n);
        // The extra 1.0 allows one grey level of difference where the tone is almost flat. With an
        // inside mean of 8 the limit is 11.
        EXPECT_LE(across, 1.25 * insideX + 1.0) << group;
        EXPECT_LE(down, 1.25 * insideY + 1.0) << group;
      }
  }
}

}  // namespace
