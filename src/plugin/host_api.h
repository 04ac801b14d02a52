/* The host-interface of the filter plug-in: what a host passes to
 * DauberyEntryPoint and what the plug-in may call back.
 *
 * Plain C, our own layout; it is not meant to be binary compatible with any
 * other editor's plug-in interface. A host fills in the record's size and
 * version first; the plug-in refuses (result -1, nothing touched) a record
 * whose size or version it does not know.
 *
 * Rectangles are {top, left, bottom, right}, points {v, h}, in the host's
 * order. 16-bit samples span 0..32768. Four-character codes are int32 in
 * the host's byte order ('8BIM' is the value 0x3842494D). */
#ifndef DAUBERY_PLUGIN_HOST_API_H
#define DAUBERY_PLUGIN_HOST_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DAUBERY_HOST_API_VERSION 1

/* Selectors of the entry point. */
enum {
  kDauberySelectorAbout = 0,
  kDauberySelectorParameters = 1,
  kDauberySelectorPrepare = 2,
  kDauberySelectorStart = 3,
  kDauberySelectorContinue = 4,
  kDauberySelectorFinish = 5
};

/* Results the plug-in writes and the host's callbacks return. */
enum {
  kDauberyResultDone = 0,
  kDauberyResultFailed = -1,
  kDauberyResultOutOfMemory = -108,
  kDauberyResultUserCancelled = -128
};

typedef struct DauberyRect16 {
  int16_t top, left, bottom, right;
} DauberyRect16;

typedef struct DauberyPoint16 {
  int16_t v, h;
} DauberyPoint16;

typedef struct DauberyRect32 {
  int32_t top, left, bottom, right;
} DauberyRect32;

typedef struct DauberyPoint32 {
  int32_t v, h;
} DauberyPoint32;

/* A block of memory the host owns; the plug-in reaches it only through the
 * handle callbacks. */
typedef struct DauberyHandleOpaque *DauberyHandle;
/* A scripting descriptor of the host. */
typedef struct DauberyDescriptorOpaque *DauberyDescriptor;
/* A text of the host's ZString suite. */
typedef struct DauberyZStringOpaque *DauberyZString;

/* ---- callbacks of the record ---- */

/* Delivers inData/outData/maskData for the rectangles and planes just
 * written (and takes back the output written at the previous call):
 * 0 done, -128 the user cancelled, anything else a failure. */
typedef int16_t (*DauberyAdvanceStateProc)(void);
/* Nonzero when the user asked to cancel. */
typedef uint8_t (*DauberyAbortProc)(void);
typedef void (*DauberyProgressProc)(int32_t done, int32_t total);

typedef struct DauberyHandleProcs {
  DauberyHandle (*newHandle)(int32_t size);
  void (*disposeHandle)(DauberyHandle handle);
  int32_t (*getSize)(DauberyHandle handle);
  /* Pointer to the handle's bytes; moveHigh is a hint the host may ignore. */
  void *(*lockHandle)(DauberyHandle handle, uint8_t moveHigh);
  void (*unlockHandle)(DauberyHandle handle);
} DauberyHandleProcs;

/* Properties, signature '8BIM'. For 'plip' and 'liss' the simple value
 * comes back in *simple; for 'unnm' (UTF-16 title) a new handle in *complex
 * which the plug-in disposes of. Returns 0 when answered. */
typedef int16_t (*DauberyGetPropertyProc)(int32_t signature, int32_t key, int32_t index, intptr_t *simple,
                                          DauberyHandle *complex);
/* 'wtch' is the only property written. */
typedef int16_t (*DauberySetPropertyProc)(int32_t signature, int32_t key, int32_t index, intptr_t simple,
                                          DauberyHandle complex);

typedef struct DauberyPropertyProcs {
  DauberyGetPropertyProc getProperty;
  DauberySetPropertyProc setProperty;
} DauberyPropertyProcs;

/* A pixel map for displayPixels: 8-bit interleaved RGB rows. */
typedef struct DauberyPixelMap {
  DauberyRect32 bounds;
  int32_t imageMode;
  int32_t rowBytes;
  int32_t colBytes;
  int32_t planeBytes;
  void *baseAddr;
} DauberyPixelMap;

