/*
 * Reads an image file into the object's members and writes pixels back out with the metadata those
 * members hold. Load picks the format from the suffix, opens the file with retries, decodes it,
 * reads its packet and turns the pixels upright. Save reuses what Load left behind (packet,
 * orientation, resolution, compression, profile), so a save normally follows a load on the same
 * object. It encodes into a temporary file beside the target, checks the result and only then
 * replaces the target. The packet has to be updated before encoding, because the encoders embed it
 * as they write.
 */
#include "imageio/image_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "imageio/frame_decoder.h"
#include "imageio/image_file_check.h"
#include "imageio/imageio_log.h"
#include "imageio/jpeg_codec.h"
#include "imageio/metadata_copy.h"
#include "imageio/orientation.h"
#include "imageio/safe_replace.h"
#include "imageio/tiff_codec.h"
#include "imageio/written_file_check.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"

namespace {

// Counted from the first failed open. With a 50 ms sleep between attempts, 2000 ms leaves room for
// about 40 retries.
constexpr int kOpenRetryMs = 2000;
constexpr int kOpenRetrySleepMs = 50;
// Looked up in the parameters of a save by UpdateMetadata; a save without this key leaves the
// resolution flag off.
constexpr int32_t kOutputResolutionKey = FourCC("SSrr");

// Uses the "ImageIO" context, while the texts of the error codes live under "QObject". A text
// moved from one to the other is no longer found under its old translation entry.
QString Tr(const char* text) { return QCoreApplication::translate("ImageIO", text); }

std::unique_ptr<FrameDecoder> MakeDecoder(ImageFileFormat format) {
  return format == ImageFileFormat::Jpeg ? MakeJpegDecoder() : MakeTiffDecoder();
}

// What the encoders accept: at least 1 dpi, and a JFIF density field's range.
bool ResolutionAccepted(double r, ImageFileFormat format) {
  // Finiteness is tested first because NaN < 1.0 is false and would let NaN through for TIFF. For
  // JPEG the rounded value counts: 65535.4 rounds to 65535 and passes, 65535.5 rounds to 65536 and
  // is refused.
  if (!std::isfinite(r) || r < 1.0) return false;
  return format != ImageFileFormat::Jpeg || std::lround(r) <= 65535;
}

}  // namespace

ImageIO::ImageIO() = default;
ImageIO::~ImageIO() = default;

// Looks at the text after the last dot only, never at the content, so "scan.old.JPG" is a JPEG. On
// false, format is left as the caller set it.
bool ImageIO::FormatOfSuffix(const QString& path, ImageFileFormat& format) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
    format = ImageFileFormat::Jpeg;
    return true;
  }
  if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
    format = ImageFileFormat::Tiff;
    return true;
  }
  return false;
}

ImageFileFormat ImageIO::FormatOfPath(const QString& path) {
  ImageFileFormat format = ImageFileFormat::Tiff;
  if (!FormatOfSuffix(path, format)) throw ImageIOException(UnsupportedFormat, QString());
  return format;
}

// Opens until it works, the file stops changing, or the time is up. The variable seen holds the
// state taken before an attempt and now the state after its failure; if they are equal, nobody
// wrote to the file meanwhile and another try would read the same bytes.
std::unique_ptr<FrameDecoder> ImageIO::OpenImageFile(const QString& path, ImageFileFormat format) {
  const QByteArray local = QFile::encodeName(path);
  // Says at once what is wrong with a file that no retry would mend.
  ImageFileState seen = CheckImageFile(local, format);
  std::unique_ptr<FrameDecoder> decoder = MakeDecoder(format);
  QElapsedTimer sinceFirstFailure;
  while (!decoder->Open(local.toStdString())) {
    ReachOpenFailure();
    qCDebug(lcImageIO, "cannot open %s: %s", local.constData(), decoder->LastError().c_str());
    if (!sinceFirstFailure.isValid()) sinceFirstFailure.start();
    // Only a file that is still changing may be another program's work in
    // progress; a header that stays unreadable is the file's own fault.
    ImageFileState now;
    if (!ImageFileStateNow(local, &now) || now == seen) {
      // The repeated check may find a specific cause, such as a file that has vanished since; the
      // general text below is thrown only if it finds none.
      CheckImageFile(local, format);
      throw ImageIOException(QCoreApplication::translate(
          "QObject", "The file is truncated or damaged: its image header cannot be read."));
    }
    if (sinceFirstFailure.elapsed() >= kOpenRetryMs) throw ImageIOException(FileBusy, QString());
    QThread::msleep(kOpenRetrySleepMs);
    // Taken after the sleep, so changes made while waiting belong to the next attempt. A file that
    // grew during the sleep and then stands still gets one more open before it is called damaged.
    seen = CheckImageFile(local, format);
  }
  return decoder;
}

