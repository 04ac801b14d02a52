// The scripted fake engine itself, driven from the test process standing in
// for the plug-in: it checks the messages it expects, answers, sends its
// requests, records everything and ends as the steps say.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ipc/wire/messages.h"
#include "ipc/wire/parameter_block.h"
#include "support/ipc/forked_peer.h"
#include "support/ipc/scripted_plugin.h"
#include "support/plugin_host/engine_process.h"
#include "support/plugin_host/fake_engine_script.h"

namespace {

using fake_engine::Event;

// The scripted plug-in, with the ping made before the engine's channel is
// opened (the engine makes its channel only once it has opened ours).
class PluginStandIn : public ScriptedPlugin {
 public:
  using ScriptedPlugin::ScriptedPlugin;
  bool PingThenOpen(int enginePid) {
    WatchPeer(enginePid);
    if (!Ping()) return false;
    OpenPeerChannel();
    return true;
  }
};

class FakeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = ::testing::TempDir() + "fake_engine_" + std::to_string(getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    files_.steps = base + ".steps";
    files_.record = base + ".record";
    std::remove(files_.record.c_str());
  }
  void TearDown() override {
    std::remove(files_.steps.c_str());
    std::remove(files_.record.c_str());
  }

  std::unique_ptr<EngineProcess> Start(const std::string& steps) {
    std::ofstream(files_.steps) << steps;
    return EngineProcess::Start(FakeEngineProgram(), server_, files_);
  }
  std::vector<Event> Record() const {
    std::ifstream in(files_.record);
    std::stringstream all;
    all << in.rdbuf();
    return fake_engine::ParseRecord(all.str());
  }

  TestLinkPrefix prefix_;
  std::string server_ = "FakeEng1";
  EngineProcess::Files files_;
};

const Event* Find(const std::vector<Event>& events, const std::string& kind, int32_t selector = -1) {
  for (const Event& e : events)
    if (e.kind == kind && (selector < 0 || e.selector == selector)) return &e;
  return nullptr;
}

TEST_F(FakeEngineTest, FollowsTheStepsAndRecordsWhatItReceives) {
  // The plug-in's channel is there before the engine starts, as in a real call.
  PluginStandIn plugin(server_, ShortLinkTimings());
  auto engine = Start(
      "expect 2 u8@8=1\n"
      "expect 10\n"
      "reply 11 i32@4=5\n"
      "send 16 rect@4=0,0,4,2 i32@20=1 u8@25=1 i32@28=12 i32@32=1 i32@36=3 fill=170\n"
      "post ok\n"
      "expect 25\n");
  ASSERT_TRUE(engine);
  ASSERT_TRUE(plugin.PingThenOpen(engine->Pid()));
  msgHostInfo info;
  info.SetNewLayerAllowed(true);
  ASSERT_TRUE(plugin.Post(info));
  ParameterBlockWriter block;
  block.AddInt(0x41424344, 7);
  EXPECT_EQ(plugin.SetParameters(block.Bytes()), 5);
  ASSERT_TRUE(plugin.WaitForEngineMessage(kMsgOK, 10000));
  EXPECT_EQ(plugin.CountOf(kMsgReadScaledInputPixels), 1);
  ASSERT_TRUE(plugin.Post(msgExitApplication()));
  EXPECT_EQ(engine->Reap(10000), 0);

  const std::vector<Event> events = Record();
  ASSERT_TRUE(Find(events, "recv", kMsgPing));
  ASSERT_TRUE(Find(events, "params"));
  EXPECT_EQ(Find(events, "params")->bytes, block.Bytes());
  const Event* reply = Find(events, "reply", kMsgReadScaledInputPixelsResponse);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes.size(), 8u);
  // The stand-in serves its generated picture: 4 x 2 RGB pixels, 12 bytes a row.
  const Event* payload = Find(events, "payload");
  ASSERT_TRUE(payload);
  ASSERT_EQ(payload->bytes.size(), 24u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(payload->bytes[size_t(y * 12 + x * 3 + c)], PeerPictureSample(x, y, c, 1));
  EXPECT_FALSE(Find(events, "fail"));
  ASSERT_TRUE(Find(events, "exit"));
  EXPECT_EQ(Find(events, "exit")->text, "0");
}

struct EndCase {
  const char* name;
  const char* steps;
  int code;
  bool failLine;
};

TEST_F(FakeEngineTest, EndsAsTheStepsSay) {
  const EndCase cases[] = {
      {"a wrong field fails the script", "expect 2 u8@8=1\n", 2, true},
      {"another message than the one expected", "expect 10\n", 2, true},
      {"die at a step", "expect 2\ndie 9\nexpect 25\n", 9, false},
      {"a step file that cannot be read", "frobnicate 3\n", 2, true},
      {"a wait, then the next step", "expect 2\nwait 50\ndie 9\n", 9, false},
      {"a wait without its length", "wait\n", 2, true},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(files_.record.c_str());
    PluginStandIn plugin(server_, ShortLinkTimings());
    auto engine = Start(c.steps);
    ASSERT_TRUE(engine);
    const bool linked = plugin.PingThenOpen(engine->Pid());
    if (linked) plugin.Post(msgHostInfo());
    EXPECT_EQ(engine->Reap(10000), c.code);
    const std::vector<Event> events = Record();
    EXPECT_EQ(Find(events, "fail") != nullptr, c.failLine);
  }
}

TEST_F(FakeEngineTest, AnOutputBlockCarriesTheScriptedBytes) {
  PluginStandIn plugin(server_, ShortLinkTimings());
  auto engine = Start(
      "send 20 rect@4=0,0,2,1 i32@20=8 i32@24=1 i32@28=4 data=0102030405060708\n"
      "expect 21 i32@4=-1\n");
  ASSERT_TRUE(engine);
  ASSERT_TRUE(plugin.PingThenOpen(engine->Pid()));
  plugin.SetOutputStatus(-1);
  ASSERT_TRUE(plugin.WaitForEngineMessage(kMsgWriteOutputPixels, 10000));
  const msgWriteOutputPixels block = plugin.EngineMessages().back().Base()->As<msgWriteOutputPixels>();
  EXPECT_EQ(block.Channels(), 4);
  EXPECT_FALSE(block.BufferName().empty());
  ASSERT_TRUE(plugin.Post(msgExitApplication()));
  EXPECT_EQ(engine->Reap(10000), 0);
  EXPECT_FALSE(Find(Record(), "fail"));
}

}  // namespace
