// The process-wide count of host reads under way, shared by the preview
// tiles and the navigator. A host adapter may process events while it waits
// for pixels (the plug-in's does), so a repaint or a stage set-up can run
// inside another read; such a read is skipped rather than nested. GUI
// thread only, hence no lock.
#pragma once

class NestedHostRead {
 public:
  // Raises the count for the lifetime of this object, also on a throw.
  NestedHostRead();
  ~NestedHostRead();
  NestedHostRead(const NestedHostRead&) = delete;
  NestedHostRead& operator=(const NestedHostRead&) = delete;

  // No other read was under way when this one began.
  bool IsOutermost() const { return outermost_; }

  // Reads under way now; 0 when a read may start.
  static int Depth();

 private:
  bool outermost_;
};
