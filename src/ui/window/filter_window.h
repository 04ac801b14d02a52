// FilterWindow: the effect's main window. It drives the preview passes
// through its redraw clock, keeps undo and redo and the per-image
// parameters, switches, opens, drops and removes the batch's images, and
// runs OK, Cancel, save and close by host kind.
//
// One class over several files: filter_window.cpp (construction, the
// application-wide key filter, small operations), _parameters.cpp (the
// road of a parameter change, the redraw clock), _undo.cpp, _settings.cpp
// (last used, neutral, title), _images.cpp (switching, open, drop,
// remove), _close.cpp (OK, Cancel, save, close), _notify.cpp
// (notifications, feedback, resizing), _layout.cpp (the widget tree, pane
// widths), _toolbar.cpp (actions, shortcuts, toolbar), _commands.cpp (help,
// about, preferences, style), _panes.cpp (the parameter pane, navigator
// placement), _zoom.cpp (zoom controls, tools, split view, Before,
// background colour), _state.cpp (window state, recorded host parameters)
// and _preview.cpp (the scene and view wired to the window).
//
// Parts built with the layout are reached through narrow seams whose
// default does nothing: the preview area (preview_area.h), the preset
// browser (preset_browser.h), the thumbnail factory (window_thumbnails.h)
// and the later dialogs (window_dialogs.h). A pointer left null (strip,
// navigator, buttons, panes) means the part is absent: its steps are
// skipped and the rest run. GUI thread only.
#pragma once

#include <QBrush>
#include <QColor>
#include <QByteArray>
#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <memory>

#include "app/base/batch_image_entry.h"
#include "app/base/filter_window_interface.h"
#include "image/image.h"
#include "image/stopwatch.h"
#include "params/parameter_map.h"
#include "ui/batch/notification_panel.h"
#include "ui/window/preview_area.h"
#include "ui/window/redraw_reason.h"

class ControlLayoutWidget;
class CustomButton;
class IHostAdapter;
class IPresetBrowser;
class IPreviewArea;
class IWindowDialogs;
class IWindowThumbnails;
class KWRollUpControl;
class MultipleThumbnailsWidget;
class PreparedImage;
class PaneAutoHide;
class ParameterControl;
class Preview;
class PreviewRenderer;
class PreviewView;
class QAbstractButton;
class QAction;
class QActionGroup;
class QCloseEvent;
class QComboBox;
class QDialog;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QGroupBox;
class QMenu;
class QPushButton;
class QResizeEvent;
class QShortcut;
class QTimer;
class QToolBar;
class QToolButton;
class ThumbnailWidget;
class ZoomEntryField;

class FilterWindow : public IFilterWindow {
  Q_OBJECT

 public:
  explicit FilterWindow(QWidget* parent = nullptr);
  ~FilterWindow() override;

  // BuildUI, RestoreWindowState, UpdateWindowTitle, then the first image
  // update on a zero-delay timer.
  void PrepareFilterWindow() override;

  // Sees every event of the program: the window's shortcuts, the Before
  // view on Space, and the wheel and tooltip guards.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // ---- Virtual operations --------------------------------------------
  BatchImageEntry GetImageEntry(int imageId) const override;
  void SetImageEntry(int imageId, const BatchImageEntry& entry) override;
  virtual bool ParameterTriggersRedraw(int key);
  virtual bool DefersInitialTool();
  virtual void OnLastSettingsApplied();
  // Emits NeutralSettingLoaded.
  virtual void OnNeutralSettingLoaded();
  // A new preferences dialog; null until that dialog exists.
  virtual QDialog* CreatePreferencesDialog();
  // to becomes a copy of from; nothing when both already share their data.
  virtual void CopyParameterMap(const ParameterMap& from, ParameterMap& to);
  virtual void BeforeFinalRender();
  virtual QSize DefaultWindowSize();
  virtual void ConnectPresetSignals();
  virtual int LayoutStyle();
  virtual void UpdateWindowTitle();
  virtual void BuildUI();
  virtual QString InPreviewToolTip();
  virtual void AddToolbarItems(QToolBar* toolbar);
  virtual void BuildControls();
  virtual void SaveWindowState(bool closing);
  virtual void RestoreWindowState();
  // Unless the host passed recorded parameters.
  virtual bool ShouldLoadLastUsed();
  virtual void SetControlsValue(int key, QVariant value);
  virtual int LeftPaneWidth();
  virtual int PaneSpacing();
  virtual int RightPaneWidth();
  virtual int RightPaneMinimumWidth();
  virtual int RightPaneInnerWidth();
  // out becomes a copy of the filter's current parameters.
  virtual void GetCurrentParameters(ParameterMap& out);
  virtual bool ShowsUploadButton();
  virtual bool ShowsInPreviewButton();
  virtual void PasteSettingsToSelection(const ParameterMap& source);
  virtual void CopySettingsToSelection(const ParameterMap& source);

