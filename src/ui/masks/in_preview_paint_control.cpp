#include "ui/masks/in_preview_paint_control.h"

#include <QGraphicsItem>
#include <QGroupBox>
#include <QSettings>
#include <QVBoxLayout>
#include <iterator>

#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/settings_keys.h"
#include "ui/presets/disclosure_layout.h"
#include "ui/presets/preset_groupbox.h"

namespace {

// The brush controls' keys; their values live in the settings store only.
struct BrushValue {
  int key;
  int defaultValue;
};
constexpr BrushValue kBrushSize{FourCC("PBsi"), 40};
constexpr BrushValue kBrushFeather{FourCC("PBfe"), 50};
constexpr BrushValue kBrushAmount{FourCC("PBfl"), 100};

QString BrushSettingKey(int brushKey) {
  return QString(SettingsKeys::kBrushControl).arg(brushKey);
}

bool HasUndoSignal(const QObject* object) {
  return object->metaObject()->indexOfSignal("AddUndoStep()") >= 0;
}

}  // namespace

// Draws nothing until the mask painter lands. It may go with the preview
// scene before the control goes; it then tells the control so.
class InPreviewPaintControl::Item : public QGraphicsItem {
 public:
  explicit Item(InPreviewPaintControl* control) : control_(control) { setAcceptHoverEvents(true); }
  ~Item() override {
    if (control_ != nullptr) control_->item_ = nullptr;
  }

  void Release() { control_ = nullptr; }

