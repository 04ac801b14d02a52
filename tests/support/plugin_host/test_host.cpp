/*
 * Plays the part of an image editor so that a test can drive a filter plug-in: it fills the filter
 * record, calls the entry point with one selector after another and answers the callbacks. The
 * plug-in reads from document_ and writes to working_, and RunFilter copies working_ over
 * document_ only when start, each continue and finish return 0. Deliver gathers the requested
 * rectangles into blocks for the plug-in, and TakeBackOutput later writes the changed output block
 * into working_. The C callbacks have no host argument, so they reach the host through g_current,
 * which Call sets for the length of one entry call. Handles, descriptors and strings are owned by
 * maps keyed by their address, and many callbacks leave a line in the call log for the test to
 * check.
 */
#include "support/plugin_host/test_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace {

// Set by Call and put back when it returns. The callbacks use it without a null test, so they may
// run only while some host is inside Call.
TestHost* g_current = nullptr;

// The order is left, top, right, bottom, while the record's own rectangles are laid out top, left,
// bottom, right. Expected log lines have to follow this order.
std::string RectText(const Rect& r) {
  std::ostringstream out;
  out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  return out.str();
}

std::string CodeText(int32_t code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = char((uint32_t(code) >> (24 - 8 * i)) & 0xff);
    text[size_t(i)] = (c >= 32 && c < 127) ? c : '?';
  }
  return text;
}

// Keeps the low 16 bits, so values up to 32767 pass unchanged and 40000 (0x9c40) comes out as
// -25536. For larger documents only the 32-bit rectangles in big_ hold the true numbers.
int16_t Narrow(int32_t v) { return int16_t(uint16_t(uint32_t(v) & 0xffff)); }

// Descriptor handles hold their keys in this form: count, then for each key
// int32 key, int32 type, uint8 zstring, int32 integer, double, uint8 bool,
// uint32 text length and the text.
template <class T>
void Put(std::vector<uint8_t>& out, T v) {
  // Appends the raw bytes in the machine's own byte order and with no padding between fields. T
  // has to be a plain number type for this to make sense.
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}
template <class T>
bool Take(const std::vector<uint8_t>& in, size_t& at, T& v) {
  // The size is tested before anything is read, and on failure neither the position nor the value
  // changes. The memcpy is needed because fields follow each other unaligned.
  if (in.size() < at + sizeof v) return false;
  std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return true;
}

// The order of the Put calls is the format, so ParseDescriptor has to change with it. A key takes
// 26 bytes plus its text: one key with a five-character text gives 4 + 26 + 5 = 35 bytes, and an
// empty list just the 4 bytes of the count.
std::vector<uint8_t> SerializeDescriptor(const std::vector<DescriptorValue>& values) {
  std::vector<uint8_t> out;
  Put<uint32_t>(out, uint32_t(values.size()));
  for (const DescriptorValue& v : values) {
    Put<int32_t>(out, v.key);
    Put<int32_t>(out, v.type);
    Put<uint8_t>(out, v.zstring ? 1 : 0);
    Put<int32_t>(out, v.integer);
    Put<double>(out, v.real);
    Put<uint8_t>(out, v.boolean ? 1 : 0);
    Put<uint32_t>(out, uint32_t(v.text.size()));
    out.insert(out.end(), v.text.begin(), v.text.end());
  }
  return out;
}

// Returns false as soon as the bytes run out. The list then holds the keys read up to that point,
// or its old contents if even the count was missing, so callers should use it only after true.
// Bytes after the last key are ignored.
bool ParseDescriptor(const std::vector<uint8_t>& in, std::vector<DescriptorValue>& values) {
  size_t at = 0;
  uint32_t count = 0;
  if (!Take(in, at, count)) return false;
  values.clear();
  for (uint32_t i = 0; i < count; ++i) {
    DescriptorValue v;
    uint8_t z = 0, b = 0;
    uint32_t length = 0;
    // The chain stops at the first field that does not fit, which keeps the reads in the order of
    // writing. The last test subtracts instead of adding: the position never passes the end, so
    // the difference cannot wrap, whatever length the bytes claim.
    if (!Take(in, at, v.key) || !Take(in, at, v.type) || !Take(in, at, z) || !Take(in, at, v.integer) ||
        !Take(in, at, v.real) || !Take(in, at, b) || !Take(in, at, length) || in.size() - at < length)
      return false;
    v.zstring = z != 0;
    v.boolean = b != 0;
    v.text.assign(reinterpret_cast<const char*>(in.data() + at), length);
    at += length;
    values.push_back(std::move(v));
  }
  return true;
}

// The lead byte chooses how many bytes form a character. For example e2 82 ac gives (2 << 12) | (2
// << 6) | 0x2c = 0x20ac. Continuation bytes are masked but not checked, so the text is expected to
// be valid UTF-8.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    uint32_t cp = c;
    size_t n = 1;
    // Each case also asks that its last byte lies inside the text, so a sequence cut off at the
    // end is not read past it.
    if (c >= 0xf0 && i + 3 < text.size()) {
      cp = (uint32_t(c & 7) << 18) | (uint32_t(text[i + 1] & 0x3f) << 12) | (uint32_t(text[i + 2] & 0x3f) << 6) |
           uint32_t(text[i + 3] & 0x3f);
      n = 4;
    } else if (c >= 0xe0 && i + 2 < text.size()) {
      cp = (uint32_t(c & 15) << 12) | (uint32_t(text[i + 1] & 0x3f) << 6) | uint32_t(text[i + 2] & 0x3f);
      n = 3;
    } else if (c >= 0xc0 && i + 1 < text.size()) {
      cp = (uint32_t(c & 31) << 6) | uint32_t(text[i + 1] & 0x3f);
      n = 2;
    }
    if (cp >= 0x10000) {
      // Characters above 0xffff need two units. For 0x1f600 the remainder is 0xf600: its upper
      // part 0x3d gives 0xd83d and its lower ten bits 0x200 give 0xde00.
      cp -= 0x10000;
      out.push_back(char16_t(0xd800 + (cp >> 10)));
      out.push_back(char16_t(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(char16_t(cp));
    }
    i += n;
  }
  return out;
}

// The way back from Utf8ToUtf16, used when a plug-in puts a ZString into a descriptor, whose texts
// are kept as UTF-8.
std::string Utf16ToUtf8(const std::u16string& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t cp = units[i];
    // A first surrogate takes the next unit with it, so 0xd83d 0xde00 becomes 0x10000 + 0xf400 +
    // 0x200 = 0x1f600. The extra step of i keeps the second unit from being encoded again. A first
    // surrogate at the very end has no partner and is encoded by itself in three bytes.
    if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < units.size()) {
      cp = 0x10000 + ((cp - 0xd800) << 10) + (uint32_t(units[i + 1]) - 0xdc00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xc0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xe0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(char(0x80 | (cp & 0x3f)));
    } else {
      out.push_back(char(0xf0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3f)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(char(0x80 | (cp & 0x3f)));
    }
  }
  return out;
}

