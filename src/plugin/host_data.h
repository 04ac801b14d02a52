// Small readers and writers over the current call's filter record: sizes,
// rectangles (32-bit once the large-document block is on, else the 16-bit
// fields), plane counts, pixel format, colours, cases, properties, handles,
// and the host's requests. Each reads Module().record, which must be set.
#pragma once

#include <cstdint>
#include <memory>

#include "image/image_buffer.h"
#include "image/pixel_format.h"
#include "image/rect.h"
#include "plugin/host_api.h"

// The host's own order, 32-bit.
struct HostRect {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const HostRect &o) const {
    return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
  }
};
struct HostPoint {
  int32_t v = 0, h = 0;
};

Rect ToRect(const HostRect &r);
HostRect ToHostRect(const Rect &r);

// The accessors every other reader goes through.
bool UsesBigDocumentCoordinates();
HostPoint ReadHostImageSize();
HostPoint ReadHostWholeSize();
HostRect ReadHostFilterRect();
HostRect ReadHostInRect();
HostRect ReadHostOutRect();
void WriteHostInRect(const HostRect &r);
void WriteHostOutRect(const HostRect &r);
void WriteHostMaskRect(const HostRect &r);

struct ImageExtent {
  int32_t width = 0, height = 0;
};
ImageExtent ImageSize();
Rect ImageRect();
Rect WholeSizeRect();
Rect HostFilterRect();
Rect HostInputRect();
Rect HostOutputRect();
void SetHostInputRect(const Rect &r);
void SetHostOutputRect(const Rect &r);

int InputPlaneCount();
int OutputPlaneCount();
int HostBytesPerChannel();
PixelFormat HostPixelFormat();
int ColorModelOfImageMode(int imageMode);
bool InputHasTransparency();
bool OutputHasTransparency();

struct Color8 {
  uint8_t r = 0, g = 0, b = 0;
};
Color8 ForegroundColor8();
Color8 BackgroundColor8();

bool HasSelectionCase();
bool IsLayerWithoutSelectionCase();
void *HostWindow();
bool HostIsPlayingAction();
bool HostIsInSmartLayer();
bool HasRequiredHostCallbacks();
void EnableBigDocumentCoordinates();
int16_t AdvanceHostState();

DauberyHandle NewHostHandle(int32_t size);
void DisposeHostHandle(DauberyHandle handle);
int32_t HostHandleSize(DauberyHandle handle);

// Empty requests (the mask one at the filter rectangle's top-left corner),
// rates 1.0: with nothing asked, the host moves on.
void ClearHostRequests();
// Asks for one pixel of plane 0, so that the host makes one continue call.
void RequestContinueCall();
// The host's 'wtch' property: 1 when suspended is false, 0 when true.
void SetWatchSuspension(bool suspended);

// An advance-state answer as a status of the link: -128 becomes 1, -12100
// becomes -108, values other than 0, 1, -1 and -108 become -1.
int32_t MapHostStatus(int32_t hostResult);

// The host's selection over `area` as a one-byte view of the host's mask
// data, valid until the next advance; the status as MapHostStatus.
struct MaskPlane {
  int32_t status = 0;
  KWImageBuffer buffer;
};
MaskPlane ReadMaskPlane(const Rect &area);
