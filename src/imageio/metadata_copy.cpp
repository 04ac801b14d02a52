#include "imageio/metadata_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "imageio/image_io_error.h"
#include "imageio/imageio_log.h"
#include "imageio/tiff_stub.h"

namespace {

// The literal has a terminating zero of its own, so the array is 7 bytes long; the size below
// counts just the 6 that belong to the segment.
constexpr char kExifHeader[] = "Exif\0\0";
constexpr size_t kExifHeaderSize = 6;
constexpr char kPhotoshopHeader[] = "Photoshop 3.0";  // and its terminating zero
constexpr size_t kPhotoshopHeaderSize = 14;
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // and its zero
constexpr size_t kXmpHeaderSize = 29;
constexpr char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/";
constexpr size_t kExtendedXmpHeaderSize = 35;
constexpr uint16_t kResolutionInfo = 0x03ED;
// A JPEG segment's 16-bit length field counts its own two bytes, which leaves 65535 - 2 for the
// data.
constexpr size_t kMaxSegmentData = 65533;
// Header, GUID, full length and offset come before each part of an
// extension; the standard's part size leaves room to spare.
constexpr size_t kGuidSize = 32;
// This is 35 + 32 + 8 = 75 bytes, so a full part makes a segment of 75 + 65400 = 65475 bytes,
// under the limit of 65533.
constexpr size_t kExtensionPrefixSize = kExtendedXmpHeaderSize + kGuidSize + 8;
constexpr size_t kExtensionPartSize = 65400;

void LogExiv2(int level, const char* text) {
  if (level >= Exiv2::LogMsg::warn) qCDebug(lcImageIO, "exiv2: %s", text);
}

// exiv2's log level and handler are global to the process, so they are set once, even when several
// threads arrive here together.
void RouteExiv2Log() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    Exiv2::LogMsg::setHandler(LogExiv2);
  });
}

// The size is passed in because some prefixes contain zero bytes, where strlen would stop early.
// It is compared first so that memcmp stays inside the data.
bool StartsWith(const std::vector<unsigned char>& data, const char* prefix, size_t size) {
  return data.size() >= size && std::memcmp(data.data(), prefix, size) == 0;
}

