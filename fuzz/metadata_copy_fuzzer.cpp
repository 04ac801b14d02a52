// Feeds the metadata copy of a save with a hostile source. The first byte
// picks what the rest is and sets the copy's flags:
//   bits 0-1  0 or 3: JPEG segments, each a code byte (APP0..APP15 or COM,
//                     by its value mod 17), a big-endian 16-bit length and
//                     that many bytes (as many as are left);
//             1: a source TIFF whose EXIF and IPTC go into a small TIFF;
//             2: an XMP packet, read, updated and split for a JPEG;
//   bit 2     the pixels were turned upright; bit 3  keep the XMP.
// What the copy hands the encoders must be writable: segments of at most
// 65533 bytes that libjpeg takes, a TIFF that still reads as the one
// written (for a source that opens), Extended XMP that reads back as it was
// split. The corpus, fuzz/corpus/metadata_copy, is written from a release
// build with
//   DAUBERY_METADATA_COPY_SEEDS=fuzz/corpus/metadata_copy imageio_tests --gtest_filter='MetadataCopySeeds.*'
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "image/image_buffer.h"
#include "imageio/frame_decoder.h"
#include "imageio/image_io_error.h"
#include "imageio/jpeg_codec.h"
#include "imageio/metadata_copy.h"
#include "imageio/tiff_codec.h"
#include "imageio/xmp_metadata.h"

namespace {

constexpr size_t kMaxSegmentData = 65533;
constexpr char kExtendedXmpHeader[] = "http://ns.adobe.com/xmp/extension/";  // and its zero
constexpr size_t kExtendedXmpHeaderSize = 35;
constexpr size_t kGuidSize = 32;
constexpr size_t kExtensionPrefixSize = kExtendedXmpHeaderSize + kGuidSize + 8;
constexpr int kTargetWidth = 8;
constexpr int kTargetHeight = 6;

// One folder per process for the files the copy works on; removed at exit.
struct Scratch {
  std::string folder;
  std::string source;
  std::string target;
  std::string packet;
  QByteArray targetBytes;  // the target as the encoder wrote it

