/*
 * Builds the inputs of the image tests and reads back the results. TIFF fixtures go from a
 * TiffFixture description and a flat, interleaved sample vector through one directory writer,
 * which both the single-page and the multi-page function call with an open libtiff handle. JPEG
 * fixtures go through libjpeg, and the sample picture is copied into a plain RGB vector first to
 * take the same path. The remaining helpers run exiftool, bind a socket, produce an sRGB profile,
 * and make or read in-memory buffers. Failures come back as false, -1 or an empty value, so the
 * calling test decides what to do.
 */
#include "image_fixtures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <lcms2.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstring>

#include "image/sample_picture.h"

std::vector<uint32_t> PatternSamples(const TiffFixture& f) {
  std::vector<uint32_t> s(size_t(f.width) * f.height * f.samples);
  // Any depth but 16 gets values of 0..255, so a 32-bit float fixture has the 8-bit pattern too.
  const uint32_t maxValue = f.bits == 16 ? 65535 : 255;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (int c = 0; c < f.samples; ++c) {
        // At x 2, y 1, c 2 the sum is 74 + 101 + 142 = 317. That gives 317 % 256 = 61 at 8 bits,
        // and 317 * 263 = 83371, less 65536, so 17835, at 16 bits. The different factors for x, y
        // and c make swapped rows, columns or channels show up as wrong values.
        uint32_t v =
            uint32_t(x * 37 + y * 101 + c * 71) * (f.bits == 16 ? 263 : 1) % (maxValue + 1);
        s[(size_t(y) * f.width + x) * f.samples + c] = v;
      }
  return s;
}

TiffFixture LayoutFixture(int bits, int samples, bool tiled, bool planar, int compression) {
  TiffFixture f;
  // Tiles of 16 cover 20 x 18 as a 2 x 2 grid, whose last column holds 4 pixel columns and whose
  // last row holds 2 pixel rows.
  f.width = 20;
  f.height = 18;
  f.bits = bits;
  f.samples = samples;
  f.tiled = tiled;
  f.planar = planar;
  f.compression = compression;
  return f;
}

namespace {

// One directory; the caller writes it out (TIFFWriteDirectory or TIFFClose).
bool WriteTiffDirectory(TIFF* tif, const TiffFixture& f, const std::vector<uint32_t>& samples) {
  if (f.subfileType != 0) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, f.subfileType);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(f.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(f.height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(f.samples));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(f.bits));
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(f.sampleFormat));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(f.photometric));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
               uint16_t(f.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
  // Setting the compression brings in the codec with its own tags. The JPEG colour mode below is
  // such a tag, so it can only be set after this.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(f.compression));
  // RGB samples in, YCbCr in the file.
  if (f.compression == COMPRESSION_JPEG && f.photometric == PHOTOMETRIC_YCBCR)
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, int(JPEGCOLORMODE_RGB));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(f.resolution));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(f.resolution));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  if (!f.profile.empty())
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(f.profile.size()), f.profile.data());
  // Only RGB with a fourth sample declares alpha. In a CMYK file the fourth sample is an ink, and
  // tagging it as extra would change what the file means.
  const bool alpha = f.photometric == PHOTOMETRIC_RGB && f.samples == 4;
  if (alpha) {
    const uint16_t kind = f.associatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
  }
  const int bytes = f.bits / 8;
  // Separate planes are written one channel at a time: RGBA is 4 planes of 1 sample per pixel,
  // while contiguous data is 1 plane of 4. The loops below serve both cases with these two counts.
  const int planes = f.planar ? f.samples : 1;
  const int perPixel = f.planar ? 1 : f.samples;
  auto put = [&](unsigned char* dst, uint32_t v) {
    if (bytes == 1)
      *dst = static_cast<unsigned char>(v);
    else if (bytes == 2)
      *reinterpret_cast<uint16_t*>(dst) = static_cast<uint16_t>(v);
    else {
      // The 8-bit pattern becomes a float of 0..1, so 51 is stored as 0.2.
      const float value = float(v) / 255.0f;
      std::memcpy(dst, &value, 4);
    }
  };
  bool ok = true;
  if (f.tiled) {
    // TIFF wants tile sides in multiples of 16, so this is the smallest tile there is.
    const uint32_t tw = 16, th = 16;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
    std::vector<unsigned char> tile(size_t(tw) * th * perPixel * bytes);
    for (int plane = 0; plane < planes; ++plane)
      for (uint32_t ty = 0; ty < uint32_t(f.height); ty += th)
        for (uint32_t tx = 0; tx < uint32_t(f.width); tx += tw) {
          // Edge tiles are written at full size. Without the clearing, their padding would repeat
          // samples of the tile before.
          std::fill(tile.begin(), tile.end(), 0);
          for (uint32_t y = 0; y < th && ty + y < uint32_t(f.height); ++y)
            for (uint32_t x = 0; x < tw && tx + x < uint32_t(f.width); ++x)
              for (int c = 0; c < perPixel; ++c) {
                // The source vector is interleaved in both cases, so a planar file picks its one
                // channel by the plane number.
                const int channel = f.planar ? plane : c;
                put(&tile[((y * tw + x) * perPixel + c) * bytes],
                    samples[(size_t(ty + y) * f.width + tx + x) * f.samples + channel]);
              }
          // A failed tile clears ok, but the remaining tiles are still attempted.
          ok &= TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, uint16_t(plane)),
                                     tile.data(), tmsize_t(tile.size())) >= 0;
        }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(f.rowsPerStrip));
    std::vector<unsigned char> row(size_t(f.width) * perPixel * bytes);
    for (int plane = 0; plane < planes; ++plane)
      for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x)
          for (int c = 0; c < perPixel; ++c) {
            const int channel = f.planar ? plane : c;
            put(&row[(size_t(x) * perPixel + c) * bytes],
                samples[(size_t(y) * f.width + x) * f.samples + channel]);
          }
        // Compressed strips can only be appended to, so rows must ascend within a plane and one
        // plane must end before the next begins.
        ok &= TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(plane)) >= 0;
      }
  }
  return ok;
}

}  // namespace

