// Construction, the item, the brush settings and the surroundings of the
// mask painter.
#include "ui/masks/in_preview_paint_control.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/settings_keys.h"
#include "ui/masks/clock_time_line.h"
#include "ui/presets/disclosure_layout.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/services/clock.h"

namespace {

// The brush controls' keys; their values live in the settings store only.
struct BrushValue {
  int key;
  int defaultValue;
};
constexpr BrushValue kBrushSize{FourCC("PBsi"), 40};
constexpr BrushValue kBrushFeather{FourCC("PBfe"), 50};
constexpr BrushValue kBrushAmount{FourCC("PBfl"), 100};
constexpr int kBrushSizeMinimum = 4;
constexpr int kAreaColourCount = 6;

// A connect by name to a signal the object lacks fails at run time with a warning, so the meta
// object is asked first; the index also covers signals inherited from base classes.
bool HasUndoSignal(const QObject* object) {
  return object->metaObject()->indexOfSignal("AddUndoStep()") >= 0;
}

}  // namespace

// Forwards the item's part to the control. It may go with the preview
// scene before the control goes; it then tells the control so.
class InPreviewPaintControl::Item : public QGraphicsItem {
 public:
  explicit Item(InPreviewPaintControl* control) : control_(control) { setAcceptHoverEvents(true); }
  // Clearing the control's pointer is what makes its null checks on item work after the scene has
  // deleted the item.
  ~Item() override {
    if (control_ != nullptr) control_->item = nullptr;
  }

  void Release() { control_ = nullptr; }
  // prepareGeometryChange is protected in QGraphicsItem; this lets the control reach it.
  void AnnounceGeometryChange() { prepareGeometryChange(); }

  QRectF boundingRect() const override {
    return control_ != nullptr ? control_->ItemBoundingRect() : QRectF();
  }
  void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
    if (control_ != nullptr) control_->Paint(painter);
  }

 protected:
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override {
    if (control_ != nullptr) control_->HoverMove(event);
  }
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
    if (control_ != nullptr) control_->MousePress(event);
  }
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
    if (control_ != nullptr) control_->MouseMove(event);
  }
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
    if (control_ != nullptr) control_->MouseRelease(event);
  }

 private:
  InPreviewPaintControl* control_;
};

