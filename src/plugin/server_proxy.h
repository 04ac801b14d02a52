// The plug-in's end of the link to the engine, for one filter call.
//
// The call state derives from ServerProxy. What the link does (start or
// reach the engine, serve its requests, wait while its window is up, end
// the call) is an endpoint's work: ServerProxy's operations forward to the
// ServerEndpoint that the module's endpoint factory makes for the call. The
// plug-in's own engine launcher is one such endpoint; tests put theirs in
// with SetServerEndpointFactory (not exported from the shared object).
//
// Every failure leaves an operation as an exception; nothing is caught here.
// Everything runs on the host's thread that called the plug-in.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ipc/link_timings.h"
#include "ipc/proxy_base.h"

class ServerProxy;

class ServerEndpoint {
 public:
  virtual ~ServerEndpoint() = default;

  // A new engine: makes the plug-in's channel, starts the engine with the
  // proxy's server name, pings it and opens its channel.
  virtual void Connect(ServerProxy &proxy) = 0;
  // An engine kept from an earlier call: reopens the plug-in's channel under
  // that call's server name, pings, opens the engine's channel. True when
  // reached; failures are thrown.
  virtual bool Reconnect(ServerProxy &proxy, const std::string &serverName, int enginePid) = 0;
  // Serves the engine's requests until a handler clears the run flag;
  // "The remote process is not running." when the engine ends meanwhile.
  virtual void RunMessageLoop(ServerProxy &proxy) = 0;
  // Serves at most one request; true when one was handled.
  virtual bool ProcessOneMessage(ServerProxy &proxy) = 0;
  // Waits, serving requests, while the engine's window is up: returns once
  // CloseWaitDialog has run (the wait flag dropped); throws when the engine
  // ends meanwhile.
  virtual void ShowWaitDialog(ServerProxy &proxy, void *parentWindow) = 0;
  virtual void CloseWaitDialog(ServerProxy &proxy) = 0;
  virtual void SendExit(ServerProxy &proxy) = 0;
  // Hands the plug-in's channel to the engine, then asks it to stay 600 s.
  virtual void SendKeepAlive(ServerProxy &proxy) = 0;
  virtual void SendActivateWindow(ServerProxy &proxy) = 0;
  // The times of the call's link.
  virtual LinkTimings Timings() const { return LinkTimings::Defaults(); }
};

using ServerEndpointFactory = std::function<std::unique_ptr<ServerEndpoint>()>;

// The factory every later ServerProxy takes its endpoint from; an empty one
// restores the plug-in's own. Host thread only.
void SetServerEndpointFactory(ServerEndpointFactory factory);

// The link's own seconds, the engine keeps alive for a later call.
constexpr int kKeepAliveSeconds = 600;

class ServerProxy : public ProxyBase {
 public:
  // Takes the call's endpoint from the factory and chooses a fresh server
  // name; makes no channel yet.
  ServerProxy();
  ~ServerProxy() override;

  virtual void Connect();
  virtual bool Reconnect(const std::string &serverName, int enginePid);
  virtual void RunMessageLoop();
  virtual bool ProcessOneMessage();
  virtual void ShowWaitDialog(void *parentWindow);
  virtual void CloseWaitDialog();
  virtual void SendExit();
  virtual void SendKeepAlive();
  virtual void SendActivateWindow();

  // True after Connect or Reconnect succeeded: both channels are there.
  bool IsConnected() const { return OwnChannel() != nullptr && PeerChannel() != nullptr; }

  // Set while ShowWaitDialog waits; CloseWaitDialog clears it.
  bool WaitFlag() const { return waiting_; }
  void SetWaitFlag(bool waiting) { waiting_ = waiting; }

  // The steps an endpoint builds the link from.
  void UseServerName(const std::string &serverName) { SetServerName(serverName); }
  // The plug-in's channel, named with this process's id: made new, or
  // reopened when a kept engine holds it.
  void MakeOwnChannel() { CreateOwnChannel(); }
  void ReopenOwnChannel() { OpenOwnChannel(); }
  // Records the engine's process and opens its channel.
  void AttachEngine(int enginePid) {
    WatchPeer(enginePid);
    OpenPeerChannel();
  }
  // Records the engine's process only (before its channel exists).
  void WatchEngine(int enginePid) { WatchPeer(enginePid); }
  void OpenEngineChannel() { OpenPeerChannel(); }
  void Debug(const std::string &text) const { DebugLine(text); }

 private:
  explicit ServerProxy(std::unique_ptr<ServerEndpoint> endpoint);

  std::unique_ptr<ServerEndpoint> endpoint_;
  bool waiting_ = false;
};
