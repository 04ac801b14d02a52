/*
 * Decodes and encodes JPEG through libjpeg and collects a file's marker segments. Library errors
 * come back by longjmp to a setjmp in the function that is running, which cleans up and then
 * returns false or throws. A decoder is used in the order Open, Describe, Decode, on one library
 * object that stays alive between the calls. Encoded output passes through a custom destination
 * that also starts writing it to disk along the way.
 */
#include "imageio/jpeg_codec.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <QCoreApplication>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/bit_depth.h"
#include "imageio/frame_decoder.h"
#include "imageio/image_io_error.h"
#include "imageio/imageio_log.h"
#include "imageio/safe_replace.h"

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it
// jumps back to the setjmp of the running call instead of calling exit().
struct JpegErrorManager {
  // Has to stay the first member: the handlers get a pointer to it and cast that back to the whole
  // struct.
  jpeg_error_mgr pub;
  // Valid only while the function that called setjmp is still running, so each function sets it
  // again before library calls that can fail.
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool warningsAreErrors = false;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// libjpeg passes -1 for a warning and 0 or more for trace output. Outside pixel decoding a warning
// is only logged, so a file with an odd header still opens.
void EmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (level >= 0) return;  // trace messages
  // A warning while decoding pixels means damaged data that libjpeg would
  // quietly paint grey.
  if (err->warningsAreErrors) ErrorExit(cinfo);
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  qCDebug(lcImageIO, "JPEG warning: %s", text);
}

// Replaces the library's default, which prints to stderr.
void OutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  qCDebug(lcImageIO, "JPEG: %s", text);
}

// jpeg_std_error fills in the whole table, so it must run before the three replacements or it
// would overwrite them.
void InstallErrorManager(JpegErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.message[0] = '\0';
}

// Markers bigger than this are not kept in memory by libjpeg: the length
// field of a segment cannot exceed it anyway.
constexpr unsigned kMaxMarkerLength = 0xFFFF;

// Open must succeed before Describe or Decode, which work on the header it has read. After a
// failed Open or a library error in Decode the file is closed, and the object needs a new Open.
class JpegDecoder final : public FrameDecoder {
 public:
  JpegDecoder() { InstallErrorManager(err_); }
  ~JpegDecoder() override { Close(); }

  bool Open(const std::string& path) override {
    // Lets the same object be opened again, as the retry loop in OpenImageFile does.
    Close();
    file_ = std::fopen(path.c_str(), "rbe");
    if (!file_) {
      lastError_ = std::strerror(errno);
      return false;
    }
    // Set before the library object is created, since creation itself can report an error.
    cinfo_.err = &err_.pub;
    err_.warningsAreErrors = false;
    // Returns 0 when first called and 1 after a jump from ErrorExit. If creation itself failed,
    // created_ is still false and Close skips the destroy call.
    if (setjmp(err_.jump)) {
      lastError_ = err_.message;
      Close();
      return false;
    }
    jpeg_create_decompress(&cinfo_);
    created_ = true;
    jpeg_stdio_src(&cinfo_, file_);
    // ICC profiles travel in APP2 segments. They must be requested before the header is read,
    // because the library skips segments nobody asked for.
    jpeg_save_markers(&cinfo_, JPEG_APP0 + 2, kMaxMarkerLength);
    if (jpeg_read_header(&cinfo_, TRUE) != JPEG_HEADER_OK) {
      lastError_ = "no image in the file";
      Close();
      return false;
    }
    return true;
  }

  FrameDescription Describe() override {
    FrameDescription d;
    d.width = cinfo_.image_width;
    d.height = cinfo_.image_height;
    const bool colour = cinfo_.jpeg_color_space == JCS_YCbCr || cinfo_.jpeg_color_space == JCS_RGB;
    if (cinfo_.num_components != 3 || !colour)
      throw ImageIOException(UnsupportedChannels, QString());
    // Unit 1 is dots per inch and unit 2 dots per centimetre: 118 per centimetre becomes 118 *
    // 2.54 = 299.72 dpi. Unit 0 gives only an aspect ratio, so the description keeps its default
    // resolution.
    if (cinfo_.saw_JFIF_marker && cinfo_.X_density > 0 && cinfo_.Y_density > 0 &&
        (cinfo_.density_unit == 1 || cinfo_.density_unit == 2)) {
      const double scale = cinfo_.density_unit == 2 ? 2.54 : 1.0;
      d.resolutionX = cinfo_.X_density * scale;
      d.resolutionY = cinfo_.Y_density * scale;
    }
    d.pixelFormat = FilePixelFormat{8, 3, FileAlphaKind::None, false};
    d.compression = 0;
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    // The jump target set in Open died when that call returned, so a new one is needed here.
    if (setjmp(err_.jump)) throw ImageIOException(CorruptImage, QString());
    if (jpeg_read_icc_profile(&cinfo_, &icc, &iccLength) && icc) {
      d.hasProfile = true;
      d.profile.assign(icc, icc + iccLength);
    }
    // The library allocates the profile with malloc and leaves it to the caller; without a profile
    // the pointer is null and free does nothing.
    std::free(icc);
    return d;
  }

