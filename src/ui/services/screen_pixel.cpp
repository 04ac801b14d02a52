/*
 * Reads one screen pixel by grabbing a one by one area, through an installed reader or the system
 * one.
 */
#include "ui/services/screen_pixel.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <atomic>

namespace {

class SystemScreenPixelReader : public IScreenPixelReader {
 public:
  std::optional<QRgb> PixelAt(const QPoint& globalPos) override {
    if (!QGuiApplication::instance()) return std::nullopt;
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    // The point lies on no screen.
    if (screen == nullptr) return std::nullopt;
    // The desktop window's offset is counted from the screen's own corner.
    const QPoint local = globalPos - screen->geometry().topLeft();
    // With a screen whose corner is at (1920, 0), the global point (2000, 50) is grabbed at (80,
    // 50). A failed grab gives a null image, caught below.
    const QImage image = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
    if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
    // Alpha is forced to opaque, whatever the grabbed image holds there.
    return image.pixel(0, 0) | 0xff000000u;
  }
};

std::atomic<IScreenPixelReader*> installedReader{nullptr};

}  // namespace

IScreenPixelReader& CurrentScreenPixelReader() {
  static SystemScreenPixelReader system;
  IScreenPixelReader* reader = installedReader.load(std::memory_order_acquire);
  return reader ? *reader : system;
}

IScreenPixelReader* SetCurrentScreenPixelReader(IScreenPixelReader* reader) {
  return installedReader.exchange(reader, std::memory_order_acq_rel);
}
