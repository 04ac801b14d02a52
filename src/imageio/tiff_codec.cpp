/*
 * Decodes RGB and RGBA TIFF files into the program's image buffer, checks a written file by
 * reading it back, and encodes images through libtiff into a descriptor or into memory. A decoder
 * must be opened, then described, then decoded, because describing rejects unsupported files and
 * records the layout that decoding relies on. Uncompressed images have a second route: libtiff
 * lays out a small file with one-byte strips, and the real rows go out by positioned writes.
 * Libtiff keeps a pointer to the caller's error string, so that string must outlive the handle.
 */
#include "imageio/tiff_codec.h"

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "imageio/frame_decoder.h"
#include "imageio/image_io_error.h"
#include "imageio/imageio_log.h"
#include "imageio/safe_replace.h"
#include "imageio/tiff_stub.h"

namespace {

// What one read allocates, for a strip, a tile or a directory, stays below
// this; larger strips are read row by row.
constexpr tmsize_t kMaxTiffAllocation = tmsize_t(1) << 28;
// Bytes of converted rows written at a time.
constexpr size_t kStripWriteBlock = size_t(1) << 20;
// Bytes written between two requests to start writing them to disk.
constexpr uint64_t kWritebackStep = uint64_t(8) << 20;
// Largest strip, in decoded bytes, that DecodeStrips takes in one buffer; above it the rows are
// read one at a time. It is atomic because it is shared by the decoders of all threads.
std::atomic<int64_t> stripBufferLimit{kMaxTiffAllocation};

// Messages longer than 511 characters are cut, since vsnprintf stops at the buffer's end and still
// terminates the text. The module name is added afterwards and does not count towards that limit.
std::string Format(const char* module, const char* fmt, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  return module ? std::string(module) + ": " + text : std::string(text);
}

// Per-handle handlers keep the codec's last message for the error texts.
int KeepError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* last = static_cast<std::string*>(user);
  // Reported once by whoever gives up, not at every retry.
  *last = Format(module, fmt, ap);
  // A nonzero result tells libtiff that the message is dealt with, so its global handler does not
  // print it as well.
  return 1;
}

int LogWarning(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
  qCDebug(lcImageIO, "TIFF warning: %s", Format(module, fmt, ap).c_str());
  return 1;
}

// Owns libtiff's open options for the length of one open call. Libtiff copies the settings into
// the handle, so this object may go away while the handle lives on, but the string behind
// `lastError` may not. Copying is disabled because two owners would free the same options twice.
struct OpenOptions {
  explicit OpenOptions(std::string* lastError) : options(TIFFOpenOptionsAlloc()) {
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, lastError);
    TIFFOpenOptionsSetWarningHandlerExtR(options, LogWarning, nullptr);
  }
  ~OpenOptions() { TIFFOpenOptionsFree(options); }
  OpenOptions(const OpenOptions&) = delete;
  OpenOptions& operator=(const OpenOptions&) = delete;
  TIFFOpenOptions* options;
};

// Holds one open file between calls. Describe fills description_, and Decode trusts it for every
// size and offset, so Decode must follow a successful Describe on the same file. Libtiff holds the
// address of lastError_ while the file is open.
class TiffDecoder final : public FrameDecoder {
 public:
  ~TiffDecoder() override { Close(); }

  bool Open(const std::string& path) override {
    Close();
    OpenOptions options(&lastError_);
    // "m": no memory mapping, so a file truncated meanwhile reads short
    // instead of faulting.
    tif_ = TIFFOpenExt(path.c_str(), "rm", options.options);
    if (!tif_ && lastError_.empty()) lastError_ = "not a TIFF file";
    return tif_ != nullptr;
  }

