// TIFF through libtiff: the frame decoder (stripped or tiled, contiguous or
// planar) and the encoder (stripped, contiguous, unassociated alpha).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/image_buffer.h"
#include "imageio/encoded_file.h"
#include "imageio/tiff_stub.h"

struct TiffWriteOptions {
  int32_t compression = 1;  // tag 259 value: 1, 5 (LZW) or 8 (Deflate)
  double resolutionX = 72.0;
  double resolutionY = 72.0;
  std::vector<unsigned char> profile;  // written as tag 34675 when not empty
  std::string xmp;                     // written as tag 700 when not empty
};

// Writes `image` (8 or 16 bits, 3 or 4 channels, 16-bit on the 0..32768
// scale) to the open descriptor, which is closed on return. Throws
// ImageIOException(WriteFailed) with the codec's message.
void WriteTiff(int fd, const std::string& path, const KWImageBuffer& image,
               const TiffWriteOptions& options);

// The same file in memory, for a metadata copy to complete before anything
// is written. Throws as WriteTiff does, or std::bad_alloc.
EncodedFile EncodeTiff(const KWImageBuffer& image, const TiffWriteOptions& options);

// The stand-in (see tiff_stub.h) of the uncompressed file of `image`, made
// from the tags alone, and the real sizes of its strips: the strips can
// then go straight from the pixels to their place after the directory.
// False for a compressed file, whose strip sizes only its encoding tells.
// Throws as EncodeTiff does.
bool UncompressedTiffStandIn(const KWImageBuffer& image, const TiffWriteOptions& options,
                             std::vector<unsigned char>& stub, TiffStrips& strips);

// Writes the strips of that file, one after another from byte `at` of the
// open descriptor on, in the byte order the file declares. Throws
// ImageIOException(WriteFailed) with the system's reason.
void WriteUncompressedStrips(int fd, uint64_t at, const KWImageBuffer& image, bool bigEndian);

// Empty when `path` holds a whole TIFF of `image`'s size, channels and
// depth whose every strip or tile decodes; else what is wrong with it.
std::string TiffReadBackProblem(const std::string& path, const KWImageBuffer& image);

// Strips larger than this many bytes are read row by row; tests lower it to
// take that road with small files. 0 restores the default.
void SetTiffStripBufferLimit(int64_t bytes);