constexpr int32_t kNoSuchKey = -1715;  // a descriptor without the key asked for
constexpr int32_t kBadParameter = -50;

}  // namespace

// ---- descriptor values ----

namespace {
// A key of the given type with every value field at its default.
DescriptorValue KeyOfType(int32_t key, int32_t type) {
  DescriptorValue v;
  v.key = key;
  v.type = type;
  return v;
}
}  // namespace

// The flag records which way the text was put, as a plain C string or as a ZString. It takes part
// in the comparison, so the same text put the other way is a different value.
DescriptorValue DescriptorValue::Text(int32_t key, std::string text, bool zstring) {
  DescriptorValue v = KeyOfType(key, HostCode("TEXT"));
  v.zstring = zstring;
  v.text = std::move(text);
  return v;
}
DescriptorValue DescriptorValue::Long(int32_t key, int32_t value) { return Other(key, HostCode("long"), value); }
DescriptorValue DescriptorValue::Double(int32_t key, double value) {
  DescriptorValue v = KeyOfType(key, HostCode("doub"));
  v.real = value;
  return v;
}
DescriptorValue DescriptorValue::Bool(int32_t key, bool value) {
  DescriptorValue v = KeyOfType(key, HostCode("bool"));
  v.boolean = value;
  return v;
}
// Serves types without a maker of their own: the caller names the type and the value goes into the
// integer field. Long is the same thing with the type fixed.
DescriptorValue DescriptorValue::Other(int32_t key, int32_t type, int32_t value) {
  DescriptorValue v = KeyOfType(key, type);
  v.integer = value;
  return v;
}
// Fields that the type does not use are compared too. The makers leave them at their defaults, so
// they differ only if somebody filled them in by hand. The double is compared exactly, without a
// tolerance.
bool DescriptorValue::operator==(const DescriptorValue& o) const {
  return key == o.key && type == o.type && zstring == o.zstring && text == o.text && integer == o.integer &&
         real == o.real && boolean == o.boolean;
}

// Walks a packed table: a 10-byte header (version, reserved, count), then for each entry four
// int32 values and as many data bytes as the last of them says. An early return keeps the fields
// found so far but does not reach the line that sets valid.
PluginDescription ReadDescription(const std::vector<uint8_t>& table) {
  PluginDescription d;
  size_t at = 0;
  int16_t version = 0;
  int32_t reserved = 0, count = 0;
  if (!Take(table, at, version) || !Take(table, at, reserved) || !Take(table, at, count) || count < 0) return d;
  for (int32_t i = 0; i < count; ++i) {
    int32_t vendor = 0, key = 0, id = 0, length = 0;
    // The length is checked for its sign before the cast to size_t, which would turn a negative
    // number into a huge one. All four values must be taken, even the unused ones, to keep the
    // position right.
    if (!Take(table, at, vendor) || !Take(table, at, key) || !Take(table, at, id) || !Take(table, at, length) ||
        length < 0 || table.size() - at < size_t(length))
      return d;
    const uint8_t* data = table.data() + at;
    // The first byte is the text's length and the rest of the entry may be padding. With an 8-byte
    // entry that starts with 5, five characters are returned and two bytes ignored. A length that
    // does not fit the entry gives an empty text.
    auto pascal = [&]() -> std::string {
      if (length < 1 || size_t(data[0]) + 1 > size_t(length)) return {};
      return std::string(reinterpret_cast<const char*>(data + 1), data[0]);
    };
    // The search for the zero stops at the end of the entry, so a text without one does not run on
    // into the next entry.
    auto zeroEnded = [&]() -> std::string {
      const auto* text = reinterpret_cast<const char*>(data);
      return std::string(text, strnlen(text, size_t(length)));
    };
    // Entries with other keys are passed over, and when a key comes twice the later entry wins.
    if (key == HostCode("name")) d.menuName = pascal();
    if (key == HostCode("catg")) d.category = pascal();
    if (key == HostCode("enbl")) d.enableRule = zeroEnded();
    if (key == HostCode("8664")) d.entryName = zeroEnded();
    at += size_t(length);
  }
  // The table counts as valid only if its entries use it up exactly; left-over bytes make it
  // invalid although the fields have been read.
  d.valid = at == table.size();
  return d;
}

// ---- the C callbacks ----

struct HostCallbacks {
  static TestHost& H() { return *g_current; }

  static int16_t AdvanceState() { return H().AdvanceState(); }
  static uint8_t Abort() {
    TestHost& h = H();
    // Each question is counted, and the answer turns to 1 at call number abortFrom_ and stays so.
    // With 3, the first two calls get 0 and the third and later ones 1; with 0 or less the host
    // never asks for an abort.
    ++h.abortCalls_;
    h.Note("abort");
    return h.abortFrom_ > 0 && h.abortCalls_ >= h.abortFrom_ ? 1 : 0;
  }
  static void Progress(int32_t done, int32_t total) {
    H().Note("progress " + std::to_string(done) + " " + std::to_string(total));
  }

  // The log line comes first, so a refused negative size shows up there as well. The bytes start
  // as zeros, and size 0 still gives a real, non-null handle.
  static DauberyHandle NewHandle(int32_t size) {
    H().Note("handle.new " + std::to_string(size));
    if (size < 0) return nullptr;
    return H().NewHandle(std::vector<uint8_t>(size_t(size), 0));
  }
  static void DisposeHandle(DauberyHandle handle) {
    H().Note("handle.dispose");
    // Frees the bytes at once, even if the handle is still locked. A handle that is not in the map
    // is ignored.
    H().handles_.erase(handle);
  }
  static int32_t HandleSize(DauberyHandle handle) {
    H().Note("handle.size");
    TestHost::Handle* h = H().FindHandle(handle);
    // An unknown handle answers 0, just as an empty one does, so the plug-in cannot tell the two
    // apart by size.
    return h ? int32_t(h->bytes.size()) : 0;
  }
  static void* LockHandle(DauberyHandle handle, uint8_t) {
    H().Note("handle.lock");
    TestHost::Handle* h = H().FindHandle(handle);
    if (!h) return nullptr;
    // The lock is only counted, since the bytes do not move while the handle lives. The pointer
    // returned below is good until the handle is disposed.
    ++h->locks;
    // A zero-sized handle still gives a pointer the plug-in may hold.
    return h->bytes.empty() ? static_cast<void*>(h) : h->bytes.data();
  }
  static void UnlockHandle(DauberyHandle handle) {
    H().Note("handle.unlock");
    TestHost::Handle* h = H().FindHandle(handle);
    // Surplus unlocks are ignored, so the count cannot drop below zero.
    if (h && h->locks > 0) --h->locks;
  }

