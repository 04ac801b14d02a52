// The notification panel's gallery view.
#include "ui/gallery/batch_gallery.h"

QWidget* NotifyGalleryView(BatchGalleryContext& context) {
  Q_UNUSED(context);
  return PendingGalleryView(QStringLiteral("notify"));
}