uint32_t BigEndian32(const unsigned char* p) {
  // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more would
  // overflow when shifted by 24.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void AppendBigEndian32(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

void SetOrientationUpright(Exiv2::ExifData& exif) {
  const Exiv2::ExifKey key("Exif.Image.Orientation");
  auto it = exif.findKey(key);
  // Only a tag that is already there is changed; an image without an orientation does not gain
  // one.
  if (it != exif.end()) it->setValue("1");
}

// The EXIF segment re-encoded without its thumbnail; false when it cannot be.
bool CleanExif(const std::vector<unsigned char>& segment, bool pixelsTurned,
               std::vector<unsigned char>& out) {
  try {
    Exiv2::ExifData exif;
    const Exiv2::byte* tiff = segment.data() + kExifHeaderSize;
    // The caller has already matched the 6-byte header, so this subtraction cannot wrap.
    const uint32_t size = uint32_t(segment.size() - kExifHeaderSize);
    const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(exif, tiff, size);
    Exiv2::ExifThumb(exif).erase();
    if (pixelsTurned) SetOrientationUpright(exif);
    Exiv2::Blob blob;
    // With no original bytes passed in, exiv2 builds a fresh structure into the blob instead of
    // patching an old one in place. The source's byte order is kept, and little-endian is used
    // when it is unknown.
    Exiv2::ExifParser::encode(blob, nullptr, 0,
                              order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
    // The header shares the segment, so the largest blob that passes is 65533 - 6 = 65527 bytes.
    if (blob.empty() || blob.size() + kExifHeaderSize > kMaxSegmentData) {
      qCDebug(lcImageIO, "EXIF of %zu bytes does not fit a segment; not copied", blob.size());
      return false;
    }
    out.assign(kExifHeader, kExifHeader + kExifHeaderSize);
    out.insert(out.end(), blob.begin(), blob.end());
    return true;
  } catch (const std::exception& e) {
    qCDebug(lcImageIO, "exiv2: %s", e.what());
    return false;
  }
}

// The Photoshop segment without its ResolutionInfo resource; a damaged
// resource list ends the copy at the damage.
std::vector<unsigned char> WithoutResolutionInfo(const std::vector<unsigned char>& segment) {
  // The caller has matched the whole header, so at least these 14 bytes exist, and the result
  // holds them even when no resource is kept.
  std::vector<unsigned char> out(segment.begin(), segment.begin() + kPhotoshopHeaderSize);
  size_t at = kPhotoshopHeaderSize;
  const size_t end = segment.size();
  // The smallest resource takes 12 bytes: 4 of signature, 2 of id, 2 for an empty padded name and
  // 4 of data size.
  while (at + 12 <= end && std::memcmp(&segment[at], "8BIM", 4) == 0) {
    const size_t start = at;
    const uint16_t id = uint16_t(segment[at + 4] << 8 | segment[at + 5]);
    size_t nameLength = segment[at + 6];
    // The length byte counts towards the padding: an empty name takes 1 + 0, padded to 2, while a
    // name of 3 letters takes 1 + 3 = 4 and needs no padding.
    size_t name = 1 + nameLength;
    name += name & 1;  // the Pascal name is padded to an even size
    at += 6 + name;
    // The name can be up to 255 bytes long and may run past the end, so the room for the size
    // field is checked again.
    if (at + 4 > end) break;
    const size_t dataSize = size_t(segment[at]) << 24 | size_t(segment[at + 1]) << 16 |
                            size_t(segment[at + 2]) << 8 | size_t(segment[at + 3]);
    at += 4;
    // Here `at` is not beyond `end`, so the subtraction cannot wrap, and a huge size is caught
    // without being added to anything.
    if (dataSize > end - at) break;
    at += dataSize + (dataSize & 1);
    // The pad byte of an odd-sized last resource may be missing; the copy then stops at the end of
    // the segment.
    if (at > end) at = end;
    if (id != kResolutionInfo)
      out.insert(out.end(), segment.begin() + long(start), segment.begin() + long(at));
  }
  return out;
}

}  // namespace

std::vector<JpegMarker> JpegMarkersToCopy(const std::vector<JpegMarker>& source, bool pixelsTurned,
                                          bool keepXmp) {
  RouteExiv2Log();
  std::vector<JpegMarker> out;
  for (const JpegMarker& m : source) {
    // The encoder writes its own JFIF header.
    if (m.code == 0xE0 && StartsWith(m.data, "JFIF", 5)) continue;
    if (IsExifSegment(m)) {
      JpegMarker exif{m.code, {}};
      // An EXIF segment that cannot be re-encoded is left out entirely, and the `continue` keeps
      // its original bytes from being copied further down.
      if (CleanExif(m.data, pixelsTurned, exif.data)) out.push_back(std::move(exif));
      continue;
    }
    // APP1 is shared by several formats, so the header decides: both XMP kinds go, and other APP1
    // data is still copied.
    if (!keepXmp && m.code == 0xE1 &&
        (StartsWith(m.data, kXmpHeader, kXmpHeaderSize) ||
         StartsWith(m.data, kExtendedXmpHeader, kExtendedXmpHeaderSize)))
      continue;
    if (m.code == 0xED && StartsWith(m.data, kPhotoshopHeader, kPhotoshopHeaderSize)) {
      out.push_back(JpegMarker{m.code, WithoutResolutionInfo(m.data)});
      continue;
    }
    out.push_back(m);
  }
  return out;
}

bool IsExifSegment(const JpegMarker& marker) {
  return marker.code == 0xE1 && StartsWith(marker.data, kExifHeader, kExifHeaderSize);
}

bool JpegXmpMarker(const std::string& packet, JpegMarker& marker) {
  // The packet may have at most 65533 - 29 = 65504 bytes. `marker` is not touched when this fails.
  if (packet.empty() || packet.size() + kXmpHeaderSize > kMaxSegmentData) return false;
  marker.code = 0xE1;
  marker.data.assign(kXmpHeader, kXmpHeader + kXmpHeaderSize);
  marker.data.insert(marker.data.end(), packet.begin(), packet.end());
  return true;
}

bool JpegXmpMarkers(const XmpPacket& packet, std::vector<JpegMarker>& markers) {
  markers.clear();
  std::string standard, extended, guid;
  JpegMarker first;
  // The limit passed is the room left after the header, the same one that JpegXmpMarker checks
  // again.
  if (!SerializedForJpeg(packet, kMaxSegmentData - kXmpHeaderSize, standard, extended, guid) ||
      !JpegXmpMarker(standard, first))
    return false;
  // The total length and each offset are stored in 32 bits, and the GUID has a fixed width because
  // a reader finds the fields after it by position.
  if (!extended.empty() && (extended.size() > UINT32_MAX || guid.size() != kGuidSize))
    return false;
  // Nothing is added before all the checks have passed, so a false result leaves the list empty.
  markers.push_back(std::move(first));
  // An extension of 150000 bytes makes three parts, at offsets 0, 65400 and 130800, the last one
  // holding 19200 bytes.
  for (size_t at = 0; at < extended.size(); at += kExtensionPartSize) {
    JpegMarker part{0xE1, {}};
    const size_t size = std::min(kExtensionPartSize, extended.size() - at);
    part.data.reserve(kExtensionPrefixSize + size);
    part.data.assign(kExtendedXmpHeader, kExtendedXmpHeader + kExtendedXmpHeaderSize);
    part.data.insert(part.data.end(), guid.begin(), guid.end());
    AppendBigEndian32(part.data, uint32_t(extended.size()));
    AppendBigEndian32(part.data, uint32_t(at));
    part.data.insert(part.data.end(), extended.begin() + long(at),
                     extended.begin() + long(at + size));
    markers.push_back(std::move(part));
  }
  return true;
}

bool JpegExtendedXmp(const std::vector<JpegMarker>& markers, const std::string& guid,
                     std::string& extended) {
  extended.clear();
  if (guid.size() != kGuidSize) return false;
  struct Part {
    uint32_t offset;
    const JpegMarker* marker;
  };
  std::vector<Part> parts;
  uint32_t fullLength = 0;
  for (const JpegMarker& m : markers) {
    // The size test comes first, so the GUID, length and offset can then be read at fixed places
    // without further checks.
    if (m.code != 0xE1 || m.data.size() < kExtensionPrefixSize ||
        !StartsWith(m.data, kExtendedXmpHeader, kExtendedXmpHeaderSize) ||
        std::memcmp(&m.data[kExtendedXmpHeaderSize], guid.data(), kGuidSize) != 0)
      continue;
    const uint32_t length = BigEndian32(&m.data[kExtendedXmpHeaderSize + kGuidSize]);
    // The first matching part sets the full length; a later one that names another length makes
    // the whole packet invalid.
    if (parts.empty()) fullLength = length;
    if (length != fullLength) return false;
    parts.push_back(Part{BigEndian32(&m.data[kExtendedXmpHeaderSize + kGuidSize + 4]), &m});
  }
  // The named length is believed only as far as the parts can fill it.
  if (parts.empty() || fullLength == 0 || fullLength > parts.size() * kMaxSegmentData)
    return false;
  // The segments may come in any order. A Part only points into `markers`, so sorting moves no
  // segment data.
  std::stable_sort(parts.begin(), parts.end(),
                   [](const Part& a, const Part& b) { return a.offset < b.offset; });
  std::string out(fullLength, '\0');
  size_t filled = 0;
  for (const Part& p : parts) {
    const size_t size = p.marker->data.size() - kExtensionPrefixSize;
    // A part that starts beyond the filled bytes leaves a gap and fails, while repeated or
    // overlapping parts are allowed. Since `filled` never exceeds `fullLength`, neither does an
    // accepted offset, and the subtraction cannot wrap.
    if (p.offset > filled || size > fullLength - p.offset) return false;
    std::memcpy(&out[p.offset], p.marker->data.data() + kExtensionPrefixSize, size);
    filled = std::max(filled, size_t(p.offset) + size);
  }
  // The loop finds gaps between parts; this finds a missing tail.
  if (filled != fullLength) return false;
  extended = std::move(out);
  return true;
}

namespace {

[[noreturn]] void FailMetadataWrite(int error) {
  throw ImageIOException(
      WriteFailed, QCoreApplication::translate("ImageIO", "Cannot write metadata. Error code: %1.")
                       .arg(ErrnoDetail(error)));
}

[[noreturn]] void FailExiv2Write(const Exiv2::AnyError& e) {
  throw ImageIOException(
      WriteFailed, QCoreApplication::translate("ImageIO", "Cannot write metadata. Error code: %1.")
                       .arg(QString::fromLocal8Bit(e.what())));
}

EncodedFile ReadWholeFile(const QString& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) FailMetadataWrite(errno);
  EncodedFile bytes;
  struct stat st {};
  // The file's size only helps to reserve memory; the loop reads until the end whatever fstat
  // said.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.Reserve(size_t(st.st_size));
  unsigned char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    // The reason is saved before close, which may change errno. A failed append to the buffer has
    // no errno of its own and is reported as lack of memory.
    const int error = got < 0 ? errno : ENOMEM;
    if (got < 0 || !bytes.Write(bytes.size(), chunk, size_t(got))) {
      ::close(fd);
      FailMetadataWrite(error);
    }
  }
  ::close(fd);
  return bytes;
}

