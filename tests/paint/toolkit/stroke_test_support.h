// Small fixtures shared by the stroke toolkit tests.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "paint/toolkit/raster_operations.h"

namespace stroke_test {

// Sets each component, alpha included, to the same value. Rows are reached through PixelAddress
// from the rectangle's own left and top, so images with a negative origin work too.
template <typename T>
void FillImage(Image<T>& image, T value) {
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y) {
    T* row = image.PixelAddress(r.left, y);
    // The length counts components, not pixels, and is widened before the multiplication.
    std::fill(row, row + ptrdiff_t(r.Width()) * image.pixelStride, value);
  }
}

// Records every pixel and texture position a converter hands over.
struct RecordingOperation : IRasterizerOperation {
  // Both members are Points, so swapping their order would still compile and silently exchange
  // texture and pixel in the push_back below.
  struct Call {
    Point texture;
    Point pixel;
  };
  std::vector<Call> calls;
  void DrawPixel(const Point& texture, const Point& pixel) override { calls.push_back({texture, pixel}); }

  std::map<std::pair<int, int>, int> Counts() const {
    std::map<std::pair<int, int>, int> counts;
    // A missing key starts at 0, so the value ends up as the number of times the pixel was drawn.
    // Order and texture are dropped.
    for (const Call& c : calls) ++counts[{c.pixel.x, c.pixel.y}];
    return counts;
  }
};

// A colour operation that records instead of compositing.
template <typename T>
struct RecordingColorOperation : ColorOperation<T> {
  int setColorCalls = 0;
  std::vector<Point> pixels;
  explicit RecordingColorOperation(int side = 16) {
    // The base class gets a zeroed texture of its own, so tests need not supply one.
    this->texture = std::make_shared<Image<unsigned short>>(PaintTextureFormat(), Rect(0, 0, side, side));
    FillImage<unsigned short>(*this->texture, 0);
  }
  // Counts the call and then forwards it, so the base class still takes on the colour.
  void SetColor(const Pixel<T>& source) override {
    ++setColorCalls;
    ColorOperation<T>::SetColor(source);
  }
  void DrawPixel(const Point&, const Point& pixel) override { pixels.push_back(pixel); }
};

// Components must lie in 0 to 255, since the casts would wrap anything else.
inline Pixel<unsigned char> Rgba8(int r, int g, int b, int a) {
  Pixel<unsigned char> p(PixelFormat::RGBA());
  p.components[0] = static_cast<unsigned char>(r);
  p.components[1] = static_cast<unsigned char>(g);
  p.components[2] = static_cast<unsigned char>(b);
  p.components[3] = static_cast<unsigned char>(a);
  return p;
}

// An opaque grey-with-alpha brush of one value.
inline std::shared_ptr<Image<unsigned char>> UniformBrush(int grey, int alpha, int side = 8) {
  // Two components per pixel, grey first and alpha second, which the indices in the loop rely on.
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1),
                                                      Rect(0, 0, side, side));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      brush->PixelAddress(x, y)[0] = static_cast<unsigned char>(grey);
      brush->PixelAddress(x, y)[1] = static_cast<unsigned char>(alpha);
    }
  return brush;
}

// Keeps the reported values in order, so a test can check that they rise and where they end.
struct RecordingProgress : ProgressUpdateSink {
  std::vector<double> values;
  void SetProgress(double f) override { values.push_back(f); }
};

// Reports an abort from the first query on, for testing early exits.
struct AlwaysAborted : AbortTester {
  bool IsAborted() override { return true; }
};

}  // namespace stroke_test
