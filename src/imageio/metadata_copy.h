// Copying the metadata blocks of a source file into a newly encoded file of
// the same format. EXIF and IPTC go through exiv2; the EXIF thumbnail and
// the Photoshop ResolutionInfo resource of a JPEG are dropped, every other
// APPn segment (ICC profile, XMP, ...) is kept. Failures are logged and
// leave the new file without the block that failed.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "imageio/jpeg_codec.h"

// The source's APPn and COM segments to write after the new JFIF header.
// Its XMP is left out when an updated packet replaces it; `pixelsTurned`
// sets a copied EXIF Orientation to 1.
std::vector<JpegMarker> JpegMarkersToCopy(const std::vector<JpegMarker>& source, bool pixelsTurned,
                                          bool keepXmp);

bool IsExifSegment(const JpegMarker& marker);

// The XMP segment holding `packet`; false when the packet does not fit one.
bool JpegXmpMarker(const std::string& packet, JpegMarker& marker);

// Copies EXIF (with the ICC profile and the other IFD0 tags) and IPTC from
// `source` into the TIFF file `target`, keeping target's image structure
// and, unless keepXmp, its own XMP packet.
void CopyTiffMetadata(const QString& source, const QString& target, bool pixelsTurned,
                      bool keepXmp);
