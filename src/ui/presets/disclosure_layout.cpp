#include "ui/presets/disclosure_layout.h"

#include <QHBoxLayout>
#include <QWidget>

DisclosureLayout::DisclosureLayout(int key) : key_(key) {
  body_ = new QVBoxLayout;
  body_->setContentsMargins(5, 5, 5, 0);
  addLayout(body_);
}

void DisclosureLayout::SetHeaderLayout(QLayout* layout) {
  headerRow_ = new QHBoxLayout;
  headerRow_->addLayout(layout);
  insertLayout(0, headerRow_);
}

void DisclosureLayout::AddWidget(QWidget* widget, bool shownWhenClosed) {
  body_->addWidget(widget);
  Record(widget, shownWhenClosed);
}

void DisclosureLayout::AddBodyLayout(QLayout* layout, bool shownWhenClosed) {
  body_->addLayout(layout);
  for (int i = 0; i < layout->count(); ++i) {
    if (QWidget* widget = layout->itemAt(i)->widget()) Record(widget, shownWhenClosed);
  }
}

void DisclosureLayout::Record(QWidget* widget, bool shownWhenClosed) {
  widgets_.append(widget);
  shownWhenClosed_.append(shownWhenClosed);
  if (!open_ && !shownWhenClosed) widget->hide();
}

void DisclosureLayout::SetOpenFlag(bool open) { open_ = open; }

void DisclosureLayout::OpenControlsButtonClicked() {
  open_ = true;
  emit disclosureClicked(true);
}
