/*
 * Copies a mask tile into the alpha of a premultiplied 32-bit image, replays the strokes over it,
 * and copies the alpha back. One template serves both depths: the ToAlpha and FromAlpha overloads
 * carry the difference, and the two exported functions only pick the sample type. The mask is
 * written in the last loop alone, so an abort or a failed allocation before that loop leaves it
 * unchanged.
 */
#include "masks/paint_strokes_into_mask.h"

#include <algorithm>
#include <new>

namespace {

unsigned ToAlpha(unsigned char v) { return v; }
// trunc(255 * v / 32768), with values beyond the scale taken as full.
unsigned ToAlpha(unsigned short v) { return (255u * std::min<unsigned>(v, 32768u)) >> 15; }

void FromAlpha(unsigned a, unsigned char& v) { v = static_cast<unsigned char>(a); }
// Halves round up, so 255 gives exactly 32768.
void FromAlpha(unsigned a, unsigned short& v) { v = static_cast<unsigned short>((a * 32768u + 128u) / 255u); }

template <typename T>
void PaintStrokesIntoMask(const std::vector<MaskBrushStrokePtr>& strokes, const Rect& document,
                          SingleChannelImage<T>& mask, AbortTester& abort) {
  const Rect& tile = mask.GetRect();
  const int w = tile.Width();
  const int h = tile.Height();
  // An empty tile must leave here: a QImage without pixels is null and would be reported below as
  // lack of memory.
  if (w <= 0 || h <= 0) return;

  OverlayBuffer buffer;
  buffer.image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  // QImage signals a failed allocation by being null, not by throwing.
  if (buffer.image.isNull()) throw std::bad_alloc();
  buffer.visibleRect = QRect(tile.left, tile.top, w, h);
  buffer.offset = buffer.visibleRect.topLeft();
  buffer.size = QSize(w, h);
  buffer.fullRect = QRect(0, 0, document.Width(), document.Height());

  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(buffer.image.scanLine(y));
    const T* m = mask.PixelAddress(tile.left, tile.top + y);
    for (int x = 0; x < w; ++x, m += mask.pixelStride) {
      const unsigned a = ToAlpha(*m);
      // All four channels get the same value because white at alpha a is (a, a, a, a) when
      // premultiplied; 255 in the colours would break the format.
      row[x] = qRgba(int(a), int(a), int(a), int(a));
    }
  }

  const std::vector<MaskBrushStrokePtr> copy = strokes;
  MaskBrushStroke::BrushCache cache;
  for (const MaskBrushStrokePtr& stroke : copy) {
    // Strokes replay in list order, each over the result of those before it. The brush cache lives
    // for this call only, so tiles painted at once do not share it.
    if (stroke) stroke->Replay(buffer, Qt::white, &abort, cache);
  }

  for (int y = 0; y < h; ++y) {
    abort.ThrowIfAborted();
    const QRgb* row = reinterpret_cast<const QRgb*>(buffer.image.constScanLine(y));
    T* m = mask.PixelAddress(tile.left, tile.top + y);
    // Every pixel is rewritten, so a 16-bit value is requantised even where no stroke passed:
    // 20000 becomes alpha 155 and returns as 19918.
    for (int x = 0; x < w; ++x, m += mask.pixelStride) FromAlpha(unsigned(qAlpha(row[x])), *m);
  }
}

}  // namespace

void PaintStrokesIntoMask8(const std::vector<MaskBrushStrokePtr>& strokes, const Rect& document,
                           SingleChannelImage<unsigned char>& mask, AbortTester& abort) {
  PaintStrokesIntoMask(strokes, document, mask, abort);
}

void PaintStrokesIntoMask16(const std::vector<MaskBrushStrokePtr>& strokes, const Rect& document,
                            SingleChannelImage<unsigned short>& mask, AbortTester& abort) {
  PaintStrokesIntoMask(strokes, document, mask, abort);
}
