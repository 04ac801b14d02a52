// The messages of the plug-in link: one record per selector, each a fixed
// array of bytes with accessors at the field offsets, shared by the engine,
// the plug-in and the test peers.
//
// Rules common to every record:
// - Little-endian; the record's size is the number of bytes that travel
//   (sizeof equals the wire size, so `&record` can be posted as it is).
//   A new record is zero-filled with its own selector at 0; bytes without an
//   accessor are reserved and stay 0.
// - Rectangles travel as left, right, top, bottom (`WireRect`); the
//   program's `Rect` is left, top, right, bottom, and `WireRect::From` /
//   `WireRect::To` are the only conversions.
// - A buffer name field is char[32]: the reader takes the characters up to
//   the first NUL or the end of the field, so a 32-character name fills it
//   with no terminator. A name that does not fit is refused, never cut.
// - Flags read as true when nonzero and are written as 0 or 1.
// - Records are read with `msgBase::As<M>()` from a `WireSlot`, the whole
//   slot a queue hands out.
// No Qt: both deliverables build this.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the plug-in link's records are stored in the host's byte order, which must be little-endian");

// Every queue slot holds 768 bytes; the longest message is 576.
constexpr size_t kWireSlotBytes = 768;
constexpr size_t kWireNameBytes = 32;

enum MessageSelector : int32_t {
  kMsgPing = 0,
  kMsgPingResponse = 1,
  kMsgHostInfo = 2,
  kMsgImageInfoNewEngine = 3,   // the engine was just started
  kMsgImageInfoKeptEngine = 4,  // the engine was kept alive from an earlier call
  kMsgOK = 5,
  kMsgCancel = 6,
  kMsgShowUI = 7,
  kMsgHideUI = 8,
  kMsgActivateWindow = 9,
  kMsgSetParameters = 10,
  kMsgSetParametersResponse = 11,
  kMsgGetParameters = 12,
  kMsgGetParametersResponse = 13,
  kMsgGetParametersSize = 14,
  kMsgGetParametersSizeResponse = 15,
  kMsgReadScaledInputPixels = 16,
  kMsgReadScaledInputPixelsResponse = 17,
  kMsgReadScaledMaskPixels = 18,
  kMsgReadScaledMaskPixelsResponse = 19,
  kMsgWriteOutputPixels = 20,
  kMsgOutputWritten = 21,
  kMsgNewLayerFlag = 22,
  kMsgRender = 23,
  kMsgFinishedRendering = 24,
  kMsgExitApplication = 25,
  kMsgNotUsed26 = 26,
  kMsgKeepAlive = 27,
  kMsgGetNewLayerParameters = 28,
  kMsgGetNewLayerParametersResponse = 29,
  kMsgPickColor = 30,
  kMsgConvertColor = 31,
  kMsgConvertByteImageColorSpace = 32,
  kMsgConvertByteImageColorSpaceResponse = 33,
  kMsgColorCorrect = 34,
  kMsgColorCorrectResponse = 35,
  kMsgProgress = 36,
};
constexpr int kMessageSelectorCount = 37;

// The wire size of a selector's record; 0 for 26 and for numbers outside
// the protocol. 30 is the size this library sends and answers with.
constexpr size_t MessageSize(int32_t selector) {
  constexpr uint16_t kSizes[kMessageSelectorCount] = {
      4,  4,   36, 576, 576, 4,  4,   4, 4,  4,  36, 8, 36, 8,  4,  8,   76, 8, 76,
      12, 76,  8,  8,   4,   12, 4,   0, 8,  4,  204, 20, 24, 76, 8, 108, 8, 16};
  return selector >= 0 && selector < kMessageSelectorCount ? kSizes[selector] : 0;
}

// Raw little-endian loads and stores at any alignment.
namespace wire_bytes {
template <class T>
T Load(const uint8_t* at) {
  static_assert(std::is_trivially_copyable<T>::value, "plain values only");
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}
template <class T>
void Store(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}
// The characters of a name field up to the first NUL or its end.
std::string LoadName(const uint8_t* at, size_t fieldBytes);
// False, writing only NULs, when the name is longer than the field.
bool StoreName(uint8_t* at, size_t fieldBytes, std::string_view name);
// The longest prefix of at most maxBytes that does not end inside a UTF-8
// sequence.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);
// UTF-16 code units up to the first zero unit or the field's end.
std::u16string LoadUtf16(const uint8_t* at, size_t fieldBytes);
// Zero-fills the field and copies up to maxUnits units, never half a
// surrogate pair.
void StoreUtf16(uint8_t* at, size_t fieldBytes, std::u16string_view text, size_t maxUnits);
}  // namespace wire_bytes