/* The platform context displayPixels draws into: 24-bit blue, green, red
 * pixels, top-down. */
typedef struct DauberyDisplaySurface {
  uint8_t *pixels;
  int32_t rowBytes;
  int32_t width;
  int32_t height;
} DauberyDisplaySurface;

/* Draws pixels corrected for the display into the platform context. */
typedef int16_t (*DauberyDisplayPixelsProc)(const DauberyPixelMap *source, const DauberyRect32 *srcRect, int32_t dstRow,
                                            int32_t dstCol, void *platformContext);

/* The 56-byte colour-services request: selector 0 choose a colour, 1
 * convert one. 0 = done. */
typedef struct DauberyColorServicesInfo {
  int32_t infoSize;    /* 56 */
  int16_t selector;    /* 0 choose, 1 convert */
  int16_t sourceSpace; /* 0 RGB, 1 HSB, 2 CMYK, 3 Lab, 4 grey, 5 HSL, 6 XYZ */
  int16_t resultSpace;
  int16_t resultGamutInfoValid;
  uint8_t resultInGamut;
  uint8_t reserved0[3];
  int16_t colorComponents[4];
  const char *pickerPrompt; /* UTF-8, may be null */
  int16_t reserved1[4];
  int32_t reserved2[2];
} DauberyColorServicesInfo;

typedef int16_t (*DauberyColorServicesProc)(DauberyColorServicesInfo *info);

/* ---- suites ---- */

/* Acquire: 0 when the suite is given (out set), nonzero when refused. */
typedef struct DauberyBasicSuite {
  int32_t (*acquireSuite)(const char *name, int32_t version, const void **suite);
  int32_t (*releaseSuite)(const char *name, int32_t version);
} DauberyBasicSuite;

#define DAUBERY_SUITE_CHANNEL_PORTS "Photoshop ChannelPorts Suite for Plug-ins"
#define DAUBERY_SUITE_CHANNEL_PORTS_VERSION 3
#define DAUBERY_SUITE_ACTION_CONTROL "61e608b0-40fd-11d1-8da3-00c04fd5f7ee"
#define DAUBERY_SUITE_ACTION_CONTROL_VERSION 1
#define DAUBERY_SUITE_DESCRIPTOR "df135115-c769-11d0-8079-00c04fd7ec47"
#define DAUBERY_SUITE_DESCRIPTOR_VERSION 2
#define DAUBERY_SUITE_HANDLE "Photoshop Handle Suite for Plug-ins"
#define DAUBERY_SUITE_HANDLE_VERSION 2
#define DAUBERY_SUITE_COLOR_SPACE "Photoshop ColorSpace Suite for Plug-ins"
#define DAUBERY_SUITE_COLOR_SPACE_VERSION 1
#define DAUBERY_SUITE_ZSTRING "AS ZString Suite"
#define DAUBERY_SUITE_ZSTRING_VERSION 1

/* Operations return 0 for no error. */
typedef struct DauberyActionControlSuite {
  int32_t (*stringIDToTypeID)(const char *stringID, int32_t *typeID);
} DauberyActionControlSuite;

typedef struct DauberyDescriptorSuite {
  int32_t (*make)(DauberyDescriptor *descriptor);
  int32_t (*free)(DauberyDescriptor descriptor);
  int32_t (*getType)(DauberyDescriptor descriptor, int32_t key, int32_t *type);
  int32_t (*getKey)(DauberyDescriptor descriptor, uint32_t index, int32_t *key);
  int32_t (*hasKey)(DauberyDescriptor descriptor, int32_t key, uint8_t *has);
  int32_t (*getCount)(DauberyDescriptor descriptor, uint32_t *count);
  int32_t (*putInteger)(DauberyDescriptor descriptor, int32_t key, int32_t value);
  int32_t (*putFloat)(DauberyDescriptor descriptor, int32_t key, double value);
  /* Narrow, NUL-terminated text. */
  int32_t (*putString)(DauberyDescriptor descriptor, int32_t key, const char *text);
  int32_t (*putBoolean)(DauberyDescriptor descriptor, int32_t key, uint8_t value);
  int32_t (*getInteger)(DauberyDescriptor descriptor, int32_t key, int32_t *value);
  int32_t (*getFloat)(DauberyDescriptor descriptor, int32_t key, double *value);
  int32_t (*getBoolean)(DauberyDescriptor descriptor, int32_t key, uint8_t *value);
  /* The host makes a handle holding the descriptor (the recorded step). */
  int32_t (*asHandle)(DauberyDescriptor descriptor, DauberyHandle *handle);
  int32_t (*handleToDescriptor)(DauberyHandle handle, DauberyDescriptor *descriptor);
  int32_t (*putZString)(DauberyDescriptor descriptor, int32_t key, DauberyZString text);
  /* A new ZString the caller releases. */
  int32_t (*getZString)(DauberyDescriptor descriptor, int32_t key, DauberyZString *text);
} DauberyDescriptorSuite;

