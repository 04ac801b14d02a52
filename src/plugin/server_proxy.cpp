#include "plugin/server_proxy.h"

#include <random>
#include <stdexcept>
#include <utility>

namespace {

// Until the plug-in's own launcher is there, a call cannot reach an engine.
class NoEngineEndpoint : public ServerEndpoint {
 public:
  void Connect(ServerProxy &) override { Fail(); }
  bool Reconnect(ServerProxy &, const std::string &, int) override { Fail(); }
  void RunMessageLoop(ServerProxy &) override { Fail(); }
  bool ProcessOneMessage(ServerProxy &) override { return false; }
  void ShowWaitDialog(ServerProxy &, void *) override { Fail(); }
  void CloseWaitDialog(ServerProxy &proxy) override { proxy.SetWaitFlag(false); }
  void SendExit(ServerProxy &) override {}
  void SendKeepAlive(ServerProxy &) override {}
  void SendActivateWindow(ServerProxy &) override {}

 private:
  [[noreturn]] static void Fail() { throw std::runtime_error("The engine cannot be started."); }
};

ServerEndpointFactory &Factory() {
  static ServerEndpointFactory factory;
  return factory;
}

std::unique_ptr<ServerEndpoint> MakeEndpoint() {
  std::unique_ptr<ServerEndpoint> endpoint;
  if (Factory()) endpoint = Factory()();
  if (!endpoint) endpoint = std::make_unique<NoEngineEndpoint>();
  return endpoint;
}

// Each call gets a new name, so a kept engine's objects never meet a new
// call's.
std::string FreshServerName() {
  std::random_device device;
  return std::to_string(std::uniform_int_distribution<int>(0, 32767)(device));
}

}  // namespace

void SetServerEndpointFactory(ServerEndpointFactory factory) { Factory() = std::move(factory); }

ServerProxy::ServerProxy() : ServerProxy(MakeEndpoint()) {}

ServerProxy::ServerProxy(std::unique_ptr<ServerEndpoint> endpoint)
    : ProxyBase(endpoint->Timings()), endpoint_(std::move(endpoint)) {
  SetServerName(FreshServerName());
}

ServerProxy::~ServerProxy() = default;

void ServerProxy::Connect() { endpoint_->Connect(*this); }
bool ServerProxy::Reconnect(const std::string &serverName, int enginePid) {
  return endpoint_->Reconnect(*this, serverName, enginePid);
}
void ServerProxy::RunMessageLoop() { endpoint_->RunMessageLoop(*this); }
bool ServerProxy::ProcessOneMessage() { return endpoint_->ProcessOneMessage(*this); }
void ServerProxy::ShowWaitDialog(void *parentWindow) { endpoint_->ShowWaitDialog(*this, parentWindow); }
void ServerProxy::CloseWaitDialog() { endpoint_->CloseWaitDialog(*this); }
void ServerProxy::SendExit() { endpoint_->SendExit(*this); }
void ServerProxy::SendKeepAlive() { endpoint_->SendKeepAlive(*this); }
void ServerProxy::SendActivateWindow() { endpoint_->SendActivateWindow(*this); }
