/*
 * Builds a modal progress dialog and turns reported fractions and counts into bar values from 0 to
 * 100. The Cancel button and a rejected dialog end in the same slot, which only raises a flag; the
 * render driver learns of it when it next polls IsAborted.
 */
#include "app/batch_progress_dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/base/base_graphics_application.h"

namespace {

// 9 points is what FontSizeStyleSheet makes of the labels' 12 pixels, so SetProgress measures text
// at the size it is drawn.
QFont StatusFont() {
  QFont font;
  font.setPointSize(9);
  return font;
}

QProgressBar* NewBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QLatin1String(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setAlignment(Qt::AlignCenter);
  // File names may hold '<'; they must not turn the label into rich text.
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(FontSizeStyleSheet(QStringLiteral("QLabel"), 12, QString()));
  return label;
}

// Whole percent, cut toward zero.
int Percent(double fraction) {
  // Converting NaN to int is undefined, so it has to leave before the cast.
  if (!(fraction > 0.0)) return 0;  // also NaN
  if (fraction >= 1.0) return 100;
  // 0.999 gives 99, so a full bar means a finished fraction.
  return static_cast<int>(fraction * 100.0);
}

}  // namespace

StandAloneProgressAbort::StandAloneProgressAbort(bool multipleImages, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      statusMetrics_(StatusFont()) {
  setModal(true);
  setMinimumSize(250, 50);
  auto* layout = new QVBoxLayout(this);

  imageBar_ = NewBar(this, "ImageProgressBar");
  layout->addWidget(imageBar_);
  imageLabel_ = NewLabel(this, "ImageProgressLabel");
  layout->addWidget(imageLabel_, 0, Qt::AlignCenter);

  if (multipleImages) {
    batchBar_ = NewBar(this, "BatchProgressBar");
    layout->addWidget(batchBar_);
    batchLabel_ = NewLabel(this, "BatchProgressLabel");
    layout->addWidget(batchLabel_, 0, Qt::AlignCenter);
  }

  auto* row = new QHBoxLayout;
  row->addStretch();
  cancelButton_ = new QPushButton(tr("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("CancelButton"));
  row->addWidget(cancelButton_);
  row->addStretch();
  layout->addLayout(row);

  connect(cancelButton_, &QPushButton::clicked, this, &StandAloneProgressAbort::onCancel);
  // Escape (and a window manager's close) reject the dialog: that cancels too.
  connect(this, &QDialog::rejected, this, &StandAloneProgressAbort::onCancel);
}

StandAloneProgressAbort::~StandAloneProgressAbort() = default;

bool StandAloneProgressAbort::IsAborted() { return cancelled_; }

void StandAloneProgressAbort::SetProgress(double fraction, QString text) {
  imageBar_->setValue(Percent(fraction));
  // Cutting on the left keeps the end of the text, where a path has its file name. The width is
  // read at each call because the layout may resize the bar.
  imageLabel_->setText(statusMetrics_.elidedText(text, Qt::ElideLeft, imageBar_->width()));
}

void StandAloneProgressAbort::SetImageProgress(int index, int count) {
  if (batchBar_ == nullptr || batchLabel_ == nullptr) return;
  if (count <= 0 || index < 0 || index >= count) return;
  // index counts finished images: 1 of 4 shows 25 percent beside "Image 2 of 4", and the bar stays
  // short of 100 during the last image.
  batchBar_->setValue(Percent(static_cast<double>(index) / count));
  batchLabel_->setText(tr("Image %1 of %2").arg(index + 1).arg(count));
}

void StandAloneProgressAbort::onCancel() { cancelled_ = true; }
