// Stand-in bodies of the source and mask operations until their real ones
// (remote_source.cpp) land: every read fails and nothing goes over the link.
#include <QThread>

#include "host/remote/remote_host_adapter.h"
#include "image/image_resize.h"
#include "image/resample.h"

KWResult RemoteHostAdapter::ReadMaskPixels(Rect, KWImageBuffer&) { return KWResult::kFailed; }
KWResult RemoteHostAdapter::ReadInputPixels(KWImageBuffer&) { return KWResult::kFailed; }
KWResult RemoteHostAdapter::ReadPyramidPixels(Image<unsigned char>&, Point, bool) { return KWResult::kFailed; }
KWResult RemoteHostAdapter::ReadScaledInputPixels(KWImageBuffer&, Point) { return KWResult::kFailed; }
KWResult RemoteHostAdapter::ReadScaledMaskPixels(SingleChannelImage<unsigned char>&, Point) {
  return KWResult::kFailed;
}
std::shared_ptr<KWImageBuffer> RemoteHostAdapter::GetMaskImage() { return nullptr; }

void RemoteHostAdapter::BuildImagePyramid() {}

void RemoteHostAdapter::FetchSourcePixels() {}
void RemoteHostAdapter::MakeSource8Bit() {}
KWResult RemoteHostAdapter::ReadHostTiles(KWImageBuffer&, int32_t) { return KWResult::kFailed; }
void RemoteHostAdapter::FetchMask() {}

std::shared_ptr<KWImageBuffer> RemoteHostAdapter::SourceBlock() const { return std::atomic_load(&sourceBlock); }
std::shared_ptr<KWImageBuffer> RemoteHostAdapter::SourceBlock8() const { return std::atomic_load(&sourceBlock8); }
void RemoteHostAdapter::DropSourceBlocks() {
  std::atomic_store(&sourceBlock, std::shared_ptr<KWImageBuffer>());
  std::atomic_store(&sourceBlock8, std::shared_ptr<KWImageBuffer>());
}

void RemoteHostAdapter::ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                                    int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                                    const Rect& scaledRect) {
  ImageResize::ScaleBuffer(result, destination, source, bytesPerSample, format, sourceRect, scaledRect,
                           kResampleLinear, QThread::idealThreadCount());
}
