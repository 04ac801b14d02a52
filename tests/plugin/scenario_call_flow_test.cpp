// Whole filter calls through the test host against the scripted fake
// engine: which messages the engine gets in which order, what the host gets
// back, what lands in the document, and that nothing is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ipc/wire/messages.h"
#include "scenario_support.h"

namespace {

using namespace scenario;

// Compared as a whole with what the host was given, so the wording and the double spaces count.
const std::string kTransparencyMessage =
    "Error: This filter requires editable transparency.  Please turn off Lock Transparent Pixels in the Layers "
    "palette.";
const std::string kMemoryMessage = "Error: The filter ran out of available memory while rendering the effect.";
const std::string kGeneralMessage = "Error: A general error occurred while rendering the effect.";

// One row of the table: how the call is prepared, what the engine is scripted to do, and the
// results expected from the host's side. Where start is not 0 the continues list is empty, because
// the host goes no further, and committed is true only in rows whose continue call gives 0.
struct FlowCase {
  const char* name;
  TestDocument document;
  // Runs before the document is copied for comparison, so whatever it changes there counts as the
  // starting state.
  std::function<void(TestHost&)> setUp;
  // Script text for the fake engine. It has to agree with received: the script checks fields and
  // posts the replies, while the list pins the full order of the messages.
  std::string steps;
  int16_t start;
  std::vector<int16_t> continues;
  bool committed;
  std::vector<int32_t> received;  // pings aside
  std::vector<std::string> messages;
  bool rendered;                  // the document holds the output block
};

// Rows that offer a new layer script the second block, the others with a parameters step the
// first. The values are shared so that the script and the expected result cannot drift apart.
const std::vector<uint8_t> kBlock0 = EngineBlock(0);
const std::vector<uint8_t> kBlock1 = EngineBlock(1);
const std::vector<uint8_t> kOut = OutputBytes(3);

void NoSetUp(TestHost&) {}
// With this descriptor readable, the rows expect message 10 where a call with the window has 7 and
// 8.
void Silent(TestHost& h) { h.SetDescriptor(0, {DescriptorValue::Text(HostCode("SEna"), "Oil")}); }
// The registered type id turns the call into an automation run: the rows using it expect message
// 22 between 2 and 3, and neither 7 nor 10.
void Automation(TestHost& h) {
  h.SetTypeId(kAutomationId, 0, 9001);
  h.SetDescriptor(0, {DescriptorValue::Bool(HostCode("NLap"), false)});
}

// Scripts are put together from helpers, and the received lists spell out what these add:
// FetchSteps stands for 14 and 12, RenderSteps for 23 and 21. The first row thus reads 2, 3, 7, 8,
// then 14, 12, then 23, 21, then 14, 12 and 25. A change to a helper's messages must be carried
// into the lists by hand.
std::vector<FlowCase> Cases() {
  return {
      {"no descriptor: the window is shown and waited for", Document(), NoSetUp,
       ParamsStep(kBlock0) + "expect 2\nexpect 3\nexpect 7\npost ok\nexpect 8\n" + FetchSteps(kBlock0) + RenderSteps(kOut) +
           FetchSteps(kBlock0) + "expect 25\n",
       0, {0}, true, {2, 3, 7, 8, 14, 12, 23, 21, 14, 12, 25}, {}, true},
      {"a silent playback renders without the window", Document(), Silent,
       ParamsStep(kBlock0) + "expect 2\nexpect 3\nexpect 10\n" + FetchSteps(kBlock0) + RenderSteps(kOut) +
           FetchSteps(kBlock0) + "expect 25\n",
       0, {0}, true, {2, 3, 10, 14, 12, 23, 21, 14, 12, 25}, {}, true},
      {"KWsf: no render, the parameters are still recorded", Document(),
       [](TestHost& h) { h.SetDescriptor(0, {DescriptorValue::Bool(HostCode("KWsf"), true)}); },
       ParamsStep(kBlock0) + "expect 2\nexpect 3\nexpect 10\n" + FetchSteps(kBlock0) + FetchSteps(kBlock0) +
           "expect 25\n",
       0, {0}, true, {2, 3, 10, 14, 12, 14, 12, 25}, {}, false},
      {"Cancel: start gives 1 and a second exit message", Document(), NoSetUp,
       ParamsStep(kBlock0) + "expect 2\nexpect 3\nexpect 7\npost cancel\nexpect 25\nexpect 25\n", 1, {}, false,
       {2, 3, 7, 25, 25}, {}, false},
      {"a playback with 'plip' renders into the layer and exits", Document(),
       [](TestHost& h) {
         // A layer is on offer, yet the script wants byte 8 of message 2 to be 0 because an action
         // is playing. The output therefore goes into the existing document, which is why the row
         // is marked as rendered.
         OfferNewLayer(h);
         h.SetPlayingAction(true);
         Silent(h);
       },
       ParamsStep(kBlock1) + "expect 2 u8@8=0 u8@16=1\nexpect 3\nexpect 10\n" + FetchSteps(kBlock1) +
           RenderSteps(kOut) + FetchSteps(kBlock1) + "expect 25\n",
       0, {0}, true, {2, 3, 10, 14, 12, 23, 21, 14, 12, 25}, {}, true},
      {"protected transparency with the window to show: the message and 1", Document(1, false, 6), NoSetUp,
       ParamsStep(kBlock0) + "expect 2\nexpect 3\n" + FetchSteps(kBlock0) + "expect 25\n", 1, {}, false,
       {2, 3, 14, 12, 25}, {kTransparencyMessage}, false},
      {"protected transparency from a silent playback: 1 without a message", Document(1, false, 6), Silent,
       ParamsStep(kBlock0) + "expect 2\nexpect 3\nexpect 10\n" + FetchSteps(kBlock0) + "expect 25\n", 1, {}, false,
       {2, 3, 10, 14, 12, 25}, {}, false},
      {"transparency differing between input and output", Document(1, true, 4),
       [](TestHost& h) { h.Record().outTransparencyMask = 0; },
       ParamsStep(kBlock0) + "expect 2\nexpect 3\n" + FetchSteps(kBlock0) + "expect 25\n", 1, {}, false,
       {2, 3, 14, 12, 25}, {kTransparencyMessage}, false},
      {"the 16-bit restriction: never a new layer, byte 8 is 0", Document(2), [](TestHost& h) { OfferNewLayer(h, true); },
       ParamsStep(kBlock1) + "expect 2 u8@8=0\nexpect 3 u8@8=2\nexpect 7\npost ok\nexpect 8\n" + FetchSteps(kBlock1) +
           "expect 23\npost finished result=0\n" + FetchSteps(kBlock1) + "expect 25\n",
       0, {0}, true, {2, 3, 7, 8, 14, 12, 23, 14, 12, 25}, {}, false},
      {"automation running out of memory: the message and 1", Document(), Automation,
       ParamsStep(kBlock0) + "expect 2 u8@16=0\nexpect 22 u8@4=0\nexpect 3\n" + FetchSteps(kBlock0) +
           "expect 23\npost finished result=-108\n" + FetchSteps(kBlock0) + "expect 25\n",
       0, {1}, false, {2, 22, 3, 14, 12, 23, 14, 12, 25}, {kMemoryMessage}, false},
      {"automation failing otherwise: the message and -1", Document(), Automation,
       ParamsStep(kBlock0) + "expect 2\nexpect 22\nexpect 3\n" + FetchSteps(kBlock0) +
           "expect 23\npost finished result=-1\n",
       // A failed render leaves finish without a word to the engine; the
       // endpoint ends it when the call is gone.
       0, {-1}, false, {2, 22, 3, 14, 12, 23}, {kGeneralMessage}, false},
      {"a host without the basic suite is still served", Document(),
       [](TestHost& h) { h.RefuseCallback(TestHost::Callback::kBasicSuite); },
       ParamsStep(kBlock0) + "expect 2 u8@8=0\nexpect 3\nexpect 7\npost ok\nexpect 8\n" + FetchSteps(kBlock0) +
           RenderSteps(kOut) + FetchSteps(kBlock0) + "expect 25\n",
       0, {0}, true, {2, 3, 7, 8, 14, 12, 23, 21, 14, 12, 25}, {}, true},
      {"without the descriptor suite a silent playback keeps the stored parameters", Document(),
       [](TestHost& h) {
         // The descriptor is still set, but the suite that reads it is refused, so the script
         // expects neither 10 nor 7. No parameters step is scripted either, and message 14 comes
         // without the 12 that follows it in the other rows.
         h.RefuseSuite(DAUBERY_SUITE_DESCRIPTOR);
         Silent(h);
       },
       "expect 2 u8@14=0\nexpect 3\nexpect 14\n" + RenderSteps(kOut) + "expect 14\nexpect 25\n", 0, {0}, true,
       {2, 3, 14, 23, 21, 14, 25}, {}, true},
      {"the engine dying during the wait gives -1", Document(), NoSetUp, "expect 2\nexpect 3\nexpect 7\ndie 9\n", -1,
       {}, false, {2, 3, 7}, {}, false},
      {"the engine unable to show its window gives -1", Document(), NoSetUp,
       "expect 2\nexpect 3\nexpect 7\npost finished result=-1\n", -1, {}, false, {2, 3, 7}, {}, false},
  };
}

class FilterCallFlowOn : public ::testing::TestWithParam<BenchEndpoint> {};

// Runs the rows one after another, each on a bench of its own, so no engine, suite or document
// state passes from one to the next. The script's own checks come back through Failures, the rest
// is compared with the row here.
TEST_P(FilterCallFlowOn, ScenariosOnTheFakeEngine) {
  for (FlowCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // An engine the call does not tell to exit is ended by the test
    // endpoint; the plug-in's own leaves that to the engine, which the
    // fake one only does after a long idle spell.
    const bool toldToExit = std::find(c.received.begin(), c.received.end(), kMsgExitApplication) != c.received.end();
    // The trailing space keeps the search to the script's die step with its argument. An engine
    // that dies by itself needs no exit message, so that row runs on the plug-in's endpoint too.
    const bool dies = c.steps.find("die ") != std::string::npos;
    // Leaves out two rows on the plug-in's endpoint: the automation failing with -1 and the engine
    // that cannot show its window. Waiting for the idle engine to go would hold up the check for
    // leftovers.
    if (GetParam() == BenchEndpoint::kPlugin && !toldToExit && !dies) continue;
    FilterCallBench bench(c.document, GetParam());
    c.setUp(bench.Host());
    // Taken after setUp and before the run; the expected document is built from this copy.
    const TestDocument before = bench.Host().Document();
    bench.Script(c.steps);
    const TestHost::Run run = bench.Host().RunFilter();
    EXPECT_EQ(run.start, c.start);
    EXPECT_EQ(run.continues, c.continues);
    EXPECT_EQ(run.committed, c.committed);
    EXPECT_EQ(bench.Failures(0), "");
    // Compared as a whole list, so an extra, missing or swapped message fails even where the
    // script itself is content.
    EXPECT_EQ(bench.Received(0), c.received);
    EXPECT_EQ(bench.Host().Messages(), c.messages);
    // The host's watch is suspended ('wtch' 1) exactly when the window is shown.
    const bool shown = std::find(c.received.begin(), c.received.end(), kMsgShowUI) != c.received.end();
    EXPECT_EQ(bench.Host().WatchValue(), shown ? 1 : -1);
    // The output block is laid over the earlier document with 3 channels. In the other rows the
    // document must equal the copy, including the row that records parameters without rendering.
    const TestDocument expected = c.rendered ? WithOutput(before, kOut, 3) : before;
    EXPECT_TRUE(bench.Host().Document() == expected);
    // Holds on the failing paths as well: a suite acquired before an early return has to be
    // released.
    EXPECT_EQ(bench.Host().OpenSuites(), 0);
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, FilterCallFlowOn, ::testing::Values(BenchEndpoint::kTest, BenchEndpoint::kPlugin),
                         [](const ::testing::TestParamInfo<BenchEndpoint>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and they must differ within the suite.
                           return std::string(info.param == BenchEndpoint::kTest ? "TestEndpoint" : "PluginEndpoint");
                         });

// Follows the parameter block from the engine into the host's handle. The render finishes with 0
// and sends no pixels, so the block is the only thing the run has to deliver.
TEST(FilterCallFlow, TheParametersHandleHoldsTheEnginesBlock) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
  };
  // An empty block must leave the host without a handle, which is a different state from a handle
  // of size zero.
  const Case cases[] = {{"a block", kBlock0}, {"an empty block gives no handle", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterCallBench bench(Document());
    bench.Script(ParamsStep(c.block) + "expect 2\nexpect 3\nexpect 7\npost ok\nexpect 8\n" + FetchSteps(c.block) +
                 "expect 23\npost finished result=0\n" + FetchSteps(c.block) + "expect 25\n");
    const TestHost::Run run = bench.Host().RunFilter();
    EXPECT_EQ(run.finish, 0);
    EXPECT_EQ(bench.Failures(0), "");
    // Checked apart from the content, because an empty vector alone would not tell a missing
    // handle from an empty one.
    EXPECT_EQ(bench.Host().HasStoredParameters(), !c.block.empty());
    EXPECT_EQ(bench.Host().StoredParameters(), c.block);
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

// The new-layer run keeps its engine; the automation's next run reuses it
// when it still lives and starts a new one when it has gone.
struct KeptCase {
  const char* name;
  // Adds NLsl to the replayed descriptor; the live engine then gets no message 4.
  bool keepImage;    // NLsl
  // The test kills the engine between the two runs, which forces a second connection.
  bool engineDies;
  std::vector<int32_t> secondRun;  // what the engine of the second run receives
};

// Two filter calls on one host. The first offers a new layer and must leave its engine running,
// with the way back to it in the stored parameters. The second plays an automation, which must
// find that engine again or start another. The host object lives through both calls, since the
// stored parameters link them.
TEST(FilterCallFlow, TheAutomationReusesAKeptEngine) {
  const KeptCase cases[] = {
      {"live engine: image information with selector 4", false, false, {2, 4, 22, 14, 12, 14, 12, 28, 25}},
      {"live engine with NLsl: no image information", true, false, {2, 22, 14, 12, 14, 12, 28, 25}},
      {"engine gone: a new engine with selector 3", false, true, {2, 22, 3, 10, 14, 12, 14, 12, 28, 25}},
  };
  // Ten messages are expected here: 2, 3, 7, 8, 14, 12, 14, 12, 28 and 27. The run ends with 28
  // and 27 in place of 25, so the engine is not told to exit.
  const std::string firstRun = ParamsStep(kBlock1) + "expect 2 u8@8=1\nexpect 3\nexpect 7\npost ok\nexpect 8\n" +
                               FetchSteps(kBlock1) + FetchSteps(kBlock1) + "expect 28\nexpect 27 i32@4=600\n";
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    FilterCallBench bench(Document());
    TestHost& host = bench.Host();
    OfferNewLayer(host);
    host.SetDescriptor(1, {}, false);
    std::string second;
    for (int32_t selector : c.secondRun) second += "expect " + std::to_string(selector) + "\n";
    // A surviving engine plays one script to its end, so the steps of both runs must be in it from
    // the start. An engine due to die gets only the first part, and its successor is scripted
    // after the kill.
    bench.Script(firstRun + (c.engineDies ? std::string() : second));
    const TestHost::Run first = bench.Host().RunFilter();
    EXPECT_EQ(first.start, 0);
    EXPECT_EQ(first.continues, (std::vector<int16_t>{0}));
    // An assertion that stops the test, because the next lines index the first engine.
    ASSERT_EQ(bench.Engines().Engines().size(), 1u);
    const pid_t pid = bench.Engines().Engines()[0].process->Pid();
    EXPECT_TRUE(bench.Engines().Engines()[0].keptAlive);

    // The stored parameters carry the kept engine's channel name and process.
    const std::vector<uint8_t> stored = host.StoredParameters();
    // Both start out with values a running engine cannot match, so a missing record fails the
    // comparisons below.
    std::string server;
    int32_t storedPid = 0;
    ForEachParameterRecord(stored.data(), stored.size(), [&](const ParameterRecord& r) {
      if (r.key == HostCode("NLrt")) server = std::string(r.String());
      if (r.key == HostCode("NLri")) storedPid = r.Int();
    });
    EXPECT_EQ(server, bench.Engines().Engines()[0].server);
    EXPECT_EQ(storedPid, pid);
    std::vector<DescriptorValue> step;
    ASSERT_TRUE(host.RecordedStep(step));
    // front() on an empty vector is undefined, hence the stop here.
    ASSERT_FALSE(step.empty());
    EXPECT_EQ(step.front(), DescriptorValue::Text(HostCode("NLav"), "6", false));
    // Find's result is dereferenced on the next line, so a missing key has to end the test first.
    ASSERT_TRUE(Find(step, "NLlo"));
    EXPECT_EQ(Find(step, "NLlo")->integer, 2);

    if (c.engineDies) {
      // The kill comes before the new script, and both come before the second run, so the new
      // engine finds its steps ready. The stored parameters still name the dead process at this
      // point.
      bench.Engines().KillEngine(pid);
      bench.Script(ParamsStep(kBlock1) + second);
    }
    host.SetTypeId(kAutomationId, 0, 9001);
    // NLap is true here and false in Automation above; the second run's lists accordingly hold no
    // render request 23.
    std::vector<DescriptorValue> replay = {DescriptorValue::Bool(HostCode("NLap"), true)};
    if (c.keepImage) replay.push_back(DescriptorValue::Bool(HostCode("NLsl"), true));
    host.SetDescriptor(0, replay);
    const TestHost::Run again = bench.Host().RunFilter();
    EXPECT_EQ(again.start, 0);
    EXPECT_EQ(again.finish, 0);
    // A reused engine must not cost a second connection, so the count stays at 1 when it lives.
    EXPECT_EQ(bench.Engines().Connects(), c.engineDies ? 2 : 1);
    EXPECT_EQ(bench.Engines().Engines().size(), c.engineDies ? 2u : 1u);
    // Picks the engine that served the second run: the new one at index 1, or the first one again.
    const int engine = c.engineDies ? 1 : 0;
    EXPECT_EQ(bench.Failures(0), "");
    EXPECT_EQ(bench.Failures(engine), "");
    std::vector<int32_t> received = bench.Received(engine);
    // A live engine's record covers both runs, so the ten messages of firstRun are cut off before
    // comparing. Adding or removing an expected message there means changing this number.
    if (!c.engineDies) received.erase(received.begin(), received.begin() + 10);
    EXPECT_EQ(received, c.secondRun);
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

}  // namespace
