// The save-to-folder dialog's gallery views.
#include "ui/gallery/batch_gallery.h"

QWidget* SaveGalleryView(BatchGalleryContext& context, bool overwrite) {
  Q_UNUSED(context);
  return PendingGalleryView(overwrite ? QStringLiteral("save-overwrite") : QStringLiteral("save"));
}