  // Numbers are returned through simple and the title through complex as a handle. Each caller has
  // to pass the pointer its key needs; the other one may be null. The question is logged before
  // any check, so refused ones are recorded too.
  static int16_t GetProperty(int32_t signature, int32_t key, int32_t index, intptr_t* simple,
                             DauberyHandle* complex) {
    TestHost& h = H();
    h.Note("property.get " + CodeText(key));
    if (signature != HostCode("8BIM") || index != 0) return kBadParameter;
    if (key == HostCode("plip") || key == HostCode("liss")) {
      if (!simple) return kBadParameter;
      *simple = key == HostCode("plip") ? intptr_t(h.playingAction_) : intptr_t(h.smartLayer_);
      return 0;
    }
    if (key == HostCode("unnm")) {
      // Each question makes a new handle with a copy of the title. It stays in the host's map
      // until the plug-in disposes of it or the host is destroyed.
      if (!complex) return kBadParameter;
      *complex = h.NewHandle(h.title_);
      return 0;
    }
    return kBadParameter;
  }
  // Accepts a single key and remembers its value in watch_. Everything else is logged and then
  // refused, without any change to the host.
  static int16_t SetProperty(int32_t signature, int32_t key, int32_t index, intptr_t simple, DauberyHandle) {
    TestHost& h = H();
    h.Note("property.set " + CodeText(key) + " " + std::to_string(simple));
    if (signature != HostCode("8BIM") || index != 0 || key != HostCode("wtch")) return kBadParameter;
    h.watch_ = simple;
    return 0;
  }

  // Without a map, a rectangle or a surface, the call is still logged and still answers 0, but
  // nothing is drawn. The context has to point to a DauberyDisplaySurface, because it is cast
  // without a check.
  static int16_t DisplayPixels(const DauberyPixelMap* map, const DauberyRect32* r, int32_t row, int32_t col,
                               void* context) {
    std::string line = "displayPixels " + std::to_string(row) + " " + std::to_string(col);
    if (r) line += " " + RectText(Rect(r->left, r->top, r->right, r->bottom));
    H().Note(line);
    if (map && r && context) Draw(*map, *r, row, col, *static_cast<DauberyDisplaySurface*>(context));
    return 0;
  }
  // A display without a colour profile: the map's samples as they are, as
  // blue, green, red, clipped to the map and to the surface.
  static void Draw(const DauberyPixelMap& map, const DauberyRect32& r, int32_t row, int32_t col,
                   DauberyDisplaySurface& surface) {
    if (!map.baseAddr || !surface.pixels || map.planeBytes < 1) return;
    const bool grey = map.imageMode == kDauberyModeGrayScale;
    // The rectangle is cut down to the map first, so that no sample outside the map is read. The
    // 64-bit type keeps the later differences and row offsets from overflowing.
    const int64_t top = std::max(r.top, map.bounds.top), bottom = std::min(r.bottom, map.bounds.bottom);
    const int64_t left = std::max(r.left, map.bounds.left), right = std::min(r.right, map.bounds.right);
    const auto* base = static_cast<const uint8_t*>(map.baseAddr);
    for (int64_t y = top; y < bottom; ++y) {
      const int64_t dy = row + (y - r.top);
      if (dy < 0 || dy >= surface.height) continue;
      for (int64_t x = left; x < right; ++x) {
        const int64_t dx = col + (x - r.left);
        if (dx < 0 || dx >= surface.width) continue;
        const uint8_t* from = base + (y - map.bounds.top) * map.rowBytes + (x - map.bounds.left) * map.colBytes;
        uint8_t* to = surface.pixels + dy * surface.rowBytes + dx * 3;
        // Writing to 2 - c turns red, green, blue into blue, green, red. For a grey map, the one
        // sample is read three times.
        for (int c = 0; c < 3; ++c) to[2 - c] = from[grey ? 0 : c * map.planeBytes];
      }
    }
  }
  // Nothing is converted: the call succeeds and leaves the structure as it was, or is refused. A
  // null structure is logged as selector -1, and selector 1 is accepted only when both spaces are
  // the same.
  static int16_t ColorServices(DauberyColorServicesInfo* info) {
    H().Note("colorServices " + std::to_string(info ? info->selector : -1));
    if (!info || info->infoSize != int32_t(sizeof(DauberyColorServicesInfo))) return kBadParameter;
    if (info->selector == 1 && info->sourceSpace != info->resultSpace) return kBadParameter;
    return 0;
  }

  // Keeps the message as "caption: text" for the test. A null part becomes an empty one, because a
  // std::string must not be built from null.
  static void ShowMessage(const char* caption, const char* text) {
    H().Note("message");
    H().messages_.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
  }
  static void ShowWaitNotice(int32_t shown) { H().Note("waitNotice " + std::to_string(shown)); }
  // Kept apart from the call log, so logs stay as they were without it.
  static void SetWaitNoticeText(const char* text) { H().waitNoticeTexts_.push_back(text ? text : ""); }
  static int32_t ActivationPoll() {
    H().Note("activationPoll");
    return 0;
  }

  // Hands out a suite only when both name and version match exactly. A name in refusedSuites_ is
  // turned down at any version, which lets a test act as a host that lacks it.
  static int32_t Acquire(const char* name, int32_t version, const void** suite) {
    TestHost& h = H();
    const std::string n = name ? name : "";
    h.Note("acquire " + n + " " + std::to_string(version));
    // Cleared before the checks, so that after a refusal the plug-in holds null and not an old
    // pointer.
    if (suite) *suite = nullptr;
    if (!suite || h.refusedSuites_.count(n)) return -1;
    const void* table = nullptr;
    if (n == DAUBERY_SUITE_CHANNEL_PORTS && version == DAUBERY_SUITE_CHANNEL_PORTS_VERSION) table = &kChannelPorts;
    if (n == DAUBERY_SUITE_HANDLE && version == DAUBERY_SUITE_HANDLE_VERSION) table = &kHandles;
    if (n == DAUBERY_SUITE_COLOR_SPACE && version == DAUBERY_SUITE_COLOR_SPACE_VERSION) table = &kColorSpace;
    if (n == DAUBERY_SUITE_ZSTRING && version == DAUBERY_SUITE_ZSTRING_VERSION) table = &kZStrings;
    if (n == DAUBERY_SUITE_ACTION_CONTROL && version == DAUBERY_SUITE_ACTION_CONTROL_VERSION) table = &kActions;
    if (n == DAUBERY_SUITE_DESCRIPTOR && version == DAUBERY_SUITE_DESCRIPTOR_VERSION) table = &kDescriptors;
    if (!table) return -1;
    *suite = table;
    // Only successful calls are counted. Release takes one off each time, so the number is back at
    // zero when the plug-in has released all it acquired.
    ++h.openSuites_;
    return 0;
  }
  static int32_t Release(const char* name, int32_t version) {
    H().Note("release " + std::string(name ? name : "") + " " + std::to_string(version));
    --H().openSuites_;
    return 0;
  }

