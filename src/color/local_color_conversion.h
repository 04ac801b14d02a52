// The colour conversion of the stand-alone program, without a host to ask.
//
// Equal spaces copy all four components; RGB to Gray writes
// (R + G + B + 1) / 3 into all four; CMYK (255 = no ink) to RGB writes the
// three channels and 255. Every other pair leaves `out` untouched.
#pragma once

#include <cstdint>

void ConvertColorLocally(int32_t sourceSpace, const int16_t in[4], int32_t targetSpace,
                         int16_t out[4]);
