// The masked areas: new, delete, select, the emitted mask texts, the
// markers and the two highlight time lines. A count of 0 means no area
// wherever a current area is asked for, whatever the index holds.
#include <QGraphicsItem>
#include <algorithm>
#include <cmath>

#include "host/host_adapter.h"
#include "params/four_char_code.h"
#include "ui/masks/clock_time_line.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/preset_groupbox.h"

namespace {

// Creates, removes and selects the painted areas, announces their texts as parameters and works
// out where their markers sit. The commands change maskLayers first and then refresh the buttons,
// the mask image and the item from it. SelectLayer does the most: it stores the index, starts the
// highlight, shows the hint for an empty area and loads the area's effect values into the box.
// Values leave here in two ways, as ValueChanged signals from EmitMaskParameters or as direct
// inserts into the filter's map, which emit nothing themselves.
constexpr int kMaskHoverMs = 2000;
constexpr int kHintMs = 5000;
constexpr double kMarkersMinimumViewPixels = 150;

// The centre pixel of a span, as the host's bounds give it.
int SpanCentre(int low, int high) {
  const int width = high - low;
  // The high edge is exclusive: 10 to 20 gives 10 + floor(4.5) = 14. An empty or inverted span
  // uses plain half its width, so 10 to 10 stays at 10.
  return low + int(std::floor(width > 0 ? (width - 1) / 2.0 : width / 2.0));
}

}  // namespace

int InPreviewPaintControl::CurrentSlot() const {
  const int count = std::min<int>(maskLayers.layerCount, MaskLayerSet::kSlotCount);
  // Has to come before the clamp: without areas the upper bound would be -1, below the lower one,
  // which std::clamp does not allow.
  if (count <= 0) return -1;
  return std::clamp<int>(maskLayers.currentLayer, 0, count - 1);
}

// The slot is checked against the mask vector, not against layerCount, so callers that mean
// existing areas must bound the index themselves. A null mask counts as unpainted.
bool InPreviewPaintControl::AreaPainted(int slot) const {
  return slot >= 0 && size_t(slot) < maskLayers.masks.size() && maskLayers.masks[size_t(slot)] &&
         !maskLayers.masks[size_t(slot)]->strokes.empty();
}

// The host's selection stands in for strokes in area 0 alone; the other areas need strokes of
// their own.
bool InPreviewPaintControl::AreaInUse(int slot) const {
  return AreaPainted(slot) || (slot == 0 && HostHasSelection());
}

QString InPreviewPaintControl::AreaText(int slot) const {
  if (slot < 0 || size_t(slot) >= maskLayers.masks.size() || !maskLayers.masks[size_t(slot)])
    return QStringLiteral("-1");
  return maskLayers.masks[size_t(slot)]->ToText();
}

QColor InPreviewPaintControl::AreaColor(int slot) const {
  if (maskLayers.colors.empty()) return QColor(Qt::red);
  // Colours repeat when there are more slots than colours, and a negative slot takes the first:
  // with three colours, slot 4 gets colour 1.
  return maskLayers.colors[size_t(std::max(0, slot)) % maskLayers.colors.size()];
}

std::shared_ptr<BrushMask> InPreviewPaintControl::CurrentBrushMask() const {
  const int slot = CurrentSlot();
  return slot < 0 ? nullptr : maskLayers.masks[size_t(slot)];
}

void InPreviewPaintControl::EmitMaskParameters(bool withUndo) {
  emit ValueChanged(maskKey, maskLayers.ToText());
  // Every area key is sent, including those past layerCount. With two areas and three keys the
  // third gets "-1", so a deleted area's strokes do not linger in its parameter.
  for (size_t i = 0; i < areaMaskKeys.size(); ++i) {
    emit ValueChanged(areaMaskKeys[i], int(i) < maskLayers.layerCount ? AreaText(int(i))
                                                                       : QStringLiteral("-1"));
  }
  if (withUndo) emit AddUndoStep();
}

