/*
 * Passes fixed-size messages between processes through a ring in shared memory. Send fills the
 * first free slot and signals sentCondition_; Receive empties the slot at the read index and
 * signals receivedCondition_, so each side waits on the condition the other one signals. Both run
 * their attempt through UntilDone, which holds the queue lock and checks the ring anew before each
 * try. TryReceive makes a single attempt under the same lock.
 */
#include "ipc/message_queue.h"

#include <algorithm>
#include <cstring>

#include "ipc/ipc_error.h"
#include "ipc/link_timings.h"
#include "ipc/memory_buffer.h"
#include "ipc/mutex.h"
#include "ipc/named_condition.h"

namespace {

// Header words after the size word.
enum HeaderWord { kSlotCountWord = 0, kSlotSizeWord = 1, kReadIndexWord = 2 };

constexpr int kMaxSlots = 1024;
constexpr int kMaxSlotSize = 1 << 20;

}  // namespace

MessageQueue::MessageQueue(const std::string& server, const std::string& name, int slots, int slotSize)
    : expectedSlots_(slots), expectedSlotSize_(slotSize), createMode_(true), name_(name) {
  // The upper limits also keep the int arithmetic of QueuePayloadBytes in range: 1024 slots of 1
  // MiB come to just over 2^30 bytes.
  if (slots < 1 || slots > kMaxSlots || slotSize < 4 || slotSize > kMaxSlotSize) {
    throw InterProcessException(ipc_text::kCannotCreateMapping);
  }
  lock_ = std::make_shared<NamedMutex>(server, name + "_mutex", IpcMode::kCreate);
  sentCondition_ = std::make_shared<NamedCondition>(server, name + "_sentCond", IpcMode::kCreate);
  receivedCondition_ = std::make_shared<NamedCondition>(server, name + "_receivedCond", IpcMode::kCreate);
  // Held until the header is complete, so an opener waiting for this lock does not see a
  // half-filled one.
  MutexLocker locked(*lock_);
  buffer_ = std::make_shared<IPCMemoryBuffer>(server, name, "", QueuePayloadBytes(slots, slotSize), false);
  // A fresh segment is zero-filled: every flag clear, read index 0.
  auto* header = static_cast<int32_t*>(buffer_->Data());
  header[kSlotCountWord] = slots;
  header[kSlotSizeWord] = slotSize;
  header[kReadIndexWord] = 0;
}

// Opens the lock before the buffer so the header is read under it. The slot count and size stay at
// the link's defaults, and CheckedRing is called only for its exception when the segment differs
// from them.
MessageQueue::MessageQueue(const std::string& server, const std::string& name) : name_(name) {
  lock_ = std::make_shared<NamedMutex>(server, name + "_mutex", IpcMode::kOpen);
  sentCondition_ = std::make_shared<NamedCondition>(server, name + "_sentCond", IpcMode::kOpen);
  receivedCondition_ = std::make_shared<NamedCondition>(server, name + "_receivedCond", IpcMode::kOpen);
  MutexLocker locked(*lock_);
  buffer_ = std::make_shared<IPCMemoryBuffer>(server, false);
  buffer_->Open(name);
  CheckedRing();
}

MessageQueue::~MessageQueue() = default;

// Compares the header with this side's own slot count and size, then computes the pointers from
// those, not from the shared words. The caller must hold the queue lock.
MessageQueue::Ring MessageQueue::CheckedRing() const {
  auto* header = static_cast<int32_t*>(buffer_->Data());
  if (!header || buffer_->Size() != QueuePayloadBytes(expectedSlots_, expectedSlotSize_) ||
      header[kSlotCountWord] != expectedSlots_ || header[kSlotSizeWord] != expectedSlotSize_) {
    throw InterProcessException(ipc_text::kQueueCorrupt);
  }
  Ring ring;
  ring.readIndex = header + kReadIndexWord;
  // Copied once, so the value that passes the range check is the same one later used to index the
  // flags and slots.
  ring.read = *ring.readIndex;
  if (ring.read < 0 || ring.read >= expectedSlots_) throw InterProcessException(ipc_text::kQueueCorrupt);
  // With 10 slots the flags start 12 bytes into the payload and take 40, so slot 0 starts at byte
  // 52 and slot 3 at 52 + 3 * 768 = 2356.
  ring.full = header + kQueueHeaderBytes / 4;
  ring.slots = reinterpret_cast<unsigned char*>(ring.full + expectedSlots_);
  return ring;
}