  // ---- Registration of controls (the pane builders) -------------------
  void RegisterControl(QObject* control, bool onlyControlOfKey);
  ParameterControl* AddControlToPanel(ParameterControl* control, QWidget* area,
                                      bool onlyControlOfKey);
  ParameterControl* AddInPreviewControl(ParameterControl* control, QWidget* area);
  QGroupBox* AddGroupBox(QString title, QWidget* area);
  QObject* AddControlToWidget(QObject* control, QWidget* container, bool onlyControlOfKey);
  QWidget* AddControlPanel(QString title, QString name, bool initiallyOpen,
                           QWidget* parent = nullptr);

  // ---- Small operations ------------------------------------------------
  // Width left to the preset browser pane while the user resizes it.
  int MaxSettingsPaneWidth();
  // The factory, the scene's tiles, the navigator, the strip: in this
  // order, stopping at the first busy one.
  bool AnyRendererBusy();
  // A switch waits for its image's file to be decoded; the window shows
  // the image before it meanwhile.
  bool IsLoadingImage() const { return loadingImageId != -1; }
  // Texts, tooltips and OK's state by host kind.
  void UpdateOkCancelButtons();
  // A modal step runs on the window's behalf (the start-up open dialog
  // counts): OK, Cancel and close do nothing.
  bool IsModalBusy() const { return modalBusy || IsStartupOpen(); }
  void SetModalBusy(bool busy) { modalBusy = busy; }
  // An undo or redo step is being applied: the values it sets are no edits.
  bool UndoRedoInProgress() const { return undoRedoInProgress; }
  // The controls are being shown the current parameters: what they report
  // meanwhile are echoes, not edits.
  bool LoadingControls() const { return loadingControls; }

  // ---- Layout -------------------------------------------------------------
  // Called once by BuildUI, in this order.
  void CreateActions();
  QToolBar* BuildToolbar();
  void BuildPreviewArea();
  void BuildSettingsPane();
  void PlaceNavigatorPane();
  // The navigator thumbnail with its zoom buttons and menu, for
  // PlaceNavigatorPane to put on top of the settings pane.
  KWRollUpControl* BuildNavigatorPane();

  // ---- Toolbar ------------------------------------------------------------
  // "Preview Matte" of "FilterDialog", 0 when missing.
  int StoredPreviewMatte();

  // ---- Commands -----------------------------------------------------------
  // The preview's fill behind transparent pixels for a "Preview Matte"
  // value; the scene and the background box draw with it.
  static QBrush GetBackgroundBrush(int matte);
  // Gives each entry of a background box the picture of its fill.
  static void FillBackgroundStyleImages(QComboBox* box);

  // ---- Seams of the parts built later ---------------------------------
  // Not owned; null means no preview area.
  void SetPreviewArea(IPreviewArea* area) { previewArea = area; }
  IPreviewArea* PreviewArea() const { return previewArea; }
  // Not owned; null returns to the browser that does nothing.
  void SetPresetBrowser(IPresetBrowser* browser);
  // Never null.
  IPresetBrowser& PresetBrowser() const { return *presetBrowser; }
  // Not owned; null returns to the process-wide thumbnail factory.
  void SetThumbnails(IWindowThumbnails* thumbnails);
  IWindowThumbnails& Thumbnails() const { return *thumbnails; }
  // Not owned; null returns to the factory that makes nothing.
  void SetDialogs(IWindowDialogs* factory);
  IWindowDialogs& Dialogs() const { return *dialogs; }

  // ---- Window state -------------------------------------------------------
  // The desktop's screens as "screens" stores them: a big-endian count,
  // then left, top, right and bottom of each.
  static QByteArray ScreensBlock(const QList<QRect>& screens);
  // The saved block fits the current screens: each saved rectangle lies
  // in its screen. False for a block that does not read cleanly.
  static bool SavedScreensFit(const QByteArray& block, const QList<QRect>& screens);

