// The help menu's commands, preferences, the first-start import, the
// transparency background and the developer's style actions.
#include <QComboBox>
#include <QDialog>

#include "ui/window/filter_window.h"

void FilterWindow::OnHelpMenuAbout() {}
void FilterWindow::Help() {}

void FilterWindow::ShowPreferences() {
  if (QDialog* dialog = CreatePreferencesDialog()) dialog->open();
}

void FilterWindow::runUserSettingsImport() {}
void FilterWindow::BackgroundStyleUpdated() {}
void FilterWindow::onReloadStyle() {}
void FilterWindow::onClearStyle() {}
void FilterWindow::onToggleHiDPI() {}

QBrush FilterWindow::GetBackgroundBrush(int) { return QBrush(); }

void FilterWindow::FillBackgroundStyleImages(QComboBox*) {}
