#include "support/plugin_host/test_endpoint.h"

#include <stdexcept>

#include "ipc/ipc_names.h"
#include "ipc/process_watch.h"
#include "ipc/proxy_channel.h"
#include "ipc/wire/messages.h"

namespace {

// The longest a test waits for the engine's verdict or its end.
constexpr int kPumpLimitMs = 30000;
constexpr int kEngineEndMs = 10000;

}  // namespace

EngineBench::EngineBench() : program_(FakeEngineProgram()) {
  SetServerEndpointFactory([this] { return std::make_unique<TestEndpoint>(*this); });
}

EngineBench::~EngineBench() {
  SetServerEndpointFactory(nullptr);
  for (Started& e : engines_) {
    if (!e.process->Reaped()) {
      e.process->Kill();
      e.process->Reap(kEngineEndMs);
    }
    UnlinkLinkSegments(e.server);
  }
}

LinkTimings EngineBench::Timings() {
  LinkTimings timings;
  timings.postMs = 2000;
  timings.sliceMs = 2000;
  timings.replyPieceMs = 20;
  timings.livenessMs = 100;
  timings.responseMs = 2000;
  timings.pollFastMs = 5;
  timings.pollSlowMs = 5;
  return timings;
}

int EngineBench::LiveUnkeptEngines() {
  int live = 0;
  for (Started& e : engines_)
    if (!e.keptAlive && e.process->Reap(0) < 0) ++live;
  return live;
}

void EngineBench::KillEngine(pid_t pid) {
  for (Started& e : engines_)
    if (e.process->Pid() == pid) {
      e.process->Kill();
      e.process->Reap(kEngineEndMs);
    }
}

EngineBench::Started* TestEndpoint::Engine() {
  return engine_ >= 0 && size_t(engine_) < bench_.engines_.size() ? &bench_.engines_[size_t(engine_)] : nullptr;
}

TestEndpoint::~TestEndpoint() {
  EngineBench::Started* e = Engine();
  if (!e || e->keptAlive) return;
  // An engine that was told to exit ends by itself; one left without a word
  // is ended here, so no call leaves a child behind.
  int code = e->process->Reap(2000);
  if (code < 0) {
    e->process->Kill();
    code = e->process->Reap(kEngineEndMs);
  }
  // An engine that died or was killed leaves its objects behind; what stays
  // after a clean end is a leak the tests see.
  if (code != 0) UnlinkLinkSegments(e->server);
}

void TestEndpoint::Connect(ServerProxy& proxy) {
  ++bench_.connects_;
  if (bench_.queued_.empty()) throw std::runtime_error("No engine is scripted for this call.");
  const EngineProcess::Files files = bench_.queued_.front();
  bench_.queued_.pop_front();
  proxy.MakeOwnChannel();
  std::unique_ptr<EngineProcess> process = EngineProcess::Start(bench_.program_, proxy.ServerName(), files);
  if (!process) throw std::runtime_error("The engine cannot be started.");
  const pid_t pid = process->Pid();
  bench_.engines_.push_back({std::move(process), proxy.ServerName(), false});
  engine_ = int(bench_.engines_.size()) - 1;
  server_ = proxy.ServerName();
  // The engine makes its channel only after it has opened ours: ping first.
  proxy.WatchEngine(pid);
  proxy.sendRequest<msgPing, msgPingResponse>(msgPing());
  proxy.OpenEngineChannel();
}

bool TestEndpoint::Reconnect(ServerProxy& proxy, const std::string& serverName, int enginePid) {
  ++bench_.reconnects_;
  const std::string ownName = proxy.ServerName();
  int index = -1;
  for (size_t i = 0; i < bench_.engines_.size(); ++i)
    if (bench_.engines_[i].process->Pid() == enginePid && bench_.engines_[i].server == serverName) index = int(i);
  try {
    if (index < 0 || !IsValidServerName(serverName)) throw std::runtime_error("not an engine of this bench");
    // A failed ping marks the link broken for good, and the call falls back
    // to a new engine on this same link: ask the process first.
    if (!ProcessWatch(pid_t(enginePid)).IsRunning()) throw std::runtime_error(ipc_text::kRemoteNotRunning);
    proxy.UseServerName(serverName);
    proxy.ReopenOwnChannel();
    proxy.WatchEngine(enginePid);
    proxy.sendRequest<msgPing, msgPingResponse>(msgPing());
    proxy.OpenEngineChannel();
  } catch (const std::exception& e) {
    // The kept engine has gone: its objects go too, and the call starts anew
    // under its own name.
    ++bench_.refused_;
    proxy.Debug(std::string("kept engine not reached: ") + e.what());
    if (IsValidServerName(serverName)) UnlinkLinkSegments(serverName);
    proxy.UseServerName(ownName);
    return false;
  }
  engine_ = index;
  server_ = serverName;
  // This call owns the channel again; the engine is no longer kept.
  bench_.engines_[size_t(index)].keptAlive = false;
  if (proxy.OwnChannel()) proxy.OwnChannel()->SetOwner(true);
  return true;
}

template <class Flag>
void TestEndpoint::Pump(ServerProxy& proxy, Flag flag) {
  const int64_t start = MonotonicMs();
  while (flag()) {
    if (!proxy.IsPeerAlive()) throw std::runtime_error(ipc_text::kRemoteNotRunning);
    if (MonotonicMs() - start > kPumpLimitMs) throw std::runtime_error("The engine did not answer in time.");
    proxy.ProcessIncoming(Timings().pollFastMs);
  }
}

void TestEndpoint::RunMessageLoop(ServerProxy& proxy) {
  proxy.SetRunFlag(true);
  Pump(proxy, [&proxy] { return proxy.RunFlag(); });
}

bool TestEndpoint::ProcessOneMessage(ServerProxy& proxy) { return proxy.ProcessIncoming(Timings().pollFastMs); }

void TestEndpoint::ShowWaitDialog(ServerProxy& proxy, void*) {
  proxy.SetWaitFlag(true);
  Pump(proxy, [&proxy] { return proxy.WaitFlag(); });
}

void TestEndpoint::CloseWaitDialog(ServerProxy& proxy) { proxy.SetWaitFlag(false); }

void TestEndpoint::SendExit(ServerProxy& proxy) {
  proxy.sendMessage(msgExitApplication());
  EngineBench::Started* e = Engine();
  if (e) e->process->Reap(kEngineEndMs);
}

void TestEndpoint::SendKeepAlive(ServerProxy& proxy) {
  // The engine holds the plug-in's channel from now on.
  if (proxy.OwnChannel()) proxy.OwnChannel()->SetOwner(false);
  msgKeepAlive keep;
  keep.SetSeconds(kKeepAliveSeconds);
  proxy.sendMessage(keep);
  if (EngineBench::Started* e = Engine()) e->keptAlive = true;
}

void TestEndpoint::SendActivateWindow(ServerProxy& proxy) { proxy.sendMessage(msgActivateWindow()); }
