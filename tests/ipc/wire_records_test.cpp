// The bytes of every message record, field by field: each field gets its own
// value, and the whole record must equal the expected bytes, so a field at a
// wrong offset, in the wrong order or of the wrong width shows up.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image/rect.h"
#include "ipc/wire/messages.h"

namespace {

// One expected field: bytes at an offset; everything else is 0.
struct Field {
  size_t offset;
  // Already in wire order; the test copies them into the expected record unchanged.
  std::vector<uint8_t> bytes;
};

// Little-endian by shifts, independent of the records' own stores.
Field I32(size_t offset, int64_t v) {
  // The wrap to unsigned lets one helper take negative numbers and full 32-bit patterns: -108
  // becomes 94 FF FF FF.
  const uint32_t u = uint32_t(v);
  return {offset, {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)}};
}
// The cast to unsigned keeps the shift away from negative values; -1 becomes FF FF.
Field I16(size_t offset, int v) { return {offset, {uint8_t(v & 0xFF), uint8_t((unsigned(v) >> 8) & 0xFF)}}; }
Field U8(size_t offset, uint8_t v) { return {offset, {v}}; }
// No NUL is added: the expected record is zero wherever no field is named, so the terminator and
// the unused rest of the text field are checked too.
Field Text(size_t offset, const std::string& text) { return {offset, std::vector<uint8_t>(text.begin(), text.end())}; }
// Works on UTF-16 units, low byte first, so a character outside the basic plane would give two
// units and four bytes.
Field Utf16(size_t offset, const std::u16string& text) {
  Field f{offset, {}};
  for (char16_t c : text) {
    f.bytes.push_back(uint8_t(c & 0xFF));
    f.bytes.push_back(uint8_t(c >> 8));
  }
  return f;
}
// A wire rectangle: left, right, top, bottom.
std::vector<Field> WireOrder(size_t offset, int l, int r, int t, int b) {
  // The arguments come in wire order too, while Rect takes left, top, right, bottom. Rect(11, 22,
  // 33, 44) is therefore expected as WireOrder(offset, 11, 33, 22, 44).
  return {I32(offset, l), I32(offset + 4, r), I32(offset + 8, t), I32(offset + 12, b)};
}

struct GoldenCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;  // the record's bytes
  // A literal in GoldenCases, so a record that grows or shrinks fails there. The flag cases take
  // M::kSize instead, which checks that constant against sizeof.
  size_t size;
  std::vector<Field> fields;
};

template <class M>
std::vector<uint8_t> BytesOf(const M& m) {
  // Copies sizeof m bytes, so padding added by a changed layout would show up in the size. The
  // copy outlives the record, which is a local in the callers.
  return std::vector<uint8_t>(m.Bytes(), m.Bytes() + sizeof m);
}

template <class M>
std::function<std::vector<uint8_t>()> Make(std::function<void(M&)> fill = {}) {
  // The record is built when the returned function is called, not when the table is made. An empty
  // fill leaves the constructor's values, which is how the default cases work. Callers name M
  // because it cannot be deduced from a lambda.
  return [fill] {
    M m;
    if (fill) fill(m);
    return BytesOf(m);
  };
}