  // The process-wide flag of the parameter road: count the next change
  // under its parameter's name (set after every pushed undo step).
  static bool countNextParameterChange;

 signals:
  void CurrentParametersChanged(int key, QVariant value);
  void SaveCurrentSettings();
  void FilterStep1();
  void FilterStep2();
  void rerunFilterComingSoon();
  void InPreviewToolSelected();
  // mainWindowClosed() is IFilterWindow's.
  void UndoOccured();
  void RedoOccured();
  void NeutralSettingLoaded();
  void LastUsedLoaded();

 public slots:
  void ShowNotifyPanel(NotifyType type, QString message, NotifyInfoType infoType, QString infoUrl);
  void ShowNotifyPanel(NotifyType type, QString message, NotifyInfoType infoType);
  void ShowNotifyPanel(NotifyType type, QString message);
  void HideNotifyPanel();
  void OnEnterKey();
  void OnOk();
  void OnCancel();
  void OnNewSettingLoaded();
  void onSaveCurrentSettings();
  void UpdatePreview();
  void TriggerRedraw(RedrawReason reason);
  void OnUIParameterChanged(int key, QVariant value);
  void UpdateView();
  void PreviewProcessingDone();
  void ForceReloadOfImages();
  void AddStepToUndoStack();
  void Undo();
  void Redo();
  void newZoomChosen(int index);
  void newZoomChosen(QAction* action_chosen);
  void ZoomMenuButtonClicked(bool checked);
  void newZoomValueSetInScene(double zoom);
  void ZoomOneToOneInView();
  void ZoomFitInView(double new_zoom);
  void ZoomStepped(double new_zoom);
  void originalPressed();
  void originalReleased();
  // Marks the outcome Cancel and closes.
  virtual void reject();
  virtual void UserFolderPathChanged();
  virtual void ManageinPreviewControlVisibility();
  virtual void currentTabChanged();
  virtual void ManageinPreviewModeButtonStates();
  void filesAdded(QList<int> ids);
  void showFileOpen() override;
  void removeSelected();
  void urlsDropped(QList<QUrl> urlList);
  void changePreviewBackgroundColorFromAction(QAction* color_action);
  void changePreviewBackgroundColor(QColor color);

 protected slots:
  void setHandDrag();
  void setZoomTool();
  void setInPreviewTool();
  void setInPreviewEnabled(bool enabled);
  void updateImagesFromHost();
  void mailFeedback();
  virtual void CopyCurrentParametersToControls();
  virtual void UpdateForNewImageSelected(int p_OldFileIndex, int p_NewFileIndex);
  void cancelAllProcessingNoWait();
  virtual void UpdateForNewImageLoaded(int p_OldFileIndex, int p_NewFileIndex);
  void MaximumItemSizeChanged(int size);
  virtual void LoadLastSettings(QString name_of_last_used);
  void LoadLastSettings();
  void UpdateSelectedSettingInTree();
  virtual void LoadNeutralSettings();
  void OnToFlickrClicked(bool checked);
  QUrl getBetaEmailUrl();
  void resizeEvent(QResizeEvent* Event) override;
  void createMenu();
  void showMenu(bool state);
  void showFileSave();
  void RollUpToggled(bool visible, KWRollUpControl* roll_up_control);
  void AddImagesInFolder(QStringList& filesToAdd, QString folder);
  virtual void scanForImportedPartialPresets();

 protected:
  // Undo or redo at an end of the list; tests count instead of sounding.
  virtual void Beep();
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private slots:
  void RedrawTimerTimeout();
  void OnHelpMenuAbout();
  void Help();
  void ShowPreferences();
  void HandleSplitModeChange();
  void Save();
  void MoveNext();
  void MovePrevious();
  void SelectAllNone();
  void runUserSettingsImport();
  void BackgroundStyleUpdated();
  void onReloadStyle();
  void onClearStyle();
  void onToggleHiDPI();
  void RequestPermisionForAnalytics();
  void SendMachineSpecs();
  void triggerNewImage();

