// Reading a just-written file back before it may replace anything: a short
// or damaged file (a full disk, a file-size limit, a metadata rewrite cut
// off) must never take an original's place.
#pragma once

#include <QString>

#include "image/image_buffer.h"
#include "imageio/image_io_error.h"

// Throws ImageIOException(WriteFailed) naming `target` unless `path` holds a
// complete file of `format` and of `image`'s size: a TIFF whose directory and
// every strip or tile decode, or a JPEG whose header reads and that ends
// with its end-of-image marker.
void CheckWrittenFile(const QString& path, ImageFileFormat format, const KWImageBuffer& image,
                      const QString& target);
