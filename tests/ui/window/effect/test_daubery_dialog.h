// The effect window as its tests drive it: the fakes of the filter
// window's seams installed at construction (as TestFilterWindow does), and
// its members and protected operations made public. Make the process-wide
// filter (CreateGeneralFilter) before the window.
#pragma once

#include "ui/window/effect/daubery_dialog.h"
#include "window/window_fakes.h"

// The using-declarations only widen access: they add no behaviour or copies, so a test that writes
// to one of these members changes the window's real state. A name must be at least protected in
// its base class to be listed, and a name with overloads brings all of them along.
class TestDauberyDialog : public DauberyDialog {
  Q_OBJECT

 public:
  // With false the preview fake is still constructed but never handed to the window. The browser
  // and thumbnail fakes are installed either way.
  explicit TestDauberyDialog(bool withPreviewArea = true, QWidget* parent = nullptr);
  // Hides the window and clears the three pointers while the fakes still exist. Members of this
  // class are destroyed before the base destructor runs, so the base would otherwise be left
  // pointing at dead objects.
  ~TestDauberyDialog() override;

  // Held by value and lent out by address. They are constructed after the base class, so they can
  // be installed only in the constructor's body, not passed to the base.
  FakePreviewArea previewFake;
  FakePresetBrowser browserFake;
  FakeThumbnails thumbnailsFake;

  // Members of the effect window.
  using DauberyDialog::activateLayerCheckbox;
  using DauberyDialog::activateLayerTab;
  using DauberyDialog::backgroundControlsByMedium;
  using DauberyDialog::backgroundRollUp;
  using DauberyDialog::canvasControls;
  using DauberyDialog::canvasPresetGroup;
  using DauberyDialog::canvasRollUp;
  using DauberyDialog::colorsPresetGroup;
  using DauberyDialog::colorsRollUp;
  using DauberyDialog::comicsModeGroup;
  using DauberyDialog::controlsBuilt;
  using DauberyDialog::currentMedium;
  using DauberyDialog::debugGroup;
  using DauberyDialog::lightingPresetGroup;
  using DauberyDialog::maskEffectGroupsByMedium;
  using DauberyDialog::maskingRollUp;
  using DauberyDialog::maskingTipPending;
  using DauberyDialog::maskPaintControl;
  using DauberyDialog::stylizeModeGroup;
  using DauberyDialog::stylizePenGroup;
  using DauberyDialog::tonePresetGroup;
  using DauberyDialog::vignettePresetGroup;

  // Operations of the effect window.
  using DauberyDialog::AddMaskEffectControl;
  using DauberyDialog::AddPresetGroupControl;
  using DauberyDialog::BuildBackgroundControls;
  using DauberyDialog::BuildColorPanels;
  using DauberyDialog::BuildMaskEffectGroup;
  using DauberyDialog::ClickedDisableCanvas;
  using DauberyDialog::ClickedDisableCanvasBool;
  using DauberyDialog::ConnectPresetGroup;
  using DauberyDialog::LoadNeutralSettings;
  using DauberyDialog::SwitchMedium;
  using DauberyDialog::UpdateCanvasControls;
  using DauberyDialog::UpdateMaskIndicators;

  // Of the filter window underneath.
  using FilterWindow::handButton;
  using FilterWindow::inPreviewButton;
  using FilterWindow::navigatorPane;
  using FilterWindow::neutralShortcut;
  using FilterWindow::presetBrowserWidget;
  using FilterWindow::notificationPanel;
  using FilterWindow::parameterControls;
  using FilterWindow::previewView;
  using FilterWindow::redrawClock;
  using FilterWindow::fullPassDelay;
  using FilterWindow::fullPassEmitted;
  using FilterWindow::quickPassDelay;
  using FilterWindow::quickPassEmitted;
  using FilterWindow::settingsPane;
  using FilterWindow::toolMode;
  using FilterWindow::undoPosition;
  using FilterWindow::undoSteps;
  using FilterWindow::zoomToolButton;
  using FilterWindow::setHandDrag;
  using FilterWindow::setInPreviewTool;
  using FilterWindow::setZoomTool;
};
