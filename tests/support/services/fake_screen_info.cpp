/*
 * Serves a list of made-up screens in place of the current provider. Nested fakes must be
 * destroyed in reverse order, or a stale provider is put back.
 */
#include "services/fake_screen_info.h"

FakeScreenInfo::FakeScreenInfo()
    : FakeScreenInfo(QVector<ScreenDescription>{Screen(QRect(0, 0, 1920, 1080), 96, 1)}) {}

FakeScreenInfo::FakeScreenInfo(const QVector<ScreenDescription>& screens)
    : screens_(screens), previous_(SetCurrentScreenInfo(this)) {}

FakeScreenInfo::~FakeScreenInfo() { SetCurrentScreenInfo(previous_); }

ScreenDescription FakeScreenInfo::Screen(const QRect& geometry, qreal dpi, qreal ratio,
                                         const QString& name) {
  // An empty name is built from the dpi, so 96 gives "fake-96dpi"; a height of 1080 leaves 1040
  // available.
  return {name.isEmpty() ? QStringLiteral("fake-%1dpi").arg(dpi) : name, geometry,
          geometry.adjusted(0, 0, 0, -40), dpi, ratio};
}

QVector<ScreenDescription> FakeScreenInfo::TwoScreens() {
  return {Screen(QRect(0, 0, 1920, 1080), 96, 1, QStringLiteral("left")),
          Screen(QRect(1920, 0, 2560, 1440), 144, 2, QStringLiteral("right"))};
}
