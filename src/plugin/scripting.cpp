/*
 * Moves the filter's parameters between the host's formats and the plug-in's map. A stored block
 * is copied out and parsed as a whole; a descriptor is read key by key, and its flags go to the
 * module and call state before any parameter does. Writing goes the other way, from the map into a
 * new descriptor whose handle replaces the host's old one. Suites and their callbacks may be
 * absent, so each is tested before use, and a missing one drops that value or ends the step
 * quietly. Text is UTF-8 in the map and UTF-16 at the host.
 */
#include "plugin/scripting.h"

#include <cstring>
#include <string>
#include <vector>

#include "plugin/filter_globals.h"
#include "plugin/host_data.h"
#include "plugin/module_state.h"
#include "plugin/plugin_info.h"
#include "plugin/utf8.h"

namespace {

// Keys of a replayed step's new-layer record, which never reach the engine.
const int32_t kNewLayerRecordKeys[] = {FourCC("NLab"), FourCC("NLdu"), FourCC("NLde"), FourCC("NLfi"), FourCC("NLrr"),
                                       FourCC("NLis"), FourCC("NLlo"), FourCC("NLfn"), FourCC("NLav")};

// UTF-16 <-> UTF-8; invalid sequences give what converts before them.
std::string ToUtf8(const std::u16string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. A surrogate without its partner becomes U+FFFD, and conversion goes on with the
    // next unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string ToUtf16(const std::string &text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    // The lead byte alone decides the sequence length n. A stray continuation byte, or F8 and
    // above, keeps n at 1 and c at U+FFFD.
    const uint8_t b = uint8_t(text[i]);
    uint32_t c = 0xFFFD;
    size_t n = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      n = 4;
    }
    if (n > 1) {
      // A sequence cut off by the end of the text uses up only its lead byte, so the loop never
      // reads past the end; the bytes left are then decoded by themselves.
      if (i + n > text.size()) {
        n = 1;
      } else {
        // Keeps the lead byte's payload bits: 0x1F for n = 2, 0x0F for 3, 0x07 for 4. C3 A9 gives
        // 3, then (3 << 6) | 0x29 = 0xE9.
        c = b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
          const uint8_t cont = uint8_t(text[i + k]);
          if ((cont & 0xC0) != 0x80) {
            c = 0xFFFD;
            // Skips only the bytes before the one that broke the sequence, so that byte is read
            // again as a possible lead byte.
            n = k;
            break;
          }
          c = (c << 6) | (cont & 0x3F);
        }
      }
    }
    i += n;
    if (c >= 0x10000 && c <= 0x10FFFF) {
      // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and
      // lower ten bits 0x200 give DE00.
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c > 0x10FFFF ? 0xFFFD : c);
    }
  }
  return out;
}

// A missing callback or a failed query counts as an absent key.
bool HasKey(const DauberyDescriptorSuite &suite, DauberyDescriptor d, int32_t key) {
  uint8_t has = 0;
  return suite.hasKey != nullptr && suite.hasKey(d, key, &has) == 0 && has != 0;
}

// On failure the value is left alone, so callers set their default first.
bool GetBool(const DauberyDescriptorSuite &suite, DauberyDescriptor d, int32_t key, bool &value) {
  uint8_t v = 0;
  if (suite.getBoolean == nullptr || suite.getBoolean(d, key, &v) != 0) return false;
  value = v != 0;
  return true;
}

// A failed read gives 0.0, which a caller cannot tell from a stored zero.
double GetFloat(const DauberyDescriptorSuite &suite, DauberyDescriptor d, int32_t key) {
  double v = 0.0;
  if (suite.getFloat == nullptr || suite.getFloat(d, key, &v) != 0) return 0.0;
  return v;
}

std::string ReadZString(const DauberyZStringSuite &zs, DauberyZString text) {
  const size_t units = zs.lengthAsUnicodeCString != nullptr ? zs.lengthAsUnicodeCString(text) : 0;
  // Refuses lengths above 1048576 units before allocating for them; the result is then empty, as
  // it is for a failed read.
  if (units == 0 || units > (1u << 20) || zs.asUnicodeCString == nullptr) return std::string();
  std::vector<uint16_t> buffer(units, 0);
  if (zs.asUnicodeCString(text, buffer.data(), units) != 0) return std::string();
  std::u16string utf16;
  for (uint16_t u : buffer) {
    if (u == 0) break;
    utf16 += char16_t(u);
  }
  return ToUtf8(utf16);
}

void PutZString(const DauberyDescriptorSuite &suite, const DauberyZStringSuite &zs, DauberyDescriptor d, int32_t key,
                const std::u16string &text) {
  // Empty text writes no key at all, so an empty entry of the map is missing from the recorded
  // step.
  if (text.empty() || zs.makeFromUnicode == nullptr || suite.putZString == nullptr) return;
  DauberyZString z = nullptr;
  if (zs.makeFromUnicode(reinterpret_cast<const uint16_t *>(text.data()), text.size(), &z) != 0 || z == nullptr) return;
  suite.putZString(d, key, z);
  if (zs.release != nullptr) zs.release(z);
}

