/*
 * Runs one endpoint of a two-process link. Outgoing traffic goes through ownChannel_ under
 * sendLock_, and a request keeps that lock until its reply arrives. Incoming messages come from
 * peerChannel_, reach a handler through the selector map, and are answered on that same channel
 * without the lock. A failed post in sendMessage or sendRequest, a dead peer or an overdue reply
 * sets broken_, which nothing here clears. Server name and peer id must be set before the
 * channels, whose names are built from them.
 */
#include "ipc/proxy_base.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "ipc/mutex.h"
#include "ipc/process_watch.h"
#include "ipc/proxy_channel.h"

ProxyBase::ProxyBase(LinkTimings timings)
    : timings_(std::move(timings)), sendLock_(std::make_shared<Mutex>()) {
  if (!timings_.now) timings_.now = MonotonicMs;
}

ProxyBase::~ProxyBase() {
  sendLock_.reset();
  handlers_.clear();
  peerChannel_.reset();
  ownChannel_.reset();
  peerWatch_.reset();
}

std::string ProxyBase::RequestChannelName(int pid) const {
  // Both processes must build the same text to meet: server "A" and pid 42 give "kwipcreqA42".
  return "kwipcreq" + serverName_ + std::to_string(pid);
}

std::string ProxyBase::ResponseChannelName(int pid) const {
  return "kwipcrsp" + serverName_ + std::to_string(pid);
}

void ProxyBase::WatchPeer(int pid) {
  peerPid_ = pid;
  peerWatch_ = std::make_shared<ProcessWatch>(pid_t(pid));
}

void ProxyBase::CreateOwnChannel() {
  const int own = int(getpid());
  ownChannel_ =
      std::make_shared<ProxyChannel>(serverName_, RequestChannelName(own), ResponseChannelName(own), true);
}

void ProxyBase::OpenOwnChannel() {
  const int own = int(getpid());
  ownChannel_ =
      std::make_shared<ProxyChannel>(serverName_, RequestChannelName(own), ResponseChannelName(own), false);
}

void ProxyBase::OpenPeerChannel() {
  peerChannel_ = std::make_shared<ProxyChannel>(serverName_, RequestChannelName(peerPid_),
                                                ResponseChannelName(peerPid_), false);
}

void ProxyBase::SetDebugSink(DebugSink sink) { debugSink_ = std::move(sink); }

void ProxyBase::DebugLine(const std::string& text) const {
  if (debugSink_) debugSink_(text);
  else std::fprintf(stderr, "daubery link: %s\n", text.c_str());
}

void ProxyBase::Fail(const char* text, bool markBroken) {
  if (markBroken) {
    broken_.store(true);
    DebugLine(text);
  }
  throw std::runtime_error(text);
}

void ProxyBase::RegisterHandler(int selector, Handler handler) { handlers_[selector] = std::move(handler); }

void ProxyBase::handleRequest(msgBase* msg) {
  const auto found = handlers_.find(msg->Selector());
  if (found == handlers_.end()) throw std::runtime_error(ipc_text::kUnknownSelector);
  // A copy: the handler may register handlers itself.
  const Handler handler = found->second;
  handler(msg);
}

bool ProxyBase::ProcessIncoming(int timeoutMs) {
  if (!peerChannel_) return false;
  WireSlot buffer;
  if (!peerChannel_->TryReceive(buffer.bytes, sizeof buffer.bytes)) {
    // Waits only when the first try found nothing and timeoutMs is positive; with 0 or less the
    // call is a pure poll.
    if (timeoutMs <= 0 || !peerChannel_->Receive(buffer.bytes, sizeof buffer.bytes, timeoutMs)) return false;
  }
  // The message lives in this stack frame, so a handler that needs it later must copy it out with
  // As.
  handleRequest(buffer.Base());
  return true;
}

void ProxyBase::SendResponse(const void* msg, size_t len) {
  if (!peerChannel_ || !peerChannel_->Answer(msg, len, timings_.responseMs))
    throw std::runtime_error(ipc_text::kUnableToSendResponse);
}

