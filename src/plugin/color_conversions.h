// Colours in the host's terms: the engine's colour models against the
// host's colour spaces, the once-per-load probe of the host's colour
// services, one colour with fixed fallbacks, the host's picker and 8-bit
// images through the host's colour-space suite.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "image/image_buffer.h"
#include "image/pixel_format.h"
#include "plugin/host_api.h"

using HostColor = std::array<int16_t, 4>;

int16_t ColorModelToHostSpace(int32_t model);
int32_t HostSpaceToColorModel(int16_t space);

// Fills the table on its first call after loading; whether the host
// converts the pair (both among RGB, grey and CMYK).
bool ProbeColorServices(int16_t source, int16_t result);
HostColor HostConvertColor(int16_t source, const HostColor &in, int16_t result);
// The host's colour services for a prepared request; nonzero when it has
// none, the user cancelled or it failed.
int16_t HostPickColor(DauberyColorServicesInfo &info);

// An 8-bit image of `format` into `target`'s model, without alpha, rows
// padded to 4 bytes. 0 with `converted` set; -108 out of memory; -1 when the
// host has no colour-space suite or the layouts do not fit. The source is
// never changed.
int32_t HostConvertImage8(const KWImageBuffer &image, const PixelFormat &format,
                          const PixelFormat &target,
                          std::unique_ptr<KWImageBuffer> &converted);
