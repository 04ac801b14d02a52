// A paint stroke must begin and end as a loaded brush does: the tip is round,
// so towards the sides the stroke starts later and ends sooner, and the paint
// thins over the last pixels instead of stopping in one straight cut across
// the width. Each oil and impasto brush is drawn as one stroke on a flat
// canvas, in 8 and 16 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brushes.h"
#include "image/bit_depth.h"
#include "image/render_exception.h"
#include "paint/toolkit/bezier_stroke.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/raster_operations.h"

namespace {

constexpr int kWidth = 80, kHeight = 48;
constexpr float kStrokeWidth = 24.0f;

std::shared_ptr<Image<unsigned char>> BrushImageOf(const QImage& q) {
  const PixelFormat format(kColorModelGray, 1, true, 1, 1);
  auto image = std::make_shared<Image<unsigned char>>(format, Rect(0, 0, q.width(), q.height()));
  for (int y = 0; y < q.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(q.constScanLine(y));
    unsigned char* out = image->PixelAddress(0, y);
    for (int x = 0; x < q.width(); ++x, out += 2) {
      out[0] = uchar(qRed(in[x]));
      out[1] = uchar(qAlpha(in[x]));
    }
  }
  return image;
}

Pixel<unsigned char> Orange() {
  Pixel<unsigned char> p(PixelFormat::RGBA());
  p.components[0] = 255;
  p.components[1] = 128;
  p.components[2] = 0;
  p.components[3] = 255;
  return p;
}

// The painted alpha, 0..1, of one stroke along +x through the canvas middle:
// a fill dab for the first slot, a straight curve stroke for the others.
template <typename T>
std::vector<std::vector<double>> PaintOneStroke(const std::shared_ptr<Image<unsigned char>>& brush, bool dab) {
  Image<T> tile(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, kWidth, kHeight));
  Image<unsigned short> relief(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, kWidth, kHeight));
  for (int y = 0; y < kHeight; ++y) {
    std::fill(tile.PixelAddress(0, y), tile.PixelAddress(0, y) + kWidth * 4, T(0));
    std::fill(relief.PixelAddress(0, y), relief.PixelAddress(0, y) + kWidth * 2, static_cast<unsigned short>(0));
  }
  RasterOperationList ops;
  DummyAbortTester never;
  if (dab) {
    // The quad runs from half a width behind the start to the vector's end.
    BuildPaintOperations<T>(tile, relief, ops, 2, 64.0f, 1.0, 0.5, 1, 0.0f, {brush});
    BrushDab d;
    d.x = 20.0f;
    d.y = kHeight / 2.0f;
    d.width = kStrokeWidth;
    d.dx = 48.0f;
    d.color = Orange();
    RenderBrushDabs<T>({d}, tile, relief, tile.GetRect(), ops, WorkToImageTransformF{}, &never, nullptr);
  } else {
    BuildPaintOperations<T>(tile, relief, ops, 1, 32.0f, 1.0, 0.5, 1, 0.0f, {brush});
    CurveStroke s;
    s.width = kStrokeWidth;
    s.points = {PointD{8, kHeight / 2.0}, PointD{28, kHeight / 2.0}, PointD{48, kHeight / 2.0},
                PointD{72, kHeight / 2.0}};
    s.color = Orange();
    RenderCurveStrokes<T>({s}, tile, ops, WorkToImageTransform{}, never);
  }
  std::vector<std::vector<double>> alpha(kHeight, std::vector<double>(kWidth));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) alpha[y][x] = double(tile.PixelAddress(x, y)[3]) / double(kChannelFull<T>);
  return alpha;
}

struct EndShape {
  double startBehind = 0;  // how much later the outer rows start than the middle rows
  double endBefore = 0;    // how much sooner they end
  int tailColumns = 0;     // columns over which the middle rows' paint runs out
};

// Where a group of rows' mean alpha first and last reaches half its peak,
// between columns.
struct Extent {
  double first = 0, last = 0;
};

Extent HalfPeakExtent(const std::vector<double>& profile) {
  const double half = 0.5 * *std::max_element(profile.begin(), profile.end());
  Extent e;
  int x = 0;
  while (x + 1 < kWidth && profile[size_t(x + 1)] < half) ++x;
  e.first = x + (half - profile[size_t(x)]) / std::max(1e-9, profile[size_t(x + 1)] - profile[size_t(x)]);
  x = kWidth - 1;
  while (x > 1 && profile[size_t(x - 1)] < half) --x;
  e.last = x - (half - profile[size_t(x)]) / std::max(1e-9, profile[size_t(x - 1)] - profile[size_t(x)]);
  return e;
}

