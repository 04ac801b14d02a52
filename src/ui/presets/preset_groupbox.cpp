#include "ui/presets/preset_groupbox.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "params/data_folders.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/controls/parameter_control.h"
#include "ui/presets/disclosure_layout.h"

PresetGroupbox::PresetGroupbox(int groupKey, int disclosureKey, FilterWindow* window,
                               const QString& title, const QString& comboToolTip,
                               const QString& groupName, bool controlsInDisclosure,
                               bool autoRotate)
    : groupKey_(groupKey),
      groupName_(groupName),
      owner_(window),
      comboToolTip_(comboToolTip),
      controlsInDisclosure_(controlsInDisclosure),
      autoRotate_(autoRotate) {
  // The group's presets are looked up in its own folders.
  currentPreset_.group = groupName_;
  setObjectName(QStringLiteral("presetGroupBox"));

  GeneralFilter* filter = GeneralFilter::Instance();
  factoryFolder_ = filter ? filter->GetDataFolder() : FactoryDataFolder();
  TakeUserFolder();

  presetMenu_ = new QMenu(this);
  // Parented, so the box takes it along.
  manageMenu_ = new QMenu(this);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  controlsLayout_ = new QVBoxLayout;
  controlsLayout_->setContentsMargins(8, 6, 5, 6);
  if (!title.isEmpty()) {
    titleBox_ = new QGroupBox(title, this);
    titleBox_->setLayout(controlsLayout_);
    outer->addWidget(titleBox_);
  } else {
    outer->addLayout(controlsLayout_);
  }

  disclosure_ = new DisclosureLayout(disclosureKey);
  connect(disclosure_, &DisclosureLayout::disclosureClicked, this,
          &PresetGroupbox::OpenControlsButtonClicked);

  presetLabel_ = new QLabel(tr("Preset: "));
  presetLabel_->setToolTip(tr("Preset for the controls below"));

  InitArtworkResources();
  manageButton_ = new QToolButton;
  manageButton_->setPopupMode(QToolButton::InstantPopup);
  manageButton_->setIcon(QIcon(QStringLiteral(":/icons/manage_preset.png")));
  manageButton_->setMenu(manageMenu_);
  manageButton_->setToolTip(tr("Manage Presets"));
  manageButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  manageButton_->setAutoRaise(true);
  manageButton_->setObjectName(QStringLiteral("managePresetButton"));

  presetCombo_ = new PresetComboBox;
  presetCombo_->setFocusPolicy(Qt::StrongFocus);
  presetCombo_->setToolTip(comboToolTip_);
  presetCombo_->setFrame(true);
  presetCombo_->addItem(currentPreset_.DisplayName());
  RebuildPresetMenu();
  // Values and custom state: hover previews are undone from this copy.
  connect(presetCombo_, &PresetComboBox::menuExpanded, this, &PresetGroupbox::SaveParameters);
  connect(presetCombo_, &PresetComboBox::menuCollapsed, this, &PresetGroupbox::RestoreParameters);
  connect(presetCombo_, &PresetComboBox::movetoItem, this, &PresetGroupbox::PresetSelected);

  auto* presetRow = new QHBoxLayout;
  presetRow->addWidget(presetLabel_);
  presetRow->addWidget(presetCombo_, 2);
  presetRow->addWidget(manageButton_);
  presetRow->addStretch();
  disclosure_->SetHeaderLayout(presetRow);
  controlsLayout_->addLayout(disclosure_);

  setFocusProxy(presetCombo_);
}

PresetGroupbox::~PresetGroupbox() {
  // An open menu hides while the children go, and the combo reports the
  // collapse: no restore may reach the box half torn down.
  disconnect(presetCombo_, nullptr, this, nullptr);
}

void PresetGroupbox::TakeUserFolder() {
  // The filter object answers from the same data folders; without one (a
  // box outside the program) they are read directly.
  GeneralFilter* filter = GeneralFilter::Instance();
  userFolder_ = filter ? filter->GetUserDataFolder() : UserDataFolder();
  // Without a user folder there is no group folder: the bare group name
  // would be made at the file system's root. The box works without it.
  if (!userFolder_.isEmpty() && !groupName_.isEmpty())
    BaseGraphicsApplication::MakePath(userFolder_ + QLatin1Char('/') + groupName_);
}

void PresetGroupbox::SetLabel(const QString& text, const QString& toolTip) {
  presetLabel_->setText(text);
  presetLabel_->setToolTip(toolTip);
}

void PresetGroupbox::SetSelectorEnabled(bool enabled) {
  presetLabel_->setEnabled(enabled);
  presetCombo_->setEnabled(enabled);
}

void PresetGroupbox::AddControl(ParameterControl* control, bool shownWhenClosed,
                                bool addToLayout) {
  if (addToLayout) disclosure_->AddWidget(control, shownWhenClosed);
  connect(control, &ParameterControl::ValueChanged, this, &PresetGroupbox::ParameterControlChanged);
  connect(this, &PresetGroupbox::ValueChanged, control, &ParameterControl::SetValueWithKey);
  controls_.append(control);
}

void PresetGroupbox::AddControlLayout(QLayout* layout, bool shownWhenClosed) {
  disclosure_->AddBodyLayout(layout, shownWhenClosed);
  for (int i = 0; i < layout->count(); ++i) {
    if (auto* control = qobject_cast<ParameterControl*>(layout->itemAt(i)->widget()))
      AddControl(control, shownWhenClosed, false);
  }
}

void PresetGroupbox::UpdateUserFolder() {
  TakeUserFolder();
  RebuildPresetMenu();
}

void PresetGroupbox::OpenControlsButtonClicked(bool open_state) { emit disclosureClicked(open_state); }