  // Reads the tags of the first directory and throws for whatever Decode could not handle. Tags
  // with a default in the standard are read with the defaulting call, so a file that leaves them
  // out is judged by the default value.
  FrameDescription Describe() override {
    FrameDescription d;
    uint32_t width = 0, height = 0;
    uint16_t spp = 0, bits = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = 0,
             compression = 0;
    TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression);
    // Before the channel checks: JPEG in TIFF is mostly YCbCr, and the
    // compression is what the user needs to hear about.
    if (compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG)
      throw ImageIOException(QCoreApplication::translate(
          "QObject", "JPEG compression in TIFF files is not supported."));
    // libtiff's builds may leave codecs out; the TIFF then cannot be read.
    if (!TIFFIsCODECConfigured(compression))
      throw ImageIOException(CompressionNotSupported, QString());
    // Photometric interpretation has no default, so a file without it counts as corrupt and not as
    // merely unsupported.
    if (!TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric))
      throw ImageIOException(CorruptImage, QString());
    if (photometric != PHOTOMETRIC_RGB || (spp != 3 && spp != 4))
      throw ImageIOException(UnsupportedChannels, QString());
    if ((bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT)
      throw ImageIOException(UnsupportedBitDepth, QString());
    d.compression = compression;
    d.width = width;
    d.height = height;
    // The bit depth is known to be 8 or 16 here, so bits / 8 passes exactly 1 or 2 bytes a sample.
    CheckDecodedSize(d.width, d.height, spp, bits / 8);

    FileAlphaKind alpha = FileAlphaKind::None;
    if (spp == 4) {
      uint16_t count = 0;
      uint16_t* kinds = nullptr;
      // A fourth channel counts as straight alpha unless the first extra sample is declared
      // associated; a missing or unspecified declaration therefore leaves the colours undivided.
      alpha = FileAlphaKind::Straight;
      if (TIFFGetField(tif_, TIFFTAG_EXTRASAMPLES, &count, &kinds) && count >= 1 &&
          kinds[0] == EXTRASAMPLE_ASSOCALPHA)
        alpha = FileAlphaKind::Associated;
    }
    d.pixelFormat = FilePixelFormat{bits, spp, alpha, planar == PLANARCONFIG_SEPARATE};

    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif_, TIFFTAG_XRESOLUTION, &xres) &&
        TIFFGetField(tif_, TIFFTAG_YRESOLUTION, &yres) && xres > 0 && yres > 0) {
      // Resolutions are kept per inch: 100 pixels per centimetre become 254. A file with no unit
      // is taken as if it were in inches. Without two positive values the description keeps its
      // initial resolution.
      const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
      d.resolutionX = xres * scale;
      d.resolutionY = yres * scale;
    }

    uint32_t profileSize = 0;
    void* profile = nullptr;
    if (TIFFGetField(tif_, TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile &&
        profileSize > 0) {
      d.hasProfile = true;
      const auto* bytes = static_cast<const unsigned char*>(profile);
      // The profile pointer belongs to the directory libtiff has loaded. The bytes must be copied
      // before HasFurtherPage reads another directory, which releases them.
      d.profile.assign(bytes, bytes + profileSize);
    }
    // A save writes one frame: further pages would be lost.
    if (HasFurtherPage())
      throw ImageIOException(
          QCoreApplication::translate("QObject", "multi-page TIFF files are not supported"));
    // Stored only once every check has passed, so a rejected file does not replace the layout
    // Decode works from.
    description_ = d;
    return d;
  }

  void Decode(KWImageBuffer& buffer) override {
    const FilePixelFormat& f = description_.pixelFormat;
    const int bytesPerSample = f.bitsPerSample / 8;
    // Place computes its addresses from the file's dimensions and does no bounds checks of its
    // own, so a buffer of another size or sample width has to be refused here.
    if (buffer.bytesPerSample != bytesPerSample || buffer.channels != f.channels ||
        buffer.rect.Width() != description_.width || buffer.rect.Height() != description_.height)
      throw ImageIOException(CorruptImage, QString());
    if (TIFFIsTiled(tif_))
      DecodeTiles(buffer);
    else
      DecodeStrips(buffer);
    Finish(buffer);
  }

  std::string LastError() const override { return lastError_; }

 private:
  [[noreturn]] void Corrupt() {
    qCDebug(lcImageIO, "TIFF decoding failed: %s", lastError_.c_str());
    throw ImageIOException(CorruptImage, QString());
  }

  // Walks the main chain after the first directory and comes back to it.
  // Reduced-resolution images (previews) are not pages; a directory libtiff
  // cannot read ends the walk, as it holds nothing a save could keep.
  bool HasFurtherPage() {
    bool page = false;
    while (!page && TIFFReadDirectory(tif_)) {
      uint32_t kind = 0;
      TIFFGetFieldDefaulted(tif_, TIFFTAG_SUBFILETYPE, &kind);
      // The reduced-image flag is bit 0 of the subfile type: a preview with type 1 is passed over,
      // while types 0 and 2 count as a page and stop the loop.
      page = (kind & FILETYPE_REDUCEDIMAGE) == 0;
    }
    // Decoding reads from whichever directory is current, so the walk must end on directory 0.
    // When no second directory was loaded, the handle is already there and nothing is read again.
    if (TIFFCurrentDirectory(tif_) != 0 && !TIFFSetDirectory(tif_, 0)) Corrupt();
    return page;
  }

  // Copies `rows` x `cols` pixels of a decoded strip or tile whose rows are
  // `srcRowBytes` apart to (x0, y0); plane < 0 copies whole pixels. 16-bit
  // samples come to the program's scale on the way unless Finish still has
  // to undo associated alpha on the file's scale.
  void Place(KWImageBuffer& buffer, const unsigned char* src, int64_t srcRowBytes, int64_t x0,
             int64_t y0, int64_t cols, int64_t rows, int plane) {
    const int bps = buffer.bytesPerSample;
    const int channels = buffer.channels;
    const bool scale = bps == 2 && description_.pixelFormat.alpha != FileAlphaKind::Associated;
    for (int64_t r = 0; r < rows; ++r) {
      const unsigned char* s = src + r * srcRowBytes;
      unsigned char* d =
          buffer.ByteAddress(buffer.rect.left + int(x0), buffer.rect.top + int(y0 + r));
      // Planar data holds one channel at a time, so the start moves to that channel within the
      // pixel. For 8-bit RGB, plane 2 fills bytes 2, 5, 8 and so on of the row.
      if (plane >= 0) d += plane * bps;
      // Strips hold whole samples but need not be aligned for them.
      auto* out = reinterpret_cast<unsigned short*>(d);
      if (scale && plane < 0) {
        for (int64_t i = 0; i < cols * channels; ++i) {
          unsigned short v;
          std::memcpy(&v, s + i * 2, 2);
          out[i] = FileToProgram16(v);
        }
      } else if (scale) {
        for (int64_t i = 0; i < cols; ++i) {
          unsigned short v;
          std::memcpy(&v, s + i * 2, 2);
          out[i * channels] = FileToProgram16(v);
        }
      } else if (plane < 0) {
        std::copy(s, s + cols * channels * bps, d);
      } else {
        for (int64_t c = 0; c < cols; ++c, s += bps, d += channels * bps) std::copy(s, s + bps, d);
      }
    }
  }

  // Each strip is decoded into one reused buffer and then placed. Planar files store all strips of
  // one channel before those of the next, hence the outer loop over planes; for interleaved files
  // it runs once.
  void DecodeStrips(KWImageBuffer& buffer) {
    const FilePixelFormat& f = description_.pixelFormat;
    const int64_t width = description_.width, height = description_.height;
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // The default for a missing tag is the largest 32-bit number, meaning one strip for the whole
    // image, and a stored 0 is treated alike. Clamping to the height keeps the buffer no larger
    // than the image.
    const int64_t rps = std::min<int64_t>(rowsPerStrip ? rowsPerStrip : height, height);
    const int planes = f.planar ? f.channels : 1;
    const int64_t rowBytes = width * (f.planar ? 1 : f.channels) * (f.bitsPerSample / 8);
    // With a row held to 2^28 bytes and the row count below 2^32, the product on the next line
    // stays below 2^60 and cannot overflow.
    if (rowBytes > kMaxTiffAllocation) throw std::bad_alloc();
    if (rowBytes * rps > stripBufferLimit.load()) return DecodeRows(buffer, rowBytes, planes);
    std::vector<unsigned char> strip(size_t(rowBytes * rps));
    for (int plane = 0; plane < planes; ++plane) {
      for (int64_t y = 0; y < height; y += rps) {
        // The last strip may be short: 100 rows in strips of 32 start at 0, 32, 64 and 96, and the
        // last holds 4. Asking for 32 there would make a good file look truncated.
        const int64_t rows = std::min(rps, height - y);
        const tmsize_t want = tmsize_t(rows * rowBytes);
        const uint32_t index = TIFFComputeStrip(tif_, uint32_t(y), uint16_t(plane));
        if (index >= TIFFNumberOfStrips(tif_)) Corrupt();
        // A short read is an error as well as a negative result; otherwise rows left over from the
        // previous strip would be placed as if they were new.
        if (TIFFReadEncodedStrip(tif_, index, strip.data(), want) < want) Corrupt();
        Place(buffer, strip.data(), rowBytes, 0, y, width, rows, f.planar ? plane : -1);
      }
    }
  }

  // Strips too large for one buffer, row by row: libtiff keeps the strip's
  // compressed bytes and decodes one row a call, so no decoded strip is held.
  void DecodeRows(KWImageBuffer& buffer, int64_t rowBytes, int planes) {
    const FilePixelFormat& f = description_.pixelFormat;
    // TIFFReadScanline takes no buffer size and writes as many bytes as libtiff computes for a
    // row. That number must equal the buffer's size, or the call could write past its end.
    if (TIFFScanlineSize64(tif_) != uint64_t(rowBytes)) Corrupt();
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
    // Rows are requested in ascending order within each plane, because a compressed strip can only
    // be decoded forwards; jumping back would mean decoding it again from its start.
    for (int plane = 0; plane < planes; ++plane)
      for (int64_t y = 0; y < description_.height; ++y) {
        if (TIFFReadScanline(tif_, row.data(), uint32_t(y), uint16_t(plane)) < 0) Corrupt();
        Place(buffer, row.data(), rowBytes, 0, y, description_.width, 1, f.planar ? plane : -1);
      }
  }

  void DecodeTiles(KWImageBuffer& buffer) {
    const FilePixelFormat& f = description_.pixelFormat;
    const int64_t width = description_.width, height = description_.height;
    uint32_t tileWidth = 0, tileHeight = 0;
    if (!TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tileWidth) ||
        !TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tileHeight) || tileWidth == 0 || tileHeight == 0)
      Corrupt();
    const int planes = f.planar ? f.channels : 1;
    const int64_t tileRowBytes =
        int64_t(tileWidth) * (f.planar ? 1 : f.channels) * (f.bitsPerSample / 8);
    const int64_t tileBytes = tileRowBytes * tileHeight;
    // Libtiff's own tile size must agree with the one computed here, since the buffer is sized by
    // the latter and Place steps through it by tileRowBytes.
    if (tileBytes > kMaxTiffAllocation || TIFFTileSize64(tif_) != uint64_t(tileBytes))
      throw std::bad_alloc();
    std::vector<unsigned char> tile(static_cast<size_t>(tileBytes));
    for (int plane = 0; plane < planes; ++plane) {
      for (int64_t y = 0; y < height; y += tileHeight) {
        for (int64_t x = 0; x < width; x += tileWidth) {
          const uint32_t index =
              TIFFComputeTile(tif_, uint32_t(x), uint32_t(y), 0, uint16_t(plane));
          if (index >= TIFFNumberOfTiles(tif_)) Corrupt();
          // Tiles are stored at full size even where they overhang the image, so the full byte
          // count is expected at the edges too.
          if (TIFFReadEncodedTile(tif_, index, tile.data(), tmsize_t(tileBytes)) < tileBytes)
            Corrupt();
          // The part outside the image is cut off. With a width of 300 and tiles of 256, the
          // second column copies 44 pixels a row, while the source still advances by a full tile
          // row.
          Place(buffer, tile.data(), tileRowBytes, x, y, std::min<int64_t>(tileWidth, width - x),
                std::min<int64_t>(tileHeight, height - y), f.planar ? plane : -1);
        }
      }
    }
  }

  // Associated alpha to straight, then the program's 16-bit scale (which
  // Place gave the other files already).
  void Finish(KWImageBuffer& buffer) {
    const bool associated = description_.pixelFormat.alpha == FileAlphaKind::Associated;
    if (!associated) return;
    const int channels = buffer.channels;
    const int width = buffer.rect.Width();
    for (int y = buffer.rect.top; y < buffer.rect.bottom; ++y) {
      if (buffer.bytesPerSample == 1) {
        unsigned char* p = buffer.ByteAddress(buffer.rect.left, y);
        for (int x = 0; x < width; ++x, p += channels) {
          // Undoes the multiplication by alpha, rounding to nearest: colour 64 at alpha 128 gives
          // (64 * 255 + 64) / 128 = 128. A colour above its alpha would exceed the range and is
          // capped at 255. Zero alpha leaves no colour to recover and gives black.
          const uint32_t a = p[3];
          for (int c = 0; c < 3; ++c)
            p[c] =
                a ? static_cast<unsigned char>(std::min<uint32_t>(255, (p[c] * 255u + a / 2) / a))
                  : 0;
        }
      } else {
        auto* p = reinterpret_cast<unsigned short*>(buffer.ByteAddress(buffer.rect.left, y));
        for (int x = 0; x < width; ++x, p += channels) {
          // The same division in 16 bits. The largest numerator, 65535 * 65535 + 32767, is
          // 4294868992 and still fits in 32 unsigned bits.
          const uint32_t a = p[3];
          for (int c = 0; c < 3; ++c)
            p[c] = a ? static_cast<unsigned short>(
                           std::min<uint32_t>(65535, (p[c] * 65535u + a / 2) / a))
                     : 0;
          // The scale changes only after the division, as colour and alpha must be on the same
          // scale for it. Alpha is converted here along with the colours.
          for (int c = 0; c < channels; ++c) p[c] = FileToProgram16(p[c]);
        }
      }
    }
  }

  void Close() {
    if (tif_) TIFFClose(tif_);
    // Clearing the pointer lets Open and the destructor both call Close without closing one handle
    // twice.
    tif_ = nullptr;
  }

  TIFF* tif_ = nullptr;
  std::string lastError_;
  FrameDescription description_;
};

}  // namespace

