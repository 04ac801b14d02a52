/*
 * Turns a photo and a render of it into a few figures of likeness in L*, chroma and RGB.
 * MakePhotoReference does the photo's share once, blurred planes and means included, and
 * MeasureRender compares a render with that stored reference through the three small statistics
 * functions. A figure with nothing to measure comes out as NaN, not as zero.
 */
#include "render_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace looksheet {
namespace {

// Ordered comparisons with NaN are false, so a missing value must be tested with std::isnan and
// not against a bound.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The blur grows with the picture, so layout is judged at the same relative scale: 1200 x 800
// gives a sigma of 1200 / 60 = 20 px.
double TonalSigma(int width, int height) { return std::max(width, height) * kTonalBlurShare; }

}  // namespace

PhotoReference MakePhotoReference(const RgbPicture& photo) {
  PhotoReference ref;
  ref.rgb = photo;
  ref.lab = ToLab(photo);
  const int w = photo.width, h = photo.height;
  ref.fleckBase = BlurPlane(ref.lab.l, w, h, kFleckBlurSigma);
  ref.tonal = BlurPlane(ref.lab.l, w, h, TonalSigma(w, h));
  const size_t n = ref.lab.l.size();
  double lightness = 0.0, chroma = 0.0;
  size_t dark = 0;
  for (size_t i = 0; i < n; ++i) {
    lightness += ref.lab.l[i];
    chroma += ref.lab.Chroma(i);
    dark += ref.lab.l[i] < kPhotoDark ? 1 : 0;
  }
  // An empty photo gets zero means here instead of a division by zero.
  ref.meanLightness = n ? lightness / double(n) : 0.0;
  ref.meanChroma = n ? chroma / double(n) : 0.0;
  ref.darkShare = n ? double(dark) / double(n) : 0.0;
  return ref;
}

double FleckShare(const std::vector<float>& base, const std::vector<float>& lightness) {
  if (base.empty() || base.size() != lightness.size()) return kNoValue;
  size_t flecks = 0;
  // Strictly above: over a base of 40 a lightness of 70 is no fleck, 70.5 is one.
  for (size_t i = 0; i < base.size(); ++i) flecks += lightness[i] > base[i] + kFleckLift ? 1 : 0;
  return double(flecks) / double(base.size());
}

double PearsonCorrelation(const std::vector<float>& x, const std::vector<float>& y) {
  const size_t n = x.size();
  if (n == 0 || n != y.size()) return kNoValue;
  double mx = 0.0, my = 0.0;
  for (size_t i = 0; i < n; ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= double(n);
  my /= double(n);
  // The sums are not divided by n, since that factor cancels in the quotient: 1, 2, 3 against 2,
  // 4, 6 gives 4 / sqrt(2 * 8) = 1.
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double dx = x[i] - mx, dy = y[i] - my;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  // A flat plane follows nothing.
  if (sxx <= 1e-12 * double(n) || syy <= 1e-12 * double(n)) return kNoValue;
  return sxy / std::sqrt(sxx * syy);
}

double RgbRmse(const RgbPicture& x, const RgbPicture& y) {
  if (x.rgb.empty() || x.rgb.size() != y.rgb.size()) return kNoValue;
  double sum = 0.0;
  for (size_t i = 0; i < x.rgb.size(); ++i) {
    const double d = (double(x.rgb[i]) - double(y.rgb[i])) / 255.0;
    sum += d * d;
  }
  return std::sqrt(sum / double(x.rgb.size()));
}

RenderMeasures MeasureRender(const PhotoReference& photo, const RgbPicture& render, double darkBound) {
  RenderMeasures m;
  const LabImage lab = ToLab(render);
  const size_t n = lab.l.size();
  // Pixel by pixel against a photo of another size would read past it.
  if (n != photo.lab.l.size()) {
    m.lightnessDifference = m.chromaRatio = m.fleckShare = m.darkMeanLightness = m.darkShareAbove =
        m.tonalCorrelation = m.rmseToPhoto = kNoValue;
    return m;
  }
  double lightness = 0.0, chroma = 0.0, darkLightness = 0.0;
  size_t dark = 0, darkAbove = 0;
  for (size_t i = 0; i < n; ++i) {
    lightness += lab.l[i];
    chroma += lab.Chroma(i);
    // The photo alone decides which pixels are dark, so a dark place the render has lightened
    // stays in the sample.
    if (photo.lab.l[i] < kPhotoDark) {
      ++dark;
      darkLightness += lab.l[i];
      darkAbove += lab.l[i] > darkBound ? 1 : 0;
    }
  }
  m.lightnessDifference = n ? lightness / double(n) - photo.meanLightness : kNoValue;
  // Below this a photo is grey; a ratio would only measure noise.
  m.chromaRatio = n && photo.meanChroma > 0.5 ? (chroma / double(n)) / photo.meanChroma : kNoValue;
  m.fleckShare = FleckShare(photo.fleckBase, lab.l);
  m.darkMeanLightness = dark ? darkLightness / double(dark) : kNoValue;
  m.darkShareAbove = dark ? double(darkAbove) / double(dark) : kNoValue;
  m.tonalCorrelation =
      PearsonCorrelation(photo.tonal, BlurPlane(lab.l, lab.width, lab.height, TonalSigma(lab.width, lab.height)));
  m.rmseToPhoto = RgbRmse(photo.rgb, render);
  return m;
}

}  // namespace looksheet
