// Copying the metadata blocks of a source file into a newly encoded file of
// the same format. EXIF and IPTC go through exiv2; the EXIF thumbnail and
// the Photoshop ResolutionInfo resource of a JPEG are dropped, every other
// APPn segment (ICC profile, XMP, ...) is kept. Failures are logged and
// leave the new file without the block that failed.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "imageio/encoded_file.h"
#include "imageio/jpeg_codec.h"
#include "imageio/tiff_codec.h"
#include "imageio/xmp_metadata.h"

// The source's APPn and COM segments to write after the new JFIF header.
// Its XMP is left out when an updated packet replaces it; `pixelsTurned`
// sets a copied EXIF Orientation to 1.
std::vector<JpegMarker> JpegMarkersToCopy(const std::vector<JpegMarker>& source, bool pixelsTurned,
                                          bool keepXmp);

bool IsExifSegment(const JpegMarker& marker);

// The XMP segment holding `packet`; false when the packet does not fit one.
bool JpegXmpMarker(const std::string& packet, JpegMarker& marker);

// The segments carrying `packet`: the standard one, then, for a packet too
// big for it, the Extended XMP segments. False (nothing to write) when
// there is no packet or it cannot be written.
bool JpegXmpMarkers(const XmpPacket& packet, std::vector<JpegMarker>& markers);

// The Extended XMP packet named `guid`, put together from its segments
// among `markers`; false when none has that name or a part is missing.
bool JpegExtendedXmp(const std::vector<JpegMarker>& markers, const std::string& guid,
                     std::string& extended);

// Copies EXIF (with the ICC profile and the other IFD0 tags, without the
// source's thumbnail, sub-images and further pages) and IPTC from `source`
// into the TIFF file `target`, keeping target's image structure and, unless
// keepXmp, its own XMP packet. A source without readable metadata is
// skipped; a failed rewrite of `target` throws ImageIOException(WriteFailed).
void CopyTiffMetadata(const QString& source, const QString& target, bool pixelsTurned,
                      bool keepXmp);

enum class TiffMetadataWrite {
  AsEncoded,  // no metadata to copy, or none exiv2 could add
  StandIn,    // exiv2 rewrote a stand-in for the directory; the strips went as encoded
  WholeFile,  // exiv2 rewrote the whole file
};

// The same copy into `encoded`, a whole TIFF file in memory, written then to
// the empty file open as `fd` (not closed here): one write of the finished
// file. exiv2 rewrites only a stand-in for the file's directory where the
// file allows it, else (or when `wholeFile`) the whole file. `encoded` is let
// go as soon as the copy no longer needs it. Every write is checked; a
// failure throws ImageIOException(WriteFailed) with the system's reason.
TiffMetadataWrite WriteTiffWithMetadata(const QString& source, EncodedFile encoded, int fd,
                                        bool pixelsTurned, bool keepXmp, bool wholeFile = false);

// The same for an uncompressed `image` not yet encoded: the directory goes
// first and the strips are encoded from the pixels straight after it, so
// the picture is written once and never held encoded. With `source` empty
// or without readable metadata the file gets the encoder's own directory.
// False, with nothing written, when the file cannot be laid out so (a
// compressed one, or a directory its strips do not fit): the caller then
// encodes the file whole. Throws as WriteTiffWithMetadata does.
bool WriteUncompressedTiffWithMetadata(const QString& source, const KWImageBuffer& image,
                                       const TiffWriteOptions& options, int fd,
                                       bool pixelsTurned, bool keepXmp);
