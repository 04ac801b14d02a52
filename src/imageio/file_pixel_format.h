// How the samples of an image file's frame are laid out, as the codec gave
// them: the part of the file's format a later save starts from.
#pragma once

#include <cstdint>

enum class FileAlphaKind : int32_t { None = 0, Straight = 1, Associated = 2 };

struct FilePixelFormat {
  int32_t bitsPerSample = 8;
  int32_t channels = 3;
  FileAlphaKind alpha = FileAlphaKind::None;
  bool planar = false;  // one plane per channel (TIFF only)

  bool operator==(const FilePixelFormat& o) const {
    return bitsPerSample == o.bitsPerSample && channels == o.channels && alpha == o.alpha &&
           planar == o.planar;
  }
  bool operator!=(const FilePixelFormat& o) const { return !(*this == o); }
};
