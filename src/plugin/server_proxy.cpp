/*
 * Every operation on the link passes the proxy itself to the endpoint that was made when the proxy
 * was constructed. A factory set later therefore affects only proxies constructed after it.
 */
#include "plugin/server_proxy.h"

#include <utility>

#include "plugin/endpoint.h"

namespace {

ServerEndpointFactory &Factory() {
  static ServerEndpointFactory factory;
  return factory;
}

std::unique_ptr<ServerEndpoint> MakeEndpoint() {
  std::unique_ptr<ServerEndpoint> endpoint;
  if (Factory())
    endpoint = Factory()();
  // A factory that returns null ends up here too, so the constructor below can use the endpoint
  // without a check.
  if (!endpoint)
    endpoint = std::make_unique<EngineEndpoint>();
  return endpoint;
}

} // namespace

void SetServerEndpointFactory(ServerEndpointFactory factory) {
  Factory() = std::move(factory);
}

ServerProxy::ServerProxy() : ServerProxy(MakeEndpoint()) {}

// The base is initialised before the member, so Timings() is called while the parameter still owns
// the endpoint; the move comes after it.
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
bool ServerProxy::ProcessOneMessage() {
  return endpoint_->ProcessOneMessage(*this);
}
void ServerProxy::ShowWaitDialog(void *parentWindow) {
  endpoint_->ShowWaitDialog(*this, parentWindow);
}
void ServerProxy::CloseWaitDialog() { endpoint_->CloseWaitDialog(*this); }
void ServerProxy::SendExit() { endpoint_->SendExit(*this); }
void ServerProxy::SendKeepAlive() { endpoint_->SendKeepAlive(*this); }
void ServerProxy::SendActivateWindow() { endpoint_->SendActivateWindow(*this); }