struct WireRect {
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;

  bool operator==(const WireRect& o) const {
    return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
  }
  // From any rectangle with left, top, right and bottom members (the
  // program's `Rect`).
  template <class R>
  static WireRect From(const R& r) {
    WireRect w;
    w.left = r.left;
    w.right = r.right;
    w.top = r.top;
    w.bottom = r.bottom;
    return w;
  }
  template <class R>
  R To() const {
    R r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
  }
};

// Four 16-bit colour components of msgHostInfo: R, G, B, A, each 0..255.
using WireColor = std::array<uint16_t, 4>;
// Four signed components of the colour requests; their meaning follows the
// colour-space code beside them.
using WireComponents = std::array<int16_t, 4>;

// The head of every message. Handlers get it pointing into a WireSlot.
struct msgBase {
  uint8_t head[4];

  int32_t Selector() const { return wire_bytes::Load<int32_t>(head); }
  // The record M copied out of the buffer this head starts.
  template <class M>
  M As() const {
    static_assert(M::kSize <= kWireSlotBytes, "a record fits one slot");
    M record;
    std::memcpy(record.Bytes(), head, M::kSize);
    return record;
  }
};

// One whole queue slot, as every receiver takes it: what handlers read
// through msgBase. Made from a record, the rest of the slot is zero, so a
// handler can be fed a record directly.
struct alignas(8) WireSlot {
  uint8_t bytes[kWireSlotBytes] = {};

  WireSlot() = default;
  template <class M>
  explicit WireSlot(const M& record) {
    static_assert(M::kSize <= kWireSlotBytes, "a record fits one slot");
    std::memcpy(bytes, record.Bytes(), M::kSize);
  }
  msgBase* Base() { return reinterpret_cast<msgBase*>(bytes); }
  const msgBase* Base() const { return reinterpret_cast<const msgBase*>(bytes); }
};

template <int32_t Sel, size_t Size>
class WireRecord {
 public:
  static constexpr int32_t kSelector = Sel;
  static constexpr size_t kSize = Size;

  WireRecord() {
    bytes_.fill(0);
    Put<int32_t, 0>(Sel);
  }

  int32_t Selector() const { return Get<int32_t, 0>(); }
  const uint8_t* Bytes() const { return bytes_.data(); }
  uint8_t* Bytes() { return bytes_.data(); }

 protected:
  template <class T, size_t Off>
  T Get() const {
    static_assert(Off + sizeof(T) <= Size, "field inside the record");
    return wire_bytes::Load<T>(bytes_.data() + Off);
  }
  template <class T, size_t Off>
  void Put(T value) {
    static_assert(Off + sizeof(T) <= Size, "field inside the record");
    wire_bytes::Store<T>(bytes_.data() + Off, value);
  }
  template <size_t Off>
  bool GetFlag() const {
    return Get<uint8_t, Off>() != 0;
  }
  template <size_t Off>
  void PutFlag(bool value) {
    Put<uint8_t, Off>(value ? 1 : 0);
  }
  template <size_t Off>
  WireRect GetRect() const {
    WireRect r;
    r.left = Get<int32_t, Off>();
    r.right = Get<int32_t, Off + 4>();
    r.top = Get<int32_t, Off + 8>();
    r.bottom = Get<int32_t, Off + 12>();
    return r;
  }
  template <size_t Off>
  void PutRect(const WireRect& r) {
    Put<int32_t, Off>(r.left);
    Put<int32_t, Off + 4>(r.right);
    Put<int32_t, Off + 8>(r.top);
    Put<int32_t, Off + 12>(r.bottom);
  }
  template <size_t Off>
  std::string GetName() const {
    static_assert(Off + kWireNameBytes <= Size, "field inside the record");
    return wire_bytes::LoadName(bytes_.data() + Off, kWireNameBytes);
  }
  template <size_t Off>
  bool PutName(std::string_view name) {
    static_assert(Off + kWireNameBytes <= Size, "field inside the record");
    return wire_bytes::StoreName(bytes_.data() + Off, kWireNameBytes, name);
  }
  template <size_t Off>
  WireComponents GetComponents() const {
    return {Get<int16_t, Off>(), Get<int16_t, Off + 2>(), Get<int16_t, Off + 4>(), Get<int16_t, Off + 6>()};
  }
  template <size_t Off>
  void PutComponents(const WireComponents& c) {
    Put<int16_t, Off>(c[0]);
    Put<int16_t, Off + 2>(c[1]);
    Put<int16_t, Off + 4>(c[2]);
    Put<int16_t, Off + 6>(c[3]);
  }