EndShape MeasureEnds(const std::vector<std::vector<double>>& alpha) {
  std::vector<double> rowMax(kHeight, 0.0);
  double peak = 0.0;
  for (int y = 0; y < kHeight; ++y) {
    rowMax[size_t(y)] = *std::max_element(alpha[size_t(y)].begin(), alpha[size_t(y)].end());
    peak = std::max(peak, rowMax[size_t(y)]);
  }
  // The painted band: rows reaching half the peak, around the middle row.
  int top = kHeight / 2, bottom = kHeight / 2;
  while (top > 0 && rowMax[size_t(top - 1)] >= 0.5 * peak) --top;
  while (bottom < kHeight - 1 && rowMax[size_t(bottom + 1)] >= 0.5 * peak) ++bottom;
  const double centre = 0.5 * (top + bottom), half = 0.5 * (bottom - top + 1);

  std::vector<double> core(kWidth, 0.0), outer(kWidth, 0.0);
  for (int y = top; y <= bottom; ++y) {
    const double q = std::abs(y - centre) / half;
    std::vector<double>* group = q <= 0.3 ? &core : (q >= 0.55 && q <= 0.85 ? &outer : nullptr);
    if (group)
      for (int x = 0; x < kWidth; ++x) (*group)[size_t(x)] += alpha[size_t(y)][size_t(x)];
  }
  const Extent c = HalfPeakExtent(core), o = HalfPeakExtent(outer);
  EndShape shape;
  shape.startBehind = o.first - c.first;
  shape.endBefore = c.last - o.last;
  const double plateau = *std::max_element(core.begin(), core.end());
  int full = kWidth - 1;
  while (full > 0 && core[size_t(full)] < 0.85 * plateau) --full;
  int gone = full;
  while (gone < kWidth - 1 && core[size_t(gone)] > 0.1 * plateau) ++gone;
  shape.tailColumns = gone - full;
  return shape;
}

// Bristles end apart, so one brush's tail may be ragged either way; over a
// medium's brushes the tail narrows towards the sides.
TEST(TexturegenBrushesTest, OilAndImpastoStrokesStartRoundAndTaperAtTheEnd) {
  for (const char* medium : {"PaintBrush", "ImpastoBrush"}) {
    std::vector<double> tapers;
    for (const texturegen::Brush& b : texturegen::MakeBrushes()) {
      const std::string file = b.file.toStdString();
      if (file.rfind(medium, 0) != 0) continue;
      const bool dab = file[file.find('-') + 1] == '0';
      const auto brush = BrushImageOf(b.image);
      const EndShape shape8 = MeasureEnds(PaintOneStroke<unsigned char>(brush, dab));
      const EndShape shape16 = MeasureEnds(PaintOneStroke<unsigned short>(brush, dab));
      EXPECT_GE(shape8.startBehind, 1.0) << file << ": the start is cut straight across";
      EXPECT_GE(shape8.tailColumns, 4) << file << ": the paint stops in one step";
      EXPECT_NEAR(shape16.startBehind, shape8.startBehind, 0.5) << file;
      EXPECT_NEAR(shape16.endBefore, shape8.endBefore, 0.5) << file;
      EXPECT_NEAR(shape16.tailColumns, shape8.tailColumns, 1) << file;
      tapers.push_back(shape8.endBefore);
    }
    ASSERT_GE(tapers.size(), 15u) << medium;
    std::sort(tapers.begin(), tapers.end());
    EXPECT_GE(tapers[tapers.size() / 2], 3.0) << medium << ": the ends are cut straight across";
  }
}

// Chalk on a toothy paper leaves breaks along the stroke. The brushes are
// scaled down to the dab, so a grain drawn finer than that averages out: the
// oil-pastel and wax brushes came out as even smears (alpha spread 0.05 to
// 0.1 of the mean). The breaks must survive the scaling.
TEST(TexturegenBrushesTest, PastelStrokesStayBrokenAtTheSizeTheyArePainted) {
  int count = 0;
  for (const texturegen::Brush& b : texturegen::MakeBrushes()) {
    const std::string file = b.file.toStdString();
    if (file.rfind("PastelBrush", 0) != 0) continue;
    ++count;
    const bool dab = file[file.find('-') + 1] == '0';
    const auto alpha = PaintOneStroke<unsigned char>(BrushImageOf(b.image), dab);
    std::vector<double> inside;
    for (int y = kHeight / 2 - 5; y <= kHeight / 2 + 5; ++y)
      for (int x = kWidth * 3 / 10; x < kWidth * 6 / 10; ++x) inside.push_back(alpha[size_t(y)][size_t(x)]);
    double mean = 0, square = 0;
    for (double a : inside) mean += a;
    mean /= double(inside.size());
    for (double a : inside) square += (a - mean) * (a - mean);
    const double spread = std::sqrt(square / double(inside.size())) / std::max(mean, 1e-9);
    EXPECT_GT(mean, 0.3) << file << ": the stroke lays hardly any chalk";
    EXPECT_GE(spread, 0.15) << file << ": the stroke is an even smear";
  }
  EXPECT_EQ(count, 16);
}

}  // namespace