void ImageIO::Load(const QString& path) {
  const ImageFileFormat format = FormatOfPath(path);
  fileName = QFileInfo(path).fileName();
  // Only the branch at the end sets this flag, so without the reset an upright file would inherit
  // it from the file loaded before.
  pixelsTurned_ = false;
  std::unique_ptr<FrameDecoder> decoder = OpenImageFile(path, format);
  Decode(*decoder);
  // Lets go of the decoder, and with it the open file, before the path is read again for the
  // packet.
  decoder.reset();
  ReadMetadata(path);
  if (OrientationTurnsPixels(orientation)) {
    // Pixels and orientation change together: a save hands the orientation to the packet, and the
    // old value beside turned pixels would make readers turn them a second time.
    image = TurnUpright(*image, orientation);
    orientation = 1;
    pixelsTurned_ = true;
  }
}

// Copies the description into the members first, then allocates the buffer and has the decoder
// fill it.
void ImageIO::Decode(FrameDecoder& decoder) {
  FrameDescription d = decoder.Describe();
  resolutionX = d.resolutionX;
  resolutionY = d.resolutionY;
  pixelFormat = d.pixelFormat;
  tiffCompression = d.compression;
  // Every load replaces the profile: a file without one must not show
  // through the previous file's.
  iccProfileSize = 0;
  iccProfile.reset();
  if (d.hasProfile && !d.profile.empty()) {
    iccProfile.reset(new unsigned char[d.profile.size()]);
    std::copy(d.profile.begin(), d.profile.end(), iccProfile.get());
    iccProfileSize = uint32_t(d.profile.size());
  }
  const int bytesPerSample = d.pixelFormat.bitsPerSample / 8;
  // Comes before the casts to int32_t and the allocation, because width and height are whatever
  // the file's header claims. A 16-bit RGB file is checked with 3 channels of 16 / 8 = 2 bytes.
  CheckDecodedSize(d.width, d.height, d.pixelFormat.channels, bytesPerSample);
  // A new buffer is made rather than the old one refilled, so whoever still shares the previous
  // image keeps its pixels.
  image = std::make_shared<KWImageBuffer>(Rect(0, 0, int32_t(d.width), int32_t(d.height)),
                                          bytesPerSample, d.pixelFormat.channels);
  decoder.Decode(*image);
}

// Returns the member itself, so assigning through the reference changes what Save writes when it
// is given no buffer. With no image loaded there is no sample size to copy, and the existing
// buffer comes back as it is, possibly null.
std::shared_ptr<KWImageBuffer>& ImageIO::PrepareOutput(const Rect& area) {
  if (!image) return outputImage;
  if (!area.IsEmpty())
    outputImage = std::make_shared<KWImageBuffer>(area, image->bytesPerSample, image->channels);
  else if (!outputImage)
    outputImage = std::make_shared<KWImageBuffer>(image->rect, image->bytesPerSample, image->channels);
  return outputImage;
}

// Fills the orientation along with the packet, which is why Load calls it before deciding whether
// to turn the pixels.
void ImageIO::ReadMetadata(const QString& path) { ReadXmp(path, metadata, orientation); }

