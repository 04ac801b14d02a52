// The codec side of reading: one decoder per file format, opened on a path,
// asked for the first frame's facts, then for its pixels.
//
// Pixels arrive red first, 3 or 4 interleaved channels, 8-bit as in the file
// and 16-bit on the 0..32768 scale with straight alpha. Every size a file
// declares is checked in 64 bits before anything is allocated for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image_buffer.h"
#include "imageio/file_pixel_format.h"

struct FrameDescription {
  int64_t width = 0;
  int64_t height = 0;
  double resolutionX = 72.0;
  double resolutionY = 72.0;
  FilePixelFormat pixelFormat;
  int32_t compression = 0;  // TIFF tag 259; 0 for JPEG
  bool hasProfile = false;
  std::vector<unsigned char> profile;
};

class FrameDecoder {
 public:
  virtual ~FrameDecoder() = default;
  // Opens the file and reads its header; false when either fails, with the
  // reason in LastError(). Callers may retry with a fresh Open.
  virtual bool Open(const std::string& path) = 0;
  // Throws ImageIOException for frames the program cannot take.
  virtual FrameDescription Describe() = 0;
  // Fills `buffer` (the frame's size, 1 or 2 bytes a sample and its channel
  // count); throws ImageIOException(CorruptImage) on damaged pixel data.
  virtual void Decode(KWImageBuffer& buffer) = 0;
  virtual std::string LastError() const = 0;
};

std::unique_ptr<FrameDecoder> MakeJpegDecoder();
std::unique_ptr<FrameDecoder> MakeTiffDecoder();

// Most pixels a declared frame may have, whatever the machine: larger
// headers are absurd and throw std::bad_alloc before allocating.
constexpr int64_t kMaxImagePixels = int64_t(1) << 31;
// A render holds about this many copies of the decoded image (source,
// result and the medium's working layers).
constexpr int kRenderCopiesOfImage = 4;
// Throws ImageIOException(CorruptImage) for an empty frame; std::bad_alloc
// past kMaxImagePixels or for rows a buffer cannot address; and an
// ImageIOException saying so when rendering the decoded image would need
// more than the machine's physical memory (0: unknown, not checked).
void CheckDecodedSize(int64_t width, int64_t height, int channels, int bytesPerSample);
void CheckDecodedSize(int64_t width, int64_t height, int channels, int bytesPerSample,
                      uint64_t physicalMemory);

// File 16-bit 0..65535 to the program's 0..32768, rounding halves up:
// (v * 32768 + 32768) / 65535, in shifts and adds that vectorise (exact for
// every 16-bit v).
inline unsigned short FileToProgram16(unsigned short v) {
  const uint32_t x = (uint32_t(v) + 1u) << 15;
  return static_cast<unsigned short>((x + (x >> 16) + 1u) >> 16);
}
// Program 0..32768 to file 0..65535.
inline unsigned short ProgramToFile16(uint32_t v) {
  if (v > 32768u) v = 32768u;
  return static_cast<unsigned short>((v * 65535u + 16384u) >> 15);
}
