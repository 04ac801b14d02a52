#include "imageio/xmp_metadata.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "imageio/imageio_log.h"
#include "imageio/jpeg_codec.h"
#include "imageio/metadata_copy.h"

namespace {

struct XmpFileCloser {
  void operator()(XmpFilePtr f) const {
    if (f) xmp_files_free(f);
  }
};
using XmpFileHandle = std::unique_ptr<_XmpFile, XmpFileCloser>;

void LogToolkitError() {
  qCWarning(lcImageIO, "ERROR: %s for metadata",
            qPrintable(QStringLiteral("XMP error %1").arg(xmp_get_error())));
}

constexpr char kNsXmpNote[] = "http://ns.adobe.com/xmp/note/";
constexpr char kHasExtendedXmp[] = "HasExtendedXMP";
constexpr uint32_t kPlainText = XMP_SERIAL_OMITPACKETWRAPPER | XMP_SERIAL_OMITALLFORMATTING;

// Empty text when the toolkit fails.
std::string TextOf(XmpPtr xmp, uint32_t options) {
  XmpStringPtr text = xmp_string_new();
  std::string out;
  if (xmp_serialize(xmp, text, options, 0))
    out = xmp_string_cstr(text);
  else
    LogToolkitError();
  xmp_string_free(text);
  return out;
}

// xmp_copy shares the tree with its original; a copy to change goes
// through text.
XmpPacket Parsed(const std::string& text) {
  XmpPacket out;
  if (text.empty()) return out;
  if (XmpPtr xmp = xmp_new(text.data(), text.size()))
    out.Adopt(xmp);
  else
    LogToolkitError();
  return out;
}

XmpPtr Ptr(const XmpPacket& packet) { return static_cast<XmpPtr>(packet.Handle()); }

struct PropertyName {
  std::string schema, path;  // path is "prefix:name"
};

std::vector<PropertyName> TopLevelProperties(XmpPtr xmp) {
  std::vector<PropertyName> out;
  std::vector<std::string> schemas;
  XmpStringPtr schema = xmp_string_new(), path = xmp_string_new();
  if (XmpIteratorPtr it = xmp_iterator_new(xmp, nullptr, nullptr, XMP_ITER_JUSTCHILDREN)) {
    while (xmp_iterator_next(it, schema, nullptr, nullptr, nullptr))
      schemas.emplace_back(xmp_string_cstr(schema));
    xmp_iterator_free(it);
  }
  for (const std::string& ns : schemas) {
    XmpIteratorPtr it = xmp_iterator_new(xmp, ns.c_str(), nullptr, XMP_ITER_JUSTCHILDREN);
    if (!it) continue;
    while (xmp_iterator_next(it, nullptr, path, nullptr, nullptr))
      out.push_back(PropertyName{ns, xmp_string_cstr(path)});
    xmp_iterator_free(it);
  }
  xmp_string_free(schema);
  xmp_string_free(path);
  return out;
}

bool IsProperty(const PropertyName& p, const char* schema, const char* name) {
  const size_t colon = p.path.find(':');
  return p.schema == schema && colon != std::string::npos &&
         p.path.compare(colon + 1, std::string::npos, name) == 0;
}

// What the program sets, and what readers need to show the picture right
// side up, stays in a JPEG's standard packet.
bool StaysInStandardPacket(const PropertyName& p) {
  static const std::pair<const char*, const char*> kStays[] = {
      {NS_XAP, "CreatorTool"},    {NS_TIFF, "Orientation"},    {NS_TIFF, "XResolution"},
      {NS_TIFF, "YResolution"},   {NS_TIFF, "ResolutionUnit"}, {kNsXmpNote, kHasExtendedXmp}};
  for (const auto& stays : kStays)
    if (IsProperty(p, stays.first, stays.second)) return true;
  return false;
}

// The descriptions of `extension` beside those of `standard` in one RDF
// text, which the parser merges. Both are the toolkit's own plain text.
std::string Spliced(const std::string& standard, const std::string& extension) {
  const size_t open = extension.find("<rdf:RDF");
  const size_t from = open == std::string::npos ? open : extension.find('>', open);
  const size_t to = extension.rfind("</rdf:RDF>");
  const size_t at = standard.rfind("</rdf:RDF>");
  if (from == std::string::npos || to == std::string::npos || to < from ||
      at == std::string::npos)
    return std::string();
  std::string out = standard;
  out.insert(at, extension, from + 1, to - from - 1);
  return out;
}

// A JPEG's packet scan finds only its standard packet; the extension it
// names is merged in, its properties replacing those of the same name, as
// the toolkit's JPEG handler does. The note itself goes: a save writes its
// own.
void MergeJpegExtension(const QString& path, XmpPacket& packet) {
  XmpStringPtr value = xmp_string_new();
  const bool noted = xmp_get_property(Ptr(packet), kNsXmpNote, kHasExtendedXmp, value, nullptr);
  const std::string guid = noted ? xmp_string_cstr(value) : std::string();
  xmp_string_free(value);
  std::vector<JpegMarker> markers;
  if (!noted || !ReadJpegMarkers(QFile::encodeName(path).toStdString(), markers)) return;
  xmp_delete_property(Ptr(packet), kNsXmpNote, kHasExtendedXmp);
  std::string extended;
  if (!JpegExtendedXmp(markers, guid, extended)) {
    qCWarning(lcImageIO, "%s",
              qPrintable(QStringLiteral("Extended XMP of %1 missing or incomplete").arg(path)));
    return;
  }
  XmpPacket extension = Parsed(extended);
  if (!extension.Handle()) return;
  for (const PropertyName& p : TopLevelProperties(Ptr(extension)))
    xmp_delete_property(Ptr(packet), p.schema.c_str(), p.path.c_str());
  XmpPacket merged =
      Parsed(Spliced(TextOf(Ptr(packet), kPlainText), TextOf(Ptr(extension), kPlainText)));
  if (merged.Handle()) packet = std::move(merged);
}

}  // namespace

