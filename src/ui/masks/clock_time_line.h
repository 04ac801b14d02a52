// ClockTimeLine: QTimeLine's frame counting on the clock service, so the
// mask painter's highlight and hint run on test time too. One loop, the
// ease-in-out curve and a 40 ms update interval, as QTimeLine's defaults.
// GUI thread only.
#pragma once

#include <QEasingCurve>
#include <QObject>
#include <cstdint>
#include <memory>

class ClockTimer;

class ClockTimeLine : public QObject {
  Q_OBJECT

 public:
  ClockTimeLine(int durationMs, int startFrame, int endFrame, QObject* parent);
  ~ClockTimeLine() override;

  bool IsRunning() const;
  int CurrentFrame() const { return currentFrame_; }
  // QTimeLine::frameForTime: the eased progress scaled to the frame range.
  int FrameForTime(int64_t elapsedMs) const;

 public slots:
  void start();
  void stop();

 signals:
  void frameChanged(int frame);
  void finished();

 private:
  void Tick();

  int durationMs_;
  int startFrame_;
  int endFrame_;
  int currentFrame_;
  int64_t startedMs_ = 0;
  QEasingCurve curve_{QEasingCurve::InOutSine};
  std::unique_ptr<ClockTimer> timer_;
};
