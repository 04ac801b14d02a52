// The batch strip's gallery view: six generated images framed on the dark
// strip, the third one current and selected, as under the preview.
#include <QVBoxLayout>

#include "batch/batch_test_images.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/gallery/batch_gallery.h"

QWidget* StripGalleryView(BatchGalleryContext& context) {
  Q_UNUSED(context);
  auto* frame = new QWidget;
  frame->setWindowTitle(QStringLiteral("Batch strip"));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  auto* strip = new MultipleThumbnailsWidget(frame, 75, 0.0f, 1, false, 0, false);
  column->addWidget(strip);
  frame->resize(760, 120);
  strip->resize(760, 120);
  strip->SetItemSizes(strip->width(), strip->height());

  // Pictures of several shapes, as a batch of photographs would be.
  const QSize sizes[] = {{80, 60}, {60, 80}, {80, 53}, {72, 72}, {80, 45}, {54, 80}};
  const int maximum = strip->MaximumItemSize();
  for (int i = 0; i < 6; ++i) {
    const double s = double(maximum) * 0.9 / 80.0;
    const auto picture = GradientBatchImage(int(sizes[i].width() * s), int(sizes[i].height() * s), i);
    strip->AddImage(i, *picture, QStringLiteral("photo-%1.jpg").arg(i + 1), QString());
  }
  strip->SetCurrentImageRow(2, QItemSelectionModel::ClearAndSelect, false, false, true);
  return frame;
}