// Builds the panel in order of dependence: the item and the starting layer state first, then the
// effect boxes with their connections, then ResetToDefaultArea with the keys collected from them,
// and last the brush tools and the outer layout. The box map is a copy, so the caller's map keeps
// its entries, but the boxes themselves are reparented into this panel.
InPreviewPaintControl::InPreviewPaintControl(int key, const QVector<int>& areaKeys,
                                             FilterWindow* window,
                                             QMap<int, PresetGroupbox*>* boxes, QWidget* parent)
    : InPreviewParameterControl(key, parent),
      effectBoxes(boxes != nullptr ? *boxes : QMap<int, PresetGroupbox*>()),
      filterWindow(window),
      maskKey(key),
      currentFilterMode(Code::FiOP) {
  item = new Item(this);
  maskLayers.Reset();
  maskLayers.colors.assign(kAreaColourCount, QColor(Qt::red));
  for (QString& text : areaMaskTexts) text = QStringLiteral("0");
  for (OutlineStyle& style : areaStyles) style = OutlineStyle::Make();
  brushStyle = OutlineStyle::Make();

  SetMaskOverlayVisible(false);
  currentMaskDue = CurrentClock().ElapsedMs();
  hoverMasksDue = currentMaskDue;
  areaMaskKeys.assign(areaKeys.begin(), areaKeys.end());
  ApplyCursorMode(0);
  item->setAcceptHoverEvents(true);

  // Null boxes are dropped once here, because the loops below, SetFilterMode and the destructor
  // dereference each box without a test. erase returns the following iterator, so the loop
  // advances by itself only when it keeps an entry.
  for (auto it = effectBoxes.begin(); it != effectBoxes.end();)
    it = it.value() == nullptr ? effectBoxes.erase(it) : std::next(it);

  auto* maskEffectBox = new QGroupBox(tr("Mask Effect"), this);
  auto* maskEffectLayout = new QVBoxLayout(maskEffectBox);
  maskEffectLayout->setContentsMargins(8, 8, 4, 8);
  BuildMaskEffectBox();
  auto* areaRow = new QHBoxLayout;
  areaRow->setContentsMargins(0, 0, 0, 0);
  areaRow->addWidget(newAreaButton);
  areaRow->addWidget(deleteAreaButton);
  maskEffectLayout->addLayout(areaRow);

  // QMap order: ascending medium codes.
  for (PresetGroupbox* box : effectBoxes) {
    maskEffectLayout->addWidget(box);
    // The layout that holds the box's disclosure is its controls layout.
    if (auto* controlsLayout = qobject_cast<QLayout*>(box->Disclosure()->parent()))
      controlsLayout->setContentsMargins(0, 8, 0, 0);

    // Values go out to the box here and to each of its controls further down through the same
    // signal. Qt calls slots in the order of connection, so a box's ValueChanged runs
    // EffectSliderChanged before EffectPresetChanged.
    connect(this, &InPreviewPaintControl::SetEffectSlider, box, &PresetGroupbox::SetValueWithKey);
    connect(box, &PresetGroupbox::ValueChanged, this, &InPreviewPaintControl::EffectSliderChanged);
    connect(box, &PresetGroupbox::ValueChanged, this, &InPreviewPaintControl::EffectPresetChanged);
    connect(box, &PresetGroupbox::AddUndoStep, this, &InPreviewPaintControl::AddStepToUndoStack);
    connect(box, &PresetGroupbox::disclosureClicked, this,
            &InPreviewPaintControl::UpdateDisclosureStates);

    // Boxes may share keys; the search keeps each key once, in order of first appearance.
    if (std::find(effectKeys.begin(), effectKeys.end(), box->GroupKey()) == effectKeys.end())
      effectKeys.push_back(box->GroupKey());
    for (int effectKey : box->ParameterKeys())
      if (std::find(effectKeys.begin(), effectKeys.end(), effectKey) == effectKeys.end())
        effectKeys.push_back(effectKey);
    for (ParameterControl* control : box->Controls()) {
      connect(control, &ParameterControl::ValueChanged, this,
              &InPreviewPaintControl::EffectSliderChanged);
      connect(this, &InPreviewPaintControl::SetEffectSlider, control,
              &ParameterControl::SetValueWithKey);
      // Each control declares its own AddUndoStep, so it goes by name.
      if (HasUndoSignal(control))
        connect(control, SIGNAL(AddUndoStep()), this, SLOT(AddStepToUndoStack()));
    }
  }

  // Needs the complete key list, so it follows the loop over the boxes.
  ResetToDefaultArea(effectKeys);

  auto* maskToolBox = new QGroupBox(tr("Mask Tool"), this);
  DisclosureLayout* toolLayout = BuildMaskToolBox();
  maskToolBox->setLayout(toolLayout);
  toolLayout->setContentsMargins(8, 8, 4, 8);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(maskEffectBox);
  layout->addSpacing(10);
  layout->addWidget(maskToolBox);
  item->AnnounceGeometryChange();
  UpdateAreaButtons();
}

InPreviewPaintControl::~InPreviewPaintControl() {
  // The boxes' controls report edits as they lose the focus; none may
  // reach this control once it is half destroyed.
  hide();
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
  // The boxes are child widgets and are destroyed by the QWidget base, after this class's members
  // are gone. Cutting the connections here keeps a late signal from calling a slot on what
  // remains.
  for (PresetGroupbox* box : effectBoxes) {
    disconnect(box, nullptr, this, nullptr);
    for (ParameterControl* control : box->Controls()) disconnect(control, nullptr, this, nullptr);
  }
  if (item != nullptr) {
    // Without Release the item's destructor would write back into the control. The pointer is
    // already null when the scene deleted the item earlier; otherwise deleting the item also takes
    // it out of its scene.
    item->Release();
    delete item;
  }
}

// "New Area" and "Delete Area" share one width, from the wider label.
void InPreviewPaintControl::BuildMaskEffectBox() {
  newAreaButton = InPreviewButtonControl::Make(tr("New Area"), QString(), tr("Add a new masked area"));
  deleteAreaButton = InPreviewButtonControl::Make(tr("Delete Area"), QString(),
                                                  tr("Delete the currently selected masked area"));
  QFont font;
  font.setPointSizeF(12 * 0.75);
  const QFontMetrics metrics(font);
  const int widest = std::max(metrics.horizontalAdvance(newAreaButton->text()),
                              metrics.horizontalAdvance(deleteAreaButton->text()));
  // Equal minimum and maximum widths fix both buttons at one size: a widest label of 60 pixels
  // gives 90.
  const int width = int(1.5 * widest);
  for (InPreviewButtonControl* button : {newAreaButton, deleteAreaButton}) {
    button->setCheckable(false);
    button->setMinimumWidth(width);
    button->setMaximumWidth(width);
  }
  connect(newAreaButton, &QPushButton::clicked, this, &InPreviewPaintControl::NewLayerMask);
  connect(deleteAreaButton, &QPushButton::clicked, this, &InPreviewPaintControl::DeleteLayerMask);
}

