// Stored parameters, the scripting descriptor read at start, and the step
// recorded at finish.
#include <gtest/gtest.h>

#include <random>

#include "plugin/loopback.h"
#include "plugin/plugin_info.h"
#include "plugin/scripting.h"

namespace {

// Runs the plug-in's parameter handling against a fake host, from the stored block and descriptor
// read at the start to the step recorded at the finish. `Read` loads the stored block first and
// the descriptor second within one host call, because the descriptor decides whether the stored
// values survive. Recording goes the other way, from map to descriptor, and may first ask the
// engine for new layer data. The host's counts of live strings and descriptors show whether
// everything taken was given back.
FakeDescValue Long(int32_t v) { return {FourCC("long"), v}; }
FakeDescValue Doub(double v) { return {FourCC("doub"), v}; }
FakeDescValue Bool(bool v) { return {FourCC("bool"), v}; }
FakeDescValue Text(const std::u16string& v) { return {FourCC("TEXT"), v}; }
FakeDescValue Enum() { return {FourCC("enum"), int32_t(3)}; }

class ScriptingTest : public ::testing::Test {
 protected:
  // The stored block the host keeps from an earlier run.
  void StoreBlock(const PluginParameterMap& map) { host.record.parameters = host.NewHandle(SerializeParameters(map)); }
  // The map comes in by value, so a test can start with entries of its own and compare the result
  // with what it passed.
  PluginParameterMap Read(PluginParameterMap map = PluginParameterMap()) {
    link.Run([&] {
      LoadStoredParameters(map);
      ReadDescriptorParameters(map);
    });
    return map;
  }
  FakeHost host;
  LoopbackCall link{host};
};

TEST_F(ScriptingTest, ShouldShowDialogFollowsThePlayMode) {
  // Mode -1 stands for a host without descriptor parameters, where the dialog is shown as it is
  // for mode 1. Modes 0 and 2 keep it hidden.
  const std::pair<int, bool> cases[] = {{-1, true}, {1, true}, {0, false}, {2, false}};
  for (const auto& [mode, show] : cases) {
    if (mode < 0)
      host.record.descriptorParameters = nullptr;
    else
      host.SetDescriptor(FakeDescriptor(), int16_t(mode));
    bool answer = false;
    link.Run([&] { answer = ShouldShowDialog(); });
    EXPECT_EQ(answer, show) << mode;
  }
}

TEST_F(ScriptingTest, ProgressRangeNeedsBothKeys) {
  FakeDescriptor only;
  // A start without an end is ignored, leaving the full range 0 to 1. The range goes to the module
  // state, not to the map.
  only.entries = {{FourCC("Ssps"), Doub(0.25)}};
  host.SetDescriptor(only, 0);
  Read();
  EXPECT_EQ(Module().progressStart, 0.0);
  EXPECT_EQ(Module().progressEnd, 1.0);
  FakeDescriptor both;
  both.entries = {{FourCC("Ssps"), Doub(0.25)}, {FourCC("Sspe"), Doub(0.75)}};
  host.SetDescriptor(both, 0);
  Read();
  EXPECT_EQ(Module().progressStart, 0.25);
  EXPECT_EQ(Module().progressEnd, 0.75);
}

TEST_F(ScriptingTest, TypedKeysReplaceTheStoredParameters) {
  PluginParameterMap stored;
  stored.Assign(FourCC("keep"), int32_t(1));
  StoreBlock(stored);
  FakeDescriptor d;
  // Seven entries leave four keys: "Intn" appears twice, the enum has no kind in the map, and
  // "NLfn" is not kept as a parameter. The stored "keep" goes as well, since the descriptor's
  // values replace the stored map and are not merged into it.
  d.entries = {{FourCC("SEna"), Text(u"Wet \u00e9")}, {FourCC("Intn"), Long(5)},    {FourCC("Intn"), Long(8)},
               {FourCC("opac"), Doub(0.5)},           {FourCC("SEmo"), Bool(true)}, {FourCC("mode"), Enum()},
               {FourCC("NLfn"), Text(u"gone")}};
  host.SetDescriptor(d, 0);
  const PluginParameterMap map = Read();
  EXPECT_EQ(map.Size(), 4u);
  EXPECT_EQ(map.Count(FourCC("keep")), 0u);
  // The descriptor's UTF-16 is kept as UTF-8, so the single unit 00e9 becomes the two bytes c3 a9.
  EXPECT_EQ(map.String(FourCC("SEna")), "Wet \xc3\xa9");
  EXPECT_EQ(map.Long(FourCC("Intn")), 8);  // met twice: the last value
  EXPECT_EQ(map.Double(FourCC("opac")), 0.5);
  EXPECT_TRUE(map.Bool(FourCC("SEmo")));
  EXPECT_TRUE(Module().scriptParametersRead);
  EXPECT_EQ(host.liveZStrings, 0);
  EXPECT_EQ(host.liveDescriptors, 0);
}

TEST_F(ScriptingTest, WithoutTheZStringSuiteTextsAreSkipped) {
  // Texts cannot be read without this suite. They are left out one by one, and the number beside
  // them still arrives.
  host.refused.insert(DAUBERY_SUITE_ZSTRING);
  FakeDescriptor d;
  d.entries = {{FourCC("SEna"), Text(u"x")}, {FourCC("opac"), Doub(0.5)}};
  host.SetDescriptor(d, 0);
  const PluginParameterMap map = Read();
  EXPECT_EQ(map.Size(), 1u);
  EXPECT_EQ(map.Count(FourCC("opac")), 1u);
}

TEST_F(ScriptingTest, AutomationNeedsTheHostsConfirmation) {
  PluginParameterMap stored;
  stored.Assign(FourCC("keep"), int32_t(1));
  StoreBlock(stored);
  struct Case {
    const char* what;
    bool actionSuite;
    int32_t error, typeId;
    bool automation;
  };
  // Only a type id of 0 together with no error means it is not automation. Either a nonzero id or
  // an error is enough, but without the suite the question cannot be asked and the answer is no.
  const Case cases[] = {{"type id 0, no error", true, 0, 0, false},
                        {"a type id", true, 0, 77, true},
                        {"an error", true, -1, 0, true},
                        {"no action-control suite", false, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refused suites and call flags would carry over from the previous case, so they are put back
    // first.
    host.refused.clear();
    if (!c.actionSuite) host.refused.insert(DAUBERY_SUITE_ACTION_CONTROL);
    host.typeIds[kAutomationRunId] = {c.error, c.typeId};
    link.Call().fromAutomation = false;
    link.Call().keepEngineImage = false;
    FakeDescriptor d;
    d.entries = {{FourCC("NLap"), Bool(true)}, {FourCC("NLsl"), Bool(true)}, {FourCC("opac"), Doub(0.5)}};
    host.SetDescriptor(d, 0);
    const PluginParameterMap map = Read();
    // Either way the stored parameters stay and no other key is read.
    EXPECT_EQ(map.Count(FourCC("keep")), 1u);
    EXPECT_EQ(map.Count(FourCC("opac")), 0u);
    EXPECT_TRUE(link.Call().automationNewLayerFlag);
    EXPECT_EQ(link.Call().fromAutomation, c.automation);
    EXPECT_EQ(Module().automation, c.automation);
    EXPECT_EQ(link.Call().keepEngineImage, c.automation);
    EXPECT_EQ(host.liveDescriptors, 0);
  }
}

TEST_F(ScriptingTest, SuppressFinalRendering) {
  FakeDescriptor d;
  d.entries = {{FourCC("KWsf"), Bool(true)}};
  host.SetDescriptor(d, 0);
  Read();
  EXPECT_TRUE(link.Call().suppressFinalRendering);
}

TEST_F(ScriptingTest, StoredParametersOfRandomBytesAreIgnored) {
  // The fixed seed makes every run use the same blocks, so a failing round can be repeated.
  std::mt19937 random(35);
  for (int round = 0; round < 50; ++round) {
    std::vector<uint8_t> bytes(size_t(1 + random() % 200));
    for (uint8_t& b : bytes) b = uint8_t(random());
    // A negative length early in the block makes it unreadable for sure.
    if (bytes.size() >= 8) {
      const int32_t bad = -5;
      std::memcpy(&bytes[4], &bad, 4);
    }
    host.record.parameters = host.NewHandle(bytes);
    PluginParameterMap before;
    before.Assign(FourCC("pre "), 1.0);
    // The map must come back exactly as it went in: no entry read before the damage may be left in
    // it.
    EXPECT_EQ(Read(before), before);
  }
}

TEST_F(ScriptingTest, AHugeDescriptorWithUnknownTypesIsRead) {
  FakeDescriptor d;
  for (int i = 0; i < 10000; ++i) {
    const int32_t key = 0x41410000 + i;
    // Every third entry, starting with 0, has a type the reader does not know. That is 3334 of
    // 10000, which leaves 6666. The keys are all different, so none replaces another.
    d.entries.push_back({key, i % 3 == 0 ? FakeDescValue{FourCC("obj "), int32_t(0)} : Long(i)});
  }
  host.SetDescriptor(d, 0);
  const PluginParameterMap map = Read();
  EXPECT_EQ(map.Size(), 6666u);
}

// The step recorded at finish.
class RecordingTest : public ScriptingTest {
 protected:
  // Returns a reference to the step held by the host, so it has to be used before the host's
  // descriptor changes. The fallback is static because a reference to a local would not outlive
  // the call.
  const FakeDescriptor& Record(const PluginParameterMap& map) {
    link.Run([&] { WriteDescriptorParameters(map); });
    const FakeDescriptor* step = host.RecordedStep();
    EXPECT_NE(step, nullptr);
    static FakeDescriptor none;
    return step != nullptr ? *step : none;
  }
  std::vector<int32_t> Keys(const FakeDescriptor& d) {
    std::vector<int32_t> keys;
    for (const auto& e : d.entries) keys.push_back(e.first);
    return keys;
  }
};

TEST_F(RecordingTest, TheStepHoldsEveryKindButLongsAndEmptyTexts) {
  host.SetDescriptor(FakeDescriptor(), 1);
  PluginParameterMap map;
  map.Assign(FourCC("aint"), int32_t(3));
  map.Assign(FourCC("blng"), LongValue{4});
  map.Assign(FourCC("cdbl"), 1.5);
  map.Assign(FourCC("dboo"), false);
  map.Assign(FourCC("estr"), std::string("\xc3\xa9t\xc3\xa9"));
  map.Assign(FourCC("fstr"), std::string());
  const FakeDescriptor& step = Record(map);
  // The long and the empty text leave no entry at all. A false boolean is a value like any other
  // and is recorded.
  EXPECT_EQ(Keys(step), (std::vector<int32_t>{FourCC("aint"), FourCC("cdbl"), FourCC("dboo"), FourCC("estr")}));
  EXPECT_EQ(std::get<int32_t>(step.entries[0].second.value), 3);
  EXPECT_EQ(std::get<std::u16string>(step.entries[3].second.value), u"\u00e9t\u00e9");
  EXPECT_EQ(host.liveZStrings, 0);
  EXPECT_EQ(host.liveDescriptors, 0);
}

TEST_F(RecordingTest, NothingIsRecordedWithoutDescriptorParameters) {
  // With nowhere to put the step nothing may be created either, which the live count shows.
  host.record.descriptorParameters = nullptr;
  PluginParameterMap map;
  map.Assign(FourCC("aint"), int32_t(3));
  link.Run([&] { WriteDescriptorParameters(map); });
  EXPECT_EQ(host.liveDescriptors, 0);
}

TEST_F(RecordingTest, TheNewLayerRecordComesFirst) {
  struct Case {
    bool withIntn;
    int16_t filterCase;
  };
  // The two cases vary two things: "NLlo" appears only when the map has "Intn", and "NLis" is true
  // only for filter case 4.
  for (const Case c : {Case{true, 4}, Case{false, 1}}) {
    host.SetDescriptor(FakeDescriptor(), 1);
    host.record.filterCase = c.filterCase;
    link.Call().outputToNewLayer = true;
    msgGetNewLayerParametersResponse reply;
    reply.SetFilterTitle("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");  // 32: no NUL in the field
    reply.SetSettingsRecordTitle("Wet");
    reply.SetNewLayerMode(3);
    // Longer than the name may be: the step is expected to hold only the first 64 of the 70
    // characters.
    std::u16string name(70, u'n');
    reply.SetDisplayName(name);
    // The reply has to be waiting before `Record` runs, since the plug-in asks the engine for it
    // in the middle of writing the step.
    link.QueueReply(reply);
    PluginParameterMap map;
    map.Assign(FourCC("aint"), int32_t(3));
    if (c.withIntn) map.Assign(FourCC("Intn"), int32_t(2));
    const FakeDescriptor& step = Record(map);
    std::vector<int32_t> expected = {FourCC("NLav"), FourCC("NLab"), FourCC("NLdu"), FourCC("NLde"), FourCC("NLis")};
    if (c.withIntn) expected.push_back(FourCC("NLlo"));
    for (int32_t key : {FourCC("NLfn"), FourCC("NLfi"), FourCC("NLln")}) expected.push_back(key);
    // The map's own entries follow the layer keys in key order, not in the order of assignment:
    // "Intn" sorts before "aint" although it was added later.
    if (c.withIntn) expected.push_back(FourCC("Intn"));
    expected.push_back(FourCC("aint"));
    EXPECT_EQ(Keys(step), expected);
    EXPECT_EQ(std::get<std::string>(step.Find(FourCC("NLav"))->value), "6");
    EXPECT_TRUE(std::get<bool>(step.Find(FourCC("NLab"))->value));
    EXPECT_TRUE(std::get<bool>(step.Find(FourCC("NLdu"))->value));
    EXPECT_FALSE(std::get<bool>(step.Find(FourCC("NLde"))->value));
    EXPECT_EQ(std::get<bool>(step.Find(FourCC("NLis"))->value), c.filterCase == 4);
    EXPECT_EQ(std::get<std::string>(step.Find(FourCC("NLfn"))->value), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(std::get<std::string>(step.Find(FourCC("NLfi"))->value), "Wet");
    EXPECT_EQ(std::get<std::u16string>(step.Find(FourCC("NLln"))->value), std::u16string(64, u'n'));
    // The request went to the engine.
    const std::vector<WireSlot> posted = link.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Base()->Selector(), kMsgGetNewLayerParameters);
  }
}

TEST_F(RecordingTest, AnEarlierStepHandleIsDisposed) {
  FakeDescriptor earlier;
  earlier.entries = {{FourCC("old "), Long(1)}};
  host.SetDescriptor(earlier, 1);
  // The handle is kept aside because recording puts a new one in its place. The old one must then
  // be dead and the new one alive.
  DauberyHandle old = host.descriptorParams.descriptor;
  PluginParameterMap map;
  map.Assign(FourCC("aint"), int32_t(3));
  Record(map);
  EXPECT_FALSE(host.HandleLive(old));
  EXPECT_TRUE(host.HandleLive(host.descriptorParams.descriptor));
}

TEST_F(ScriptingTest, TheNewLayerReplyIsTakenAsItCame) {
  msgGetNewLayerParametersResponse reply;
  reply.SetFilterTitle(std::string(32, 'T'));  // fills the field: no NUL
  reply.SetSettingsRecordTitle("Setting");
  // Writes the name field's raw bytes, so they can hold what no ordinary text would. Every fifth
  // byte is NUL, starting with the first.
  uint8_t* name = reply.Bytes() + 71;
  for (int i = 0; i < 130; ++i) name[i] = uint8_t(i % 5 == 0 ? 0 : i);  // NULs inside
  link.QueueReply(reply);
  NewLayerReply got;
  link.Run([&] { got = link.Call().GetNewLayerParameters(); });
  EXPECT_EQ(got.filterTitle, std::string(32, 'T'));
  EXPECT_EQ(got.settingsTitle, "Setting");
  // All 130 bytes are compared. A copy that stopped at a NUL would already end at byte 0.
  EXPECT_EQ(0, std::memcmp(got.displayName.data(), name, 130));
}

}  // namespace
