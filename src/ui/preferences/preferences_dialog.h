// PreferencesDialog: the modal dialog of the per-user preferences. It reads
// every value from the settings store when it is built and writes them all
// back at OK; Cancel stores nothing (only "Reset Notifications" writes at
// once). OK first runs the user-folder move (user_folder.h). The "Import"
// button runs the import of the previous version's presets.
//
// The static readers serve callers without a dialog: the preview's
// transparency brush and the user folder. GUI thread.
#pragma once

#include <QBrush>
#include <QDialog>
#include <QString>
#include <QVariant>

class ColorControl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class QSlider;
class SliderEditBox;

class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PreferencesDialog(QWidget* parent = nullptr);
  ~PreferencesDialog() override;

  // The stored transparency display; a style the program does not know
  // leaves brush as passed.
  static void GetBackgroundBrush(QBrush& brush);
  // The "User Folder" setting, else the roaming application-data folder.
  static QString GetUserFolder();

  // The five style pictures into box (null: the dialog's own style box),
  // from the dialog's colour controls as they are now.
  void FillBackgroundStyleImages(QComboBox* box = nullptr);

  // The controls, for the window's look check and the tests.
  QComboBox* StyleBox() const { return styleBox_; }
  SliderEditBox* GridSizeBox() const { return gridSizeBox_; }
  ColorControl* Color1Control() const { return color1_; }
  ColorControl* Color2Control() const { return color2_; }
  QGroupBox* CheckerboardGroup() const { return checkerboardGroup_; }
  QCheckBox* OutputNewLayerBox() const { return outputNewLayerBox_; }
  QCheckBox* ParticipationBox() const { return participationBox_; }
  QCheckBox* ProgressivePreviewBox() const { return progressiveBox_; }
  QCheckBox* NetworkBox() const { return networkBox_; }
  QCheckBox* HoverHelpBox() const { return hoverHelpBox_; }
  QCheckBox* UnsavedWarningBox() const { return unsavedWarningBox_; }
  QSlider* SpeedSlider() const { return speedSlider_; }
  QSlider* JpegSlider() const { return jpegSlider_; }
  // The label before the JPEG slider: shown only outside plug-in mode.
  QLabel* JpegLowLabel() const { return jpegLowLabel_; }
  QLineEdit* UserFolderField() const { return userFolderField_; }
  QPushButton* ResetNotificationsButton() const { return resetNotificationsButton_; }
  QLabel* NotificationLabel() const { return notificationLabel_; }
  QLabel* ImportLabel() const { return importLabel_; }
  QPushButton* ImportButton() const { return importButton_; }

 public slots:
  // One run of the import of the previous version's presets.
  void doUpdate();
  void OnOk();
  void UpdateUI();
  void ResetCheckerboardToDefaults();
  void ReadWarnings();
  void ResetWarnings();
  void OnLearnMore();
  void OnResetUserFolder();
  void OnChangeUserFolder();

 signals:
  void setBackgroundColor(int key, QVariant value);
  // The user folder moved: user presets are to be read anew.
  void UserFolderPathChanged();
  // The import wrote presets.
  void newUserSettingsAdded();

 protected:
  // Hooks for dialogs with settings of their own, inside "FilterDialog".
  virtual void ReadAdditionalSettings(QSettings& settings);
  virtual void WriteAdditionalSettings(QSettings& settings);

 private:
  void BuildControls();
  void BuildLayout();
  void FillFromSettings();
  void StoreSettings();
  // Entry 0 when the box has no current entry; the checkerboard group only
  // for the grid.
  void ApplyStyleGuard();
  // Reporting off for the rest of the run; waiting reports deleted.
  static void StopUsageReports();

  QCheckBox* progressiveBox_ = nullptr;
  QCheckBox* networkBox_ = nullptr;
  QCheckBox* participationBox_ = nullptr;
  QCheckBox* outputNewLayerBox_ = nullptr;
  QCheckBox* hoverHelpBox_ = nullptr;
  QCheckBox* unsavedWarningBox_ = nullptr;
  QSlider* speedSlider_ = nullptr;
  QLabel* memoryLabel_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  QSlider* jpegSlider_ = nullptr;
  QLabel* jpegLowLabel_ = nullptr;
  QLabel* jpegHighLabel_ = nullptr;
  SliderEditBox* gridSizeBox_ = nullptr;
  ColorControl* color1_ = nullptr;
  ColorControl* color2_ = nullptr;
  ColorControl* customMatte_ = nullptr;
  QComboBox* styleBox_ = nullptr;
  QLabel* styleLabel_ = nullptr;
  QLabel* gridSizeLabel_ = nullptr;
  QPushButton* resetCheckerboardButton_ = nullptr;
  QPushButton* importButton_ = nullptr;
  QLabel* importLabel_ = nullptr;
  QPushButton* resetNotificationsButton_ = nullptr;
  QLabel* notificationLabel_ = nullptr;
  QLabel* locationLabel_ = nullptr;
  QLineEdit* userFolderField_ = nullptr;
  QPushButton* learnMoreButton_ = nullptr;
  QPushButton* defaultFolderButton_ = nullptr;
  QPushButton* changeFolderButton_ = nullptr;
  QGroupBox* checkerboardGroup_ = nullptr;
  // The JPEG row is laid out only for the stand-alone program and the
  // external editor; in plug-in mode its value is kept as read.
  bool jpegRowShown_ = true;
};
