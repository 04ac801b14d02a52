/*
 * Converts one colour per call with plain arithmetic. The Lab routines linearise RGB, take it
 * through a matrix to XYZ and bend that with a cube-root curve; the way back undoes these steps in
 * reverse order. The exported functions only choose the precision of the shared template. Each
 * input is read before its slot is overwritten, so input and output may be the same array.
 */
#include "image/color_conversion.h"

#include <algorithm>
#include <cmath>

namespace {

// One template for both precisions, so the F forms cannot drift from the
// double ones; the constants round to R.
template <typename R>
struct Lab {
  // The cube-root and linear branches of F meet here, both at about 0.2069; times kKappa it gives
  // an L of about 8.
  static constexpr R kEpsilon = R(0.008856);
  static constexpr R kKappa = R(903.3);
  // L below which the inverse is linear.
  static constexpr R kLThreshold = kKappa * kEpsilon;

  static R Linearise(R c) {
    return c <= R(0.04045) ? c / R(12.92) : std::pow((c + R(0.055)) / R(1.055), R(2.4));
  }
  static R Delinearise(R c) {
    // Negative values from out-of-gamut colours take the linear branch, so pow never gets a
    // negative base.
    return c < R(0.0031308) ? R(12.92) * c : R(1.055) * std::pow(c, R(1) / R(2.4)) - R(0.055);
  }
  static R F(R t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + R(16)) / R(116); }
  static R FInverse(R f) {
    const R cube = f * f * f;
    return cube > kEpsilon ? cube : (R(116) * f - R(16)) / kKappa;
  }
  static R Unit(R v) { return std::clamp(v, R(0), R(1)); }

  static void FromRgb(const R rgb[3], R lab[3]) {
    const R linear[3] = {Linearise(rgb[0]), Linearise(rgb[1]), Linearise(rgb[2])};
    FromLinear(linear, lab);
  }

  static void FromLinear(const R linear[3], R lab[3]) {
    const R r = linear[0], g = linear[1], b = linear[2];
    // White gives x = 0.9642, whose cube root 0.9879 against fy = 1 makes a about -6.04.
    const R x = Unit(R(0.4360747) * r + R(0.3850649) * g + R(0.1430804) * b);
    const R y = Unit(R(0.2225045) * r + R(0.7168786) * g + R(0.0606169) * b);
    const R z = Unit(R(0.0139322) * r + R(0.0971045) * g + R(0.7141733) * b);
    const R fx = F(x), fy = F(y), fz = F(z);
    lab[0] = std::clamp(R(116) * fy - R(16), R(0), R(100));
    lab[1] = R(500) * (fx - fy);
    lab[2] = R(200) * (fy - fz);
  }

  static void ToRgb(const R lab[3], R rgb[3]) {
    const R fy = (lab[0] + R(16)) / R(116);
    const R y = Unit(lab[0] > kLThreshold ? fy * fy * fy : lab[0] / kKappa);
    const R x = Unit(FInverse(fy + lab[1] / R(500)));
    const R z = Unit(FInverse(fy - lab[2] / R(200)));
    const R r = R(3.1338561) * x - R(1.6168667) * y - R(0.4906146) * z;
    const R g = R(-0.9787684) * x + R(1.9161415) * y + R(0.033454) * z;
    const R b = R(0.0719453) * x - R(0.2289914) * y + R(1.4052427) * z;
    rgb[0] = Unit(Delinearise(r));
    rgb[1] = Unit(Delinearise(g));
    rgb[2] = Unit(Delinearise(b));
  }
};

}  // namespace

void CmykToRgb(const double cmyk[4], double rgb[3]) {
  const double k = cmyk[3];
  // Black scales the other inks down before it is added: ink 0.5 with k 0.2 gives 0.6, hence 0.4.
  for (int i = 0; i < 3; ++i) rgb[i] = 1.0 - std::clamp(cmyk[i] * (1.0 - k) + k, 0.0, 1.0);
}

void HsvToRgb(const double hsv[3], double rgb[3]) {
  const double h = hsv[0] == 1.0 ? 0.0 : hsv[0];
  const double s = hsv[1], v = hsv[2];
  const double h6 = h * 6.0;
  // Checked before the conversion to int, which is undefined out of range.
  if (!(h6 > -1.0 && h6 < 6.0)) return;
  // Truncation toward zero puts h6 between -1 and 0 in sector 0 too, so the table index stays
  // within 0..5.
  const int sector = int(h6);
  // Hue 0.25 gives h6 1.5, sector 1 and f 0.5; with s = v = 1 the result is (0.5, 1, 0).
  const double f = h6 - sector;
  const double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
  const double table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
  std::copy(table[sector], table[sector] + 3, rgb);
}

void RgbToHsv(const double rgb[3], double hsv[3]) {
  const double r = rgb[0], g = rgb[1], b = rgb[2];
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  const double delta = max - min;
  hsv[2] = max;
  // Near-black gets saturation 0 instead of a division by almost zero.
  hsv[1] = max > 1e-7 ? delta / max : 0.0;
  if (delta < 1e-7) {
    hsv[0] = 0.0;
    return;
  }
  double hue6;
  if (r == max) hue6 = (g - b) / delta;
  else if (g == max) hue6 = (b - r) / delta + 2.0;
  else hue6 = (r - g) / delta + 4.0;
  const double h = hue6 / 6.0;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -0.083, wrapped to 0.917.
  hsv[0] = h < 0.0 ? h + 1.0 : h;
}

void RgbToLab(const double rgb[3], double lab[3]) { Lab<double>::FromRgb(rgb, lab); }
void LabToRgb(const double lab[3], double rgb[3]) { Lab<double>::ToRgb(lab, rgb); }
void RgbToLabF(const float rgb[3], float lab[3]) { Lab<float>::FromRgb(rgb, lab); }
void LabToRgbF(const float lab[3], float rgb[3]) { Lab<float>::ToRgb(lab, rgb); }
float LineariseF(float c) { return Lab<float>::Linearise(c); }
void LinearRgbToLabF(const float linear[3], float lab[3]) { Lab<float>::FromLinear(linear, lab); }