// Uses the call state without a null test; WriteDescriptorParameters tests it before calling.
void WriteNewLayerRecord(const DauberyDescriptorSuite &suite, DauberyDescriptor d, const PluginParameterMap &map) {
  FilterGlobals *call = CallState();
  const NewLayerReply reply = call->GetNewLayerParameters();
  if (suite.putString != nullptr) suite.putString(d, FourCC("NLav"), "6");
  if (suite.putBoolean != nullptr) {
    suite.putBoolean(d, FourCC("NLab"), reply.modeIsNot2);
    suite.putBoolean(d, FourCC("NLdu"), reply.modeIs3);
    suite.putBoolean(d, FourCC("NLde"), reply.modeIs4);
    suite.putBoolean(d, FourCC("NLis"), IsLayerWithoutSelectionCase());
  }
  const int32_t intn = FourCC("Intn");
  if (map.Count(intn) == 1 && suite.putInteger != nullptr) {
    // An entry of another type costs only this one key; the rest of the record is still written.
    try {
      suite.putInteger(d, FourCC("NLlo"), map.Int(intn));
    } catch (const std::exception &) {
      DebugOutput("'Intn' is not an int; the new-layer record has no 'NLlo'.");
    }
  }
  if (suite.putString != nullptr) {
    suite.putString(d, FourCC("NLfn"), reply.filterTitle.c_str());
    suite.putString(d, FourCC("NLfi"), reply.settingsTitle.c_str());
  }
  const DauberyZStringSuite *zs = Module().ZString();
  if (zs != nullptr) {
    std::u16string name;
    for (size_t i = 0; i < 64; ++i) {
      // The name is stored as up to 64 UTF-16 units, low byte first, and ends early at a zero
      // unit: bytes 41 00 give 0x0041.
      const uint16_t unit = uint16_t(reply.displayName[2 * i] | (reply.displayName[2 * i + 1] << 8));
      if (unit == 0) break;
      name += char16_t(unit);
    }
    PutZString(suite, *zs, d, FourCC("NLln"), name);
  }
}

}  // namespace

bool ShouldShowDialog() {
  const DauberyDescriptorParameters *p = Module().record->descriptorParameters;
  return p == nullptr || p->playInfo == kDauberyPlayDisplayDialog;
}

void LoadStoredParameters(PluginParameterMap &map) {
  const DauberyFilterRecord &r = *Module().record;
  if (r.parameters == nullptr || r.handleProcs == nullptr || r.handleProcs->lockHandle == nullptr) return;
  try {
    const int32_t size = HostHandleSize(r.parameters);
    if (size <= 0) return;
    const void *data = r.handleProcs->lockHandle(r.parameters, 0);
    if (data == nullptr) return;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Copied while the handle is locked, so that parsing, which can throw, starts only after the
    // unlock.
    std::vector<uint8_t> block(bytes, bytes + size);
    if (r.handleProcs->unlockHandle != nullptr) r.handleProcs->unlockHandle(r.parameters);
    bool complete = false;
    // Parsed into a map of its own, so that a half-read block never touches the caller's.
    PluginParameterMap stored = DeserializeParameters(block, &complete);
    if (!complete) {
      DebugOutput("The stored parameters cannot be read; ignored.");
      return;
    }
    map = std::move(stored);
  } catch (const std::exception &e) {
    DebugOutput(std::string("The stored parameters are ignored: ") + e.what());
  }
}