  Scratch() {
    char name[] = "/tmp/daubery_metadata_fuzz_XXXXXX";
    if (!mkdtemp(name)) std::abort();
    folder = name;
    source = folder + "/source.tif";
    target = folder + "/target.tif";
    packet = folder + "/packet.xmp";
  }
  ~Scratch() {
    for (const std::string* path : {&source, &target, &packet}) std::remove(path->c_str());
    rmdir(folder.c_str());
  }
};

Scratch& Files() {
  static Scratch scratch;
  return scratch;
}

KWImageBuffer SmallImage() {
  KWImageBuffer image(Rect(0, 0, kTargetWidth, kTargetHeight), 1, 3);
  for (int y = 0; y < kTargetHeight; ++y)
    std::memset(image.ByteAddress(0, y), 40 * y, size_t(image.pixelBytes) * kTargetWidth);
  return image;
}

// The target as a save writes it: the encoder's TIFF with its own packet.
const QByteArray& TargetBytes() {
  Scratch& files = Files();
  if (files.targetBytes.isEmpty()) {
    XmpPacket packet;
    UpdateXmp(packet, QStringLiteral("Daubery"), 1, true, 300.0);
    TiffWriteOptions options;
    options.xmp = SerializedForFile(packet, true);
    const int fd = ::open(files.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    WriteTiff(fd, files.target, SmallImage(), options);
    QFile file(QString::fromStdString(files.target));
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    files.targetBytes = file.readAll();
  }
  return files.targetBytes;
}

bool IsSegmentCode(int code) { return (code >= 0xE0 && code <= 0xEF) || code == 0xFE; }

void CheckWritable(const std::vector<JpegMarker>& markers) {
  for (const JpegMarker& m : markers)
    if (!IsSegmentCode(m.code) || m.data.size() > kMaxSegmentData) std::abort();
  char* bytes = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&bytes, &size);
  if (!memory) std::abort();
  // Throws (and so fails the run) when libjpeg refuses a segment.
  WriteJpeg(memory, SmallImage(), 90, 72, 72, markers);
  std::fclose(memory);
  std::free(bytes);
}

void FuzzJpegSegments(const uint8_t* data, size_t size, bool pixelsTurned, bool keepXmp) {
  std::vector<JpegMarker> source;
  size_t at = 0;
  while (at + 3 <= size) {
    const int choice = data[at] % 17;
    const size_t length = std::min({size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3,
                                    kMaxSegmentData});
    at += 3;
    source.push_back(JpegMarker{choice == 16 ? 0xFE : 0xE0 + choice,
                                std::vector<unsigned char>(data + at, data + at + length)});
    at += length;
  }
  CheckWritable(JpegMarkersToCopy(source, pixelsTurned, keepXmp));
  // The reader of Extended XMP, named by the first extension segment.
  for (const JpegMarker& m : source) {
    if (m.code == 0xE1 && m.data.size() >= kExtensionPrefixSize &&
        std::memcmp(m.data.data(), kExtendedXmpHeader, kExtendedXmpHeaderSize) == 0) {
      std::string extended;
      JpegExtendedXmp(source,
                      std::string(reinterpret_cast<const char*>(&m.data[kExtendedXmpHeaderSize]),
                                  kGuidSize),
                      extended);
      break;
    }
  }
}

void FuzzTiffSource(const uint8_t* data, size_t size, bool pixelsTurned, bool keepXmp) {
  Scratch& files = Files();
  const QByteArray& target = TargetBytes();
  if (!WriteFuzzFile(files.source, data, size) ||
      !WriteFuzzFile(files.target, target.constData(), size_t(target.size())))
    return;
  // A save's source was loaded first; one libtiff refuses never gets here,
  // but its metadata still must not crash the copy.
  std::unique_ptr<FrameDecoder> decoder = MakeTiffDecoder();
  const bool sourceOpens = decoder->Open(files.source);
  decoder = MakeTiffDecoder();
  CopyTiffMetadata(QString::fromStdString(files.source), QString::fromStdString(files.target),
                   pixelsTurned, keepXmp);
  if (!sourceOpens) return;
  // Whatever the source held, the target keeps its pixels.
  if (!decoder->Open(files.target)) std::abort();
  const FrameDescription d = decoder->Describe();
  if (d.width != kTargetWidth || d.height != kTargetHeight) std::abort();
  KWImageBuffer pixels(Rect(0, 0, kTargetWidth, kTargetHeight), 1, d.pixelFormat.channels);
  decoder->Decode(pixels);
}

void FuzzXmpPacket(const uint8_t* data, size_t size, bool pixelsTurned, bool keepXmp) {
  Scratch& files = Files();
  if (!WriteFuzzFile(files.packet, data, size)) return;
  XmpPacket packet;
  int32_t orientation = 1;
  ReadXmp(QString::fromStdString(files.packet), packet, orientation);
  UpdateXmp(packet, QStringLiteral("Daubery"), pixelsTurned ? 1 : orientation, keepXmp, 300.0);
  SerializedForFile(packet, keepXmp);
  std::vector<JpegMarker> markers;
  if (!JpegXmpMarkers(packet, markers)) return;
  CheckWritable(markers);
  if (markers.size() < 2) return;
  // The split packet reads back whole.
  std::string expected;
  for (size_t i = 1; i < markers.size(); ++i)
    expected.append(markers[i].data.begin() + long(kExtensionPrefixSize), markers[i].data.end());
  const std::string guid(
      reinterpret_cast<const char*>(&markers[1].data[kExtendedXmpHeaderSize]), kGuidSize);
  std::string extended;
  if (!JpegExtendedXmp(markers, guid, extended) || extended != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] & 3;
  const bool pixelsTurned = data[0] & 4;
  const bool keepXmp = data[0] & 8;
  try {
    if (mode == 1)
      FuzzTiffSource(data + 1, size - 1, pixelsTurned, keepXmp);
    else if (mode == 2)
      FuzzXmpPacket(data + 1, size - 1, pixelsTurned, keepXmp);
    else
      FuzzJpegSegments(data + 1, size - 1, pixelsTurned, keepXmp);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