// Builds the add and erase buttons and the brush sliders. Each button's state goes both ways:
// toggled reports a change to the control, and SetPaintMode or SetEraseMode sets the button from
// the control. toggled fires only on a real change, so the exchange ends.
DisclosureLayout* InPreviewPaintControl::BuildMaskToolBox() {
  auto* disclosure = new DisclosureLayout(FourCC("PBds"));
  auto* label = new QLabel(tr("Add/Erase:"));

  addButton = InPreviewButtonControl::Make(QString(), QStringLiteral(":/icons/add_to_mask.png"),
                                           tr("(b) Add to the mask"));
  addButton->setCheckable(true);
  // Checked before toggled is connected, so the starting state is not reported to
  // PaintButtonChanged.
  addButton->setChecked(true);
  addButton->setIconSize(QSize(16, 16));
  connect(addButton, &QPushButton::toggled, this, &InPreviewPaintControl::PaintButtonChanged);
  connect(addButton, &InPreviewButtonControl::mouseOnButton, this,
          &InPreviewPaintControl::ShowBrushInCenter);
  connect(this, &InPreviewPaintControl::SetPaintMode, addButton, &QPushButton::setChecked);

  eraseButton = InPreviewButtonControl::Make(
      QString(), QStringLiteral(":/icons/erase_from_mask.png"), tr("(e) Erase from the mask"));
  eraseButton->setCheckable(true);
  eraseButton->setChecked(false);
  eraseButton->setIconSize(QSize(16, 16));
  connect(eraseButton, &QPushButton::toggled, this, &InPreviewPaintControl::EraseButtonChanged);
  connect(eraseButton, &InPreviewButtonControl::mouseOnButton, this,
          &InPreviewPaintControl::ShowBrushInCenter);
  connect(this, &InPreviewPaintControl::SetEraseMode, eraseButton, &QPushButton::setChecked);

  // The rows below copy the brush fields by value, so the fields must be filled first.
  ReadBrushSettings();

  struct SliderRow {
    BrushSliderControl** slider;
    int key;
    const char* label;
    const char* tooltip;
    int minimum;
    void (InPreviewPaintControl::*changed)(int, QVariant);
    // A signal of this class, unlike the slot above it: emitting it pushes a value into the
    // slider.
    void (InPreviewPaintControl::*setter)(int, QVariant);
    float value;
    int fallback;
  };
  const SliderRow rows[] = {
      {&sizeSlider, kBrushSize.key, QT_TR_NOOP("Size"), QT_TR_NOOP("Radius of the mask tool"),
       kBrushSizeMinimum, &InPreviewPaintControl::DrawBrushSizeCenter,
       &InPreviewPaintControl::SetBrushSizeSlider, brushSize, kBrushSize.defaultValue},
      {&featherSlider, kBrushFeather.key, QT_TR_NOOP("Feather"),
       QT_TR_NOOP("Softness of the mask tool"), 0, &InPreviewPaintControl::BrushFeatherChanged,
       &InPreviewPaintControl::SetFeatherSizeSlider, brushFeather, kBrushFeather.defaultValue},
      {&amountSlider, kBrushAmount.key, QT_TR_NOOP("Amount"),
       QT_TR_NOOP("Strength of the mask tool"), 0, &InPreviewPaintControl::BrushFlowChanged,
       &InPreviewPaintControl::SetFlowSlider, brushAmount, kBrushAmount.defaultValue},
  };
  for (const SliderRow& row : rows) {
    auto* slider =
        new BrushSliderControl(row.key, tr(row.label), tr(row.tooltip), row.minimum, 100);
    *row.slider = slider;
    connect(slider, &ParameterControl::ValueChanged, this, row.changed);
    connect(this, row.setter, slider, &SliderControl::SetValueWithKey);
    // Connected after SetValueWithKey, so the slider has been handed the value by the time
    // StoreValueInRegistry runs.
    connect(this, row.setter, slider, &BrushSliderControl::StoreValueInRegistry);
    // The starting value takes the same route as later ones, which is why both connections come
    // first.
    emit(this->*row.setter)(row.key, int(row.value));
    // The brush keys have no entry in the parameter table, so setToDefault falls back on this: a
    // double-click on Size gives 40.
    slider->SetFallbackDefault(row.fallback);
    connect(slider, &BrushSliderControl::mouseOnSlider, this,
            &InPreviewPaintControl::ShowBrushInCenter);
  }
  // The brush is what the sliders hold: a stored size beyond 4..100 is
  // clamped there.
  brushSize = float(sizeSlider->Value());

  auto* header = new QHBoxLayout;
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(label);
  header->addWidget(addButton, 1);
  header->addWidget(eraseButton, 1);
  header->addStretch(2);
  disclosure->SetHeaderLayout(header);
  disclosure->AddWidget(sizeSlider, true);
  disclosure->AddWidget(featherSlider, false);
  disclosure->AddWidget(amountSlider, false);
  return disclosure;
}

