#include "plugin/host_data.h"

#include "plugin/module_state.h"
#include "plugin/plugin_info.h"

namespace {

DauberyFilterRecord &Record() { return *Module().record; }

HostRect FromRect16(const DauberyRect16 &r) { return {r.top, r.left, r.bottom, r.right}; }
HostRect FromRect32(const DauberyRect32 &r) { return {r.top, r.left, r.bottom, r.right}; }
// Truncated to 16 bits, as the host's small fields hold them.
DauberyRect16 ToRect16(const HostRect &r) {
  return {int16_t(uint16_t(r.top)), int16_t(uint16_t(r.left)), int16_t(uint16_t(r.bottom)), int16_t(uint16_t(r.right))};
}
DauberyRect32 ToRect32(const HostRect &r) { return {r.top, r.left, r.bottom, r.right}; }

bool ReadSimpleProperty(int32_t key) {
  const DauberyPropertyProcs *procs = Record().propertyProcs;
  if (procs == nullptr || procs->getProperty == nullptr) return false;
  intptr_t value = 0;
  return procs->getProperty(FourCC("8BIM"), key, 0, &value, nullptr) == 0 && value != 0;
}

}  // namespace

Rect ToRect(const HostRect &r) { return Rect(r.left, r.top, r.right, r.bottom); }
HostRect ToHostRect(const Rect &r) { return {r.top, r.left, r.bottom, r.right}; }

bool UsesBigDocumentCoordinates() {
  const DauberyBigDocument *big = Record().bigDocumentData;
  return big != nullptr && big->using32BitCoordinates != 0;
}

HostPoint ReadHostImageSize() {
  if (UsesBigDocumentCoordinates())
    return {Record().bigDocumentData->imageSize32.v, Record().bigDocumentData->imageSize32.h};
  return {Record().imageSize.v, Record().imageSize.h};
}

HostPoint ReadHostWholeSize() {
  if (UsesBigDocumentCoordinates())
    return {Record().bigDocumentData->wholeSize32.v, Record().bigDocumentData->wholeSize32.h};
  return {Record().wholeSize.v, Record().wholeSize.h};
}

HostRect ReadHostFilterRect() {
  return UsesBigDocumentCoordinates() ? FromRect32(Record().bigDocumentData->filterRect32)
                                      : FromRect16(Record().filterRect);
}
HostRect ReadHostInRect() {
  return UsesBigDocumentCoordinates() ? FromRect32(Record().bigDocumentData->inRect32) : FromRect16(Record().inRect);
}
HostRect ReadHostOutRect() {
  return UsesBigDocumentCoordinates() ? FromRect32(Record().bigDocumentData->outRect32) : FromRect16(Record().outRect);
}

void WriteHostInRect(const HostRect &r) {
  if (UsesBigDocumentCoordinates())
    Record().bigDocumentData->inRect32 = ToRect32(r);
  else
    Record().inRect = ToRect16(r);
}
void WriteHostOutRect(const HostRect &r) {
  if (UsesBigDocumentCoordinates())
    Record().bigDocumentData->outRect32 = ToRect32(r);
  else
    Record().outRect = ToRect16(r);
}
void WriteHostMaskRect(const HostRect &r) {
  if (UsesBigDocumentCoordinates())
    Record().bigDocumentData->maskRect32 = ToRect32(r);
  else
    Record().maskRect = ToRect16(r);
}

ImageExtent ImageSize() {
  const HostPoint p = ReadHostImageSize();
  return {p.h, p.v};
}
Rect ImageRect() {
  const ImageExtent size = ImageSize();
  return Rect(0, 0, size.width, size.height);
}
Rect WholeSizeRect() {
  const HostPoint p = ReadHostWholeSize();
  return Rect(0, 0, p.h, p.v);
}
Rect HostFilterRect() { return ToRect(ReadHostFilterRect()); }
Rect HostInputRect() { return ToRect(ReadHostInRect()); }
Rect HostOutputRect() { return ToRect(ReadHostOutRect()); }
void SetHostInputRect(const Rect &r) { WriteHostInRect(ToHostRect(r)); }
void SetHostOutputRect(const Rect &r) { WriteHostOutRect(ToHostRect(r)); }

int InputPlaneCount() {
  const DauberyFilterRecord &r = Record();
  const int sum = r.inLayerPlanes + r.inTransparencyMask + r.inNonLayerPlanes;
  return sum != 0 ? sum : r.planes;
}

int OutputPlaneCount() {
  const DauberyFilterRecord &r = Record();
  const int sum = r.outLayerPlanes + r.outTransparencyMask + r.outNonLayerPlanes;
  return sum != 0 ? sum : r.planes;
}

int HostBytesPerChannel() {
  const int depth = Record().depth == 0 ? 8 : Record().depth;
  return depth / 8;
}

int ColorModelOfImageMode(int imageMode) {
  // Models: 0 RGB, 2 CMYK, 3 Lab, 4 grey, 500 duotone.
  static const int kModels[18] = {0, 4, 0, 0, 2, 0, 0, 0, 500, 3, 4, 0, 3, 2, 0, 500, 0, 4};
  return imageMode >= 1 && imageMode <= 17 ? kModels[imageMode] : 0;
}

