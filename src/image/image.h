// Typed images over a KWImageBuffer.
//
// Conventions shared by every image operation in the program:
// - T is unsigned char (8-bit), unsigned short (16-bit: 0..32768, 32768 is
//   full intensity or coverage, not 65535) or float (feature fields, 0..1).
// - Images carry absolute document rectangles; pixel (x, y) is addressed by
//   subtracting the rectangle's left and top. Strides are in samples of T.
// - Colour samples are straight (not premultiplied) unless a format says so.
// - Whoever calls an allocating constructor gets an owning image (contents
//   undefined; std::bad_alloc on failure); views borrow and never free.
// - Copies clip to both images; fills and iterators do not: callers keep
//   their areas inside the image.
// No Qt here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "image/image_buffer.h"
#include "image/pixel_format.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"

template <typename T>
class Image;

// One pixel value. data points at the inline components for a free-standing
// value, or into an image when an iterator aims it there.
template <typename T>
struct Pixel {
  PixelFormat format;
  T components[6] = {};
  T* data = components;

  Pixel() = default;
  explicit Pixel(const PixelFormat& f) : format(f) {}
  Pixel(const Image<T>& image, bool hasAlpha) : format(PixelFormat::FromImage(image, hasAlpha)) {}
  Pixel(const Pixel& o) : format(o.format) {
    std::copy(o.components, o.components + 6, components);
    data = o.data == o.components ? components : o.data;
  }
  Pixel& operator=(const Pixel& o) {
    format = o.format;
    std::copy(o.components, o.components + 6, components);
    data = o.data == o.components ? components : o.data;
    return *this;
  }

  static Pixel FromPixelFormat(const PixelFormat& f) { return Pixel(f); }

  void Fill(T value) { std::fill(data, data + format.totalChannels, value); }
  void SetColor(T value) {
    T* first = data + format.FirstColorIndex();
    std::fill(first, first + format.colorChannels, value);
  }
  T* Alpha() const { return data + format.AlphaIndex(); }
  T& operator[](int i) const { return data[i]; }
};

namespace image_detail {

// The stepping and progress shared by every row-major and column-major walk.
template <typename S>
struct Walker {
  Rect area;
  int x = 0;
  int y = 0;
  S* sample = nullptr;
  int64_t visited = 0;
  int64_t total = 0;
  ProgressUpdateSink* sink = nullptr;
  double from = 0.0;
  double to = 1.0;
  ptrdiff_t step = 0;
  ptrdiff_t skip = 0;

  // Returns false for an empty area (nothing else is set).
  bool Begin(const Rect& a, S* origin, ptrdiff_t pixelStride, ptrdiff_t rowStride,
             ProgressUpdateSink* s, double f, double t, bool columnMajor) {
    area = a;
    if (a.IsEmpty()) {
      x = a.left;
      y = a.bottom;
      return false;
    }
    x = a.left;
    y = a.top;
    sample = origin;
    visited = 0;
    total = int64_t(a.Width()) * a.Height();
    sink = s;
    from = f;
    to = t;
    if (columnMajor) {
      step = rowStride;
      skip = pixelStride - ptrdiff_t(a.Height()) * rowStride;
    } else {
      step = pixelStride;
      skip = rowStride - ptrdiff_t(a.Width()) * pixelStride;
    }
    return true;
  }

  void Report() {
    if (sink) sink->SetProgress(from + (to - from) * double(visited) / double(total));
  }

  // Row-major step; returns true when a new row started.
  bool NextRowMajor() {
    ++visited;
    sample += step;
    if (++x < area.right) return false;
    sample += skip;
    ++y;
    x = area.left;
    Report();
    return true;
  }

  bool NextColumnMajor() {
    ++visited;
    sample += step;
    if (++y < area.bottom) return false;
    sample += skip;
    ++x;
    y = area.top;
    Report();
    return true;
  }
};

}  // namespace image_detail

