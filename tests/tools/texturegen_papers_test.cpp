// The generated papers must read as a surface, never as a grid: their
// spectrum has no peak that stands out of its ring of frequencies, and
// their tiles meet without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "papers.h"

namespace {

using Complex = std::complex<double>;

// In-place radix-2 FFT of a power-of-two length.
void Fft(std::vector<Complex>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * 3.14159265358979323846 / double(len);
    const Complex step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      Complex w(1.0);
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const Complex u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

// The power spectrum of the tile with its mean removed; n x n, index ky * n + kx.
std::vector<double> PowerSpectrum(const QImage& image) {
  const int n = image.width();
  double mean = 0.0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) mean += image.constScanLine(y)[x];
  mean /= double(n) * n;
  std::vector<std::vector<Complex>> rows(static_cast<size_t>(n), std::vector<Complex>(static_cast<size_t>(n)));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) rows[size_t(y)][size_t(x)] = image.constScanLine(y)[x] - mean;
    Fft(rows[size_t(y)]);
  }
  std::vector<double> power(size_t(n) * size_t(n));
  std::vector<Complex> column(static_cast<size_t>(n));
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) column[size_t(y)] = rows[size_t(y)][size_t(x)];
    Fft(column);
    for (int y = 0; y < n; ++y) power[size_t(y) * size_t(n) + size_t(x)] = std::norm(column[size_t(y)]);
  }
  return power;
}

// The strongest periodic component against its surroundings: the power
// smoothed over 3 x 3 frequencies, at its highest, divided by the mean power
// of all frequencies of about the same magnitude. Noise of any colour stays
// near 1 to 4; a lattice stands out by orders of magnitude.
double PeakOverRing(const QImage& image) {
  const int n = image.width();
  const std::vector<double> power = PowerSpectrum(image);
  auto at = [&](int kx, int ky) { return power[size_t((ky + n) % n) * size_t(n) + size_t((kx + n) % n)]; };
  const int rings = n / 2 + 2;
  std::vector<double> ringSum(size_t(rings), 0.0);
  std::vector<int> ringCount(size_t(rings), 0);
  std::vector<double> smooth(power.size());
  for (int ky = -n / 2; ky < n / 2; ++ky)
    for (int kx = -n / 2; kx < n / 2; ++kx) {
      double s = 0.0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) s += at(kx + dx, ky + dy);
      smooth[size_t((ky + n) % n) * size_t(n) + size_t((kx + n) % n)] = s / 9.0;
      const int r = int(std::lround(std::hypot(kx, ky)));
      if (r < rings) {
        ringSum[size_t(r)] += at(kx, ky);
        ++ringCount[size_t(r)];
      }
    }
  double worst = 0.0;
  for (int ky = -n / 2; ky < n / 2; ++ky)
    for (int kx = -n / 2; kx < n / 2; ++kx) {
      const int r = int(std::lround(std::hypot(kx, ky)));
      // The lowest rings hold too few frequencies for a fair mean.
      if (r < 4 || r >= rings) continue;
      const double ring = ringSum[size_t(r)] / ringCount[size_t(r)];
      if (ring > 0.0) worst = std::max(worst, smooth[size_t((ky + n) % n) * size_t(n) + size_t((kx + n) % n)] / ring);
    }
  return worst;
}

// The mean step across the wrap (last column to first, last row to first)
// divided by the largest mean step between two neighbouring columns or rows
// inside the tile: a woven paper has its own strong lines, and the wrap must
// be no worse than they are.
double SeamOverInterior(const QImage& image) {
  const int n = image.width();
  auto v = [&](int x, int y) { return double(image.constScanLine(y)[x]); };
  auto columnStep = [&](int a, int b) {
    double s = 0.0;
    for (int y = 0; y < n; ++y) s += std::fabs(v(a, y) - v(b, y));
    return s / n;
  };
  auto rowStep = [&](int a, int b) {
    double s = 0.0;
    for (int x = 0; x < n; ++x) s += std::fabs(v(x, a) - v(x, b));
    return s / n;
  };
  double inside = 0.0;
  for (int i = 0; i + 1 < n; ++i) inside = std::max({inside, columnStep(i, i + 1), rowStep(i, i + 1)});
  return std::max(columnStep(n - 1, 0), rowStep(n - 1, 0)) / inside;
}

const std::vector<texturegen::Paper>& Papers() {
  static const std::vector<texturegen::Paper> papers = texturegen::MakePapers();
  return papers;
}

// Brick walls, wood rings and cardboard flutes repeat by nature.
bool Patterned(const std::string& file) {
  return file == "BrickWall.png" || file == "Wood.png" || file == "Cardboard.png";
}

// Cloth has a thread pitch and parchment runs in fibres: their power
// gathers along the axes, so the measure is larger, but a regular weave of
// the same thread counts scores above 4000, and cloth woven of blocks, one
// per crossing, that read as tiles scored up to 950. The rough weave shows
// most through thick paint: at 171 its crossings read as a screen of dots.
double PeakBound(const std::string& file) {
  if (file == "RoughWeave.png") return 80.0;
  for (const char* woven : {"Canvas.png", "CloseWeave.png", "PSCanvas.png", "RoughWeave.png", "CanvasCloth.png"})
    if (file == woven) return 720.0;
  if (file == "Parchment.png") return 1000.0;
  return 12.0;
}

TEST(TexturegenPapersTest, EveryPaperIsAGreySquareOfTheFactorySize) {
  ASSERT_EQ(Papers().size(), 13u);
  for (const auto& p : Papers()) {
    EXPECT_EQ(p.image.format(), QImage::Format_Grayscale8) << p.file;
    EXPECT_EQ(p.image.width(), texturegen::kPaperSize) << p.file;
    EXPECT_EQ(p.image.height(), texturegen::kPaperSize) << p.file;
  }
}

TEST(TexturegenPapersTest, NoPaperOrCanvasHasAStrongPeriodicPeak) {
  for (const auto& p : Papers()) {
    if (Patterned(p.file)) continue;
    EXPECT_LT(PeakOverRing(p.image), PeakBound(p.file)) << p.file;
  }
}

TEST(TexturegenPapersTest, EveryPaperTilesWithoutASeam) {
  for (const auto& p : Papers()) {
    EXPECT_LT(SeamOverInterior(p.image), 1.0) << p.file;
  }
}

TEST(TexturegenPapersTest, ALatticeIsCaught) {
  // The measures themselves: a square grid stands out, a ramp has a seam.
  QImage grid(256, 256, QImage::Format_Grayscale8);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) grid.scanLine(y)[x] = uchar((x % 8 < 2 || y % 8 < 2) ? 40 : 200 + (x * 7 + y * 13) % 40);
  EXPECT_GT(PeakOverRing(grid), 100.0);
  QImage ramp(256, 256, QImage::Format_Grayscale8);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ramp.scanLine(y)[x] = uchar(x);
  EXPECT_GT(SeamOverInterior(ramp), 10.0);
}

}  // namespace
