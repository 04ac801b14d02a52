/*
 * Implements a recursive lock for the threads of one process and a robust lock that two processes
 * share through a segment. The creating side of NamedMutex initialises the pthread mutex in place
 * and then publishes a ready mark; the opening side accepts the segment only with the right size
 * and that mark. Lock and TryLock pass their pthread result to Acquired, which decides between
 * held, busy and unusable. Only the side with owner_ set removes the segment's name.
 */
#include "ipc/mutex.h"

#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "ipc/ipc_error.h"
#include "ipc/shared_segment.h"

namespace {

// Written last by the creator: an opener never uses a half-made lock.
constexpr uint32_t kReadyMark = 0x4d6b7458;

}  // namespace

// Both processes map this layout, and an opener requires the segment to have exactly this size, so
// a change here must reach both sides.
struct NamedMutex::Shared {
  uint32_t ready;
  uint32_t reserved;
  pthread_mutex_t mutex;
};

// Being recursive, the lock can be taken again by the thread that holds it, and it is free only
// after as many Unlock calls.
Mutex::Mutex() {
  pthread_mutexattr_t attributes;
  bool made = pthread_mutexattr_init(&attributes) == 0;
  made = made && pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
         pthread_mutex_init(&mutex_, &attributes) == 0;
  pthread_mutexattr_destroy(&attributes);
  if (!made) throw std::runtime_error(ipc_text::kCannotCreateUnnamedMutex);
}

Mutex::~Mutex() { pthread_mutex_destroy(&mutex_); }

void Mutex::Lock() { pthread_mutex_lock(&mutex_); }

void Mutex::Unlock() { pthread_mutex_unlock(&mutex_); }

bool Mutex::TryLock() { return pthread_mutex_trylock(&mutex_) == 0; }

NamedMutex::NamedMutex(const std::string& server, const std::string& name, IpcMode mode)
    : segment_(SegmentName(server, name)), name_(name) {
  const char* failure = mode == IpcMode::kCreate ? ipc_text::kCannotCreateMutex : ipc_text::kCannotOpenMutex;
  if (!IsValidServerName(server) || !IsValidWireName(name)) throw std::runtime_error(failure);
  SegmentView view;
  if (mode == IpcMode::kCreate) {
    if (CreateSegment(segment_, sizeof(Shared), view) != SegmentResult::kDone) throw std::runtime_error(failure);
    // Value-initialisation zeroes `ready`, so openers refuse the lock until the mark is stored
    // below.
    auto* shared = new (view.address) Shared();
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    // Process sharing lets the peer use the mutex from its own mapping; robustness makes a
    // holder's death show up as EOWNERDEAD instead of an endless wait. No recursive type is set,
    // so a thread must not lock it twice.
    made = made && pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
           pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
           pthread_mutex_init(&shared->mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    if (!made) {
      // The destructor does not run when a constructor throws, so the mapping and the name are
      // given back here.
      UnmapSegment(view);
      RemoveSegmentName(segment_);
      throw std::runtime_error(failure);
    }
    // The release store pairs with the opener's acquire load: whoever reads the mark also sees the
    // finished mutex.
    __atomic_store_n(&shared->ready, kReadyMark, __ATOMIC_RELEASE);
    shared_ = shared;
    owner_ = true;
    return;
  }
  if (OpenSegment(segment_, view) != SegmentResult::kDone) throw std::runtime_error(failure);
  auto* shared = static_cast<Shared*>(view.address);
  // An opener that comes too early gets the exception; it does not wait for the mark, so trying
  // again is up to the caller.
  if (view.bytes != sizeof(Shared) || __atomic_load_n(&shared->ready, __ATOMIC_ACQUIRE) != kReadyMark) {
    UnmapSegment(view);
    throw std::runtime_error(failure);
  }
  shared_ = shared;
}

NamedMutex::~NamedMutex() {
  // Never destroyed: the peer may hold or wait on it.
  SegmentView view{shared_, sizeof(Shared)};
  UnmapSegment(view);
  if (owner_) RemoveSegmentName(segment_);
}

// EBUSY comes from TryLock and is the only result that returns false. With EOWNERDEAD the caller
// already holds the lock, but it must be marked consistent before the unlock, or the mutex becomes
// permanently unusable. Other results throw.
bool NamedMutex::Acquired(int result) {
  if (result == 0) return true;
  if (result == EBUSY) return false;
  // The holder died: the guarded data is checked by its user (a queue checks
  // its header at each use).
  if (result == EOWNERDEAD && pthread_mutex_consistent(&shared_->mutex) == 0) return true;
  throw std::runtime_error(ipc_text::kMutexNotRecoverable);
}

// The returned bool can be ignored: a blocking lock either ends up held or makes Acquired throw.
void NamedMutex::Lock() { Acquired(pthread_mutex_lock(&shared_->mutex)); }

void NamedMutex::Unlock() { pthread_mutex_unlock(&shared_->mutex); }

bool NamedMutex::TryLock() { return Acquired(pthread_mutex_trylock(&shared_->mutex)); }

// Changes only this side's flag, so the peer's has to be set the opposite way for exactly one side
// to remove the name.
void NamedMutex::SetOwner(bool owner) { owner_ = owner; }