template <typename T>
class Image {
 public:
  PixelFormat format;
  KWImageBuffer buffer;
  int32_t pixelStride = 0;
  int32_t rowStride = 0;
  int32_t diagonalStride = 0;

  // Allocates an owning image.
  Image(const PixelFormat& f, const Rect& rect)
      : format(f), buffer(rect, int(sizeof(T)), f.totalChannels) {
    TakeStrides();
  }
  // Wraps a buffer record (usually a non-owning view of someone else's block).
  Image(const PixelFormat& f, KWImageBuffer&& b) : format(f), buffer(std::move(b)) { TakeStrides(); }

  // A non-owning view of `area` of `image`; must not outlive it.
  static std::shared_ptr<Image> ViewOf(const Image& image, const Rect& area) {
    return std::make_shared<Image>(image.format, image.buffer.View(area));
  }

  const Rect& GetRect() const { return buffer.rect; }
  int Width() const { return buffer.rect.Width(); }
  int Height() const { return buffer.rect.Height(); }

  T* PixelAddress(int x, int y) const {
    return reinterpret_cast<T*>(buffer.pixels) + ptrdiff_t(x - buffer.rect.left) * pixelStride +
           ptrdiff_t(y - buffer.rect.top) * rowStride;
  }

  // Copies the area clipped to both images, converting the alpha layout.
  void CopyFrom(const Image& source, const Rect& area);
  void CopyFrom(const Image& source) { CopyFrom(source, source.GetRect()); }
  // Writes the value into every pixel of the area (not clipped).
  void FillRect(const Pixel<T>& value, const Rect& area);

  // Resampling of sourceRect of the source onto destRect; see resample.h.
  void Resample(const Image& source, const Rect& sourceRect, const Rect& destRect, int filter);
  void ResampleNearest(const Image& source, const Rect& sourceRect, const Rect& destRect);
  void ResampleNearestTable(const Image& source, const Rect& sourceRect, const Rect& destRect);

  // 16-bit images only: bilinear sample at a 16.16 fixed-point position.
  void SampleBilinearFixed(const int32_t position[2], Pixel<unsigned short>& out) const;
  // 16-bit images only: convert to 8 bits over the overlap, or over `area`.
  void CopyTo8Bit(Image<unsigned char>& destination) const;
  void CopyRectTo8Bit(Image<unsigned char>& destination, const Rect& area) const;

  class IteratorInterface {
   public:
    virtual ~IteratorInterface() = default;
    virtual void Begin(ProgressUpdateSink* sink, double from, double to) = 0;
    virtual void BeginRect(const Rect& area, ProgressUpdateSink* sink, double from, double to) = 0;
    virtual void Next() = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsRowStart() const = 0;
  };
  using ConstIteratorInterface = IteratorInterface;

  // Rows top to bottom, each left to right; `pixel` aims at the current pixel.
  class LeftToRightTopToBottomIterator final : public IteratorInterface {
   public:
    explicit LeftToRightTopToBottomIterator(const Image& image) : image_(image) {
      pixel.format = image.format;
    }
    void Begin(ProgressUpdateSink* sink, double from, double to) override {
      BeginRect(image_.GetRect(), sink, from, to);
    }
    void BeginRect(const Rect& area, ProgressUpdateSink* sink, double from, double to) override {
      if (walk_.Begin(area, image_.PixelAddress(area.left, area.top), image_.pixelStride,
                      image_.rowStride, sink, from, to, false))
        pixel.data = walk_.sample;
    }
    void Next() override {
      walk_.NextRowMajor();
      pixel.data = walk_.sample;
    }
    bool IsValid() const override { return walk_.y < walk_.area.bottom; }
    bool IsRowStart() const override { return walk_.x == walk_.area.left; }
    int X() const { return walk_.x; }
    int Y() const { return walk_.y; }

    Pixel<T> pixel;

   private:
    const Image& image_;
    image_detail::Walker<T> walk_;
  };
  using LeftToRightTopToBottomConstIterator = LeftToRightTopToBottomIterator;