bool ProxyBase::IsPeerAlive() { return !peerWatch_ || peerWatch_->IsRunning(); }

void ProxyBase::SendMessageBytes(const void* msg, size_t len) {
  if (broken_.load()) throw std::runtime_error(ipc_text::kComsBrokenInSendMessage);
  MutexLocker locked(*sendLock_);
  if (!ownChannel_ || !ownChannel_->Post(msg, len, timings_.postMs)) Fail(ipc_text::kUnableToSendMessage, true);
}

// The clock is looked at only between pieces, so the reply limit and the liveness test can come
// late by about one piece.
void ProxyBase::RequestBytes(const void* request, size_t len, int sliceMs, int32_t replySelector, void* reply,
                             size_t replyLen) {
  if (broken_.load()) throw std::runtime_error(ipc_text::kComsBroken);
  // Held until the reply: the next reply on the own channel is this one's.
  MutexLocker locked(*sendLock_);
  if (!ownChannel_ || !ownChannel_->Post(request, len, timings_.postMs))
    Fail(ipc_text::kUnableToPostMessage, true);

  WireSlot buffer;
  // At least 1: a piece of zero or less would give waits of no length and a busy loop.
  const int piece = timings_.replyPieceMs > 0 ? timings_.replyPieceMs : 1;
  sliceMs = std::max(sliceMs, piece);
  const int64_t waitStart = timings_.now();
  int64_t sliceStart = waitStart;
  int64_t lastLivenessTest = sliceStart;
  while (!ownChannel_->WaitReply(buffer.bytes, sizeof buffer.bytes, piece)) {
    const int64_t now = timings_.now();
    // A peer that lives but never answers would hold this thread for ever;
    // a reply after the limit would be taken for the next request's.
    if (now - waitStart >= timings_.replyLimitMs) Fail(ipc_text::kRemoteNoReply, true);
    const bool sliceOver = now - sliceStart >= sliceMs;
    // With pieces of 100 ms and livenessMs 250, the test is skipped at 100 and 200 ms and runs at
    // 300. The end of a slice forces a test too, so the "not responding" line is written only for
    // a peer that has just passed it.
    if (sliceOver || now - lastLivenessTest >= timings_.livenessMs) {
      lastLivenessTest = now;
      if (!IsPeerAlive()) Fail(ipc_text::kRemoteNotRunning, true);
    }
    if (sliceOver) {
      DebugLine(ipc_text::kRemoteNotResponding);
      sliceStart = now;
    }
  }
  if (buffer.Base()->Selector() != replySelector) throw std::runtime_error(ipc_text::kUnexpectedSelector);
  std::memcpy(reply, buffer.bytes, replyLen);
}

bool ProxyBase::TryPostBytes(const void* msg, size_t len) noexcept {
  if (broken_.load() || !ownChannel_) return false;
  try {
    if (!sendLock_->TryLock()) return false;
    bool posted = false;
    // The inner catch keeps a throwing Post from skipping Unlock; the outer one covers the lock
    // calls, since an exception leaving a noexcept function ends the program.
    try {
      posted = ownChannel_->Post(msg, len, 0);
    } catch (...) {
    }
    sendLock_->Unlock();
    return posted;
  } catch (...) {
    return false;
  }
}

ClientProxy::ClientProxy(const std::string& serverName, int clientPid, LinkTimings timings)
    : ProxyBase(std::move(timings)) {
  SetServerName(serverName);
  WatchPeer(clientPid);
  // The plug-in made its channel before it started this process.
  OpenPeerChannel();
  // Comes after the peer's channel is open, so a failure there throws before this process has
  // created any queue.
  CreateOwnChannel();
  RegisterHandler(kMsgPing, [this](msgBase* msg) { OnPing(msg); });
}

ClientProxy::~ClientProxy() = default;

// An answer that finds no room throws, and the exception leaves through ProcessIncoming.
void ClientProxy::OnPing(msgBase*) { SendResponse(msgPingResponse()); }