  std::array<uint8_t, Size> bytes_;
};

// Records that are only a selector.
using msgPing = WireRecord<kMsgPing, 4>;
using msgPingResponse = WireRecord<kMsgPingResponse, 4>;
using msgOK = WireRecord<kMsgOK, 4>;
using msgCancel = WireRecord<kMsgCancel, 4>;
using msgShowUI = WireRecord<kMsgShowUI, 4>;
using msgHideUI = WireRecord<kMsgHideUI, 4>;
using msgActivateWindow = WireRecord<kMsgActivateWindow, 4>;
using msgGetParametersSize = WireRecord<kMsgGetParametersSize, 4>;
using msgRender = WireRecord<kMsgRender, 4>;
using msgExitApplication = WireRecord<kMsgExitApplication, 4>;
using msgGetNewLayerParameters = WireRecord<kMsgGetNewLayerParameters, 4>;

// The host and the call, as the plug-in describes them.
class msgHostInfo : public WireRecord<kMsgHostInfo, 36> {
 public:
  static constexpr int kFlagCount = 14;  // bytes 4 to 17
  // The constant bytes at 5, 6, 11 and 17 are 1.
  msgHostInfo() {
    Put<uint8_t, 5>(1);
    Put<uint8_t, 6>(1);
    Put<uint8_t, 11>(1);
    Put<uint8_t, 17>(1);
  }
  // Byte 4 + index, 0 for an index outside 0..13.
  uint8_t HostFlag(int index) const {
    return index >= 0 && index < kFlagCount ? bytes_[size_t(4 + index)] : uint8_t(0);
  }
  void SetHostFlag(int index, uint8_t value) {
    if (index >= 0 && index < kFlagCount) bytes_[size_t(4 + index)] = value;
  }
  bool NewLayerAllowed() const { return GetFlag<8>(); }
  void SetNewLayerAllowed(bool v) { PutFlag<8>(v); }
  bool ImagesRemovable() const { return GetFlag<10>(); }
  void SetImagesRemovable(bool v) { PutFlag<10>(v); }
  bool MaskFromTransparency() const { return GetFlag<12>(); }
  void SetMaskFromTransparency(bool v) { PutFlag<12>(v); }
  bool MaskFullySelected() const { return GetFlag<13>(); }
  void SetMaskFullySelected(bool v) { PutFlag<13>(v); }
  bool ScriptedParametersRead() const { return GetFlag<14>(); }
  void SetScriptedParametersRead(bool v) { PutFlag<14>(v); }
  bool SmartObject() const { return GetFlag<15>(); }
  void SetSmartObject(bool v) { PutFlag<15>(v); }
  bool ActionPlayback() const { return GetFlag<16>(); }
  void SetActionPlayback(bool v) { PutFlag<16>(v); }
  WireColor Background() const { return GetColor<18>(); }
  void SetBackground(const WireColor& c) { PutColor<18>(c); }
  WireColor Foreground() const { return GetColor<26>(); }
  void SetForeground(const WireColor& c) { PutColor<26>(c); }

 private:
  template <size_t Off>
  WireColor GetColor() const {
    return {Get<uint16_t, Off>(), Get<uint16_t, Off + 2>(), Get<uint16_t, Off + 4>(), Get<uint16_t, Off + 6>()};
  }
  template <size_t Off>
  void PutColor(const WireColor& c) {
    Put<uint16_t, Off>(c[0]);
    Put<uint16_t, Off + 2>(c[1]);
    Put<uint16_t, Off + 4>(c[2]);
    Put<uint16_t, Off + 6>(c[3]);
  }
};

// The image of the call; selector 3 to a fresh engine, 4 to a kept one.
class msgImageInfo : public WireRecord<kMsgImageInfoNewEngine, 576> {
 public:
  static constexpr size_t kTitleBytes = 512;

  explicit msgImageInfo(int32_t selector = kMsgImageInfoNewEngine) { Put<int32_t, 0>(selector); }
  bool ForKeptEngine() const { return Selector() == kMsgImageInfoKeptEngine; }

