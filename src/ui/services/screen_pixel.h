// The screen-pixel reader: the colour of the one screen pixel under a point
// of the virtual desktop, for the eyedropper. Platforms that show no screen
// contents to programs (offscreen, Wayland) yield nothing, and the caller
// drops the pick. Tests install a reader of their own pixels. GUI thread.
#pragma once

#include <QPoint>
#include <QRgb>
#include <optional>

class IScreenPixelReader {
 public:
  virtual ~IScreenPixelReader() = default;

  // The pixel at globalPos (device-independent pixels); nothing when the
  // screen cannot be read there.
  virtual std::optional<QRgb> PixelAt(const QPoint& globalPos) = 0;
};

// The process-wide reader; the real screens unless a test installed another.
IScreenPixelReader& CurrentScreenPixelReader();
// Installs reader (not owned); null returns to the real screens. Answers the
// one installed before (null for the real one).
IScreenPixelReader* SetCurrentScreenPixelReader(IScreenPixelReader* reader);