std::unique_ptr<FrameDecoder> MakeTiffDecoder() { return std::make_unique<TiffDecoder>(); }

// Returns an empty string when the file passes, otherwise the reason it does not. Dimensions,
// channels and depth are compared with `image`; pixel data is checked for being present or
// decodable, not for its values.
std::string TiffReadBackProblem(const std::string& path, const KWImageBuffer& image) {
  std::string error;
  TIFF* tif = nullptr;
  {
    OpenOptions options(&error);
    tif = TIFFOpenExt(path.c_str(), "rm", options.options);
  }
  if (!tif) return error.empty() ? "not a TIFF file" : error;
  // Declared after `error`, so the handle closes first on every return while the string its
  // handler writes to still exists.
  std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tif, TIFFClose);
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  if (int64_t(width) != image.rect.Width() || int64_t(height) != image.rect.Height() ||
      samples != image.channels || bits != image.bytesPerSample * 8)
    return "the directory does not describe the image written";
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const tmsize_t pieceSize = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  if (pieces == 0 || pieceSize <= 0) return "no pixel data";
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_NONE) {
    // Decoding an uncompressed piece is reading its bytes: it succeeds
    // exactly when they are all in the file, which the sizes show unread.
    struct stat st {};
    if (::fstat(TIFFFileno(tif), &st) != 0) return "cannot be measured";
    const uint64_t fileSize = uint64_t(st.st_size);
    uint32_t stripRows = height;
    if (!tiled) TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &stripRows);
    stripRows = std::max<uint32_t>(1, std::min(stripRows, height));
    // Rounded up: 100 rows in strips of 32 make (100 + 31) / 32 = 4 strips a plane. In a planar
    // file strip 7 is then strip 3 of its plane, starts at row 96 and needs just 4 rows.
    const uint32_t stripsPerPlane = (height + stripRows - 1) / stripRows;
    for (uint32_t i = 0; i < pieces; ++i) {
      const uint64_t offset = TIFFGetStrileOffset(tif, i);
      const uint64_t count = TIFFGetStrileByteCount(tif, i);
      // A stripped file's last strip of each plane may be short.
      const uint32_t firstRow = (i % stripsPerPlane) * stripRows;
      const uint64_t needed =
          tiled ? uint64_t(pieceSize)
                : TIFFVStripSize64(tif, std::min(stripRows, height - firstRow));
      // The offset is compared first, because fileSize - offset is unsigned and would wrap for an
      // offset past the end. Subtracting also avoids the overflow that offset + count could have
      // with damaged entries.
      if (needed == 0 || count < needed || offset > fileSize || count > fileSize - offset)
        return "pixel data missing";
    }
    return std::string();
  }
  // Compressed pieces have to be decoded to show that they are whole; one buffer serves them all,
  // as the result is thrown away.
  std::vector<unsigned char> buffer(static_cast<size_t>(pieceSize));
  for (uint32_t i = 0; i < pieces; ++i) {
    const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, i, buffer.data(), pieceSize)
                               : TIFFReadEncodedStrip(tif, i, buffer.data(), pieceSize);
    if (got <= 0) return error.empty() ? "pixel data missing" : error;
  }
  return std::string();
}

