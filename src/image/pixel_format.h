// The layout of one pixel's samples.
#pragma once

#include <cstdint>

enum ColorModel : int32_t {
  kColorModelRGB = 0,
  kColorModelHSB = 1,
  kColorModelCMYK = 2,
  kColorModelLab = 3,
  kColorModelGray = 4,
  kColorModelNone = 666,  // masks and one-channel fields
};

struct PixelFormat {
  int32_t colorModel = kColorModelRGB;
  int32_t colorChannels = 3;
  bool hasAlpha = false;
  int32_t straightAlpha = 1;  // nonzero: colour samples not multiplied by alpha
  int32_t alphaLast = 1;      // nonzero: alpha follows the colour samples
  int32_t totalChannels = 3;  // always recomputed, never copied

  PixelFormat() = default;
  PixelFormat(int32_t model, int32_t channels, bool alpha, int32_t straight, int32_t last)
      : colorModel(model), colorChannels(channels), hasAlpha(alpha), straightAlpha(straight),
        alphaLast(last), totalChannels(channels + (alpha ? 1 : 0)) {}
  PixelFormat(const PixelFormat& o)
      : PixelFormat(o.colorModel, o.colorChannels, o.hasAlpha, o.straightAlpha, o.alphaLast) {}
  PixelFormat& operator=(const PixelFormat& o) {
    colorModel = o.colorModel;
    colorChannels = o.colorChannels;
    hasAlpha = o.hasAlpha;
    straightAlpha = o.straightAlpha;
    alphaLast = o.alphaLast;
    totalChannels = colorChannels + (hasAlpha ? 1 : 0);
    return *this;
  }

  static PixelFormat RGB() { return PixelFormat(kColorModelRGB, 3, false, 1, 1); }
  static PixelFormat RGBA() { return PixelFormat(kColorModelRGB, 3, true, 1, 1); }
  static PixelFormat OneChannel() { return PixelFormat(kColorModelNone, 1, false, 1, 1); }

  // The image's format with the caller's alpha flag.
  template <typename ImageT>
  static PixelFormat FromImage(const ImageT& image, bool alpha) {
    PixelFormat f = image.format;
    f.hasAlpha = alpha;
    f.totalChannels = f.colorChannels + (alpha ? 1 : 0);
    return f;
  }

  int AlphaIndex() const { return alphaLast ? colorChannels : 0; }
  int FirstColorIndex() const { return hasAlpha && !alphaLast ? 1 : 0; }

  // Same sample layout up to the alpha position, which copies convert.
  static bool SameLayout(const PixelFormat& a, const PixelFormat& b) {
    const bool models = a.colorModel == b.colorModel || a.colorModel == kColorModelNone ||
                        b.colorModel == kColorModelNone;
    if (!models || a.colorChannels != b.colorChannels || a.hasAlpha != b.hasAlpha) return false;
    return !a.hasAlpha || a.straightAlpha == b.straightAlpha;
  }
};
