/*
 * Forwards the preset browser's thumbnail requests to the process-wide ThumbnailFactory; the
 * adapter keeps no data of its own, so one function-local static, built on the first call, can
 * serve all callers.
 */
#include "ui/presets/browser_thumbnail_source.h"

#include "ui/preview/thumbnail_factory.h"

namespace {

class FactorySource : public BrowserThumbnailSource {
 public:
  QPixmap RequestThumbnail(FactoryClient* client, const QString& settingKey,
                           const QSize& size) override {
    return ThumbnailFactory::Instance().RequestThumbnail(client, settingKey, size);
  }
  void SetThumbnailSize(const QSize& size) override {
    ThumbnailFactory::Instance().SetThumbnailSize(size);
  }
  QPixmap PlaceholderPixmap() const override {
    return ThumbnailFactory::Instance().PlaceholderPixmap();
  }
};

}  // namespace

BrowserThumbnailSource& FactoryThumbnailSource() {
  static FactorySource source;
  return source;
}