// Zero or a negative value restores the default, and larger values are cut to it. A small limit
// sends ordinary strips through DecodeRows: with 1000, any strip of more than 1000 decoded bytes
// goes row by row.
void SetTiffStripBufferLimit(int64_t bytes) {
  stripBufferLimit.store(bytes > 0 ? std::min<int64_t>(bytes, kMaxTiffAllocation)
                                   : kMaxTiffAllocation);
}

namespace {

// A file in memory for libtiff to write, and where the next write goes.
struct TiffMemoryFile {
  // Borrowed: the EncodedFile must outlive the libtiff handle, and it keeps the finished bytes
  // after the handle is closed.
  EncodedFile* bytes;
  uint64_t at = 0;
};

tmsize_t MemoryRead(thandle_t h, void* data, tmsize_t size) {
  auto* f = static_cast<TiffMemoryFile*>(h);
  // Reading at or past the end returns 0 bytes, as a file would, and keeps the subtraction below
  // from wrapping.
  if (size < 0 || f->at >= f->bytes->size()) return 0;
  const size_t n = std::min<size_t>(size_t(size), f->bytes->size() - f->at);
  std::memcpy(data, f->bytes->data() + f->at, n);
  f->at += n;
  return tmsize_t(n);
}

tmsize_t MemoryWrite(thandle_t h, void* data, tmsize_t size) {
  auto* f = static_cast<TiffMemoryFile*>(h);
  // A failure is told to libtiff, which reports it; nothing throws through it.
  if (size < 0 || !f->bytes->Write(size_t(f->at), data, size_t(size))) return -1;
  f->at += uint64_t(size);
  return size;
}

toff_t MemorySeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<TiffMemoryFile*>(h);
  const uint64_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->bytes->size() : 0;
  // The offset is unsigned, so a backward seek arrives as a huge number and the sum wraps to the
  // right place: from 10, an offset of 2^64 - 4 gives 6.
  f->at = base + offset;
  return f->at;
}

