// A preview renderer with nothing to show that counts the scene's calls,
// for tests whose rules do not look at pixels.
#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRectF>

#include "ui/preview/preview_renderer.h"

class CountingPreviewRenderer : public PreviewRenderer {
 public:
  int step1 = 0;
  int step2 = 0;
  int aborts = 0;

  void SetDevicePixelRatio(double) override {}
  void SetGeometry(QPoint& offset, const QRectF&, const QRectF&, const QRectF&, double) override {
    offset = QPoint();
  }
  QPixmap* CurrentPixmap(QPoint) override { return nullptr; }
  QPixmap* SplitSourcePixmap(QPoint) override { return nullptr; }
  QPixmap* FullSourcePixmap(QPoint) override { return nullptr; }
  bool IsSlow() const override { return false; }
  double Progress() const override { return 0; }
  bool AnyTileBusy() const override { return false; }
  void AbortRendering() override { ++aborts; }
  void Step1() override { ++step1; }
  void Step2() override { ++step2; }
};
