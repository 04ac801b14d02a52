// Display colour correction of 8-bit preview pixels: from the image's
// embedded ICC profile (sRGB when it has none) to the display's profile
// (sRGB when the display has none or sRGB is forced), through LittleCMS.
#pragma once

#include <QByteArray>
#include <memory>

#include "image/image.h"

// Where the display's ICC profile comes from. The X11 one reads the root
// window's _ICC_PROFILE property; tests inject their own.
class DisplayProfileProvider {
 public:
  virtual ~DisplayProfileProvider() = default;
  // The display's profile bytes; empty when there is none (sRGB is used).
  virtual QByteArray DisplayProfile() = 0;
};

// The provider of this machine: X11's root window property when a display
// can be opened through xcb, else none (sRGB).
std::unique_ptr<DisplayProfileProvider> MakeSystemDisplayProfileProvider();

// Converts the colour samples of a 3-channel RGB(A) image. With argbOut null
// the image's colour samples are replaced and alpha stays; otherwise the
// image is untouched and argbOut gets width x height pixels of B, G, R, 255,
// rows of width x 4 bytes. Any failure (unreadable profile, no transform)
// changes nothing. Allocation failure throws std::bad_alloc.
void CorrectForDisplay(Image<unsigned char>& image, const QByteArray& sourceProfile, bool forceSrgb,
                       DisplayProfileProvider& display, unsigned char* argbOut);
