// The XMP packet of an image file, read and updated through Exempi. The
// toolkit is initialised once per process; its failures are logged and
// never fail a load or a save.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

// One XMP packet; an empty packet has no properties (and maybe no object).
class XmpPacket {
 public:
  XmpPacket() = default;
  XmpPacket(XmpPacket&&) noexcept = default;
  XmpPacket& operator=(XmpPacket&&) noexcept = default;

  bool IsEmpty() const;
  void Clear() { packet_.reset(); }
  // The packet serialised as RDF/XML; empty text for an empty packet.
  std::string Serialized() const;

  bool GetInt(const char* schema, const char* name, int32_t& value) const;
  // These create the packet object when there is none; false when the
  // toolkit is unusable.
  bool SetInt(const char* schema, const char* name, int32_t value);
  bool SetText(const char* schema, const char* name, const char* value);

  void* Handle() const { return packet_.get(); }
  void Adopt(void* handle);

 private:
  struct Free {
    void operator()(void* p) const;
  };
  std::unique_ptr<void, Free> packet_;
};

// Initialises Exempi the first time; false (logged once) when it cannot be.
bool XmpToolkitReady();
// Makes XmpToolkitReady report a failed initialisation. Not for production use.
void SimulateXmpToolkitFailureForTesting(bool fail);

// Empties `packet`, then fills it with the file's own packet, parsed from
// where its format keeps it (TIFF tag 700, a JPEG's APP1 XMP segment) so the
// smart handler's import of EXIF and IPTC stays out of it. When that is
// missing or does not parse, a file of at most the scan limit gets the
// packet a scan of all its bytes chooses. A JPEG's Extended XMP is merged
// in and its xmpNote:HasExtendedXMP removed. `orientation` becomes
// tiff:Orientation as the smart handler reconciles it with the EXIF/TIFF
// tag, else 1.
void ReadXmp(const QString& path, XmpPacket& packet, int32_t& orientation);
// Files up to this many bytes are scanned (default 4 MiB, a few
// milliseconds); tests change it. 0 restores the default.
void SetXmpPacketScanLimit(int64_t bytes);

// Sets the creator tool, tiff:Orientation and, with setResolution, the tiff
// resolution properties (pixels per inch) in `packet`. The encoders embed
// the result: exporting it through the smart handler would also rewrite the
// copied EXIF and IPTC from it.
void UpdateXmp(XmpPacket& packet, const QString& creatorTool, int32_t orientation,
               bool setResolution, double resolutionPpi);

// The packet with its wrapper and padding, ready to embed; empty when the
// packet has no object. Compact (no padding or formatting) when asked.
std::string SerializedForFile(const XmpPacket& packet, bool compact);

// The packet as a JPEG carries it: `standard`, with its wrapper, in at most
// `standardLimit` bytes. When the whole packet does not fit, its biggest
// properties move to `extended` (no wrapper) until the rest does; the
// creator tool, orientation and resolution stay. `guid` is then the MD5 of
// `extended` in 32 upper-case hex digits, which the standard packet's
// xmpNote:HasExtendedXMP names; otherwise both stay empty. False when there
// is no packet, the toolkit fails or even the kept properties do not fit.
bool SerializedForJpeg(const XmpPacket& packet, size_t standardLimit, std::string& standard,
                       std::string& extended, std::string& guid);
