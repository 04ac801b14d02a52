// Pure pieces of the remote adapter's pixel traffic: how a block is cut
// into the tiles the host is asked for, how a tile or a whole block moves
// between an image buffer and a shared buffer's payload, the 8-bit copy of
// a 16-bit source, and the colour conversions done without the host.
//
// Payload layout, as on the wire: rows rowBytes apart (the row length
// rounded up to 4), a tile's row r at r x the whole block's rowBytes with
// its pixels from offset 0. Every copy checks the payload's real size and
// refuses rather than read or write past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/image_buffer.h"
#include "image/pixel_format.h"
#include "image/rect.h"

namespace remote_pixels {

// Edge of the tiles the source and the mask are fetched in.
constexpr int kHostTileEdge = 500;

// The tiles of area in the order they are asked for: bottom row first,
// each row left to right; a short row is the top one, a narrow tile the
// right one.
std::vector<Rect> HostTiles(const Rect& area);

// The bytes a tile or block of width pixels needs per row on the wire.
int64_t WireRowBytes(int64_t width, int bytesPerSample, int channels);
// Rows x wire row bytes of a whole block; 0 for an empty one.
int64_t WireBlockBytes(const Rect& rect, int bytesPerSample, int channels);

// Copies the tile, laid out with dst's row bytes, from the payload into
// dst, clipped to dst's rectangle. False, with nothing copied, when the
// rows would reach past payloadBytes.
bool CopyTileFromPayload(const void* payload, size_t payloadBytes, const Rect& tile, KWImageBuffer& dst);

// The whole block, rows WireRowBytes apart, into or out of a payload of
// at least WireBlockBytes bytes. False, with nothing copied, when it is
// smaller.
bool PackBlock(const KWImageBuffer& src, void* payload, size_t payloadBytes);
bool UnpackBlock(const void* payload, size_t payloadBytes, KWImageBuffer& dst);

// The 8-bit form of a source block: the block itself at 1 byte per
// sample, a converted copy at 2 ((v x 255 + 16384) >> 15), none otherwise.
std::shared_ptr<KWImageBuffer> EightBitBlock(const std::shared_ptr<KWImageBuffer>& source,
                                             const PixelFormat& format);

// The format an 8-bit image converted to target gets: no alpha, only the
// colour channels.
PixelFormat ConversionTarget(const PixelFormat& target);

// RGB to gray (the largest colour sample) and gray to RGB (the sample three
// times), into converted over the source's rectangle. False for any other
// pair, which only the host converts.
bool ConvertLocally(const Image<unsigned char>& source, Image<unsigned char>& converted);

}  // namespace remote_pixels
