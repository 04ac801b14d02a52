// The watercolour's raster operation: for every pixel a stroke covers it
// samples its own weighted copy of a watercolour brush, spreads the stroke
// colour away from its grey and thins the paint where the paper is high, and
// lays the result over the target pixel (premultiplied "over").
// BuildWatercolorOperations makes the twenty variants of one pass.
//
// Conventions: the texture is 16-bit value and alpha (premultiplied, Q15) in
// both depths. The stroke colour is kept straight with an alpha; the target
// is premultiplied and may hold its alpha first or last. Operations belong
// to one call on one thread; the caller passes only pixels inside both the
// target and the paper tile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "paint/toolkit/raster_operations.h"

template <typename T>
class WatercolorOperation : public ColorOperation<T> {
 public:
  WatercolorOperation(Image<T>& target, const SingleChannelImage<T>& paper);

  void DrawPixel(const Point& texturePosition, const Point& pixel) override;
  // DrawPixel's bytes along a run, with the colour's and the paper's terms
  // worked out once instead of per pixel. Reads the colour SetColor left.
  // Samples are taken at once; the paint of a polygon's pixels is worked
  // out and laid, in order, when the polygon is finished.
  void DrawSpan(int32_t y, int32_t xBegin, int32_t xEnd, int64_t u, int64_t v, int64_t su, int64_t sv) override;
  void FinishPolygon() override;
  // Keeps the colour straight (a premultiplied colour is divided by its
  // alpha), with alpha full when the colour has none.
  void SetColor(const Pixel<T>& source) override;
  // Samples into other's buffer from now on. A polygon's pixels are all laid
  // when it is finished, so operations that draw one polygon at a time can
  // share one buffer instead of each holding one of the longest run's size.
  void ShareSpanBuffer(const WatercolorOperation& other) { pending_ = other.pending_; }

  Pixel<T> strokeColor{PixelFormat(kColorModelNone, 0, false, 1, 1)};
  Image<T>* target;                    // not owned
  const SingleChannelImage<T>* paper;  // not owned
  double paperAmount = 0.0;            // 0..1
  // 1 / the texture's mean grain, so the grain shades a wash about its
  // colour (darker rims, lighter pools) instead of darkening all of it.
  double grainScale = 1.0;

 private:
  // The stroke colour's terms of DrawPixel, set by SetColor.
  struct ColorTerms {
    bool ready = false;
    int colors = 0;
    double mean = 0.0;
    double offset[5] = {};  // each colour less the mean
    int64_t alpha = 0;
    double coverage = 0.0;  // alpha / full
  };
  ColorTerms colorTerms_;
  // A sampled pixel of the polygon being drawn, its paint still to lay.
  struct PendingPixel {
    T* out;
    const T* paper;
    double alpha;  // the texture sample's, 0..32768
    double grain;
  };
  // Its first pendingCount_ in use. Shared by the operations of one list
  // (ShareSpanBuffer).
  std::shared_ptr<std::vector<PendingPixel>> pending_ = std::make_shared<std::vector<PendingPixel>>();
  size_t pendingCount_ = 0;
  void PaintPending();
  // 8-bit paper: k and the alpha factor of every paper value, for the paper
  // amount they were worked out for.
  std::vector<double> paperTerms_;
  double paperTermsAmount_ = 0.0;
};

// Replaces out with count operations on target over paper. Variant i uses
// images[i mod images.size()], a paper amount of paperAmount x U(0.25, 1), an
// alpha scale of pressure x U(0.75, 1) and a grain of U(0, 0.5), drawn in
// that order from one generator seeded with seed; each takes the grain
// scale of its texture. Textures are ceil(size)
// square (1..32767). images must hold at least one image (RenderException).
template <typename T>
void BuildWatercolorOperations(Image<T>& target, const SingleChannelImage<T>& paper, RasterOperationList& out,
                               int count, float size, double pressure, double paperAmount, int seed,
                               const BrushImageList& images);

// Whether DrawSpan may use its AVX2 kernel where the processor has one
// (the default); returns the previous setting. Both kernels paint the same
// bytes: tests compare them.
bool SetWatercolorWideSpans(bool enabled);

extern template class WatercolorOperation<unsigned char>;
extern template class WatercolorOperation<unsigned short>;
