// The endpoints of the plug-in link.
//
// Each side creates one channel (named with its own process id) and opens the
// other's. A side posts its requests and one-way messages on its own channel
// and waits for replies there; it takes the peer's messages from the peer's
// channel and answers on it.
//
// Failures of the link are std::runtime_error with fixed texts (ipc_text
// below); those of queues and buffers are InterProcessException. A post that
// finds no room in time, or a peer found dead while a request waits, marks
// the endpoint broken for good: later sends throw at once without touching
// the queues. Taking the peer's messages and answering them still work.
//
// Reply waits run in short pieces; the peer's liveness is tested every
// `livenessMs`, so a dead peer ends a request within about that time, and the
// "not responding" line comes once per slice. Every time is the endpoint's
// LinkTimings.
//
// Threads: any thread may send; the send lock keeps one request in flight
// per endpoint. Taking and handling the peer's messages runs on the polling
// thread. Progress and abort posts from render threads go through TryPostNow,
// which never waits and never throws.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ipc/link_timings.h"
#include "ipc/wire/messages.h"

class IMutex;
class ProcessWatch;
class ProxyChannel;

namespace ipc_text {
inline constexpr const char* kComsBroken = "Coms are broken";
inline constexpr const char* kComsBrokenInSendMessage = "Coms are broken in sendMessage.";
inline constexpr const char* kUnableToSendMessage = "Unable to send message on outgoing channel.";
inline constexpr const char* kUnableToPostMessage = "Unable to post message on outgoing channel.";
inline constexpr const char* kRemoteNotRunning = "The remote process is not running.";
inline constexpr const char* kRemoteNotResponding = "The remote process is running but is not responding.";
inline constexpr const char* kRemoteNoReply = "The remote process did not reply in time.";
inline constexpr const char* kUnexpectedSelector = "Unexpected selector received.";
inline constexpr const char* kUnknownSelector = "Unknown selector in handleRequest.";
inline constexpr const char* kUnableToSendResponse = "Unable to send response";
}  // namespace ipc_text

class ProxyBase {
 public:
  using Handler = std::function<void(msgBase*)>;
  // Where the link's failure and wait lines go; stderr by default.
  using DebugSink = std::function<void(const std::string&)>;

  explicit ProxyBase(LinkTimings timings = LinkTimings::Defaults());
  virtual ~ProxyBase();
  ProxyBase(const ProxyBase&) = delete;
  ProxyBase& operator=(const ProxyBase&) = delete;

  // "kwipcreq" / "kwipcrsp" + server name + decimal pid.
  std::string RequestChannelName(int pid) const;
  std::string ResponseChannelName(int pid) const;

  // Replaces an earlier handler of the selector.
  void RegisterHandler(int selector, Handler handler);
  // Calls the selector's handler; "Unknown selector in handleRequest." when
  // there is none. What the handler throws passes unchanged.
  void handleRequest(msgBase* msg);
  // Takes at most one message of the peer (waiting up to timeoutMs when none
  // is there) and handles it. False when nothing came.
  bool ProcessIncoming(int timeoutMs);

  // Answers the peer on its channel; "Unable to send response" when there is
  // no room within responseMs. Takes no send lock and leaves the broken flag.
  void SendResponse(const void* msg, size_t len);
  template <class M>
  void SendResponse(const M& reply) {
    SendResponse(reply.Bytes(), M::kSize);
  }

  // False once the peer process has ended (pid 0: always true).
  bool IsPeerAlive();

  // One-way message on the own channel.
  template <class M>
  void sendMessage(const M& msg) {
    SendMessageBytes(msg.Bytes(), M::kSize);
  }
  // Posts the request and waits for its reply of type R, testing the peer
  // between pieces; sliceMs is the time between "not responding" lines.
  template <class Q, class R>
  std::shared_ptr<R> sendRequest(const Q& request, int sliceMs) {
    auto reply = std::make_shared<R>();
    RequestBytes(request.Bytes(), Q::kSize, sliceMs, R::kSelector, reply->Bytes(), R::kSize);
    return reply;
  }
  template <class Q, class R>
  std::shared_ptr<R> sendRequest(const Q& request) {
    return sendRequest<Q, R>(request, timings_.sliceMs);
  }
  // For progress and abort polls from any thread: posts only when the send
  // lock is free and a slot is free at once; otherwise drops the message.
  // Never waits for a reply, never throws, never marks the link broken.
  template <class M>
  bool TryPostNow(const M& msg) noexcept {
    return TryPostBytes(msg.Bytes(), M::kSize);
  }

  bool IsBroken() const { return broken_.load(); }
  const std::string& ServerName() const { return serverName_; }
  int PeerPid() const { return peerPid_; }
  const LinkTimings& Timings() const { return timings_; }
  void SetDebugSink(DebugSink sink);

  // The plug-in's message loop runs while this is set.
  bool RunFlag() const { return running_.load(); }
  void SetRunFlag(bool run) { running_.store(run); }

  ProxyChannel* OwnChannel() const { return ownChannel_.get(); }
  ProxyChannel* PeerChannel() const { return peerChannel_.get(); }

 protected:
  // The set-up steps of the two sides' constructors.
  void SetServerName(const std::string& serverName) { serverName_ = serverName; }
  void WatchPeer(int pid);
  // Creates the channel named with this process's id.
  void CreateOwnChannel();
  // Opens the channel named with this process's id, made by an earlier
  // endpoint of this process and held since by the peer.
  void OpenOwnChannel();
  // Opens the channel named with the peer's id.
  void OpenPeerChannel();
  void DebugLine(const std::string& text) const;

 private:
  void SendMessageBytes(const void* msg, size_t len);
  void RequestBytes(const void* request, size_t len, int sliceMs, int32_t replySelector, void* reply,
                    size_t replyLen);
  bool TryPostBytes(const void* msg, size_t len) noexcept;
  [[noreturn]] void Fail(const char* text, bool markBroken);

  LinkTimings timings_;
  int peerPid_ = 0;
  std::shared_ptr<ProcessWatch> peerWatch_;
  std::string serverName_;
  std::shared_ptr<ProxyChannel> ownChannel_;
  std::shared_ptr<ProxyChannel> peerChannel_;
  std::map<int, Handler> handlers_;
  std::shared_ptr<IMutex> sendLock_;
  std::atomic<bool> broken_{false};
  std::atomic<bool> running_{false};
  DebugSink debugSink_;
};

// The engine's endpoint: opens the plug-in's channel (which must exist), then
// creates its own, and answers pings.
class ClientProxy : public ProxyBase {
 public:
  // Exceptions of the channels leave the constructor.
  ClientProxy(const std::string& serverName, int clientPid, LinkTimings timings = LinkTimings::Defaults());
  ~ClientProxy() override;

  void OnPing(msgBase* msg);
};