// Flattens the groups, needed because WireOrder yields four fields while the other helpers yield
// one.
std::vector<Field> Join(std::initializer_list<std::vector<Field>> parts) {
  std::vector<Field> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One flag set alone: only its byte may change, so two flags that trade
// places show up although both are written as 1.
template <class M>
GoldenCase OneFlag(const char* name, void (M::*set)(bool), size_t offset, std::vector<Field> constant) {
  // The list was passed by value, so the caller's copy, shared by the host flags, does not pick up
  // this flag.
  constant.push_back(U8(offset, 1));
  return {name,
          [set] {
            // A fresh record per call, so no other flag can be set along with the one under test.
            M m;
            (m.*set)(true);
            return BytesOf(m);
          },
          M::kSize, constant};
}

std::vector<GoldenCase> FlagCases() {
  // What a default msgHostInfo already contains: its selector, 2, and four bytes that start as 1.
  // HostInfoDefaults in GoldenCases repeats this list, so a changed default has to be entered in
  // both places.
  const std::vector<Field> host = {I32(0, 2), U8(5, 1), U8(6, 1), U8(11, 1), U8(17, 1)};
  return {
      OneFlag("NewLayerAllowed", &msgHostInfo::SetNewLayerAllowed, 8, host),
      OneFlag("ImagesRemovable", &msgHostInfo::SetImagesRemovable, 10, host),
      OneFlag("MaskFromTransparency", &msgHostInfo::SetMaskFromTransparency, 12, host),
      OneFlag("MaskFullySelected", &msgHostInfo::SetMaskFullySelected, 13, host),
      OneFlag("ScriptedParametersRead", &msgHostInfo::SetScriptedParametersRead, 14, host),
      OneFlag("SmartObject", &msgHostInfo::SetSmartObject, 15, host),
      OneFlag("ActionPlayback", &msgHostInfo::SetActionPlayback, 16, host),
      OneFlag("ImageHasMask", &msgImageInfo::SetHasMask, 9, {I32(0, 3)}),
      OneFlag("ImageHasSelection", &msgImageInfo::SetHasSelection, 10, {I32(0, 3)}),
      OneFlag("ImageHasAlpha", &msgImageInfo::SetHasAlpha, 574, {I32(0, 3)}),
      OneFlag("InputEightBit", &msgReadScaledInputPixels::SetEightBitFromSixteen, 24, {I32(0, 16)}),
      OneFlag("InputReopen", &msgReadScaledInputPixels::SetReopenBuffer, 25, {I32(0, 16)}),
      OneFlag("InputBufferAlpha", &msgReadScaledInputPixels::SetBufferHasAlpha, 42, {I32(0, 16)}),
      OneFlag("MaskDoNotServe", &msgReadScaledMaskPixels::SetDoNotServe, 20, {I32(0, 18)}),
      OneFlag("MaskReopen", &msgReadScaledMaskPixels::SetReopenBuffer, 22, {I32(0, 18)}),
      OneFlag("MaskServed", &msgReadScaledMaskPixelsResponse::SetServed, 8, {I32(0, 19)}),
      OneFlag("OutputAlpha", &msgWriteOutputPixels::SetHasAlpha, 40, {I32(0, 20)}),
      OneFlag("OutputRecreated", &msgWriteOutputPixels::SetBufferRecreated, 73, {I32(0, 20)}),
      OneFlag("NewLayer", &msgNewLayerFlag::SetOnNewLayer, 4, {I32(0, 22)}),
      OneFlag("ConvertSourceAlpha", &msgConvertByteImageColorSpace::SetSourceHasAlpha, 38, {I32(0, 32)}),
      OneFlag("ConvertTargetAlpha", &msgConvertByteImageColorSpace::SetTargetHasAlpha, 41, {I32(0, 32)}),
      OneFlag("CorrectAlpha", &msgColorCorrect::SetHasAlpha, 38, {I32(0, 34)}),
      OneFlag("CorrectOutRecreated", &msgColorCorrect::SetOutBufferRecreated, 71, {I32(0, 34)}),
      OneFlag("CorrectInRecreated", &msgColorCorrect::SetInBufferRecreated, 72, {I32(0, 34)}),
      OneFlag("CorrectInPlace", &msgColorCorrect::SetInPlace, 73, {I32(0, 34)}),
  };
}

// Four different values, so exchanged edges cannot pass unnoticed; on the wire they read 11, 33,
// 22, 44.
const Rect kProgramRect(11, 22, 33, 44);  // left, top, right, bottom
// Shared by the input and output pixel cases, whose name fields start at offsets 43 and 41. At
// twelve characters it leaves a rest of the field that must stay zero.
const std::string kName31 = "OutData17420";

std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases = {
      {"Ping", Make<msgPing>(), 4, {I32(0, 0)}},
      {"PingResponse", Make<msgPingResponse>(), 4, {I32(0, 1)}},
      {"OK", Make<msgOK>(), 4, {I32(0, 5)}},
      {"Cancel", Make<msgCancel>(), 4, {I32(0, 6)}},
      {"ShowUI", Make<msgShowUI>(), 4, {I32(0, 7)}},
      {"HideUI", Make<msgHideUI>(), 4, {I32(0, 8)}},
      {"ActivateWindow", Make<msgActivateWindow>(), 4, {I32(0, 9)}},
      {"GetParametersSize", Make<msgGetParametersSize>(), 4, {I32(0, 14)}},
      {"Render", Make<msgRender>(), 4, {I32(0, 23)}},
      {"ExitApplication", Make<msgExitApplication>(), 4, {I32(0, 25)}},
      {"GetNewLayerParameters", Make<msgGetNewLayerParameters>(), 4, {I32(0, 28)}},
      {"HostInfoDefaults", Make<msgHostInfo>(), 36, {I32(0, 2), U8(5, 1), U8(6, 1), U8(11, 1), U8(17, 1)}},
      {"HostInfo",
       Make<msgHostInfo>([](msgHostInfo& m) {
         // With all these flags on, bytes 7 and 9 are still missing from the expected list, so
         // they must remain zero. Which flag owns which byte is settled by FlagCases, since the
         // flags here are all written as 1.
         m.SetNewLayerAllowed(true);
         m.SetImagesRemovable(true);
         m.SetMaskFromTransparency(true);
         m.SetMaskFullySelected(true);
         m.SetScriptedParametersRead(true);
         m.SetSmartObject(true);
         m.SetActionPlayback(true);
         // Index 0 lands in byte 4 and the value is kept whole, not reduced to 0 or 1.
         m.SetHostFlag(0, 0x70);
         // Both bytes of each component are nonzero and differ in most of them, so a swapped or
         // one-byte store shows. The background fills offsets 18 to 25, the foreground 26 to 33,
         // and the last two bytes of the record stay zero.
         m.SetBackground({0x101, 0x102, 0x103, 0x104});
         m.SetForeground({0x201, 0x202, 0x203, 0x204});
       }),
       36,
       {I32(0, 2), U8(4, 0x70), U8(5, 1), U8(6, 1), U8(8, 1), U8(10, 1), U8(11, 1), U8(12, 1), U8(13, 1),
        U8(14, 1), U8(15, 1), U8(16, 1), U8(17, 1), I16(18, 0x101), I16(20, 0x102), I16(22, 0x103),
        I16(24, 0x104), I16(26, 0x201), I16(28, 0x202), I16(30, 0x203), I16(32, 0x204)}},
      {"ImageInfo",
       Make<msgImageInfo>([](msgImageInfo& m) {
         // Four different bytes, expected as 04 03 02 01 from offset 4.
         m.SetImageId(0x01020304);
         m.SetBytesPerChannel(2);
         m.SetHasMask(true);
         m.SetHasSelection(true);
         // The title starts at the odd offset 11, so its units are not aligned. Its 512 bytes end
         // at 522, and byte 523 stays zero before the first rectangle at 524.
         m.SetTitle(u"D\u00e9j\u00e0");
         m.SetFilterRect(WireRect::From(kProgramRect));
         // Negative edges check that coordinates keep their sign.
         m.SetImageBounds(WireRect::From(Rect(-1, -2, 3000, 2000)));
         m.SetMaskBounds(WireRect::From(Rect(5, 6, 7, 8)));
         m.SetColorModel(4);
         m.SetColorChannels(3);
         m.SetHasAlpha(true);
       }),
       576,
       Join({{I32(0, 3), I32(4, 0x01020304), U8(8, 2), U8(9, 1), U8(10, 1), Utf16(11, u"D\u00e9j\u00e0")},
             WireOrder(524, 11, 33, 22, 44), WireOrder(540, -1, 3000, -2, 2000), WireOrder(556, 5, 7, 6, 8),
             {U8(572, 4), U8(573, 3), U8(574, 1)}})},
      {"ImageInfoKeptEngine", [] { return BytesOf(msgImageInfo(kMsgImageInfoKeptEngine)); }, 576, {I32(0, 4)}},
      {"SetParameters", Make<msgSetParameters>([](msgSetParameters& m) { m.SetBufferName("SetParams9876"); }),
       36, {I32(0, 10), Text(4, "SetParams9876")}},
      {"GetParameters", Make<msgGetParameters>([](msgGetParameters& m) { m.SetBufferName("GetParams9876"); }),
       36, {I32(0, 12), Text(4, "GetParams9876")}},
      {"SetParametersResponse",
       Make<msgSetParametersResponse>([](msgSetParametersResponse& m) { m.SetStatus(-1); }), 8,
       {I32(0, 11), I32(4, -1)}},
      {"GetParametersResponse",
       Make<msgGetParametersResponse>([](msgGetParametersResponse& m) { m.SetStatus(-1); }), 8,
       {I32(0, 13), I32(4, -1)}},
      {"GetParametersSizeResponse",
       Make<msgGetParametersSizeResponse>([](msgGetParametersSizeResponse& m) { m.SetBlockSize(0x1234); }), 8,
       {I32(0, 15), I32(4, 0x1234)}},
      {"ReadScaledInputPixels",
       Make<msgReadScaledInputPixels>([](msgReadScaledInputPixels& m) {
         m.SetTileRect(WireRect::From(kProgramRect));
         // The step sits at offset 20, between the rectangle and the flags. The mask request has
         // no such field, so its row bytes, sample size and channels lie four bytes earlier than
         // here.
         m.SetStep(0x0A0B);
         m.SetEightBitFromSixteen(true);
         m.SetReopenBuffer(true);
         m.SetRowBytes(0x3000);
         m.SetBytesPerSample(2);
         m.SetChannels(4);
         // 0x41 and 0x42 go into neighbouring bytes, 40 and 41, so a swap would show.
         m.SetBufferColorModel(0x41);
         m.SetBufferColorChannels(0x42);
         m.SetBufferHasAlpha(true);
         m.SetBufferName(kName31);
       }),
       76,
       Join({{I32(0, 16)}, WireOrder(4, 11, 33, 22, 44),
             {I32(20, 0x0A0B), U8(24, 1), U8(25, 1), I32(28, 0x3000), I32(32, 2), I32(36, 4), U8(40, 0x41),
              U8(41, 0x42), U8(42, 1), Text(43, kName31)}})},
      {"ReadScaledInputPixelsResponse",
       Make<msgReadScaledInputPixelsResponse>([](msgReadScaledInputPixelsResponse& m) { m.SetStatus(-128); }),
       8, {I32(0, 17), I32(4, -128)}},
      {"ReadScaledMaskPixels",
       Make<msgReadScaledMaskPixels>([](msgReadScaledMaskPixels& m) {
         m.SetTileRect(WireRect::From(kProgramRect));
         // The two flags are not adjacent: this one is byte 20, the reopen flag byte 22, and byte
         // 21 must stay zero. The name starts at 44 here, against 43 in the input request.
         m.SetDoNotServe(true);
         m.SetReopenBuffer(true);
         m.SetRowBytes(0x5000);
         m.SetBytesPerSample(2);
         m.SetChannels(1);
         m.SetBufferName("MaskBuffer17420");
       }),
       76,
       Join({{I32(0, 18)}, WireOrder(4, 11, 33, 22, 44),
             {U8(20, 1), U8(22, 1), I32(24, 0x5000), I32(28, 2), I32(32, 1), Text(44, "MaskBuffer17420")}})},
      {"ReadScaledMaskPixelsResponse",
       Make<msgReadScaledMaskPixelsResponse>([](msgReadScaledMaskPixelsResponse& m) {
         m.SetStatus(-7);
         m.SetServed(true);
       }),
       12, {I32(0, 19), I32(4, -7), U8(8, 1)}},
      {"WriteOutputPixels",
       Make<msgWriteOutputPixels>([](msgWriteOutputPixels& m) {
         m.SetBlockRect(WireRect::From(kProgramRect));
         m.SetRowBytes(0x6000);
         m.SetBytesPerSample(2);
         m.SetChannels(4);
         // Colour model and channel count are four bytes wide in this record, at 32 and 36; the
         // input request stores them as single bytes.
         m.SetColorModel(0x31);
         m.SetColorChannels(3);
         m.SetHasAlpha(true);
         m.SetBufferName(kName31);
         // Byte 73 comes directly after the 32 bytes that begin with the name at 41.
         m.SetBufferRecreated(true);
       }),
       76,
       Join({{I32(0, 20)}, WireOrder(4, 11, 33, 22, 44),
             {I32(20, 0x6000), I32(24, 2), I32(28, 4), I32(32, 0x31), I32(36, 3), U8(40, 1), Text(41, kName31),
              U8(73, 1)}})},
      {"OutputWritten", Make<msgOutputWritten>([](msgOutputWritten& m) { m.SetStatus(3); }), 8,
       {I32(0, 21), I32(4, 3)}},
      {"NewLayerFlag", Make<msgNewLayerFlag>([](msgNewLayerFlag& m) { m.SetOnNewLayer(true); }), 8,
       {I32(0, 22), U8(4, 1)}},
      {"FinishedRendering",
       Make<msgFinishedRendering>([](msgFinishedRendering& m) {
         m.SetImageId(7);
         // A negative result has to survive as a 32-bit value: -108 is 94 FF FF FF at offset 8.
         m.SetResult(-108);
       }),
       12, {I32(0, 24), I32(4, 7), I32(8, -108)}},
      {"KeepAlive", Make<msgKeepAlive>([](msgKeepAlive& m) { m.SetSeconds(600); }), 8, {I32(0, 27), I32(4, 600)}},
      {"GetNewLayerParametersResponse",
       Make<msgGetNewLayerParametersResponse>([](msgGetNewLayerParametersResponse& m) {
         m.SetFilterTitle("Oil Paint");
         m.SetSettingsRecordTitle("Oil Paint Settings");
         // The mode is not stored as a number. Mode 3 turns on bytes 68 and 69 and leaves byte 70
         // zero; NewLayerFlagsFollowTheMode goes through the other modes.
         m.SetNewLayerMode(3);
         m.SetDisplayName(u"Bold \u00e9");
       }),
       204,
       {I32(0, 29), Text(4, "Oil Paint"), Text(36, "Oil Paint Settings"), U8(68, 1), U8(69, 1),
        Utf16(71, u"Bold \u00e9")}},
      {"PickColor",
       Make<msgPickColor>([](msgPickColor& m) {
         m.SetColorSpace(9);
         // Components start at 6, after the one-byte colour space and a zero byte. The -1 checks
         // that 16-bit values may be negative.
         m.SetComponents({-1, 0x102, 0x103, 0x104});
         // Written as a 32-bit 1 at offset 16, unlike the one-byte flags of the pixel records.
         m.SetFailed(true);
       }),
       20, {I32(0, 30), U8(4, 9), I16(6, -1), I16(8, 0x102), I16(10, 0x103), I16(12, 0x104), I32(16, 1)}},
      {"ConvertColor",
       Make<msgConvertColor>([](msgConvertColor& m) {
         m.SetSourceSpace(2);
         m.SetComponents({10, 200, 30, 255});
         // The status lies between the components and the target space, so the two colour spaces
         // are 16 bytes apart, at 4 and 20.
         m.SetStatus(0x55);
         m.SetTargetSpace(8);
       }),
       24, {I32(0, 31), U8(4, 2), I16(6, 10), I16(8, 200), I16(10, 30), I16(12, 255), I32(16, 0x55), U8(20, 8)}},
      {"ConvertByteImageColorSpace",
       Make<msgConvertByteImageColorSpace>([](msgConvertByteImageColorSpace& m) {
         m.SetImageRect(WireRect::From(kProgramRect));
         m.SetRowBytes(0x7000);
         m.SetBytesPerSample(1);
         m.SetChannels(3);
         // The source description takes bytes 36 to 38 and the target's 39 to 41, with different
         // model and channel values so that exchanged halves show. Bytes 32 to 35 are expected to
         // stay zero.
         m.SetSourceColorModel(0x61);
         m.SetSourceColorChannels(0x62);
         m.SetSourceHasAlpha(true);
         m.SetTargetColorModel(0x64);
         m.SetTargetColorChannels(0x65);
         m.SetTargetHasAlpha(true);
         m.SetBufferName("imagecnvcolor1742");
       }),
       76,
       Join({{I32(0, 32)}, WireOrder(4, 11, 33, 22, 44),
             {I32(20, 0x7000), I32(24, 1), I32(28, 3), U8(36, 0x61), U8(37, 0x62), U8(38, 1), U8(39, 0x64),
              U8(40, 0x65), U8(41, 1), Text(42, "imagecnvcolor1742")}})},
      {"ConverByteImageColorSpaceResponse",
       Make<msgConverByteImageColorSpaceResponse>(
           [](msgConverByteImageColorSpaceResponse& m) { m.SetStatus(-12100); }),
       8, {I32(0, 33), I32(4, -12100)}},
      {"ColorCorrect",
       Make<msgColorCorrect>([](msgColorCorrect& m) {
         m.SetCorrectRect(WireRect::From(kProgramRect));
         m.SetRowBytes(0x8000);
         m.SetBytesPerSample(1);
         m.SetChannels(4);
         // Fills offset 32, which the colour space conversion leaves at zero although the fields
         // around it match.
         m.SetBytesPerPixel(5);
         m.SetColorModel(0x71);
         m.SetColorChannels(0x72);
         m.SetHasAlpha(true);
         // The output name comes first, at 39, then the three flags at 71 to 73, then the input
         // name at 74. Different texts make sure that the two names cannot trade places.
         m.SetOutBufferName("CCOutBuffer17420");
         m.SetOutBufferRecreated(true);
         m.SetInBufferRecreated(true);
         m.SetInPlace(true);
         m.SetInBufferName("CCInBuffer17421");
       }),
       108,
       Join({{I32(0, 34)}, WireOrder(4, 11, 33, 22, 44),
             {I32(20, 0x8000), I32(24, 1), I32(28, 4), I32(32, 5), U8(36, 0x71), U8(37, 0x72), U8(38, 1),
              Text(39, "CCOutBuffer17420"), U8(71, 1), U8(72, 1), U8(73, 1), Text(74, "CCInBuffer17421")}})},
      {"ColorCorrectResponse", Make<msgColorCorrectResponse>(), 8, {I32(0, 35)}},
      {"ProgressDefaults", Make<msgProgress>(), 16, {I32(0, 36), I32(8, 1000)}},
      {"Progress", Make<msgProgress>([](msgProgress& m) { m.SetValue(-1); }), 16,
       {I32(0, 36), I32(4, -1), I32(8, 1000)}},
  };
  // The vector returned by FlagCases lives until the loop ends, so its elements can be moved from.
  // Adding them here puts the flags through the same byte comparison as the full records.
  for (GoldenCase& flag : FlagCases()) cases.push_back(std::move(flag));
  return cases;
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
  std::string out;
  // Two hex digits, a space and the NUL fill these four characters exactly.
  char part[4];
  // Stops at the end of the record, so a difference near the end prints fewer than count bytes.
  for (size_t i = from; i < from + count && i < bytes.size(); ++i) {
    std::snprintf(part, sizeof part, "%02x ", bytes[i]);
    out += part;
  }
  return out;
}

