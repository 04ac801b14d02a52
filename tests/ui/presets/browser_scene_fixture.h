// What the browser scene's tests share: a thumbnail source that records
// requests and delivers pictures on demand, a main window that records
// dropped files, and a fixture with the fake clock, the in-memory host
// behind the process-wide filter, the settings sandbox, a scene and a view.
#pragma once

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QList>
#include <QPixmap>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/filter_window_interface.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/presets/browser_thumbnail_source.h"
#include "ui/presets/category_object.h"
#include "ui/presets/setting_thumbnail.h"
#include "ui/presets/settings_graphics_scene.h"

class RecordingThumbnailSource : public BrowserThumbnailSource {
 public:
  struct Request {
    FactoryClient* client = nullptr;
    QString key;
    QSize size;
  };

  QPixmap RequestThumbnail(FactoryClient* client, const QString& settingKey,
                           const QSize& size) override;
  void SetThumbnailSize(const QSize& size) override;
  QPixmap PlaceholderPixmap() const override { return placeholder_; }

  // A picture of size for the request's client.
  void Deliver(const Request& request, const QSize& size);
  QStringList RequestedKeys() const;

  std::vector<Request> requests;
  QList<QSize> thumbnailSizes;

 private:
  QPixmap placeholder_;
};

class DropRecordingWindow : public IFilterWindow {
  Q_OBJECT

 public:
  void PrepareFilterWindow() override {}
  QList<QList<QUrl>> drops;

 public slots:
  void showFileOpen() override {}
  void urlsDropped(QList<QUrl> urlList) { drops << urlList; }
};

// The in-memory host whose filter rectangle a test may replace.
class BrowserTestHost : public InMemoryHostAdapter {
 public:
  Rect GetFilterRect() override {
    return filterRectOverride ? *filterRectOverride : InMemoryHostAdapter::GetFilterRect();
  }
  std::optional<Rect> filterRectOverride;
};

class BrowserSceneTest : public testing::Test {
 protected:
  static void SetUpTestSuite();

  void SetUp() override;
  void TearDown() override;

  // A scene of the fixture's source shown in a view of that size.
  void MakeScene(const QSize& viewSize = QSize(300, 600));
  // A new image of that size becomes current in the host.
  void OpenImage(int width, int height);
  // Width, icon size from the open image (500 x 500 without one), layout.
  void LayOut(int width = 300);
  // Adds a preset with its store data.
  SettingThumbnail* Add(const QString& key, const QString& category, const QString& name,
                        bool user = false, bool recent = false, const QString& tooltip = QString());
  SettingThumbnail* Thumbnail(const QString& key) const;
  CategoryObject* Category(const QString& title) const;
  // Shows the view and waits (bounded) until it is exposed.
  void ShowView();
  // Presses (and releases) a mouse button over a scene point.
  void Click(const QPointF& scenePos, Qt::MouseButton button = Qt::LeftButton);
  void Press(const QPointF& scenePos, Qt::MouseButton button = Qt::LeftButton);
  // Runs category animations to their end.
  void FinishAnimations() { clock_.Advance(CategoryObject::kAnimationMs + 50); }

  SettingsSandbox sandbox_;
  TestClock clock_;
  BrowserTestHost host_;
  IGeneralFilter* general_ = nullptr;
  RecordingThumbnailSource source_;
  std::unique_ptr<SettingsGraphicsScene> scene_;
  std::unique_ptr<QGraphicsView> view_;
};
