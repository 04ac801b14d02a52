// FilterWindow: the effect's main window. It drives the preview passes
// through its redraw clock, keeps undo and redo and the per-image
// parameters, switches, opens, drops and removes the batch's images, and
// runs OK, Cancel, save and close by host kind.
//
// One class over several files: filter_window.cpp (construction, the
// application-wide key filter, small operations), _parameters.cpp (the
// road of a parameter change, the redraw clock), _undo.cpp, _settings.cpp
// (last used, neutral, title), _images.cpp (switching, open, drop,
// remove), _close.cpp (OK, Cancel, save, close) and _notify.cpp
// (notifications, feedback, resizing).
//
// Parts built with the layout are reached through narrow seams whose
// default does nothing: the preview area (preview_area.h), the preset
// browser (preset_browser.h), the thumbnail factory (window_thumbnails.h)
// and the later dialogs (window_dialogs.h). A pointer left null (strip,
// navigator, buttons, panes) means the part is absent: its steps are
// skipped and the rest run. GUI thread only.
#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QMultiMap>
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
#include "ui/window/redraw_reason.h"

class IPresetBrowser;
class IPreviewArea;
class IWindowDialogs;
class IWindowThumbnails;
class KWRollUpControl;
class MultipleThumbnailsWidget;
class PaneAutoHide;
class ParameterControl;
class QAbstractButton;
class QAction;
class QCloseEvent;
class QDialog;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QGroupBox;
class QPushButton;
class QResizeEvent;
class QShortcut;
class QTimer;
class QToolBar;
class QToolButton;
class ThumbnailWidget;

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
  // Texts, tooltips and OK's state by host kind.
  void UpdateOkCancelButtons();
  // A modal step runs on the window's behalf (the start-up open dialog
  // counts): OK, Cancel and close do nothing.
  bool IsModalBusy() const { return modalBusy || IsStartupOpen(); }
  void SetModalBusy(bool busy) { modalBusy = busy; }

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
  int toolMode = 0;
  // rejected is IFilterWindow's WindowResult / SetWindowResult.
  // Milliseconds on the clock service, so the 3 s rule holds across midnight.
  int64_t lastAutoSwitch = 0;
  bool tooltipsEnabled = true;
  int previousImageId = -1;
  int requestedImageId = -1;
  PaneAutoHide* batchPane = nullptr;
  NotificationPanel* notificationPanel = nullptr;
  QShortcut* openShortcut = nullptr;
  QShortcut* removeShortcut = nullptr;
  IWindowThumbnails* thumbnails = nullptr;
  IWindowDialogs* dialogs = nullptr;

 private:
  // A control or group appended to a page that AddControlPanel made.
  void PlaceInPanel(QWidget* widget, QWidget* area);
  // Loads the step at undoPosition and gives it back its modified flag.
  void ApplyUndoStep();
  // The browser shows the current setting, unselected when it is modified.
  void SelectStepInBrowser();

  // Space or backslash released, or the application left while held.
  void RestoreFromOriginal();
  // Delivers event to the preview view now, marked as not spontaneous.
  void ForwardToView(QEvent* event);

  std::unique_ptr<IPresetBrowser> noBrowser_;
  std::unique_ptr<IWindowThumbnails> factoryThumbnails_;
  std::unique_ptr<IWindowDialogs> noDialogs_;

  friend class TestFilterWindow;
};