// Closing releases nothing, since the bytes belong to the caller, who uses them after TIFFClose.
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return static_cast<TiffMemoryFile*>(h)->bytes->size(); }
// Returning 0 says that mapping is unavailable, so libtiff goes through the read function.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

QString Tr(const char* text) { return QCoreApplication::translate("ImageIO", text); }

// Closes `tif` and throws the encoder's failure `text`, whose %1 is the
// codec's message and whose %d places take the size or the resolution.
[[noreturn]] void FailEncode(TIFF* tif, const std::string& lastError, const char* text,
                             const KWImageBuffer& image, const TiffWriteOptions& options) {
  TIFFClose(tif);
  QString detail = Tr(text).arg(QString::fromStdString(lastError));
  // Looks at the untranslated text, so the choice of numbers does not depend on the user's
  // language. For a 640 x 480 image the size message ends up with 640 and 480 in its two places;
  // texts without %d are left as they are.
  const bool size = std::strstr(text, "size") != nullptr;
  const double numbers[2] = {size ? double(image.rect.Width()) : options.resolutionX,
                             size ? double(image.rect.Height()) : options.resolutionY};
  for (double n : numbers) {
    const int at = detail.indexOf(QLatin1String("%d"));
    if (at >= 0) detail.replace(at, 2, QString::number(n));
  }
  throw ImageIOException(WriteFailed, detail);
}