  int32_t ImageId() const { return Get<int32_t, 4>(); }
  void SetImageId(int32_t v) { Put<int32_t, 4>(v); }
  uint8_t BytesPerChannel() const { return Get<uint8_t, 8>(); }
  void SetBytesPerChannel(uint8_t v) { Put<uint8_t, 8>(v); }
  bool HasMask() const { return GetFlag<9>(); }
  void SetHasMask(bool v) { PutFlag<9>(v); }
  bool HasSelection() const { return GetFlag<10>(); }
  void SetHasSelection(bool v) { PutFlag<10>(v); }
  // The document title up to its first NUL unit.
  std::u16string Title() const { return wire_bytes::LoadUtf16(bytes_.data() + 11, kTitleBytes); }
  // Kept when it and its NUL fit the field (at most 255 units), else empty.
  void SetTitle(std::u16string_view title) {
    wire_bytes::StoreUtf16(bytes_.data() + 11, kTitleBytes, title.size() < kTitleBytes / 2 ? title : u"",
                           kTitleBytes / 2);
  }
  // The host's name as raw UTF-16 bytes: copied when below 512 bytes, else
  // the title stays empty. False when it was left empty.
  bool SetTitleBytes(const void* bytes, size_t count) {
    std::memset(bytes_.data() + 11, 0, kTitleBytes);
    if (count >= kTitleBytes) return false;
    if (count > 0) std::memcpy(bytes_.data() + 11, bytes, count);
    return true;
  }
  WireRect FilterRect() const { return GetRect<524>(); }
  void SetFilterRect(const WireRect& r) { PutRect<524>(r); }
  WireRect ImageBounds() const { return GetRect<540>(); }
  void SetImageBounds(const WireRect& r) { PutRect<540>(r); }
  WireRect MaskBounds() const { return GetRect<556>(); }
  void SetMaskBounds(const WireRect& r) { PutRect<556>(r); }
  uint8_t ColorModel() const { return Get<uint8_t, 572>(); }
  void SetColorModel(uint8_t v) { Put<uint8_t, 572>(v); }
  uint8_t ColorChannels() const { return Get<uint8_t, 573>(); }
  void SetColorChannels(uint8_t v) { Put<uint8_t, 573>(v); }
  bool HasAlpha() const { return GetFlag<574>(); }
  void SetHasAlpha(bool v) { PutFlag<574>(v); }
};

// A request naming a parameter buffer the plug-in created.
template <int32_t Sel>
class ParameterBufferRequest : public WireRecord<Sel, 36> {
 public:
  std::string BufferName() const { return this->template GetName<4>(); }
  bool SetBufferName(std::string_view name) { return this->template PutName<4>(name); }
};
using msgSetParameters = ParameterBufferRequest<kMsgSetParameters>;
using msgGetParameters = ParameterBufferRequest<kMsgGetParameters>;

// A reply or answer that is a selector and an int32 status at 4 (0 done).
template <int32_t Sel>
class StatusRecord : public WireRecord<Sel, 8> {
 public:
  int32_t Status() const { return this->template Get<int32_t, 4>(); }
  void SetStatus(int32_t v) { this->template Put<int32_t, 4>(v); }
};
// The plug-in reads only the selector of 11; a nonzero status there is
// this engine's way of saying the parameters were refused.
using msgSetParametersResponse = StatusRecord<kMsgSetParametersResponse>;
using msgGetParametersResponse = StatusRecord<kMsgGetParametersResponse>;
// -128: the user cancelled in the host; other nonzero values are host errors.
using msgReadScaledInputPixelsResponse = StatusRecord<kMsgReadScaledInputPixelsResponse>;
using msgOutputWritten = StatusRecord<kMsgOutputWritten>;
using msgConverByteImageColorSpaceResponse = StatusRecord<kMsgConvertByteImageColorSpaceResponse>;
using msgColorCorrectResponse = StatusRecord<kMsgColorCorrectResponse>;

class msgGetParametersSizeResponse : public WireRecord<kMsgGetParametersSizeResponse, 8> {
 public:
  // Bytes of the block a following msgGetParameters delivers.
  int32_t BlockSize() const { return Get<int32_t, 4>(); }
  void SetBlockSize(int32_t v) { Put<int32_t, 4>(v); }
};

