/*
 * Converts single colours and 8-bit images between RGB, grey and CMYK, preferring the host's own
 * conversion. The pairs the host can convert are probed once and kept in a table in the module
 * state; single colours outside it fall back to simple arithmetic. Images go row by row through
 * the host's colour-space suite and have no such fallback. The record and the suite are read from
 * the module state, so the answers depend on what the current selector call has set there.
 */
#include "plugin/color_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "plugin/module_state.h"

namespace {

constexpr int16_t kRGB = 0, kCMYK = 2, kGrey = 4;
// The order fixes the table's indices: RGB 0, grey 1, CMYK 2. Grey to CMYK is therefore entry 2 +
// 3 * 1 = 5.
constexpr int16_t kProbeSpaces[3] = {kRGB, kGrey, kCMYK};

int ProbeIndex(int16_t space) {
  for (int i = 0; i < 3; ++i)
    if (kProbeSpaces[i] == space)
      return i;
  return -1;
}

// The components are overwritten only when the host answers 0; on failure the caller's values
// stay.
int16_t ConvertRequest(int16_t source, int16_t result, HostColor &components) {
  const DauberyFilterRecord *record = Module().record;
  if (record == nullptr || record->colorServices == nullptr)
    return -1;
  DauberyColorServicesInfo info{};
  info.infoSize = int32_t(sizeof info);
  info.selector = 1;
  info.sourceSpace = source;
  info.resultSpace = result;
  std::copy(components.begin(), components.end(), info.colorComponents);
  const int16_t answer = record->colorServices(&info);
  if (answer == 0)
    std::copy(info.colorComponents, info.colorComponents + 4,
              components.begin());
  return answer;
}

void FillTable() {
  ModuleState &m = Module();
  // Set even when the host has no colour services, so a table filled with zeros then is not probed
  // again.
  m.colorTableFilled = true;
  const bool services =
      m.record != nullptr && m.record->colorServices != nullptr;
  for (int r = 0; r < 3; ++r) {
    for (int s = 0; s < 3; ++s) {
      // A fresh probe for each pair, because a successful request overwrites it.
      HostColor probe{50, 100, 150, 200};
      m.colorTable[r + 3 * s] =
          services &&
                  ConvertRequest(kProbeSpaces[s], kProbeSpaces[r], probe) == 0
              ? 1
              : 0;
    }
  }
}

int16_t ModelChannels(int32_t model) {
  switch (model) {
  case kColorModelRGB:
    return 3;
  case kColorModelGray:
    return 1;
  case kColorModelCMYK:
    return 4;
  default:
    // Zero marks a model that HostConvertImage8 refuses.
    return 0;
  }
}

} // namespace

// Values 0 to 4 pass through, 500 becomes grey, and anything else is taken as RGB: 7 gives 0.
int16_t ColorModelToHostSpace(int32_t model) {
  if (model >= 0 && model <= 4)
    return int16_t(model);
  if (model == 500)
    return kGrey;
  return kRGB;
}

// Not an exact inverse of ColorModelToHostSpace: model 500 becomes space 4, which comes back as
// model 4.
int32_t HostSpaceToColorModel(int16_t space) {
  return space >= 0 && space <= 4 ? space : 666;
}

bool ProbeColorServices(int16_t source, int16_t result) {
  if (!Module().colorTableFilled)
    FillTable();
  const int s = ProbeIndex(source), r = ProbeIndex(result);
  return s >= 0 && r >= 0 && Module().colorTable[r + 3 * s] != 0;
}

