// The remote adapter in the test process, with the plug-in's end of the link
// played by the test itself: the plug-in's channel is named with the id of
// the test's parent process (alive throughout, so the adapter's liveness
// test passes), messages are posted into it and the poll is driven by the
// test clock. While a tick runs, a thread plays the rest of the plug-in: it
// answers the engine's source and mask requests (a show fetches the source)
// from the generated picture and keeps whatever else the engine posted for
// TakeEngineMessage. Settings and data folders are sandboxed; link segments
// carry a prefix of their own.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>
#include <memory>
#include <string>

#include "host/remote/remote_host_adapter.h"
#include "support/ipc/forked_peer.h"
#include "support/ipc/picture_tiles.h"
#include "support/ipc/scripted_plugin.h"
#include "ipc/proxy_channel.h"
#include "ipc/wire/messages.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"

// Link times with posts and replies cut short; the poll and the quiet time
// keep their real values, as the test clock drives them.
LinkTimings AdapterTestTimings();

class RemoteAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Posts msg on the plug-in's channel and runs one poll tick.
  template <class M>
  void Send(const M& msg) {
    ASSERT_TRUE(pluginChannel->Post(msg.Bytes(), M::kSize, 100));
    Tick();
  }
  // One tick of the poll timer at its current interval, with the engine's
  // pixel requests answered meanwhile.
  void Tick();
  // The adapter's reply to the last request, if one came.
  bool TakeReply(WireSlot& reply);
  // The next message the engine posted on its own channel.
  bool TakeEngineMessage(WireSlot& msg);
  // Every message the engine posted so far, by selector.
  std::vector<int32_t> EngineSelectors();

  TestLinkPrefix prefix;
  std::unique_ptr<SettingsSandbox> sandbox;
  TestClock clock;
  std::string server = "4242";
  int pluginPid = 0;
  std::unique_ptr<ProxyChannel> pluginChannel;
  std::unique_ptr<ProxyChannel> engineChannel;
  std::unique_ptr<PictureTileServer> tiles;
  // What the engine posted during ticks, other than pixel requests.
  std::deque<WireSlot> postedDuringTicks;
  std::unique_ptr<RemoteHostAdapter> adapter;
  QStringList logLines;
  int linkLostCount = 0;
  int activateCount = 0;
  QList<int> exitCodes;
  int outputOnNewLayerSetting = 1;
};
