// Colour conversions between RGB and HSV, CIE Lab and inverted-ink CMYK.
//
// RGB, HSV and CMYK components run 0..1; Lab has L in 0..100 and unbounded a
// and b. Lab goes through XYZ with the D50 matrices and a reference white of
// X = Y = Z = 1 (XYZ is not divided by a white point), so RGB white maps to
// about (100, -6.04, 12.41). The F forms do the same in single precision.
// Pure functions: no state, any thread.
#pragma once

void CmykToRgb(const double cmyk[4], double rgb[3]);
// Hue 1 is hue 0. A hue above 1 or at or below -1/6 leaves rgb untouched.
void HsvToRgb(const double hsv[3], double rgb[3]);
void RgbToHsv(const double rgb[3], double hsv[3]);
void RgbToLab(const double rgb[3], double lab[3]);
void LabToRgb(const double lab[3], double rgb[3]);
void RgbToLabF(const float rgb[3], float lab[3]);
void LabToRgbF(const float lab[3], float rgb[3]);
// The two halves of RgbToLabF, which gives what LinearRgbToLabF gives on
// the samples through LineariseF: a caller with few distinct samples (16-bit
// ones) can tabulate the first and save its pow.
float LineariseF(float c);
void LinearRgbToLabF(const float linear[3], float lab[3]);
