// The engine's colour requests: the host's picker, one colour, a small 8-bit
// image, and display correction of preview pixels through the host.
#include <algorithm>
#include <cstring>

#include "plugin/color_conversions.h"
#include "plugin/filter_globals.h"
#include "plugin/host_data.h"
#include "plugin/module_state.h"

namespace {

constexpr int32_t kTileSize = 640;
constexpr int32_t kFailed = -1;

// Rounds up to a multiple of 4: 9 becomes 12, while 8 stays 8.
int32_t Padded4(int64_t bytes) { return int32_t((bytes + 3) / 4 * 4); }

// Rows of 3 x width bytes plus width mod 4, blue, green, red.
void SizeSurface(FilterGlobals::DisplaySurface &s, int32_t width,
                 int32_t height) {
  // The sum is 4 * width less what division by 4 drops, so it is always a multiple of 4: width 5
  // gives 15 + 1 = 16.
  const int32_t rowBytes = 3 * width + width % 4;
  s.pixels.assign(size_t(rowBytes) * size_t(height), 0);
  // Taken after the assign, which may move the storage; a pointer from before a resize would
  // dangle.
  s.record.pixels = s.pixels.data();
  s.record.rowBytes = rowBytes;
  s.record.width = width;
  s.record.height = height;
}

// Copies `from` into `to` at (x, y), cut to `to`.
void Blit(const DauberyDisplaySurface &from, DauberyDisplaySurface &to,
          int32_t x, int32_t y) {
  // With a 640-wide source at x = 640 and a 700-wide target, left is 640 and right is 700, so 60
  // pixels or 180 bytes are copied per row. A negative x skips that many source pixels through
  // left - x.
  const int32_t left = std::max(0, x), top = std::max(0, y);
  const int32_t right = std::min(to.width, x + from.width),
                bottom = std::min(to.height, y + from.height);
  if (left >= right || top >= bottom)
    return;
  for (int32_t row = top; row < bottom; ++row)
    std::memcpy(to.pixels + size_t(row) * size_t(to.rowBytes) +
                    size_t(left) * 3,
                from.pixels + size_t(row - y) * size_t(from.rowBytes) +
                    size_t(left - x) * 3,
                size_t(right - left) * 3);
}

int32_t ImageModeOfModel(uint8_t model) {
  switch (model) {
  case 2:
    return kDauberyModeCMYKColor;
  case 3:
    return kDauberyModeLabColor;
  case 4:
    return kDauberyModeGrayScale;
  // Any model other than 2, 3 or 4 is treated as RGB.
  default:
    return kDauberyModeRGBColor;
  }
}

} // namespace

// The handlers capture this object's address, so they may run only while it lives. Each return
// path in them sends one response.
void FilterGlobals::RegisterColorHandlers() {
  RegisterHandler(kMsgPickColor, [this](msgBase *m) { OnPickColor(m); });
  RegisterHandler(kMsgConvertColor, [this](msgBase *m) { OnConvertColor(m); });
  RegisterHandler(kMsgConvertByteImageColorSpace,
                  [this](msgBase *m) { OnConvertByteImageColorSpace(m); });
  RegisterHandler(kMsgColorCorrect, [this](msgBase *m) { OnColorCorrect(m); });
}

void FilterGlobals::OnPickColor(msgBase *msg) {
  const auto request = msg->As<msgPickColor>();
  DauberyColorServicesInfo info{};
  info.infoSize = int32_t(sizeof info);
  info.selector = 0;
  // Reading the value as a signed byte makes anything above 127 negative, which
  // ColorModelToHostSpace maps to RGB.
  info.sourceSpace = ColorModelToHostSpace(int8_t(request.ColorSpace()));
  // The host's answer is read back from this field as the space of the picked colour.
  info.resultSpace = -1;
  const WireComponents in = request.Components();
  std::copy(in.begin(), in.end(), info.colorComponents);
  int16_t answer = HostPickColor(info);
  // Letting the engine take the foreground back needs no grant here.
  msgPickColor reply;
  if (answer == 0) {
    const int16_t picked = info.resultSpace;
    // A colour picked in one of these spaces goes through a second request that converts it to
    // RGB. If that fails, the whole pick is reported as failed.
    if (picked == 1 || picked == 3 || picked == 5 || picked == 6) {
      info.selector = 1;
      info.sourceSpace = picked;
      info.resultSpace = 0;
      answer = HostPickColor(info);
    }
  }
  if (answer != 0) {
    reply.SetFailed(true);
    SendResponse(reply);
    return;
  }
  reply.SetColorSpace(uint8_t(HostSpaceToColorModel(info.resultSpace)));
  reply.SetComponents({info.colorComponents[0], info.colorComponents[1],
                       info.colorComponents[2], info.colorComponents[3]});
  reply.SetFailed(false);
  SendResponse(reply);
}

