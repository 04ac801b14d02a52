// One side's channel of the plug-in link: a request queue and a response
// queue, both of 10 slots of 768 bytes. The side that made the channel posts
// its requests and one-way messages on the request queue and waits for
// replies on the response queue; the other side takes from the request queue
// and answers on the response queue.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class MessageQueue;

class ProxyQueue {
 public:
  // Create or open the queue `name` of the link `server`. Exceptions of the
  // queue pass unchanged.
  ProxyQueue(const std::string& server, const std::string& name, bool create);
  ~ProxyQueue();

  MessageQueue& Queue() const { return *queue_; }

 private:
  std::shared_ptr<MessageQueue> queue_;
};

class ProxyChannel {
 public:
  // Makes the request queue, then the response queue, in the given mode.
  ProxyChannel(const std::string& server, const std::string& requestName, const std::string& responseName,
               bool create);
  ~ProxyChannel();
  ProxyChannel(const ProxyChannel&) = delete;
  ProxyChannel& operator=(const ProxyChannel&) = delete;

  bool Post(const void* msg, size_t len, int timeoutMs);
  bool WaitReply(void* buf, size_t len, int timeoutMs);
  bool TryReceive(void* buf, size_t len);
  bool Receive(void* buf, size_t len, int timeoutMs);
  bool Answer(const void* msg, size_t len, int timeoutMs);

  // Moves the duty to remove the channel's segments (true: this side does).
  void SetOwner(bool owner);
  bool IsCreated() const { return created_; }
  const std::string& RequestName() const { return requestName_; }
  const std::string& ResponseName() const { return responseName_; }

 private:
  bool created_;
  std::string requestName_;
  std::string responseName_;
  std::shared_ptr<ProxyQueue> request_;
  std::shared_ptr<ProxyQueue> response_;
};
