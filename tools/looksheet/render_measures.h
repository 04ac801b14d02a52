// How a render compares with its photo in CIELAB: lightness and chroma kept,
// light flecks the photo lacks, darks kept dark, the tonal layout followed,
// and the root-mean-square difference of the 8-bit samples (0..1). Measures
// that have nothing to measure (a photo without chroma or without darks, a
// flat plane) are NaN.
#pragma once

#include <vector>

#include "lab_image.h"

namespace looksheet {

constexpr double kFleckBlurSigma = 6.0;  // px, of the photo's L*
constexpr double kFleckLift = 30.0;      // L* above the blurred photo
constexpr double kPhotoDark = 20.0;      // photo L* below which a place is dark
constexpr double kTonalBlurShare = 1.0 / 60.0;  // of the long side

// The photo's side of every measure, computed once per photo.
struct PhotoReference {
  RgbPicture rgb;
  LabImage lab;
  std::vector<float> fleckBase;  // L* blurred by kFleckBlurSigma
  std::vector<float> tonal;      // L* blurred by the long side x kTonalBlurShare
  double meanLightness = 0.0;
  double meanChroma = 0.0;
  double darkShare = 0.0;  // of the pixels below kPhotoDark
};

PhotoReference MakePhotoReference(const RgbPicture& photo);

struct RenderMeasures {
  double lightnessDifference = 0.0;  // mean L*, render minus photo
  double chromaRatio = 0.0;          // mean C*, render over photo
  double fleckShare = 0.0;
  double darkMeanLightness = 0.0;  // render L* where the photo is dark
  double darkShareAbove = 0.0;     // of those pixels, the share above darkBound
  double tonalCorrelation = 0.0;   // Pearson of the blurred L* planes
  double rmseToPhoto = 0.0;
};

// A render of another size than the photo gets no values.
RenderMeasures MeasureRender(const PhotoReference& photo, const RgbPicture& render, double darkBound);

// Share of pixels whose L* lies more than kFleckLift above base.
double FleckShare(const std::vector<float>& base, const std::vector<float>& lightness);
double PearsonCorrelation(const std::vector<float>& x, const std::vector<float>& y);
// Over all samples, each scaled to 0..1; equal sizes.
double RgbRmse(const RgbPicture& x, const RgbPicture& y);

}  // namespace looksheet
