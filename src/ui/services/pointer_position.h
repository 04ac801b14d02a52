// The pointer-position provider: where the mouse pointer is on the virtual
// desktop, for code that polls it outside of mouse events (a hover timer).
// The offscreen platform has no real pointer, so tests install a provider
// that answers the position they choose. GUI thread.
#pragma once

#include <QPoint>

class IPointerPosition {
 public:
  virtual ~IPointerPosition() = default;

  // The pointer's global position, in device-independent pixels.
  virtual QPoint GlobalPos() const = 0;
};

// The process-wide provider; QCursor::pos unless a test installed another.
IPointerPosition& CurrentPointerPosition();
// Installs provider (not owned); null returns to the real pointer. Answers
// the one installed before (null for the real one).
IPointerPosition* SetCurrentPointerPosition(IPointerPosition* provider);