  QRectF boundingRect() const override { return QRectF(); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

 private:
  InPreviewPaintControl* control_;
};

InPreviewPaintControl::InPreviewPaintControl(int key, const QVector<int>& maskLayerKeys,
                                             FilterWindow* window,
                                             QMap<int, PresetGroupbox*>* effectGroups,
                                             QWidget* parent)
    : ParameterControl(key, parent),
      maskLayerKeys_(maskLayerKeys),
      window_(window),
      effectGroups_(effectGroups != nullptr ? *effectGroups : QMap<int, PresetGroupbox*>()),
      item_(new Item(this)),
      currentFilterMode_(Code::FiOP) {
  auto* maskEffectBox = new QGroupBox(tr("Mask Effect"), this);
  auto* maskEffectLayout = new QVBoxLayout(maskEffectBox);
  maskEffectLayout->setContentsMargins(8, 8, 4, 8);

  for (auto it = effectGroups_.begin(); it != effectGroups_.end();)
    it = it.value() == nullptr ? effectGroups_.erase(it) : std::next(it);

  // QMap order: ascending medium codes.
  for (PresetGroupbox* group : effectGroups_) {
    maskEffectLayout->addWidget(group);
    // The layout that holds the group's disclosure is its controls layout.
    if (auto* controlsLayout = qobject_cast<QLayout*>(group->Disclosure()->parent()))
      controlsLayout->setContentsMargins(0, 8, 0, 0);

    connect(this, &InPreviewPaintControl::SetEffectSlider, group,
            &PresetGroupbox::SetValueWithKey);
    connect(group, &PresetGroupbox::ValueChanged, this,
            &InPreviewPaintControl::EffectSliderChanged);
    connect(group, &PresetGroupbox::ValueChanged, this,
            &InPreviewPaintControl::EffectPresetChanged);
    connect(group, &PresetGroupbox::AddUndoStep, this,
            &InPreviewPaintControl::AddStepToUndoStack);
    connect(group, &PresetGroupbox::disclosureClicked, this,
            &InPreviewPaintControl::UpdateDisclosureStates);

    if (!effectKeys_.contains(group->GroupKey())) effectKeys_.append(group->GroupKey());
    for (ParameterControl* control : group->Controls()) {
      for (int effectKey : control->Keys())
        if (!effectKeys_.contains(effectKey)) effectKeys_.append(effectKey);
      connect(control, &ParameterControl::ValueChanged, this,
              &InPreviewPaintControl::EffectSliderChanged);
      connect(this, &InPreviewPaintControl::SetEffectSlider, control,
              &ParameterControl::SetValueWithKey);
      // Each control declares its own AddUndoStep, so it goes by name.
      if (HasUndoSignal(control))
        connect(control, SIGNAL(AddUndoStep()), this, SLOT(AddStepToUndoStack()));
    }
  }
  // The one default area the painter starts from: every effect key "0".
  for (int effectKey : effectKeys_) effectValues_.insert(effectKey, QStringLiteral("0"));

  // The painter writes the values it read back at once; so does this.
  ReadBrushValues();
  StoreBrushValues();

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(maskEffectBox);
}

InPreviewPaintControl::~InPreviewPaintControl() {
  // The groups' controls report edits as they lose the focus; none may
  // reach this control once it is half destroyed.
  hide();
  for (PresetGroupbox* group : effectGroups_) {
    disconnect(group, nullptr, this, nullptr);
    for (ParameterControl* control : group->Controls()) disconnect(control, nullptr, this, nullptr);
  }
  if (item_ != nullptr) {
    item_->Release();
    delete item_;
  }
}

QVector<int> InPreviewPaintControl::Keys() { return QVector<int>{key_} + maskLayerKeys_; }

void InPreviewPaintControl::ShowInPreview() {
  shownInPreview_ = true;
  show();
  if (item_ != nullptr) item_->update();
}

void InPreviewPaintControl::HideInPreview() {
  shownInPreview_ = false;
  hide();
  if (item_ != nullptr) item_->update();
}

void InPreviewPaintControl::SetEffectGroups(const QList<PresetGroupbox*>& groups) {
  effectGroupList_ = groups;
}

QGraphicsItem* InPreviewPaintControl::GraphicsItem() const { return item_; }

// The window pushes PBco before the area keys; after the last one the
// report is that of the whole setting.
void InPreviewPaintControl::SetValueWithKey(int key, QVariant val) {
  if (key == key_) {
    maskLayers_.FromText(val.toString());
  } else {
    const int slot = maskLayerKeys_.indexOf(key);
    if (slot < 0) return;
    maskLayers_.ParseLayerStrokes(slot, val.toString());
  }
  emit MasksAddedOrRemoved(AnyAreaPainted());
}

bool InPreviewPaintControl::AnyAreaPainted() const {
  for (int slot = 0; slot < maskLayers_.layerCount; ++slot)
    if (maskLayers_.IsLayerActive(slot)) return true;
  return false;
}

void InPreviewPaintControl::SetFilterMode(int mediumCode) {
  currentFilterMode_ = mediumCode;
  for (auto it = effectGroups_.cbegin(); it != effectGroups_.cend(); ++it)
    it.value()->setVisible(it.key() == mediumCode);
}

void InPreviewPaintControl::DefaultsLoaded() {
  brushSize_ = float(kBrushSize.defaultValue);
  brushFeather_ = float(kBrushFeather.defaultValue);
  brushAmount_ = float(kBrushAmount.defaultValue);
  StoreBrushValues();
}

void InPreviewPaintControl::LastUsedLoaded() {
  ReadBrushValues();
  StoreBrushValues();
}

void InPreviewPaintControl::cursorLeftEvent(QEvent*) { cursorOutside_ = true; }

void InPreviewPaintControl::cursorEnterEvent(QEvent*) { cursorOutside_ = false; }

// With nothing painted the value stays with the area and nothing renders
// again; the painter adds the areas and their parameters.
void InPreviewPaintControl::EffectSliderChanged(int key, QVariant value) {
  effectValues_.insert(key, value);
}

// A new preset of the current medium's group refreshes the areas, which
// come with the mask painter.
void InPreviewPaintControl::EffectPresetChanged(int, QVariant) {}

void InPreviewPaintControl::AddStepToUndoStack() { emit AddUndoStep(); }

// Whichever group was clicked, all of them count as open.
void InPreviewPaintControl::UpdateDisclosureStates(bool) {
  for (PresetGroupbox* group : effectGroups_) group->Disclosure()->SetOpenFlag(true);
}

void InPreviewPaintControl::ReadBrushValues() {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  const auto read = [&settings](const BrushValue& brush) {
    // A value that is no number reads as 0, as every integer setting.
    return float(VariantToInt(settings.value(BrushSettingKey(brush.key), brush.defaultValue)));
  };
  brushSize_ = read(kBrushSize);
  brushFeather_ = read(kBrushFeather);
  brushAmount_ = read(kBrushAmount);
}

void InPreviewPaintControl::StoreBrushValues() const {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  settings.setValue(BrushSettingKey(kBrushSize.key), int(brushSize_));
  settings.setValue(BrushSettingKey(kBrushFeather.key), int(brushFeather_));
  settings.setValue(BrushSettingKey(kBrushAmount.key), int(brushAmount_));
}