  // Answers from the table that SetTypeId fills, where the first part is the error and the second
  // the id. Both are passed on, so a test can combine an error with an id. An unregistered name
  // gives id 0 and kBadParameter.
  static int32_t StringIdToTypeId(const char* stringId, int32_t* typeId) {
    TestHost& h = H();
    const std::string id = stringId ? stringId : "";
    h.Note("typeId " + id);
    const auto found = h.typeIds_.find(id);
    if (typeId) *typeId = found == h.typeIds_.end() ? 0 : found->second.second;
    return found == h.typeIds_.end() ? kBadParameter : found->second.first;
  }

  static int32_t Make(DauberyDescriptor* d) {
    H().Note("descriptor.make");
    if (!d) return kBadParameter;
    *d = H().NewDescriptor({});
    return 0;
  }
  static int32_t Free(DauberyDescriptor d) {
    H().Note("descriptor.free");
    return H().descriptors_.erase(d) ? 0 : kBadParameter;
  }
  // Looks the key up through the cursor, so after GetKey it gives the type of that very entry. A
  // null descriptor, a missing key and a null result pointer all give the same answer.
  static int32_t GetType(DauberyDescriptor d, int32_t key, int32_t* type) {
    TestHost::Descriptor* found = H().FindDescriptor(d);
    const DescriptorValue* v = found ? H().Lookup(*found, key) : nullptr;
    if (!v || !type) return kNoSuchKey;
    *type = v->type;
    return 0;
  }
  static int32_t GetKey(DauberyDescriptor d, uint32_t index, int32_t* key) {
    TestHost::Descriptor* found = H().FindDescriptor(d);
    if (!found || !key || index >= found->values.size()) return kBadParameter;
    // Remembers the entry for the reads that follow. In a list with the same key at positions 0
    // and 2, asking for index 2 makes the next read of that key return the value at 2 instead of
    // the one at 0.
    found->cursor = int(index);
    *key = found->values[index].key;
    return 0;
  }
  static int32_t HasKey(DauberyDescriptor d, int32_t key, uint8_t* has) {
    H().Note("descriptor.hasKey " + CodeText(key));
    TestHost::Descriptor* found = H().FindDescriptor(d);
    if (!found || !has) return kBadParameter;
    *has = std::any_of(found->values.begin(), found->values.end(),
                       [key](const DescriptorValue& v) { return v.key == key; })
               ? 1
               : 0;
    return 0;
  }
  static int32_t GetCount(DauberyDescriptor d, uint32_t* count) {
    TestHost::Descriptor* found = H().FindDescriptor(d);
    if (!found || !count) return kBadParameter;
    *count = uint32_t(found->values.size());
    return 0;
  }
  // All typed puts end here, so they share one log line and one rule for repeated keys. Putting
  // never creates a duplicate; a list with the same key twice can only come in through a handle.
  static int32_t PutValue(DauberyDescriptor d, DescriptorValue v) {
    TestHost::Descriptor* found = H().FindDescriptor(d);
    H().Note("descriptor.put " + CodeText(v.key));
    if (!found) return kBadParameter;
    // A key put again replaces its value where it stands.
    for (DescriptorValue& old : found->values)
      if (old.key == v.key) {
        old = std::move(v);
        return 0;
      }
    found->values.push_back(std::move(v));
    return 0;
  }
  static int32_t PutInteger(DauberyDescriptor d, int32_t key, int32_t value) {
    return PutValue(d, DescriptorValue::Long(key, value));
  }
  static int32_t PutFloat(DauberyDescriptor d, int32_t key, double value) {
    return PutValue(d, DescriptorValue::Double(key, value));
  }
  static int32_t PutString(DauberyDescriptor d, int32_t key, const char* text) {
    // Returns before PutValue, so this refusal leaves no line in the log.
    if (!text) return kBadParameter;
    return PutValue(d, DescriptorValue::Text(key, text, false));
  }
  static int32_t PutBoolean(DauberyDescriptor d, int32_t key, uint8_t value) {
    return PutValue(d, DescriptorValue::Bool(key, value != 0));
  }
  static int32_t PutZString(DauberyDescriptor d, int32_t key, DauberyZString text) {
    TestHost::ZString* z = H().FindZString(text);
    if (!z) return kBadParameter;
    // The text is copied into the descriptor, so the plug-in still owns its ZString and has to
    // release it.
    return PutValue(d, DescriptorValue::Text(key, Utf16ToUtf8(z->units), true));
  }
  template <class T, class Read>
  static int32_t GetValue(DauberyDescriptor d, int32_t key, int32_t type, T* out, Read read) {
    // The common part of the typed reads. The stored type must match exactly: an integer asked for
    // as a double is refused, not converted. On failure the caller's variable is left untouched.
    TestHost::Descriptor* found = H().FindDescriptor(d);
    const DescriptorValue* v = found ? H().Lookup(*found, key) : nullptr;
    if (!v || !out) return kNoSuchKey;
    if (v->type != type) return kBadParameter;
    *out = read(*v);
    return 0;
  }
  static int32_t GetInteger(DauberyDescriptor d, int32_t key, int32_t* value) {
    return GetValue(d, key, HostCode("long"), value, [](const DescriptorValue& v) { return v.integer; });
  }
  static int32_t GetFloat(DauberyDescriptor d, int32_t key, double* value) {
    return GetValue(d, key, HostCode("doub"), value, [](const DescriptorValue& v) { return v.real; });
  }
  static int32_t GetBoolean(DauberyDescriptor d, int32_t key, uint8_t* value) {
    return GetValue(d, key, HostCode("bool"), value,
                    [](const DescriptorValue& v) { return uint8_t(v.boolean ? 1 : 0); });
  }
  // Works for any text key, whether it was put as a C string or as a ZString. Each call makes a
  // new string that the plug-in must release with ReleaseZString.
  static int32_t GetZString(DauberyDescriptor d, int32_t key, DauberyZString* text) {
    TestHost::Descriptor* found = H().FindDescriptor(d);
    const DescriptorValue* v = found ? H().Lookup(*found, key) : nullptr;
    if (!v || !text) return kNoSuchKey;
    if (v->type != HostCode("TEXT")) return kBadParameter;
    auto z = std::make_unique<TestHost::ZString>();
    z->units = Utf8ToUtf16(v->text);
    *text = reinterpret_cast<DauberyZString>(z.get());
    H().zstrings_[*text] = std::move(z);
    return 0;
  }
  // The handle is a snapshot: later puts change the descriptor but not the bytes. The descriptor
  // itself stays alive until it is freed.
  static int32_t AsHandle(DauberyDescriptor d, DauberyHandle* handle) {
    H().Note("descriptor.asHandle");
    TestHost::Descriptor* found = H().FindDescriptor(d);
    if (!found || !handle) return kBadParameter;
    *handle = H().NewHandle(SerializeDescriptor(found->values));
    return 0;
  }
  static int32_t HandleToDescriptor(DauberyHandle handle, DauberyDescriptor* d) {
    H().Note("descriptor.fromHandle");
    TestHost::Handle* h = H().FindHandle(handle);
    std::vector<DescriptorValue> values;
    // The bytes are parsed completely before a descriptor is made, so a broken handle leaves no
    // half-filled one behind.
    if (!h || !d || !ParseDescriptor(h->bytes, values)) return kBadParameter;
    *d = H().NewDescriptor(std::move(values));
    return 0;
  }