QVector<int> InPreviewPaintControl::Keys() {
  QVector<int> keys{maskKey};
  for (int areaKey : areaMaskKeys) keys.append(areaKey);
  return keys;
}

// show acts on the panel widget; the item belongs to the preview scene and is only asked to
// repaint, after the flag has changed.
void InPreviewPaintControl::ShowInPreview() {
  shownInPreview = true;
  show();
  RepaintItem();
}

void InPreviewPaintControl::HideInPreview() {
  shownInPreview = false;
  hide();
  RepaintItem();
}

void InPreviewPaintControl::SetEffectGroups(const QList<PresetGroupbox*>& groups) {
  effectWidgets = groups;
  ShowCurrentAreaEffect();
}

QGraphicsItem* InPreviewPaintControl::GraphicsItem() const { return item; }

// Visibility is set on each call, even when the code has not changed; a code without a box hides
// them all.
void InPreviewPaintControl::SetFilterMode(int mediumCode) {
  const bool changed = mediumCode != currentFilterMode;
  currentFilterMode = mediumCode;
  for (auto it = effectBoxes.cbegin(); it != effectBoxes.cend(); ++it)
    it.value()->setVisible(it.key() == mediumCode);
  // The box now shown still holds what the window last pushed into it,
  // which may be the registry's default rather than the area's value.
  if (changed) ShowCurrentAreaEffect();
}

void InPreviewPaintControl::AddStepToUndoStack() { emit AddUndoStep(); }

QVector<int> InPreviewPaintControl::EffectKeys() const {
  return QVector<int>(effectKeys.begin(), effectKeys.end());
}

// A negative currentLayer reads slot 0. A slot past the end or without parameters gives an invalid
// QVariant, so callers must test the result.
QVariant InPreviewPaintControl::EffectValue(int key) const {
  const int slot = std::max(0, int(maskLayers.currentLayer));
  if (slot >= int(maskLayers.parameters.size()) || !maskLayers.parameters[size_t(slot)])
    return QVariant();
  return maskLayers.parameters[size_t(slot)]->values.value(key);
}

// ---- Brush settings ----------------------------------------------------------

void InPreviewPaintControl::ReadBrushSettings() {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  const auto read = [&settings](const BrushValue& brush) {
    // A value that is no number reads as 0, as every integer setting.
    return float(VariantToInt(
        settings.value(BrushSliderControl::SettingKey(brush.key), brush.defaultValue)));
  };
  // These are the stored numbers as they stand, before the sliders apply their limits; a missing
  // setting gives the brush's default.
  brushSize = read(kBrushSize);
  brushFeather = read(kBrushFeather);
  brushAmount = read(kBrushAmount);
}

// Refills the fields from the store and pushes them into the sliders; the size is read back last
// because its slider may have clamped it.
void InPreviewPaintControl::LastUsedLoaded() {
  ReadBrushSettings();
  emit SetBrushSizeSlider(kBrushSize.key, int(brushSize));
  emit SetFeatherSizeSlider(kBrushFeather.key, int(brushFeather));
  emit SetFlowSlider(kBrushAmount.key, int(brushAmount));
  brushSize = float(sizeSlider->Value());
}

// Goes through the setters rather than the fields, so the defaults also reach
// StoreValueInRegistry, and the feather and flow setters move the brush to the middle of the view.
void InPreviewPaintControl::DefaultsLoaded() {
  SetBrushSize(kBrushSize.defaultValue);
  SetFeatherSize(kBrushFeather.defaultValue);
  SetFlow(kBrushAmount.defaultValue);
}