void FilterGlobals::OnConvertColor(msgBase *msg) {
  const auto request = msg->As<msgConvertColor>();
  const int16_t target = ColorModelToHostSpace(int8_t(request.TargetSpace()));
  const int16_t source = ColorModelToHostSpace(int8_t(request.SourceSpace()));
  const HostColor result =
      HostConvertColor(source, request.Components(), target);
  msgConvertColor reply;
  reply.SetComponents(result);
  reply.SetStatus(0);
  // This is the host space actually used, so an unknown model in the request is answered as 0,
  // RGB.
  reply.SetTargetSpace(uint8_t(target));
  SendResponse(reply);
}

void FilterGlobals::OnConvertByteImageColorSpace(msgBase *msg) {
  const auto request = msg->As<msgConvertByteImageColorSpace>();
  msgConverByteImageColorSpaceResponse reply;
  auto answer = [&](int32_t status) {
    reply.SetStatus(status);
    SendResponse(reply);
  };
  // This block is opened for one request and closed on return, unlike the correction buffers
  // below, which are members.
  std::unique_ptr<IPCMemoryBuffer> block;
  if (!OpenNamed(block, request.BufferName(), true))
    return answer(kFailed);

  const Rect r = request.ImageRect().To<Rect>();
  const PixelFormat format(request.SourceColorModel(),
                           request.SourceColorChannels(),
                           request.SourceHasAlpha(), 1, 1);
  const PixelFormat target(request.TargetColorModel(),
                           request.TargetColorChannels(),
                           request.TargetHasAlpha(), 1, 1);
  // The sizes are held in 64 bits so that the products in the check below are not cut to 32 bits.
  const int64_t width = r.Width(), height = r.Height();
  const int64_t size = block->Size();
  const int64_t pixelBytes =
      int64_t(request.BytesPerSample()) * request.Channels();
  // The result has its own row length, independent of the request's: 5 pixels of 3 channels take
  // 15 bytes, padded to 16.
  const int64_t resultRow = Padded4(width * target.colorChannels);
  // Both the image and its converted form must lie inside the block.
  if (r.IsEmpty() || request.BytesPerSample() != 1 ||
      pixelBytes != format.totalChannels ||
      request.RowBytes() < width * pixelBytes ||
      height * request.RowBytes() > size || height * resultRow > size) {
    DebugOutput("An image conversion does not fit its buffer.");
    return answer(kFailed);
  }
  const KWImageBuffer image = KWImageBuffer::Wrap(
      block->Data(), r, 1, int(request.Channels()), int(request.RowBytes()));
  std::unique_ptr<KWImageBuffer> converted;
  const int32_t status = HostConvertImage8(image, format, target, converted);
  // The result overwrites the source image in the same block. That works because the converted
  // rows are in a separate buffer by then; on failure the block keeps its contents.
  if (status == 0) {
    const size_t rowBytes = size_t(converted->rowBytes);
    for (int64_t y = 0; y < height; ++y)
      std::memcpy(static_cast<uint8_t *>(block->Data()) +
                      size_t(y) * size_t(resultRow),
                  converted->ByteAddress(r.left, r.top + int(y)),
                  std::min(rowBytes, size_t(resultRow)));
  }
  answer(status);
}