void InPreviewPaintControl::NewLayerMask() {
  const int count = maskLayers.layerCount;
  // Without an area there is nothing to copy: every effect key at "0".
  QMap<int, QVariant> values;
  const int current = CurrentSlot();
  if (current >= 0) {
    // A new area starts with the current area's effect values.
    values = maskLayers.parameters[size_t(current)]->values;
  } else {
    for (int key : effectKeys) values.insert(key, QStringLiteral("0"));
  }

  int chosen = -1;
  // An existing area without strokes is reused before another is added. Area 0 is passed over
  // while the host has a selection, because it is then in use even without strokes.
  for (int i = HostHasSelection() ? 1 : 0; i < count; ++i) {
    if (!AreaPainted(i)) {
      chosen = i;
      break;
    }
  }
  if (chosen >= 0) {
    maskLayers.currentLayer = chosen;
  } else if (count <= 2) {
    // Reached with at most two areas, so the set grows to three at most, as many as areaBuffers
    // and areaMaskTexts hold.
    chosen = maskLayers.AddLayer(values);
  }
  if (chosen < 0) chosen = CurrentSlot();

  // Written before AddUndoStep is emitted, so a directly connected receiver already finds the new
  // area in the map.
  if (QMap<int, QVariant>* parameters = FilterParameters()) {
    parameters->insert(maskKey, maskLayers.ToText());
    if (chosen >= 0 && size_t(chosen) < areaMaskKeys.size())
      parameters->insert(areaMaskKeys[size_t(chosen)], AreaText(chosen));
  }
  emit AddUndoStep();
  RefreshAreas();
  UpdateCurrentMask();
  for (PresetGroupbox* widget : effectWidgets) widget->setEnabled(true);
  emit MasksAddedOrRemoved(true);
  CancelNoMaskHover();
}

void InPreviewPaintControl::DeleteLayerMask() {
  const int count = maskLayers.layerCount;
  if (count <= 0) return;
  // A sole area is emptied rather than removed, so it stays available with its effect values.
  if (count < 2) {
    maskLayers.currentLayer = 0;
    maskLayers.masks[0]->strokes.clear();
    RefreshAreas();
    UpdateCurrentMask();
  } else {
    if (maskLayers.currentLayer >= 0 && maskLayers.currentLayer < count)
      maskLayers.RemoveLayer(maskLayers.currentLayer);
    SelectLayer(maskLayers.currentLayer);
    RefreshAreas();
    UpdateCurrentMask();
    UpdateHoverMask(false);
    RebuildBufferAndBrush(true);
  }
  EmitMaskParameters(true);

  // The host's selection counts as content, so the effect boxes can stay enabled after the last
  // stroke is gone.
  bool remain = HostHasSelection();
  for (int i = 0; i < maskLayers.layerCount && !remain; ++i) remain = AreaPainted(i);
  EnableEffectWidgets(remain);
}

void InPreviewPaintControl::SelectLayer(int layerNumber) {
  maskLayers.currentLayer = layerNumber;
  UpdateCurrentMask();
  ShowMaskHover(layerNumber);
  const int slot = CurrentSlot();
  // An area with nothing to act on brings up the hint as soon as it is selected.
  if (slot >= 0 && !AreaPainted(slot) && !(slot == 0 && HostHasSelection())) ShowNoMaskHover();
  if (QMap<int, QVariant>* parameters = FilterParameters())
    parameters->insert(maskKey, maskLayers.ToText());
  if (PresetGroupbox* box = effectBoxes.value(currentFilterMode)) box->VerifyPreset();
  ShowCurrentAreaEffect();
  UpdateBrush();
  RefreshAreas();
  RepaintItem();
}

