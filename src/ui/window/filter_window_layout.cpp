// The window's widget tree, built once before the window is first shown,
// and the pane widths every panel of the right pane sizes itself by.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>

#include "host/host_adapter.h"
#include "ui/window/filter_window.h"

namespace {

int charWidthForTesting = 0;

}  // namespace

bool IsStandaloneHost(IHostAdapter* host) {
  if (!host) return false;
  const int kind = host->GetHostKind();
  return kind == 1 || kind == 2;
}

int AverageCharWidth() {
  if (charWidthForTesting > 0) return charWidthForTesting;
  return QFontMetrics(QFont()).averageCharWidth();
}

void SetAverageCharWidthForTesting(int width) { charWidthForTesting = width; }

int FilterWindow::LayoutStyle() { return 2; }

void FilterWindow::BuildUI() {}

void FilterWindow::BuildBottomRightRow() {}

void FilterWindow::BuildBatchStrip() {}

void FilterWindow::BuildPanes() {}

void FilterWindow::ConnectViewParts() {}

void FilterWindow::ChooseInitialTool() {}

// The layout sizes its panes by the screen; these are its base widths.
int FilterWindow::LeftPaneWidth() { return 200; }
int FilterWindow::PaneSpacing() { return 0; }
int FilterWindow::RightPaneWidth() { return 280; }
int FilterWindow::RightPaneMinimumWidth() {
  return static_cast<int>(RightPaneWidth() * (LayoutStyle() == 2 ? 0.7 : 0.8));
}
int FilterWindow::RightPaneInnerWidth() { return RightPaneWidth() - PaneSpacing(); }