// Over the bytes already there rather than after truncating them: on a full
// disk only a larger result needs new space.
void WriteAt(int fd, uint64_t at, const unsigned char* data, size_t size) {
  // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. The offset
  // is explicit, and the descriptor's own position is neither used nor moved.
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::pwrite(fd, data + done, size - done, off_t(at + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) FailMetadataWrite(errno);
    // A write that takes nothing and gives no error would repeat forever, so it counts as a full
    // disk.
    if (wrote == 0) FailMetadataWrite(ENOSPC);
    done += size_t(wrote);
  }
}

// Cuts off what is left of longer earlier contents, which is why it runs after the writes.
void EndAt(int fd, uint64_t size) {
  if (::ftruncate(fd, off_t(size)) != 0) FailMetadataWrite(errno);
}

void WriteWholeFile(int fd, const unsigned char* data, size_t size) {
  WriteAt(fd, 0, data, size);
  EndAt(fd, size);
}

// The source's other images (EXIF thumbnail, sub-images, further pages)
// point at strips the new file does not have.
void DropOtherImages(Exiv2::ExifData& exif) {
  for (auto it = exif.begin(); it != exif.end();) {
    const std::string group = it->groupName();
    // Numbered groups such as "Image2" go, while the main image's "Image" has no digit after it
    // and stays. The SubIFDs tag goes too, as it would point at the images dropped here.
    const bool otherImage =
        group == "Thumbnail" || group.rfind("SubImage", 0) == 0 ||
        group.rfind("SubThumb", 0) == 0 ||
        (group.size() > 5 && group.rfind("Image", 0) == 0 && std::isdigit(static_cast<unsigned char>(group[5]))) ||
        it->key() == "Exif.Image.SubIFDs";
    it = otherImage ? exif.erase(it) : std::next(it);
  }
}

