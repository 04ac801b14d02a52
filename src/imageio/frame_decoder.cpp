#include "imageio/frame_decoder.h"

#include <new>

#include "imageio/image_io_error.h"

void CheckDecodedSize(int64_t width, int64_t height, int channels, int bytesPerSample) {
  if (width <= 0 || height <= 0) throw ImageIOException(CorruptImage, QString());
  // Each factor is below 2^32 here, so the products cannot overflow 64 bits
  // before the comparisons stop them.
  if (width > kMaxDecodedImageBytes || height > kMaxDecodedImageBytes) throw std::bad_alloc();
  const int64_t rowBytes = width * channels * bytesPerSample;
  if (rowBytes > kMaxDecodedImageBytes || rowBytes * height > kMaxDecodedImageBytes)
    throw std::bad_alloc();
}