  static int32_t MakeZString(const uint16_t* units, size_t length, DauberyZString* text) {
    // Null units are allowed for an empty string only, since the loop then reads nothing.
    if (!text || (!units && length > 0)) return kBadParameter;
    auto z = std::make_unique<TestHost::ZString>();
    for (size_t i = 0; i < length; ++i) z->units.push_back(char16_t(units[i]));
    *text = reinterpret_cast<DauberyZString>(z.get());
    H().zstrings_[*text] = std::move(z);
    return 0;
  }
  static int32_t ReleaseZString(DauberyZString text) { return H().zstrings_.erase(text) ? 0 : kBadParameter; }
  static size_t ZStringLength(DauberyZString text) {
    TestHost::ZString* z = H().FindZString(text);
    // Counts the closing zero, so "abc" gives 4 and an empty string 1. An unknown string gives 0,
    // which no real one does.
    return z ? z->units.size() + 1 : 0;
  }
  static int32_t ZStringCopy(DauberyZString text, uint16_t* buffer, size_t units) {
    TestHost::ZString* z = H().FindZString(text);
    if (!z || !buffer || units == 0) return kBadParameter;
    // The buffer size includes the closing zero. With room for 4 units, "hello" is cut to "hel"
    // plus the zero, and a buffer of ZStringLength units holds the whole string.
    const size_t n = std::min(units - 1, z->units.size());
    for (size_t i = 0; i < n; ++i) buffer[i] = uint16_t(z->units[i]);
    buffer[n] = 0;
    return 0;
  }

  // Converting a space to itself succeeds without touching the samples, and any other pair is
  // refused.
  static int32_t Convert8(int32_t from, int32_t to, uint8_t*, int16_t count) {
    H().Note("colorSpace.convert8 " + std::to_string(from) + " " + std::to_string(to) + " " + std::to_string(count));
    return from == to ? 0 : kBadParameter;
  }

  // One set of tables serves all hosts. They hold only function pointers and live as long as the
  // program, so a plug-in may keep the addresses between calls.
  static const DauberyBasicSuite kBasic;
  static const DauberyHandleProcs kHandles;
  static const DauberyPropertyProcs kProperties;
  static const DauberyChannelPortsSuite kChannelPorts;
  static const DauberyColorSpaceSuite kColorSpace;
  static const DauberyZStringSuite kZStrings;
  static const DauberyActionControlSuite kActions;
  static const DauberyDescriptorSuite kDescriptors;
};

// The tables below are filled by position, so each list has to keep the order of the members in
// its struct. Functions with the same signature could be swapped without a compiler message.
const DauberyBasicSuite HostCallbacks::kBasic = {&HostCallbacks::Acquire, &HostCallbacks::Release};
const DauberyHandleProcs HostCallbacks::kHandles = {&HostCallbacks::NewHandle, &HostCallbacks::DisposeHandle,
                                                    &HostCallbacks::HandleSize, &HostCallbacks::LockHandle,
                                                    &HostCallbacks::UnlockHandle};
const DauberyPropertyProcs HostCallbacks::kProperties = {&HostCallbacks::GetProperty, &HostCallbacks::SetProperty};
const DauberyChannelPortsSuite HostCallbacks::kChannelPorts = {nullptr};
const DauberyColorSpaceSuite HostCallbacks::kColorSpace = {&HostCallbacks::Convert8};
const DauberyZStringSuite HostCallbacks::kZStrings = {&HostCallbacks::MakeZString, &HostCallbacks::ReleaseZString,
                                                      &HostCallbacks::ZStringLength, &HostCallbacks::ZStringCopy};
const DauberyActionControlSuite HostCallbacks::kActions = {&HostCallbacks::StringIdToTypeId};
const DauberyDescriptorSuite HostCallbacks::kDescriptors = {
    &HostCallbacks::Make,       &HostCallbacks::Free,       &HostCallbacks::GetType,
    &HostCallbacks::GetKey,     &HostCallbacks::HasKey,     &HostCallbacks::GetCount,
    &HostCallbacks::PutInteger, &HostCallbacks::PutFloat,   &HostCallbacks::PutString,
    &HostCallbacks::PutBoolean, &HostCallbacks::GetInteger, &HostCallbacks::GetFloat,
    &HostCallbacks::GetBoolean, &HostCallbacks::AsHandle,   &HostCallbacks::HandleToDescriptor,
    &HostCallbacks::PutZString, &HostCallbacks::GetZString};

// ---- the host ----

TestHost::TestHost(TestDocument document) : document_(document), working_(std::move(document)) { BuildRecord(); }

TestHost::~TestHost() {
  // A host destroyed while it is the current one must not stay reachable for callbacks.
  if (g_current == this) g_current = nullptr;
  if (library_) dlclose(library_);
}

