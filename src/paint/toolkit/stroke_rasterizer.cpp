/*
 * Fills one triangle of a strip by sending its corners and texture points through the shared scan
 * conversion and handing each resulting span to the operation. The even and odd entry points
 * differ only in the flag they pass on.
 */
#include "paint/toolkit/stroke_rasterizer.h"

#include "paint/toolkit/scan_conversion.h"

StrokeRasterizer::StrokeRasterizer(const Rect& c) : clip(c) {
  outline.reserve(10);
  outlineTexture.reserve(10);
  scanTableLeft.reserve(1000);
  scanTableRight.reserve(1000);
}

namespace {

void FillStripTriangle(StrokeRasterizer& r, IRasterizerOperation& op, const StrokePolygon& polygon,
                       Point* texturePoints, bool odd) {
  r.vertexCount = polygon.count;
  r.vertices = polygon.first;
  r.texturePoints = texturePoints;
  scan_detail::ScanConvertPolygon(
      polygon.first, texturePoints, polygon.count, r.clip, odd,
      [&](int32_t y, int32_t xBegin, int32_t xEnd, int64_t u, int64_t v, int64_t su, int64_t sv) {
        // Stored before the span is drawn, so an operation that looks at the rasteriser finds the
        // row in progress.
        r.currentY = y;
        op.DrawSpan(y, xBegin, xEnd, u, v, su, sv);
      });
  // Reached even when the conversion produced no span.
  op.FinishPolygon();
}

}  // namespace

void FillStripTriangleEven(StrokeRasterizer& r, IRasterizerOperation& op, const StrokePolygon& polygon,
                           Point* texturePoints) {
  FillStripTriangle(r, op, polygon, texturePoints, false);
}

void FillStripTriangleOdd(StrokeRasterizer& r, IRasterizerOperation& op, const StrokePolygon& polygon,
                          Point* texturePoints) {
  FillStripTriangle(r, op, polygon, texturePoints, true);
}