// exiv2's rewrite in memory of the TIFF `file` with the metadata; null when
// exiv2 cannot read the file. A failed rewrite throws exiv2's error.
std::unique_ptr<Exiv2::Image> RewrittenInMemory(const unsigned char* file, size_t size,
                                                const Exiv2::ExifData& exif,
                                                const Exiv2::IptcData& iptc, bool keepXmp) {
  std::unique_ptr<Exiv2::Image> to;
  try {
    // exiv2 reads directly from the caller's bytes and copies them only when it first writes, so
    // `file` must outlive the image's use.
    to.reset(Exiv2::ImageFactory::open(file, long(size)).release());
    to->readMetadata();
  } catch (const std::exception& e) {
    qCDebug(lcImageIO, "exiv2 cannot read the new file: %s", e.what());
    return nullptr;
  }
  to->setIptcData(iptc);
  to->setExifData(exif);
  // Makes exiv2 write the XMP packet as it was read from the file, not one serialized again from
  // the parsed properties.
  if (!keepXmp) to->writeXmpFromPacket(true);
  to->writeMetadata();
  return to;
}

std::vector<unsigned char> IoBytes(Exiv2::BasicIo& io) {
  if (io.open() != 0) return {};
  const long size = io.size();
  const Exiv2::byte* data = io.mmap();
  // The mapped memory belongs to `io`, so it is copied before being let go. A negative size,
  // exiv2's sign of an error, gives an empty result.
  std::vector<unsigned char> bytes(data, data + (size > 0 ? size : 0));
  io.munmap();
  io.close();
  return bytes;
}

}  // namespace

