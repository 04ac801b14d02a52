#include "image/image_resize.h"

#include <algorithm>
#include <vector>

#include "image/parallel_rows.h"

namespace ImageResize {

namespace {

// A non-owning typed view of a whole caller buffer.
template <typename T>
std::shared_ptr<Image<T>> WholeBufferView(const KWImageBuffer& buffer, const PixelFormat& format) {
  return std::make_shared<Image<T>>(
      PixelFormat(format), KWImageBuffer::Wrap(buffer.pixels, buffer.rect, int(sizeof(T)), buffer.channels,
                                               buffer.rowBytes));
}

template <typename T>
KWResult RunScaleJob(KWImageBuffer& destination, const KWImageBuffer& source, const PixelFormat& format,
                     const Rect& sourceRect, const Rect& destRect, int filter, int pieces) {
  ScaleTileList<T> tiles;
  MakeScaleTiles<T>(tiles, WholeBufferView<T>(destination, format), WholeBufferView<T>(source, format),
                    sourceRect, destRect, filter, pieces);
  if (tiles.empty()) return KWResult();
  // The calling thread runs tiles too; one tile runs here alone. The row
  // bands wake the free pool threads sooner than a QtConcurrent job does,
  // which tells on a resize that lasts a few hundred microseconds per thread.
  // The tiles catch their own failures.
  std::vector<KWResult> results(tiles.size());
  ForEachIndexBand(int(tiles.size()), [&](int begin, int end) {
    for (int i = begin; i < end; ++i) results[size_t(i)] = ScaleTile<T>()(tiles[size_t(i)]);
  }, 1);
  KWResult result;
  for (const KWResult& r : results) ReduceResult(result, r);
  return result;
}

}  // namespace

void ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                 int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                 const Rect& destRect, int filter, int pieces) {
  switch (bytesPerSample) {
    case 1:
      result = RunScaleJob<unsigned char>(destination, source, format, sourceRect, destRect, filter, pieces);
      return;
    case 2:
      result = RunScaleJob<unsigned short>(destination, source, format, sourceRect, destRect, filter, pieces);
      return;
    default:
      result = KWResult(KWResult::kFailed);
      return;
  }
}

template <typename T>
void MakeScaleTiles(ScaleTileList<T>& tiles, const std::shared_ptr<Image<T>>& destination,
                    const std::shared_ptr<Image<T>>& source, const Rect& sourceRect, const Rect& destRect,
                    int filter, int pieces) {
  tiles.clear();
  if (!destination) return;
  const Rect& whole = destination->GetRect();
  if (whole.IsEmpty()) return;
  // Bands of whole rows: each tile streams long rows of the source, and the
  // per-row set-up of the passes is spread over the full width.
  const int64_t height = whole.Height();
  const int64_t bands = std::min<int64_t>(std::max(pieces, 1), height);
  tiles.reserve(size_t(bands));
  for (int64_t i = 0; i < bands; ++i) {
    const Rect piece(whole.left, int32_t(whole.top + height * i / bands), whole.right,
                     int32_t(whole.top + height * (i + 1) / bands));
    auto tile = std::make_shared<ScaleTileData<T>>();
    tile->destination = Image<T>::ViewOf(*destination, piece);
    tile->source = source;
    tile->sourceRect = sourceRect;
    tile->destRect = destRect;
    tile->filter = filter;
    tiles.push_back(std::move(tile));
  }
}

template void MakeScaleTiles(ScaleTileList<unsigned char>&, const std::shared_ptr<Image<unsigned char>>&,
                             const std::shared_ptr<Image<unsigned char>>&, const Rect&, const Rect&, int, int);
template void MakeScaleTiles(ScaleTileList<unsigned short>&, const std::shared_ptr<Image<unsigned short>>&,
                             const std::shared_ptr<Image<unsigned short>>&, const Rect&, const Rect&, int, int);

}  // namespace ImageResize
