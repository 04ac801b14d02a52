// A photo-like test picture drawn by code: sky gradient with a sun and
// clouds, mountains, a lake, a red barn with hard edges, textured grass,
// saturated flowers and a dark tree. The same size always gives the same
// pixels; the 8-bit picture is the 16-bit one converted.
#pragma once

#include <memory>

#include "image/image.h"

std::shared_ptr<Image<unsigned short>> MakeSamplePicture16(int width, int height);
std::shared_ptr<Image<unsigned char>> MakeSamplePicture8(int width, int height);
