/*
 * Plugs the fakes into the window and unplugs them in the destructor body, because these members
 * are destroyed before the FilterWindow base.
 */
#include "window/test_filter_window.h"

TestFilterWindow::TestFilterWindow(bool withPreviewArea, QWidget* parent) : FilterWindow(parent) {
  if (withPreviewArea) SetPreviewArea(&previewFake);
  SetPresetBrowser(&browserFake);
  SetThumbnails(&thumbnailsFake);
}

TestFilterWindow::~TestFilterWindow() {
  hide();
  SetPreviewArea(nullptr);
  SetPresetBrowser(nullptr);
  SetThumbnails(nullptr);
}