typedef struct DauberyZStringSuite {
  /* Units are UTF-16; length excludes any terminator. */
  int32_t (*makeFromUnicode)(const uint16_t *units, size_t length, DauberyZString *text);
  int32_t (*release)(DauberyZString text);
  /* Units needed for the C string, terminator included. */
  size_t (*lengthAsUnicodeCString)(DauberyZString text);
  /* Copies at most bufferUnits units, terminator included. */
  int32_t (*asUnicodeCString)(DauberyZString text, uint16_t *buffer, size_t bufferUnits);
} DauberyZStringSuite;

typedef struct DauberyColorSpaceSuite {
  /* Converts `count` entries of four bytes in place, from one colour space
   * to another: RGB as 0, R, G, B; grey as 0, 0, 0, value; CMYK as C, M, Y, K.
   */
  int32_t (*convert8)(int32_t sourceSpace, int32_t resultSpace, uint8_t *entries, int16_t count);
} DauberyColorSpaceSuite;

/* The channel-ports suite is acquired and released only. */
typedef struct DauberyChannelPortsSuite {
  void *reserved;
} DauberyChannelPortsSuite;

/* ---- host blocks ---- */

/* The large-document block: once using32BitCoordinates is nonzero every
 * rectangle and size exchanged goes through the 32-bit twins. */
typedef struct DauberyBigDocument {
  int32_t using32BitCoordinates;
  DauberyPoint32 imageSize32;
  DauberyRect32 filterRect32;
  DauberyRect32 inRect32;
  DauberyRect32 outRect32;
  DauberyRect32 maskRect32;
  DauberyPoint32 wholeSize32;
} DauberyBigDocument;

/* Scripting parameters; playInfo 1 = display the dialog. */
typedef struct DauberyDescriptorParameters {
  int16_t descriptorParametersVersion;
  int16_t playInfo;
  int16_t recordInfo;
  DauberyHandle descriptor;
} DauberyDescriptorParameters;

enum { kDauberyPlayDisplayDialog = 1 };

/* The host's window and our own optional services; any callback may be null. */
typedef struct DauberyPlatformData {
  void *hostWindow;
  /* Shows an error message to the user. */
  void (*showMessage)(const char *caption, const char *text);
  /* Shows or withdraws the notice that the engine window is up. */
  void (*showWaitNotice)(int32_t shown);
  /* Lets the host keep its window alive while the plug-in waits; nonzero when
   * the user asked to stop waiting. */
  int32_t (*activationPoll)(void);
  /* The notice's text, given just before the notice is shown. */
  void (*setWaitNoticeText)(const char *text);
} DauberyPlatformData;

/* Image modes the plug-in knows. */
enum {
  kDauberyModeBitmap = 0,
  kDauberyModeGrayScale = 1,
  kDauberyModeIndexedColor = 2,
  kDauberyModeRGBColor = 3,
  kDauberyModeCMYKColor = 4,
  kDauberyModeHSLColor = 5,
  kDauberyModeHSBColor = 6,
  kDauberyModeMultichannel = 7,
  kDauberyModeDuotone = 8,
  kDauberyModeLabColor = 9,
  kDauberyModeGray16 = 10,
  kDauberyModeRGB48 = 11,
  kDauberyModeLab48 = 12,
  kDauberyModeCMYK64 = 13,
  kDauberyModeDeepMultichannel = 14,
  kDauberyModeDuotone16 = 15,
  kDauberyModeRGB96 = 16,
  kDauberyModeGray32 = 17
};