// Any compression other than LZW or Deflate is written uncompressed. SetTags and
// UncompressedTiffStandIn both ask here, so they agree on which files are uncompressed.
uint16_t CompressionOf(const TiffWriteOptions& options) {
  if (options.compression == COMPRESSION_LZW) return COMPRESSION_LZW;
  if (options.compression == COMPRESSION_ADOBE_DEFLATE) return COMPRESSION_ADOBE_DEFLATE;
  return COMPRESSION_NONE;
}

// Sets every tag of the file; closes `tif` and throws on failure.
void SetTags(TIFF* tif, const std::string& lastError, const KWImageBuffer& image,
             const TiffWriteOptions& options) {
  auto fail = [&](const char* text) { FailEncode(tif, lastError, text, image, options); };
  const int channels = image.channels;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.rect.Width())) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.rect.Height())) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(image.bytesPerSample * 8)) &&
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, uint16_t(SAMPLEFORMAT_UINT)) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  if (!ok) fail("Cannot set size:%d x %d. Error code: %1.");
  if (!TIFFSetField(tif, TIFFTAG_COMPRESSION, CompressionOf(options)))
    fail("Cannot write property bag for TIFF. Error code: %1.");
  if (channels == 4) {
    const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    if (!TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind))
      fail("Cannot pixel format. Error code: %1.");
  }
  if (!TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(options.resolutionX)) ||
      !TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(options.resolutionY)) ||
      !TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH)))
    fail("Cannot set resolution: %d x %d. Error code: %1.");
  if (!options.profile.empty() &&
      !TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(options.profile.size()),
                    options.profile.data()))
    fail("Cannot commit frame. Error code: %1.");
  if (!options.xmp.empty() &&
      !TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(options.xmp.size()), options.xmp.data()))
    fail("Cannot commit frame. Error code: %1.");
  // Comes last because the default strip size is computed from the width, channels, depth and
  // compression set above.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
}

// One row of `image` as the file holds it: 16-bit samples on the file's
// scale, in the byte order the file declares.
void FileRow(const KWImageBuffer& image, int y, bool swapBytes, unsigned char* out) {
  const size_t samples = size_t(image.rect.Width()) * size_t(image.channels);
  const unsigned char* src = image.ByteAddress(image.rect.left, image.rect.top + y);
  // Single bytes have neither a byte order nor a second scale, so they are copied unchanged.
  if (image.bytesPerSample == 1) {
    std::copy(src, src + samples, out);
    return;
  }
  const auto* s = reinterpret_cast<const unsigned short*>(src);
  auto* d = reinterpret_cast<unsigned short*>(out);
  if (swapBytes) {
    for (size_t i = 0; i < samples; ++i) {
      const unsigned short v = ProgramToFile16(s[i]);
      // The shift is done in int and the cast drops the excess: 0x1234 becomes 0x123412 and then
      // 0x3412.
      d[i] = static_cast<unsigned short>(v << 8 | v >> 8);
    }
  } else {
    for (size_t i = 0; i < samples; ++i) d[i] = ProgramToFile16(s[i]);
  }
}

