#include "imageio/metadata_copy.h"

#include <QFile>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <mutex>

#include "imageio/imageio_log.h"

namespace {

constexpr char kExifHeader[] = "Exif\0\0";
constexpr size_t kExifHeaderSize = 6;
constexpr char kPhotoshopHeader[] = "Photoshop 3.0";  // and its terminating zero
constexpr size_t kPhotoshopHeaderSize = 14;
constexpr char kXmpHeader[] = "http://ns.adobe.com/xap/1.0/";  // and its zero
constexpr size_t kXmpHeaderSize = 29;
constexpr char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/";
constexpr size_t kExtendedXmpHeaderSize = 35;
constexpr uint16_t kResolutionInfo = 0x03ED;
constexpr size_t kMaxSegmentData = 65533;

void LogExiv2(int level, const char* text) {
  if (level >= Exiv2::LogMsg::warn) qCDebug(lcImageIO, "exiv2: %s", text);
}

void RouteExiv2Log() {
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
    Exiv2::LogMsg::setHandler(LogExiv2);
  });
}

bool StartsWith(const std::vector<unsigned char>& data, const char* prefix, size_t size) {
  return data.size() >= size && std::memcmp(data.data(), prefix, size) == 0;
}

void SetOrientationUpright(Exiv2::ExifData& exif) {
  const Exiv2::ExifKey key("Exif.Image.Orientation");
  auto it = exif.findKey(key);
  if (it != exif.end()) it->setValue("1");
}

// The EXIF segment re-encoded without its thumbnail; false when it cannot be.
bool CleanExif(const std::vector<unsigned char>& segment, bool pixelsTurned,
               std::vector<unsigned char>& out) {
  try {
    Exiv2::ExifData exif;
    const Exiv2::byte* tiff = segment.data() + kExifHeaderSize;
    const uint32_t size = uint32_t(segment.size() - kExifHeaderSize);
    const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(exif, tiff, size);
    Exiv2::ExifThumb(exif).erase();
    if (pixelsTurned) SetOrientationUpright(exif);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, nullptr, 0,
                              order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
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
  std::vector<unsigned char> out(segment.begin(), segment.begin() + kPhotoshopHeaderSize);
  size_t at = kPhotoshopHeaderSize;
  const size_t end = segment.size();
  while (at + 12 <= end && std::memcmp(&segment[at], "8BIM", 4) == 0) {
    const size_t start = at;
    const uint16_t id = uint16_t(segment[at + 4] << 8 | segment[at + 5]);
    size_t nameLength = segment[at + 6];
    size_t name = 1 + nameLength;
    name += name & 1;  // the Pascal name is padded to an even size
    at += 6 + name;
    if (at + 4 > end) break;
    const size_t dataSize = size_t(segment[at]) << 24 | size_t(segment[at + 1]) << 16 |
                            size_t(segment[at + 2]) << 8 | size_t(segment[at + 3]);
    at += 4;
    if (dataSize > end - at) break;
    at += dataSize + (dataSize & 1);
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
      if (CleanExif(m.data, pixelsTurned, exif.data)) out.push_back(std::move(exif));
      continue;
    }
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
  if (packet.empty() || packet.size() + kXmpHeaderSize > kMaxSegmentData) return false;
  marker.code = 0xE1;
  marker.data.assign(kXmpHeader, kXmpHeader + kXmpHeaderSize);
  marker.data.insert(marker.data.end(), packet.begin(), packet.end());
  return true;
}

void CopyTiffMetadata(const QString& source, const QString& target, bool pixelsTurned,
                      bool keepXmp) {
  RouteExiv2Log();
  try {
    auto from = Exiv2::ImageFactory::open(QFile::encodeName(source).toStdString());
    from->readMetadata();
    auto to = Exiv2::ImageFactory::open(QFile::encodeName(target).toStdString());
    to->readMetadata();
    Exiv2::ExifData exif = from->exifData();
    if (pixelsTurned) SetOrientationUpright(exif);
    // The new file's own packet stays, byte for byte.
    auto xmpTag = exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    if (xmpTag != exif.end() && !keepXmp) exif.erase(xmpTag);
    to->setExifData(exif);
    to->setIptcData(from->iptcData());
    if (!keepXmp) to->writeXmpFromPacket(true);
    to->writeMetadata();
  } catch (const std::exception& e) {
    qCDebug(lcImageIO, "exiv2: %s", e.what());
  }
}