  void Decode(KWImageBuffer& buffer) override {
    // Rows are written straight into the buffer, so one of another size or layout would be
    // overrun.
    if (buffer.bytesPerSample != 1 || buffer.channels != 3 ||
        buffer.rect.Width() != int64_t(cinfo_.image_width) ||
        buffer.rect.Height() != int64_t(cinfo_.image_height))
      throw ImageIOException(CorruptImage, QString());
    err_.warningsAreErrors = true;
    if (setjmp(err_.jump)) {
      lastError_ = err_.message;
      qCDebug(lcImageIO, "JPEG decoding failed: %s", err_.message);
      Close();
      throw ImageIOException(CorruptImage, QString());
    }
    // Takes effect only if set between reading the header and starting decompression.
    cinfo_.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo_);
    if (cinfo_.output_components != 3) ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo_));
    // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop. The row
    // address is offset by the buffer's own left and top.
    while (cinfo_.output_scanline < cinfo_.output_height) {
      JSAMPROW row =
          buffer.ByteAddress(buffer.rect.left, buffer.rect.top + int(cinfo_.output_scanline));
      jpeg_read_scanlines(&cinfo_, &row, 1);
    }
    jpeg_finish_decompress(&cinfo_);
    err_.warningsAreErrors = false;
  }

  std::string LastError() const override { return lastError_; }

 private:
  // Can be called repeatedly, because the flag and the pointer are cleared once their resource is
  // released.
  void Close() {
    if (created_) jpeg_destroy_decompress(&cinfo_);
    created_ = false;
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }

  // Points into err_ once opened, so the two must stay together at the same address.
  jpeg_decompress_struct cinfo_{};
  JpegErrorManager err_{};
  std::FILE* file_ = nullptr;
  bool created_ = false;
  std::string lastError_;
};

// Bytes of encoded output handed to the stream at a time, and written to a
// file between two requests to start writing them to disk.
constexpr size_t kOutputBlock = size_t(64) << 10;
// 1048576 bytes, which is 16 output blocks of 65536.
constexpr int64_t kWritebackStep = int64_t(1) << 20;

// libjpeg's stdio destination in larger blocks; on a file, each megabyte
// goes to the disk while the rest is encoded, so the save's sync at the end
// finds little left to wait for.
struct StreamDestination {
  // First member for the same reason as in JpegErrorManager: the callbacks cast the library's
  // pointer back to the whole struct.
  jpeg_destination_mgr pub;
  std::FILE* file;
  std::vector<JOCTET> buffer;
  int fd = -1;  // -1: a stream without a file, or one that cannot tell its place
  // File position up to which writing to disk has been requested; starts at the stream's position
  // when encoding begins.
  int64_t handedOver = 0;
};

// Writes the first size bytes of the buffer and marks it empty again. From position 0, fifteen
// full blocks reach 983040 and return early; the sixteenth reaches 1048576 and starts the
// writeback. ERREXIT does not return.
void Put(j_compress_ptr cinfo, size_t size) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  if (size > 0 && std::fwrite(dest->buffer.data(), 1, size, dest->file) != size)
    ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer.data();
  dest->pub.free_in_buffer = dest->buffer.size();
  if (dest->fd < 0) return;
  const off_t at = ::ftello(dest->file);
  if (at - dest->handedOver < kWritebackStep) return;
  // ftello also counts bytes still held by stdio, so they are flushed first; the system can only
  // write out what it has received.
  if (std::fflush(dest->file) != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
  StartWriteback(dest->fd, uint64_t(dest->handedOver), uint64_t(at));
  dest->handedOver = at;
}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer.data();
  dest->pub.free_in_buffer = dest->buffer.size();
  // A memory stream has no descriptor and a pipe has no position; either way fd becomes -1 and Put
  // only writes.
  const int fd = ::fileno(dest->file);
  const off_t at = fd >= 0 ? ::ftello(dest->file) : -1;
  dest->fd = at >= 0 ? fd : -1;
  dest->handedOver = at;
}

// The library calls this when the buffer is full, so all of it is written whatever the free count
// says. TRUE lets encoding go on; FALSE would suspend it.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  Put(cinfo, reinterpret_cast<StreamDestination*>(cinfo->dest)->buffer.size());
  return TRUE;
}

// Runs within jpeg_finish_compress and writes the partly filled last block: with 65036 of 65536
// bytes free, 500 are left.
void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestination*>(cinfo->dest);
  Put(cinfo, dest->buffer.size() - dest->pub.free_in_buffer);
  if (std::fflush(dest->file) != 0 || std::ferror(dest->file)) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

std::unique_ptr<FrameDecoder> MakeJpegDecoder() { return std::make_unique<JpegDecoder>(); }

