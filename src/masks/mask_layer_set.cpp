/*
 * Keeps parallel slots of strokes and parameters, of which the first layerCount are areas. Adding,
 * removing and reading areas adjust layerCount and currentLayer together, so that the current area
 * stays within the count. ToText and FromText carry only the parameters; strokes come in slot by
 * slot through ParseLayerStrokes, which can still change the count.
 */
#include "masks/mask_layer_set.h"

#include <algorithm>
#include <exception>

#include <QStringList>

#include "masks/mask_text.h"

std::atomic<HostSelectionQuery> HostHasSelectionFunction{nullptr};

void MaskLayerSet::Reset() {
  masks.clear();
  parameters.clear();
  for (int i = 0; i < kSlotCount; ++i) {
    masks.push_back(std::make_shared<BrushMask>());
    parameters.push_back(std::make_shared<LayerParameters>());
  }
  currentLayer = -1;
  layerCount = 0;
}

int MaskLayerSet::AddLayer(const QMap<int, QVariant>& values) {
  if (layerCount < 0 || layerCount >= kSlotCount) return -1;
  const int slot = layerCount;
  // Puts in a new record and leaves the old one unedited, so a copy of the set that shares the old
  // one keeps its values.
  parameters[size_t(slot)] = std::make_shared<LayerParameters>(values);
  masks[size_t(slot)]->strokes.clear();
  masks[size_t(slot)]->absent = false;
  currentLayer = slot;
  ++layerCount;
  return slot;
}

void MaskLayerSet::RemoveLayer(int index) {
  if (index < 0 || index > layerCount - 1 || layerCount > kSlotCount) return;
  // Removing slot 0 of three moves 1 to 0 and 2 to 1, in ascending order so that each slot is read
  // before it is overwritten; slot 2 is then emptied.
  for (int i = index; i < layerCount - 1; ++i) {
    masks[size_t(i)]->strokes = masks[size_t(i) + 1]->strokes;
    masks[size_t(i)]->absent = masks[size_t(i) + 1]->absent;
    parameters[size_t(i)] = parameters[size_t(i) + 1];
  }
  BrushMask& last = *masks[size_t(layerCount) - 1];
  last.strokes.clear();
  last.absent = true;
  // The slot below holds the same record now; the vacated one gets its own.
  if (index < layerCount - 1 && parameters[size_t(layerCount) - 1])
    parameters[size_t(layerCount) - 1] =
        std::make_shared<LayerParameters>(*parameters[size_t(layerCount) - 1]);
  // With areas 0 to 2 and 2 current, 1 becomes current; removing the only area gives -1.
  currentLayer = std::min(layerCount - 2, currentLayer);
  --layerCount;
}

QString MaskLayerSet::ToText() const {
  const int count = std::min<int>(layerCount, int(parameters.size()));
  if (count <= 0) return QStringLiteral("0");
  QStringList parts;
  parts << QString::number(count) << QString::number(currentLayer);
  for (int i = 0; i < count; ++i) parts << parameters[size_t(i)]->ToText();
  return parts.join(QLatin1Char(' '));
}

void MaskLayerSet::FromText(const QString& text) {
  using mask_text::ReadInt;
  if (masks.size() != size_t(kSlotCount) || parameters.size() != size_t(kSlotCount)) Reset();
  try {
    mask_text::TextTokens tokens(text);
    const int declared = ReadInt(tokens.Take());
    if (declared < 1) {
      Reset();
      return;
    }
    const int count = std::min(declared, int(kSlotCount));
    const int current = ReadInt(tokens.Take());
    // A text starting "5 9" is read as three areas with slot 2 current.
    currentLayer = current < 0 ? 0 : std::min(current, count - 1);

    QMap<int, QVariant> values;
    int slot = 0;
    for (; slot < count && tokens.Remaining() > 0; ++slot) {
      values.clear();
      const int entries = ReadInt(tokens.Take());
      // An entry is at least its key, its token count and one value token.
      for (int e = 0; e < entries && tokens.Remaining() >= 3; ++e) {
        const int key = ReadInt(tokens.Take());
        const int valueTokens = ReadInt(tokens.Take());
        QString value = tokens.Take();
        // The first value token is already taken, so the loop starts at 1. An entry "7 2 0.5 1"
        // gives key 7 the value "0.5 1".
        for (int t = 1; t < valueTokens && tokens.Remaining() > 0; ++t)
          value += QLatin1Char(' ') + tokens.Take();
        values.insert(key, QVariant(value));
      }
      parameters[size_t(slot)] = std::make_shared<LayerParameters>(values);
    }
    // Slots the text did not fill take the last area's values.
    for (; slot < kSlotCount; ++slot) parameters[size_t(slot)] = std::make_shared<LayerParameters>(values);
    layerCount = count;
  } catch (const std::exception&) {
    // A throw may come after some slots were replaced, so the set goes back to empty and not to a
    // mixture.
    Reset();
  }
}

void MaskLayerSet::ParseLayerStrokes(int slot, const QString& text) {
  if (slot < 0 || slot >= kSlotCount) return;
  if (masks.size() != size_t(kSlotCount) || parameters.size() != size_t(kSlotCount)) Reset();
  BrushMask& mask = *masks[size_t(slot)];
  mask.FromText(text);
  // With a count of 3, "-1" at slot 1 cuts it to 1; strokes for slot 2 would then raise it to 3.
  // Reading slots in ascending order therefore lets the later ones decide.
  layerCount = mask.absent ? std::min(layerCount, slot) : std::max(layerCount, slot + 1);
  currentLayer = std::min(layerCount - 1, currentLayer);
}

// Edits the shared records in place, so copies of the set see the reduced values too. Each
// record's own `keys` list is unchanged.
void MaskLayerSet::RestrictToKeys(const std::vector<int32_t>& keys) {
  const int count = std::min<int>(layerCount, int(parameters.size()));
  for (int i = 0; i < count; ++i) {
    LayerParameters& p = *parameters[size_t(i)];
    QMap<int, QVariant> kept;
    for (int32_t key : keys) kept.insert(key, p.values.value(key, QVariant(QStringLiteral("0"))));
    p.values = kept;
  }
}

// Strokes alone make a slot active, whatever layerCount says. Slot 0 without strokes falls back on
// the host selection, and counts as inactive while no query is installed.
bool MaskLayerSet::IsLayerActive(int slot) const {
  if (slot < 0 || size_t(slot) >= masks.size()) return false;
  if (!masks[size_t(slot)]->strokes.empty()) return true;
  if (slot != 0) return false;
  const HostSelectionQuery hasSelection = HostHasSelectionFunction.load(std::memory_order_acquire);
  return hasSelection && hasSelection();
}

// Returns a copy, so changing it does not touch the set. A bad slot yields the standard keys at
// 0.0.
LayerParameters MaskLayerSet::GetLayerParameters(int slot) const {
  if (slot < 0 || size_t(slot) >= parameters.size() || !parameters[size_t(slot)]) return LayerParameters();
  return *parameters[size_t(slot)];
}
