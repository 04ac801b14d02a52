// The mask areas of one setting: up to three slots, each with its strokes
// (BrushMask) and its effect parameters (LayerParameters).
//
// They travel as parameter texts: `PBco` holds the area set (count, current
// area, each area's parameters) and `PBm1` to `PBm3` the strokes of slots 0
// to 2. Readers call FromText with `PBco` first, then ParseLayerStrokes for
// the three slots, so the stroke texts have the last word on the count.
//
// Copies share the BrushMask and LayerParameters objects; Reset gives the
// set new ones. The texts are outside input: readers never touch a slot
// beyond the third, bound their loops by the tokens present, and a declared
// count above 3 is read as 3. The render stages use this folder too, so it
// must depend on no widgets and on nothing of the filter but its codes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <QColor>
#include <QMap>
#include <QString>
#include <QVariant>

#include "masks/brush_mask.h"
#include "masks/layer_parameters.h"

// Whether the host image has a selection (which makes slot 0 an area without
// strokes). Installed by whoever owns the host adapter; unset means none.
using HostSelectionQuery = bool (*)();
extern std::atomic<HostSelectionQuery> HostHasSelectionFunction;

class MaskLayerSet {
 public:
  static constexpr int kSlotCount = 3;

  int32_t currentLayer = -1;  // -1 when there is none
  int32_t layerCount = 0;     // areas are slots 0 .. layerCount - 1
  std::vector<std::shared_ptr<BrushMask>> masks;
  std::vector<std::shared_ptr<LayerParameters>> parameters;
  std::vector<QColor> colors;  // overlay colours, index modulo size; set by the owner

  MaskLayerSet() { Reset(); }

  // Three new empty slots, no areas; `colors` stays.
  void Reset();
  // Makes slot `layerCount` a new current area with the map's parameters and
  // returns its index; -1 and no change when all three slots are areas.
  int AddLayer(const QMap<int, QVariant>& values);
  // Removes one area; the later ones move down.
  void RemoveLayer(int index);

  QString ToText() const;
  void FromText(const QString& text);
  // Reads a stroke text into slot `slot` (0..2; others are ignored): "-1"
  // ends the areas at this slot, anything else makes it an area.
  void ParseLayerStrokes(int slot, const QString& text);

  // Each area's values become exactly `keys`, missing ones the string "0".
  void RestrictToKeys(const std::vector<int32_t>& keys);

  bool IsLayerActive(int slot) const;
  LayerParameters GetLayerParameters(int slot) const;
};
