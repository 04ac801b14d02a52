/*
 * Answers pixel reads from a replaceable function while it is the installed reader.
 */
#include "services/fake_screen_pixels.h"

#include <utility>

FakeScreenPixels::FakeScreenPixels(Source source)
    : source_(std::move(source)), previous_(SetCurrentScreenPixelReader(this)) {}

FakeScreenPixels::~FakeScreenPixels() { SetCurrentScreenPixelReader(previous_); }

std::optional<QRgb> FakeScreenPixels::Gradient(const QPoint& globalPos) {
  // Masking keeps negative coordinates in range: x = 300 gives 44 and x = -1 gives 255.
  return qRgb(globalPos.x() & 0xff, globalPos.y() & 0xff, 77);
}

std::optional<QRgb> FakeScreenPixels::PixelAt(const QPoint& globalPos) {
  // Counted even when no source is set.
  ++reads_;
  return source_ ? source_(globalPos) : std::nullopt;
}
