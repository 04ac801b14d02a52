// The plug-in's engine link in tests: instead of launching the real engine,
// the call's endpoint makes the plug-in's channel, starts the scripted fake
// engine as a direct child (posix_spawn, "-server:<S>" "-clientpid:<pid>"),
// pings it, opens its channel and pumps its requests until the run or wait
// flag drops. An engine told to exit, or left without a word, is reaped when
// the call ends; one kept alive stays in the bench for the next call.
//
// A kept engine that has gone (its channel missing or the ping failing)
// makes Reconnect sweep the old link's segments and answer false, so the
// call starts a new engine. Every wait is bounded.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ipc/link_timings.h"
#include "plugin/server_proxy.h"
#include "support/plugin_host/engine_process.h"

// What the test scripts and what it finds afterwards; shared by every call's
// endpoint while the bench is installed.
class EngineBench {
 public:
  // Installs the bench as the plug-in's endpoint factory; the destructor
  // restores the plug-in's own, kills and reaps every engine left.
  EngineBench();
  ~EngineBench();
  EngineBench(const EngineBench&) = delete;
  EngineBench& operator=(const EngineBench&) = delete;

  // The next engine to start follows these files.
  void QueueEngine(const EngineProcess::Files& files) { queued_.push_back(files); }
  size_t Queued() const { return queued_.size(); }

  struct Started {
    std::unique_ptr<EngineProcess> process;
    std::string server;
    bool keptAlive = false;
  };
  const std::vector<Started>& Engines() const { return engines_; }
  int Connects() const { return connects_; }
  int Reconnects() const { return reconnects_; }
  int ReconnectsRefused() const { return refused_; }
  // Engines whose process is still there (not reaped) and not kept alive.
  int LiveUnkeptEngines();
  // Kills and reaps a kept engine, as if it had died meanwhile.
  void KillEngine(pid_t pid);

  static LinkTimings Timings();

 private:
  friend class TestEndpoint;

  std::string program_;
  std::deque<EngineProcess::Files> queued_;
  std::vector<Started> engines_;
  int connects_ = 0;
  int reconnects_ = 0;
  int refused_ = 0;
};

class TestEndpoint : public ServerEndpoint {
 public:
  explicit TestEndpoint(EngineBench& bench) : bench_(bench) {}
  ~TestEndpoint() override;

  void Connect(ServerProxy& proxy) override;
  bool Reconnect(ServerProxy& proxy, const std::string& serverName, int enginePid) override;
  void RunMessageLoop(ServerProxy& proxy) override;
  bool ProcessOneMessage(ServerProxy& proxy) override;
  void ShowWaitDialog(ServerProxy& proxy, void* parentWindow) override;
  void CloseWaitDialog(ServerProxy& proxy) override;
  void SendExit(ServerProxy& proxy) override;
  void SendKeepAlive(ServerProxy& proxy) override;
  void SendActivateWindow(ServerProxy& proxy) override;
  LinkTimings Timings() const override { return EngineBench::Timings(); }

 private:
  // Serves requests while `flag` holds, failing when the engine ends or the
  // bound passes.
  template <class Flag>
  void Pump(ServerProxy& proxy, Flag flag);
  EngineBench::Started* Engine();

  EngineBench& bench_;
  int engine_ = -1;  // index into the bench's engines
  std::string server_;
};