// One tile of source pixels, every Step()-th pixel of the host image.
class msgReadScaledInputPixels : public WireRecord<kMsgReadScaledInputPixels, 76> {
 public:
  WireRect TileRect() const { return GetRect<4>(); }
  void SetTileRect(const WireRect& r) { PutRect<4>(r); }
  int32_t Step() const { return Get<int32_t, 20>(); }
  void SetStep(int32_t v) { Put<int32_t, 20>(v); }
  bool EightBitFromSixteen() const { return GetFlag<24>(); }
  void SetEightBitFromSixteen(bool v) { PutFlag<24>(v); }
  bool ReopenBuffer() const { return GetFlag<25>(); }
  void SetReopenBuffer(bool v) { PutFlag<25>(v); }
  int32_t RowBytes() const { return Get<int32_t, 28>(); }
  void SetRowBytes(int32_t v) { Put<int32_t, 28>(v); }
  int32_t BytesPerSample() const { return Get<int32_t, 32>(); }
  void SetBytesPerSample(int32_t v) { Put<int32_t, 32>(v); }
  int32_t Channels() const { return Get<int32_t, 36>(); }
  void SetChannels(int32_t v) { Put<int32_t, 36>(v); }
  uint8_t BufferColorModel() const { return Get<uint8_t, 40>(); }
  void SetBufferColorModel(uint8_t v) { Put<uint8_t, 40>(v); }
  uint8_t BufferColorChannels() const { return Get<uint8_t, 41>(); }
  void SetBufferColorChannels(uint8_t v) { Put<uint8_t, 41>(v); }
  bool BufferHasAlpha() const { return GetFlag<42>(); }
  void SetBufferHasAlpha(bool v) { PutFlag<42>(v); }
  std::string BufferName() const { return GetName<43>(); }
  bool SetBufferName(std::string_view name) { return PutName<43>(name); }
};

// One tile of the mask.
class msgReadScaledMaskPixels : public WireRecord<kMsgReadScaledMaskPixels, 76> {
 public:
  WireRect TileRect() const { return GetRect<4>(); }
  void SetTileRect(const WireRect& r) { PutRect<4>(r); }
  bool DoNotServe() const { return GetFlag<20>(); }
  void SetDoNotServe(bool v) { PutFlag<20>(v); }
  bool ReopenBuffer() const { return GetFlag<22>(); }
  void SetReopenBuffer(bool v) { PutFlag<22>(v); }
  int32_t RowBytes() const { return Get<int32_t, 24>(); }
  void SetRowBytes(int32_t v) { Put<int32_t, 24>(v); }
  int32_t BytesPerSample() const { return Get<int32_t, 28>(); }
  void SetBytesPerSample(int32_t v) { Put<int32_t, 28>(v); }
  int32_t Channels() const { return Get<int32_t, 32>(); }
  void SetChannels(int32_t v) { Put<int32_t, 32>(v); }
  std::string BufferName() const { return GetName<44>(); }
  bool SetBufferName(std::string_view name) { return PutName<44>(name); }
};

class msgReadScaledMaskPixelsResponse : public WireRecord<kMsgReadScaledMaskPixelsResponse, 12> {
 public:
  // 0 unless the plug-in failed to read its mask; the engine fails the
  // fetch on anything else.
  int32_t Status() const { return Get<int32_t, 4>(); }
  void SetStatus(int32_t v) { Put<int32_t, 4>(v); }
  // False: not served (asked not to be, or no mask).
  bool Served() const { return GetFlag<8>(); }
  void SetServed(bool v) { PutFlag<8>(v); }
};

// A block of result pixels lying in "OutData".
class msgWriteOutputPixels : public WireRecord<kMsgWriteOutputPixels, 76> {
 public:
  WireRect BlockRect() const { return GetRect<4>(); }
  void SetBlockRect(const WireRect& r) { PutRect<4>(r); }
  int32_t RowBytes() const { return Get<int32_t, 20>(); }
  void SetRowBytes(int32_t v) { Put<int32_t, 20>(v); }
  int32_t BytesPerSample() const { return Get<int32_t, 24>(); }
  void SetBytesPerSample(int32_t v) { Put<int32_t, 24>(v); }
  int32_t Channels() const { return Get<int32_t, 28>(); }
  void SetChannels(int32_t v) { Put<int32_t, 28>(v); }
  int32_t ColorModel() const { return Get<int32_t, 32>(); }
  void SetColorModel(int32_t v) { Put<int32_t, 32>(v); }
  int32_t ColorChannels() const { return Get<int32_t, 36>(); }
  void SetColorChannels(int32_t v) { Put<int32_t, 36>(v); }
  bool HasAlpha() const { return GetFlag<40>(); }
  void SetHasAlpha(bool v) { PutFlag<40>(v); }
  std::string BufferName() const { return GetName<41>(); }
  bool SetBufferName(std::string_view name) { return PutName<41>(name); }
  // The buffer was re-created (grown) for this block.
  bool BufferRecreated() const { return GetFlag<73>(); }
  void SetBufferRecreated(bool v) { PutFlag<73>(v); }
};

