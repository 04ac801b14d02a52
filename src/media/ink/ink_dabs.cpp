/*
 * Builds the ink textures and rasterizes placed dabs into one layer. BuildInkToneOperations
 * resamples brush alpha into square coverage textures running 0..32768, in operations that keep a
 * pointer to the layer they were built for. RenderInkDabs maps each dab from working to image
 * coordinates and passes it as two textured triangles, with an operation, to the strip fillers;
 * the operation's DrawPixel darkens the layer. The operations therefore have to be built first, on
 * the layer that is rendered.
 */
#include "media/ink/ink_dabs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "media/common/medium_tile_task.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/stroke_rasterizer.h"

namespace {

constexpr int kDabsPerPoll = 50;
// Corners beyond this are refused by the scan converter anyway; holding them
// here keeps the float-to-int conversion defined.
constexpr float kCornerLimit = float(1 << 25);

PixelFormat InkTextureFormat() { return PixelFormat(kColorModelGray, 1, false, 1, 1); }

// Both tests are negated so that NaN fails the first and becomes -kCornerLimit instead of reaching
// the cast.
int32_t CornerCoordinate(float v) {
  const float f = std::floor(v);
  if (!(f > -kCornerLimit)) return -int32_t(kCornerLimit);
  if (!(f < kCornerLimit)) return int32_t(kCornerLimit);
  return int32_t(f);
}

}  // namespace

template <typename T>
InkToneOperation<T>::InkToneOperation(Image<T>& layer) : target(&layer), tone(layer.format) {
  // Premultiplied black is 0 at any coverage, so the colour samples are set once and DrawPixel
  // only rewrites the alpha.
  tone.Fill(0);
  this->sample = Pixel<unsigned short>(InkTextureFormat());
}

template <typename T>
void InkToneOperation<T>::DrawPixel(const Point& texturePosition, const Point& pixel) {
  const int32_t position[2] = {texturePosition.x, texturePosition.y};
  this->texture->SampleBilinearFixed(position, this->sample);
  const uint32_t s = this->sample.data[0];
  if constexpr (sizeof(T) == 1) {
    // Rescales 0..32768 to 0..255 with rounding: 32768 gives 255, 16384 gives 128, and anything up
    // to 64 gives 0 and leaves the pixel alone.
    const uint32_t a = (s * 255u + 16384u) >> 15;
    *tone.Alpha() = static_cast<T>(a);
    if (a == 0) return;
    destination = target->PixelAddress(pixel.x, pixel.y);
    for (int c = 0; c < target->format.totalChannels; ++c) {
      const uint32_t d = destination[c];
      // With a = 128 a colour sample of 200 falls to 0 + 200 - 100 = 100, while an alpha of 0
      // rises to 128. The sum cannot pass 255 for any a and d.
      destination[c] = static_cast<T>(tone.data[c] + d - d * a / 255u);
    }
  } else {
    *tone.Alpha() = static_cast<T>(s);
    destination = target->PixelAddress(pixel.x, pixel.y);
    for (int c = 0; c < target->format.totalChannels; ++c) {
      const uint32_t d = destination[c];
      // The shift divides by the full sample 32768; at d = s = 32768 the product is 2^30, which
      // still fits uint32_t.
      destination[c] = static_cast<T>(d + tone.data[c] - ((d * s) >> 15));
    }
  }
}

