// Switching between the batch's images; opening, dropping and removing them.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

#include "ui/window/filter_window.h"

BatchImageEntry FilterWindow::GetImageEntry(int imageId) const {
  return imageEntries.value(imageId, BatchImageEntry());
}

void FilterWindow::SetImageEntry(int imageId, const BatchImageEntry& entry) {
  auto found = imageEntries.find(imageId);
  if (found != imageEntries.end()) *found = entry;
}

void FilterWindow::UpdateForNewImageSelected(int, int) {}

void FilterWindow::UpdateForNewImageLoaded(int, int) {}

void FilterWindow::cancelAllProcessingNoWait() {}

void FilterWindow::MaximumItemSizeChanged(int) {}

void FilterWindow::updateImagesFromHost() {}

void FilterWindow::filesAdded(QList<int>) {}

void FilterWindow::MoveNext() {}

void FilterWindow::MovePrevious() {}

void FilterWindow::SelectAllNone() {}

void FilterWindow::triggerNewImage() {}

void FilterWindow::PasteSettingsToSelection(const ParameterMap&) {}

void FilterWindow::CopySettingsToSelection(const ParameterMap&) {}

void FilterWindow::showFileOpen() {}

void FilterWindow::removeSelected() {}

void FilterWindow::urlsDropped(QList<QUrl>) {}

void FilterWindow::AddImagesInFolder(QStringList&, QString) {}

void FilterWindow::createMenu() {}

void FilterWindow::showMenu(bool) {}

void FilterWindow::showFileSave() {}

void FilterWindow::dragEnterEvent(QDragEnterEvent* event) { IFilterWindow::dragEnterEvent(event); }

void FilterWindow::dragMoveEvent(QDragMoveEvent* event) { IFilterWindow::dragMoveEvent(event); }

void FilterWindow::dropEvent(QDropEvent* event) { IFilterWindow::dropEvent(event); }
