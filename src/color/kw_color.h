// KWColor: the one colour value of the program, a colour-space code and four
// signed 16-bit components, with the text form ("RGB: 192 192 192 ") that
// colour parameters carry in parameter maps, preset files and settings.
//
// Every conversion into another space goes through ColorConversionFunction,
// which the filter factory points at the host adapter. Until then a local
// converter answers (see local_color_conversion.h). Must depend on neither
// widgets nor the host adapter: the pointer is the only way to the host.
#pragma once

#include <atomic>
#include <cstdint>

#include <QString>

#include "image/image.h"

class QColor;

enum KWColorSpace : int32_t {
  kColorSpaceRGB = 0,
  kColorSpaceHSB = 1,
  kColorSpaceCMYK = 2,
  kColorSpaceLab = 3,
  kColorSpaceGray = 4,
};

// (source space, its four components, target space, four components to fill).
// Called from worker threads and the GUI thread at once.
using ColorConversion = void (*)(int32_t sourceSpace, const int16_t in[4], int32_t targetSpace,
                                 int16_t out[4]);

// Set once by the filter factory before any window or render exists.
extern std::atomic<ColorConversion> ColorConversionFunction;

class KWColor {
 public:
  int32_t space = kColorSpaceRGB;
  int16_t components[4] = {192, 192, 192, 0};

  KWColor() = default;

  // Each value is taken modulo 256; c3 becomes 0.
  static KWColor FromRGB(int r, int g, int b);
  static KWColor FromQColor(const QColor& color);

  // 4 for CMYK, 1 for Gray, 3 for every other code.
  int ComponentCount() const;

  // Conversions keep the low 8 bits of each converted component.
  QColor ToQColor() const;
  void ToRGB(unsigned char& r, unsigned char& g, unsigned char& b) const;
  void ToRGB(unsigned char rgb[3]) const;
  // Write the colour samples in the pixel's colour model; alpha is left alone.
  void ToPixel8(Pixel<unsigned char>& pixel) const;
  void ToPixel16(Pixel<unsigned short>& pixel) const;
  void ToPixelFloat(Pixel<float>& pixel) const;

  QString ToText() const;
  // Never fails: text without a known prefix leaves the colour as it was,
  // components that cannot be read become 0.
  void FromText(const QString& text);

  bool operator==(const KWColor& o) const;
  bool operator!=(const KWColor& o) const { return !(*this == o); }

 private:
  // The converted components, starting from this colour's own when the
  // conversion leaves them.
  void ConvertTo(int32_t targetSpace, int16_t out[4]) const;
};