class msgNewLayerFlag : public WireRecord<kMsgNewLayerFlag, 8> {
 public:
  bool OnNewLayer() const { return GetFlag<4>(); }
  void SetOnNewLayer(bool v) { PutFlag<4>(v); }
};

class msgFinishedRendering : public WireRecord<kMsgFinishedRendering, 12> {
 public:
  int32_t ImageId() const { return Get<int32_t, 4>(); }
  void SetImageId(int32_t v) { Put<int32_t, 4>(v); }
  // 0 done, 1 cancelled, -1 failed (also: the window could not be shown),
  // -108 out of memory.
  int32_t Result() const { return Get<int32_t, 8>(); }
  void SetResult(int32_t v) { Put<int32_t, 8>(v); }
};

class msgKeepAlive : public WireRecord<kMsgKeepAlive, 8> {
 public:
  // 0 or less cancels a pending deadline.
  int32_t Seconds() const { return Get<int32_t, 4>(); }
  void SetSeconds(int32_t v) { Put<int32_t, 4>(v); }
};

// What the plug-in needs to create the output layer.
class msgGetNewLayerParametersResponse : public WireRecord<kMsgGetNewLayerParametersResponse, 204> {
 public:
  static constexpr size_t kDisplayNameBytes = 130;
  static constexpr size_t kDisplayNameUnits = 64;

  // UTF-8, cut to 32 bytes at a character boundary.
  std::string FilterTitle() const { return GetName<4>(); }
  void SetFilterTitle(std::string_view utf8) { PutName<4>(wire_bytes::CutUtf8(utf8, kWireNameBytes)); }
  std::string SettingsRecordTitle() const { return GetName<36>(); }
  void SetSettingsRecordTitle(std::string_view utf8) {
    PutName<36>(wire_bytes::CutUtf8(utf8, kWireNameBytes));
  }
  bool ModeIsNot2() const { return GetFlag<68>(); }
  bool ModeIs3() const { return GetFlag<69>(); }
  bool ModeIs4() const { return GetFlag<70>(); }
  // The three flags from the filter's new-layer output mode.
  void SetNewLayerMode(int mode) {
    PutFlag<68>(mode != 2);
    PutFlag<69>(mode == 3);
    PutFlag<70>(mode == 4);
  }
  std::u16string DisplayName() const { return wire_bytes::LoadUtf16(bytes_.data() + 71, kDisplayNameBytes); }
  // At most 64 units, so the field always ends with a NUL.
  void SetDisplayName(std::u16string_view name) {
    wire_bytes::StoreUtf16(bytes_.data() + 71, kDisplayNameBytes, name, kDisplayNameUnits);
  }
};

// The host's colour picker; request and reply share the record (the
// request needs the first 14 bytes, the reply all 20).
class msgPickColor : public WireRecord<kMsgPickColor, 20> {
 public:
  uint8_t ColorSpace() const { return Get<uint8_t, 4>(); }
  void SetColorSpace(uint8_t v) { Put<uint8_t, 4>(v); }
  WireComponents Components() const { return GetComponents<6>(); }
  void SetComponents(const WireComponents& c) { PutComponents<6>(c); }
  // Reply: the picker was cancelled or failed; the components mean nothing.
  bool Failed() const { return Get<int32_t, 16>() != 0; }
  void SetFailed(bool v) { Put<int32_t, 16>(v ? 1 : 0); }
};