void CopyTiffMetadata(const QString& source, const QString& target, bool pixelsTurned,
                      bool keepXmp) {
  EncodedFile bytes = ReadWholeFile(target);
  // The target is already in memory by now. It is opened without O_TRUNC, so its old bytes stay in
  // place until they are overwritten.
  const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) FailMetadataWrite(errno);
  try {
    WriteTiffWithMetadata(source, std::move(bytes), fd, pixelsTurned, keepXmp);
  } catch (...) {
    ::close(fd);
    throw;
  }
  // Some file systems report a failed write only on close, so a save that seemed to succeed can
  // still fail here.
  if (::close(fd) != 0) FailMetadataWrite(errno);
}

namespace {

// The source's EXIF and IPTC as the new file takes them; false when the
// source has none exiv2 can read. A failed edit throws WriteFailed.
bool ReadSourceMetadata(const QString& source, bool pixelsTurned, bool keepXmp,
                        Exiv2::ExifData& exif, Exiv2::IptcData& iptc) {
  try {
    // Held as unique_ptr: naming exiv2's auto_ptr type warns under C++17.
    std::unique_ptr<Exiv2::Image> from(
        Exiv2::ImageFactory::open(QFile::encodeName(source).toStdString()).release());
    from->readMetadata();
    exif = from->exifData();
    iptc = from->iptcData();
  } catch (const std::exception& e) {
    qCDebug(lcImageIO, "exiv2: %s", e.what());
    return false;
  }
  // This is a separate try because the outcome differs: an unreadable source is skipped, but a
  // failed edit of tags already read ends the save.
  try {
    DropOtherImages(exif);
    if (pixelsTurned) SetOrientationUpright(exif);
    // The new file's own packet stays, byte for byte.
    auto xmpTag = exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    // TIFF keeps XMP in an ordinary tag, so the source's packet would otherwise travel along with
    // the EXIF data.
    if (xmpTag != exif.end() && !keepXmp) exif.erase(xmpTag);
  } catch (const Exiv2::AnyError& e) {
    FailExiv2Write(e);
  }
  return true;
}

// exiv2's rewrite of the stand-in `stub` with the metadata, pointed at
// `strips` laid from the word after it, and padded to them; empty when
// exiv2 cannot rewrite it or the rewrite cannot take the strips.
std::vector<unsigned char> RewrittenStandIn(const std::vector<unsigned char>& stub,
                                            const TiffStrips& strips, const Exiv2::ExifData& exif,
                                            const Exiv2::IptcData& iptc, bool keepXmp) {
  std::vector<unsigned char> rewritten;
  try {
    std::unique_ptr<Exiv2::Image> to =
        RewrittenInMemory(stub.data(), stub.size(), exif, iptc, keepXmp);
    if (to) rewritten = IoBytes(to->io());
  } catch (const std::exception& e) {
    qCDebug(lcImageIO, "exiv2 cannot rewrite the stand-in: %s", e.what());
  }
  if (rewritten.empty()) return rewritten;
  // Rounds up to a multiple of 4: 1001 becomes 1004, and 1004 stays as it is.
  const uint64_t stripsAt = (uint64_t(rewritten.size()) + 3) & ~uint64_t(3);
  if (!PointAtStrips(rewritten, strips, stripsAt)) return {};
  // The directory now names this position for its strips, so the caller must write them exactly at
  // the end of the returned bytes.
  rewritten.resize(size_t(stripsAt), 0);
  return rewritten;
}

}  // namespace

