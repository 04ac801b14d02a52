// The filter window as its tests drive it: every member and every slot made
// public, so a test sets the parts it needs (strip, buttons, delays) and
// calls the timer slots instead of waiting. The fakes of the seams are its
// own and installed at construction: the preview area, the preset browser
// and the thumbnail factory (window_fakes.h). Make the process-wide filter
// (CreateGeneralFilter) before the window, as the program does.
#pragma once

#include "ui/window/filter_window.h"
#include "window/window_fakes.h"

class TestFilterWindow : public FilterWindow {
  Q_OBJECT

 public:
  // withPreviewArea false leaves the window without a preview area, as
  // before the layout exists.
  explicit TestFilterWindow(bool withPreviewArea = true, QWidget* parent = nullptr);
  // Hidden first, so focus changes report to a whole window.
  ~TestFilterWindow() override;

  FakePreviewArea previewFake;
  FakePresetBrowser browserFake;
  FakeThumbnails thumbnailsFake;

  // Members.
  using FilterWindow::batchPane;
  using FilterWindow::batchStrip;
  using FilterWindow::cancelButton;
  using FilterWindow::copiedSettings;
  using FilterWindow::fitAction;
  using FilterWindow::fullPassDelay;
  using FilterWindow::fullPassEmitted;
  using FilterWindow::imageEntries;
  using FilterWindow::lastAutoSwitch;
  using FilterWindow::loadingControls;
  using FilterWindow::modalBusy;
  using FilterWindow::navigator;
  using FilterWindow::nextButton;
  using FilterWindow::notificationPanel;
  using FilterWindow::okButton;
  using FilterWindow::oneToOneAction;
  using FilterWindow::openShortcut;
  using FilterWindow::parameterControls;
  using FilterWindow::parameterPane;
  using FilterWindow::placeholderImage;
  using FilterWindow::previousButton;
  using FilterWindow::previousImageId;
  using FilterWindow::quickPassDelay;
  using FilterWindow::quickPassEmitted;
  using FilterWindow::redrawClock;
  using FilterWindow::redrawTimer;
  using FilterWindow::removeShortcut;
  using FilterWindow::requestedImageId;
  using FilterWindow::showOriginalButton;
  using FilterWindow::toolMode;
  using FilterWindow::tooltipsEnabled;
  using FilterWindow::undoPosition;
  using FilterWindow::undoRedoInProgress;
  using FilterWindow::undoSteps;
  using FilterWindow::zoomButton;
  using FilterWindow::zoomIsFit;
  using FilterWindow::zoomMode;

  // Members of the layout, toolbar, panes, zoom and preview wiring.
  using FilterWindow::addButton;
  using FilterWindow::backgroundColorGroup;
  using FilterWindow::backgroundStyleBox;
  using FilterWindow::bottomRightWidget;
  using FilterWindow::centralPanel;
  using FilterWindow::clearStyleAction;
  using FilterWindow::fitButton;
  using FilterWindow::handButton;
  using FilterWindow::helpAction;
  using FilterWindow::helpButton;
  using FilterWindow::helpMenu;
  using FilterWindow::inPreviewButton;
  using FilterWindow::lastSettingsShortcut;
  using FilterWindow::leftPane;
  using FilterWindow::navigatorPane;
  using FilterWindow::neutralShortcut;
  using FilterWindow::notificationsHolder;
  using FilterWindow::oneToOneButton;
  using FilterWindow::preferencesAction;
  using FilterWindow::presetBrowserWidget;
  using FilterWindow::previewBackgroundMenu;
  using FilterWindow::previewScene;
  using FilterWindow::previewView;
  using FilterWindow::redoShortcut;
  using FilterWindow::reloadStyleAction;
  using FilterWindow::rightPane;
  using FilterWindow::rightPaneWidget;
  using FilterWindow::saveShortcut;
  using FilterWindow::scaleToggleAction;
  using FilterWindow::selectAllButton;
  using FilterWindow::settingsPane;
  using FilterWindow::splitModeBox;
  using FilterWindow::toolbar;
  using FilterWindow::toolbarRow;
  using FilterWindow::undoShortcut;
  using FilterWindow::uploadButton;
  using FilterWindow::zoomActionGroup;
  using FilterWindow::zoomEntry;
  using FilterWindow::zoomInAction;
  using FilterWindow::zoomMenu;
  using FilterWindow::zoomOutAction;
  using FilterWindow::zoomToolButton;

  // Protected and private operations.
  using FilterWindow::AddImagesInFolder;
  using FilterWindow::CopyCurrentParametersToControls;
  using FilterWindow::LoadLastSettings;
  using FilterWindow::LoadNeutralSettings;
  using FilterWindow::MaximumItemSizeChanged;
  using FilterWindow::MoveNext;
  using FilterWindow::MovePrevious;
  using FilterWindow::OnToFlickrClicked;
  using FilterWindow::RedrawTimerTimeout;
  using FilterWindow::Save;
  using FilterWindow::SelectAllNone;
  using FilterWindow::UpdateForNewImageLoaded;
  using FilterWindow::UpdateForNewImageSelected;
  using FilterWindow::UpdateSelectedSettingInTree;
  using FilterWindow::cancelAllProcessingNoWait;
  using FilterWindow::closeEvent;
  using FilterWindow::createMenu;
  using FilterWindow::getBetaEmailUrl;
  using FilterWindow::mailFeedback;
  using FilterWindow::showFileSave;
  using FilterWindow::showMenu;
  using FilterWindow::triggerNewImage;
  using FilterWindow::updateImagesFromHost;
  // Of the layout, toolbar, commands, panes, zoom, state and wiring.
  using FilterWindow::ApplyRecordedHostParameters;
  using FilterWindow::BackgroundStyleUpdated;
  using FilterWindow::HandleSplitModeChange;
  using FilterWindow::Help;
  using FilterWindow::OnHelpMenuAbout;
  using FilterWindow::RollUpToggled;
  using FilterWindow::ShowPreferences;
  using FilterWindow::onClearStyle;
  using FilterWindow::onReloadStyle;
  using FilterWindow::onToggleHiDPI;
  using FilterWindow::runUserSettingsImport;
  using FilterWindow::setHandDrag;
  using FilterWindow::setInPreviewEnabled;
  using FilterWindow::setInPreviewTool;
  using FilterWindow::setZoomTool;
};
