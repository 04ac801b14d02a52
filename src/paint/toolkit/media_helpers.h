// Small pixel, point and colour helpers that every medium and the stroke
// toolkit share. Plain functions; nothing here allocates or polls for abort.
#pragma once

#include "image/image.h"
#include "image/rect.h"

// 0 below 0, 1 above 1; NaN gives 0 so it never reaches a later int cast.
float Clamp01(float v);

// Divides by the length; a length below 1e-10 (or not finite) gives (1, 0).
void Normalize(PointD& p);
PointD PointDFromPolar(double length, double angleRadians);

// Each colour sample becomes trunc(sample * factor), held to the sample
// range (NaN gives 0); alpha is left alone.
void ScalePixel(Pixel<unsigned char>& pixel, double factor);
void ScalePixel(Pixel<unsigned short>& pixel, double factor);

// Copies the colour samples, not alpha. Layouts that differ copy only the
// colour channels both have.
void CopyPixelColor(Pixel<float>& to, const Pixel<float>& from);

// The two reference colours of the colour adjustment, RGB in 0..1, no alpha.
Pixel<double> CoolReferenceColor();
Pixel<double> WarmReferenceColor();

// Built on the stack for one adjustment of one image (not owned).
template <typename T>
struct ColorAdjuster {
  Image<T>* image;
  Pixel<double> cool;
  Pixel<double> warm;

  explicit ColorAdjuster(Image<T>& target)
      : image(&target), cool(CoolReferenceColor()), warm(WarmReferenceColor()) {}
};