void ReadDescriptorParameters(PluginParameterMap &map) {
  ModuleState &m = Module();
  const DauberyDescriptorSuite *suite = m.Descriptor();
  DauberyDescriptorParameters *params = m.record->descriptorParameters;
  if (suite == nullptr || params == nullptr || params->descriptor == nullptr || suite->handleToDescriptor == nullptr)
    return;
  DauberyDescriptor d = nullptr;
  if (suite->handleToDescriptor(params->descriptor, &d) != 0 || d == nullptr) return;
  // Frees the descriptor on every way out below, early returns included.
  struct Freer {
    const DauberyDescriptorSuite *suite;
    DauberyDescriptor d;
    ~Freer() {
      if (suite->free != nullptr) suite->free(d);
    }
  } freer{suite, d};

  uint32_t count = 0;
  // An empty descriptor changes nothing: flags, progress range and map stay as they were.
  if (suite->getCount == nullptr || suite->getCount(d, &count) != 0 || count == 0) return;

  // Both ends must be there, so half a range is never taken. This comes before the automation test
  // because either kind of run may be given a slice of the bar.
  if (HasKey(*suite, d, FourCC("Ssps")) && HasKey(*suite, d, FourCC("Sspe"))) {
    m.progressStart = GetFloat(*suite, d, FourCC("Ssps"));
    m.progressEnd = GetFloat(*suite, d, FourCC("Sspe"));
  }
  FilterGlobals *call = CallState();
  // Cleared before the test below, whose early returns then leave the run as not automated.
  m.automation = false;
  call->automationNewLayerFlag = false;

  if (HasKey(*suite, d, FourCC("NLap"))) {
    bool flag = false;
    GetBool(*suite, d, FourCC("NLap"), flag);
    call->automationNewLayerFlag = flag;
    // Without the action-control suite the automation cannot be confirmed:
    // the run is not taken as one.
    const DauberyActionControlSuite *action = m.ActionControl();
    if (action == nullptr || action->stringIDToTypeID == nullptr) return;
    int32_t typeId = 0;
    const int32_t error = action->stringIDToTypeID(kAutomationRunId, &typeId);
    // Only a successful lookup that gives 0 rules the automation out; a lookup that returns an
    // error still counts as one.
    if (error == 0 && typeId == 0) return;
    call->fromAutomation = true;
    m.automation = true;
    bool keep = false;
    if (HasKey(*suite, d, FourCC("NLsl"))) GetBool(*suite, d, FourCC("NLsl"), keep);
    call->keepEngineImage = keep;
    // Leaves before the map is cleared, so an automated run keeps the parameters it came in with.
    return;
  }

  if (HasKey(*suite, d, FourCC("KWsf"))) {
    bool suppress = false;
    if (GetBool(*suite, d, FourCC("KWsf"), suppress)) call->suppressFinalRendering = suppress;
  }
  m.scriptParametersRead = true;
  // The descriptor replaces the map as a whole: a key it lacks does not keep its earlier value.
  map.Clear();

  const DauberyZStringSuite *zs = m.ZString();
  for (uint32_t i = 0; i < count; ++i) {
    int32_t key = 0;
    // An item whose key, type or text cannot be read is passed over and the loop goes on; types
    // without a branch below are dropped.
    if (suite->getKey == nullptr || suite->getKey(d, i, &key) != 0) continue;
    int32_t type = 0;
    if (suite->getType == nullptr || suite->getType(d, key, &type) != 0) continue;
    if (type == FourCC("TEXT")) {
      if (zs == nullptr || suite->getZString == nullptr) continue;
      DauberyZString text = nullptr;
      if (suite->getZString(d, key, &text) != 0 || text == nullptr) continue;
      map.Assign(key, ReadZString(*zs, text));
      if (zs->release != nullptr) zs->release(text);
    } else if (type == FourCC("long")) {
      // Numbers and flags differ from text here: if the read fails, the key is still stored, as 0
      // or false.
      int32_t v = 0;
      if (suite->getInteger != nullptr) suite->getInteger(d, key, &v);
      map.Assign(key, LongValue{v});
    } else if (type == FourCC("doub")) {
      map.Assign(key, GetFloat(*suite, d, key));
    } else if (type == FourCC("bool")) {
      bool v = false;
      GetBool(*suite, d, key, v);
      map.Assign(key, v);
    }
  }
  for (int32_t key : kNewLayerRecordKeys) map.Erase(key);
}

void WriteDescriptorParameters(const PluginParameterMap &map) {
  ModuleState &m = Module();
  const DauberyDescriptorSuite *suite = m.Descriptor();
  DauberyDescriptorParameters *params = m.record->descriptorParameters;
  if (suite == nullptr || params == nullptr || suite->make == nullptr) return;
  DauberyDescriptor d = nullptr;
  if (suite->make(&d) != 0 || d == nullptr) return;
  struct Freer {
    const DauberyDescriptorSuite *suite;
    DauberyDescriptor d;
    ~Freer() {
      if (suite->free != nullptr) suite->free(d);
    }
  } freer{suite, d};

  FilterGlobals *call = CallState();
  if (call != nullptr && call->outputToNewLayer) WriteNewLayerRecord(*suite, d, map);

  const DauberyZStringSuite *zs = m.ZString();
  for (const auto &[key, value] : map.All()) {
    if (auto *s = std::get_if<std::string>(&value)) {
      if (zs != nullptr) PutZString(*suite, *zs, d, key, ToUtf16(*s));
    } else if (auto *i = std::get_if<int32_t>(&value)) {
      if (suite->putInteger != nullptr) suite->putInteger(d, key, *i);
    } else if (auto *f = std::get_if<double>(&value)) {
      if (suite->putFloat != nullptr) suite->putFloat(d, key, *f);
    } else if (auto *b = std::get_if<bool>(&value)) {
      if (suite->putBoolean != nullptr) suite->putBoolean(d, key, *b);
    }
  }
  if (params->descriptor != nullptr && m.record->handleProcs != nullptr) {
    // The old step goes only once the new descriptor has been filled, so a failing make leaves it
    // in place. The field is cleared at once, so that a failing asHandle below leaves null and not
    // a disposed handle.
    DisposeHostHandle(params->descriptor);
    params->descriptor = nullptr;
  }
  DauberyHandle step = nullptr;
  // The new handle now belongs to the host's record and is not disposed here; only the descriptor
  // it was made from is freed on return.
  if (suite->asHandle != nullptr && suite->asHandle(d, &step) == 0) params->descriptor = step;
}