PixelFormat HostPixelFormat() {
  const DauberyFilterRecord &r = Record();
  int colorChannels = r.inLayerPlanes + r.inNonLayerPlanes;
  if (colorChannels == 0) {
    switch (r.imageMode) {
      case kDauberyModeGrayScale:
      case kDauberyModeDuotone:
        colorChannels = 1;
        break;
      case kDauberyModeCMYKColor:
        colorChannels = 4;
        break;
      case kDauberyModeMultichannel:
        colorChannels = r.planes;
        break;
      default:
        colorChannels = 3;
    }
  }
  return PixelFormat(ColorModelOfImageMode(r.imageMode), colorChannels, r.outTransparencyMask == 1, 1, 1);
}

bool InputHasTransparency() { return Record().inTransparencyMask == 1; }
bool OutputHasTransparency() { return Record().outTransparencyMask == 1; }

Color8 ForegroundColor8() {
  const uint16_t *c = Record().foreColor;
  return {uint8_t(c[0] >> 8), uint8_t(c[1] >> 8), uint8_t(c[2] >> 8)};
}
Color8 BackgroundColor8() {
  const uint16_t *c = Record().backColor;
  return {uint8_t(c[0] >> 8), uint8_t(c[1] >> 8), uint8_t(c[2] >> 8)};
}

bool HasSelectionCase() {
  const int c = Record().filterCase;
  return c == 2 || c == 5 || c == 7;
}
bool IsLayerWithoutSelectionCase() {
  const int c = Record().filterCase;
  return c == 4 || c == 6;
}

void *HostWindow() { return Record().platformData != nullptr ? Record().platformData->hostWindow : nullptr; }

bool HostIsPlayingAction() { return ReadSimpleProperty(FourCC("plip")); }
bool HostIsInSmartLayer() { return ReadSimpleProperty(FourCC("liss")); }

bool HasRequiredHostCallbacks() {
  const DauberyFilterRecord &r = Record();
  const DauberyHandleProcs *h = r.handleProcs;
  const bool handles = h != nullptr && h->newHandle != nullptr && h->disposeHandle != nullptr &&
                       h->getSize != nullptr && h->lockHandle != nullptr && h->unlockHandle != nullptr;
  return handles && r.abortProc != nullptr && r.progressProc != nullptr && r.displayPixels != nullptr &&
         r.advanceState != nullptr && r.colorServices != nullptr;
}

void EnableBigDocumentCoordinates() {
  if (Record().bigDocumentData != nullptr) Record().bigDocumentData->using32BitCoordinates = 1;
}

int16_t AdvanceHostState() {
  if (Record().advanceState == nullptr) return kDauberyResultFailed;
  return Record().advanceState();
}

DauberyHandle NewHostHandle(int32_t size) {
  const DauberyHandleProcs *h = Record().handleProcs;
  return h != nullptr && h->newHandle != nullptr ? h->newHandle(size) : nullptr;
}
void DisposeHostHandle(DauberyHandle handle) {
  const DauberyHandleProcs *h = Record().handleProcs;
  if (handle != nullptr && h != nullptr && h->disposeHandle != nullptr) h->disposeHandle(handle);
}
int32_t HostHandleSize(DauberyHandle handle) {
  const DauberyHandleProcs *h = Record().handleProcs;
  return handle != nullptr && h != nullptr && h->getSize != nullptr ? h->getSize(handle) : 0;
}

void ClearHostRequests() {
  DauberyFilterRecord &r = Record();
  const HostRect filter = ReadHostFilterRect();
  WriteHostInRect(HostRect());
  WriteHostOutRect(HostRect());
  WriteHostMaskRect({filter.top, filter.left, filter.top, filter.left});
  r.inputRate = 0x10000;
  r.maskRate = 0x10000;
}

void RequestContinueCall() {
  ClearHostRequests();
  WriteHostInRect({0, 0, 1, 1});
  Record().inLoPlane = 0;
  Record().inHiPlane = 0;
}

void SetWatchSuspension(bool suspended) {
  const DauberyPropertyProcs *procs = Record().propertyProcs;
  if (procs == nullptr || procs->setProperty == nullptr) return;
  procs->setProperty(FourCC("8BIM"), FourCC("wtch"), 0, suspended ? 0 : 1, nullptr);
}

int32_t MapHostStatus(int32_t hostResult) {
  switch (hostResult) {
    case 0:
    case 1:
    case -1:
    case -108:
      return hostResult;
    case -128:
      return 1;
    case -12100:
      return -108;
    default:
      return -1;
  }
}

MaskPlane ReadMaskPlane(const Rect &area) {
  MaskPlane plane;
  ClearHostRequests();
  WriteHostMaskRect(ToHostRect(area));
  plane.status = MapHostStatus(AdvanceHostState());
  const DauberyFilterRecord &r = Record();
  if (plane.status == 0) {
    if (r.maskData == nullptr || r.maskRowBytes < area.Width()) {
      plane.status = -1;
    } else {
      plane.buffer = KWImageBuffer::Wrap(r.maskData, area, 1, 1, r.maskRowBytes);
    }
  }
  ClearHostRequests();
  return plane;
}
