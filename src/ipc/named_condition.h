// A condition across processes, in one segment named as the condition.
//
// Layout: int32 payload size (8), int32 waiter count, uint32 sequence. It is
// not a pthread_cond: a waiter killed inside a shared pthread_cond wait can
// make the next signal block for ever. Waiters and notifiers both hold the
// queue lock when they touch the words; the wait itself is a shared futex wait
// on the sequence, so a dead waiter costs nothing but a stale count.
#pragma once

#include <memory>
#include <string>

#include "ipc/ipc_names.h"

class IMutex;
class IPCMemoryBuffer;

class NamedCondition {
 public:
  // Throws InterProcessException (the buffer's texts, or "Error opening event
  // in NamedCondition" for a segment that is not a condition).
  NamedCondition(const std::string& server, const std::string& name, IpcMode mode);
  ~NamedCondition();
  NamedCondition(const NamedCondition&) = delete;
  NamedCondition& operator=(const NamedCondition&) = delete;

  // The caller holds `held`; returns with it held again after a wake-up or
  // the time-out, reporting neither. A failed wait throws
  // "Wait failed in NamedCondition::timed_wait" with `held` not locked.
  void timed_wait(IMutex& held, int timeoutMs);
  // Under the queue lock: wakes one waiter; a waiter that is about to wait
  // sees the raised sequence and returns at once.
  void notify();
  void SetOwner(bool owner);
  bool IsOwner() const { return owner_; }

 private:
  std::unique_ptr<IPCMemoryBuffer> buffer_;
  bool owner_ = false;
};