TiffMetadataWrite WriteTiffWithMetadata(const QString& source, EncodedFile encoded, int fd,
                                        bool pixelsTurned, bool keepXmp, bool wholeFile) {
  RouteExiv2Log();
  // A source without readable metadata, or a result exiv2 cannot read,
  // leaves the file as encoded.
  auto asEncoded = [&] {
    WriteWholeFile(fd, encoded.data(), encoded.size());
    return TiffMetadataWrite::AsEncoded;
  };
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  if (!ReadSourceMetadata(source, pixelsTurned, keepXmp, exif, iptc)) return asEncoded();

  // exiv2 rewrites in memory; the bytes then go to disk here, where every
  // write is checked (its own file writing can lose a failed write).
  std::vector<unsigned char> stub;
  TiffStrips strips;
  if (!wholeFile && MakeTiffStub(encoded.data(), encoded.size(), stub, strips)) {
    const std::vector<unsigned char> rewritten =
        RewrittenStandIn(stub, strips, exif, iptc, keepXmp);
    // The strips follow the directory, in their own order.
    if (!rewritten.empty()) {
      // From the first write on there is no way back to the other paths; a failure now throws.
      WriteAt(fd, 0, rewritten.data(), rewritten.size());
      uint64_t at = rewritten.size();
      for (size_t i = 0; i < strips.offsets.size();) {
        // Strips that follow each other in the encoded file go in one write.
        size_t last = i;
        uint64_t bytes = strips.byteCounts[i];
        // With offsets 8, 108 and 300 and sizes 100, 50 and 40, the first two strips join into one
        // write of 150 bytes and the third goes alone. Bytes between strips are not copied, so the
        // strips end up packed.
        while (last + 1 < strips.offsets.size() &&
               strips.offsets[last + 1] == uint64_t(strips.offsets[last]) + strips.byteCounts[last])
          bytes += strips.byteCounts[++last];
        WriteAt(fd, at, encoded.data() + strips.offsets[i], size_t(bytes));
        at += bytes;
        i = last + 1;
      }
      EndAt(fd, at);
      return TiffMetadataWrite::StandIn;
    }
    qCDebug(lcImageIO, "the stand-in's rewrite does not fit the strips; rewriting the whole file");
  }

  std::unique_ptr<Exiv2::Image> to;
  try {
    to = RewrittenInMemory(encoded.data(), encoded.size(), exif, iptc, keepXmp);
  } catch (const Exiv2::AnyError& e) {
    FailExiv2Write(e);
  }
  // Null means that exiv2 could not read the encoded file, which is still whole in `encoded` and
  // is written unchanged.
  if (!to) return asEncoded();
  Exiv2::BasicIo& io = to->io();
  if (io.open() != 0) FailMetadataWrite(EIO);
  const long written = io.size();
  // `data` belongs to `to` and is valid until munmap, so the write has to come before the release.
  const Exiv2::byte* data = io.mmap();
  // Let go before the write, whose page cache can then take the pages
  // still warm, unless exiv2 kept writing into the encoded bytes.
  const uintptr_t start = uintptr_t(data), end = start + size_t(written);
  const uintptr_t ours = uintptr_t(encoded.data());
  // The two ranges are apart when one ends before or where the other starts. If they overlap,
  // freeing `encoded` would pull the memory out from under `data`.
  if (end <= ours || start >= ours + encoded.size()) encoded = EncodedFile();
  WriteWholeFile(fd, data, size_t(written));
  io.munmap();
  io.close();
  return TiffMetadataWrite::WholeFile;
}

bool WriteUncompressedTiffWithMetadata(const QString& source, const KWImageBuffer& image,
                                       const TiffWriteOptions& options, int fd,
                                       bool pixelsTurned, bool keepXmp) {
  RouteExiv2Log();
  std::vector<unsigned char> directory;
  TiffStrips strips;
  // Each false return in this function comes before the first write, so the caller can still use
  // the descriptor for the whole file.
  if (!UncompressedTiffStandIn(image, options, directory, strips)) return false;
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  if (!source.isEmpty() && ReadSourceMetadata(source, pixelsTurned, keepXmp, exif, iptc)) {
    // A failed rewrite comes back empty and ends in the false return below; the plain directory is
    // not tried in its place.
    directory = RewrittenStandIn(directory, strips, exif, iptc, keepXmp);
  } else {
    // Nothing to copy: the stand-in's own directory serves.
    const uint64_t stripsAt = (uint64_t(directory.size()) + 3) & ~uint64_t(3);
    if (PointAtStrips(directory, strips, stripsAt))
      directory.resize(size_t(stripsAt), 0);
    else
      directory.clear();
  }
  if (directory.empty()) return false;
  WriteAt(fd, 0, directory.data(), directory.size());
  // The padded directory ends where its strips begin. A TIFF header opens with "MM" for
  // big-endian, so its first byte tells which byte order the file has.
  WriteUncompressedStrips(fd, directory.size(), image, directory[0] == 'M');
  return true;
}