void ImageIO::Save(const QString& source, const QString& target, const ParameterMap& params,
                   std::shared_ptr<KWImageBuffer> toWrite, float quality) {
  if (!toWrite) toWrite = outputImage;
  if (!toWrite) throw ImageIOException(GeneralError, QString());
  // The format and pixel layout are checked before a temporary exists, so a refusal here leaves
  // nothing to clean up.
  const ImageFileFormat format = FormatOfPath(target);
  if (toWrite->bytesPerSample != 1 && toWrite->bytesPerSample != 2)
    throw ImageIOException(Tr("Unsupported Bit Depth."));
  if (toWrite->channels != 3 && toWrite->channels != 4)
    throw ImageIOException(UnsupportedChannels, QString());
  // A link named by the user stays a link: its target is replaced.
  const QString file = ResolveSaveTarget(target);
  RemoveStaleTemporaries(QFileInfo(file).absolutePath());
  TemporaryFile temporary = CreateTemporaryBeside(file);
  try {
    CheckTargetWritable(file, temporary.path);
    ReachSaveStep(SaveStep::TemporaryCreated, temporary.path);
    const int fd = temporary.fd;
    // Encode takes over the descriptor. Clearing the field keeps the handler below from closing
    // the same number twice, when it might already belong to another file.
    temporary.fd = -1;
    // The packet is brought up to date first and embedded by the encoder.
    UpdateMetadata(params);
    ReachSaveStep(SaveStep::MetadataUpdated, temporary.path);
    // The codecs' messages seldom say why a write failed; errno does.
    errno = 0;
    try {
      Encode(*toWrite, format, source, fd, temporary.path, quality);
    } catch (ImageIOException& e) {
      // The exception is caught by reference, so the rethrow passes on this same object with any
      // reason added to its message.
      AddWriteFailureReason(e.message, errno);
      throw;
    }
    ReachSaveStep(SaveStep::Encoded, temporary.path);
    // The old target is still untouched here; a file that fails the check is removed by the
    // handler and never takes its place.
    CheckWrittenFile(temporary.path, format, *toWrite, target);
    FinishTemporary(temporary.path, file);
    ReachSaveStep(SaveStep::Synced, temporary.path);
  } catch (...) {
    // Still set only when the failure came before the descriptor was handed to Encode, for example
    // from the check that the target can be written.
    if (temporary.fd >= 0) ::close(temporary.fd);
    ::unlink(QFile::encodeName(temporary.path).constData());
    throw;
  }
  ReplaceWithTemporary(temporary.path, file);
  ReachSaveStep(SaveStep::Replaced, temporary.path);
}

