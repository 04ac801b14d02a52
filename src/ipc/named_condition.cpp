/*
 * Lets one process sleep until another raises a shared counter, or until the time is up. One
 * IPCMemoryBuffer holds both words: a waiter count that lets notify skip the wake call, and a
 * sequence that is the futex itself. A waiter notes the sequence under the caller's lock, releases
 * that lock, sleeps only while the sequence is unchanged, then locks again. Callers must test
 * their own state after a return.
 */
#include "ipc/named_condition.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "ipc/ipc_error.h"
#include "ipc/link_timings.h"
#include "ipc/memory_buffer.h"
#include "ipc/mutex.h"

namespace {

constexpr int kConditionPayload = 8;  // waiter count, then the sequence word

// Shared futexes: no FUTEX_PRIVATE_FLAG, the peer process waits on the same word.
long Futex(uint32_t* word, int operation, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, word, operation, value, timeout, nullptr, 0);
}

}  // namespace

NamedCondition::NamedCondition(const std::string& server, const std::string& name, IpcMode mode) {
  if (mode == IpcMode::kCreate) {
    buffer_ = std::make_unique<IPCMemoryBuffer>(server, name, "", kConditionPayload, false);
  } else {
    buffer_ = std::make_unique<IPCMemoryBuffer>(server, false);
    buffer_->Open(name);
    // timed_wait and notify touch all 8 bytes without a check, so a segment of another size is
    // refused here.
    if (buffer_->Size() != kConditionPayload) throw InterProcessException(ipc_text::kErrorOpeningEvent);
  }
  owner_ = buffer_->IsCreateMode();
}

NamedCondition::~NamedCondition() = default;

void NamedCondition::timed_wait(IMutex& held, int timeoutMs) {
  auto* waiters = static_cast<int32_t*>(buffer_->Data());
  auto* sequence = reinterpret_cast<uint32_t*>(waiters + 1);
  // Read while the lock is still held: after Unlock the value could already include a notify, and
  // the wait would sleep through it.
  const uint32_t seen = __atomic_load_n(sequence, __ATOMIC_ACQUIRE);
  __atomic_add_fetch(waiters, 1, __ATOMIC_ACQ_REL);
  held.Unlock();
  const int64_t deadline = MonotonicMs() + std::max(timeoutMs, 0);
  bool failed = false;
  for (;;) {
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) break;
    // FUTEX_WAIT takes a relative time, so the rest is worked out again after EINTR; 1500 ms gives
    // 1 s and 500000000 ns.
    timespec timeout{time_t(left / 1000), long(left % 1000) * 1000000L};
    if (Futex(sequence, FUTEX_WAIT, seen, &timeout) == 0) break;
    if (errno == EAGAIN || errno == ETIMEDOUT) break;  // notified before we slept, or time is up
    if (errno == EINTR) continue;
    failed = true;
    break;
  }
  __atomic_sub_fetch(waiters, 1, __ATOMIC_ACQ_REL);
  if (failed) throw InterProcessException(ipc_text::kWaitFailed);
  held.Lock();
}

void NamedCondition::notify() {
  auto* waiters = static_cast<int32_t*>(buffer_->Data());
  auto* sequence = reinterpret_cast<uint32_t*>(waiters + 1);
  __atomic_add_fetch(sequence, 1, __ATOMIC_ACQ_REL);
  // A killed waiter leaves the count high: that costs one needless wake, never a block.
  if (__atomic_load_n(waiters, __ATOMIC_ACQUIRE) != 0) Futex(sequence, FUTEX_WAKE, 1, nullptr);
}

void NamedCondition::SetOwner(bool owner) {
  owner_ = owner;
  buffer_->SetOwner(owner);
}
