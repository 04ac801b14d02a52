// Shared fixtures of the render tests: captured timing lines, a delegate
// that records and can cancel, settings in a temporary store.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "host/host_adapter.h"
#include "image/image_buffer.h"
#include "image/pixel_format.h"

namespace render_test {

// Timing lines written since the last Clear.
QStringList DebugLines();
void ClearDebugLines();

// Sets the injected physical memory (bytes) and "Favor Speed Factor".
void SetTileSizing(uint64_t memory, const QVariant& favorSpeed);

class RecordingDelegate : public ProgressAbortDelegate {
 public:
  bool IsAborted() override {
    ++polls;
    if (onPoll) onPoll();
    if (throwOnPoll) throw 1;
    return cancel;
  }
  void SetProgress(double fraction, QString) override {
    ++reports;
    lastFraction = fraction;
  }
  bool cancel = false;
  bool throwOnPoll = false;
  int polls = 0;
  int reports = 0;
  double lastFraction = -1.0;
  std::function<void()> onPoll;
};

// A picture with distinct values in every channel, x and y mixed in.
std::shared_ptr<KWImageBuffer> MakeSource(const Rect& rect, int bytesPerSample, const PixelFormat& format);

}  // namespace render_test
