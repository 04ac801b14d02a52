/*
 * Plays the host in memory: the constructor fills the filter record's callback tables, Call hands
 * that record to the plug-in's entry point, and the plug-in works back through the tables. The
 * callbacks are lambdas without captures, so they reach the object's state through one global
 * pointer. Handles and descriptors are owned by vectors in the host, and a handle names its
 * descriptor by index. Pixels travel as copies: an advance writes the previous output copy into
 * the document, then cuts new input and output copies from it.
 */
#include "plugin/fake_host.h"

#include <algorithm>
#include <cstring>

#include "plugin/plugin_info.h"

namespace {

// Set by the constructor and cleared by the destructor. Current() dereferences it unchecked, so a
// callback may run only while a FakeHost exists.
FakeHost *gHost = nullptr;

// The object behind a DauberyZString. makeFromUnicode and getZString allocate one, release deletes
// it, and liveZStrings holds the difference, so a balanced run ends at 0.
struct FakeZ {
  std::u16string text;
};

FakeDescriptor *Desc(DauberyDescriptor d) { return reinterpret_cast<FakeDescriptor *>(d); }
FakeHandle *Handle(DauberyHandle h) { return reinterpret_cast<FakeHandle *>(h); }

// In an 8 x 6 document, top -2, left 5, bottom 4, right 12 becomes top 0, left 5, bottom 4, right
// 8.
DauberyRect32 Clip(DauberyRect32 r, int width, int height) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, width);
  r.bottom = std::min(r.bottom, height);
  // A rectangle wholly outside comes out inverted, for example left 10 and right 8. Collapsing it
  // to zero width keeps later sizes from going negative.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Appends without looking for the key, so a second put leaves two entries: getCount counts both
// and Find gives the later one. V picks the variant alternative exactly, so callers must pass one
// of the types in FakeDescValue::Value.
template <class V>
void PutEntry(FakeDescriptor *d, int32_t key, int32_t type, V value) {
  d->entries.emplace_back(key, FakeDescValue(type, std::move(value)));
}

bool Empty(const DauberyRect32 &r) { return r.right <= r.left || r.bottom <= r.top; }