  // Columns left to right, each top to bottom; reports once per column.
  class TopToBottomLeftToRightIterator final : public IteratorInterface {
   public:
    explicit TopToBottomLeftToRightIterator(const Image& image) : image_(image) {
      pixel.format = image.format;
    }
    void Begin(ProgressUpdateSink* sink, double from, double to) override {
      BeginRect(image_.GetRect(), sink, from, to);
    }
    void BeginRect(const Rect& area, ProgressUpdateSink* sink, double from, double to) override {
      if (walk_.Begin(area, image_.PixelAddress(area.left, area.top), image_.pixelStride,
                      image_.rowStride, sink, from, to, true))
        pixel.data = walk_.sample;
      else
        walk_.x = area.right;  // an empty area is finished at once
    }
    void Next() override {
      walk_.NextColumnMajor();
      pixel.data = walk_.sample;
    }
    bool IsValid() const override { return walk_.x < walk_.area.right; }
    // First pixel of a column.
    bool IsRowStart() const override { return walk_.y == walk_.area.top; }
    int X() const { return walk_.x; }
    int Y() const { return walk_.y; }

    Pixel<T> pixel;

   private:
    const Image& image_;
    image_detail::Walker<T> walk_;
  };

 private:
  void TakeStrides() {
    pixelStride = buffer.pixelStride;
    rowStride = buffer.rowStride;
    diagonalStride = buffer.diagonalStride;
  }
};

// A one-channel field or mask. Reads outside the rectangle see outsideValue.
template <typename T>
class SingleChannelImage {
 public:
  PixelFormat format = PixelFormat::OneChannel();
  KWImageBuffer buffer;
  int32_t pixelStride = 0;
  int32_t rowStride = 0;
  int32_t diagonalStride = 0;
  T outsideValue = T();

  explicit SingleChannelImage(const Rect& rect) : buffer(rect, int(sizeof(T)), 1) { TakeStrides(); }
  explicit SingleChannelImage(KWImageBuffer&& b) : buffer(std::move(b)) { TakeStrides(); }

  const Rect& GetRect() const { return buffer.rect; }
  int Width() const { return buffer.rect.Width(); }
  int Height() const { return buffer.rect.Height(); }

  T* PixelAddress(int x, int y) const {
    return reinterpret_cast<T*>(buffer.pixels) + ptrdiff_t(x - buffer.rect.left) * pixelStride +
           ptrdiff_t(y - buffer.rect.top) * rowStride;
  }
  T& At(int x, int y) const { return *PixelAddress(x, y); }
  // The sample at (x, y), or outsideValue beyond the rectangle.
  T Get(int x, int y) const {
    return buffer.rect.Contains(Point{x, y}) ? *PixelAddress(x, y) : outsideValue;
  }

  // Writes the value into every sample of the area (not clipped).
  void Fill(const T& value, const Rect& area) {
    if (area.IsEmpty()) return;
    T* first = PixelAddress(area.left, area.top);
    std::fill(first, first + ptrdiff_t(area.Width()) * pixelStride, value);
    const size_t rowBytes = size_t(area.Width()) * size_t(pixelStride) * sizeof(T);
    for (int y = area.top + 1; y < area.bottom; ++y)
      std::memcpy(static_cast<void*>(PixelAddress(area.left, y)), first, rowBytes);
  }
  // Copies the overlap of the two fields.
  void CopyFrom(const SingleChannelImage& source) { buffer.CopyRect(source.GetRect(), source.buffer); }
  // The same, row by row over the overlap; nothing when they do not meet.
  void CopyOverlapFrom(const SingleChannelImage& source) { CopyFrom(source); }

  // Smoothing along edges (8- and 16-bit fields); see image_filters.h.
  void SmoothAlongEdges(double threshold, AbortTester* abort, ProgressUpdateSink* sink);

