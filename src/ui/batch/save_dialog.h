// The save-to-folder dialog that OK opens in the stand-alone program: which
// pictures to paint (all of the batch or the strip's selection), into which
// folder, with which file-name suffix and, when JPEG files are among them,
// which JPEG quality. It renders nothing: Save stores the choices (per
// filter, under "FilterDialog/<Filter::GetName>") and fills `options`; the
// caller reads them after an accepted exec().
//
// Before accepting it warns about existing files a save would replace, and
// says so plainly when those are pictures of the batch itself; Save then
// reads "Continue" and a second press accepts. The images come from the
// GeneralFilter's host adapter; the folder chooser and the suffix refusal go
// through the prompt service. GUI thread.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class IHostAdapter;

// The choices of an accepted dialog, copied by the caller.
struct SaveDialogOptions {
  bool allImages = false;             // every image of the batch, else the selection
  bool saveToOriginalFolder = false;  // each result beside its source
  QString saveFolder;                 // "/" form, used when not beside the source
  QString fileSuffix;                 // inserted before the extension
};

// The chooser between the strip's selection and every picture: two
// exclusive radios; any toggle of either emits SelectionToggled, so one
// switch emits twice.
class SelectingFiles : public QWidget {
  Q_OBJECT

 public:
  SelectingFiles(int selectedCount, int imageCount, QWidget* parent = nullptr);

  QRadioButton* SelectionRadio() const { return selectionRadio_; }
  QRadioButton* AllRadio() const { return allRadio_; }

 signals:
  void SelectionToggled();

 protected slots:
  void toggled(bool state);

 private:
  QRadioButton* selectionRadio_;
  QRadioButton* allRadio_;
};

class SaveDialog : public QDialog {
  Q_OBJECT

 public:
  // Item data of an overwrite-list entry (bool): the output is one of the
  // batch's own source files.
  static constexpr int kReplacesSourceRole = Qt::UserRole + 1;

  SaveDialog(QWidget* parent, const QList<int>& selectedIds);

  // Valid after an accepted exec().
  SaveDialogOptions options;

  bool IsWarningShown() const { return warningShown_; }

 protected slots:
  void OnSaveClicked(bool checked);
  void OnRadioButtonToggled(bool checked);
  void OnBrowseClicked(bool checked);
  void OnCancelClicked(bool checked);
  void OnSuffixChanged(const QString& p_NewText);
  void OnSelectionToggled();

 private:
  void UpdateQualityRow();
  void WithdrawOverwriteWarning();
  void ShowFolder();
  // Fills the overwrite list; true when a save would replace any file.
  bool CheckOverwrite();
  // False after telling the user why the suffix cannot form file names.
  bool AcceptableSuffix();
  void ReadSettings();
  void WriteSettings();
  QList<int> AllImageIds() const;
  QString FilePathOf(int id) const;
  bool AnyJpeg(const QList<int>& ids) const;

  QLineEdit* folderField_;
  QLineEdit* suffixField_;
  QRadioButton* sameFolderRadio_;
  QRadioButton* otherFolderRadio_;
  QPushButton* saveButton_;
  QPushButton* browseButton_;
  QPushButton* cancelButton_;
  QString folderPath_;
  QGridLayout* grid_;
  QLabel* exampleLabel_;
  QSlider* qualitySlider_;
  QList<int> selectedIds_;
  SelectingFiles* chooser_;
  QWidget* overwritePanel_;
  QLabel* originalsLabel_;
  QListWidget* overwriteList_;
  bool anyJpegInSelection_ = false;
  bool anyJpegInAll_ = false;
  QWidget* qualityRow_;
  bool warningShown_ = false;
  QButtonGroup* folderGroup_;
  IHostAdapter* host_;
  QString filterName_;
};

// The folder as the folder field shows it: cleaned, without a trailing "/",
// and relative to homePath when it lies inside it; "/" separators.
QString FolderDisplayText(const QString& folderPath, const QString& homePath);

// Why the suffix cannot be part of a file name; empty when it can.
QString SuffixProblem(const QString& suffix);
