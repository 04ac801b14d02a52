#include "paint/toolkit/canvas_texture.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "image/parallel_rows.h"
#include "image/resample.h"

namespace {

// floor(side x factor + 0.5), at least 1; NaN or infinite factors never
// reach an int conversion.
int CanvasSide(int side, double factor) {
  const double s = std::floor(side * factor + 0.5);
  if (!(s >= 1.0)) return 1;
  if (s > kMaxCanvasSide) throw std::bad_alloc();
  return int(s);
}

// The fewest canvas pixels worth a band of the scaling.
constexpr int64_t kCanvasPixelsPerBand = int64_t(1) << 16;

template <typename T>
constexpr int FullScale() {
  return sizeof(T) == 1 ? 255 : 32768;
}

}  // namespace

double PrepareCanvasTexture(const std::shared_ptr<Image<unsigned char>>& paper,
                            std::shared_ptr<Image<unsigned char>>& canvas, double zoom, const Rect& document,
                            double scale) {
  if (!paper || paper->GetRect().IsEmpty()) {
    canvas.reset();
    return 0.0;
  }
  // In 64 bits: Rect::Width overflows for rectangles wider than 2^31.
  const int64_t longSide = std::max<int64_t>(
      0, std::max(int64_t(document.right) - document.left, int64_t(document.bottom) - document.top));
  const int64_t d = int64_t(std::floor(double(float(longSide)))) / 4;
  const int paperWidth = paper->Width(), paperHeight = paper->Height();
  const int64_t p = std::max(paperWidth, paperHeight);
  const double f = std::clamp(double(std::min(d, p)) / 400.0, 0.05, 5.0);
  const double factor = (2.0 * zoom + 1.0) * f / scale;

  const int width = CanvasSide(paperWidth, factor);
  const int height = CanvasSide(paperHeight, factor);

  Image<unsigned char> firstChannel(PixelFormat::OneChannel(), paper->GetRect());
  const int channels = paper->format.totalChannels;
  for (int y = paper->GetRect().top; y < paper->GetRect().bottom; ++y) {
    const unsigned char* in = paper->PixelAddress(paper->GetRect().left, y);
    unsigned char* out = firstChannel.PixelAddress(paper->GetRect().left, y);
    for (int x = 0; x < paperWidth; ++x) out[x] = in[ptrdiff_t(x) * channels];
  }
  auto scaled = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), Rect(0, 0, width, height));
  // Bands of the canvas scaled apart join without seams, so the bytes are
  // those of one whole pass.
  ForEachRowBand(scaled->GetRect(), [&](const Rect& band) {
    Image<unsigned char>::ViewOf(*scaled, band)
        ->Resample(firstChannel, firstChannel.GetRect(), scaled->GetRect(), kResampleCubic);
  }, kCanvasPixelsPerBand);
  canvas = std::move(scaled);
  return factor;
}

namespace {

// The lowest and highest values of the whole canvas, one period of the
// repeated paper. Stops once both ends of the 8-bit range are seen, which a
// paper with full contrast reaches within its first rows.
std::pair<int, int> CanvasLevels(const Image<unsigned char>& canvas) {
  const Rect c = canvas.GetRect();
  int lowest = 255, highest = 0;
  for (int y = c.top; y < c.bottom && (lowest > 0 || highest < 255); ++y) {
    const unsigned char* row = canvas.PixelAddress(c.left, y);
    for (int x = 0; x < c.Width(); ++x) {
      const int v = row[ptrdiff_t(x) * canvas.pixelStride];
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  }
  return {lowest, highest};
}

}  // namespace

template <typename T>
void FillCanvasTile(const std::shared_ptr<Image<unsigned char>>& canvas, SingleChannelImage<T>& tile,
                    AbortTester* abort, ProgressUpdateSink* progress) {
  const Rect area = tile.GetRect();
  if (area.IsEmpty()) return;
  const double rows = area.Height();

  if (!canvas || canvas->GetRect().IsEmpty()) {
    for (int y = area.top; y < area.bottom; ++y) {
      if (abort) abort->ThrowIfAborted();
      tile.Fill(T(0), Rect(area.left, y, area.right, y + 1));
      if (progress) progress->SetProgress((y - area.top + 1) / rows);
    }
    return;
  }

  const Rect c = canvas->GetRect();
  const int w = c.Width(), h = c.Height();
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    const unsigned char* canvasRow = canvas->PixelAddress(c.left, c.top + PositiveModulo(y - c.top, h));
    T* out = tile.PixelAddress(area.left, y);
    int column = PositiveModulo(area.left - c.left, w);
    for (int x = area.left; x < area.right; ++x) {
      out[ptrdiff_t(x - area.left) * tile.pixelStride] = T(canvasRow[ptrdiff_t(column) * canvas->pixelStride]);
      if (++column == w) column = 0;
    }
    if (progress) progress->SetProgress(0.5 * (y - area.top + 1) / rows);
  }
  auto [lowest, highest] = CanvasLevels(*canvas);
  if (highest == 0) highest = 1;

  // No floor under the low values: cutting them to 0 made a step wherever
  // the paper crossed it, which the relief lit as embossed cracks.
  const int64_t full = FullScale<T>();
  for (int y = area.top; y < area.bottom; ++y) {
    if (abort) abort->ThrowIfAborted();
    T* out = tile.PixelAddress(area.left, y);
    for (int x = 0; x < area.Width(); ++x) {
      T& sample = out[ptrdiff_t(x) * tile.pixelStride];
      sample = T(full * (int64_t(sample) - lowest) / highest);
    }
    if (progress) progress->SetProgress(0.5 + 0.5 * (y - area.top + 1) / rows);
  }
}

template void FillCanvasTile<unsigned char>(const std::shared_ptr<Image<unsigned char>>&,
                                            SingleChannelImage<unsigned char>&, AbortTester*, ProgressUpdateSink*);
template void FillCanvasTile<unsigned short>(const std::shared_ptr<Image<unsigned char>>&,
                                             SingleChannelImage<unsigned short>&, AbortTester*,
                                             ProgressUpdateSink*);
