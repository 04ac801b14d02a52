// The parameter map's kinds and block, and the readers of the host's record.
#include <gtest/gtest.h>

#include <variant>

#include "plugin/call_flow.h"
#include "plugin/host_data.h"
#include "plugin/loopback.h"
#include "plugin/parameter_map.h"
#include "plugin/plugin_info.h"

namespace {

// Checks how parameters are kept by kind and turned into a block and back, how the host's record
// is read and written, and what the image information message carries. The reader functions take
// no record argument; they find it through `Module()`, so the fixture has to attach the fake
// record first. The image information tests run inside a loopback call instead and inspect the one
// message posted.
TEST(ParameterMapTest, IntAndLongAreDistinctKinds) {
  PluginParameterMap map;
  map.Assign(FourCC("aaaa"), int32_t(5));
  map.Assign(FourCC("bbbb"), LongValue{6});
  EXPECT_EQ(map.Int(FourCC("aaaa")), 5);
  EXPECT_EQ(map.Long(FourCC("bbbb")), 6);
  // Access is by exact kind with no conversion, even between the two integer kinds, so a reader
  // has to know which one was stored.
  EXPECT_THROW(map.Long(FourCC("aaaa")), std::bad_variant_access);
  EXPECT_THROW(map.Int(FourCC("bbbb")), std::bad_variant_access);
  EXPECT_THROW(map.Double(FourCC("aaaa")), std::bad_variant_access);
  // Assigning replaces value and kind.
  map.Assign(FourCC("aaaa"), std::string("x"));
  EXPECT_EQ(map.String(FourCC("aaaa")), "x");
  EXPECT_THROW(map.Int(FourCC("aaaa")), std::bad_variant_access);
}

TEST(ParameterMapTest, TheBlockCarriesEveryKindAndLongsComeBackAsInts) {
  PluginParameterMap map;
  map.Assign(FourCC("SEna"), std::string("abc"));
  map.Assign(FourCC("dbl "), 2.5);
  map.Assign(FourCC("int "), int32_t(-7));
  map.Assign(FourCC("long"), LongValue{9});
  map.Assign(FourCC("bool"), true);
  const std::vector<uint8_t> block = SerializeParameters(map);
  // "abc": key, length 4, type 0, the bytes and a NUL.
  const int32_t sena = FourCC("SEna");
  bool found = false;
  // The entry is searched for by key, so the test does not depend on its place in the block. An
  // entry for "abc" takes 13 bytes: key 4, length 4, type 1, three characters and the NUL, which
  // the length counts. `memcpy` is used because entries need not be aligned.
  for (size_t i = 0; i + 13 <= block.size(); ++i) {
    int32_t key = 0;
    std::memcpy(&key, &block[i], 4);
    if (key != sena) continue;
    const uint8_t expected[] = {4, 0, 0, 0, 0, 'a', 'b', 'c', 0};
    EXPECT_EQ(0, std::memcmp(&block[i + 4], expected, sizeof expected));
    found = true;
  }
  EXPECT_TRUE(found);
  bool complete = false;
  const PluginParameterMap back = DeserializeParameters(block, &complete);
  EXPECT_TRUE(complete);
  EXPECT_EQ(back.String(sena), "abc");
  EXPECT_EQ(back.Double(FourCC("dbl ")), 2.5);
  EXPECT_EQ(back.Int(FourCC("int ")), -7);
  // The block does not keep the long kind: 9 went in as a `LongValue` and is read back with `Int`.
  EXPECT_EQ(back.Int(FourCC("long")), 9);
  EXPECT_TRUE(back.Bool(FourCC("bool")));
  // An empty map gives no bytes at all, not even a header.
  EXPECT_EQ(SerializeParameters(PluginParameterMap()).size(), 0u);
}

class ReadersTest : public ::testing::Test {
 protected:
  // Module state is global, so it is reset before the fake record is attached and again in
  // `TearDown`; otherwise the pointer would outlive `host`.
  void SetUp() override {
    ResetModuleState();
    Module().record = &host.record;
  }
  void TearDown() override { ResetModuleState(); }
  FakeHost host;
};

TEST_F(ReadersTest, PixelFormatFollowsTheImageMode) {
  struct Case {
    int16_t mode;
    int model;
    int channels;  // with zero plane counts
  };
  // The channel count mostly comes from the mode alone. Only mode 7 follows the record's plane
  // count, set to 5 below because no other mode gives that number. Modes outside the known range
  // (0, 18, -1) fall back to model 0 with 3 channels.
  const Case cases[] = {{1, 4, 1},    {2, 0, 3},  {3, 0, 3},  {4, 2, 4},  {5, 0, 3},  {6, 0, 3},  {7, 0, 5},
                        {8, 500, 1},  {9, 3, 3},  {10, 4, 3}, {11, 0, 3}, {12, 3, 3}, {13, 2, 3}, {14, 0, 3},
                        {15, 500, 3}, {16, 0, 3}, {17, 4, 3}, {0, 0, 3},  {18, 0, 3}, {-1, 0, 3}};
  host.record.planes = 5;
  host.record.inLayerPlanes = host.record.inNonLayerPlanes = host.record.inTransparencyMask = 0;
  host.record.outTransparencyMask = 0;
  for (const Case& c : cases) {
    host.record.imageMode = c.mode;
    const PixelFormat f = HostPixelFormat();
    EXPECT_EQ(f.colorModel, c.model) << c.mode;
    EXPECT_EQ(f.colorChannels, c.channels) << c.mode;
    EXPECT_FALSE(f.hasAlpha);
  }
}

TEST_F(ReadersTest, PlaneCountsAndSampleSize) {
  host.SetDocument(4, 4, 8, true);
  EXPECT_EQ(InputPlaneCount(), 4);
  EXPECT_EQ(OutputPlaneCount(), 4);
  EXPECT_TRUE(HostPixelFormat().hasAlpha);
  EXPECT_EQ(HostPixelFormat().totalChannels, 4);
  // With all the layer counts at zero the reader falls back to the plain plane count.
  host.record.inLayerPlanes = host.record.inTransparencyMask = host.record.inNonLayerPlanes = 0;
  host.record.planes = 3;
  EXPECT_EQ(InputPlaneCount(), 3);
  // Only depth 16 means two bytes; anything else tested, 0 included, counts as one.
  const std::pair<int16_t, int> depths[] = {{16, 2}, {8, 1}, {0, 1}};
  for (const auto& [depth, bytes] : depths) {
    host.record.depth = depth;
    EXPECT_EQ(HostBytesPerChannel(), bytes) << depth;
  }
}

TEST_F(ReadersTest, RectanglesGoThroughTheLargeDocumentBlockWhenItIsOn) {
  // `HostRect` is ordered top, left, bottom, right, while `Rect` takes left, top, right, bottom.
  // So 70000 is the top here and 40000 the right edge, both too large for a signed 16-bit field.
  const HostRect wide{70000, -5, 70010, 40000};
  // Switched off: the 16-bit fields, truncated.
  host.big.using32BitCoordinates = 0;
  WriteHostInRect(wide);
  // Truncation keeps the low 16 bits: 70000 becomes 4464, and 40000 reads back as -25536.
  EXPECT_EQ(host.record.inRect.top, int16_t(uint16_t(70000 & 0xFFFF)));
  EXPECT_EQ(host.record.inRect.right, int16_t(uint16_t(40000)));
  EXPECT_EQ(ReadHostInRect().right, int32_t(int16_t(uint16_t(40000))));
  // Switched on: the 32-bit twins, whole.
  EnableBigDocumentCoordinates();
  WriteHostInRect(wide);
  WriteHostOutRect(wide);
  WriteHostMaskRect(wide);
  EXPECT_EQ(ReadHostInRect(), wide);
  EXPECT_EQ(ReadHostOutRect(), wide);
  EXPECT_EQ(host.big.maskRect32.top, 70000);
  host.big.filterRect32 = {1, 2, 300000, 400000};
  // The same order change on the way out: top 1, left 2, bottom 300000, right 400000 become
  // `Rect(2, 1, 400000, 300000)`.
  EXPECT_EQ(HostFilterRect(), Rect(2, 1, 400000, 300000));
  // No block at all: the 16-bit fields.
  host.record.bigDocumentData = nullptr;
  host.record.imageSize = {6, 8};
  EXPECT_EQ(ImageRect(), Rect(0, 0, 8, 6));
}

TEST_F(ReadersTest, ClearedRequestsAskForNothing) {
  EnableBigDocumentCoordinates();
  host.big.filterRect32 = {3, 4, 10, 12};
  // Odd rates, so that the return to 0x10000, a rate of 1, is visible.
  host.record.inputRate = host.record.maskRate = 5;
  ClearHostRequests();
  EXPECT_TRUE(HostInputRect().IsEmpty());
  EXPECT_TRUE(HostOutputRect().IsEmpty());
  // The mask request is emptied at the filter rectangle's top left corner (3, 4), not at the
  // origin.
  EXPECT_EQ(host.big.maskRect32.top, 3);
  EXPECT_EQ(host.big.maskRect32.left, 4);
  EXPECT_EQ(host.big.maskRect32.bottom, 3);
  EXPECT_EQ(host.record.inputRate, 0x10000);
  EXPECT_EQ(host.record.maskRate, 0x10000);
  RequestContinueCall();
  // Asks for a single pixel of plane 0: the smallest request that is not empty.
  EXPECT_EQ(HostInputRect(), Rect(0, 0, 1, 1));
  EXPECT_EQ(host.record.inHiPlane, 0);
}

TEST_F(ReadersTest, MaskPlaneStatusesFollowTheLinkCodes) {
  host.mask.assign(size_t(host.document.width * host.document.height), 200);
  // A cancel, -128, becomes 1, and two different host codes share -108. Every other nonzero answer
  // in the table becomes -1, including the positive 7.
  const std::pair<int16_t, int32_t> cases[] = {{0, 0}, {-128, 1}, {-108, -108}, {-12100, -108}, {-1, -1}, {7, -1}};
  for (const auto& [answer, status] : cases) {
    host.advanceAnswer = answer;
    const MaskPlane plane = ReadMaskPlane(Rect(1, 1, 4, 3));
    EXPECT_EQ(plane.status, status) << answer;
    if (status == 0) {
      EXPECT_EQ(plane.buffer.rect, Rect(1, 1, 4, 3));
      EXPECT_EQ(plane.buffer.ByteAddress(3, 2)[0], 200);
    }
    // The input request has to be empty again after failures too, not only after a successful
    // read.
    EXPECT_TRUE(HostInputRect().IsEmpty());
  }
}

TEST_F(ReadersTest, CasesColoursAndProperties) {
  // Cases 2, 5 and 7 have a selection, 4 and 6 are layers without one, and 1 and 3 are neither. No
  // case is both.
  const std::pair<int16_t, std::pair<bool, bool>> cases[] = {
      {1, {false, false}}, {2, {true, false}}, {3, {false, false}}, {4, {false, true}},
      {5, {true, false}},  {6, {false, true}}, {7, {true, false}}};
  for (const auto& [filterCase, expect] : cases) {
    host.record.filterCase = filterCase;
    EXPECT_EQ(HasSelectionCase(), expect.first) << filterCase;
    EXPECT_EQ(IsLayerWithoutSelectionCase(), expect.second) << filterCase;
  }
  host.record.foreColor[0] = 0xFFFF;
  // The high byte is taken without rounding: 0x80FF gives 0x80, and 0x00FF gives 0.
  host.record.foreColor[1] = 0x80FF;
  host.record.foreColor[2] = 0x00FF;
  EXPECT_EQ(ForegroundColor8().r, 0xFF);
  EXPECT_EQ(ForegroundColor8().g, 0x80);
  EXPECT_EQ(ForegroundColor8().b, 0x00);
  EXPECT_FALSE(HostIsPlayingAction());
  host.properties[FourCC("plip")] = 1;
  EXPECT_TRUE(HostIsPlayingAction());
  // Without the property suite the question is answered with no instead of going through a null
  // pointer.
  host.record.propertyProcs = nullptr;
  EXPECT_FALSE(HostIsPlayingAction());
}

TEST_F(ReadersTest, RequiredCallbacks) {
  EXPECT_TRUE(HasRequiredHostCallbacks());
  host.record.colorServices = nullptr;
  EXPECT_FALSE(HasRequiredHostCallbacks());
}

// The image information as the engine gets it: sizes, titles, order.
class ImageInfoTest : public ::testing::Test {
 protected:
  // A missing message is recorded as a failure and an empty one returned, so the caller's checks
  // still run.
  msgImageInfo Sent(const PluginParameterMap& map) {
    link.Run([&] { SendImageInformation(link.Call(), map, kMsgImageInfoNewEngine); });
    std::vector<WireSlot> posted = link.Posted();
    EXPECT_EQ(posted.size(), 1u);
    return posted.empty() ? msgImageInfo() : posted[0].Base()->As<msgImageInfo>();
  }
  FakeHost host;
  LoopbackCall link{host};
};

TEST_F(ImageInfoTest, ScriptedSizesReplaceBothRectanglesOnlyWhenBothAreThere) {
  host.SetDocument(8, 6, 8, false);
  // Sizes are vertical first, so {20, 30} is the rectangle 30 wide and 20 high expected below.
  host.record.wholeSize = {20, 30};
  host.big.wholeSize32 = {20, 30};
  PluginParameterMap map;
  // Only one of the two sizes is there at first, so both rectangles must still be the host's.
  map.Assign(FourCC("SSow"), LongValue{4000});
  msgImageInfo info = Sent(map);
  EXPECT_EQ(info.FilterRect(), WireRect::From(Rect(0, 0, 8, 6)));
  EXPECT_EQ(info.ImageBounds(), WireRect::From(Rect(0, 0, 30, 20)));
  map.Assign(FourCC("SSoh"), LongValue{3000});
  info = Sent(map);
  EXPECT_EQ(info.FilterRect(), WireRect::From(Rect(0, 0, 4000, 3000)));
  EXPECT_EQ(info.ImageBounds(), WireRect::From(Rect(0, 0, 4000, 3000)));
  // Of the wrong kind (an int from stored parameters): ignored, the host's sizes.
  map.Assign(FourCC("SSoh"), int32_t(3000));
  info = Sent(map);
  EXPECT_EQ(info.FilterRect(), WireRect::From(Rect(0, 0, 8, 6)));
}

TEST_F(ImageInfoTest, FieldsTitleAndThirdRectangle) {
  host.SetDocument(8, 6, 16, false);
  host.record.filterCase = kDauberyCaseFlatImageWithSelection;
  host.big.filterRect32 = {1, 2, 5, 7};
  host.record.filterRect = {1, 2, 5, 7};
  struct Case {
    size_t titleBytes;
    bool titleKept;
  };
  // 510 bytes, 255 UTF-16 units, is the longest title that gets through. From 511 on the title is
  // dropped as a whole, not cut short.
  for (const Case c : {Case{10, true}, Case{510, true}, Case{511, false}, Case{512, false}, Case{1024, false}}) {
    host.hasTitle = true;
    host.title.assign(c.titleBytes, 0);
    // Writes 'a' into the low byte of each unit and leaves the high byte 0, so the unit count is
    // half the byte count.
    for (size_t i = 0; i + 1 < c.titleBytes; i += 2) host.title[i] = 'a';
    const msgImageInfo info = Sent(PluginParameterMap());
    EXPECT_EQ(info.Title().empty(), !c.titleKept) << c.titleBytes;
    if (c.titleKept) {
      EXPECT_EQ(info.Title().size(), c.titleBytes / 2) << c.titleBytes;
    }
    EXPECT_EQ(info.BytesPerChannel(), 2);
    EXPECT_FALSE(info.HasMask());
    // The selection flag comes from the filter case and needs no mask image. Without one the third
    // rectangle is the filter rectangle: {1, 2, 5, 7}, top first, becomes `Rect(2, 1, 7, 5)`.
    EXPECT_TRUE(info.HasSelection());
    EXPECT_EQ(info.ImageId(), 1);
    EXPECT_EQ(info.MaskBounds(), WireRect::From(Rect(2, 1, 7, 5)));
    EXPECT_EQ(info.ColorModel(), 0);
    EXPECT_EQ(info.ColorChannels(), 3);
    EXPECT_FALSE(info.HasAlpha());
    // Every title handle goes back to the host.
    EXPECT_TRUE(host.handles.empty());
  }
  // With a mask image: byte 9 and the mask's own rectangle.
  link.Call().maskImage = std::make_unique<KWImageBuffer>(Rect(3, 2, 6, 4), 1, 1);
  const msgImageInfo info = Sent(PluginParameterMap());
  EXPECT_TRUE(info.HasMask());
  EXPECT_EQ(info.MaskBounds(), WireRect::From(Rect(3, 2, 6, 4)));
  // Wire order: left, right, top, bottom.
  const uint8_t* b = info.Bytes();
  int32_t at556[4];
  std::memcpy(at556, b + 556, 16);
  EXPECT_EQ(at556[0], 3);
  EXPECT_EQ(at556[1], 6);
  EXPECT_EQ(at556[2], 2);
  EXPECT_EQ(at556[3], 4);
}

}  // namespace