TEST(WireRecords, EveryFieldLandsAtItsOffset) {
  for (const GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> actual = c.make();
    // Fatal, because the loops below index both vectors up to c.size. It ends the whole test, so
    // later cases do not run after a wrong size.
    ASSERT_EQ(actual.size(), c.size);
    // Starting from zero means that stray bytes in gaps and unused tails count as differences.
    std::vector<uint8_t> expected(c.size, 0);
    for (const Field& f : c.fields) {
      // Guards the copy below against a table entry that reaches past its record.
      ASSERT_LE(f.offset + f.bytes.size(), c.size);
      std::copy(f.bytes.begin(), f.bytes.end(), expected.begin() + long(f.offset));
    }
    for (size_t i = 0; i < c.size; ++i) {
      if (actual[i] != expected[i]) {
        // Reports the first difference and stops, as one shifted field would otherwise give a
        // message for many bytes. The failure is not fatal, so the remaining cases are still
        // compared.
        ADD_FAILURE() << "first difference at offset " << i << ": got " << Hex(actual, i, 8) << "expected "
                      << Hex(expected, i, 8);
        break;
      }
    }
  }
}

TEST(WireRecords, SizesOfAllSelectors) {
  // 26 is not used; 30's request may be 14 bytes, this library sends 20.
  const size_t expected[kMessageSelectorCount] = {4,  4, 36, 576, 576, 4, 4,   4,  4,  4,  36, 8,  36,
                                                  8,  4, 8,  76,  8,   76, 12, 76, 8,  8,  4,  12, 4,
                                                  0,  8, 4,  204, 20,  24, 76, 8,  108, 8, 16};
  // The table is indexed by selector: entry 2 is the 36-byte host info, entry 34 the 108-byte
  // colour correction. If the selector count grows, entries not filled in are 0, so a new message
  // with a size fails until it is listed.
  for (int s = 0; s < kMessageSelectorCount; ++s) EXPECT_EQ(MessageSize(s), expected[s]) << "selector " << s;
  // Numbers just outside the range on both sides give 0, the same answer as the unused selector
  // 26.
  EXPECT_EQ(MessageSize(-1), 0u);
  EXPECT_EQ(MessageSize(kMessageSelectorCount), 0u);
}

