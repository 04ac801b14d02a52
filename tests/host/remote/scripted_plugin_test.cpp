// One plug-in call against the adapter across two processes: the scripted
// plug-in in a forked child, the adapter here, its poll on the test clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "host/remote/parameter_block_map.h"
#include "host/remote/remote_host_adapter.h"
#include "params/four_char_code.h"
#include "services/test_clock.h"
#include "support/ipc/forked_peer.h"
#include "support/ipc/scripted_plugin.h"

namespace {

// Exit codes of the child, one per step that went wrong.
enum ChildFailure {
  kNoEngine = 10,
  kPingFailed,
  kSetRefused,
  kNoOk,
  kGetFailed,
  kWrongParameters,
  kUnknownThenPing,
};

LinkTimings CallTimings() {
  LinkTimings timings = ShortLinkTimings();
  timings.pollFastMs = 10;
  timings.pollSlowMs = 100;
  timings.idleMs = 3000;
  return timings;
}

int PluginCall(ForkedPeer& self, const std::string& server) {
  ScriptedPlugin plugin(server, CallTimings());
  self.Tell('c');
  if (!self.Hear('e', 5000)) return kNoEngine;
  plugin.ConnectToEngine(int(getppid()));
  if (!plugin.Ping()) return kPingFailed;
  plugin.Post(msgHostInfo());
  plugin.Post(MakeImageInfo(1, 64, 48));
  const ParameterMap sent{{FourCC("Aint"), 12}, {FourCC("Bstr"), QStringLiteral("abc")}};
  if (plugin.SetParameters(EncodeParameterBlock(sent)) != 0) return kSetRefused;
  plugin.Post(msgShowUI());
  if (!plugin.WaitForEngineMessage(kMsgOK, 3000)) return kNoOk;
  plugin.Post(msgHideUI());
  const ScriptedPlugin::ParametersBack back = plugin.GetParameters();
  if (back.status != 0 || back.announced != int32_t(back.block.size())) return kGetFailed;
  ParameterMap map;
  DecodeParameterBlock(back.block.data(), back.block.size(), map);
  if (map.value(FourCC("Aint")) != 12 || map.value(FourCC("Bstr")) != "abc" || map.value(Code::NLnl) != 1)
    return kWrongParameters;
  // A selector the engine has no handler for leaves the link working.
  WireRecord<0, 4> unknown;
  wire_bytes::Store<int32_t>(unknown.Bytes(), 26);
  if (!plugin.Post(unknown) || !plugin.Ping()) return kUnknownThenPing;
  plugin.Post(msgExitApplication());
  return 0;
}

TEST(ScriptedPluginCallTest, OneInteractiveCallFromPingToExit) {
  TestLinkPrefix prefix;
  TestClock clock;
  const std::string server = "31337";
  ForkedPeer child([&server](ForkedPeer& self) { return PluginCall(self, server); });
  ASSERT_TRUE(child.WaitFor('c', 5000));

  RemoteLinkServices services;
  services.timings = CallTimings();
  services.clock = &clock;
  services.outputOnNewLayer = [] { return 1; };
  services.linkLost = [] { ADD_FAILURE() << "link lost"; };
  QStringList logLines;
  services.log = [&logLines](const QString& line) { logLines << line; };
  auto adapter = std::make_unique<RemoteHostAdapter>(QString::fromStdString(server), int(child.Pid()), services);
  int shown = 0, exits = 0;
  QObject::connect(adapter.get(), &IHostAdapter::showUI, [&] {
    ++shown;
    adapter->onOK();  // as the window's OK would
  });
  QObject::connect(adapter.get(), &IHostAdapter::exitApplication, [&] { ++exits; });
  child.Say('e');

  // Bounded: the child ends its script or the loop gives up.
  for (int i = 0; i < 5000 && !child.WaitEndedKeepZombie(1); ++i) clock.Advance(adapter->PollIntervalMs());
  EXPECT_EQ(child.Reap(1000), 0);
  // What the child posted last may still wait for a tick.
  for (int i = 0; i < 20 && exits == 0; ++i) clock.Advance(100);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(logLines, QStringList{"request failed: Unknown selector in handleRequest."});
  EXPECT_EQ(adapter->GetImageParameters(1).value(FourCC("Aint")), 12);
  adapter.reset();
  EXPECT_TRUE(prefix.Segments().empty());
}

}  // namespace
