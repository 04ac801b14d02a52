/*
 * Builds a preset browser scene with its view and plays the part of its thumbnail source. SetUp
 * creates the filter on the in-memory host, MakeScene joins a scene to the recording source and a
 * view, and LayOut and Add fill it. Picture requests collect in the source until a test delivers
 * one, so it decides when a picture arrives. MakeScene has to run before the helpers that use the
 * scene or the view, since both pointers are null until then.
 */
#include "browser_scene_fixture.h"

#include <QTest>

#include "app/base/usage_maps.h"
#include "image/image.h"
#include "ui/artwork/artwork_resources.h"
#include "widgets/widget_test_app.h"
#include "window/window_test_application.h"

// Never called: it brings the widget tests' leak suppressions (fontconfig's
// parse buffers) into this executable, whose application is the window one.
QApplication& (*browserSceneTestsLeakSuppressions)() = &WidgetTestApp;

QPixmap RecordingThumbnailSource::RequestThumbnail(FactoryClient* client, const QString& settingKey,
                                                   const QSize& size) {
  requests.push_back({client, settingKey, size});
  // A request in a new size goes through SetThumbnailSize, so it is noted in thumbnailSizes as
  // well and the placeholder always has the size last asked for.
  if (placeholder_.size() != size) SetThumbnailSize(size);
  return placeholder_;
}

void RecordingThumbnailSource::SetThumbnailSize(const QSize& size) {
  thumbnailSizes << size;
  placeholder_ = QPixmap(size);
  placeholder_.fill(Qt::lightGray);
}

// The client is a raw pointer taken from the request, so it must still exist. size may differ from
// the requested one.
void RecordingThumbnailSource::Deliver(const Request& request, const QSize& size) {
  QPixmap picture(size);
  picture.fill(Qt::red);
  request.client->ReceiveThumbnail(picture);
}

QStringList RecordingThumbnailSource::RequestedKeys() const {
  QStringList keys;
  for (const Request& request : requests) keys << request.key;
  return keys;
}

void BrowserSceneTest::SetUpTestSuite() {
  WindowTestApp();
  InitArtworkResources();
}

void BrowserSceneTest::SetUp() {
  ASSERT_TRUE(sandbox_.IsValid());
  general_ = CreateGeneralFilter(&host_, 0);
  UsageCounters().clear();
}

void BrowserSceneTest::TearDown() {
  // The view refers to the scene without owning it, so it goes first; the filter outlives both.
  view_.reset();
  scene_.reset();
  DestroyGeneralFilter(general_);
}

void BrowserSceneTest::MakeScene(const QSize& viewSize) {
  // The assignment below deletes the old scene, so the view on it has to be gone by then.
  view_.reset();
  scene_ = std::make_unique<SettingsGraphicsScene>(&source_);
  view_ = std::make_unique<QGraphicsView>(scene_.get());
  view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  view_->resize(viewSize);
}

void BrowserSceneTest::OpenImage(int width, int height) {
  const int id = host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, width, height)));
  host_.SelectImage(id, false);
}

void BrowserSceneTest::LayOut(int width) {
  scene_->SetViewWidth(width);
  scene_->RefreshAllThumbnails();
}

SettingThumbnail* BrowserSceneTest::Add(const QString& key, const QString& category,
                                        const QString& name, bool user, bool recent,
                                        const QString& tooltip) {
  scene_->AddSetting(key, category, name, tooltip);
  scene_->SetSettingData(key, SettingRole::favs, false);
  scene_->SetSettingData(key, SettingRole::SEus, user);
  scene_->SetSettingData(key, SettingRole::recs, recent);
  return Thumbnail(key);
}

SettingThumbnail* BrowserSceneTest::Thumbnail(const QString& key) const {
  // An unknown key yields a default pair and therefore a null pointer.
  return scene_->settingItems.value(key).second;
}

CategoryObject* BrowserSceneTest::Category(const QString& title) const {
  return scene_->FindCategory(title);
}

void BrowserSceneTest::ShowView() {
  view_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view_.get(), 2000));
}

void BrowserSceneTest::Click(const QPointF& scenePos, Qt::MouseButton button) {
  QTest::mouseClick(view_->viewport(), button, Qt::NoModifier, view_->mapFromScene(scenePos));
}

void BrowserSceneTest::Press(const QPointF& scenePos, Qt::MouseButton button) {
  QTest::mousePress(view_->viewport(), button, Qt::NoModifier, view_->mapFromScene(scenePos));
  QTest::mouseRelease(view_->viewport(), button, Qt::NoModifier, view_->mapFromScene(scenePos));
}
