/*
 * Keeps one coverage mask per area and pass kind in step with the stroke text that describes it.
 * PrepareLayerMask gives an active area a zeroed image; PaintLayerMask then works on one tile in a
 * private image and copies the result back. Both decide for themselves whether the area is active,
 * from the leading stroke count or the host's selection. PaintLayerMask does not touch
 * layerMaskTexts, so its caller has to record the new text after painting.
 */
#include "render/pipeline/pipeline_data.h"

#include "masks/mask_text.h"
#include "masks/paint_strokes_into_mask.h"

namespace {

// Only area 0 can follow the host's selection, and a query that is not installed counts as no
// selection.
bool HostLayer(int layer) {
  if (layer != 0) return false;
  const HostSelectionQuery hasSelection = HostHasSelectionFunction.load(std::memory_order_acquire);
  return hasSelection && hasSelection();
}

template <typename T>
struct MaskDepth;
template <>
struct MaskDepth<unsigned char> {
  static constexpr unsigned char kFull = 255;
  static void Paint(const BrushMask& m, const Rect& frame, SingleChannelImage<unsigned char>& mask,
                    AbortTester& abort) {
    PaintStrokesIntoMask8(m.strokes, frame, mask, abort);
  }
};
template <>
struct MaskDepth<unsigned short> {
  // Full coverage is 32768 here, not the type's maximum of 65535.
  static constexpr unsigned short kFull = 32768;
  static void Paint(const BrushMask& m, const Rect& frame, SingleChannelImage<unsigned short>& mask,
                    AbortTester& abort) {
    PaintStrokesIntoMask16(m.strokes, frame, mask, abort);
  }
};

}  // namespace

QString StripFirstToken(const QString& text) {
  const int blank = text.indexOf(QLatin1Char(' '));
  return blank < 0 ? QString() : text.mid(blank + 1);
}

int MaskStrokeCount(const QString& text) {
  const int blank = text.indexOf(QLatin1Char(' '));
  return mask_text::ReadInt(blank < 0 ? text : text.left(blank));
}

template <typename T>
void DauberyPipelineData<T>::PrepareLayerMask(int layer, int pass, const QString& maskText,
                                               const Rect& rect, const RenderContext<T>& context) {
  const size_t index = size_t(LayerMaskIndex(layer, pass));
  // Area 0 without strokes still takes the host's selection.
  const bool active = MaskStrokeCount(maskText) > 0 || HostLayer(layer);
  if (!active) {
    layerMaskImages[index].reset();
    return;
  }
  const auto& image = layerMaskImages[index];
  // The same rect keeps pixels and recorded text together, which is what lets PaintLayerMask add
  // strokes later.
  if (image && image->GetRect() == rect) return;
  if (context.abortTester) context.abortTester->ThrowIfAborted();
  auto fresh = std::make_shared<SingleChannelImage<T>>(rect);
  fresh->Fill(T(0), rect);
  layerMaskImages[index] = std::move(fresh);
  // "0" matches the blank pixels: painting then finds no recorded strokes and starts from scratch.
  layerMaskTexts[index] = QStringLiteral("0");
}

template <typename T>
void DauberyPipelineData<T>::PaintLayerMask(int layer, int pass, const QString& maskText,
                                             const QString& recordedText, const Rect& tile,
                                             const RenderContext<T>& context) {
  const size_t index = size_t(LayerMaskIndex(layer, pass));
  const int newCount = MaskStrokeCount(maskText);
  const int recordedCount = MaskStrokeCount(recordedText);
  const bool hostLayer = HostLayer(layer);
  if (newCount < 1 && !hostLayer) return;
  const std::shared_ptr<SingleChannelImage<T>> image = layerMaskImages[index];
  if (!image) return;
  // The text does not describe the host's selection, so equal texts do not prove a host-backed
  // area current.
  if (recordedText == maskText && !hostLayer) return;

  const QString newStrokes = StripFirstToken(maskText);
  const QString recordedStrokes = StripFirstToken(recordedText);
  SingleChannelImage<T> tileMask(tile);
  BrushMask strokes;
  // Recorded "2 A B" and new "3 A B C" share the prefix "A B", so only "1 C" is painted, on top of
  // the cached coverage.
  if (newCount > recordedCount && !recordedStrokes.isEmpty() && newStrokes.startsWith(recordedStrokes)) {
    tileMask.CopyOverlapFrom(*image);
    // simplified() drops the blank left at the cut, so exactly one blank follows the count.
    const QString appended = QStringLiteral("%1 %2").arg(newCount - recordedCount)
                                 .arg(newStrokes.right(newStrokes.size() - recordedStrokes.size()).simplified());
    strokes.FromText(appended);
  } else {
    tileMask.Fill(T(0), tile);
    strokes.FromText(maskText);
    if (hostLayer) {
      // The zero fill above still shows wherever the host mask does not overlap the tile; with no
      // host mask the whole tile counts as selected.
      if (context.hostMask) tileMask.CopyOverlapFrom(*context.hostMask);
      else tileMask.Fill(MaskDepth<T>::kFull, tile);
    }
  }
  DummyAbortTester never;
  // The cached image changes only after painting has returned.
  MaskDepth<T>::Paint(strokes, context.renderRect, tileMask, context.abortTester ? *context.abortTester : never);
  image->CopyOverlapFrom(tileMask);
}

template class DauberyPipelineData<unsigned char>;
template class DauberyPipelineData<unsigned short>;
