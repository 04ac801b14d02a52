/*
 * Lends the window its own member fakes, and takes them back before they are destroyed ahead of
 * the base class.
 */
#include "test_daubery_dialog.h"

TestDauberyDialog::TestDauberyDialog(bool withPreviewArea, QWidget* parent)
    : DauberyDialog(parent) {
  if (withPreviewArea) SetPreviewArea(&previewFake);
  SetPresetBrowser(&browserFake);
  SetThumbnails(&thumbnailsFake);
}

TestDauberyDialog::~TestDauberyDialog() {
  hide();
  SetPreviewArea(nullptr);
  SetPresetBrowser(nullptr);
  SetThumbnails(nullptr);
}