// Settles what the source contributes, then the resolution, then branches by format. On success
// pixelFormat describes the file just written, no longer the one loaded.
void ImageIO::Encode(const KWImageBuffer& toWrite, ImageFileFormat format, const QString& source,
                     int fd, const QString& temporaryPath, float quality) {
  // Takes the descriptor: every path below closes it.
  bool sourceOpened = false;
  ImageFileFormat sourceFormat = format;
  std::vector<JpegMarker> sourceMarkers;
  // A source of another kind has no blocks to copy; a busy one ends the save.
  try {
    if (!source.isEmpty() && QFileInfo(source).isFile() && FormatOfSuffix(source, sourceFormat)) {
      // The decoder is dropped at once: opening serves to wait for a busy source and to fail the
      // save if its header cannot be read.
      OpenImageFile(source, sourceFormat);
      sourceOpened = true;
      if (sourceFormat == ImageFileFormat::Jpeg && format == ImageFileFormat::Jpeg)
        ReadJpegMarkers(QFile::encodeName(source).toStdString(), sourceMarkers);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  const bool copyBlocks = sourceOpened && sourceFormat == format;

  double rx = resolutionX, ry = resolutionY;
  if (!ResolutionAccepted(rx, format) || !ResolutionAccepted(ry, format)) {
    // Raises both values to at least 72, and NaN becomes 72 as well. A pair of 0 and 300 is
    // written as 72 and 300, but 70000 stays too large for JPEG and ends in the error below.
    rx = std::max(72.0, rx);
    ry = std::max(72.0, ry);
    if (!ResolutionAccepted(rx, format) || !ResolutionAccepted(ry, format)) {
      ::close(fd);
      QString detail = Tr("Cannot set resolution: %d x %d. Error code: %1.").arg(-1);
      // QString::arg fills only the %1, so each %d is replaced by hand; once the first is gone,
      // the same search finds the second.
      detail.replace(detail.indexOf(QLatin1String("%d")), 2, QString::number(resolutionX));
      detail.replace(detail.indexOf(QLatin1String("%d")), 2, QString::number(resolutionY));
      throw ImageIOException(WriteFailed, detail);
    }
  }

  if (format == ImageFileFormat::Jpeg) {
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
      // Saved before close, which may overwrite errno. A failed fdopen leaves the descriptor with
      // the caller; after a successful one, fclose closes both.
      const int error = errno;
      ::close(fd);
      throw ImageIOException(
          WriteFailed, Tr("Cannot initialize filestream. Error code: %1.").arg(ErrnoDetail(error)));
    }
    std::vector<JpegMarker> xmp;
    const bool newXmp = JpegXmpMarkers(metadata, xmp);
    if (!newXmp && metadata.Handle())
      qCWarning(lcImageIO, "ERROR: %s for metadata", "XMP not written, the source's left out");
    // Without an updated packet the source's own stays, unless its
    // orientation no longer holds for the turned pixels.
    const bool keepSourceXmp = !newXmp && !metadata.Handle() && !pixelsTurned_;
    std::vector<JpegMarker> markers =
        copyBlocks ? JpegMarkersToCopy(sourceMarkers, pixelsTurned_, keepSourceXmp)
                   : std::vector<JpegMarker>();
    // With segments EXIF, ICC the result is EXIF, XMP, ICC; with ICC alone it is XMP, ICC.
    if (newXmp)
      // After the EXIF segment, which readers expect first.
      markers.insert(markers.begin() + (!markers.empty() && IsExifSegment(markers.front()) ? 1 : 0),
                     std::make_move_iterator(xmp.begin()), std::make_move_iterator(xmp.end()));
    // Clamped before scaling: 0.85 gives 85, 1.7 gives 100 and -0.2 gives 0.
    const int q = int(std::lround(std::min(1.0f, std::max(0.0f, quality)) * 100.0f));
    try {
      WriteJpeg(file, toWrite, q, int(std::lround(rx)), int(std::lround(ry)), markers);
    } catch (...) {
      std::fclose(file);
      throw;
    }
    // Buffered data may fail to reach the file only now. The stream is closed in either case, and
    // the first error is the one reported.
    int error = std::fflush(file) == 0 ? 0 : errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
    if (error != 0)
      throw ImageIOException(WriteFailed,
                             Tr("Cannot commit encoder. Error code: %1.").arg(ErrnoDetail(error)));
    // Holds for 16-bit and RGBA buffers too, since WriteJpeg reduces both to 8-bit RGB.
    pixelFormat = FilePixelFormat{8, 3, FileAlphaKind::None, false};
    return;
  }

  TiffWriteOptions options;
  options.compression = tiffCompression;
  options.resolutionX = rx;
  options.resolutionY = ry;
  options.xmp = SerializedForFile(metadata, false);
  if (copyBlocks && iccProfile && iccProfileSize > 0)
    options.profile.assign(iccProfile.get(), iccProfile.get() + iccProfileSize);
  // With no new packet to embed, the writers are told that the source's own may stay.
  const bool keepXmp = options.xmp.empty();
  bool written = false;
  try {
    // An uncompressed file goes straight from the pixels to the file, its
    // directory first; any other is encoded in memory, so that it too is
    // written once, with its metadata.
    written = WriteUncompressedTiffWithMetadata(copyBlocks ? source : QString(), toWrite, options,
                                                fd, pixelsTurned_, keepXmp);
    if (!written && copyBlocks) {
      WriteTiffWithMetadata(source, EncodeTiff(toWrite, options), fd, pixelsTurned_, keepXmp);
      written = true;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (written) {
    // Some file systems report a failed write only at close, so its result counts as part of the
    // save.
    if (::close(fd) != 0)
      throw ImageIOException(WriteFailed,
                             Tr("Cannot commit encoder. Error code: %1.").arg(ErrnoDetail(errno)));
  } else {
    // Reached when the uncompressed writer declined and there is no source to copy from. The
    // descriptor goes along and is not closed here.
    WriteTiff(fd, QFile::encodeName(temporaryPath).toStdString(), toWrite, options);
  }
  pixelFormat =
      FilePixelFormat{toWrite.bytesPerSample * 8, toWrite.channels,
                      toWrite.channels == 4 ? FileAlphaKind::Straight : FileAlphaKind::None, false};
}

// The resolution parameter reaches the packet only; Encode takes the file's own from resolutionX
// and resolutionY. Without the key, 0.0 is passed with the flag off and does not stand for a
// resolution.
void ImageIO::UpdateMetadata(const ParameterMap& params) {
  const QString creatorTool = QStringLiteral("%1 %2").arg(ProductConstants::CompanyName(),
                                                          ProductConstants::FullProductName());
  const bool setResolution = params.contains(kOutputResolutionKey);
  const double ppi = setResolution ? params.value(kOutputResolutionKey).toDouble() : 0.0;
  UpdateXmp(metadata, creatorTool, orientation, setResolution, ppi);
}