// Sets the tags and writes the pixels; closes `tif` on every path.
void Encode(TIFF* tif, const std::string& lastError, const KWImageBuffer& image,
            const TiffWriteOptions& options) {
  SetTags(tif, lastError, image, options);
  std::vector<unsigned char> row(size_t(image.rect.Width()) * image.channels *
                                 image.bytesPerSample);
  for (int y = 0; y < image.rect.Height(); ++y) {
    // No swap is asked for, since libtiff is writing in the host's order. Libtiff gets this
    // scratch row and not the image's own memory.
    FileRow(image, y, false, row.data());
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
      FailEncode(tif, lastError, "Cannot write pixels. Error code: %1.", image, options);
  }
  // TIFFClose returns no result, so the last strip and the directory are flushed first, where a
  // failure such as a full disk can still be reported.
  if (!TIFFFlush(tif))
    FailEncode(tif, lastError, "Cannot commit encoder. Error code: %1.", image, options);
  TIFFClose(tif);
}

// libtiff writes in the host's byte order.
TIFF* OpenInMemory(TiffMemoryFile& file, std::string& lastError) {
  // The options end with this function, but the handle keeps the addresses of `file` and
  // `lastError`; both must stay in place until it is closed.
  OpenOptions openOptions(&lastError);
  TIFF* tif = TIFFClientOpenExt("memory", "wm", &file, MemoryRead, MemoryWrite, MemorySeek,
                                MemoryClose, MemorySize, NoMap, NoUnmap, openOptions.options);
  if (!tif)
    throw ImageIOException(
        WriteFailed,
        Tr("Cannot initialize encoder. Error code: %1.").arg(QString::fromStdString(lastError)));
  return tif;
}

bool HostIsBigEndian() {
  const uint16_t one = 1;
  unsigned char first;
  // The number 1 is stored as bytes 0, 1 on a big-endian host and as 1, 0 on a little-endian one.
  std::memcpy(&first, &one, 1);
  return first == 0;
}

[[noreturn]] void FailPixelWrite(int error) {
  throw ImageIOException(
      WriteFailed, Tr("Cannot write pixels. Error code: %1.").arg(ErrnoDetail(error)));
}

// Writes the whole range or throws. pwrite may take only part of it, so the loop goes on from what
// was accepted, and an interrupted call is repeated. The descriptor's own file position is not
// used or moved.
void WriteAt(int fd, uint64_t at, const unsigned char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::pwrite(fd, data + done, size - done, off_t(at + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) FailPixelWrite(errno);
    // A write that accepts nothing sets no errno and would repeat forever, so it is reported as a
    // full disk.
    if (wrote == 0) FailPixelWrite(ENOSPC);
    done += size_t(wrote);
  }
}

}  // namespace

// Takes over `fd`: it is closed here when the depth is refused or the open fails, and by TIFFClose
// once libtiff has the handle. Callers must not close it again, even after an exception.
void WriteTiff(int fd, const std::string& path, const KWImageBuffer& image,
               const TiffWriteOptions& options) {
  if (image.bytesPerSample != 1 && image.bytesPerSample != 2) {
    ::close(fd);
    throw ImageIOException(Tr("Unsupported Bit Depth."));
  }
  std::string lastError;
  OpenOptions openOptions(&lastError);
  TIFF* tif = TIFFFdOpenExt(fd, path.c_str(), "w", openOptions.options);
  if (!tif) {
    ::close(fd);
    throw ImageIOException(
        WriteFailed,
        Tr("Cannot initialize encoder. Error code: %1.").arg(QString::fromStdString(lastError)));
  }
  Encode(tif, lastError, image, options);
}

// Produces the same encoding as WriteTiff, but in memory. The bytes are complete only after Encode
// has closed the handle.
EncodedFile EncodeTiff(const KWImageBuffer& image, const TiffWriteOptions& options) {
  if (image.bytesPerSample != 1 && image.bytesPerSample != 2)
    throw ImageIOException(Tr("Unsupported Bit Depth."));
  EncodedFile bytes;
  // The pixels and room for the directory and its blocks: no reallocation.
  if (!bytes.Reserve(size_t(image.rect.Width()) * size_t(image.rect.Height()) * image.channels *
                         image.bytesPerSample +
                     options.profile.size() + options.xmp.size() + 65536))
    throw std::bad_alloc();
  TiffMemoryFile file{&bytes};
  std::string lastError;
  Encode(OpenInMemory(file, lastError), lastError, image, options);
  return bytes;
}