// Takes over a library only when both exports are found. A failed load closes the new library and
// leaves a plug-in loaded earlier in use.
bool TestHost::Load(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved symbols fail here, where the error can be reported, and not in the
  // middle of a call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    if (error) *error = dlerror();
    return false;
  }
  auto entry = reinterpret_cast<DauberyEntryPointProc>(dlsym(library, DAUBERY_ENTRY_POINT_NAME));
  auto info = reinterpret_cast<DauberyPluginInfoProc>(dlsym(library, DAUBERY_PLUGIN_INFO_NAME));
  if (!entry || !info) {
    if (error) *error = "an export is missing";
    dlclose(library);
    return false;
  }
  // Closing the old library makes its entry pointers useless, so Use has to replace them straight
  // away. Loading the same path again is fine, as dlopen counts references and the new one keeps
  // it loaded.
  if (library_) dlclose(library_);
  library_ = library;
  Use(entry, info);
  return true;
}

// Can also be called directly with functions linked into the test, without any library.
void TestHost::Use(DauberyEntryPointProc entry, DauberyPluginInfoProc info) {
  entry_ = entry;
  info_ = info;
}

// The bytes belong to the plug-in, so the caller gets a copy. The result is empty when there is no
// info function or when it returns null.
std::vector<uint8_t> TestHost::Info(int32_t which) const {
  if (!info_) return {};
  size_t length = 0;
  const uint8_t* bytes = info_(which, &length);
  if (!bytes) return {};
  return std::vector<uint8_t>(bytes, bytes + length);
}

// Starts from an empty record, so rectangles, data pointers and the parameters handle that were in
// it are lost. The record then points at members of this object, which therefore has to stay at
// one address while a plug-in uses it.
void TestHost::BuildRecord() {
  const int w = document_.Width();
  const int h = document_.Height();
  record_ = DauberyFilterRecord{};
  record_.recordSize = int32_t(sizeof(DauberyFilterRecord));
  record_.version = DAUBERY_HOST_API_VERSION;
  record_.basicSuite = refusedCallbacks_.count(Callback::kBasicSuite) ? nullptr : &HostCallbacks::kBasic;
  // The 16-bit sizes wrap for large documents; the same numbers are stored in full in big_ further
  // down.
  record_.imageSize = {Narrow(h), Narrow(w)};
  record_.wholeSize = {Narrow(h), Narrow(w)};
  const Rect& f = document_.filterRect;
  record_.filterRect = {Narrow(f.top), Narrow(f.left), Narrow(f.bottom), Narrow(f.right)};
  record_.planes = int16_t(document_.Planes());
  record_.inLayerPlanes = 3;
  record_.outLayerPlanes = 3;
  record_.inTransparencyMask = document_.HasTransparency() ? 1 : 0;
  record_.outTransparencyMask = document_.HasTransparency() ? 1 : 0;
  record_.depth = int16_t(document_.BytesPerSample() * 8);
  record_.imageMode = document_.BytesPerSample() == 2 ? kDauberyModeRGB48 : kDauberyModeRGBColor;
  record_.filterCase = int16_t(document_.filterCase);
  record_.haveMask = document_.HasSelection() ? 1 : 0;
  record_.autoMask = 1;
  // Rates are 16.16 fixed point, so 0x10000 means 1, every pixel. Deliver shifts them right by 16
  // to get the step.
  record_.inputRate = 0x10000;
  record_.maskRate = 0x10000;
  record_.maxSpace = 100000000;
  for (int i = 0; i < 3; ++i) {
    record_.foreColor[i] = 0;
    record_.backColor[i] = 0xffff;
  }
  platform_ = DauberyPlatformData{};
  platform_.hostWindow = this;
  platform_.showMessage = refusedCallbacks_.count(Callback::kMessage) ? nullptr : &HostCallbacks::ShowMessage;
  platform_.showWaitNotice = &HostCallbacks::ShowWaitNotice;
  platform_.activationPoll = &HostCallbacks::ActivationPoll;
  platform_.setWaitNoticeText = &HostCallbacks::SetWaitNoticeText;
  record_.platformData = refusedCallbacks_.count(Callback::kPlatformData) ? nullptr : &platform_;
  big_ = DauberyBigDocument{};
  big_.imageSize32 = {h, w};
  big_.wholeSize32 = {h, w};
  big_.filterRect32 = {f.top, f.left, f.bottom, f.right};
  record_.bigDocumentData = useBig_ ? &big_ : nullptr;
  record_.descriptorParameters = hasDescriptorParameters_ ? &descriptorParameters_ : nullptr;
  // A refused callback appears to the plug-in as a null pointer in the record, so a test can check
  // how it copes without it.
  auto offered = [this](Callback c) { return refusedCallbacks_.count(c) == 0; };
  record_.advanceState = offered(Callback::kAdvanceState) ? &HostCallbacks::AdvanceState : nullptr;
  record_.abortProc = offered(Callback::kAbort) ? &HostCallbacks::Abort : nullptr;
  record_.progressProc = offered(Callback::kProgress) ? &HostCallbacks::Progress : nullptr;
  record_.handleProcs = offered(Callback::kHandles) ? &HostCallbacks::kHandles : nullptr;
  record_.propertyProcs = offered(Callback::kProperties) ? &HostCallbacks::kProperties : nullptr;
  record_.displayPixels = offered(Callback::kDisplayPixels) ? &HostCallbacks::DisplayPixels : nullptr;
  record_.colorServices = offered(Callback::kColorServices) ? &HostCallbacks::ColorServices : nullptr;
}

void TestHost::RefuseCallback(Callback callback) {
  refusedCallbacks_.insert(callback);
  // BuildRecord clears the record, and without this copy the stored parameters would no longer be
  // reachable. Other changes in the record go back to their starting values.
  const DauberyHandle kept = record_.parameters;
  BuildRecord();
  record_.parameters = kept;
}

// Only the pointer is switched, because BuildRecord fills big_ in either case. Without the
// pointer, all requests are read from the 16-bit rectangles.
void TestHost::UseBigDocument(bool present) {
  useBig_ = present;
  record_.bigDocumentData = useBig_ ? &big_ : nullptr;
}

// Calls are numbered from 1, and 0 stands for all calls without an entry of their own. With -1 for
// 0 and 0 for 3, each advance fails except the third.
void TestHost::InjectAdvanceResult(int call, int16_t result) { advanceResults_[call] = result; }

void TestHost::Note(std::string line) { calls_.push_back(std::move(line)); }

