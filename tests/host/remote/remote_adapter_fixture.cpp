/*
 * Plays the plug-in's end of the link around a real adapter inside one process. SetUp builds the
 * plug-in's channel, the adapter and a second view of the engine's channel. Tick then advances the
 * test clock, which runs the adapter's poll on the calling thread while a helper thread receives
 * what the engine posts. Pixel requests are answered from the tile server and other messages queue
 * in postedDuringTicks, which TakeEngineMessage empties before it looks at the channel itself.
 */
#include "remote_adapter_fixture.h"

#include <unistd.h>

#include <atomic>
#include <thread>

LinkTimings AdapterTestTimings() {
  LinkTimings timings;
  timings.postMs = 200;
  timings.responseMs = 200;
  timings.sliceMs = 1000;
  timings.replyPieceMs = 50;
  timings.livenessMs = 200;
  return timings;
}

void RemoteAdapterTest::SetUp() {
  sandbox = std::make_unique<SettingsSandbox>();
  pluginPid = int(getppid());
  const std::string pid = std::to_string(pluginPid);
  // Must exist before the adapter, because the engine opens the plug-in's channel on start.
  pluginChannel = std::make_unique<ProxyChannel>(server, "kwipcreq" + server + pid, "kwipcrsp" + server + pid, true);

  RemoteLinkServices services;
  services.timings = AdapterTestTimings();
  services.clock = &clock;
  services.linkLost = [this] { ++linkLostCount; };
  services.activateWindow = [this] { ++activateCount; };
  services.exitProcess = [this](int code) { exitCodes << code; };
  services.outputOnNewLayer = [this] { return outputOnNewLayerSetting; };
  services.log = [this](const QString& line) { logLines << line; };
  adapter = std::make_unique<RemoteHostAdapter>(QString::fromStdString(server), pluginPid, services);

  // The engine lives in this process, so its channel carries our own id, not the parent's.
  const std::string engine = std::to_string(getpid());
  engineChannel =
      std::make_unique<ProxyChannel>(server, "kwipcreq" + server + engine, "kwipcrsp" + server + engine, false);
  tiles = std::make_unique<PictureTileServer>(server);
}

void RemoteAdapterTest::TearDown() {
  // The adapter goes before the plug-in's channel and the sandbox, so it never outlives the link
  // or settings it was started with.
  engineChannel.reset();
  tiles.reset();
  adapter.reset();
  pluginChannel.reset();
  sandbox.reset();
}

void RemoteAdapterTest::Tick() {
  // The tick runs the handlers on this thread, and a handler waiting for a
  // reply blocks it: the plug-in's part runs beside it until the tick ends.
  std::atomic<bool> tickOver{false};
  // Written only by the helper thread and read after the join, so it needs no lock; the same holds
  // for postedDuringTicks.
  std::string failure;
  std::thread plugin([this, &tickOver, &failure] {
    try {
      WireSlot msg;
      while (!tickOver.load()) {
        // The short wait keeps the loop looking at tickOver even when nothing is posted.
        if (!engineChannel->Receive(msg.bytes, sizeof msg.bytes, 5)) continue;
        WireSlot reply;
        if (!tiles->Answer(msg.Base(), reply)) {
          postedDuringTicks.push_back(msg);
        } else if (!engineChannel->Answer(reply.bytes, MessageSize(reply.Base()->Selector()), 1000)) {
          failure = "no room for the answer to a pixel request";
          return;
        }
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  clock.Advance(adapter->PollIntervalMs());
  // Set only after Advance has returned, since a handler may wait for an answer until then.
  // Messages still in the channel at this point are newer than the queued ones, so reading the
  // queue first keeps their order.
  tickOver.store(true);
  plugin.join();
  if (!failure.empty()) ADD_FAILURE() << "plug-in side of the tick: " << failure;
}

bool RemoteAdapterTest::TakeReply(WireSlot& reply) {
  // No waiting: Tick has already run the handler to its end, so a reply is either there or not
  // coming.
  return pluginChannel->WaitReply(reply.bytes, sizeof reply.bytes, 0);
}

bool RemoteAdapterTest::TakeEngineMessage(WireSlot& msg) {
  if (!postedDuringTicks.empty()) {
    msg = postedDuringTicks.front();
    postedDuringTicks.pop_front();
    return true;
  }
  return engineChannel->TryReceive(msg.bytes, sizeof msg.bytes);
}

std::vector<int32_t> RemoteAdapterTest::EngineSelectors() {
  std::vector<int32_t> selectors;
  WireSlot msg;
  while (TakeEngineMessage(msg)) selectors.push_back(msg.Base()->Selector());
  return selectors;
}