void FilterGlobals::OnColorCorrect(msgBase *msg) {
  const auto request = msg->As<msgColorCorrect>();
  msgColorCorrectResponse reply;
  auto answer = [&](int32_t status) {
    reply.SetStatus(status);
    SendResponse(reply);
  };
  const bool inPlace = request.InPlace();
  // The request's out buffer is the source here and its in buffer takes the result. An in-place
  // request opens only the first.
  if (!OpenNamed(correctionSourceBuffer, request.OutBufferName(),
                 request.OutBufferRecreated()))
    return answer(kFailed);
  if (!inPlace && !OpenNamed(correctionResultBuffer, request.InBufferName(),
                             request.InBufferRecreated()))
    return answer(kFailed);

  const Rect r = request.CorrectRect().To<Rect>();
  const int64_t w = r.Width(), h = r.Height();
  const int64_t bps = request.BytesPerSample(), channels = request.Channels();
  const int64_t rowBytes = request.RowBytes(),
                colBytes = request.BytesPerPixel();
  // The host steps by colBytes while the alpha copy steps by bps * channels, so the larger one
  // decides how long a row must be: colBytes 4 with 3 one-byte channels needs 400 bytes for 100
  // pixels.
  const int64_t pixelBytes = std::max(colBytes, bps * channels);
  // The host and the copies walk the whole rectangle: it must lie inside
  // the blocks.
  if (r.IsEmpty() || bps < 1 || channels < 3 || colBytes < 3 ||
      rowBytes < w * pixelBytes ||
      h * rowBytes > correctionSourceBuffer->Size() ||
      (inPlace &&
       h * Padded4(w * channels) * bps > correctionSourceBuffer->Size()) ||
      (!inPlace && w * 4 * h > correctionResultBuffer->Size()) || w > 65536 ||
      h > 65536) {
    DebugOutput("A colour correction does not fit its buffers.");
    return answer(kFailed);
  }

  // Both surfaces are kept between requests. The result surface is rebuilt only when the size
  // changes, and the tile surface keeps its fixed size.
  if (!resultSurface)
    resultSurface = std::make_unique<DisplaySurface>();
  if (resultSurface->record.width != w || resultSurface->record.height != h)
    SizeSurface(*resultSurface, int32_t(w), int32_t(h));
  if (!tileSurface) {
    tileSurface = std::make_unique<DisplaySurface>();
    SizeSurface(*tileSurface, kTileSize, kTileSize);
  }

  DauberyPixelMap map{};
  // The bounds are the request's own rectangle, so the tile rectangles below use the same
  // coordinates and the block's first byte is the pixel at its top left.
  map.bounds = {r.top, r.left, r.bottom, r.right};
  map.imageMode = ImageModeOfModel(request.ColorModel());
  map.rowBytes = int32_t(rowBytes);
  map.colBytes = int32_t(colBytes);
  map.planeBytes = 1;
  map.baseAddr = correctionSourceBuffer->Data();
  const DauberyFilterRecord *record = Module().record;
  // A width of 1500 gives tiles starting at 0, 640 and 1280, the last one 220 wide.
  for (int32_t top = r.top; top < r.bottom; top += kTileSize) {
    for (int32_t left = r.left; left < r.right; left += kTileSize) {
      const DauberyRect32 source{top, left, std::min(top + kTileSize, r.bottom),
                                 std::min(left + kTileSize, r.right)};
      if (record != nullptr && record->displayPixels != nullptr)
        record->displayPixels(&map, &source, 0, 0, &tileSurface->record);
      // The whole tile is offered even when only part of it was drawn; Blit cuts it at the result
      // surface's edge, which is where a partial tile ends.
      Blit(tileSurface->record, resultSurface->record, left - r.left,
           top - r.top);
    }
  }

  const DauberyDisplaySurface &surface = resultSurface->record;
  uint8_t *sourceBytes = static_cast<uint8_t *>(correctionSourceBuffer->Data());
  if (inPlace) {
    // Other layouts are answered with 0 as well, with the source pixels untouched.
    if (bps != 1 || (channels != 3 && channels != 4)) {
      DebugOutput(
          "An in-place colour correction of this layout is left unchanged.");
      return answer(0);
    }
    // Rows are written back at this padded length, which may differ from the request's rowBytes.
    // Overwriting source rows is fine by now, since all tiles are already in the result surface.
    const int64_t outRow = Padded4(w * channels);
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t *from =
          surface.pixels + size_t(y) * size_t(surface.rowBytes);
      uint8_t *to = sourceBytes + size_t(y) * size_t(outRow);
      for (int64_t x = 0; x < w; ++x, from += 3, to += channels) {
        // The surface holds blue, green, red and the block gets red, green, blue. The fourth byte
        // of a four-channel pixel is not written.
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
      }
    }
  } else {
    uint8_t *out = static_cast<uint8_t *>(correctionResultBuffer->Data());
    // Alpha is the channel right after the colour channels, so it is read only if the pixel has a
    // channel at that index.
    const bool alpha = request.HasAlpha() && request.ColorChannels() < channels;
    for (int64_t y = 0; y < h; ++y) {
      const uint8_t *from =
          surface.pixels + size_t(y) * size_t(surface.rowBytes);
      const uint8_t *pixel = sourceBytes + size_t(y) * size_t(rowBytes);
      for (int64_t x = 0; x < w;
           ++x, from += 3, pixel += bps * channels, out += 4) {
        // Here the order stays blue, green, red. The output has 4 bytes per pixel and no row
        // padding, matching the w * 4 * h size check.
        out[0] = from[0];
        out[1] = from[1];
        out[2] = from[2];
        // With 3 colour channels of one byte this is byte 3 of the source pixel; without alpha the
        // pixel is made opaque.
        out[3] =
            alpha ? pixel[size_t(request.ColorChannels()) * size_t(bps)] : 255;
      }
    }
  }
  // Sent last, so the pixels are complete before the engine hears of them.
  answer(0);
}
