/*
 * Pairs two message queues so that each direction of a link has its own. The side that posts uses
 * Post and WaitReply; the other uses TryReceive or Receive, then Answer. Nothing here enforces the
 * roles: a side that called Receive on the channel it posts on would take back its own message.
 */
#include "ipc/proxy_channel.h"

#include "ipc/message_queue.h"

// Only the creator gives a slot count and size; an opener passes just the names.
ProxyQueue::ProxyQueue(const std::string& server, const std::string& name, bool create)
    : queue_(create ? std::make_shared<MessageQueue>(server, name, kLinkSlotCount, kLinkSlotSize)
                    : std::make_shared<MessageQueue>(server, name)) {}

ProxyQueue::~ProxyQueue() = default;

ProxyChannel::ProxyChannel(const std::string& server, const std::string& requestName,
                           const std::string& responseName, bool create)
    : created_(create),
      requestName_(requestName),
      responseName_(responseName),
      request_(std::make_shared<ProxyQueue>(server, requestName, create)),
      response_(std::make_shared<ProxyQueue>(server, responseName, create)) {}

ProxyChannel::~ProxyChannel() {
  response_.reset();
  request_.reset();
}

bool ProxyChannel::Post(const void* msg, size_t len, int timeoutMs) {
  return request_->Queue().Send(msg, len, timeoutMs);
}

bool ProxyChannel::WaitReply(void* buf, size_t len, int timeoutMs) {
  return response_->Queue().Receive(buf, len, timeoutMs);
}

bool ProxyChannel::TryReceive(void* buf, size_t len) { return request_->Queue().TryReceive(buf, len); }

bool ProxyChannel::Receive(void* buf, size_t len, int timeoutMs) {
  return request_->Queue().Receive(buf, len, timeoutMs);
}

bool ProxyChannel::Answer(const void* msg, size_t len, int timeoutMs) {
  return response_->Queue().Send(msg, len, timeoutMs);
}

void ProxyChannel::SetOwner(bool owner) {
  // IsCreated returns this flag, so after a change it tells who removes the segments, not who made
  // them.
  created_ = owner;
  request_->Queue().SetOwner(owner);
  response_->Queue().SetOwner(owner);
}
