// Construction: the controls, their layout and their filling from the
// settings store; the style pictures and the style guard.
#include "ui/preferences/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "color/kw_color.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/settings_keys.h"
#include "ui/controls/color_control.h"
#include "ui/controls/slider_edit_box.h"
#include "ui/preview/transparency_brush.h"

namespace {

namespace S = SharedSettings;

// All three colour controls listen to one signal, setBackgroundColor, and the key sent with it
// names the control that is meant. Each control gets its key when BuildControls creates it, so the
// two sides must use the same values.
enum ColorKey { kColor1Key = 1, kColor2Key = 2, kCustomMatteKey = 3 };

constexpr int kGridSizeMin = 2;
constexpr int kGridSizeMax = 30;
constexpr int kDefaultGridSize = 8;

// Null when there is no filter instance, so callers test the result before using it.
IHostAdapter* CurrentHost() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->GetHostAdapter() : nullptr;
}

// The colour passes through three bytes, so any transparency is lost: a QColor built from red,
// green and blue alone has alpha 255.
QColor OpaqueColor(const KWColor& color) {
  unsigned char rgb[3];
  color.ToRGB(rgb);
  return QColor(rgb[0], rgb[1], rgb[2]);
}

QCheckBox* CheckBox(const QString& text, const QString& tooltip, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setToolTip(tooltip);
  return box;
}

// The interval places the marks and does not limit the values: 25 gives marks at 0, 25, 50, 75 and
// 100, while the slider can still rest on 37.
QSlider* Slider(int tickInterval, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, 100);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(tickInterval);
  return slider;
}

// The returned layout has no parent, so the caller must add it to another layout, which then owns
// it.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  return row;
}

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
  // Customised, so the window manager offers only the title and the close
  // button: no help, minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setWindowTitle(tr("Preferences"));
  // The order matters. BuildLayout places what BuildControls created and also makes
  // checkerboardGroup_, which UpdateUI uses. FillFromSettings changes colours, which can run
  // UpdateUI through the connections, so it has to come last.
  BuildControls();
  BuildLayout();
  FillFromSettings();
}

PreferencesDialog::~PreferencesDialog() = default;

