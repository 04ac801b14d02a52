// The screen-info provider: what window code needs to know of the screens,
// read through QGuiApplication::screens() (never QDesktopWidget), so tests
// can describe screens of any DPI and layout. GUI thread.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

struct ScreenDescription {
  QString name;
  QRect geometry;           // device-independent pixels, virtual desktop
  QRect availableGeometry;  // without panels and docks
  qreal logicalDpi = 96;    // horizontal
  qreal devicePixelRatio = 1;
};

class IScreenInfo {
 public:
  virtual ~IScreenInfo() = default;

  // The primary screen first; empty without a screen.
  virtual QVector<ScreenDescription> Screens() const = 0;

  // The primary screen; 96 dpi and ratio 1 without a screen.
  ScreenDescription PrimaryScreen() const;
  int LogicalDpi() const { return int(PrimaryScreen().logicalDpi); }
  qreal DevicePixelRatio() const { return PrimaryScreen().devicePixelRatio; }
  // The primary screen shows more than one device pixel per pixel.
  bool IsHighDpiActive() const { return DevicePixelRatio() > 1.0; }
  // Index in Screens() of the screen whose geometry holds point; -1 for none.
  int ScreenIndexAt(const QPoint& point) const;
  // The screen holding point, else the primary screen.
  ScreenDescription ScreenAt(const QPoint& point) const;
};

// The process-wide provider; the real screens unless a test installed another.
IScreenInfo& CurrentScreenInfo();
// Installs provider (not owned); null returns to the real screens.
// Answers the one installed before (null for the real one).
IScreenInfo* SetCurrentScreenInfo(IScreenInfo* provider);

// ---- The program's interface scale -------------------------------------

// Whether the program renders its pixmaps at the screen's device pixel
// ratio (the window's "@2X" state). Off until the application turns it on.
void SetInterfaceHighDpi(bool on);
bool IsInterfaceHighDpi();
// The ratio every pixmap of the interface is sized with: while high DPI is
// on, the device pixel ratio of the screen holding the main window's corner
// (the primary screen without a main window), read through the current
// provider; 1 otherwise.
qreal InterfaceDevicePixelRatio();
// logical at ratio in device pixels, each side rounded.
QSize DevicePixelSize(const QSize& logical, qreal ratio);

// ---- Sizes for the screen's DPI ----------------------------------------

// size at that DPI: unchanged up to 96, x1.25 up to 120, above that
// x((dpi - 140) / 100 + 1.5); truncated.
int ScaleSizeForDpi(int size, int dpi);
// size for the primary screen's horizontal DPI, read through the current
// provider, so window code sizes its margins the same with or without an
// application object.
int ScaleForScreenDpi(int size);