DauberyRect32 Read(const DauberyRect16 &small, const DauberyRect32 &large, bool big) {
  if (big) return large;
  return {small.top, small.left, small.bottom, small.right};
}
void Write(DauberyRect16 &small, DauberyRect32 &large, bool big, const DauberyRect32 &r) {
  if (big)
    large = r;
  else
    small = {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

// Logs the name before testing for refusal, so acquired lists refused and unknown suites too. The
// caller ignores the result and repeats the refusal test.
int32_t Acquire(const char *name, int32_t, const void **suite) {
  FakeHost &h = FakeHost::Current();
  h.acquired.push_back(name);
  if (h.refused.count(name) != 0) return -1;
  *suite = nullptr;
  return 1;  // replaced below per name
}

}  // namespace

const FakeDescValue *FakeDescriptor::Find(int32_t key) const {
  const FakeDescValue *found = nullptr;
  for (const auto &[k, v] : entries)
    if (k == key) found = &v;
  return found;
}

FakeHost &FakeHost::Current() { return *gHost; }

FakeHost::FakeHost() {
  gHost = this;
  record.recordSize = int32_t(sizeof(DauberyFilterRecord));
  record.version = DAUBERY_HOST_API_VERSION;

  basic_.acquireSuite = [](const char *name, int32_t version, const void **suite) -> int32_t {
    FakeHost &h = Current();
    Acquire(name, version, suite);
    if (h.refused.count(name) != 0) return -1;
    const std::string n = name;
    if (n == DAUBERY_SUITE_DESCRIPTOR)
      *suite = &h.descriptorSuite_;
    else if (n == DAUBERY_SUITE_ZSTRING)
      *suite = &h.zstringSuite_;
    else if (n == DAUBERY_SUITE_ACTION_CONTROL)
      *suite = &h.actionSuite_;
    else if (n == DAUBERY_SUITE_COLOR_SPACE)
      *suite = &h.colorSpaceSuite_;
    else if (n == DAUBERY_SUITE_CHANNEL_PORTS)
      *suite = &h.channelPortsSuite_;
    else if (n == DAUBERY_SUITE_HANDLE)
      *suite = &h.unusedSuite_;
    else
      return -1;
    return 0;
  };
  basic_.releaseSuite = [](const char *name, int32_t) -> int32_t {
    Current().released.push_back(name);
    return 0;
  };
  record.basicSuite = &basic_;

  // The handle's value is the address of the FakeHandle, which the unique_ptr keeps fixed while
  // the vector grows.
  handleProcs_.newHandle = [](int32_t size) -> DauberyHandle {
    if (size < 0) return nullptr;
    auto h = std::make_unique<FakeHandle>();
    h->bytes.resize(size_t(size));
    DauberyHandle out = reinterpret_cast<DauberyHandle>(h.get());
    Current().handles.push_back(std::move(h));
    return out;
  };
  handleProcs_.disposeHandle = [](DauberyHandle handle) {
    auto &hs = Current().handles;
    hs.erase(std::remove_if(hs.begin(), hs.end(),
                            [&](const std::unique_ptr<FakeHandle> &p) { return p.get() == Handle(handle); }),
             hs.end());
  };
  handleProcs_.getSize = [](DauberyHandle h) -> int32_t { return int32_t(Handle(h)->bytes.size()); };
  handleProcs_.lockHandle = [](DauberyHandle h, uint8_t) -> void * { return Handle(h)->bytes.data(); };
  handleProcs_.unlockHandle = [](DauberyHandle) {};
  record.handleProcs = &handleProcs_;

  // The title comes as a new handle on every call, kept in handles until disposed. Other keys come
  // from properties, and one the test did not put there fails with -1.
  propertyProcs_.getProperty = [](int32_t signature, int32_t key, int32_t, intptr_t *simple,
                                  DauberyHandle *complex) -> int16_t {
    FakeHost &h = Current();
    if (signature != FourCC("8BIM")) return -1;
    if (key == FourCC("unnm")) {
      if (!h.hasTitle || complex == nullptr) return -1;
      *complex = h.NewHandle(h.title);
      return 0;
    }
    auto it = h.properties.find(key);
    if (it == h.properties.end()) return -1;
    if (simple != nullptr) *simple = it->second;
    return 0;
  };
  propertyProcs_.setProperty = [](int32_t, int32_t key, int32_t, intptr_t simple, DauberyHandle) -> int16_t {
    Current().propertyWrites.push_back({key, simple});
    return 0;
  };
  record.propertyProcs = &propertyProcs_;

  descriptorSuite_.make = [](DauberyDescriptor *d) -> int32_t {
    FakeHost &h = Current();
    h.descriptors.push_back(std::make_unique<FakeDescriptor>());
    ++h.liveDescriptors;
    *d = reinterpret_cast<DauberyDescriptor>(h.descriptors.back().get());
    return 0;
  };
  // Lowers the count but keeps the object: handles refer to descriptors by index, and erasing one
  // would shift the others. A count other than 0 after a run shows a missed or doubled free.
  descriptorSuite_.free = [](DauberyDescriptor) -> int32_t {
    --Current().liveDescriptors;
    return 0;
  };
  descriptorSuite_.getType = [](DauberyDescriptor d, int32_t key, int32_t *type) -> int32_t {
    const FakeDescValue *v = Desc(d)->Find(key);
    if (v == nullptr) return -1;
    *type = v->type;
    return 0;
  };
  descriptorSuite_.getKey = [](DauberyDescriptor d, uint32_t index, int32_t *key) -> int32_t {
    if (index >= Desc(d)->entries.size()) return -1;
    *key = Desc(d)->entries[index].first;
    return 0;
  };
  descriptorSuite_.hasKey = [](DauberyDescriptor d, int32_t key, uint8_t *has) -> int32_t {
    *has = Desc(d)->Find(key) != nullptr;
    return 0;
  };
  descriptorSuite_.getCount = [](DauberyDescriptor d, uint32_t *count) -> int32_t {
    *count = uint32_t(Desc(d)->entries.size());
    return 0;
  };
  descriptorSuite_.putInteger = [](DauberyDescriptor d, int32_t key, int32_t v) -> int32_t {
    PutEntry(Desc(d), key, FourCC("long"), v);
    return 0;
  };
  descriptorSuite_.putFloat = [](DauberyDescriptor d, int32_t key, double v) -> int32_t {
    PutEntry(Desc(d), key, FourCC("doub"), v);
    return 0;
  };
  descriptorSuite_.putString = [](DauberyDescriptor d, int32_t key, const char *text) -> int32_t {
    PutEntry(Desc(d), key, FourCC("TEXT"), std::string(text));
    return 0;
  };
  descriptorSuite_.putBoolean = [](DauberyDescriptor d, int32_t key, uint8_t v) -> int32_t {
    PutEntry(Desc(d), key, FourCC("bool"), v != 0);
    return 0;
  };
  // The stored type must match: an entry put as a double gives -1 here rather than a rounded
  // value, and *v stays as it was. getFloat and getBoolean follow the same rule.
  descriptorSuite_.getInteger = [](DauberyDescriptor d, int32_t key, int32_t *v) -> int32_t {
    const FakeDescValue *e = Desc(d)->Find(key);
    if (e == nullptr || !std::holds_alternative<int32_t>(e->value)) return -1;
    *v = std::get<int32_t>(e->value);
    return 0;
  };
  descriptorSuite_.getFloat = [](DauberyDescriptor d, int32_t key, double *v) -> int32_t {
    const FakeDescValue *e = Desc(d)->Find(key);
    if (e == nullptr || !std::holds_alternative<double>(e->value)) return -1;
    *v = std::get<double>(e->value);
    return 0;
  };
  descriptorSuite_.getBoolean = [](DauberyDescriptor d, int32_t key, uint8_t *v) -> int32_t {
    const FakeDescValue *e = Desc(d)->Find(key);
    if (e == nullptr || !std::holds_alternative<bool>(e->value)) return -1;
    *v = std::get<bool>(e->value);
    return 0;
  };
  // Takes a snapshot, so later puts into d do not reach the handle. liveDescriptors is unchanged
  // because the caller gets no new descriptor to free.
  descriptorSuite_.asHandle = [](DauberyDescriptor d, DauberyHandle *out) -> int32_t {
    FakeHost &h = Current();
    h.descriptors.push_back(std::make_unique<FakeDescriptor>(*Desc(d)));
    DauberyHandle handle = h.NewHandle({});
    Handle(handle)->descriptor = int(h.descriptors.size() - 1);
    *out = handle;
    return 0;
  };
  // Hands out another copy, counted as live. A handle made from plain bytes has index -1 and is
  // refused.
  descriptorSuite_.handleToDescriptor = [](DauberyHandle handle, DauberyDescriptor *d) -> int32_t {
    FakeHost &h = Current();
    const int index = Handle(handle)->descriptor;
    if (index < 0) return -1;
    h.descriptors.push_back(std::make_unique<FakeDescriptor>(*h.descriptors[size_t(index)]));
    ++h.liveDescriptors;
    *d = reinterpret_cast<DauberyDescriptor>(h.descriptors.back().get());
    return 0;
  };
  descriptorSuite_.putZString = [](DauberyDescriptor d, int32_t key, DauberyZString z) -> int32_t {
    PutEntry(Desc(d), key, FourCC("TEXT"), reinterpret_cast<FakeZ *>(z)->text);
    return 0;
  };
  // Accepts UTF-16 text only. An entry from putString has the same 'TEXT' type code but holds a
  // std::string, so it gives -1. On success the caller owns a new string and must release it.
  descriptorSuite_.getZString = [](DauberyDescriptor d, int32_t key, DauberyZString *z) -> int32_t {
    const FakeDescValue *e = Desc(d)->Find(key);
    if (e == nullptr || !std::holds_alternative<std::u16string>(e->value)) return -1;
    ++Current().liveZStrings;
    *z = reinterpret_cast<DauberyZString>(new FakeZ{std::get<std::u16string>(e->value)});
    return 0;
  };

  zstringSuite_.makeFromUnicode = [](const uint16_t *units, size_t length, DauberyZString *z) -> int32_t {
    ++Current().liveZStrings;
    *z = reinterpret_cast<DauberyZString>(new FakeZ{std::u16string(reinterpret_cast<const char16_t *>(units), length)});
    return 0;
  };
  zstringSuite_.release = [](DauberyZString z) -> int32_t {
    --Current().liveZStrings;
    delete reinterpret_cast<FakeZ *>(z);
    return 0;
  };
  zstringSuite_.lengthAsUnicodeCString = [](DauberyZString z) -> size_t {
    return reinterpret_cast<FakeZ *>(z)->text.size() + 1;
  };
  zstringSuite_.asUnicodeCString = [](DauberyZString z, uint16_t *buffer, size_t units) -> int32_t {
    const std::u16string &t = reinterpret_cast<FakeZ *>(z)->text;
    if (units < t.size() + 1) return -1;
    // memcpy counts bytes, two per unit: "Wet" needs a buffer of 4 units, copies 6 bytes and gets
    // its terminator at index 3.
    std::memcpy(buffer, t.data(), t.size() * 2);
    buffer[t.size()] = 0;
    return 0;
  };

  // An id the test did not register succeeds with type id 0, so callers must look at the id as
  // well as the error.
  actionSuite_.stringIDToTypeID = [](const char *id, int32_t *typeId) -> int32_t {
    FakeHost &h = Current();
    auto it = h.typeIds.find(id);
    if (it == h.typeIds.end()) {
      *typeId = 0;
      return 0;
    }
    *typeId = it->second.second;
    return it->second.first;
  };

  record.advanceState = []() -> int16_t { return Current().Advance(); };
  record.abortProc = []() -> uint8_t { return 0; };
  record.progressProc = [](int32_t, int32_t) {};
  record.displayPixels = [](const DauberyPixelMap *, const DauberyRect32 *, int32_t, int32_t, void *) -> int16_t {
    return 0;
  };
  record.colorServices = [](DauberyColorServicesInfo *) -> int16_t { return 0; };

  platform.showMessage = [](const char *caption, const char *text) {
    Current().messages.push_back(std::string(caption) + ": " + text);
  };
  record.platformData = &platform;
  record.bigDocumentData = &big;
  record.maxSpace = 100000000;
  SetDocument(8, 6, 8, false);
}

FakeHost::~FakeHost() { gHost = nullptr; }

// Sets the 16-bit and 32-bit rectangles alike, so either coordinate mode starts from the same
// geometry. The mask is left alone and must be resized by the test.
void FakeHost::SetDocument(int width, int height, int depth, bool transparency) {
  document.width = width;
  document.height = height;
  document.depth = depth;
  document.transparency = transparency;
  document.planes = transparency ? 4 : 3;
  document.pixels.resize(size_t(document.RowBytes()) * size_t(height));
  // A pattern that differs at neighbouring offsets: byte 0 is 3, byte 1 is 10, byte 36 is 255 and
  // byte 37 wraps to 6. It repeats after 256 bytes.
  for (size_t i = 0; i < document.pixels.size(); ++i) document.pixels[i] = uint8_t(i * 7 + 3);
  record.imageSize = {int16_t(height), int16_t(width)};
  record.wholeSize = record.imageSize;
  record.filterRect = {0, 0, int16_t(height), int16_t(width)};
  big.imageSize32 = {height, width};
  big.wholeSize32 = big.imageSize32;
  big.filterRect32 = {0, 0, height, width};
  record.planes = int16_t(document.planes);
  record.inLayerPlanes = record.outLayerPlanes = 3;
  record.inTransparencyMask = record.outTransparencyMask = transparency ? 1 : 0;
  record.inNonLayerPlanes = record.outNonLayerPlanes = 0;
  record.depth = int16_t(depth);
  record.imageMode = depth == 16 ? kDauberyModeRGB48 : kDauberyModeRGBColor;
  record.filterCase = transparency ? kDauberyCaseEditableTransparencyNoSelection : kDauberyCaseFlatImageNoSelection;
}

void FakeHost::SetDescriptor(const FakeDescriptor &d, int16_t playInfo) {
  descriptors.push_back(std::make_unique<FakeDescriptor>(d));
  DauberyHandle handle = NewHandle({});
  reinterpret_cast<FakeHandle *>(handle)->descriptor = int(descriptors.size() - 1);
  descriptorParams.playInfo = playInfo;
  descriptorParams.descriptor = handle;
  record.descriptorParameters = &descriptorParams;
}

// Follows whichever handle the descriptor parameters hold. Until that handle is replaced, this is
// the descriptor the test passed in, so a test should look for a key its input lacked.
const FakeDescriptor *FakeHost::RecordedStep() const {
  if (record.descriptorParameters == nullptr || record.descriptorParameters->descriptor == nullptr) return nullptr;
  const int index = reinterpret_cast<FakeHandle *>(record.descriptorParameters->descriptor)->descriptor;
  return index < 0 ? nullptr : descriptors[size_t(index)].get();
}

DauberyHandle FakeHost::NewHandle(const std::vector<uint8_t> &bytes) {
  auto h = std::make_unique<FakeHandle>();
  h->bytes = bytes;
  DauberyHandle out = reinterpret_cast<DauberyHandle>(h.get());
  handles.push_back(std::move(h));
  return out;
}

std::vector<uint8_t> FakeHost::HandleBytes(DauberyHandle h) const { return reinterpret_cast<FakeHandle *>(h)->bytes; }

bool FakeHost::HandleLive(DauberyHandle h) const {
  for (const auto &p : handles)
    if (reinterpret_cast<DauberyHandle>(p.get()) == h) return true;
  return false;
}

// result keeps initialResult if the entry point does not write it, which tells "left alone" from
// 0. data starts at 0 on every call and carries nothing over.
int16_t FakeHost::Call(int16_t selector, int16_t initialResult) {
  int16_t result = initialResult;
  intptr_t data = 0;
  DauberyEntryPoint(selector, &record, &data, &result);
  return result;
}

// The plug-in writes into outCopy, and this copies it back. Clearing outPending_ makes a repeated
// call do nothing. Output of the last advance reaches the document only when this runs once more.
void FakeHost::CommitOutput() {
  if (!outPending_) return;
  outPending_ = false;
  const int pixel = document.planes * (document.depth / 8);
  const int width = outRect_.right - outRect_.left;
  // For 8-bit RGB 8 pixels wide with outRect_ at top 2, left 1, right 5, the first row goes to
  // byte 2 * 24 + 1 * 3 = 51 and is 4 * 3 = 12 bytes long.
  for (int y = outRect_.top; y < outRect_.bottom; ++y)
    std::memcpy(&document.pixels[size_t(y) * size_t(document.RowBytes()) + size_t(outRect_.left * pixel)],
                &outCopy[size_t(y - outRect_.top) * size_t(width * pixel)], size_t(width * pixel));
}

int16_t FakeHost::Advance() {
  ++advanceCalls;
  inputRates.push_back(record.inputRate);
  // Must come before deliver, which refills outCopy and would lose the plug-in's output. It also
  // lets the new input copy show what was just written.
  CommitOutput();
  // A one-time answer: the earlier output is already committed, but no new buffers or rectangles
  // are set, and the next advance works again.
  if (advanceAnswer != 0) {
    const int16_t answer = advanceAnswer;
    advanceAnswer = 0;
    return answer;
  }
  const bool wide = big.using32BitCoordinates != 0;
  const int pixel = document.planes * (document.depth / 8);
  // Clips one rectangle, copies its rows tightly packed and reports data and row length. The
  // output copy is filled too, so pixels the plug-in leaves alone are written back unchanged.
  auto deliver = [&](DauberyRect16 &small, DauberyRect32 &large, std::vector<uint8_t> &copy, void *&data,
                     int32_t &rowBytes) {
    DauberyRect32 r = Clip(Read(small, large, wide), document.width, document.height);
    // With deliverRows 2, a request for rows 0 to 6 is cut to bottom 2. The plug-in learns of it
    // through the rectangle written back below.
    if (deliverRows >= 0 && r.bottom - r.top > deliverRows) r.bottom = r.top + deliverRows;
    if (Empty(r)) {
      data = nullptr;
      rowBytes = 0;
      copy.clear();
      return r;
    }
    const int width = r.right - r.left;
    rowBytes = width * pixel;
    copy.assign(size_t(rowBytes) * size_t(r.bottom - r.top), 0);
    for (int y = r.top; y < r.bottom; ++y)
      std::memcpy(&copy[size_t(y - r.top) * size_t(rowBytes)],
                  &document.pixels[size_t(y) * size_t(document.RowBytes()) + size_t(r.left * pixel)], size_t(rowBytes));
    data = copy.data();
    Write(small, large, wide, r);
    return r;
  };
  deliver(record.inRect, big.inRect32, inCopy, record.inData, record.inRowBytes);
  const DauberyRect32 out = deliver(record.outRect, big.outRect32, outCopy, record.outData, record.outRowBytes);
  if (!Empty(out)) {
    outPending_ = true;
    outRect_ = out;
  }
  // One byte per pixel, so the row length equals the width. Unlike the other two, this rectangle
  // is not written back and ignores deliverRows.
  DauberyRect32 m = Clip(Read(record.maskRect, big.maskRect32, wide), document.width, document.height);
  if (!Empty(m) && !mask.empty()) {
    const int width = m.right - m.left;
    maskCopy.assign(size_t(width) * size_t(m.bottom - m.top), 0);
    for (int y = m.top; y < m.bottom; ++y)
      std::memcpy(&maskCopy[size_t(y - m.top) * size_t(width)],
                  &mask[size_t(y) * size_t(document.width) + size_t(m.left)], size_t(width));
    record.maskData = maskCopy.data();
    record.maskRowBytes = width;
  } else {
    record.maskData = nullptr;
    record.maskRowBytes = 0;
  }
  return 0;
}
