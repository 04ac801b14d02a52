// Where the 100 % crops of a photo go, chosen from the photo alone and the
// same on every run: the window of densest skin tones (a face, most often;
// the centre when no window is mostly skin), of the strongest contours (the
// most gradient of L* after a blur that flattens fine texture), and of the
// lowest variance of L*. No Qt.
#pragma once

#include <vector>

#include "lab_image.h"

namespace looksheet {

enum class CropKind { kFace, kEdges, kFlat };

struct CropWindow {
  CropKind kind;
  int left = 0, top = 0, width = 0, height = 0;
  const char* reason = "";  // how the window was found, for the sheet's title
};

// Skin under daylight: reddish, neither grey nor too dark (an RGB rule),
// and inside the usual chroma box of skin in YCbCr.
bool IsSkinTone(const uint8_t* rgb);

// Face, edges, flat, in that order; windows of side x side, or the photo's
// width or height where it is smaller.
std::vector<CropWindow> PickCropWindows(const RgbPicture& photo, const LabImage& lab, int side);

const char* CropKindName(CropKind kind);

}  // namespace looksheet
