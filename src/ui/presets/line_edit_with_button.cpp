#include "ui/presets/line_edit_with_button.h"

#include <QIcon>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "ui/artwork/artwork_resources.h"

namespace {

QIcon SearchIcon() { return QIcon(QStringLiteral(":/icons/search.png")); }
QIcon ClearIcon() { return QIcon(QStringLiteral(":/icons/clear.png")); }

}  // namespace

LineEditWithButton::LineEditWithButton(QWidget* parent) : QLineEdit(parent) {
  InitArtworkResources();
  clearButton = new QToolButton(this);
  clearButton->setObjectName(QStringLiteral("ClearSearchButton"));
  clearButton->setIcon(SearchIcon());
  clearButton->setIconSize(QSize(17, 17));
  clearButton->setCursor(Qt::ArrowCursor);
  clearButton->setStyleSheet(QStringLiteral(
      "QToolButton#ClearSearchButton { border: none; padding: 0px; background: transparent; }"));
  connect(clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
  connect(this, &QLineEdit::textChanged, this, &LineEditWithButton::updateCloseButton);

  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const QSize button = clearButton->sizeHint();
  // The trailing blank is part of the rule as the browser has always set it.
  setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px; } ")
                    .arg(button.width() + frame + 1));
  const QSize least = minimumSizeHint();
  const int around = button.height() + 2 * frame + 2;
  setMinimumSize(std::max(least.width(), around), std::max(least.height(), around));
}

void LineEditWithButton::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const QSize button = clearButton->sizeHint();
  clearButton->move((width() - 1) - frame - button.width(), (height() - button.height()) / 2);
}

void LineEditWithButton::updateCloseButton(const QString& text) {
  clearButton->setIcon(text.isEmpty() ? SearchIcon() : ClearIcon());
}