// The signal runs its slots before emit returns, so the next line reads what the slider accepted:
// 2 comes back as 4, 150 as 100.
void InPreviewPaintControl::SetBrushSize(int value) {
  emit SetBrushSizeSlider(kBrushSize.key, value);
  brushSize = float(sizeSlider->Value());
  RenewBrushStroke();
  RepaintItem();
}

// Unlike a size change, this puts the brush in the middle of the view. Position and feather are
// set before the stroke and brush are renewed, so that both work from the new values.
void InPreviewPaintControl::SetFeatherSize(int value) {
  emit SetFeatherSizeSlider(kBrushFeather.key, value);
  brushInCentre = true;
  brushFeather = float(featherSlider->Value());
  brushPosition = ViewCentre();
  RenewBrushStroke();
  UpdateBrush();
  RepaintItem();
}

void InPreviewPaintControl::SetFlow(int value) {
  emit SetFlowSlider(kBrushAmount.key, value);
  brushInCentre = true;
  brushAmount = float(amountSlider->Value());
  RenewBrushStroke();
  UpdateBrush();
  RepaintItem();
}

// ---- Surroundings ------------------------------------------------------------

QGraphicsView* InPreviewPaintControl::FirstView() const {
  // The result is null while the item is gone, outside a scene or in a scene without a view, so
  // each caller needs a fallback.
  if (item == nullptr || item->scene() == nullptr) return nullptr;
  const QList<QGraphicsView*> views = item->scene()->views();
  return views.isEmpty() ? nullptr : views.first();
}

QRectF InPreviewPaintControl::SceneRect() const {
  return item != nullptr && item->scene() != nullptr ? item->scene()->sceneRect() : QRectF();
}

// The preview view scales by the scene's zoom and by nothing else.
double InPreviewPaintControl::Zoom() const {
  const QGraphicsView* view = FirstView();
  const double zoom = view != nullptr ? view->transform().m11() : 1.0;
  // The floor of 0.001 keeps the result above zero, so it can be a divisor; without a view the
  // zoom counts as 1.
  return std::max(0.001, zoom);
}

// No filter instance means no host; FilterRect then gives a default Rect and HostHasSelection
// false.
IHostAdapter* InPreviewPaintControl::Host() const {
  GeneralFilter* general = GeneralFilter::Instance();
  return general != nullptr ? general->GetHostAdapter() : nullptr;
}

Rect InPreviewPaintControl::FilterRect() const {
  IHostAdapter* host = Host();
  return host != nullptr ? host->GetFilterRect() : Rect();
}

bool InPreviewPaintControl::HostHasSelection() const {
  IHostAdapter* host = Host();
  return host != nullptr && host->HasSelection();
}

bool InPreviewPaintControl::ShowingOriginal() const {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  return application != nullptr && application->ShowingOriginal;
}

// Points at the filter's own map, not a copy: writes change the live parameters, and the pointer
// must not outlive the filter. Null without a filter.
QMap<int, QVariant>* InPreviewPaintControl::FilterParameters() const {
  GeneralFilter* general = GeneralFilter::Instance();
  return general != nullptr ? &general->CurrentParameters() : nullptr;
}

QPointF InPreviewPaintControl::ViewCentre() const {
  const QGraphicsView* view = FirstView();
  if (view == nullptr) return brushPosition;
  // Pixels count from 0, so a width of 801 has its middle at 400 and one of 800 at 399.
  const QPoint centre((view->width() - 1) / 2, (view->height() - 1) / 2);
  return view->mapToScene(centre);
}

void InPreviewPaintControl::RepaintItem() {
  if (item != nullptr) item->update();
}

// Qt requires this call before the bounding rectangle changes, or the scene's index goes stale and
// the old area may not be redrawn.
void InPreviewPaintControl::AnnounceGeometryChange() {
  if (item != nullptr) item->AnnounceGeometryChange();
}

void InPreviewPaintControl::SetVisible(bool visible) {
  if (item != nullptr) item->setVisible(visible);
}

// Uses the clock service that also supplies currentMaskDue, so delays and due times follow the
// same time.
void InPreviewPaintControl::DeferCall(int delayMs, void (InPreviewPaintControl::*slot)()) {
  CurrentClock().SingleShot(delayMs, this, [this, slot] { (this->*slot)(); });
}
