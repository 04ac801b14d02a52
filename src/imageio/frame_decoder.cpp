/*
 * Judges a frame by its declared size alone, in an order where each check bounds the arithmetic of
 * the next: sides, pixel count, bytes in a row, then the whole render against physical memory.
 */
#include "imageio/frame_decoder.h"

#include <unistd.h>

#include <QCoreApplication>
#include <climits>
#include <new>

#include "imageio/image_io_error.h"

namespace {

// sysconf returns -1 for what it cannot tell; that becomes 0 here, which switches the memory check
// off.
uint64_t SystemPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return uint64_t(pages) * uint64_t(pageSize);
}

QString Gigabytes(double bytes) { return QString::number(bytes / double(1 << 30), 'f', 1); }

}  // namespace

void CheckDecodedSize(int64_t width, int64_t height, int channels, int bytesPerSample) {
  CheckDecodedSize(width, height, channels, bytesPerSample, SystemPhysicalMemory());
}

void CheckDecodedSize(int64_t width, int64_t height, int channels, int bytesPerSample,
                      uint64_t physicalMemory) {
  if (width <= 0 || height <= 0) throw ImageIOException(CorruptImage, QString());
  // Each side is checked first, so the products below stay within 64 bits.
  if (width > INT32_MAX || height > INT32_MAX || width * height > kMaxImagePixels)
    throw std::bad_alloc();
  const int64_t rowBytes = width * channels * bytesPerSample;
  // A buffer's rows are padded to 4 bytes and addressed in 32 bits.
  if (rowBytes > INT32_MAX - 3) throw std::bad_alloc();
  // Row bytes and height are both below 2^31, so four times their product still fits in 64
  // unsigned bits. 20000 x 10000 pixels of 4 channels at 2 bytes need 6.4e9 bytes, shown as 6.0
  // GB.
  const uint64_t needed = uint64_t(rowBytes) * uint64_t(height) * kRenderCopiesOfImage;
  if (physicalMemory > 0 && needed > physicalMemory)
    throw ImageIOException(
        QCoreApplication::translate("QObject",
                                    "The image is too large for this computer's memory: painting "
                                    "it needs about %1 GB, the computer has %2 GB.")
            .arg(Gigabytes(double(needed)), Gigabytes(double(physicalMemory))));
}
