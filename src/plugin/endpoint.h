// The plug-in's own endpoint: launches the engine found on disk, pings it,
// serves its requests while the call waits, and ends the link.
//
// Whenever the engine is found dead, every segment of the link's stem is
// removed before the failure leaves, so nothing of the call stays behind.
// Every wait is bounded by the engine's life, tested on a monotonic clock.
#pragma once

#include <string>

#include "plugin/server_proxy.h"

class EngineEndpoint : public ServerEndpoint {
public:
  void Connect(ServerProxy &proxy) override;
  bool Reconnect(ServerProxy &proxy, const std::string &serverName,
                 int enginePid) override;
  void RunMessageLoop(ServerProxy &proxy) override;
  bool ProcessOneMessage(ServerProxy &proxy) override;
  void ShowWaitDialog(ServerProxy &proxy, void *parentWindow) override;
  void CloseWaitDialog(ServerProxy &proxy) override;
  void SendExit(ServerProxy &proxy) override;
  void SendKeepAlive(ServerProxy &proxy) override;
  void SendActivateWindow(ServerProxy &proxy) override;
};

// The notice shown while the engine's window is up: English, or Japanese
// when LC_MESSAGES or LANG begins with "ja".
const char *WaitNoticeText();

// A new server name: nine random decimal digits whose stem has no segment.
std::string FreshServerName();
