// The mask painter as the window runs it, without the window: a filter on
// the fake host, the test clock, sandboxed settings, a stand-in window that
// logs what the control emits, an oil-paint effect box (Brush Size,
// Photorealism, Brush Style) or all ten, and a real scene and view showing
// a 640 x 480 image at a chosen zoom.
#pragma once

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

#include "controls/fake_filter_window.h"
#include "host/fake_host_adapter.h"
#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/slider_control.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/preset_groupbox.h"

// A stroke text of one stroke: size, feather, amount, then the points as
// fractions of the filter rectangle.
QString StrokeText(const std::vector<QPointF>& points, double size = 0.4, double feather = 0.5,
                   double amount = 1.0);

class MaskControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // allMedia: one box per medium, else the oil-paint box only.
  InPreviewPaintControl* MakeControl(bool allMedia = false);
  // The view's viewport size and zoom; the image is 640 x 480.
  void ShowAt(double zoom, QSize viewport = QSize(800, 600));
  // The overlay as it draws now over a plain grey preview.
  QImage Grab(QColor ground = QColor(128, 128, 128));
  // The view pixel of a scene point.
  QPoint ViewPoint(QPointF scenePoint) const;
  // Loads a setting's mask texts as the window pushes them.
  void Load(const QString& set, const QString& m1, const QString& m2, const QString& m3);
  // What the control emitted since the last call, as the window's log
  // ("value <key> <text>", "undo").
  QStringList TakeLog();
  int UndoCount() const;
  QString LastValue(int key) const;

  SettingsSandbox sandbox_;
  TestClock clock_;
  FakeHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  QGraphicsScene scene_{0, 0, 640, 480};
  QGraphicsView view_{&scene_};
  FakeFilterWindow window_;
  QMap<int, PresetGroupbox*> boxes_;
  std::vector<QPointer<PresetGroupbox>> made_;
  InPreviewPaintControl* control_ = nullptr;
};
