// A watercolour wash dries with a crisp edge and its pigment pooled just
// inside it: across every wash brush, the grey is clearly darker in a band
// behind the visible edge than in the middle of the mark, and the alpha
// rises from faint to full over a few rows instead of fading over the width.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <string>

#include "brushes.h"

namespace {

struct Across {
  double rimGrey = 1.0;     // darkest grey in the band behind the top edge
  double middleGrey = 0.0;  // grey on the middle row
  int riseRows = 0;         // rows from 10 % to 90 % of the peak alpha
};

// One column at the middle of the mark, walked from its top edge inward.
Across MeasureColumn(const QImage& image, int x) {
  const int h = image.height();
  double peak = 0.0;
  for (int y = 0; y < h; ++y) peak = std::max(peak, qAlpha(image.pixel(x, y)) / 255.0);
  int faint = -1, full = -1;
  for (int y = 0; y < h / 2; ++y) {
    const double a = qAlpha(image.pixel(x, y)) / 255.0;
    if (faint < 0 && a >= 0.1 * peak) faint = y;
    if (full < 0 && a >= 0.9 * peak) full = y;
  }
  Across out;
  out.riseRows = faint >= 0 && full >= 0 ? full - faint : h;
  const int band = std::max(1, h / 8);
  for (int y = std::max(0, faint); y < std::min(h, faint + band + (full - faint)); ++y)
    out.rimGrey = std::min(out.rimGrey, qRed(image.pixel(x, y)) / 255.0);
  out.middleGrey = qRed(image.pixel(x, h / 2)) / 255.0;
  return out;
}

TEST(TexturegenWatercolourTest, WashesHaveAnEdgeAndALightRimInside) {
  int washes = 0;
  for (const texturegen::Brush& b : texturegen::MakeBrushes()) {
    const std::string file = b.file.toStdString();
    // The dry brush (group 2) breaks up instead of pooling.
    if (file.rfind("WatercolorBrush", 0) != 0 || file.rfind("WatercolorBrush2", 0) == 0) continue;
    if (file[file.find('-') + 1] != '0') continue;
    ++washes;
    double rim = 0.0, middle = 0.0, rise = 0.0;
    int columns = 0;
    for (int x = b.image.width() * 3 / 8; x < b.image.width() * 5 / 8; x += 4, ++columns) {
      const Across a = MeasureColumn(b.image, x);
      rim += a.rimGrey;
      middle += a.middleGrey;
      rise += a.riseRows;
    }
    rim /= columns;
    middle /= columns;
    rise /= columns;
    EXPECT_GE(middle - rim, 0.08) << file << ": no pooled rim behind the edge";
    // Overlapping dabs with dark rims read as cells, not as a wash.
    EXPECT_LE(middle - rim, 0.35) << file << ": the rim outlines every dab";
    EXPECT_LE(rise, b.image.height() / 14.0) << file << ": the edge fades over the width";
  }
  EXPECT_EQ(washes, 8);
}

}  // namespace
