// Where the preset browser's thumbnails get their pictures: the process-wide
// ThumbnailFactory in the program, a recording fake in tests. The scene
// holds one (not owned) and its thumbnails ask through it. GUI thread.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class FactoryClient;

class BrowserThumbnailSource {
 public:
  virtual ~BrowserThumbnailSource() = default;

  // Queues the preset's picture at size (device pixels) for client and
  // answers the picture to show meanwhile.
  virtual QPixmap RequestThumbnail(FactoryClient* client, const QString& settingKey,
                                   const QSize& size) = 0;
  // The size in device pixels later requests render at.
  virtual void SetThumbnailSize(const QSize& size) = 0;
  virtual QPixmap PlaceholderPixmap() const = 0;
};

// The process-wide ThumbnailFactory behind the interface (made on first use).
BrowserThumbnailSource& FactoryThumbnailSource();
