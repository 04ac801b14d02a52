// ImageIO: the stand-alone program's reader and writer of JPEG and TIFF
// files. Loading gives upright RGB or RGBA pixels of 8 or 16 bits a sample
// (16-bit on the 0..32768 scale, straight alpha) and keeps what a later save
// of the result needs: the XMP packet, resolution, pixel format, TIFF
// compression and the embedded colour profile. Saving writes a file of the
// target's format that carries the source's metadata over, with the XMP
// packet brought up to date and embedded by the encoder itself.
//
// Files are outside input: every failure is an ImageIOException (its
// `message` is the user's text) or std::bad_alloc, never a crash. A save
// never leaves the target half written.
//
// Links Qt Core only; one caller at a time.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "image/image_buffer.h"
#include "imageio/file_pixel_format.h"
#include "imageio/image_io_error.h"
#include "imageio/xmp_metadata.h"
#include "params/parameter_map.h"

class FrameDecoder;

class ImageIO : public QObject {
  Q_OBJECT

 public:
  ImageIO();
  ~ImageIO() override;

  // Reads the file; throws ImageIOException or std::bad_alloc. Members set
  // before a failing step keep their new values.
  void Load(const QString& path);

  // Writes `image` (or `outputImage` when empty) to `target` in the format
  // of its suffix, copying the metadata of `source` when it exists and has
  // the same format. `quality` is the JPEG quality 0..1.
  void Save(const QString& source, const QString& target, const ParameterMap& params,
            std::shared_ptr<KWImageBuffer> image, float quality);

  // The buffer the rendered pixels are written back into, in the format of
  // `image`: an empty area keeps an existing one or makes one the size of
  // `image`; any other area makes a fresh one over it. New pixels are
  // uninitialised; throws std::bad_alloc.
  std::shared_ptr<KWImageBuffer>& PrepareOutput(const Rect& area);

  std::shared_ptr<KWImageBuffer> image;
  std::shared_ptr<KWImageBuffer> outputImage;
  QString fileName;
  int32_t orientation = 1;
  XmpPacket metadata;
  uint32_t iccProfileSize = 0;
  std::shared_ptr<unsigned char[]> iccProfile;
  int32_t tiffCompression = 1;
  double resolutionX = 72.0;
  double resolutionY = 72.0;
  FilePixelFormat pixelFormat;

  // The format of a path's suffix (compared in lower case); throws
  // ImageIOException(UnsupportedFormat) for anything but JPEG and TIFF.
  static ImageFileFormat FormatOfPath(const QString& path);
  // The same without throwing: false for any other suffix.
  static bool FormatOfSuffix(const QString& path, ImageFileFormat& format);

 private:
  // Opens the file and reads its header, retrying for 2 seconds before
  // FileBusy.
  std::unique_ptr<FrameDecoder> OpenImageFile(const QString& path, ImageFileFormat format);
  void Decode(FrameDecoder& decoder);
  void ReadMetadata(const QString& path);
  void Encode(const KWImageBuffer& image, ImageFileFormat format, const QString& source, int fd,
              const QString& temporaryPath, float quality);
  void UpdateMetadata(const ParameterMap& params);

  // Whether the last load turned the pixels upright.
  bool pixelsTurned_ = false;
};
