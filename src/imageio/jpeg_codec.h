// JPEG through libjpeg-turbo: the frame decoder, the encoder and the reading
// of a file's marker segments for copying into a new file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "image/image_buffer.h"

struct JpegMarker {
  int code = 0;  // JPEG_APP0 + n or JPEG_COM
  std::vector<unsigned char> data;
};

// Every APPn and COM segment of the file, in file order; false when the file
// does not open as a JPEG.
bool ReadJpegMarkers(const std::string& path, std::vector<JpegMarker>& markers);

// Writes `image` (8 or 16 bits, 3 or 4 channels; alpha dropped) as a
// baseline JFIF file to `file`, then the markers after the JFIF header.
// Resolution is in dots per inch and must fit the JFIF density fields.
// Throws ImageIOException(WriteFailed) with the codec's message.
void WriteJpeg(std::FILE* file, const KWImageBuffer& image, int quality, int densityX, int densityY,
               const std::vector<JpegMarker>& markers);
