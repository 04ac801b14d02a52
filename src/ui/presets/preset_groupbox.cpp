#include "ui/presets/preset_groupbox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/controls/parameter_control.h"
#include "ui/presets/disclosure_layout.h"

PresetComboBox::PresetComboBox(QWidget* parent) : QComboBox(parent) {}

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
  setObjectName(QStringLiteral("presetGroupBox"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  controlsLayout_ = new QVBoxLayout;
  if (!title.isEmpty()) {
    titleBox_ = new QGroupBox(title, this);
    titleBox_->setLayout(controlsLayout_);
    outer->addWidget(titleBox_);
  } else {
    outer->addLayout(controlsLayout_);
  }
  disclosure_ = new DisclosureLayout(disclosureKey);
  controlsLayout_->addLayout(disclosure_);
}

PresetGroupbox::~PresetGroupbox() { delete manageMenu_; }

void PresetGroupbox::SetLabel(const QString&, const QString&) {}

void PresetGroupbox::SetSelectorEnabled(bool) {}

void PresetGroupbox::AddControl(ParameterControl* control, bool shownWhenClosed,
                                bool addToLayout) {
  if (addToLayout) disclosure_->AddWidget(control, shownWhenClosed);
  controls_.append(control);
}

void PresetGroupbox::AddControlLayout(QLayout* layout, bool shownWhenClosed) {
  disclosure_->AddBodyLayout(layout, shownWhenClosed);
  for (int i = 0; i < layout->count(); ++i)
    if (auto* control = qobject_cast<ParameterControl*>(layout->itemAt(i)->widget()))
      controls_.append(control);
}

void PresetGroupbox::UpdateUserFolder() {}

void PresetGroupbox::VerifyPreset() {}

void PresetGroupbox::OpenControlsButtonClicked(bool open_state) { emit disclosureClicked(open_state); }

void PresetGroupbox::SetValueWithKey(int, QVariant) {}

void PresetGroupbox::ParameterControlChanged(int in_key, QVariant val) {
  emit ValueChanged(in_key, val);
}