 protected:
  // ---- Members ----------------------------------------------------------
  QMap<int, BatchImageEntry> imageEntries;
  ThumbnailWidget* navigator = nullptr;
  QWidget* parameterPane = nullptr;
  // The scene and the view behind one seam; null until the layout.
  IPreviewArea* previewArea = nullptr;
  // previewDone is IFilterWindow's IsPreviewDone / SetPreviewDone.
  MultipleThumbnailsWidget* batchStrip = nullptr;
  std::shared_ptr<Image<unsigned char>> placeholderImage;
  int quickPassDelay = 10;
  int fullPassDelay = 500;
  QToolButton* zoomButton = nullptr;
  bool zoomIsFit = true;
  int zoomMode = 0;
  IPresetBrowser* presetBrowser = nullptr;
  QMultiMap<int, QObject*> parameterControls;
  ParameterMap copiedSettings;
  std::unique_ptr<QTimer> redrawTimer;
  // On the clock service; stopped (reading 0) until its first restart.
  Stopwatch redrawClock;
  bool quickPassEmitted = true;
  bool fullPassEmitted = true;
  QAction* oneToOneAction = nullptr;
  QAction* fitAction = nullptr;
  QAbstractButton* showOriginalButton = nullptr;
  bool loadingControls = false;
  QList<ParameterMap> undoSteps;
  int undoPosition = -1;
  bool undoRedoInProgress = false;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QAbstractButton* nextButton = nullptr;
  QAbstractButton* previousButton = nullptr;
  // The window's own flag; IsModalBusy also counts the start-up open.
  bool modalBusy = false;
  // The preview's tool, as the toolbar's tool buttons choose it; an int so
  // that tests can plant a value no button gives.
  enum ToolMode { kHandTool = 0, kInPreviewTool = 1, kZoomTool = 2 };
  int toolMode = kHandTool;
  // rejected is IFilterWindow's WindowResult / SetWindowResult.
  // Milliseconds on the clock service, so the 3 s rule holds across midnight.
  int64_t lastAutoSwitch = 0;
  bool tooltipsEnabled = true;
  int previousImageId = -1;
  int requestedImageId = -1;
  // A switch waits for the renderers: one retry is armed, and what the
  // switch stopped must run again even when the request is withdrawn.
  bool switchRetryArmed = false;
  bool switchStoppedRenderers = false;
  // This window's navigator and browser were set up for an image.
  bool imageShownOnce = false;
  // One decode at a time; its image waits here until the renderers stopped.
  std::unique_ptr<QFutureWatcher<std::shared_ptr<PreparedImage>>> imageLoad;
  int loadingImageId = -1;
  int loadedImageId = -1;
  std::shared_ptr<PreparedImage> loadedImage;
  PaneAutoHide* batchPane = nullptr;
  NotificationPanel* notificationPanel = nullptr;
  QShortcut* openShortcut = nullptr;
  QShortcut* removeShortcut = nullptr;
  IWindowThumbnails* thumbnails = nullptr;
  IWindowDialogs* dialogs = nullptr;
  // A close retry waits on the clock; the accepted close ran its steps once.
  bool closeRetryPending = false;
  bool closeAccepted = false;

  // ---- Layout ---------------------------------------------------------------
  QWidget* centralPanel = nullptr;
  QWidget* notificationsHolder = nullptr;
  QWidget* rightPaneWidget = nullptr;
  QWidget* bottomRightWidget = nullptr;
  QWidget* toolbarRow = nullptr;
  QToolBar* toolbar = nullptr;
  PaneAutoHide* leftPane = nullptr;
  PaneAutoHide* rightPane = nullptr;
  QAbstractButton* selectAllButton = nullptr;
  QAbstractButton* addButton = nullptr;
  // The left pane's widget: the browser's, else an empty panel; owned by
  // the pane.
  QWidget* presetBrowserWidget = nullptr;

  // ---- Toolbar --------------------------------------------------------------
  QActionGroup* zoomActionGroup = nullptr;
  QAction* zoomInAction = nullptr;
  QAction* zoomOutAction = nullptr;
  QAction* helpAction = nullptr;
  QAction* preferencesAction = nullptr;
  QAction* reloadStyleAction = nullptr;
  QAction* clearStyleAction = nullptr;
  QAction* scaleToggleAction = nullptr;
  QShortcut* undoShortcut = nullptr;
  QShortcut* redoShortcut = nullptr;
  QShortcut* neutralShortcut = nullptr;
  QShortcut* lastSettingsShortcut = nullptr;
  QShortcut* saveShortcut = nullptr;
  // Off screen: the tool slots keep their checked states in step.
  CustomButton* handButton = nullptr;
  CustomButton* zoomToolButton = nullptr;
  // Null when the filter has no in-preview controls.
  CustomButton* inPreviewButton = nullptr;
  QComboBox* splitModeBox = nullptr;
  // Follows "Preview Matte"; on no toolbar.
  QComboBox* backgroundStyleBox = nullptr;
  QAbstractButton* uploadButton = nullptr;
  QToolButton* helpButton = nullptr;
  QMenu* helpMenu = nullptr;