TEST(WireRecords, RectanglesConvertBetweenWireAndProgramOrder) {
  msgWriteOutputPixels m;
  m.SetBlockRect(WireRect::From(Rect(1, 2, 3, 4)));
  // Read back through the record, so both the store and the load must agree on the order; the
  // third argument of Rect, 3, is the right edge.
  const WireRect wire = m.BlockRect();
  EXPECT_EQ(wire.left, 1);
  EXPECT_EQ(wire.right, 3);
  EXPECT_EQ(wire.top, 2);
  EXPECT_EQ(wire.bottom, 4);
  EXPECT_EQ(wire.To<Rect>(), Rect(1, 2, 3, 4));
}

TEST(WireRecords, BufferNamesOfEveryLength) {
  struct Case {
    std::string name;
    // What SetBufferName should return.
    bool stored;
    std::string readBack;
  };
  // Exactly the width of the name field.
  const std::string n32(32, 'x');
  const Case cases[] = {
      {"", true, ""},
      {"In17420", true, "In17420"},
      {std::string(31, 'y'), true, std::string(31, 'y')},
      {n32, true, n32},  // fills the field, no NUL: taken whole
      {std::string(33, 'z'), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    msgReadScaledInputPixels m;
    m.SetReopenBuffer(true);  // the byte before the name
    // A name of 33 is refused rather than cut, and the field of this fresh record stays empty.
    EXPECT_EQ(m.SetBufferName(c.name), c.stored);
    // With 32 characters there is no NUL to find, so the reader has to stop at the end of the
    // field.
    EXPECT_EQ(m.BufferName(), c.readBack);
    // The name field runs from 43 to 74, which makes 75 the record's last byte.
    EXPECT_EQ(m.Bytes()[75], 0) << "the byte after the field";
    EXPECT_TRUE(m.ReopenBuffer());
  }
}

TEST(WireRecords, TitleKeptUpTo511BytesOfHostName) {
  struct Case {
    size_t bytes;
    bool kept;
  };
  // The field holds 512 bytes and its last one must remain zero, so 511 is the longest name taken.
  // Odd counts are accepted, since the input is bytes and not units.
  for (const Case c : {Case{0, true}, Case{2, true}, Case{510, true}, Case{511, true}, Case{512, false},
                       Case{600, false}}) {
    SCOPED_TRACE(c.bytes);
    std::vector<uint8_t> name(c.bytes);
    // Gives the UTF-16 bytes of a, b, c and so on, starting over after z: letters at even
    // positions, zeros at odd ones.
    for (size_t i = 0; i < name.size(); ++i) name[i] = i % 2 ? 0 : uint8_t('a' + i / 2 % 26);
    msgImageInfo m;
    // This flag is byte 10, directly before the title, and the rectangle set next begins just past
    // it. Both are nonzero, so a title store that runs over either edge would be noticed.
    m.SetHasSelection(true);
    m.SetFilterRect({-1, -1, -1, -1});
    EXPECT_EQ(m.SetTitleBytes(name.data(), name.size()), c.kept);
    const std::vector<uint8_t> bytes = BytesOf(m);
    // Covers the whole field, so the zeros after a short name and the all-zero field after a
    // refused one are checked too.
    for (size_t i = 0; i < 512; ++i) {
      const uint8_t want = c.kept && i < name.size() ? name[i] : 0;
      ASSERT_EQ(bytes[11 + i], want) << "title byte " << i;
    }
    EXPECT_TRUE(m.HasSelection());
    EXPECT_EQ(m.FilterRect().left, -1);
    // Rounds up because an odd last byte pairs with the zero after it. 510 bytes give 255 units;
    // 511 give 256, the last made of name[510] and the field's final zero.
    EXPECT_EQ(m.Title().size(), c.kept ? (c.bytes + 1) / 2 : 0u);
  }
}

TEST(WireRecords, TitleOfUnitsNeedsRoomForItsNul) {
  // 255 units are 510 bytes, and the two-byte NUL fills the field to 512. Both bytes of this
  // character are nonzero, so a lost half would show.
  const std::u16string units255(255, u'\u4e2d');
  msgImageInfo m;
  m.SetTitle(units255);
  EXPECT_EQ(m.Title(), units255);
  // One unit more leaves no room for the NUL. The title becomes empty; the one stored before must
  // not remain.
  m.SetTitle(std::u16string(256, u'a'));
  EXPECT_EQ(m.Title(), u"");
}

TEST(WireRecords, LongTextsAreCutAtCharacterBoundaries) {
  msgGetNewLayerParametersResponse m;
  // 31 ASCII bytes then a two-byte character: the whole character goes.
  m.SetFilterTitle(std::string(31, 'a') + "\xc3\xa9");
  // The text is 33 bytes for a 32-byte field. A plain cut at 32 would keep C3 without A9, which is
  // not valid UTF-8.
  EXPECT_EQ(m.FilterTitle(), std::string(31, 'a'));
  // Single-byte characters may be cut at the limit itself, so the field is filled with no NUL and
  // the reader has to stop at its end.
  m.SetSettingsRecordTitle(std::string(32, 'b') + "c");
  EXPECT_EQ(m.SettingsRecordTitle(), std::string(32, 'b'));
  // 63 units and a surrogate pair: the pair goes; 64 units is the limit.
  std::u16string name(63, u'n');
  // This character takes two units, so the name has 65. Cutting at 64 would leave half a surrogate
  // pair.
  name += u"\U0001F3A8";
  m.SetDisplayName(name);
  EXPECT_EQ(m.DisplayName(), std::u16string(63, u'n'));
  m.SetDisplayName(std::u16string(80, u'm'));
  EXPECT_EQ(m.DisplayName(), std::u16string(64, u'm'));
  // 64 units take 128 bytes from offset 71. The two bytes behind them have to stay zero even when
  // the name fills its field.
  EXPECT_EQ(m.Bytes()[71 + 128], 0);
  EXPECT_EQ(m.Bytes()[71 + 129], 0);
}

TEST(WireRecords, NewLayerFlagsFollowTheMode) {
  struct Case {
    int mode;
    bool not2, is3, is4;
  };
  // Modes 0 and 1 give the same flags, so a reader cannot tell them apart by these. Mode 2 is the
  // one with all three off.
  for (const Case c : {Case{0, true, false, false}, Case{1, true, false, false}, Case{2, false, false, false},
                       Case{3, true, true, false}, Case{4, true, false, true}}) {
    msgGetNewLayerParametersResponse m;
    m.SetNewLayerMode(c.mode);
    EXPECT_EQ(m.ModeIsNot2(), c.not2) << c.mode;
    EXPECT_EQ(m.ModeIs3(), c.is3) << c.mode;
    EXPECT_EQ(m.ModeIs4(), c.is4) << c.mode;
  }
}

TEST(WireRecords, ReadFromAWholeSlotWithAnOlderTail) {
  WireSlot slot;
  // Stands in for what a longer, earlier message left in the slot; anything read past the new
  // record would come out as 0xEE bytes.
  std::memset(slot.bytes, 0xEE, sizeof slot.bytes);
  msgFinishedRendering sent;
  sent.SetImageId(1);
  sent.SetResult(-1);
  // Copies the 12 bytes of the record and leaves the filler behind them.
  std::memcpy(slot.bytes, sent.Bytes(), sizeof sent);
  // Points into the slot, so the bytes changed further down are seen through it as well.
  const msgBase* base = slot.Base();
  EXPECT_EQ(base->Selector(), kMsgFinishedRendering);
  const msgFinishedRendering got = base->As<msgFinishedRendering>();
  EXPECT_EQ(got.ImageId(), 1);
  EXPECT_EQ(got.Result(), -1);
  // Flags are true when nonzero, whatever the sender wrote.
  slot.bytes[0] = kMsgNewLayerFlag;
  // 0x80 instead of 1 catches a reader that compares with 1 or looks at the lowest bit.
  slot.bytes[4] = 0x80;
  EXPECT_TRUE(base->As<msgNewLayerFlag>().OnNewLayer());
  // A slot made from a short record reads as zero past it.
  const WireSlot fromPing{msgPing()};
  // The image id is at offset 4, just past the four bytes a ping fills, so it must read as 0.
  EXPECT_EQ(fromPing.Base()->As<msgImageInfo>().ImageId(), 0);
}

}  // namespace
