/*
 * Builds the save form, restores its last choices and, on Save, turns them into `options`. The
 * constructor creates and connects the widgets first and calls ReadSettings near its end, so
 * values that change a widget also run its slot. Later edits that can move an output path go
 * through WithdrawOverwriteWarning, which puts the dialog back in its first-press state.
 * OnSaveClicked checks the suffix, stores the settings, fills `options` and lets CheckOverwrite
 * look for existing files. If it finds some, warningShown_ makes the first press stop at the
 * warning and the next one accept.
 */
#include "ui/batch/save_dialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "host/standalone/render_delegates.h"
#include "params/settings_keys.h"
#include "ui/services/prompt_service.h"

namespace {

// Goes by the file name alone, in any letter case: "A.JPG" counts, and an empty path does not.
bool IsJpegPath(const QString& path) {
  const QString lower = path.toLower();
  return lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg"));
}

// The grey style sheet draws the groove and the handle, and a slider so
// styled paints no ticks of its own: they are drawn here, under the groove.
class TickedSlider : public QSlider {
 public:
  TickedSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

  // Room for the ticks under the groove, which the style sheet's height leaves out.
  QSize sizeHint() const override {
    const QSize hint = QSlider::sizeHint();
    return QSize(hint.width(), std::max(hint.height(), 32));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QSlider::paintEvent(event);
    // An interval of zero or less would keep the loop below from ending, and an empty range has no
    // positions to mark.
    if (tickPosition() == NoTicks || tickInterval() <= 0 || maximum() <= minimum()) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's left edge travels only the width less the handle, so half a handle is added to
    // put each tick under the handle's centre. With a width of 200 and a handle of 20, value 50 of
    // 0 to 100 gives 90 + 10 = 100, the middle.
    const int span = width() - handle.width();
    const int top = groove.bottom() + 3;
    // Ticks are cut short to stay inside the widget when there is little room under the groove.
    const int bottom = std::min(height() - 2, top + 5);
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    for (int value = minimum(); value <= maximum(); value += tickInterval()) {
      const int x =
          QStyle::sliderPositionFromValue(minimum(), maximum(), value, span) + handle.width() / 2;
      painter.drawLine(x, top, x, bottom);
    }
  }
};

// The filter's own group of the settings store, "FilterDialog/<name>".
void BeginFilterGroup(QSettings& settings, const QString& filterName) {
  // Both groups stay open on return, so whatever the caller then reads or writes through this
  // QSettings object lands under the filter. A key kept outside the filter's group must be handled
  // before this call, as the JPEG quality is.
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  settings.beginGroup(filterName);
}

}  // namespace