void SampleBilinear(const Image<unsigned char>& image, double x, double y, Pixel<unsigned char>& out) {
  const Rect& r = image.GetRect();
  if (r.IsEmpty()) return;
  const int channels = image.format.totalChannels;
  if (!image.format.hasAlpha) {
    // Stopping 0.01 short of the far edge keeps the floor on the last pixel, and the min below
    // then makes that pixel its own neighbour.
    const double px = std::clamp(x, double(r.left), double(r.right) - 0.01);
    const double py = std::clamp(y, double(r.top), double(r.bottom) - 0.01);
    const int ix = int(std::floor(px)), iy = int(std::floor(py));
    const double fx = px - ix, fy = py - iy;
    const int jx = std::min(ix + 1, r.right - 1), jy = std::min(iy + 1, r.bottom - 1);
    const unsigned char* p00 = image.PixelAddress(ix, iy);
    const unsigned char* p01 = image.PixelAddress(ix, jy);
    const unsigned char* p10 = image.PixelAddress(jx, iy);
    const unsigned char* p11 = image.PixelAddress(jx, jy);
    for (int c = 0; c < channels; ++c)
      out.data[c] = static_cast<unsigned char>((1 - fx) * (1 - fy) * p00[c] + (1 - fx) * fy * p01[c] +
                                               fx * (1 - fy) * p10[c] + fx * fy * p11[c]);
    return;
  }
  // Positions far outside the image see only transparent neighbours.
  if (!(x > double(r.left) - 2.0 && x < double(r.right) + 1.0 && y > double(r.top) - 2.0 &&
        y < double(r.bottom) + 1.0)) {
    out.data[image.format.AlphaIndex()] = 0;
    return;
  }
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const int alpha = image.format.AlphaIndex();
  const int first = image.format.FirstColorIndex();
  const unsigned char* p[4] = {nullptr, nullptr, nullptr, nullptr};
  const int px[4] = {ix, ix, ix + 1, ix + 1};
  const int py[4] = {iy, iy + 1, iy, iy + 1};
  const double weight[4] = {(1 - fx) * (1 - fy), (1 - fx) * fy, fx * (1 - fy), fx * fy};
  double w[4] = {0, 0, 0, 0};
  double sum = 0.0;
  for (int k = 0; k < 4; ++k) {
    // A neighbour outside the image keeps weight 0 and a null pointer. In an image starting at x =
    // 0, a sample at x = -0.25 has ix = -1 and fx = 0.75, so only column 0 counts and an opaque
    // edge fades to 191.
    if (!r.Contains(Point{px[k], py[k]})) continue;
    p[k] = image.PixelAddress(px[k], py[k]);
    w[k] = weight[k] * p[k][alpha];
    sum += w[k];
  }
  out.data[alpha] = static_cast<unsigned char>(sum);
  if (sum == 0.0) return;
  for (int c = first; c < first + image.format.colorChannels; ++c) {
    double v = 0.0;
    for (int k = 0; k < 4; ++k)
      if (p[k]) v += w[k] * p[k][c];
    // Dividing by the summed weights stops transparent neighbours from darkening the colour:
    // halfway between 200 at alpha 255 and a transparent 0 it stays 200.
    out.data[c] = static_cast<unsigned char>(v / sum);
  }
}

int InkTextureSide(int brushWidth, int brushHeight, float size) {
  const int half = CeilToInt(double(std::max(brushWidth, brushHeight)) * 0.5);
  return std::max(half, CeilToInt(double(std::ceil(size))));
}

template <typename T>
int BuildInkToneOperations(Image<T>& layer, RasterOperationList& ops, int count, float size,
                           const BrushImageList& brushes) {
  // Cleared before the checks, so a count below 1 or a throw over the brushes leaves an empty
  // list, not operations on an earlier layer.
  ops.clear();
  if (count < 1) return 0;
  if (brushes.empty()) throw RenderException("ink operations without brushes");
  for (const auto& brush : brushes)
    if (!brush || !brush->format.hasAlpha) throw RenderException("ink brush without alpha");
  ops.reserve(size_t(count));
  // Operation i textures brush i mod n, so only the first n textures are
  // made; the rest share them (the operations only read their texture).
  const size_t distinct = std::min(size_t(count), brushes.size());
  Pixel<unsigned char> sample;
  for (int i = 0; i < count; ++i) {
    auto op = std::make_shared<InkToneOperation<T>>(layer);
    if (size_t(i) >= distinct) {
      op->texture = static_cast<InkToneOperation<T>&>(*ops[size_t(i) % distinct]).texture;
      ops.push_back(std::move(op));
      continue;
    }
    const Image<unsigned char>& brush = *brushes[size_t(i)];
    const Rect& b = brush.GetRect();
    const int bw = b.Width(), bh = b.Height();
    const int side = std::max(1, InkTextureSide(bw, bh, size));
    RequireWorkingMemory(Rect(0, 0, side, side), int64_t(count) * 2);
    op->texture = std::make_shared<Image<unsigned short>>(InkTextureFormat(), Rect(0, 0, side, side));
    sample = Pixel<unsigned char>(brush.format);
    const int alpha = brush.format.AlphaIndex();
    const Image<unsigned short>& texture = *op->texture;
    for (int j = 0; j < side; ++j) {
      unsigned short* row = texture.PixelAddress(0, j);
      // An oblong brush is stretched to the square, each axis by its own ratio: with bh = 300 and
      // side = 150, texture row 75 reads brush row 150.
      const double sy = double(b.top) + double(j) * bh / side;
      for (int k = 0; k < side; ++k, row += texture.pixelStride) {
        const double sx = double(b.left) + double(k) * bw / side;
        unsigned value = 0;
        if (sx >= b.left && sx < b.right && sy >= b.top && sy < b.bottom) {
          SampleBilinear(brush, sx, sy, sample);
          // Alpha 255 becomes exactly 32768, the full coverage in DrawPixel; 128 becomes 16448.
          value = (unsigned(sample.data[alpha]) * 32768u + 128u) / 255u;
        }
        *row = static_cast<unsigned short>(value);
      }
    }
    ops.push_back(std::move(op));
  }
  return count;
}