  // ---- Panes ----------------------------------------------------------------
  // parameterPane as the container it is.
  ControlLayoutWidget* settingsPane = nullptr;

  // ---- Zoom, tools and split view ------------------------------------------
  KWRollUpControl* navigatorPane = nullptr;
  QAbstractButton* fitButton = nullptr;
  QAbstractButton* oneToOneButton = nullptr;
  QMenu* zoomMenu = nullptr;
  ZoomEntryField* zoomEntry = nullptr;

  // ---- Preview wiring -------------------------------------------------------
  // The scene is the window's child; the view belongs to the layout.
  Preview* previewScene = nullptr;
  PreviewView* previewView = nullptr;
  // A child of the window; the view shows it as its context menu.
  QMenu* previewBackgroundMenu = nullptr;
  QActionGroup* backgroundColorGroup = nullptr;
  // previewArea points here once BuildPreviewArea made the scene and view.
  std::unique_ptr<IPreviewArea> sceneViewArea_;
  // The scene's renderer, asked for once by BuildPreviewArea; null gives
  // the program's tile renderer (tests stand in one without pixels).
  virtual std::unique_ptr<PreviewRenderer> CreatePreviewRenderer();

 private:
  // The save dialog and the final render of the stand-alone program: the
  // images written, in list order; none when the dialog was cancelled.
  QList<int> SaveImagesToDisk(IHostAdapter& host);
  // The factory and the strip may start work again after a switch.
  void ResumeRenderersAfterSwitch();
  // Starts decoding the requested image on the pool when the host reads
  // on a worker; true while the switch waits for a decode.
  bool LoadRequestedImage(IHostAdapter& host);
  void ImageLoadFinished();
  // After a refused close: the preview follows the view again.
  void KeepPreviewRunning();
  // A control or group appended to a page that AddControlPanel made.
  void PlaceInPanel(QWidget* widget, QWidget* area);
  // The open and remove shortcuts of the stand-alone window.
  void MakeFileShortcuts(Qt::ShortcutContext context);
  // Loads the step at undoPosition and gives it back its modified flag.
  void ApplyUndoStep();
  // The browser shows the current setting, unselected when it is modified.
  void SelectStepInBrowser();

  // Space or backslash released, or the application left while held.
  void RestoreFromOriginal();
  // Delivers event to the preview view now, marked as not spontaneous.
  void ForwardToView(QEvent* event);
  // A shortcut-override event for the undo or redo keys inside this window.
  bool IsUndoOrRedoKeyInWindow(QObject* watched, QEvent* event) const;

  // ---- Layout ---------------------------------------------------------------
  void BuildBottomRightRow();
  void BuildBatchStrip();
  void BuildPanes();
  void ConnectViewParts();
  void ChooseInitialTool();

  // ---- Window state ---------------------------------------------------------
  // The host's recorded parameters shown and pushed as one undo step.
  void ApplyRecordedHostParameters();

  std::unique_ptr<IPresetBrowser> noBrowser_;
  // The browser the installed factory made (a child); deleted first on the
  // way out, while the window is still whole.
  QWidget* madeBrowser_ = nullptr;
  std::unique_ptr<IWindowThumbnails> factoryThumbnails_;
  std::unique_ptr<IWindowDialogs> noDialogs_;

  friend class TestFilterWindow;
};

// The usage report's "UserFolder" state: "Default" when userFolder is
// defaultFolder exactly, else "Dropbox" or "Google Drive" when its path
// names one (any case), else "Changed".
QString UserFolderUsageState(const QString& userFolder, const QString& defaultFolder);

// Host kinds 1 (stand-alone) and 2 (external editor); false without a host.
bool IsStandaloneHost(IHostAdapter* host);

// The average character width of a default application font, measured on
// every call, unless a test set a width (0 measures again).
int AverageCharWidth();
void SetAverageCharWidthForTesting(int width);

// The split box's pictures, by split mode: none, then the original on top,
// on the left, at the bottom and on the right.
const QStringList& SplitModeIconPaths();
