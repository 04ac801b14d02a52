// The auto-hiding pane's gallery view: a small window whose bottom pane is
// un-docked, its batch strip floating over a stand-in preview just above
// the 20 px arrow strip, as while the pointer rests on the floating strip.
#include <QCoreApplication>
#include <QGridLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QToolButton>

#include "batch/batch_test_images.h"
#include "services/settings_sandbox.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/gallery/batch_gallery.h"
#include "ui/services/clock.h"
#include "ui/services/pointer_position.h"

namespace {

// Where the preview would be: a soft landscape-like gradient.
class StandInPreview : public QWidget {
 public:
  // It takes the room the panes leave, as the preview view does.
  StandInPreview() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0.0, QColor(96, 140, 190));
    sky.setColorAt(0.6, QColor(180, 200, 210));
    sky.setColorAt(0.61, QColor(110, 140, 80));
    sky.setColorAt(1.0, QColor(60, 90, 50));
    painter.fillRect(rect(), sky);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(rect().adjusted(0, 16, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("Preview (stand-in)"));
  }
};

// The pointer resting on the centre of one widget, so the floating strip
// stays up however long the shot takes.
class PointerRestingOn : public IPointerPosition {
 public:
  QPoint GlobalPos() const override {
    return target ? target->mapToGlobal(target->rect().center()) : QPoint(-10000, -10000);
  }
  QPointer<QWidget> target;
};

}  // namespace

QWidget* PaneGalleryView(BatchGalleryContext& context) {
  Q_UNUSED(context);
  // The pane and the strip store their state; keep the user's store out of it.
  static SettingsSandbox sandbox;
  static PointerRestingOn pointer;
  QSettings().setValue(QStringLiteral("FilterDialog/PaneAutoHide-bottomPane"), false);

  auto* frame = new QWidget;
  frame->setWindowTitle(QStringLiteral("Auto-hiding pane"));
  auto* grid = new QGridLayout(frame);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(new StandInPreview, 0, 0);

  auto* strip = new MultipleThumbnailsWidget(frame, 75, 0.0f, 1, false, 0, false);
  strip->setMinimumHeight(100);
  const int width = 640;
  strip->resize(width, strip->sizeHint().height());
  strip->SetItemSizes(strip->width(), strip->height());
  const QSize sizes[] = {{80, 60}, {60, 80}, {80, 53}, {72, 72}, {80, 45}, {54, 80}};
  const double s = double(strip->MaximumItemSize()) * 0.9 / 80.0;
  for (int i = 0; i < 6; ++i) {
    const auto picture =
        GradientBatchImage(int(sizes[i].width() * s), int(sizes[i].height() * s), i);
    strip->AddImage(i, *picture, QStringLiteral("photo-%1.jpg").arg(i + 1), QString());
  }
  strip->SetCurrentImageRow(2, QItemSelectionModel::ClearAndSelect, false, false, true);

  auto* pane = new PaneAutoHide(frame, PaneAutoHide::kBottom, strip, QStringLiteral("bottomPane"));
  grid->addWidget(pane, 1, 0);
  frame->resize(width, 400);

  pointer.target = strip;
  SetCurrentPointerPosition(&pointer);
  // Once shown, the pointer comes over the arrow strip and the pane floats up.
  CurrentClock().SingleShot(0, pane, [pane] {
    QToolButton* arrow = pane->ArrowButton();
    const QPoint local = arrow->rect().center();
    QMouseEvent move(QEvent::MouseMove, local, arrow->mapToGlobal(local), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(arrow, &move);
  });
  return frame;
}
