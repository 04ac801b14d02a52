// The auto-hiding pane's gallery view.
#include "ui/gallery/batch_gallery.h"

QWidget* PaneGalleryView(BatchGalleryContext& context) {
  Q_UNUSED(context);
  return PendingGalleryView(QStringLiteral("pane"));
}
