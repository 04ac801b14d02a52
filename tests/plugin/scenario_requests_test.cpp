// What the plug-in sends the engine and what it makes of the replies, as
// the fake engine records them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ipc/wire/messages.h"
#include "scenario_support.h"

namespace {

using namespace scenario;

// A short call: the window is shown and cancelled at once.
const std::string kCancelled = "expect 2\nexpect 3\nexpect 7\npost cancel\nexpect 25\nexpect 25\n";

// Runs the filter against a scripted fake engine and checks the exact bytes the plug-in sends and
// what the host holds after the replies. A test builds a FilterCallBench for a document and the
// endpoint it is parameterised with, prepares the host, gives the bench its script, and then calls
// RunFilter. Host settings and script must be in place before that call, because the record and
// the host state are read after it. The scripts name messages by number and fields by byte offset,
// so a change to the wire layout has to be followed in them.
struct HostInfoCase {
  const char* name;
  std::function<void(TestHost&)> setUp;
  std::vector<uint8_t> flags;  // bytes 4 to 17
  WireColor background;
  WireColor foreground;
};

class PluginRequests : public OnEachEndpoint {};

// Compares the complete message as hex text, so a difference in a byte that no setter here touches
// also fails, and the failure shows where it is.
TEST_P(PluginRequests, HostInformationByteForByte) {
  const HostInfoCase cases[] = {
      {"a plain host", [](TestHost&) {}, {0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}, {255, 255, 255, 255},
       {0, 0, 0, 255}},
      {"new layer offered", [](TestHost& h) { OfferNewLayer(h); }, {0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 1},
       {255, 255, 255, 255}, {0, 0, 0, 255}},
      {"an action playing in a smart layer",
       [](TestHost& h) {
         // The layer is offered here too, yet flag 4 is expected to be 0, unlike in the case
         // before: playing inside a smart layer withdraws the offer. Flags 11 and 12 turn to 1
         // instead.
         OfferNewLayer(h);
         h.SetPlayingAction(true);
         h.SetSmartLayer(true);
       },
       {0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 1}, {255, 255, 255, 255}, {0, 0, 0, 255}},
      {"the host's colours, high bytes",
       [](TestHost& h) {
         // The low bytes are chosen to show that they are dropped: 0x80ff must arrive as 0x80,
         // where rounding up would give 0x81.
         const uint16_t fore[3] = {0x1234, 0x80ff, 0xff00};
         for (int i = 0; i < 3; ++i) {
           h.Record().foreColor[i] = fore[i];
           // Gives 0x0100, 0x0200 and 0x0300, whose high bytes are the 1, 2 and 3 expected as
           // background.
           h.Record().backColor[i] = uint16_t(0x0100 * (i + 1));
         }
       },
       {0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1}, {1, 2, 3, 255}, {0x12, 0x80, 0xff, 255}},
  };
  for (const HostInfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench for each case keeps the host settings of one case out of the next.
    FilterCallBench bench(Document(), GetParam());
    c.setUp(bench.Host());
    bench.Script(kCancelled);
    bench.Host().RunFilter();
    EXPECT_EQ(bench.Failures(0), "");
    const auto record = bench.Record(0);
    const fake_engine::Event* info = bench.Message(record, kMsgHostInfo);
    // The message is dereferenced below, so a missing one has to end the test here; the cases
    // after it are then not run.
    ASSERT_TRUE(info);
    msgHostInfo expected;
    // The loop indexes the case's list up to kFlagCount, so a new flag in the message needs a new
    // entry in each case.
    for (int i = 0; i < msgHostInfo::kFlagCount; ++i) expected.SetHostFlag(i, c.flags[size_t(i)]);
    expected.SetBackground(c.background);
    expected.SetForeground(c.foreground);
    EXPECT_EQ(fake_engine::ToHex(info->bytes), fake_engine::ToHex(expected.Bytes(), msgHostInfo::kSize));
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

struct ImageInfoCase {
  const char* name;
  // Counted in bytes, not characters: at two bytes a unit, 510 bytes are 255 units.
  size_t titleBytes;
  bool titleSent;
  std::vector<DescriptorValue> descriptor;  // a silent playback when not empty
  WireRect image;
  WireRect whole;
};

TEST_P(PluginRequests, ImageInformation) {
  // A WireRect lists left, right, top, bottom, while Rect takes left, top, right, bottom. The 6 x
  // 4 document is therefore 0, 6, 0, 4 here.
  const WireRect whole6x4{0, 6, 0, 4};
  const ImageInfoCase cases[] = {
      {"a title of 510 bytes is sent", 510, true, {}, whole6x4, whole6x4},
      {"a title of an odd size is not", 511, false, {}, whole6x4, whole6x4},
      {"a title of 512 bytes is not", 512, false, {}, whole6x4, whole6x4},
      {"SSow alone keeps the host's size", 8, true, {DescriptorValue::Long(HostCode("SSow"), 4000)}, whole6x4,
       whole6x4},
      {"SSow with SSoh replace both rectangles", 8, true,
       {DescriptorValue::Long(HostCode("SSow"), 4000), DescriptorValue::Long(HostCode("SSoh"), 3000)},
       WireRect{0, 4000, 0, 3000}, WireRect{0, 4000, 0, 3000}},
  };
  for (const ImageInfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestDocument document = Document();
    document.filterRect = Rect(1, 1, 5, 3);
    FilterCallBench bench(document, GetParam());
    std::vector<uint8_t> title(c.titleBytes);
    // Letters in the even bytes and zeros in the odd ones, starting again at 'a' after 26 letters
    // (i = 52). With 511 bytes the last letter is left without its second byte.
    for (size_t i = 0; i < title.size(); ++i) title[i] = uint8_t(i % 2 == 0 ? 'a' + i / 2 % 26 : 0);
    bench.Host().SetTitleBytes(title);
    if (c.descriptor.empty()) {
      bench.Script(kCancelled);
    } else {
      // With a descriptor the call plays back without the window: the script expects message 10
      // where kCancelled expects 7, and goes on to a finished render.
      bench.Host().SetDescriptor(0, c.descriptor);
      bench.Script(
          "expect 2\nexpect 3\nexpect 10\nexpect 14\nexpect 12\nexpect 23\npost finished result=0\nexpect 14\nexpect "
          "12\nexpect 25\n");
    }
    bench.Host().RunFilter();
    EXPECT_EQ(bench.Failures(0), "");
    const auto record = bench.Record(0);
    const fake_engine::Event* event = bench.Message(record, kMsgImageInfoNewEngine);
    ASSERT_TRUE(event);
    // The copy below takes kSize bytes from the event, so the size must be checked first.
    ASSERT_EQ(event->bytes.size(), msgImageInfo::kSize);
    msgImageInfo info;
    std::memcpy(info.Bytes(), event->bytes.data(), msgImageInfo::kSize);
    EXPECT_EQ(info.ImageId(), 1);
    EXPECT_EQ(info.BytesPerChannel(), 1);
    // No selection, but a filter rectangle smaller than the image: a
    // constant mask over that rectangle.
    EXPECT_TRUE(info.HasMask());
    EXPECT_FALSE(info.HasSelection());
    std::vector<uint8_t> sentTitle(info.Bytes() + 11, info.Bytes() + 11 + msgImageInfo::kTitleBytes);
    std::vector<uint8_t> expectedTitle(msgImageInfo::kTitleBytes, 0);
    // A title that is not sent leaves the field all zeros; one that is sent is followed by zeros
    // up to the field's full length.
    if (c.titleSent) std::copy(title.begin(), title.end(), expectedTitle.begin());
    EXPECT_EQ(sentTitle, expectedTitle);
    // FilterRect carries the full image, not the host's smaller filter rectangle. With both size
    // keys it becomes 4000 by 3000, while the mask rectangle checked below stays at 1, 5, 1, 3,
    // unscaled.
    EXPECT_EQ(info.FilterRect(), c.image);
    EXPECT_EQ(info.ImageBounds(), c.whole);
    // No mask: the third rectangle is the host's filter rectangle, wire order.
    EXPECT_EQ(info.MaskBounds(), (WireRect{1, 5, 1, 3}));
    EXPECT_EQ(info.ColorModel(), 0);
    EXPECT_EQ(info.ColorChannels(), 3);
    EXPECT_FALSE(info.HasAlpha());
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

TEST_P(PluginRequests, ParameterBuffersAndTheirReplies) {
  // The block goes through "SetParams<pid>0", which is gone afterwards.
  FilterCallBench bench(Document(), GetParam());
  // The keys are given with SEna first, but the block is expected with Intn first, in ascending
  // key order.
  bench.Host().SetDescriptor(0, {DescriptorValue::Text(HostCode("SEna"), "abc"),
                                 DescriptorValue::Long(HostCode("Intn"), 5)});
  const std::vector<uint8_t> block = EngineBlock(0);
  // The test and the plug-in share one process, so getpid() here yields the number in the names
  // the plug-in makes up.
  bench.Script(ParamsStep(block) + "expect 2\nexpect 3\nexpect 10 name@4=SetParams" + std::to_string(getpid()) +
               "0\nexpect 14\nexpect 12 name@4=GetParams" + std::to_string(getpid()) +
               "0\nexpect 23\npost finished result=0\nexpect 14\nexpect 12\nreply 13 i32@4=5\nexpect 25\n");
  const TestHost::Run run = bench.Host().RunFilter();
  EXPECT_EQ(run.start, 0);
  EXPECT_EQ(bench.Failures(0), "");
  const auto record = bench.Record(0);
  // Points into record, which must therefore outlive it. If several blocks came, the loop keeps
  // the last.
  const fake_engine::Event* sent = nullptr;
  for (const fake_engine::Event& e : record)
    if (e.kind == "params") sent = &e;
  ASSERT_TRUE(sent);
  // A long from the descriptor travels as an int; the string with its NUL.
  ParameterBlockWriter w;
  w.AddInt(HostCode("Intn"), 5);
  w.AddString(HostCode("SEna"), "abc");
  EXPECT_EQ(sent->bytes, w.Bytes());
  // The finish's block came with a nonzero status: nothing is stored.
  EXPECT_FALSE(bench.Host().HasStoredParameters());
  EXPECT_EQ(bench.Leftovers(), "");
}

TEST_P(PluginRequests, ParametersTheEngineRefusesFailTheStart) {
  // The call ends without telling the engine to exit: only the test
  // endpoint ends such an engine.
  if (GetParam() == BenchEndpoint::kPlugin) GTEST_SKIP() << "the engine is left to end itself";
  FilterCallBench bench(Document(), GetParam());
  bench.Host().SetDescriptor(0, {DescriptorValue::Text(HostCode("SEna"), "No such preset")});
  // Status 3 in reply 11 is the refusal. The start fails with -1, and the received list must end
  // at message 10, with no request for the parameters after it.
  bench.Script("expect 2\nexpect 3\nexpect 10\nreply 11 i32@4=3\n");
  const TestHost::Run run = bench.Host().RunFilter();
  EXPECT_EQ(run.start, -1);
  EXPECT_EQ(bench.Received(0), (std::vector<int32_t>{2, 3, 10}));
  EXPECT_EQ(bench.Leftovers(), "");
}

TEST_P(PluginRequests, TheNewLayerReplyIsTakenAsItCame) {
  FilterCallBench bench(Document(), GetParam());
  OfferNewLayer(bench.Host());
  bench.Host().SetDescriptor(1, {}, false);
  // Exactly 32 characters, filling bytes 4 to 35 with no NUL before the second name at 36. A
  // reader that relied on a terminator would run on into "second".
  const std::string first32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  // The name block: 64 units of text filling its 130 bytes but the last
  // two, which the plug-in must not take as text.
  std::string nameFields;
  std::u16string units;
  // Unit 64, the 'Z', lands at offset 71 + 128 = 199, the last two of the 130 bytes. It is sent
  // but left out of units, so the test fails if it turns up in the name.
  for (int i = 0; i < 65; ++i) {
    const char16_t u = i == 64 ? u'Z' : char16_t('a' + i % 26);
    if (i < 64) units.push_back(u);
    nameFields += " i16@" + std::to_string(71 + 2 * i) + "=" + std::to_string(int(u));
  }
  // With NLnl at 1 the script goes on to expect message 28, and the reply 29 brings the layer's
  // names and switches. Byte 69 is not set there, which is why NLdu is expected to be false
  // between two true ones.
  const std::vector<uint8_t> block = EngineBlock(1);
  bench.Script(ParamsStep(block) + "expect 2\nexpect 3\nexpect 7\npost ok\nexpect 8\n" + FetchSteps(block) +
               FetchSteps(block) + "expect 28\nreply 29 name@4=" + first32 + " name@36=second u8@68=1 u8@70=1" +
               nameFields + "\nexpect 27\n");
  bench.Host().RunFilter();
  EXPECT_EQ(bench.Failures(0), "");
  std::vector<DescriptorValue> step;
  ASSERT_TRUE(bench.Host().RecordedStep(step));
  // Find returns null for an absent key, so each lookup is asserted before it is dereferenced.
  ASSERT_TRUE(Find(step, "NLfn"));
  EXPECT_EQ(Find(step, "NLfn")->text, first32);
  ASSERT_TRUE(Find(step, "NLfi"));
  EXPECT_EQ(Find(step, "NLfi")->text, "second");
  ASSERT_TRUE(Find(step, "NLab") && Find(step, "NLdu") && Find(step, "NLde"));
  EXPECT_TRUE(Find(step, "NLab")->boolean);
  EXPECT_FALSE(Find(step, "NLdu")->boolean);
  EXPECT_TRUE(Find(step, "NLde")->boolean);
  ASSERT_TRUE(Find(step, "NLln"));
  EXPECT_TRUE(Find(step, "NLln")->zstring);
  std::string utf8;
  // Narrowing loses nothing, since the units are the letters a to z.
  for (char16_t u : units) utf8.push_back(char(u));
  EXPECT_EQ(Find(step, "NLln")->text, utf8);
}

}  // namespace

namespace {

struct DescriptorCase {
  const char* name;
  std::vector<DescriptorValue> keys;
  std::vector<uint8_t> sent;  // the block of msgSetParameters
};

TEST_P(PluginRequests, TheDescriptorReplacesTheStoredParameters) {
  // Built in ascending key order, as the block is compared byte for byte. The enumeration under
  // Mode has no entry because it is expected to be left out.
  ParameterBlockWriter four;
  four.AddInt(HostCode("Intn"), 3);
  four.AddBool(HostCode("KWsf"), false);
  four.AddString(HostCode("SEna"), "Oil");
  four.AddDouble(HostCode("Sspe"), 0.5);
  ParameterBlockWriter twice;
  twice.AddInt(HostCode("Intn"), 5);
  const DescriptorCase cases[] = {
      {"four typed keys and an enumeration give four entries",
       {DescriptorValue::Text(HostCode("SEna"), "Oil"), DescriptorValue::Long(HostCode("Intn"), 3),
        DescriptorValue::Double(HostCode("Sspe"), 0.5), DescriptorValue::Bool(HostCode("KWsf"), false),
        DescriptorValue::Other(HostCode("Mode"), HostCode("enum"), 2)},
       four.Bytes()},
      {"a key met twice keeps its last value",
       {DescriptorValue::Long(HostCode("Intn"), 1), DescriptorValue::Long(HostCode("Intn"), 5)}, twice.Bytes()},
  };
  ParameterBlockWriter stored;
  // A key found in neither expected block: if stored parameters were merged with the descriptor's
  // instead of being replaced, Old1 would show up in the comparison.
  stored.AddInt(HostCode("Old1"), 9);
  for (const DescriptorCase& c : cases) {
    SCOPED_TRACE(c.name);
    FilterCallBench bench(Document(), GetParam());
    bench.Host().SetStoredParameters(stored.Bytes());
    bench.Host().SetDescriptor(0, c.keys);
    bench.Script("expect 2\nexpect 3\nexpect 10\nexpect 14\nexpect 12\nexpect 23\npost finished result=0\n"
                 "expect 14\nexpect 12\nexpect 25\n");
    EXPECT_EQ(bench.Host().RunFilter().start, 0);
    EXPECT_EQ(bench.Failures(0), "");
    // Stays empty when no block was sent, which then fails against the expected bytes.
    std::vector<uint8_t> sent;
    for (const fake_engine::Event& e : bench.Record(0))
      if (e.kind == "params") sent = e.bytes;
    EXPECT_EQ(fake_engine::ToHex(sent), fake_engine::ToHex(c.sent));
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

}  // namespace

namespace {

using namespace scenario;

// The host's colour services are probed over the nine pairs once while the
// library stays loaded, however many entries a call makes.
TEST_P(PluginRequests, ColourServicesAreProbedOncePerLoad) {
  FilterCallBench bench(TestDocument(6, 4, 1, false, false), GetParam());
  bench.Script("expect 2\nexpect 3\nexpect 7\npost cancel\nexpect 25\nexpect 25\n");
  bench.Host().RunFilter();
  bench.Host().RunFilter();
  int probes = 0;
  // Compares the full line, so calls with another argument are not counted. Probing on each run
  // would give 18 instead of 9.
  for (const std::string& line : bench.Host().Calls()) probes += line == "colorServices 1" ? 1 : 0;
  EXPECT_EQ(probes, 9);
}

// Runs each test above once for each endpoint; without it the TEST_P bodies would not run at all.
INSTANTIATE_TEST_SUITE_P(Endpoints, PluginRequests, kEndpoints, EndpointName);

}  // namespace