// One colour converted by the host; request and reply share the record.
class msgConvertColor : public WireRecord<kMsgConvertColor, 24> {
 public:
  uint8_t SourceSpace() const { return Get<uint8_t, 4>(); }
  void SetSourceSpace(uint8_t v) { Put<uint8_t, 4>(v); }
  WireComponents Components() const { return GetComponents<6>(); }
  void SetComponents(const WireComponents& c) { PutComponents<6>(c); }
  // Reply: 0.
  int32_t Status() const { return Get<int32_t, 16>(); }
  void SetStatus(int32_t v) { Put<int32_t, 16>(v); }
  uint8_t TargetSpace() const { return Get<uint8_t, 20>(); }
  void SetTargetSpace(uint8_t v) { Put<uint8_t, 20>(v); }
};

// An 8-bit image in "imagecnvcolor", converted in place by the host.
class msgConvertByteImageColorSpace : public WireRecord<kMsgConvertByteImageColorSpace, 76> {
 public:
  WireRect ImageRect() const { return GetRect<4>(); }
  void SetImageRect(const WireRect& r) { PutRect<4>(r); }
  int32_t RowBytes() const { return Get<int32_t, 20>(); }
  void SetRowBytes(int32_t v) { Put<int32_t, 20>(v); }
  int32_t BytesPerSample() const { return Get<int32_t, 24>(); }
  void SetBytesPerSample(int32_t v) { Put<int32_t, 24>(v); }
  int32_t Channels() const { return Get<int32_t, 28>(); }
  void SetChannels(int32_t v) { Put<int32_t, 28>(v); }
  uint8_t SourceColorModel() const { return Get<uint8_t, 36>(); }
  void SetSourceColorModel(uint8_t v) { Put<uint8_t, 36>(v); }
  uint8_t SourceColorChannels() const { return Get<uint8_t, 37>(); }
  void SetSourceColorChannels(uint8_t v) { Put<uint8_t, 37>(v); }
  bool SourceHasAlpha() const { return GetFlag<38>(); }
  void SetSourceHasAlpha(bool v) { PutFlag<38>(v); }
  uint8_t TargetColorModel() const { return Get<uint8_t, 39>(); }
  void SetTargetColorModel(uint8_t v) { Put<uint8_t, 39>(v); }
  uint8_t TargetColorChannels() const { return Get<uint8_t, 40>(); }
  void SetTargetColorChannels(uint8_t v) { Put<uint8_t, 40>(v); }
  bool TargetHasAlpha() const { return GetFlag<41>(); }
  void SetTargetHasAlpha(bool v) { PutFlag<41>(v); }
  std::string BufferName() const { return GetName<42>(); }
  bool SetBufferName(std::string_view name) { return PutName<42>(name); }
};

// Pixels in "CCOutBuffer" converted by the host for display.
class msgColorCorrect : public WireRecord<kMsgColorCorrect, 108> {
 public:
  WireRect CorrectRect() const { return GetRect<4>(); }
  void SetCorrectRect(const WireRect& r) { PutRect<4>(r); }
  int32_t RowBytes() const { return Get<int32_t, 20>(); }
  void SetRowBytes(int32_t v) { Put<int32_t, 20>(v); }
  int32_t BytesPerSample() const { return Get<int32_t, 24>(); }
  void SetBytesPerSample(int32_t v) { Put<int32_t, 24>(v); }
  int32_t Channels() const { return Get<int32_t, 28>(); }
  void SetChannels(int32_t v) { Put<int32_t, 28>(v); }
  int32_t BytesPerPixel() const { return Get<int32_t, 32>(); }
  void SetBytesPerPixel(int32_t v) { Put<int32_t, 32>(v); }
  uint8_t ColorModel() const { return Get<uint8_t, 36>(); }
  void SetColorModel(uint8_t v) { Put<uint8_t, 36>(v); }
  uint8_t ColorChannels() const { return Get<uint8_t, 37>(); }
  void SetColorChannels(uint8_t v) { Put<uint8_t, 37>(v); }
  bool HasAlpha() const { return GetFlag<38>(); }
  void SetHasAlpha(bool v) { PutFlag<38>(v); }
  std::string OutBufferName() const { return GetName<39>(); }
  bool SetOutBufferName(std::string_view name) { return PutName<39>(name); }
  bool OutBufferRecreated() const { return GetFlag<71>(); }
  void SetOutBufferRecreated(bool v) { PutFlag<71>(v); }
  bool InBufferRecreated() const { return GetFlag<72>(); }
  void SetInBufferRecreated(bool v) { PutFlag<72>(v); }
  // True: the result comes back in "CCOutBuffer" in this layout; false: in
  // "CCInBuffer", 4 bytes per pixel without row padding.
  bool InPlace() const { return GetFlag<73>(); }
  void SetInPlace(bool v) { PutFlag<73>(v); }
  std::string InBufferName() const { return GetName<74>(); }
  bool SetInBufferName(std::string_view name) { return PutName<74>(name); }
};