  class IteratorInterface {
   public:
    virtual ~IteratorInterface() = default;
    virtual void Begin(ProgressUpdateSink* sink, double from, double to) = 0;
    virtual void BeginRect(const Rect& area, ProgressUpdateSink* sink, double from, double to) = 0;
    virtual void Next() = 0;
    virtual bool IsValid() const = 0;
    virtual bool IsRowStart() const = 0;
  };
  using ConstIteratorInterface = IteratorInterface;

  class LeftToRightTopToBottomIterator final : public IteratorInterface {
   public:
    explicit LeftToRightTopToBottomIterator(const SingleChannelImage& image) : image_(image) {}
    void Begin(ProgressUpdateSink* sink, double from, double to) override {
      BeginRect(image_.GetRect(), sink, from, to);
    }
    void BeginRect(const Rect& area, ProgressUpdateSink* sink, double from, double to) override {
      walk_.Begin(area, area.IsEmpty() ? nullptr : image_.PixelAddress(area.left, area.top),
                  image_.pixelStride, image_.rowStride, sink, from, to, false);
    }
    void Next() override { walk_.NextRowMajor(); }
    bool IsValid() const override { return walk_.y < walk_.area.bottom; }
    bool IsRowStart() const override { return walk_.x == walk_.area.left; }
    int X() const { return walk_.x; }
    int Y() const { return walk_.y; }
    T& Sample() const { return *walk_.sample; }

   private:
    const SingleChannelImage& image_;
    image_detail::Walker<T> walk_;
  };
  using LeftToRightTopToBottomConstIterator = LeftToRightTopToBottomIterator;

 private:
  void TakeStrides() {
    pixelStride = buffer.pixelStride;
    rowStride = buffer.rowStride;
    diagonalStride = buffer.diagonalStride;
  }
};

// Walks the integer points of a rectangle, without an image.
class RectIteratorInterface {
 public:
  virtual ~RectIteratorInterface() = default;
  virtual void BeginRect(const Rect& area, ProgressUpdateSink* sink, double from, double to) = 0;
  virtual void Next() = 0;
  virtual bool IsValid() const = 0;
  virtual bool IsRowStart() const = 0;
};

class RectIteratorLeftToRightTopToBottom final : public RectIteratorInterface {
 public:
  void BeginRect(const Rect& area, ProgressUpdateSink* sink, double from, double to) override {
    valid_ = !area.IsEmpty();
    if (!valid_) return;
    area_ = area;
    x_ = area.left;
    y_ = area.top;
    visited_ = 0;
    total_ = int64_t(area.Width()) * area.Height();
    sink_ = sink;
    from_ = from;
    to_ = to;
  }
  void Next() override {
    ++visited_;
    if (x_ + 1 < area_.right) {
      ++x_;
      return;
    }
    x_ = area_.left;
    if (++y_ >= area_.bottom) valid_ = false;
    if (sink_) sink_->SetProgress(from_ + (to_ - from_) * double(visited_) / double(total_));
  }
  bool IsValid() const override { return valid_; }
  bool IsRowStart() const override { return x_ == area_.left; }
  int X() const { return x_; }
  int Y() const { return y_; }

 private:
  Rect area_;
  int x_ = 0;
  int y_ = 0;
  int64_t visited_ = 0;
  int64_t total_ = 0;
  ProgressUpdateSink* sink_ = nullptr;
  double from_ = 0.0;
  double to_ = 1.0;
  bool valid_ = false;
};

template <>
void Image<unsigned short>::SampleBilinearFixed(const int32_t position[2],
                                                Pixel<unsigned short>& out) const;
template <>
void Image<unsigned short>::CopyTo8Bit(Image<unsigned char>& destination) const;
template <>
void Image<unsigned short>::CopyRectTo8Bit(Image<unsigned char>& destination, const Rect& area) const;

template <typename T>
using ImagePtr = std::shared_ptr<Image<T>>;

extern template class Image<unsigned char>;
extern template class Image<unsigned short>;