bool WriteTiffFixture(const QString& path, const TiffFixture& f,
                      const std::vector<uint32_t>& samples) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  const bool ok = WriteTiffDirectory(tif, f, samples);
  // Closing also writes out the directory, so the file is not readable as a TIFF before this.
  TIFFClose(tif);
  return ok;
}

bool WriteTiffPagesFixture(const QString& path, const std::vector<TiffFixture>& pages) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  bool ok = true;
  // TIFFWriteDirectory ends the current directory and starts an empty one, which is why each page
  // sets all its tags again. It is skipped for a page whose pixels failed.
  for (const TiffFixture& page : pages)
    ok &= WriteTiffDirectory(tif, page, PatternSamples(page)) && TIFFWriteDirectory(tif);
  TIFFClose(tif);
  return ok;
}

bool WriteJpegFixture(const QString& path, int width, int height, int components,
                      const std::vector<unsigned char>& samples, int quality, int dpi) {
  std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // The error manager must be in place before the compressor is created, as creation can already
  // report through it. libjpeg's standard one ends the process on a fatal error, so a false result
  // can only come from opening or closing the file.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on the input colour space, so that is set before. They also overwrite
  // quality and density, so those are set after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Unit 1 means dots per inch.
  cinfo.density_unit = 1;
  cinfo.X_density = UINT16(dpi);
  cinfo.Y_density = UINT16(dpi);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < height; ++y) {
    // libjpeg takes a non-const row but only reads it when compressing. The vector must hold width
    // x height x components bytes.
    JSAMPROW row = const_cast<unsigned char*>(&samples[size_t(y) * width * components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Buffered bytes may reach the disk only here, so a full disk can still turn the result into
  // false.
  return std::fclose(file) == 0;
}

bool WriteSamplePictureJpeg(const QString& path, int width, int height, int quality) {
  auto picture = MakeSamplePicture8(width, height);
  std::vector<unsigned char> samples(size_t(width) * height * 3);
  // Copying by row makes the packed vector independent of how the picture spaces its rows. Each
  // pixel is taken as three bytes.
  for (int y = 0; y < height; ++y)
    std::memcpy(&samples[size_t(y) * width * 3], picture->PixelAddress(0, y), size_t(width) * 3);
  return WriteJpegFixture(path, width, height, 3, samples, quality);
}

QString RunExiftool(const QStringList& arguments, bool* ok) {
  QProcess process;
  process.start(QStringLiteral("exiftool"), arguments);
  // This is also false when exiftool cannot be started, so a machine without it gets the same
  // failure as a run of over 60 seconds.
  const bool finished = process.waitForFinished(60000);
  const bool good =
      finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  if (ok) *ok = good;
  return good ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

int BindUnixSocket(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An equally long name is refused too, because the path needs room for its closing zero, which
  // the zeroed address provides.
  if (size_t(name.size()) >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0) return -1;
  // Binding creates the socket's file and fails if the path already exists.
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(listener);
    return -1;
  }
  return listener;
}

uint32_t SampleAt(const KWImageBuffer& b, int x, int y, int c) {
  // Coordinates count from the corner of the buffer's rectangle, so (0, 0) is its first pixel even
  // when the rectangle starts elsewhere.
  const unsigned char* p = b.ByteAddress(b.rect.left + x, b.rect.top + y);
  if (b.bytesPerSample == 1) return p[c];
  return reinterpret_cast<const unsigned short*>(p)[c];
}

std::vector<unsigned char> SrgbProfileBytes() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  // The call without a buffer only reports the size needed; the second one fills the vector.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<unsigned char> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

std::shared_ptr<KWImageBuffer> PatternBuffer(int width, int height, int bytesPerSample,
                                             int channels) {
  auto b = std::make_shared<KWImageBuffer>(Rect(0, 0, width, height), bytesPerSample, channels);
  // Two-byte samples use a scale that ends at 32768, not 65535, so the range has 32769 values.
  const uint32_t top = bytesPerSample == 1 ? 255 : 32768;
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        // A fixed start value makes every run give the same samples. The low 8 bits are dropped
        // below because they repeat after few steps in this kind of generator.
        state = state * 1103515245u + 12345u;
        uint32_t v = (state >> 8) % (top + 1);
        // Columns 0 and 1 force both ends of the range into any buffer at least two pixels wide.
        // The generator has already stepped, so these overrides do not shift later samples.
        if (x == 0) v = 0;
        if (x == 1) v = top;
        // Column 2 of a deep buffer mixes the smallest nonzero value with the middle one: y 2, c 1
        // gives 15 % 5 = 0 and so 1, while y 0, c 1 gives 16384.
        if (x == 2 && bytesPerSample == 2) v = uint32_t(y * 7 + c) % 5 == 0 ? 1 : 16384;
        unsigned char* p = b->ByteAddress(x, y);
        if (bytesPerSample == 1)
          p[c] = static_cast<unsigned char>(v);
        else
          reinterpret_cast<unsigned short*>(p)[c] = static_cast<unsigned short>(v);
      }
  return b;
}
