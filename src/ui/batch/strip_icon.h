// The batch strip's framed icons: an 8-bit image seen as a QImage, and the
// soft shadow drawn round a picture rectangle.
//
// Our pixels are red first. Three channels are Format_RGB888, colour then a
// straight alpha Format_RGBA8888 (premultiplied: its premultiplied form),
// one channel Format_Grayscale8; all three borrow the image's bytes, so the
// image must outlive the QImage. An alpha-first image is reordered into a
// copy. Format_ARGB32 is never used over these bytes: on a little-endian
// machine it reads them as blue first and swaps red and blue.
#pragma once

#include <QImage>
#include <QRect>

#include "image/image.h"
#include "ui/preview/shadow_sprite.h"

class QPainter;

// The image's pixels as a QImage; null for a format Qt has no form of
// (other channel counts, 16-bit layouts) or an empty image.
QImage ImageBytesAsQImage(const Image<unsigned char>& image);

// The eight shadow pieces round picture: corners outside its corners, the
// edge slices repeated along its sides.
void DrawShadowFrame(QPainter& painter, const ShadowPieces& pieces, const QRect& picture);
