// Float pictures and the drawing helpers the generator's papers and brushes
// share. Everything is seeded and single-threaded, so two runs write the
// same bytes.
#pragma once

#include <QImage>
#include <QString>
#include <cmath>
#include <memory>
#include <vector>

#include "paint/toolkit/noise_field.h"

namespace texturegen {

// A width x height plane of floats, row-major.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> v;

  Plane() = default;
  Plane(int w, int h, float fill = 0.0f) : width(w), height(h), v(size_t(w) * size_t(h), fill) {}
  float& at(int x, int y) { return v[size_t(y) * size_t(width) + size_t(x)]; }
  float at(int x, int y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
  // Wrapping read, for seamless papers.
  float wrap(int x, int y) const;
};

inline double Smoothstep(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
inline double Mix(double a, double b, double t) { return a + (b - a) * t; }
constexpr double kPi = 3.14159265358979323846;

// Sum of tileable noise octaves over a period x period square (or a plane
// of width x height, periodic over it when tileable). Roughly -1..1.
class Fractal {
 public:
  // cell is the coarsest octave's cell size; each further octave halves it.
  Fractal(int seed, int width, int height, double cellX, double cellY, int octaves, double gain = 0.5,
          bool tileable = true);
  double At(double x, double y) const;

 private:
  std::vector<std::unique_ptr<NoiseField<double>>> octaves_;
  std::vector<double> weights_;
};

// Box blur with wrap-around, radius r, in place (three passes ~ Gaussian).
void BlurWrapped(Plane& plane, int radius);
void BlurClamped(Plane& plane, int radius);

// Maps values by rank onto 255 x u^power (u the rank in 0..1), so the
// darkest pixel becomes 0, the brightest 255 and the spread is the same for
// every paper whatever its raw range.
QImage ToGreyByRank(const Plane& plane, double power);

// A grey-with-alpha brush: R = G = B = grey, straight alpha, both 0..1.
QImage ToBrush(const Plane& grey, const Plane& alpha);

// Writes the image as PNG; false with a report on stderr on failure.
bool WritePng(const QImage& image, const QString& path);

}  // namespace texturegen
