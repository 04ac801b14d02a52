// A screen-pixel reader answering from a function the test chooses; without
// one it yields nothing, as the offscreen platform does. Installs itself as
// the current reader and restores the previous one when destroyed. Counts
// the reads.
#pragma once

#include <QPoint>
#include <QRgb>
#include <functional>
#include <optional>

#include "ui/services/screen_pixel.h"

class FakeScreenPixels : public IScreenPixelReader {
 public:
  using Source = std::function<std::optional<QRgb>(const QPoint&)>;

  explicit FakeScreenPixels(Source source = Source());
  ~FakeScreenPixels() override;
  FakeScreenPixels(const FakeScreenPixels&) = delete;
  FakeScreenPixels& operator=(const FakeScreenPixels&) = delete;

  // A screen whose pixel at (x, y) is qRgb(x % 256, y % 256, 77).
  static std::optional<QRgb> Gradient(const QPoint& globalPos);

  void SetSource(Source source) { source_ = std::move(source); }
  std::optional<QRgb> PixelAt(const QPoint& globalPos) override;
  int Reads() const { return reads_; }

 private:
  Source source_;
  int reads_ = 0;
  IScreenPixelReader* previous_ = nullptr;
};