// The attempt comes before the time check, so a zero or negative timeout still gives one try. The
// deadline is fixed before the lock is taken: time spent getting the lock counts too, although
// that wait itself has no limit.
template <typename Attempt>
bool MessageQueue::UntilDone(NamedCondition& condition, int timeoutMs, Attempt attempt) {
  const int64_t deadline = MonotonicMs() + std::max(timeoutMs, 0);
  lock_->Lock();
  bool done = false;
  try {
    for (;;) {
      done = attempt(CheckedRing());
      const int64_t left = deadline - MonotonicMs();
      if (done || left <= 0) break;
      // A wake-up that finds nothing changed waits again for the time left.
      try {
        condition.timed_wait(*lock_, int(std::min<int64_t>(left, 1 << 30)));
      } catch (...) {
        lock_->Lock();  // the failed wait gave the lock up; the handler below gives it back
        throw;
      }
    }
  } catch (...) {
    lock_->Unlock();
    throw;
  }
  lock_->Unlock();
  return done;
}

// Searching from the read index keeps messages in order, because the full slots form one run
// starting there. With read index 8 and slots 8 and 9 full, the third try is (8 + 2) % 10 = 0.
bool MessageQueue::Send(const void* msg, size_t len, int timeoutMs) {
  if (len > size_t(expectedSlotSize_)) return false;
  return UntilDone(*receivedCondition_, timeoutMs, [&](const Ring& ring) {
    for (int j = 0; j < expectedSlots_; ++j) {
      const int slot = (ring.read + j) % expectedSlots_;
      if (ring.full[slot] != 0) continue;
      std::memcpy(ring.slots + size_t(slot) * size_t(expectedSlotSize_), msg, len);
      ring.full[slot] = 1;
      sentCondition_->notify();
      return true;
    }
    return false;
  });
}

// Needs the queue lock and a ring checked under it. An empty slot at the read index means an empty
// queue, since messages are taken strictly in ring order.
bool MessageQueue::TakeLocked(const Ring& ring, void* buf, size_t len) {
  if (ring.full[ring.read] == 0) return false;
  const size_t copied = std::min(len, size_t(expectedSlotSize_));
  std::memcpy(buf, ring.slots + size_t(ring.read) * size_t(expectedSlotSize_), copied);
  if (len > copied) std::memset(static_cast<char*>(buf) + copied, 0, len - copied);
  // The slot is released only after its bytes are copied out. The index then moves on by one and
  // wraps, from 9 to 0 with 10 slots.
  ring.full[ring.read] = 0;
  *ring.readIndex = (ring.read + 1) % expectedSlots_;
  receivedCondition_->notify();
  return true;
}

bool MessageQueue::Receive(void* buf, size_t len, int timeoutMs) {
  return UntilDone(*sentCondition_, timeoutMs, [&](const Ring& ring) { return TakeLocked(ring, buf, len); });
}

bool MessageQueue::TryReceive(void* buf, size_t len) {
  MutexLocker locked(*lock_);
  return TakeLocked(CheckedRing(), buf, len);
}

// The flag goes to all four parts together, as each removes its own segment name.
void MessageQueue::SetOwner(bool owner) {
  createMode_ = owner;
  buffer_->SetOwner(owner);
  lock_->SetOwner(owner);
  sentCondition_->SetOwner(owner);
  receivedCondition_->SetOwner(owner);
}
