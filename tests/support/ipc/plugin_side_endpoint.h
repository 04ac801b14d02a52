// The plug-in's end of a link for tests and test peers: its own channel is
// made at once (the engine opens it on start), the engine's is opened once
// the engine has made it.
#pragma once

#include <string>
#include <utility>

#include "ipc/proxy_base.h"

class PluginSideEndpoint : public ProxyBase {
 public:
  PluginSideEndpoint(const std::string& server, LinkTimings timings) : ProxyBase(std::move(timings)) {
    SetServerName(server);
    CreateOwnChannel();
  }
  void ConnectEngine(int enginePid) {
    WatchPeer(enginePid);
    OpenPeerChannel();
  }
};