// The radios exclude each other because they are auto-exclusive siblings under this widget, which
// also keeps them apart from the dialog's folder radios. Neither starts checked; the owner must
// check one.
SelectingFiles::SelectingFiles(int selectedCount, int imageCount, QWidget* parent)
    : QWidget(parent),
      selectionRadio_(new QRadioButton(
          tr("%1 selected out of %2 pictures").arg(selectedCount).arg(imageCount), this)),
      allRadio_(new QRadioButton(tr("All %1 pictures").arg(imageCount), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(selectionRadio_);
  layout->addWidget(allRadio_);
  connect(selectionRadio_, &QRadioButton::toggled, this, &SelectingFiles::toggled);
  connect(allRadio_, &QRadioButton::toggled, this, &SelectingFiles::toggled);
}

void SelectingFiles::toggled(bool) { emit SelectionToggled(); }

SaveDialog::SaveDialog(QWidget* parent, const QList<int>& selectedIds)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      folderField_(new QLineEdit(this)),
      suffixField_(new QLineEdit(this)),
      sameFolderRadio_(new QRadioButton(tr("Same folder as original image"), this)),
      otherFolderRadio_(new QRadioButton(this)),
      saveButton_(new QPushButton(tr("Save"), this)),
      browseButton_(new QPushButton(tr("Other Folder"), this)),
      cancelButton_(new QPushButton(tr("Cancel"), this)),
      grid_(new QGridLayout),
      exampleLabel_(new QLabel(this)),
      qualitySlider_(new TickedSlider(Qt::Horizontal, this)),
      selectedIds_(selectedIds),
      chooser_(nullptr),
      overwritePanel_(new QWidget(this)),
      originalsLabel_(nullptr),
      overwriteList_(nullptr),
      qualityRow_(new QWidget(this)),
      folderGroup_(new QButtonGroup(this)),
      host_(nullptr) {
  // Without a GeneralFilter instance host_ stays null, and the image lookups below then answer
  // with an empty list or an empty path.
  if (GeneralFilter* general = GeneralFilter::Instance()) {
    host_ = general->GetHostAdapter();
    if (const std::shared_ptr<Filter> filter = general->GetFilter())
      filterName_ = filter->GetName();
  }
  // An empty name would leave the settings without a subgroup of their own, so a fixed one takes
  // its place.
  if (filterName_.isEmpty()) filterName_ = SettingsKeys::kFilterSubGroup;

  setWindowTitle(BaseGraphicsApplication::ProductName() + tr(": Save To Folder"));

  const QList<int> allIds = AllImageIds();
  const int selectedCount = selectedIds_.size();
  const int imageCount = allIds.size();
  grid_->setVerticalSpacing(20);
  const Qt::Alignment labelAlignment = Qt::AlignRight | Qt::AlignTop;
  // With equal counts, such as 3 selected of 3, both choices cover the same number of pictures and
  // the row is left out. The chooser is still created, only hidden, because the settings, the
  // quality row and Save read its radios.
  if (selectedCount != imageCount) {
    grid_->addWidget(new QLabel(tr("Processing:"), this), 0, 0, labelAlignment);
  }

  chooser_ = new SelectingFiles(selectedCount, imageCount, this);
  grid_->addWidget(chooser_, 0, 1);
  chooser_->setVisible(selectedCount != imageCount);
  connect(chooser_, &SelectingFiles::SelectionToggled, this, &SaveDialog::OnSelectionToggled);

  // Folder block.
  folderField_->setReadOnly(true);
  folderField_->setMinimumWidth(300);
  folderGroup_->setExclusive(true);
  folderGroup_->addButton(otherFolderRadio_);
  folderGroup_->addButton(sameFolderRadio_);
  connect(sameFolderRadio_, &QRadioButton::toggled, this, &SaveDialog::OnRadioButtonToggled);
  connect(otherFolderRadio_, &QRadioButton::toggled, this, &SaveDialog::OnRadioButtonToggled);
  connect(browseButton_, &QPushButton::clicked, this, &SaveDialog::OnBrowseClicked);
  auto* folderBlock = new QVBoxLayout;
  folderBlock->setSpacing(10);
  folderBlock->addWidget(sameFolderRadio_);
  auto* otherFolderRow = new QHBoxLayout;
  otherFolderRow->addWidget(otherFolderRadio_);
  otherFolderRow->addWidget(browseButton_);
  otherFolderRow->addWidget(folderField_);
  folderBlock->addLayout(otherFolderRow);
  grid_->addWidget(new QLabel(tr("Folder:"), this), 2, 0, labelAlignment);
  grid_->addLayout(folderBlock, 2, 1);

  // Suffix block.
  connect(suffixField_, &QLineEdit::textChanged, this, &SaveDialog::OnSuffixChanged);
  auto* suffixBlock = new QVBoxLayout;
  suffixBlock->addWidget(suffixField_);
  suffixBlock->addWidget(exampleLabel_);
  grid_->addWidget(new QLabel(tr("Suffix:"), this), 3, 0, labelAlignment);
  grid_->addLayout(suffixBlock, 3, 1);

  // Worked out once, as the id lists stay fixed while the dialog lives; switching the chooser then
  // only picks one of the two flags. This needs host_, set above.
  anyJpegInSelection_ = AnyJpeg(selectedIds_);
  anyJpegInAll_ = AnyJpeg(allIds);

  // Quality block.
  const QString qualityTip =
      tr("JPEG Compression Level: left for high compression, right for high quality ");
  auto* lowLabel = new QLabel(tr("JPEG Quality: Low"), qualityRow_);
  auto* highLabel = new QLabel(tr("High"), qualityRow_);
  qualitySlider_->setParent(qualityRow_);
  // The range has to be in place before ReadSettings: a slider clamps to its current range, and
  // the default one ends at 99, so a stored 100 would come back as 99.
  qualitySlider_->setRange(0, 100);
  qualitySlider_->setTickInterval(10);
  qualitySlider_->setTickPosition(QSlider::TicksBelow);
  for (QWidget* widget : {static_cast<QWidget*>(lowLabel), static_cast<QWidget*>(qualitySlider_),
                          static_cast<QWidget*>(highLabel)}) {
    widget->setToolTip(qualityTip);
  }
  auto* qualityRowLayout = new QHBoxLayout(qualityRow_);
  qualityRowLayout->setContentsMargins(0, 0, 0, 0);
  qualityRowLayout->addWidget(lowLabel);
  qualityRowLayout->addSpacing(5);
  qualityRowLayout->addWidget(qualitySlider_);
  qualityRowLayout->addSpacing(5);
  qualityRowLayout->addWidget(highLabel);
  auto* qualityBlock = new QHBoxLayout;
  qualityBlock->addWidget(qualityRow_);
  grid_->addLayout(qualityBlock, 5, 0, 1, 2);

  // Overwrite panel; the originals line only when a save would replace a
  // picture of the batch.
  auto* warningLabel = new QLabel(
      tr("The following files will be overwritten. Click Continue to proceed."), overwritePanel_);
  warningLabel->setStyleSheet(FontSizeStyleSheet(QStringLiteral("QLabel"), 12, "color: red;"));
  originalsLabel_ = new QLabel(tr("These are your original pictures. Saving replaces them with "
                                  "the paintings, and they cannot be recovered."),
                               overwritePanel_);
  originalsLabel_->setStyleSheet(
      FontSizeStyleSheet(QStringLiteral("QLabel"), 12, "color: red; font-weight:bold;"));
  originalsLabel_->setWordWrap(true);
  // Hidden in its own right, so showing the panel does not bring it up; CheckOverwrite decides
  // whether it appears.
  originalsLabel_->hide();
  overwriteList_ = new QListWidget(overwritePanel_);
  overwriteList_->setObjectName(QStringLiteral("saveOverwriteList"));
  overwriteList_->setFixedHeight(100);
  auto* overwriteLayout = new QVBoxLayout(overwritePanel_);
  overwriteLayout->setContentsMargins(0, 0, 0, 0);
  overwriteLayout->addWidget(originalsLabel_);
  overwriteLayout->addWidget(warningLabel);
  overwriteLayout->addWidget(overwriteList_);
  overwritePanel_->hide();
  grid_->addWidget(overwritePanel_, 6, 0, 1, 2);

  // Button row.
  saveButton_->setObjectName(QStringLiteral("mainOKButton"));
  saveButton_->setDefault(true);
  const QString buttonStyle = FontSizeStyleSheet(QStringLiteral("QPushButton"), 14, QString());
  saveButton_->setStyleSheet(buttonStyle);
  cancelButton_->setStyleSheet(buttonStyle);
  connect(saveButton_, &QPushButton::clicked, this, &SaveDialog::OnSaveClicked);
  connect(cancelButton_, &QPushButton::clicked, this, &SaveDialog::OnCancelClicked);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(saveButton_);
  buttonRow->addSpacing(6);
  buttonRow->addWidget(cancelButton_);
  grid_->addLayout(buttonRow, 7, 1, Qt::AlignRight);

  auto* header = new QLabel(tr("Save to Folder"), this);
  header->setStyleSheet(FontSizeStyleSheet(QStringLiteral("QLabel"), 36, "font-weight:bold;"));
  header->setAlignment(Qt::AlignCenter);
  auto* top = new QVBoxLayout(this);
  top->setSpacing(10);
  top->addWidget(header);
  top->addLayout(grid_);

  // Must come after the widgets and connections above: it sets the radios, slider and suffix, and
  // the slots this triggers use the example label and the quality row.
  ReadSettings();
  // Ties the dialog to its layout's size hint, so it grows when the overwrite panel appears and
  // shrinks when it goes; the user cannot resize it.
  top->setSizeConstraint(QLayout::SetFixedSize);
  UpdateQualityRow();
}

QList<int> SaveDialog::AllImageIds() const { return host_ ? host_->GetImageIDs() : QList<int>(); }

QString SaveDialog::FilePathOf(int id) const {
  return host_ ? host_->GetImageFilePath(id) : QString();
}

// Stops at the first match. An empty list, or ids without a path, give false.
bool SaveDialog::AnyJpeg(const QList<int>& ids) const {
  for (int id : ids) {
    if (IsJpegPath(FilePathOf(id))) return true;
  }
  return false;
}

void SaveDialog::ReadSettings() {
  QSettings settings;
  // Read before the filter's group is opened, so this one value is shared by all filters.
  qualitySlider_->setValue(ReadIntSetting(settings, SharedSettings::kJpegCompressionLevel));
  BeginFilterGroup(settings, filterName_);
  const bool processSelection = ReadBoolSetting(settings, SharedSettings::kProcessSelection);
  if (processSelection) {
    chooser_->SelectionRadio()->setChecked(true);
  } else {
    chooser_->AllRadio()->setChecked(true);
  }
  const bool sameFolder = ReadBoolSetting(settings, SharedSettings::kSaveToOriginalFolder);
  // Both radios start unchecked, so one of these two calls changes nothing and the other checks
  // its radio and runs OnRadioButtonToggled.
  sameFolderRadio_->setChecked(sameFolder);
  otherFolderRadio_->setChecked(!sameFolder);
  // The desktop of the XDG user folders; home + "/Desktop" where none is set.
  const QString desktop =
      QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/');
  folderPath_ = ReadTextSetting(settings, SharedSettings::kSaveFolder, desktop);
  ShowFolder();
  suffixField_->setText(ReadTextSetting(settings, SharedSettings::kSaveFileSuffix,
                                        tr("-") + BaseGraphicsApplication::ProductName()));
}

// Runs on each Save press with an acceptable suffix, before the overwrite check, so the choices
// stay stored even if the user cancels at the warning. The quality is written ahead of the group,
// where ReadSettings looks for it.
void SaveDialog::WriteSettings() {
  QSettings settings;
  WriteSetting(settings, SharedSettings::kJpegCompressionLevel, qualitySlider_->value());
  BeginFilterGroup(settings, filterName_);
  WriteSetting(settings, SharedSettings::kProcessSelection, !chooser_->AllRadio()->isChecked());
  WriteSetting(settings, SharedSettings::kSaveToOriginalFolder, sameFolderRadio_->isChecked());
  WriteSetting(settings, SharedSettings::kSaveFolder, folderPath_);
  WriteSetting(settings, SharedSettings::kSaveFileSuffix, suffixField_->text());
}

void SaveDialog::ShowFolder() {
  folderField_->setText(QDir::toNativeSeparators(FolderDisplayText(folderPath_, QDir::homePath())));
}

// Follows the current choice: with only PNG files selected in a batch that holds one JPEG, the row
// is hidden for the selection and shown for all pictures.
void SaveDialog::UpdateQualityRow() {
  qualityRow_->setVisible(chooser_->AllRadio()->isChecked() ? anyJpegInAll_ : anyJpegInSelection_);
}

// Called when the folder, suffix or set of pictures changes, since the listed files may no longer
// be the ones a save would replace. Clearing the flag makes the next Save check and warn afresh.
// The quality slider does not call it, as quality alters no path.
void SaveDialog::WithdrawOverwriteWarning() {
  if (!warningShown_) return;
  warningShown_ = false;
  saveButton_->setText(tr("Save"));
  overwritePanel_->hide();
}

void SaveDialog::OnRadioButtonToggled(bool) {
  // Reads the radio, not the argument, because this slot serves both radios and the argument means
  // the opposite for each.
  folderField_->setEnabled(!sameFolderRadio_->isChecked());
  WithdrawOverwriteWarning();
}

void SaveDialog::OnBrowseClicked(bool) {
  // Done before the chooser opens, so dismissing it still leaves the other folder selected, with
  // its earlier path.
  otherFolderRadio_->setChecked(true);
  const QString chosen = PromptFolder(this, tr("Browse For Folder"), folderPath_);
  if (chosen.isEmpty()) return;
  folderPath_ = QDir::fromNativeSeparators(chosen);
  // A chosen "/data/out" becomes "/data/out/", while the root "/" already ends as needed.
  if (!folderPath_.endsWith(QLatin1Char('/'))) folderPath_ += QLatin1Char('/');
  ShowFolder();
  // Needed here as well, because the radio may already have been checked and then sends no toggled
  // signal.
  WithdrawOverwriteWarning();
}

void SaveDialog::OnCancelClicked(bool) { reject(); }

void SaveDialog::OnSuffixChanged(const QString& p_NewText) {
  // A suffix of "-oil" reads "Example: Photo-oil.jpg". Nothing is refused while typing; the check
  // waits for Save.
  exampleLabel_->setText(tr("Example: Photo%1.jpg").arg(p_NewText));
  WithdrawOverwriteWarning();
}

void SaveDialog::OnSelectionToggled() {
  UpdateQualityRow();
  WithdrawOverwriteWarning();
}

bool SaveDialog::AcceptableSuffix() {
  const QString problem = SuffixProblem(suffixField_->text());
  if (problem.isEmpty()) return true;
  PromptMessage(QMessageBox::Warning, BaseGraphicsApplication::ProductName(), problem,
                QMessageBox::Ok, QMessageBox::Ok, this);
  suffixField_->setFocus();
  return false;
}

void SaveDialog::OnSaveClicked(bool) {
  // A suffix that cannot be part of a file name is neither stored nor used.
  if (!AcceptableSuffix()) return;
  WriteSettings();
  // Filled before CheckOverwrite, which takes the choices from `options` and not from the widgets.
  // They are therefore set even if the user cancels afterwards, so only an accepted result counts.
  options.saveToOriginalFolder = sameFolderRadio_->isChecked();
  options.allImages = chooser_->AllRadio()->isChecked();
  options.saveFolder = folderPath_;
  options.fileSuffix = suffixField_->text();

  const bool anyExisting = CheckOverwrite();
  // On the second press warningShown_ is already true, so the dialog accepts although the files
  // still exist.
  if (!anyExisting || warningShown_) {
    accept();
    return;
  }
  overwritePanel_->show();
  warningShown_ = true;
  saveButton_->setText(tr("Continue"));
}

bool SaveDialog::CheckOverwrite() {
  // Canonical paths, so an output reached through a link or a "..", or a
  // same-folder save without a suffix, is recognised as a source it replaces.
  QSet<QString> sources;
  // Takes in the whole batch even when only the selection is saved, because an output can land on
  // an unselected picture: "a.jpg" with suffix "-1" hits a batch member "a-1.jpg" in the same
  // folder.
  for (int id : AllImageIds()) {
    const QString canonical = QFileInfo(FilePathOf(id)).canonicalFilePath();
    // The canonical path of a file that does not exist is empty; it is left out so that it cannot
    // match anything.
    if (!canonical.isEmpty()) sources.insert(canonical);
  }

  const QList<int> ids = options.allImages ? AllImageIds() : selectedIds_;
  // An empty folder stands for saving beside each source.
  const QString folder = options.saveToOriginalFolder ? QString() : options.saveFolder;
  overwriteList_->clear();
  bool replacesSource = false;
  for (int id : ids) {
    const QString path = FilePathOf(id);
    if (path.isEmpty()) continue;
    const QString output = MakeOutputFilePath(path, folder, options.fileSuffix);
    if (!QFile::exists(output)) continue;
    // Constructing the item with the list as parent appends it and hands over ownership; clear()
    // above deletes the items of an earlier check.
    auto* item = new QListWidgetItem(output, overwriteList_);
    const bool isSource = sources.contains(QFileInfo(output).canonicalFilePath());
    item->setData(kReplacesSourceRole, isSource);
    if (isSource) {
      replacesSource = true;
      item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
      item->setToolTip(tr("An original picture of this batch"));
      QFont font = item->font();
      font.setBold(true);
      item->setFont(font);
    }
  }
  originalsLabel_->setVisible(replacesSource);
  return overwriteList_->count() > 0;
}

// With home "/home/user", "/home/user/Pictures/" gives "Pictures". The slash closing the prefix
// keeps "/home/user2/x" whole, and the home folder itself is also shown in full.
QString FolderDisplayText(const QString& folderPath, const QString& homePath) {
  const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(folderPath));
  const QString homePrefix =
      QDir::cleanPath(QDir::fromNativeSeparators(homePath)) + QLatin1Char('/');
  // Only a leading home folder: the same text deeper inside another path is
  // part of that path.
  if (homePrefix.size() > 1 && folder.startsWith(homePrefix)) return folder.mid(homePrefix.size());
  return folder;
}

QString SuffixProblem(const QString& suffix) {
  // A "/" would turn the rest of the name into a path in another folder. An empty suffix passes.
  if (suffix.contains(QLatin1Char('/')) || suffix.contains(QChar(0))) {
    // A free function has no tr() of its own, so the context is named to find the dialog's
    // translations.
    return QCoreApplication::translate(
        "SaveDialog",
        "The suffix becomes part of each file name, so it cannot hold \"/\" or a null character. "
        "Please type another suffix.");
  }
  return QString();
}
