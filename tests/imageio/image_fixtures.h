// Image files made by the tests themselves: TIFF and JPEG writers that give
// exact control over the file's layout, and exiftool for metadata.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/image_buffer.h"

struct TiffFixture {
  int width = 8;
  int height = 6;
  int bits = 8;
  int samples = 3;
  bool tiled = false;
  bool planar = false;
  int compression = 1;
  bool associatedAlpha = false;
  int photometric = 2;   // RGB
  int sampleFormat = 1;  // unsigned integer
  double resolution = 72.0;
  std::vector<unsigned char> profile;
  int rowsPerStrip = 3;      // of a stripped file
  uint32_t subfileType = 0;  // tag 254: 0 a page, 1 a reduced-resolution image
};

// A 20 x 18 fixture of the layout, with partial tiles and strips at both
// edges.
TiffFixture LayoutFixture(int bits, int samples, bool tiled, bool planar, int compression);

// File samples, interleaved, row after row: width x height x samples values
// of the fixture's bit depth (as uint32 for either depth).
std::vector<uint32_t> PatternSamples(const TiffFixture& f);
// Writes the samples with libtiff; false on failure.
bool WriteTiffFixture(const QString& path, const TiffFixture& f,
                      const std::vector<uint32_t>& samples);

// Writes one directory a fixture, in order, into the file's main chain;
// each page's samples are PatternSamples of its fixture.
bool WriteTiffPagesFixture(const QString& path, const std::vector<TiffFixture>& pages);

// A JPEG from 8-bit samples with `components` (1 gray, 3 RGB, 4 CMYK).
bool WriteJpegFixture(const QString& path, int width, int height, int components,
                      const std::vector<unsigned char>& samples, int quality = 92, int dpi = 72);
// The sample picture as an RGB JPEG.
bool WriteSamplePictureJpeg(const QString& path, int width, int height, int quality = 92);

// Runs exiftool with the arguments; returns its standard output, or an
// empty text with ok false when it fails.
QString RunExiftool(const QStringList& arguments, bool* ok = nullptr);

QByteArray FileBytes(const QString& path);

// A Unix socket bound at `path`, listening on nothing; its descriptor for
// the caller to close, or -1.
int BindUnixSocket(const QString& path);

// Sample (x, y, c) of a loaded buffer, either depth.
uint32_t SampleAt(const KWImageBuffer& b, int x, int y, int c);

// LittleCMS's sRGB profile, as bytes to embed.
std::vector<unsigned char> SrgbProfileBytes();

// A buffer of the given depth and channels whose samples follow a pattern
// over the whole range (0..255 or 0..32768, both ends included).
std::shared_ptr<KWImageBuffer> PatternBuffer(int width, int height, int bytesPerSample,
                                             int channels);
