// A ring of fixed-size slots in shared memory, guarded by a named lock and two
// named conditions: four segments Q, Q_mutex, Q_sentCond, Q_receivedCond.
//
// Layout of Q (little-endian, from the start of the segment): int32 payload
// size, int32 slot count N, int32 slot size S, int32 read index, N int32 full
// flags, N slots of S bytes. The link's queues have N = 10 and S = 768, so the
// segment is 7736 bytes. The peer's header is checked at each use; a bad one
// throws "IPC queue is corrupt".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ipc/ipc_names.h"

class IMutex;
class NamedMutex;
class NamedCondition;
class IPCMemoryBuffer;

inline constexpr int kLinkSlotCount = 10;
inline constexpr int kLinkSlotSize = 768;
inline constexpr int kQueueHeaderBytes = 12;  // N, S, read index (after the size word)

constexpr int QueuePayloadBytes(int slots, int slotSize) {
  return slots * (slotSize + 4) + kQueueHeaderBytes;
}
static_assert(QueuePayloadBytes(kLinkSlotCount, kLinkSlotSize) + 4 == 7736,
              "the link's queue segment is 7736 bytes");

class MessageQueue {
 public:
  // Create mode. Throws what the lock, conditions and buffer throw.
  MessageQueue(const std::string& server, const std::string& name, int slots, int slotSize);
  // Open mode: the queue must exist with the link's 10 slots of 768 bytes.
  MessageQueue(const std::string& server, const std::string& name);
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // True when queued. Waits up to timeoutMs in all for a free slot; a message
  // longer than a slot is refused (false) and nothing changes.
  bool Send(const void* msg, size_t len, int timeoutMs);
  // True when a message was taken; min(len, slot size) bytes of its slot are
  // copied, the rest of `buf` is zeroed. Waits up to timeoutMs in all.
  bool Receive(void* buf, size_t len, int timeoutMs);
  // Receive without waiting.
  bool TryReceive(void* buf, size_t len);

  // Moves the duty to remove the four segments (true: this side removes them).
  void SetOwner(bool owner);
  bool IsCreateMode() const { return createMode_; }
  const std::string& Name() const { return name_; }

 private:
  // The ring as checked under the queue lock; the read index is read once.
  struct Ring {
    int32_t* readIndex = nullptr;
    int32_t* full = nullptr;
    unsigned char* slots = nullptr;
    int read = 0;
  };
  // Throws InterProcessException "IPC queue is corrupt".
  Ring CheckedRing() const;
  bool TakeLocked(const Ring& ring, void* buf, size_t len);
  // Runs `attempt` under the queue lock until it succeeds or timeoutMs have
  // passed in all, waiting on `condition` in between.
  template <typename Attempt>
  bool UntilDone(NamedCondition& condition, int timeoutMs, Attempt attempt);

  int expectedSlots_ = kLinkSlotCount;
  int expectedSlotSize_ = kLinkSlotSize;
  bool createMode_ = false;
  std::shared_ptr<IPCMemoryBuffer> buffer_;
  std::shared_ptr<NamedMutex> lock_;
  std::shared_ptr<NamedCondition> sentCondition_;
  std::shared_ptr<NamedCondition> receivedCondition_;
  std::string name_;
};
