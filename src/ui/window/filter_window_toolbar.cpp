// The window's actions and keyboard shortcuts, and the toolbar under the
// preview.
#include <QSettings>
#include <QToolBar>

#include "filter/filter.h"
#include "filter/general_filter.h"
#include "ui/window/custom_button.h"
#include "ui/window/filter_window.h"

void FilterWindow::CreateActions() {}

QToolBar* FilterWindow::BuildToolbar() { return nullptr; }

int FilterWindow::StoredPreviewMatte() {
  QSettings settings;
  settings.beginGroup("FilterDialog");
  return settings.value("Preview Matte", 0).toInt();
}

void FilterWindow::AddToolbarItems(QToolBar*) {}

bool FilterWindow::ShowsUploadButton() { return true; }

bool FilterWindow::ShowsInPreviewButton() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter && filter->GetFilter() && filter->GetFilter()->HasLayerPanels();
}
