#include "remote_adapter_fixture.h"

#include <unistd.h>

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

  const std::string engine = std::to_string(getpid());
  engineChannel =
      std::make_unique<ProxyChannel>(server, "kwipcreq" + server + engine, "kwipcrsp" + server + engine, false);
}

void RemoteAdapterTest::TearDown() {
  engineChannel.reset();
  adapter.reset();
  pluginChannel.reset();
  sandbox.reset();
}

void RemoteAdapterTest::Tick() { clock.Advance(adapter->PollIntervalMs()); }

bool RemoteAdapterTest::TakeReply(WireSlot& reply) {
  return pluginChannel->WaitReply(reply.bytes, sizeof reply.bytes, 0);
}

bool RemoteAdapterTest::TakeEngineMessage(WireSlot& msg) {
  return engineChannel->TryReceive(msg.bytes, sizeof msg.bytes);
}

std::vector<int32_t> RemoteAdapterTest::EngineSelectors() {
  std::vector<int32_t> selectors;
  WireSlot msg;
  while (TakeEngineMessage(msg)) selectors.push_back(msg.Base()->Selector());
  return selectors;
}