HostColor HostConvertColor(int16_t source, const HostColor &in,
                           int16_t result) {
  if (source == result)
    return in;
  if (ProbeColorServices(source, result)) {
    HostColor out = in;
    // If the host fails on a pair that probed well, the colour comes back unconverted; the
    // arithmetic below is not tried.
    return ConvertRequest(source, result, out) == 0 ? out : in;
  }
  // A pair without a branch below returns the input unchanged.
  HostColor out = in;
  if (source == kCMYK && result == kRGB) {
    // Each of the first three components is scaled by the fourth and rounded: 128 with a fourth of
    // 200 gives 128 * 200 / 255 = 100.4, so 100.
    for (int i = 0; i < 3; ++i)
      out[size_t(i)] =
          int16_t(std::floor(double(in[size_t(i)]) * in[3] / 255.0 + 0.5));
  } else if (source == kGrey && result == kRGB) {
    out[0] = out[1] = out[2] = in[0];
  } else if (source == kRGB && result == kGrey) {
    // Adding 1 before the division rounds to the nearest value: a sum of 32 gives 33 / 3 = 11, a
    // sum of 31 gives 10.
    out[0] = int16_t((in[0] + in[1] + in[2] + 1) / 3);
  } else if (source == kCMYK && result == kGrey) {
    out[0] = in[3];
  } else if (source == kRGB && result == kCMYK) {
    // The largest component becomes the fourth value and the others are measured from it: 200,
    // 100, 50 gives 255, 155, 105, 200.
    const int16_t m = std::max({in[0], in[1], in[2]});
    out = {int16_t(in[0] - m + 255), int16_t(in[1] - m + 255),
           int16_t(in[2] - m + 255), m};
  } else if (source == kGrey && result == kCMYK) {
    out = {0, 0, 0, in[0]};
  }
  return out;
}

int16_t HostPickColor(DauberyColorServicesInfo &info) {
  const DauberyFilterRecord *record = Module().record;
  if (record == nullptr || record->colorServices == nullptr)
    return -1;
  return record->colorServices(&info);
}

int32_t HostConvertImage8(const KWImageBuffer &image, const PixelFormat &format,
                          const PixelFormat &target,
                          std::unique_ptr<KWImageBuffer> &converted) {
  const DauberyColorSpaceSuite *suite = Module().ColorSpace();
  if (suite == nullptr || suite->convert8 == nullptr) {
    DebugOutput(
        "The host has no colour-space suite; the image is left as it is.");
    return -1;
  }
  const int16_t sourceChannels = ModelChannels(format.colorModel);
  const int16_t targetChannels = ModelChannels(target.colorModel);
  const int32_t width = image.rect.Width();
  const int stride = format.colorChannels + (format.hasAlpha ? 1 : 0);
  // The width limit is there because the suite takes the entry count as an int16_t.
  if (sourceChannels == 0 || targetChannels == 0 ||
      format.colorChannels != sourceChannels ||
      target.colorChannels != targetChannels || image.bytesPerSample != 1 ||
      image.pixelBytes != stride || width > 32767 || image.rect.IsEmpty()) {
    DebugOutput("An image conversion names layouts the host cannot convert.");
    return -1;
  }
  std::unique_ptr<KWImageBuffer> out;
  std::vector<uint8_t> entries;
  try {
    out = std::make_unique<KWImageBuffer>(image.rect, 1, targetChannels);
    entries.resize(size_t(width) * 4);
  } catch (const std::bad_alloc &) {
    return -108;
  }
  for (int y = image.rect.top; y < image.rect.bottom; ++y) {
    const unsigned char *from = image.ByteAddress(image.rect.left, y);
    // The suite converts the entries in place, and RGB and grey do not fill all four bytes, so the
    // previous row's results have to be cleared.
    std::fill(entries.begin(), entries.end(), 0);
    for (int x = 0; x < width; ++x, from += stride) {
      uint8_t *e = &entries[size_t(x) * 4];
      // RGB uses bytes 1 to 3 of an entry, grey byte 3 and CMYK all four; the result is read back
      // by the same layout. Alpha is skipped by the stride.
      if (format.colorModel == kColorModelRGB) {
        e[1] = from[0], e[2] = from[1], e[3] = from[2];
      } else if (format.colorModel == kColorModelGray) {
        e[3] = from[0];
      } else {
        std::memcpy(e, from, 4);
      }
    }
    suite->convert8(ColorModelToHostSpace(format.colorModel),
                    ColorModelToHostSpace(target.colorModel), entries.data(),
                    int16_t(width));
    unsigned char *to = out->ByteAddress(image.rect.left, y);
    for (int x = 0; x < width; ++x, to += targetChannels) {
      const uint8_t *e = &entries[size_t(x) * 4];
      if (target.colorModel == kColorModelRGB) {
        to[0] = e[1], to[1] = e[2], to[2] = e[3];
      } else if (target.colorModel == kColorModelGray) {
        to[0] = e[3];
      } else {
        std::memcpy(to, e, 4);
      }
    }
  }
  // Handed over only when all rows are done, so an earlier return leaves the caller's pointer
  // untouched.
  converted = std::move(out);
  return 0;
}
