// Progress reporting with nested sub-ranges.
#pragma once

class ProgressUpdateSink {
 public:
  // 0 is the start and 1 the end of the receiver's range.
  virtual void SetProgress(double fraction) = 0;
  virtual ~ProgressUpdateSink() = default;
};

// For callers that report to no one.
class NullProgressSink final : public ProgressUpdateSink {
 public:
  void SetProgress(double) override {}
};

// Maps a sub-step's 0..1 onto [from, to] of its parent. A small stack value;
// it must not outlive its parent, and needs a parent before the first report.
class ProgressRange : public ProgressUpdateSink {
 public:
  ProgressRange() = default;
  ProgressRange(ProgressUpdateSink* parent, double from, double to)
      : parent(parent), from(from), to(to) {}
  void SetProgress(double fraction) override { parent->SetProgress(from + (to - from) * fraction); }

  ProgressUpdateSink* parent = nullptr;
  double from = 0.0;
  double to = 1.0;
};