// Compares the start of each line, so "handle." counts all handle calls, while "handle.new" counts
// only new handles of any size.
int TestHost::CountCalls(const std::string& prefix) const {
  return int(std::count_if(calls_.begin(), calls_.end(),
                           [&](const std::string& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
}

// The 32-bit rectangle counts only when the record offers the big document data and the plug-in
// has switched it on; otherwise the 16-bit one is read. The sides are reordered here to left, top,
// right, bottom.
Rect TestHost::ReadRequest(const DauberyRect16& narrow, const DauberyRect32* wide) const {
  if (record_.bigDocumentData && record_.bigDocumentData->using32BitCoordinates && wide)
    return Rect(wide->left, wide->top, wide->right, wide->bottom);
  return Rect(narrow.left, narrow.top, narrow.right, narrow.bottom);
}

// Chooses by the same test as ReadRequest, so the answer goes into the rectangle that the request
// came from and the other one keeps its value.
void TestHost::WriteDelivered(const Rect& r, DauberyRect16& narrow, DauberyRect32* wide) const {
  if (record_.bigDocumentData && record_.bigDocumentData->using32BitCoordinates && wide) {
    *wide = {r.top, r.left, r.bottom, r.right};
    return;
  }
  narrow = {Narrow(r.top), Narrow(r.left), Narrow(r.bottom), Narrow(r.right)};
}

void TestHost::TakeBackOutput() {
  // The flag makes sure that a block is written back once, however often this is called.
  if (!outPending_) return;
  // Uses the rectangle and planes saved at delivery, because the plug-in may already have put its
  // next request in the record. The row length is worked out afresh: 100 pixels, planes 0 to 2 and
  // 2 bytes per sample give 600 bytes.
  working_.Scatter(outDelivered_, outLo_, outHi_, outBlock_.data(), int32_t(outDelivered_.Width()) *
                                                                      (outHi_ - outLo_ + 1) *
                                                                      working_.BytesPerSample());
  outPending_ = false;
}

// Logs the request, then asks the test's hook, then the injected results, and delivers only if
// none of them gives an error. After an error, the blocks and pointers stay as they were and the
// pending output is still taken back later.
int16_t TestHost::AdvanceState() {
  ++advanceCalls_;
  DauberyBigDocument* big = record_.bigDocumentData;
  Rect in = ReadRequest(record_.inRect, big ? &big->inRect32 : nullptr);
  Rect out = ReadRequest(record_.outRect, big ? &big->outRect32 : nullptr);
  Rect mask = ReadRequest(record_.maskRect, big ? &big->maskRect32 : nullptr);
  std::ostringstream line;
  line << "advanceState in=" << RectText(in) << "@" << record_.inputRate << " planes=" << record_.inLoPlane << "-"
       << record_.inHiPlane << " out=" << RectText(out) << " planes=" << record_.outLoPlane << "-"
       << record_.outHiPlane << " mask=" << RectText(mask) << "@" << record_.maskRate;
  Note(line.str());
  if (advanceHook_) {
    const int16_t hooked = advanceHook_(advanceCalls_, in, out);
    if (hooked != 0) return hooked;
  }
  auto injected = advanceResults_.find(advanceCalls_);
  // Entry 0 is the fallback, so an entry for this very call goes first, even when its result is 0.
  if (injected == advanceResults_.end()) injected = advanceResults_.find(0);
  if (injected != advanceResults_.end() && injected->second != 0) return injected->second;
  Deliver();
  return 0;
}

// Input comes from document_ and output from working_. So the plug-in keeps reading the original
// pixels in inData, while outData shows what it has written so far.
void TestHost::Deliver() {
  DauberyBigDocument* big = record_.bigDocumentData;
  Rect in = ReadRequest(record_.inRect, big ? &big->inRect32 : nullptr);
  Rect out = ReadRequest(record_.outRect, big ? &big->outRect32 : nullptr);
  Rect mask = ReadRequest(record_.maskRect, big ? &big->maskRect32 : nullptr);
  // Must come before the new output is gathered: the block is about to be replaced, and a
  // rectangle that overlaps the last one has to show its changes.
  TakeBackOutput();
  // Cleared first, so that an empty request leaves null and not a pointer to the block of an
  // earlier one.
  record_.inData = nullptr;
  record_.inRowBytes = 0;
  record_.outData = nullptr;
  record_.outRowBytes = 0;
  record_.maskData = nullptr;
  record_.maskRowBytes = 0;
  if (!in.IsEmpty()) {
    int32_t rowBytes = 0;
    // The step is at least 1: a rate of 0x20000 gives 2, while 0x8000 shifts down to 0 and is
    // raised to 1.
    inBlock_ = document_.Gather(in, record_.inLoPlane, record_.inHiPlane, std::max(record_.inputRate >> 16, 1),
                                inputClip_, rowBytes);
    WriteDelivered(in, record_.inRect, big ? &big->inRect32 : nullptr);
    record_.inData = inBlock_.empty() ? nullptr : inBlock_.data();
    record_.inRowBytes = rowBytes;
  }
  if (!out.IsEmpty()) {
    int32_t rowBytes = 0;
    outBlock_ = working_.Gather(out, record_.outLoPlane, record_.outHiPlane, 1, Rect(), rowBytes);
    WriteDelivered(out, record_.outRect, big ? &big->outRect32 : nullptr);
    record_.outData = outBlock_.empty() ? nullptr : outBlock_.data();
    record_.outRowBytes = rowBytes;
    // Saved for TakeBackOutput. The planes are limited to those the image has, so a request for
    // planes 0 to 5 of a four-plane image is kept as 0 to 3.
    outDelivered_ = out;
    outLo_ = std::max<int>(record_.outLoPlane, 0);
    outHi_ = std::min<int>(record_.outHiPlane, working_.Planes() - 1);
    outPending_ = !outBlock_.empty();
  }
  // Without a selection the mask pointer stays null, even when the plug-in asks for a mask.
  if (!mask.IsEmpty() && document_.HasSelection()) {
    int32_t rowBytes = 0;
    maskBlock_ = document_.GatherSelection(mask, std::max(record_.maskRate >> 16, 1), rowBytes);
    record_.maskData = maskBlock_.empty() ? nullptr : maskBlock_.data();
    record_.maskRowBytes = rowBytes;
  }
}

DauberyHandle TestHost::NewHandle(std::vector<uint8_t> bytes) {
  auto h = std::make_unique<Handle>();
  h->bytes = std::move(bytes);
  // The address of the object is its key. It is taken before the move, and moving the unique_ptr
  // does not move the object, so the key stays right until the entry is erased.
  auto key = reinterpret_cast<DauberyHandle>(h.get());
  handles_[key] = std::move(h);
  return key;
}

// Only compares addresses, so an unknown or null handle gives null and is never dereferenced.
TestHost::Handle* TestHost::FindHandle(DauberyHandle handle) {
  const auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : found->second.get();
}

TestHost::Descriptor* TestHost::FindDescriptor(DauberyDescriptor descriptor) {
  const auto found = descriptors_.find(descriptor);
  return found == descriptors_.end() ? nullptr : found->second.get();
}

TestHost::ZString* TestHost::FindZString(DauberyZString text) {
  const auto found = zstrings_.find(text);
  return found == zstrings_.end() ? nullptr : found->second.get();
}

DauberyDescriptor TestHost::NewDescriptor(std::vector<DescriptorValue> values) {
  auto d = std::make_unique<Descriptor>();
  d->values = std::move(values);
  auto key = reinterpret_cast<DauberyDescriptor>(d.get());
  descriptors_[key] = std::move(d);
  return key;
}

// Falls back to the first entry with the key when the cursor points elsewhere. The result points
// into the list, so it must not be used after a put.
const DescriptorValue* TestHost::Lookup(Descriptor& d, int32_t key) {
  // The entry getKey just named, so a key met twice reads each of its values.
  if (d.cursor >= 0 && size_t(d.cursor) < d.values.size() && d.values[size_t(d.cursor)].key == key)
    return &d.values[size_t(d.cursor)];
  for (const DescriptorValue& v : d.values)
    if (v.key == key) return &v;
  return nullptr;
}

void TestHost::SetDescriptor(int16_t playInfo, const std::vector<DescriptorValue>& keys, bool withHandle) {
  // Frees the handle of an earlier call first; once the structure is overwritten, nothing would
  // lead to it any more.
  RemoveDescriptorParameters();
  hasDescriptorParameters_ = true;
  descriptorParameters_ = DauberyDescriptorParameters{};
  descriptorParameters_.descriptorParametersVersion = 0;
  descriptorParameters_.playInfo = playInfo;
  descriptorParameters_.recordInfo = 0;
  // Without a handle the plug-in still gets the parameters, but with a null descriptor, which is a
  // different case from having no parameters at all.
  descriptorParameters_.descriptor = withHandle ? NewHandle(SerializeDescriptor(keys)) : nullptr;
  record_.descriptorParameters = &descriptorParameters_;
}

void TestHost::RemoveDescriptorParameters() {
  // Erases whatever handle is there now, be it the one from SetDescriptor or one the plug-in put
  // in its place.
  if (hasDescriptorParameters_ && descriptorParameters_.descriptor) handles_.erase(descriptorParameters_.descriptor);
  descriptorParameters_ = DauberyDescriptorParameters{};
  hasDescriptorParameters_ = false;
  record_.descriptorParameters = nullptr;
}

// Reads the handle that is in the parameters now. If the plug-in has not replaced it, this is what
// SetDescriptor put there. False means no parameters, no handle, one already disposed of, or bytes
// that do not parse.
bool TestHost::RecordedStep(std::vector<DescriptorValue>& step) const {
  if (!hasDescriptorParameters_ || !descriptorParameters_.descriptor) return false;
  const auto found = handles_.find(descriptorParameters_.descriptor);
  return found != handles_.end() && ParseDescriptor(found->second->bytes, step);
}

void TestHost::SetTypeId(const std::string& stringId, int32_t error, int32_t typeId) {
  typeIds_[stringId] = {error, typeId};
}

void TestHost::SetStoredParameters(const std::vector<uint8_t>& block) {
  // The former block is freed before its handle is overwritten. The new one stays in the record
  // from run to run, as RunFilter does not rebuild it.
  if (record_.parameters) handles_.erase(record_.parameters);
  record_.parameters = NewHandle(block);
}

// Returns a copy. Empty can mean no handle, a disposed one or a block of size 0.
std::vector<uint8_t> TestHost::StoredParameters() const {
  if (!record_.parameters) return {};
  const auto found = handles_.find(record_.parameters);
  return found == handles_.end() ? std::vector<uint8_t>() : found->second->bytes;
}

int16_t TestHost::Call(int16_t selector, int16_t initialResult) {
  // Kept so that a call made while another host is active gives that host its callbacks back
  // afterwards.
  TestHost* const previous = g_current;
  g_current = this;
  int16_t result = initialResult;
  // Starts at 0 for each call, so nothing the plug-in keeps there reaches the next selector. The
  // result starts at the caller's value, which shows whether the plug-in wrote one.
  intptr_t data = 0;
  Note("entry " + std::to_string(selector));
  if (entry_) entry_(selector, &record_, &data, &result);
  // What the plug-in wrote after its last advance is taken when it returns.
  TakeBackOutput();
  Note("result " + std::to_string(result));
  g_current = previous;
  return result;
}

// Calls parameters, prepare and start, then continue while something is requested, then finish.
// The result of prepare is reported but does not stop the run. After a failed start, finish is
// called only if the test asks for it.
TestHost::Run TestHost::RunFilter(int maxContinues, bool finishAfterFailedStart) {
  Run run;
  // Starts from a new copy, so pixels of an uncommitted run do not show up in this one. A block
  // still pending belongs to that older run and is dropped with it.
  working_ = document_;
  outPending_ = false;
  Call(kDauberySelectorParameters);
  run.prepare = Call(kDauberySelectorPrepare);
  run.start = Call(kDauberySelectorStart);
  if (run.start != 0 && !finishAfterFailedStart) return run;
  bool allDone = run.start == 0;
  if (run.start == 0) {
    // The plug-in asks for more by leaving any of the three rectangles non-empty and ends the loop
    // by emptying them all.
    auto asking = [this] {
      DauberyBigDocument* big = record_.bigDocumentData;
      return !ReadRequest(record_.inRect, big ? &big->inRect32 : nullptr).IsEmpty() ||
             !ReadRequest(record_.outRect, big ? &big->outRect32 : nullptr).IsEmpty() ||
             !ReadRequest(record_.maskRect, big ? &big->maskRect32 : nullptr).IsEmpty();
    };
    // The limit ends the loop for a plug-in that never empties its rectangles. With 0, no continue
    // is sent at all.
    while (asking() && int(run.continues.size()) < maxContinues) {
      // The host delivers what was asked for before each continue.
      Note("host delivers");
      Deliver();
      run.continues.push_back(Call(kDauberySelectorContinue));
      if (run.continues.back() != 0) {
        // An error ends the loop and rules out the commit, but finish is still called so that the
        // plug-in can clean up.
        allDone = false;
        break;
      }
    }
  }
  run.finish = Call(kDauberySelectorFinish);
  run.finished = true;
  // The document changes only here, so after any failure it still holds the pixels from before the
  // run. After a commit, the next run starts from the filtered image.
  if (allDone && run.finish == 0) {
    document_ = working_;
    run.committed = true;
  }
  return run;
}