float InkMinimumDabWidth(double scale) {
  constexpr float kFullSizeWidth = 6.0f;
  return scale > 1.0 ? float(double(kFullSizeWidth) / scale) : kFullSizeWidth;
}

template <typename T>
void RenderInkDabs(const std::vector<BrushDab>& dabs, Image<T>& layer, const Rect& clip,
                   const RasterOperationList& ops, const WorkToImageTransformF& t, float minimumWidth,
                   AbortTester* abort, ProgressUpdateSink* progress) {
  if (ops.empty()) throw RenderException("ink dabs without operations");
  std::vector<InkToneOperation<T>*> tones(ops.size());
  // The whole set is checked before anything is drawn, so a foreign operation cannot leave the
  // layer half painted.
  for (size_t k = 0; k < ops.size(); ++k) {
    tones[k] = dynamic_cast<InkToneOperation<T>*>(ops[k].get());
    if (!tones[k] || !tones[k]->texture || tones[k]->texture->GetRect().IsEmpty())
      throw RenderException("ink dabs with a foreign operation");
  }
  StrokeRasterizer rasterizer(layer.GetRect());
  // A dab has one width, so it takes the mean of both scales; position and direction use the scale
  // of their own axis.
  const float m = (t.scaleX + t.scaleY) * 0.5f;
  const double total = double(dabs.size());
  int drawn = 0;
  for (size_t i = 0; i < dabs.size(); ++i) {
    const BrushDab& dab = dabs[i];
    const float w = std::max(minimumWidth, dab.width * m);
    const float x = (dab.x - t.workX) * t.scaleX + t.imageX;
    const float y = (dab.y - t.workY) * t.scaleY + t.imageY;
    // Only the starting point is tested: a dab starting outside clip is dropped even where its
    // quad would reach in, and one starting inside may paint beyond clip. NaN positions are
    // dropped too.
    if (!(x >= float(clip.left) && x < float(clip.right) && y >= float(clip.top) && y < float(clip.bottom)))
      continue;
    if (drawn % kDabsPerPoll == 0) {
      if (progress) progress->SetProgress(std::clamp(double(i) / total, 0.0, 1.0));
      if (abort) abort->ThrowIfAborted();
    }
    InkToneOperation<T>& op = *tones[i % tones.size()];
    const float dx = dab.dx * t.scaleX, dy = dab.dy * t.scaleY;
    const float len = std::sqrt(dx * dx + dy * dy);
    float ux = 1.0f, uy = 0.0f;
    // A dab with practically no length has no direction to normalise and is laid horizontally.
    if (len >= 1e-10f) {
      ux = dx / len;
      uy = dy / len;
    }
    const float a = 0.5f * w * ux, b = 0.5f * w * uy;
    const float l = std::max(0.5f * w, len);
    const float c = l * ux, d = l * uy;
    const float cx = x + 0.5f, cy = y + 0.5f;
    const Rect& tr = op.texture->GetRect();
    const int32_t tw = tr.Width() - 1, th = tr.Height() - 1;
    // The quad is w wide and runs from half a width behind the start to l ahead of it, back pair
    // of corners first. A horizontal dab at (100, 50) with w = 10 and len = 20 spans x from 95 to
    // 120 and y from 45 to 55.
    Point corners[4] = {{CornerCoordinate(cx - a - b), CornerCoordinate(cy + a - b)},
                        {CornerCoordinate(cx - a + b), CornerCoordinate(cy - a - b)},
                        {CornerCoordinate(cx - b + c), CornerCoordinate(cy + a + d)},
                        {CornerCoordinate(cx + b + c), CornerCoordinate(cy - a + d)}};
    // Texture x runs along the dab and y across it. Entries pair with corners by index, so the two
    // tables have to change together.
    Point texels[4] = {{0, th}, {0, 0}, {tw, th}, {tw, 0}};
    FillStripTriangleEven(rasterizer, op, StrokePolygon{3, &corners[0]}, &texels[0]);
    FillStripTriangleOdd(rasterizer, op, StrokePolygon{3, &corners[1]}, &texels[1]);
    ++drawn;
  }
}

template class InkToneOperation<unsigned char>;
template class InkToneOperation<unsigned short>;

#define DAUBERY_INK_DABS(T)                                                                                  \
  template int BuildInkToneOperations<T>(Image<T>&, RasterOperationList&, int, float, const BrushImageList&); \
  template void RenderInkDabs<T>(const std::vector<BrushDab>&, Image<T>&, const Rect&, const RasterOperationList&, \
                                 const WorkToImageTransformF&, float, AbortTester*, ProgressUpdateSink*);

DAUBERY_INK_DABS(unsigned char)
DAUBERY_INK_DABS(unsigned short)