// The box's ValueChanged reached EffectSliderChanged first, so the area
// already holds the new preset.
void InPreviewPaintControl::EffectPresetChanged(int keyChanged, QVariant) {
  PresetGroupbox* box = effectBoxes.value(currentFilterMode);
  if (box != nullptr && keyChanged == box->GroupKey()) RefreshAreas();
}

void InPreviewPaintControl::ShowMaskHover(int) {
  // The time line is replaced, not restarted. Deleting the old one also drops its connections;
  // otherwise StartTimeLine would start every earlier time line again.
  delete maskHoverTimeLine;
  maskHoverTimeLine = new ClockTimeLine(kMaskHoverMs, 0, kMaskHoverMs, this);
  connect(maskHoverTimeLine, &ClockTimeLine::frameChanged, this,
          &InPreviewPaintControl::SetAnimationFrame);
  connect(this, &InPreviewPaintControl::StartTimeLine, maskHoverTimeLine, &ClockTimeLine::start);
  emit StartTimeLine();
}

void InPreviewPaintControl::ShowNoMaskHover() {
  delete hintTimeLine;
  hintTimeLine = new ClockTimeLine(kHintMs, 0, 100, this);
  connect(hintTimeLine, &ClockTimeLine::frameChanged, this,
          &InPreviewPaintControl::SetAnimationFrame2);
  connect(this, &InPreviewPaintControl::StartTimeLine2, hintTimeLine, &ClockTimeLine::start);
  emit StartTimeLine2();
}

void InPreviewPaintControl::ShowMask0Hover() { ShowMaskHover(0); }

void InPreviewPaintControl::CancelNoMaskHover() {
  if (hintTimeLine != nullptr) hintTimeLine->stop();
  // Stopping alone would freeze the phase at its last frame, say 0.4, and the hint would stay on
  // view. 1.0 lies beyond the limit.
  hintPhase = 1.0;
}

void InPreviewPaintControl::SetAnimationFrame(int) { RepaintItem(); }

// Single precision, as the hint's limit of 0.99 is taken: frame 99 gives
// 0.98999995 and still shows.
void InPreviewPaintControl::SetAnimationFrame2(int frameNumber) {
  hintPhase = double(float(frameNumber) * 0.01f);
  RepaintItem();
}

bool InPreviewPaintControl::MarkersFit() const {
  const QRectF scene = SceneRect();
  const double zoom = Zoom();
  // The products are cut to whole pixels before comparing, so 150.9 counts as 150 and fails, while
  // 151 passes.
  return int(scene.width() * zoom) > kMarkersMinimumViewPixels &&
         int(scene.height() * zoom) > kMarkersMinimumViewPixels;
}

QPointF InPreviewPaintControl::AreaMarkerPosition(int area, float zoom) const {
  if (area < 0 || area >= MaskLayerSet::kSlotCount) return QPointF(0, 0);
  const float s = zoom > 1 ? 1.0f : 1.0f / zoom;
  const BrushMask& mask = *maskLayers.masks[size_t(area)];
  for (const MaskBrushStrokePtr& stroke : mask.strokes) {
    // The first point of the first usable stroke anchors the marker, so strokes added later do not
    // move it.
    if (!stroke || stroke->points.empty()) continue;
    const QPointF first = stroke->points.front();
    const float w = float(areaBuffers[area].fullRect.width());
    const float h = float(areaBuffers[area].fullRect.height());
    // Point coordinates scale with the buffer's size. A width of 400 at zoom 0.5 gives s = 2, so x
    // = 0.25 lands at 200; above zoom 1, s stays 1.
    return QPointF(std::trunc(w * s * float(first.x())), std::trunc(h * s * float(first.y())));
  }
  if (HostHasSelection()) {
    if (IHostAdapter* host = Host()) {
      const Rect bounds = host->GetMaskBounds();
      return QPointF(SpanCentre(bounds.left, bounds.right), SpanCentre(bounds.top, bounds.bottom));
    }
  }
  return QPointF(0, 0);
}
