/*
 * Describes the screens and derives the interface's pixel ratio and DPI-scaled sizes from them.
 * All lookups are built on the virtual Screens(), so an installed provider changes them together.
 * The primary screen must come first in that list, because the fallbacks take the first entry.
 * InterfaceDevicePixelRatio joins this data with the main window's position, and a process-wide
 * flag switches it off.
 */
#include "ui/services/screen_info.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>
#include <atomic>

#include "ui/services/main_window_info.h"

namespace {

class SystemScreenInfo : public IScreenInfo {
 public:
  QVector<ScreenDescription> Screens() const override {
    QVector<ScreenDescription> screens;
    // Without an application object there are no screens to ask for; the empty list then leads to
    // the 96 dpi defaults.
    if (!QGuiApplication::instance()) return screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
      const ScreenDescription description{screen->name(), screen->geometry(),
                                          screen->availableGeometry(),
                                          screen->logicalDotsPerInchX(),
                                          screen->devicePixelRatio()};
      // Prepending puts the primary screen first wherever Qt lists it, while the others keep their
      // order.
      if (screen == primary)
        screens.prepend(description);
      else
        screens.append(description);
    }
    return screens;
  }
};

SystemScreenInfo& TheSystemScreenInfo() {
  static SystemScreenInfo provider;
  return provider;
}

std::atomic<IScreenInfo*> installedProvider{nullptr};
std::atomic<bool> interfaceHighDpi{false};

}  // namespace

ScreenDescription IScreenInfo::PrimaryScreen() const {
  const QVector<ScreenDescription> screens = Screens();
  return screens.isEmpty() ? ScreenDescription() : screens.first();
}

int IScreenInfo::ScreenIndexAt(const QPoint& point) const {
  const QVector<ScreenDescription> screens = Screens();
  for (int i = 0; i < screens.size(); ++i)
    if (screens[i].geometry.contains(point)) return i;
  return -1;
}

// Unlike ScreenIndexAt, a point in a gap between screens still gets an answer, the first screen.
ScreenDescription IScreenInfo::ScreenAt(const QPoint& point) const {
  const QVector<ScreenDescription> screens = Screens();
  for (const ScreenDescription& screen : screens)
    if (screen.geometry.contains(point)) return screen;
  return screens.isEmpty() ? ScreenDescription() : screens.first();
}

IScreenInfo& CurrentScreenInfo() {
  IScreenInfo* provider = installedProvider.load(std::memory_order_acquire);
  return provider ? *provider : TheSystemScreenInfo();
}

IScreenInfo* SetCurrentScreenInfo(IScreenInfo* provider) {
  return installedProvider.exchange(provider, std::memory_order_acq_rel);
}

void SetInterfaceHighDpi(bool on) { interfaceHighDpi.store(on, std::memory_order_release); }

bool IsInterfaceHighDpi() { return interfaceHighDpi.load(std::memory_order_acquire); }

qreal InterfaceDevicePixelRatio() {
  if (!IsInterfaceHighDpi()) return 1.0;
  // Read each time: the window may have moved to a screen of another ratio.
  const MainWindowState window = CurrentMainWindowInfo().State();
  const IScreenInfo& screens = CurrentScreenInfo();
  const qreal ratio = window.exists ? screens.ScreenAt(window.globalTopLeft).devicePixelRatio
                                    : screens.DevicePixelRatio();
  // A provider may report zero or less, which would give pixmaps no size; 1 takes its place.
  return ratio > 0.0 ? ratio : 1.0;
}

// For example, 101 x 50 at 1.25 is 126.25 x 62.5 and becomes 126 x 63.
QSize DevicePixelSize(const QSize& logical, qreal ratio) {
  return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

// Size 10 stays 10 at 96 dpi, becomes 12 at 120 (12.5 truncated) and 15 at 144, where the factor
// is 0.04 + 1.5 = 1.54.
int ScaleSizeForDpi(int size, int dpi) {
  if (dpi <= 96) return size;
  if (dpi <= 120) return int(size * 1.25);
  return int(size * ((dpi - 140) / 100.0 + 1.5));
}

int ScaleForScreenDpi(int size) { return ScaleSizeForDpi(size, CurrentScreenInfo().LogicalDpi()); }