void PreferencesDialog::BuildControls() {
  progressiveBox_ = CheckBox(tr("Use progressive preview"),
                             tr("Draw the preview in two passes for faster updating"), this);
  networkBox_ = CheckBox(tr("Check for new messages"),
                         tr("This program can use an internet connection to check\n for product "
                            "updates and special offers"),
                         this);
  participationBox_ = CheckBox(tr("Participate in the Product Improvement Program"),
                               tr("Send anonymous usage statistics to help us improve this product"),
                               this);
  outputNewLayerBox_ = CheckBox(
      tr("Output in New Layer"),
      tr("Render the effect in a new layer when the program runs as an image editor's plug-in"),
      this);
  // With no host the box stays disabled, yet FillFromSettings still gives it the stored state, so
  // the user sees the setting without being able to change it.
  IHostAdapter* host = CurrentHost();
  outputNewLayerBox_->setEnabled(host && host->CanOutputToNewLayer());
  hoverHelpBox_ = CheckBox(tr("Show hover help"),
                           tr("Display help when the mouse hovers over a control"), this);
  unsavedWarningBox_ = CheckBox(tr("Warn if exiting with unsaved changes"),
                                tr("Warn if exiting with unsaved changes"), this);

  speedSlider_ = Slider(25, this);
  speedSlider_->setToolTip(tr("Favor Memory or Speed"));
  memoryLabel_ = new QLabel(tr("Memory"), this);
  speedLabel_ = new QLabel(tr("Speed"), this);

  const QString jpegTip =
      tr("JPEG Compression Level: left for high compression, right for high quality ");
  jpegSlider_ = Slider(10, this);
  jpegLowLabel_ = new QLabel(tr("JPEG Quality: Low"), this);
  jpegHighLabel_ = new QLabel(tr("High"), this);
  for (QWidget* widget : {static_cast<QWidget*>(jpegSlider_), static_cast<QWidget*>(jpegLowLabel_),
                          static_cast<QWidget*>(jpegHighLabel_)})
    widget->setToolTip(jpegTip);

  const QString gridTip = tr("Size of squares in checkerboard pattern");
  gridSizeBox_ = new SliderEditBox(this);
  gridSizeBox_->SetIntRange(kGridSizeMin, kGridSizeMax);
  gridSizeBox_->setFixedWidth(SliderEditBox::WidthForMaximum(kGridSizeMax));
  gridSizeBox_->setToolTip(gridTip);
  gridSizeLabel_ = new QLabel(tr("Grid Size (pixels)"), this);
  gridSizeLabel_->setToolTip(gridTip);

  color1_ = new ColorControl(kColor1Key, tr("Color 1"), tr("Color 1"), false);
  color2_ = new ColorControl(kColor2Key, tr("Color 2"), tr("Color 2"), false);
  customMatte_ = new ColorControl(kCustomMatteKey, tr("Color"), tr("Custom Matte Color"), false);
  // The controls are created without a parent, so the dialog adopts them here to own them. The
  // connections run both ways: a colour sent by the dialog reaches them, and a change in them
  // redraws the style pictures.
  for (ColorControl* control : {color1_, color2_, customMatte_}) {
    control->setParent(this);
    connect(this, &PreferencesDialog::setBackgroundColor, control, &ColorControl::SetValueWithKey);
    connect(control, &ParameterControl::ValueChanged, this, &PreferencesDialog::UpdateUI);
  }
  for (ColorControl* control : {color1_, color2_})
    if (control->layout()) control->layout()->setContentsMargins(3, 1, 3, 1);
  // Kept for its value only.
  customMatte_->hide();

  const QString styleTip = tr("Changes the way the background is drawn on images with transparency");
  styleBox_ = new QComboBox(this);
  styleBox_->addItems({tr("Grid"), tr("Black"), tr("Gray"), tr("White")});
  // A style sheet that gives the box a border leaves the picture out of its
  // size hint: room for the longest entry, its picture and the arrow.
  int widest = 0;
  for (int i = 0; i < styleBox_->count(); ++i)
    widest = std::max(widest, styleBox_->fontMetrics().horizontalAdvance(styleBox_->itemText(i)));
  styleBox_->setMinimumWidth(widest + kBackgroundStyleIconSize + 40);
  styleBox_->setToolTip(styleTip);
  // Connected after addItems, which already selects the first entry; connected earlier, that
  // change would run UpdateUI before BuildLayout has made checkerboardGroup_.
  connect(styleBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &PreferencesDialog::UpdateUI);
  styleLabel_ = new QLabel(tr("Style: "), this);
  styleLabel_->setToolTip(styleTip);

  resetCheckerboardButton_ = new QPushButton(tr("Reset to Default"), this);
  resetCheckerboardButton_->setToolTip(tr("Reset the checkerboard parameters to the factory default"));
  resetCheckerboardButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(resetCheckerboardButton_, &QPushButton::clicked, this,
          &PreferencesDialog::ResetCheckerboardToDefaults);

  importButton_ = new QPushButton(tr("Import"), this);
  importButton_->setToolTip(tr("Import user presets from the previous version"));
  connect(importButton_, &QPushButton::clicked, this, &PreferencesDialog::doUpdate);
  importLabel_ = new QLabel(this);

  resetNotificationsButton_ = new QPushButton(tr("Reset Notifications"), this);
  connect(resetNotificationsButton_, &QPushButton::clicked, this, &PreferencesDialog::ResetWarnings);
  notificationLabel_ = new QLabel(tr("Reset dismissal of all notifications."), this);

  locationLabel_ = new QLabel(tr("Location"), this);
  userFolderField_ = new QLineEdit(this);
  userFolderField_->setReadOnly(true);
  learnMoreButton_ = new QPushButton(tr("Learn More"), this);
  learnMoreButton_->setToolTip(tr("Learn more about syncing your user content across multiple computers"));
  connect(learnMoreButton_, &QPushButton::clicked, this, &PreferencesDialog::OnLearnMore);
  defaultFolderButton_ = new QPushButton(tr("Default"), this);
  defaultFolderButton_->setToolTip(tr("Use the local user folder to store user content"));
  connect(defaultFolderButton_, &QPushButton::clicked, this, &PreferencesDialog::OnResetUserFolder);
  changeFolderButton_ = new QPushButton(tr("Change..."), this);
  changeFolderButton_->setToolTip(
      tr("Change the user folder to a shared location to sync user content across multiple "
         "computers"));
  connect(changeFolderButton_, &QPushButton::clicked, this, &PreferencesDialog::OnChangeUserFolder);
}

