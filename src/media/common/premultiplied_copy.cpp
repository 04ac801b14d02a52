#include "media/common/premultiplied_copy.h"

#include "image/parallel_rows.h"
#include "paint/toolkit/pixel_values.h"

void CopyPremultiplied(const Image<unsigned char>& source, Image<unsigned char>& destination) {
  // Each band works through a view of the destination's own pixels; the
  // image is marked premultiplied once, after.
  const PixelFormat straight = destination.format;
  ForEachRowBand(destination.GetRect(), [&](const Rect& band) {
    Image<unsigned char> part(straight, destination.buffer.View(band));
    part.CopyFrom(source, band);
    PremultiplyImage(part);
  }, kCopyPixelsPerBand);
  if (destination.format.hasAlpha) destination.format.straightAlpha = 0;
}