// Returns false when this route does not apply: the output is compressed, a strip is empty or
// exceeds 32 bits, or no stub can be made. `strips` then must not be relied on. On success it
// carries the byte counts of the real strips.
bool UncompressedTiffStandIn(const KWImageBuffer& image, const TiffWriteOptions& options,
                             std::vector<unsigned char>& stub, TiffStrips& strips) {
  if (image.bytesPerSample != 1 && image.bytesPerSample != 2)
    throw ImageIOException(Tr("Unsupported Bit Depth."));
  if (CompressionOf(options) != COMPRESSION_NONE) return false;
  EncodedFile bytes;
  TiffMemoryFile file{&bytes};
  std::string lastError;
  TIFF* tif = OpenInMemory(file, lastError);
  SetTags(tif, lastError, image, options);
  // The tags decide the strips' layout and the types of their entries; one
  // placeholder byte a strip keeps the directory small.
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  const uint64_t height = uint64_t(image.rect.Height());
  const uint64_t rows = std::max<uint64_t>(1, std::min<uint64_t>(rowsPerStrip, height));
  const uint64_t rowBytes =
      uint64_t(image.rect.Width()) * uint64_t(image.channels) * uint64_t(image.bytesPerSample);
  const uint32_t count = TIFFNumberOfStrips(tif);
  std::vector<uint32_t> sizes(count);
  const unsigned char placeholder = 0;
  for (uint32_t s = 0; s < count; ++s) {
    const uint64_t first = uint64_t(s) * rows;
    // The test against the height keeps the unsigned subtraction from wrapping. With 100 rows, 32
    // a strip and 30 bytes a row, the sizes are 960, 960, 960 and 120.
    const uint64_t size = (first < height ? std::min(rows, height - first) : 0) * rowBytes;
    if (size == 0 || size > UINT32_MAX) {
      TIFFClose(tif);
      return false;
    }
    sizes[s] = uint32_t(size);
    // Raw strips skip the codec, so the single byte is stored as given and libtiff does not ask
    // for a full strip's worth of pixels. The const_cast only satisfies the function's signature.
    if (TIFFWriteRawStrip(tif, s, const_cast<unsigned char*>(&placeholder), 1) != 1)
      FailEncode(tif, lastError, "Cannot write pixels. Error code: %1.", image, options);
  }
  if (!TIFFFlush(tif))
    FailEncode(tif, lastError, "Cannot commit encoder. Error code: %1.", image, options);
  TIFFClose(tif);
  if (!MakeTiffStub(bytes.data(), bytes.size(), stub, strips)) return false;
  // The directory libtiff wrote says 1 byte for every strip, so the true sizes replace those
  // counts after the stub has been made from it.
  strips.byteCounts = std::move(sizes);
  return true;
}

// Writes all rows from offset `at` without gaps, which puts the strips directly one after another
// in order. `bigEndian` is the byte order the file declares, and 16-bit samples are swapped when
// the host's differs.
void WriteUncompressedStrips(int fd, uint64_t at, const KWImageBuffer& image, bool bigEndian) {
  const int height = image.rect.Height();
  const size_t rowBytes =
      size_t(image.rect.Width()) * size_t(image.channels) * size_t(image.bytesPerSample);
  // Nothing to write; this also keeps the row size from being a zero divisor below.
  if (height <= 0 || rowBytes == 0) return;
  // 8-bit rows without padding are the file's bytes already.
  const bool asTheyAre = image.bytesPerSample == 1 && size_t(image.rowBytes) == rowBytes;
  const bool swapBytes = HostIsBigEndian() != bigEndian;
  // Converted rows go out in blocks small enough to stay in cache.
  const size_t blockBytes = asTheyAre ? size_t(kWritebackStep) : kStripWriteBlock;
  // Whole rows only, and at least one even if a row is larger than a block. A 16-bit RGB row of
  // 1000 pixels is 6000 bytes, so 1048576 / 6000 gives 174 rows a block.
  const int blockRows = int(std::max<size_t>(1, blockBytes / rowBytes));
  std::vector<unsigned char> block(asTheyAre ? 0 : rowBytes * size_t(std::min(blockRows, height)));
  // End of the range already passed to StartWriteback. Blocks of 1044000 bytes, as in the example
  // above, add up to a request after every ninth; the last block sends whatever remains.
  uint64_t handedOver = at;
  for (int y = 0; y < height; y += blockRows) {
    const int rows = std::min(blockRows, height - y);
    const unsigned char* bytes = image.ByteAddress(image.rect.left, image.rect.top + y);
    if (!asTheyAre) {
      for (int r = 0; r < rows; ++r) FileRow(image, y + r, swapBytes, block.data() + rowBytes * r);
      bytes = block.data();
    }
    const uint64_t end = at + uint64_t(y + rows) * rowBytes;
    WriteAt(fd, end - rowBytes * size_t(rows), bytes, rowBytes * size_t(rows));
    // The disk takes these rows while the next are converted.
    if (end - handedOver >= kWritebackStep || y + rows == height) {
      StartWriteback(fd, handedOver, end);
      handedOver = end;
    }
  }
}