/* Filter cases: where the filter works and what the input holds. */
enum {
  kDauberyCaseUnsupported = -1,
  kDauberyCaseFlatImageNoSelection = 1,
  kDauberyCaseFlatImageWithSelection = 2,
  kDauberyCaseFloatingSelection = 3,
  kDauberyCaseEditableTransparencyNoSelection = 4,
  kDauberyCaseEditableTransparencyWithSelection = 5,
  kDauberyCaseProtectedTransparencyNoSelection = 6,
  kDauberyCaseProtectedTransparencyWithSelection = 7
};

/* The record passed with every call. */
typedef struct DauberyFilterRecord {
  int32_t recordSize; /* sizeof(DauberyFilterRecord) */
  int32_t version;    /* DAUBERY_HOST_API_VERSION */

  const DauberyBasicSuite *basicSuite;

  /* Document. */
  DauberyPoint16 imageSize;
  DauberyPoint16 wholeSize;
  DauberyRect16 filterRect;
  int16_t planes;
  int16_t inLayerPlanes;
  int16_t inTransparencyMask;
  int16_t inNonLayerPlanes;
  int16_t outLayerPlanes;
  int16_t outTransparencyMask;
  int16_t outNonLayerPlanes;
  int16_t depth; /* bits per sample: 8, 16 or 32 */
  int16_t imageMode;
  int16_t filterCase;
  uint8_t haveMask;
  uint8_t autoMask; /* written by the plug-in at start */

  /* Requests: the plug-in writes these, then calls advanceState. */
  DauberyRect16 inRect;
  DauberyRect16 outRect;
  DauberyRect16 maskRect;
  int16_t inLoPlane, inHiPlane;
  int16_t outLoPlane, outHiPlane;
  int32_t inputRate; /* 16.16 */
  int32_t maskRate;  /* 16.16 */

  /* What advanceState delivered. */
  void *inData;
  int32_t inRowBytes;
  void *outData;
  int32_t outRowBytes;
  void *maskData;
  int32_t maskRowBytes;

  int32_t maxSpace; /* byte budget, lowered by prepare */

  uint16_t foreColor[4]; /* 16-bit components */
  uint16_t backColor[4];

  DauberyPlatformData *platformData;
  DauberyBigDocument *bigDocumentData;

  /* Last-used parameters the host keeps between runs; the plug-in replaces it.
   */
  DauberyHandle parameters;
  DauberyDescriptorParameters *descriptorParameters;

  DauberyAdvanceStateProc advanceState;
  DauberyAbortProc abortProc;
  DauberyProgressProc progressProc;
  const DauberyHandleProcs *handleProcs;
  const DauberyPropertyProcs *propertyProcs;
  DauberyDisplayPixelsProc displayPixels;
  DauberyColorServicesProc colorServices;
} DauberyFilterRecord;

/* The entry point: (selector, record, the host's per-plug-in data word,
 * result). The data word is never used. */
typedef void (*DauberyEntryPointProc)(int16_t selector, DauberyFilterRecord *record, intptr_t *data, int16_t *result);

/* The description table (first) or the scripting terminology table
 * (second): a pointer to bytes that live as long as the library. */
enum { kDauberyInfoDescription = 0, kDauberyInfoTerminology = 1 };
typedef const uint8_t *(*DauberyPluginInfoProc)(int32_t which, size_t *length);

#define DAUBERY_ENTRY_POINT_NAME "DauberyEntryPoint"
#define DAUBERY_PLUGIN_INFO_NAME "DauberyPluginInfo"

#ifdef __cplusplus
#define DAUBERY_NOTHROW noexcept
#else
#define DAUBERY_NOTHROW
#endif

void DauberyEntryPoint(int16_t selector, DauberyFilterRecord *record, intptr_t *data, int16_t *result) DAUBERY_NOTHROW;
const uint8_t *DauberyPluginInfo(int32_t which, size_t *length) DAUBERY_NOTHROW;

#ifdef __cplusplus
}
#endif

#endif
