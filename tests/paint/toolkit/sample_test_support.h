// Fixtures of the toolkit tests that write and read pixels as tables of
// ints, at either depth, and count the abort polls of an operation.
#pragma once

#include <limits>
#include <vector>

#include "image/image.h"
#include "image/progress.h"

namespace sample_test {

template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;
// Column of a {8-bit, 16-bit} pair in the tables.
template <typename T>
constexpr int kDepth = sizeof(T) == 1 ? 0 : 1;

const PixelFormat kPremultipliedRgba(kColorModelRGB, 3, true, 0, 1);
const PixelFormat kGreyAlpha(kColorModelGray, 1, true, 1, 1);

// Counts polls and aborts once `allowed` of them have passed.
class CountingAbort : public AbortTester {
 public:
  explicit CountingAbort(int allowed = std::numeric_limits<int>::max()) : allowed_(allowed) {}
  bool IsAborted() override { return polls++ >= allowed_; }
  int polls = 0;

 private:
  int allowed_;
};

template <typename T>
void Set(const Image<T>& image, int x, int y, const std::vector<int>& values) {
  for (size_t i = 0; i < values.size(); ++i) image.PixelAddress(x, y)[i] = T(values[i]);
}

template <typename T>
std::vector<int> Get(const Image<T>& image, int x, int y) {
  const T* p = image.PixelAddress(x, y);
  return std::vector<int>(p, p + image.format.totalChannels);
}

template <typename T>
Image<T> Uniform(const PixelFormat& f, const Rect& r, const std::vector<int>& values) {
  Image<T> image(f, r);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) Set(image, x, y, values);
  return image;
}

// Row-major values over the rectangle.
template <typename T>
SingleChannelImage<T> Field(const Rect& r, const std::vector<int>& values) {
  SingleChannelImage<T> field(r);
  size_t i = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) field.At(x, y) = T(values[i++]);
  return field;
}

// Every sample, pixel after pixel, row after row.
template <typename T>
std::vector<int> AllSamples(const Image<T>& image) {
  std::vector<int> all;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int v : Get(image, x, y)) all.push_back(v);
  return all;
}

}  // namespace sample_test
