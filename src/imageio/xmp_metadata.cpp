#include "imageio/xmp_metadata.h"

#include <QFile>
#include <QFileInfo>
#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <atomic>
#include <mutex>

#include "imageio/imageio_log.h"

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

void ReadXmp(const QString& path, XmpPacket& packet, int32_t& orientation) {
  orientation = 1;
  // A file without a readable packet must not inherit the previous file's.
  packet.Clear();
  if (!XmpToolkitReady()) return;
  // The toolkit splits relative paths wrongly ("t/a.jpg"), so it gets an
  // absolute one.
  const QByteArray utf8 = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  XmpFileHandle raw(xmp_files_open_new(
      utf8.constData(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_USEPACKETSCANNING)));
  XmpFileHandle smart(xmp_files_open_new(
      utf8.constData(), XmpOpenFileOptions(XMP_OPEN_READ | XMP_OPEN_USESMARTHANDLER)));
  if (!raw && !smart) {
    qCWarning(lcImageIO, "%s",
              qPrintable(QStringLiteral("Unable to open %1 for metadata").arg(path)));
    return;
  }
  XmpPacket reconciled;
  if (raw) {
    packet.Adopt(xmp_files_get_new_xmp(raw.get()));
    if (!xmp_files_close(raw.get(), XMP_CLOSE_NOOPTION)) LogToolkitError();
  }
  if (smart) {
    reconciled.Adopt(xmp_files_get_new_xmp(smart.get()));
    if (!xmp_files_close(smart.get(), XMP_CLOSE_NOOPTION)) LogToolkitError();
  }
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