void XmpPacket::Free::operator()(void* p) const {
  if (p) xmp_free(static_cast<XmpPtr>(p));
}

void XmpPacket::Adopt(void* handle) { packet_.reset(handle); }

bool XmpPacket::IsEmpty() const {
  if (!packet_) return true;
  XmpIteratorPtr it =
      xmp_iterator_new(static_cast<XmpPtr>(packet_.get()), nullptr, nullptr, XMP_ITER_PROPERTIES);
  if (!it) return true;
  const bool any = xmp_iterator_next(it, nullptr, nullptr, nullptr, nullptr);
  xmp_iterator_free(it);
  return !any;
}

std::string XmpPacket::Serialized() const {
  if (!packet_) return std::string();
  XmpStringPtr text = xmp_string_new();
  std::string out;
  if (xmp_serialize(static_cast<XmpPtr>(packet_.get()), text, XMP_SERIAL_OMITPACKETWRAPPER, 0))
    out = xmp_string_cstr(text);
  xmp_string_free(text);
  return out;
}

bool XmpPacket::GetInt(const char* schema, const char* name, int32_t& value) const {
  if (!packet_) return false;
  return xmp_get_property_int32(static_cast<XmpPtr>(packet_.get()), schema, name, &value, nullptr);
}

bool XmpPacket::SetInt(const char* schema, const char* name, int32_t value) {
  if (!packet_) {
    if (!XmpToolkitReady()) return false;
    packet_.reset(xmp_new_empty());
  }
  return packet_ &&
         xmp_set_property_int32(static_cast<XmpPtr>(packet_.get()), schema, name, value, 0);
}

bool XmpPacket::SetText(const char* schema, const char* name, const char* value) {
  if (!packet_) {
    if (!XmpToolkitReady()) return false;
    packet_.reset(xmp_new_empty());
  }
  return packet_ && xmp_set_property(static_cast<XmpPtr>(packet_.get()), schema, name, value, 0);
}

namespace {
std::atomic<bool> simulatedFailure{false};
}  // namespace

void SimulateXmpToolkitFailureForTesting(bool fail) { simulatedFailure = fail; }

bool XmpToolkitReady() {
  if (simulatedFailure) {
    qCWarning(lcImageIO, "ERROR: %s for metadata", "XMP toolkit initialisation failed");
    return false;
  }
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    ready = xmp_init();
    if (!ready) qCWarning(lcImageIO, "ERROR: %s for metadata", "XMP toolkit initialisation failed");
  });
  return ready;
}

