// The areas' effect values between the mask-effect boxes, the areas and
// the filter, and the mask texts that arrive from presets and undo.
#include <QStringList>
#include <algorithm>

#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/disclosure_layout.h"
#include "ui/presets/preset_groupbox.h"

// Moves effect values between the boxes, the areas and the filter's parameter map, and takes in
// mask texts set from outside. EffectSliderChanged carries an edit into the area and the map,
// while ShowCurrentAreaEffect goes the other way and pushes the area's values to the box and the
// map. SetValueWithKey parses a text into maskLayers, refreshes the display and normally ends in
// SelectLayer. Each area keeps its own values but the map has one entry per key, so a change of
// area must be followed by ShowCurrentAreaEffect.
void InPreviewPaintControl::EffectSliderChanged(int key, QVariant value) {
  const int slot = std::max<int>(0, maskLayers.currentLayer);
  if (size_t(slot) >= maskLayers.parameters.size()) return;
  maskLayers.parameters[size_t(slot)]->values.insert(key, value);
  QMap<int, QVariant>* parameters = FilterParameters();
  if (parameters != nullptr) parameters->insert(key, value);

  const int current = CurrentSlot();
  const bool empty = current >= 0 && !AreaPainted(current) && !(current == 0 && HostHasSelection());
  if (empty) {
    // Nothing to act on: no render, only the hint and the modified mark.
    ShowNoMaskHover();
    if (parameters != nullptr) {
      if (size_t(slot) < areaMaskKeys.size())
        parameters->insert(areaMaskKeys[size_t(slot)], AreaText(slot));
      parameters->insert(maskKey, maskLayers.ToText());
      parameters->insert(Code::SEmo, true);
    }
    return;
  }
  EmitMaskParameters(false);
}

void InPreviewPaintControl::ShowCurrentAreaEffect() {
  bool enabled = HostHasSelection();
  for (int i = 0; i < maskLayers.layerCount && !enabled; ++i) enabled = AreaPainted(i);
  EnableEffectWidgets(enabled);

  PresetGroupbox* box = effectBoxes.value(currentFilterMode);
  if (maskLayers.layerCount <= 0 || box == nullptr) return;
  const int slot = std::max<int>(0, maskLayers.currentLayer);
  // A copy, so the loop reads a steady set even if a receiver of SetEffectSlider changes the
  // area's values.
  const QMap<int, QVariant> values = maskLayers.parameters[size_t(slot)]->values;
  QMap<int, QVariant>* parameters = FilterParameters();
  for (int key : box->ParameterKeys()) {
    const int v = VariantToInt(values.value(key));
    emit SetEffectSlider(key, v);
    if (parameters != nullptr) parameters->insert(key, v);
  }
  // The preset follows the single controls; an area that stores none gets 0.0.
  const int groupKey = box->GroupKey();
  const QVariant preset = values.contains(groupKey) ? values.value(groupKey) : QVariant(0.0);
  emit SetEffectSlider(groupKey, preset);
  if (parameters != nullptr) parameters->insert(groupKey, preset);
}

void InPreviewPaintControl::EnableEffectWidgets(bool enabled) {
  for (PresetGroupbox* widget : effectWidgets) widget->setEnabled(enabled);
  emit MasksAddedOrRemoved(enabled);
}

void InPreviewPaintControl::ResetToDefaultArea(const std::vector<int>& keys) {
  QMap<int, QVariant> values;
  for (int key : keys)
    if (!values.contains(key)) values.insert(key, QStringLiteral("0"));
  // The old areas go first, then one unpainted area with "0" for each key is added and made
  // current. Callers use this so that a current area exists again.
  maskLayers.Reset();
  maskLayers.AddLayer(values);
  maskLayers.currentLayer = 0;
}

void InPreviewPaintControl::UpdateAreaButtons() {
  // Counts areas in use, not areas present: with two painted and one empty the count is 2, so the
  // New button stays enabled and NewLayerMask reuses the empty one. Delete depends on strokes
  // alone, since a host selection is not removed here.
  int inUse = 0;
  bool anyPainted = false;
  for (int i = 0; i < maskLayers.layerCount; ++i) {
    if (AreaInUse(i)) ++inUse;
    anyPainted = anyPainted || AreaPainted(i);
  }
  if (deleteAreaButton != nullptr) deleteAreaButton->setEnabled(anyPainted);
  if (newAreaButton != nullptr) newAreaButton->setEnabled(inUse < MaskLayerSet::kSlotCount);
}

void InPreviewPaintControl::RefreshAreas() {
  UpdateAreaButtons();
  RepaintItem();
}

// Whichever box was clicked, all of them count as open.
void InPreviewPaintControl::UpdateDisclosureStates(bool) {
  for (PresetGroupbox* box : effectBoxes) box->Disclosure()->SetOpenFlag(true);
}

// The window pushes PBco before the area keys, so the area texts have the
// last word on the count.
void InPreviewPaintControl::SetValueWithKey(int key, QVariant val) {
  bool matched = false;
  if (key == maskKey) {
    matched = true;
    maskLayers.FromText(val.toString());
    maskLayers.RestrictToKeys(effectKeys);
    // A text that yields no area still leaves one to paint on.
    if (maskLayers.layerCount == 0) ResetToDefaultArea(effectKeys);
    RebuildBufferAndBrush(false);
    ShowCurrentAreaEffect();
    UpdateAreaButtons();
    hoverMaskValid = false;
    UpdateCurrentMask();
    UpdateHoverMask(false);
    RefreshAreas();
    RepaintItem();
  } else {
    for (size_t i = 0; i < areaMaskKeys.size() && i < size_t(MaskLayerSet::kSlotCount); ++i) {
      if (key == areaMaskKeys[i]) {
        matched = true;
        // Only this area's strokes come from the text; its effect values arrive with the PBco
        // text.
        maskLayers.ParseLayerStrokes(int(i), val.toString());
        hoverMaskValid = false;
        UpdateAreaButtons();
        UpdateCurrentMask();
        UpdateHoverMask(false);
        RefreshAreas();
      }
      RepaintItem();
    }
  }
  if (!matched) return;
  if (maskLayers.layerCount == 0 && !HostHasSelection()) return;
  // No current area is set yet. The last one is taken if any area after the first is painted,
  // otherwise area 0: with two areas and strokes in the second, index 1 becomes current.
  if (maskLayers.currentLayer == -1) {
    maskLayers.currentLayer = 0;
    bool laterPainted = false;
    for (int i = 1; i < maskLayers.layerCount; ++i) laterPainted = laterPainted || AreaPainted(i);
    if (maskLayers.layerCount >= 2 && laterPainted)
      maskLayers.currentLayer = maskLayers.layerCount - 1;
  }
  SelectLayer(maskLayers.currentLayer);
}