// Both directions. From the engine: Value 0..1000 progress, or -1 to make
// the plug-in test the host's abort now. From the plug-in: the user aborted.
class msgProgress : public WireRecord<kMsgProgress, 16> {
 public:
  static constexpr int32_t kTotal = 1000;
  static constexpr int32_t kTestAbort = -1;

  msgProgress() { Put<int32_t, 8>(kTotal); }
  int32_t Value() const { return Get<int32_t, 4>(); }
  void SetValue(int32_t v) { Put<int32_t, 4>(v); }
  int32_t Total() const { return Get<int32_t, 8>(); }
  void SetTotal(int32_t v) { Put<int32_t, 8>(v); }
};

#define DAUBERY_WIRE_RECORD_CHECK(M)                                                     \
  static_assert(sizeof(M) == M::kSize && alignof(M) == 1, #M " is exactly its wire bytes"); \
  static_assert(std::is_trivially_copyable<M>::value, #M " is copied as bytes");           \
  static_assert(MessageSize(M::kSelector) == M::kSize, #M " has its selector's size")
DAUBERY_WIRE_RECORD_CHECK(msgPing);
DAUBERY_WIRE_RECORD_CHECK(msgPingResponse);
DAUBERY_WIRE_RECORD_CHECK(msgHostInfo);
DAUBERY_WIRE_RECORD_CHECK(msgImageInfo);
DAUBERY_WIRE_RECORD_CHECK(msgOK);
DAUBERY_WIRE_RECORD_CHECK(msgCancel);
DAUBERY_WIRE_RECORD_CHECK(msgShowUI);
DAUBERY_WIRE_RECORD_CHECK(msgHideUI);
DAUBERY_WIRE_RECORD_CHECK(msgActivateWindow);
DAUBERY_WIRE_RECORD_CHECK(msgSetParameters);
DAUBERY_WIRE_RECORD_CHECK(msgSetParametersResponse);
DAUBERY_WIRE_RECORD_CHECK(msgGetParameters);
DAUBERY_WIRE_RECORD_CHECK(msgGetParametersResponse);
DAUBERY_WIRE_RECORD_CHECK(msgGetParametersSize);
DAUBERY_WIRE_RECORD_CHECK(msgGetParametersSizeResponse);
DAUBERY_WIRE_RECORD_CHECK(msgReadScaledInputPixels);
DAUBERY_WIRE_RECORD_CHECK(msgReadScaledInputPixelsResponse);
DAUBERY_WIRE_RECORD_CHECK(msgReadScaledMaskPixels);
DAUBERY_WIRE_RECORD_CHECK(msgReadScaledMaskPixelsResponse);
DAUBERY_WIRE_RECORD_CHECK(msgWriteOutputPixels);
DAUBERY_WIRE_RECORD_CHECK(msgOutputWritten);
DAUBERY_WIRE_RECORD_CHECK(msgNewLayerFlag);
DAUBERY_WIRE_RECORD_CHECK(msgRender);
DAUBERY_WIRE_RECORD_CHECK(msgFinishedRendering);
DAUBERY_WIRE_RECORD_CHECK(msgExitApplication);
DAUBERY_WIRE_RECORD_CHECK(msgKeepAlive);
DAUBERY_WIRE_RECORD_CHECK(msgGetNewLayerParameters);
DAUBERY_WIRE_RECORD_CHECK(msgGetNewLayerParametersResponse);
DAUBERY_WIRE_RECORD_CHECK(msgPickColor);
DAUBERY_WIRE_RECORD_CHECK(msgConvertColor);
DAUBERY_WIRE_RECORD_CHECK(msgConvertByteImageColorSpace);
DAUBERY_WIRE_RECORD_CHECK(msgConverByteImageColorSpaceResponse);
DAUBERY_WIRE_RECORD_CHECK(msgColorCorrect);
DAUBERY_WIRE_RECORD_CHECK(msgColorCorrectResponse);
DAUBERY_WIRE_RECORD_CHECK(msgProgress);
#undef DAUBERY_WIRE_RECORD_CHECK
static_assert(sizeof(msgBase) == 4 && alignof(msgBase) == 1, "the head is the selector");