namespace {

constexpr int64_t kDefaultPacketScanLimit = int64_t(4) << 20;
std::atomic<int64_t> packetScanLimit{kDefaultPacketScanLimit};

// The packet where the file's format keeps it, as the smart handler read
// it: TIFF tag 700, a JPEG's standard APP1 XMP. Of a wrapped packet only the
// wrapper and what it holds, as a scan takes it; bytes that some writers put
// around it, zeros most often, would fail the parse. Empty when none.
std::string OwnPacketText(XmpFilePtr smart) {
  XmpStringPtr text = xmp_string_new();
  std::string out;
  if (xmp_files_get_xmp_xmpstring(smart, text, nullptr))
    out.assign(xmp_string_cstr(text), xmp_string_len(text));
  xmp_string_free(text);
  const size_t begin = out.find("<?xpacket begin=");
  const size_t trailer = begin == std::string::npos ? begin : out.rfind("<?xpacket end=");
  const size_t end =
      trailer == std::string::npos || trailer < begin ? trailer : out.find("?>", trailer);
  if (end != std::string::npos) return out.substr(begin, end + 2 - begin);
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

}  // namespace

void SetXmpPacketScanLimit(int64_t bytes) {
  packetScanLimit = bytes > 0 ? bytes : kDefaultPacketScanLimit;
}

void ReadXmp(const QString& path, XmpPacket& packet, int32_t& orientation) {
  orientation = 1;
  // A file without a readable packet must not inherit the previous file's.
  packet.Clear();
  if (!XmpToolkitReady()) return;
  // The toolkit splits relative paths wrongly ("t/a.jpg"), so it gets an
  // absolute one.
  const QFileInfo info(path);
  const QByteArray utf8 = QFile::encodeName(info.absoluteFilePath());
  XmpFileHandle smart(xmp_files_open_new(
      utf8.constData(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_USESMARTHANDLER)));
  XmpPacket reconciled;
  if (smart) {
    reconciled.Adopt(xmp_files_get_new_xmp(smart.get()));
    // Parsed here, not taken from the handler, which mixes EXIF and IPTC in.
    const std::string own = OwnPacketText(smart.get());
    if (!own.empty()) packet.Adopt(xmp_new(own.data(), own.size()));
    if (!xmp_files_close(smart.get(), XMP_CLOSE_NOOPTION)) LogToolkitError();
  }
  // Without a packet of its own, a small file may still hold one elsewhere;
  // a scan of a big one would cost as much as decoding it.
  bool unopened = !smart;
  if (!packet.Handle() && info.size() <= packetScanLimit) {
    XmpFileHandle raw(xmp_files_open_new(
        utf8.constData(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_USEPACKETSCANNING)));
    unopened = unopened && !raw;
    if (raw) {
      packet.Adopt(xmp_files_get_new_xmp(raw.get()));
      if (!xmp_files_close(raw.get(), XMP_CLOSE_NOOPTION)) LogToolkitError();
    }
  }
  if (unopened) {
    qCWarning(lcImageIO, "%s",
              qPrintable(QStringLiteral("Unable to open %1 for metadata").arg(path)));
    return;
  }
  if (packet.Handle()) MergeJpegExtension(path, packet);
  int32_t value = 0;
  if (reconciled.GetInt(NS_TIFF, "Orientation", value) ||
      packet.GetInt(NS_TIFF, "Orientation", value))
    orientation = value;
}

void UpdateXmp(XmpPacket& packet, const QString& creatorTool, int32_t orientation,
               bool setResolution, double resolutionPpi) {
  if (!XmpToolkitReady()) return;
  bool ok = packet.SetText(NS_XAP, "CreatorTool", creatorTool.toUtf8().constData()) &&
            packet.SetInt(NS_TIFF, "Orientation", orientation);
  if (ok && setResolution) {
    const QByteArray rational =
        QStringLiteral("%1/%2").arg(resolutionPpi * 10000, 0, 'f', 0).arg(10000).toUtf8();
    ok = packet.SetText(NS_TIFF, "XResolution", rational.constData()) &&
         packet.SetText(NS_TIFF, "YResolution", rational.constData()) &&
         packet.SetInt(NS_TIFF, "ResolutionUnit", 2);
  }
  if (!ok) LogToolkitError();
}

std::string SerializedForFile(const XmpPacket& packet, bool compact) {
  if (!packet.Handle()) return std::string();
  XmpStringPtr text = xmp_string_new();
  std::string out;
  const uint32_t options = compact ? XMP_SERIAL_OMITALLFORMATTING : 0;
  if (xmp_serialize(static_cast<XmpPtr>(packet.Handle()), text, options, compact ? 0 : 2048))
    out = xmp_string_cstr(text);
  else
    LogToolkitError();
  xmp_string_free(text);
  return out;
}

bool SerializedForJpeg(const XmpPacket& packet, size_t standardLimit, std::string& standard,
                       std::string& extended, std::string& guid) {
  standard.clear();
  extended.clear();
  guid.clear();
  if (!packet.Handle() || !XmpToolkitReady()) return false;
  const std::string fullText = TextOf(Ptr(packet), kPlainText);
  XmpPacket full = Parsed(fullText);
  if (!full.Handle()) return false;
  // A note read with the packet would name an extension this file lacks.
  xmp_delete_property(Ptr(full), kNsXmpNote, kHasExtendedXmp);
  for (const bool compact : {false, true}) {
    standard = SerializedForFile(full, compact);
    if (!standard.empty() && standard.size() <= standardLimit) return true;
  }
  standard.clear();

  // The biggest properties move to the extension first, until the rest fits.
  std::vector<std::pair<size_t, PropertyName>> movable;
  for (PropertyName& p : TopLevelProperties(Ptr(full))) {
    if (StaysInStandardPacket(p)) continue;
    XmpPacket without = Parsed(fullText);
    if (!without.Handle()) return false;
    xmp_delete_property(Ptr(without), p.schema.c_str(), p.path.c_str());
    const size_t rest = TextOf(Ptr(without), kPlainText).size();
    movable.emplace_back(fullText.size() > rest ? fullText.size() - rest : 0, std::move(p));
  }
  std::stable_sort(movable.begin(), movable.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  XmpPacket kept = Parsed(fullText);
  // As many digits as the digest hold its place while the split is sought.
  if (!kept.Handle() ||
      !xmp_set_property(Ptr(kept), kNsXmpNote, kHasExtendedXmp, std::string(32, '0').c_str(), 0))
    return false;
  size_t moved = 0;
  bool fits = false;
  while (!fits && moved < movable.size()) {
    const PropertyName& p = movable[moved++].second;
    xmp_delete_property(Ptr(kept), p.schema.c_str(), p.path.c_str());
    const std::string text = SerializedForFile(kept, true);
    fits = !text.empty() && text.size() <= standardLimit;
  }
  if (!fits) return false;

  XmpPacket extension = Parsed(fullText);
  if (!extension.Handle()) return false;
  xmp_delete_property(Ptr(extension), kNsXmpNote, kHasExtendedXmp);
  for (const PropertyName& p : TopLevelProperties(Ptr(extension))) {
    const bool isMoved =
        std::any_of(movable.begin(), movable.begin() + long(moved), [&p](const auto& m) {
          return m.second.schema == p.schema && m.second.path == p.path;
        });
    if (!isMoved) xmp_delete_property(Ptr(extension), p.schema.c_str(), p.path.c_str());
  }
  extended = TextOf(Ptr(extension), XMP_SERIAL_OMITPACKETWRAPPER | XMP_SERIAL_USECOMPACTFORMAT);
  if (extended.empty()) return false;
  guid = QCryptographicHash::hash(QByteArray::fromRawData(extended.data(), int(extended.size())),
                                  QCryptographicHash::Md5)
             .toHex()
             .toUpper()
             .toStdString();
  if (!xmp_set_property(Ptr(kept), kNsXmpNote, kHasExtendedXmp, guid.c_str(), 0)) {
    LogToolkitError();
    extended.clear();
    guid.clear();
    return false;
  }
  standard = SerializedForFile(kept, true);
  if (standard.empty() || standard.size() > standardLimit) {
    standard.clear();
    extended.clear();
    guid.clear();
    return false;
  }
  return true;
}
