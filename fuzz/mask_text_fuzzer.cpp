// Feeds arbitrary text to the mask readers (and the colour reader, which
// shares their habits), then checks that what was read writes and reads
// back to the same text and rasterises without trouble.
// Run with QT_QPA_PLATFORM=offscreen.
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "color/kw_color.h"
#include "masks/mask_layer_set.h"
#include "masks/paint_strokes_into_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));

  MaskLayerSet set;
  set.FromText(text);
  for (int slot = 0; slot < MaskLayerSet::kSlotCount; ++slot) set.ParseLayerStrokes(slot, text);
  if (set.layerCount < 0 || set.layerCount > MaskLayerSet::kSlotCount) std::abort();

  // One reading normalises (a current area of -1 is written as such and
  // read as 0); from then on the text is a fixed point.
  MaskLayerSet once;
  once.FromText(set.ToText());
  const QString setText = once.ToText();
  MaskLayerSet setAgain;
  setAgain.FromText(setText);
  if (setAgain.ToText() != setText) std::abort();

  const QString strokeText = set.masks[0]->ToText();
  MaskLayerSet strokesAgain;
  strokesAgain.ParseLayerStrokes(0, strokeText);
  if (strokesAgain.masks[0]->ToText() != strokeText) std::abort();

  SingleChannelImage<unsigned char> tile(Rect(16, 8, 48, 40));
  tile.Fill(0, tile.GetRect());
  DummyAbortTester never;
  PaintStrokesIntoMask8(set.masks[0]->strokes, Rect(0, 0, 64, 48), tile, never);

  KWColor color;
  color.FromText(text);
  KWColor colorAgain;
  colorAgain.FromText(color.ToText());
  if (colorAgain != color) std::abort();
  return 0;
}