// Reads the header only, with its own library object, because JpegDecoder keeps just the APP2
// segments.
bool ReadJpegMarkers(const std::string& path, std::vector<JpegMarker>& markers) {
  markers.clear();
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (!file) return false;
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  bool ok = false;
  if (setjmp(err.jump) == 0) {
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    for (int n = 0; n < 16; ++n) jpeg_save_markers(&cinfo, JPEG_APP0 + n, kMaxMarkerLength);
    jpeg_save_markers(&cinfo, JPEG_COM, kMaxMarkerLength);
    ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    // The list belongs to the library object and goes when that is destroyed, so each segment is
    // copied.
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; ok && m; m = m->next) {
      JpegMarker copy;
      copy.code = m->marker;
      copy.data.assign(m->data, m->data + m->data_length);
      markers.push_back(std::move(copy));
    }
  } else {
    // A jump can come after some segments were copied; the caller gets either the full list or an
    // empty one.
    markers.clear();
    ok = false;
  }
  // Also runs after a failed creation, which works because the zeroed struct has no memory manager
  // to release.
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return ok;
}

void WriteJpeg(std::FILE* file, const KWImageBuffer& image, int quality, int densityX, int densityY,
               const std::vector<JpegMarker>& markers) {
  const int width = image.rect.Width();
  const int height = image.rect.Height();
  if (image.bytesPerSample != 1 && image.bytesPerSample != 2)
    throw ImageIOException(QCoreApplication::translate("ImageIO", "Unsupported Bit Depth."));
  // Used only for rows that need converting. A width of 0 gives an empty row, and the library then
  // refuses the image.
  std::vector<unsigned char> row(size_t(width > 0 ? width : 0) * 3);
  // Made before the jump target, as the row is: a jump back skips no destructor.
  StreamDestination destination{};
  destination.pub.init_destination = InitDestination;
  destination.pub.empty_output_buffer = EmptyOutputBuffer;
  destination.pub.term_destination = TermDestination;
  destination.file = file;
  destination.buffer.resize(kOutputBlock);
  jpeg_compress_struct cinfo{};
  JpegErrorManager err{};
  InstallErrorManager(err);
  cinfo.err = &err.pub;
  // Set when the failure is in the pixel data rather than the setup.
  volatile bool writingPixels = false;
  // The flag above is volatile because a plain local changed after setjmp has no reliable value
  // after the jump. The stream stays open here; the caller closes it.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    const QString codec = QString::fromLocal8Bit(err.message);
    throw ImageIOException(
        WriteFailed,
        writingPixels
            ? QCoreApplication::translate("ImageIO", "Cannot write pixels. Error code: %1.")
                  .arg(codec)
            : QCoreApplication::translate("ImageIO", "Cannot initialize encoder. Error code: %1.")
                  .arg(codec));
  }
  jpeg_create_compress(&cinfo);
  // Set after creation, which zeroes the struct.
  cinfo.dest = &destination.pub;
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  // 8-bit RGB and RGBA rows go to the encoder as they are; 16-bit rows are
  // reduced into one row of RGB first.
  const int channels = image.channels;
  const bool direct = image.bytesPerSample == 1 && (channels == 3 || channels == 4);
  cinfo.input_components = direct ? channels : 3;
  // For RGBA the encoder steps four bytes a pixel and ignores the fourth, so alpha is dropped
  // without a copy.
  cinfo.in_color_space = direct && channels == 4 ? JCS_EXT_RGBX : JCS_RGB;
  // Depends on the input colour space set above and resets the density fields, so it has to stand
  // between the two.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;
  cinfo.X_density = UINT16(densityX);
  cinfo.Y_density = UINT16(densityY);
  jpeg_start_compress(&cinfo, TRUE);
  // Segments are accepted only after compression has started and before the first row; the JFIF
  // header is already out by then.
  for (const JpegMarker& m : markers)
    jpeg_write_marker(&cinfo, m.code, m.data.data(), unsigned(m.data.size()));
  writingPixels = true;
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = image.ByteAddress(image.rect.left, image.rect.top + y);
    if (direct) {
      // The encoder only reads the rows it is handed.
      JSAMPROW rowPointer = const_cast<unsigned char*>(src);
      jpeg_write_scanlines(&cinfo, &rowPointer, 1);
      continue;
    }
    unsigned char* dst = row.data();
    if (image.bytesPerSample == 1) {
      for (int x = 0; x < width; ++x, src += channels, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
      }
    } else {
      const auto* s16 = reinterpret_cast<const unsigned short*>(src);
      // Steps by the channel count, so the fourth sample of an RGBA pixel is passed over.
      for (int x = 0; x < width; ++x, s16 += channels, dst += 3) {
        dst[0] = To8Bit(s16[0]);
        dst[1] = To8Bit(s16[1]);
        dst[2] = To8Bit(s16[2]);
      }
    }
    JSAMPROW rowPointer = row.data();
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  // Writes the last block through TermDestination, so a full disk may show up only here and is
  // still reported as a failure to write pixels.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
}
