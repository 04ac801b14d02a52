// A screen-info provider describing screens a test chooses. Installs itself
// as the current provider and restores the previous one when destroyed.
#pragma once

#include <QVector>

#include "ui/services/screen_info.h"

class FakeScreenInfo : public IScreenInfo {
 public:
  // One 1920 x 1080 screen at 96 dpi and ratio 1.
  FakeScreenInfo();
  explicit FakeScreenInfo(const QVector<ScreenDescription>& screens);
  ~FakeScreenInfo() override;
  FakeScreenInfo(const FakeScreenInfo&) = delete;
  FakeScreenInfo& operator=(const FakeScreenInfo&) = delete;

  // A screen at geometry, its available area 40 pixels short at the bottom.
  static ScreenDescription Screen(const QRect& geometry, qreal dpi, qreal ratio,
                                  const QString& name = QString());
  // A 1920 x 1080 primary screen at 96 dpi, ratio 1, and to its right a
  // 2560 x 1440 one at 144 dpi, ratio 2.
  static QVector<ScreenDescription> TwoScreens();

  // The first screen is the primary one.
  void SetScreens(const QVector<ScreenDescription>& screens) { screens_ = screens; }
  QVector<ScreenDescription> Screens() const override { return screens_; }

 private:
  QVector<ScreenDescription> screens_;
  IScreenInfo* previous_ = nullptr;
};