void PreferencesDialog::BuildLayout() {
  auto* performance = new QGroupBox(tr("Performance"), this);
  auto* performanceLayout = new QVBoxLayout(performance);
  performanceLayout->addLayout(Row({memoryLabel_, speedSlider_, speedLabel_}));
  performanceLayout->addWidget(progressiveBox_);

  auto* transparency = new QGroupBox(tr("Transparency Settings"), this);
  auto* transparencyLayout = new QVBoxLayout(transparency);
  QHBoxLayout* styleRow = Row({styleLabel_, styleBox_});
  styleRow->addStretch();
  transparencyLayout->addLayout(styleRow);
  // Adding the controls to this group's grid makes them its children, so ApplyStyleGuard can grey
  // out the colours, the grid size and the reset button by disabling the group alone.
  checkerboardGroup_ = new QGroupBox(tr("Checkerboard"), transparency);
  auto* grid = new QGridLayout(checkerboardGroup_);
  grid->addWidget(color1_, 0, 0);
  grid->addWidget(color2_, 1, 0);
  // Column 1 holds nothing and serves as a gap between the colours and the grid size.
  grid->setColumnMinimumWidth(1, 30);
  QHBoxLayout* sizeRow = Row({gridSizeLabel_, gridSizeBox_});
  sizeRow->addStretch();
  grid->addLayout(sizeRow, 0, 2);
  grid->addWidget(resetCheckerboardButton_, 1, 2);
  transparencyLayout->addWidget(checkerboardGroup_);

  auto* userFolder = new QGroupBox(tr("User Folder"), this);
  auto* userFolderLayout = new QVBoxLayout(userFolder);
  auto* locationRow = new QHBoxLayout;
  locationRow->addWidget(locationLabel_);
  locationRow->addWidget(userFolderField_, 10);
  userFolderLayout->addLayout(locationRow);
  QHBoxLayout* folderButtons = Row({learnMoreButton_, defaultFolderButton_, changeFolderButton_});
  folderButtons->insertStretch(0);
  userFolderLayout->addLayout(folderButtons);

  auto* miscellaneous = new QGroupBox(tr("Miscellaneous"), this);
  auto* miscLayout = new QVBoxLayout(miscellaneous);
  for (QWidget* box : {outputNewLayerBox_, networkBox_, participationBox_, hoverHelpBox_,
                       unsavedWarningBox_})
    miscLayout->addWidget(box);
  IHostAdapter* host = CurrentHost();
  // No adapter counts as standalone, so the JPEG row is shown in that case too.
  const int kind = host ? host->GetHostKind() : IHostAdapter::Standalone;
  jpegRowShown_ = kind == IHostAdapter::Standalone || kind == IHostAdapter::External;
  if (jpegRowShown_) {
    miscLayout->addLayout(Row({jpegLowLabel_, jpegSlider_, jpegHighLabel_}));
  } else {
    // The widgets are already children of the dialog, so leaving them out of the layout is not
    // enough: unhidden, they would appear at its top left corner, over the other controls.
    for (QWidget* widget : {static_cast<QWidget*>(jpegLowLabel_),
                            static_cast<QWidget*>(jpegSlider_), static_cast<QWidget*>(jpegHighLabel_)})
      widget->hide();
  }
  QHBoxLayout* importRow = Row({importButton_, importLabel_});
  importRow->addStretch();
  miscLayout->addLayout(importRow);
  QHBoxLayout* notificationRow = Row({resetNotificationsButton_, notificationLabel_});
  notificationRow->addStretch();
  miscLayout->addLayout(notificationRow);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setDefault(true);
  ok->setToolTip(tr("Close the dialog and apply changes"));
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  cancel->setToolTip(tr("Close the dialog and discard changes"));
  // OK may keep the dialog open (the user-folder question), so it is no
  // plain accept.
  connect(ok, &QPushButton::clicked, this, &PreferencesDialog::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* column = new QVBoxLayout(this);
  column->setSpacing(8);
  for (QGroupBox* group : {performance, transparency, userFolder, miscellaneous})
    column->addWidget(group);
  column->addWidget(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// The controls take their values from the store first, then the steps that depend on those values
// run: the style pictures need the colours, and the guard needs the style index.
void PreferencesDialog::FillFromSettings() {
  QSettings settings;
  // QSlider clamps to its range, so a stored 150 shows as 100 and a stored -5 as 0.
  speedSlider_->setValue(ReadIntSetting(settings, S::kFavorSpeedFactor));
  jpegSlider_->setValue(ReadIntSetting(settings, S::kJpegCompressionLevel));
  networkBox_->setChecked(ReadBoolSetting(settings, S::kAllowNetworkConnection));
  participationBox_->setChecked(ReadBoolSetting(settings, S::kAnalyticsEnabled));
  unsavedWarningBox_->setChecked(ReadBoolSetting(settings, S::kUnsavedWarningEnabled));
  hoverHelpBox_->setChecked(ReadBoolSetting(settings, S::kTooltipsEnabled));
  progressiveBox_->setChecked(ReadBoolSetting(settings, S::kUseProgressivePreview));
  importLabel_->setText(tr("Import user presets from the previous version."));

  // Sender and controls share the GUI thread, so these connections are direct and the colours have
  // arrived when FillBackgroundStyleImages reads them below.
  emit setBackgroundColor(kCustomMatteKey, ReadTextSetting(settings, S::kCustomMatteColor));
  emit setBackgroundColor(kColor1Key, ReadTextSetting(settings, S::kPreviewCheckerboardColor1));
  emit setBackgroundColor(kColor2Key, ReadTextSetting(settings, S::kPreviewCheckerboardColor2));
  {
    // The guard below settles an index the box lacks.
    const QSignalBlocker blocker(styleBox_);
    // An index beyond the entries selects none: a stored 7 with four entries leaves -1. Signals
    // are blocked so that this step does not start UpdateUI, whose work is done at the end anyway.
    styleBox_->setCurrentIndex(ReadIntSetting(settings, S::kPreviewMatte));
  }
  gridSizeBox_->SetIntValue(ReadIntSetting(settings, S::kPreviewCheckerboardSize));
  // Stored as a number, not a flag: 1 or more ticks the box, 0 or less clears it.
  outputNewLayerBox_->setChecked(ReadIntSetting(settings, S::kOutputOnNewLayer) > 0);
  // Keys read inside the group are relative to it, so ReadAdditionalSettings must name them
  // without the group's prefix and leave the group open for the endGroup here.
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  ReadAdditionalSettings(settings);
  settings.endGroup();

  userFolderField_->setText(GetUserFolder());
  ReadWarnings();
  FillBackgroundStyleImages();
  ApplyStyleGuard();
}

void PreferencesDialog::ReadAdditionalSettings(QSettings& settings) { (void)settings; }
void PreferencesDialog::WriteAdditionalSettings(QSettings& settings) { (void)settings; }

// Draws one picture per entry in the given box, or in styleBox_ when box is null. Styles the box
// lacks are skipped: with four entries, 0 to 3 get a picture and 4 does not.
void PreferencesDialog::FillBackgroundStyleImages(QComboBox* box) {
  if (!box) box = styleBox_;
  box->setIconSize(QSize(kBackgroundStyleIconSize, kBackgroundStyleIconSize));
  // Taken from the controls rather than the store, so the pictures follow colours the user has
  // picked but not yet confirmed.
  const QColor first = OpaqueColor(color1_->Color());
  const QColor second = OpaqueColor(color2_->Color());
  const QColor custom = OpaqueColor(customMatte_->Color());
  for (int style : {1, 2, 3, 4, 0})
    if (style < box->count())
      box->setItemIcon(style,
                       QIcon(QPixmap::fromImage(BackgroundStyleIcon(style, first, second, custom))));
}

// Runs on a colour or style change. Setting an item's icon leaves the current index alone, and the
// guard blocks the box's signals, so this does not trigger itself.
void PreferencesDialog::UpdateUI() {
  FillBackgroundStyleImages();
  ApplyStyleGuard();
}

// Turns a missing selection into Grid, entry 0, and then enables the checkerboard controls for
// that entry alone: with Black selected the index is 1 and the group is disabled. Code that
// changes the index with signals blocked must call this afterwards, or the group keeps its old
// state.
void PreferencesDialog::ApplyStyleGuard() {
  if (styleBox_->currentIndex() < 0) {
    const QSignalBlocker blocker(styleBox_);
    styleBox_->setCurrentIndex(0);
  }
  checkerboardGroup_->setEnabled(styleBox_->currentIndex() == 0);
}

// Changes the controls and does not write the store. The colours come from the defaults declared
// with their settings, the grid size from kDefaultGridSize. The selected style is not touched; the
// user can click the button only while it is Grid, since the button sits in the group the guard
// disables.
void PreferencesDialog::ResetCheckerboardToDefaults() {
  emit setBackgroundColor(kColor1Key, QString(S::kPreviewCheckerboardColor1.textDefault));
  emit setBackgroundColor(kColor2Key, QString(S::kPreviewCheckerboardColor2.textDefault));
  gridSizeBox_->SetIntValue(kDefaultGridSize);
  FillBackgroundStyleImages();
  ApplyStyleGuard();
}

// The leading :: picks the free function; without it the name would find this method, which would
// call itself without end.
void PreferencesDialog::GetBackgroundBrush(QBrush& brush) { ::GetBackgroundBrush(brush); }
