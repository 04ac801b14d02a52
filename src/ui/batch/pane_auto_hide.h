// The auto-hiding holder of one pane beside the preview (left, right or
// bottom): the pane's content (the payload) next to a 20 px arrow strip.
// Docked, the payload sits in the holder's layout. Un-docked, only the
// strip stays; hovering it floats the payload over the preview beside the
// strip, and the payload hides again once the pointer has been away from
// both for more than a second. Pressing the arrow switches the mode, which
// "PaneAutoHide-<object name>" keeps across runs.
//
// The idle time is read from the clock service and the pointer from the
// pointer-position provider, so tests drive both. GUI thread.
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class ClockTimer;
class QBoxLayout;
class QToolButton;

class PaneAutoHide : public QWidget {
  Q_OBJECT

 public:
  enum Side { kLeft = 1, kRight = 2, kBottom = 3 };

  // window: the filter window, the holder's parent and the frame the floating
  // payload is placed in. side: 1, 2 or 3. Starts in the stored mode.
  PaneAutoHide(QWidget* window, int side, QWidget* payload, QString objectName);
  ~PaneAutoHide() override;

  bool IsDocked() const { return docked_; }
  QWidget* Payload() const { return payload_; }
  QToolButton* ArrowButton() const { return arrow_; }
  // Whether the hover timer runs (it polls the pointer while the payload floats).
  bool IsHoverTimerActive() const;

  // Hiding rule: the payload stays while the idle time is this or less.
  static constexpr int kIdleHideMs = 1000;
  static constexpr int kHoverPollMs = 100;
  static constexpr int kStripThickness = 20;

 public slots:
  void dock();
  void unDock();
  // Places the floating payload beside the arrow strip; does nothing while
  // docked (the layout places it then).
  void autoResizePayload();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void enterEvent(QEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private slots:
  void toggleDock();
  void onTimeOut();

 private:
  void RestartIdleClock();
  void StoreDocked(bool docked) const;

  QBoxLayout* layout_ = nullptr;
  QToolButton* arrow_ = nullptr;
  QWidget* payload_ = nullptr;
  bool docked_ = false;
  QWidget* window_ = nullptr;
  std::unique_ptr<ClockTimer> hoverTimer_;
  int64_t idleSinceMs_ = 0;
  int side_ = kBottom;
  bool justUnDocked_ = false;
  QIcon dockedIcon_;
  QIcon floatingIcon_;
};
