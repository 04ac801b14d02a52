// Stand-in bodies of the pixel, output and colour operations until their
// real ones (remote_source.cpp, remote_output.cpp) land: every read and
// write fails, colours pass through unchanged, nothing goes over the link.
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
// There is no result code here, so null is how the caller learns that no mask image is available.
std::shared_ptr<KWImageBuffer> RemoteHostAdapter::GetMaskImage() { return nullptr; }
KWResult RemoteHostAdapter::WriteOutputPixels(const KWImageBuffer&) { return KWResult::kFailed; }

// Both int arguments are ignored: result becomes a copy of color whatever they hold.
void RemoteHostAdapter::ConvertColor(int, const HostColor& color, int, HostColor& result) { result = color; }
KWResult RemoteHostAdapter::ConvertImageColorSpace(Image<unsigned char>&) { return KWResult::kFailed; }
KWResult RemoteHostAdapter::ConvertImageColorSpace(std::shared_ptr<Image<unsigned char>>&, const PixelFormat&) {
  return KWResult::kFailed;
}
// Leaves the image and the output bytes as they were, so a buffer passed in keeps its earlier
// contents.
void RemoteHostAdapter::ColorCorrectForDisplay(Image<unsigned char>&, Point, unsigned char*) {}

void RemoteHostAdapter::BuildImagePyramid() {}

void RemoteHostAdapter::FetchSourcePixels() {}
void RemoteHostAdapter::MakeSource8Bit() {}
KWResult RemoteHostAdapter::ReadHostTiles(KWImageBuffer&, int32_t) { return KWResult::kFailed; }
void RemoteHostAdapter::FetchMask() {}

// The atomic load returns a counted reference, so the caller's block stays alive even if
// DropSourceBlocks clears the member meanwhile. The result may be null, as it is after a drop.
std::shared_ptr<KWImageBuffer> RemoteHostAdapter::SourceBlock() const { return std::atomic_load(&sourceBlock); }
std::shared_ptr<KWImageBuffer> RemoteHostAdapter::SourceBlock8() const { return std::atomic_load(&sourceBlock8); }
// Each store is atomic but the pair is not: a reader between them can find sourceBlock empty and
// sourceBlock8 still set. Pixels are freed only when the last outstanding reference goes.
void RemoteHostAdapter::DropSourceBlocks() {
  std::atomic_store(&sourceBlock, std::shared_ptr<KWImageBuffer>());
  std::atomic_store(&sourceBlock8, std::shared_ptr<KWImageBuffer>());
}

void RemoteHostAdapter::ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                                    int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                                    const Rect& scaledRect) {
  // The outcome comes back only through result. The filter is fixed to linear here, and the thread
  // count follows the machine's processors.
  ImageResize::ScaleBuffer(result, destination, source, bytesPerSample, format, sourceRect, scaledRect,
                           kResampleLinear, QThread::idealThreadCount());
}
