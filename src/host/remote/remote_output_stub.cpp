// Stand-in bodies of the output and colour operations until their real ones
// (remote_output.cpp) land: writes fail, colours pass through unchanged,
// nothing goes over the link.
#include "host/remote/remote_host_adapter.h"

KWResult RemoteHostAdapter::WriteOutputPixels(const KWImageBuffer&) { return KWResult::kFailed; }

void RemoteHostAdapter::ConvertColor(int, const HostColor& color, int, HostColor& result) { result = color; }
KWResult RemoteHostAdapter::ConvertImageColorSpace(Image<unsigned char>&) { return KWResult::kFailed; }
KWResult RemoteHostAdapter::ConvertImageColorSpace(std::shared_ptr<Image<unsigned char>>&, const PixelFormat&) {
  return KWResult::kFailed;
}
void RemoteHostAdapter::ColorCorrectForDisplay(Image<unsigned char>&, Point, unsigned char*) {}
