// Locks of the link: an abstract lock, a process-private recursive one (an
// endpoint's send lock) and a named one shared by both processes (a queue's
// lock).
//
// NamedMutex is a robust process-shared pthread mutex in its own segment: when
// its holder dies, the next Lock takes it over and makes it consistent; the
// data it guards is checked by its user. Shared mutexes are unmapped, never
// destroyed, since the peer may still use them.
#pragma once

#include <pthread.h>

#include <string>

#include "ipc/ipc_names.h"

class IMutex {
 public:
  virtual ~IMutex() = default;
  // Waits without time-out. Throws std::runtime_error when the lock is unusable.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Takes the lock only when it is free (or already held by this thread for a
  // recursive lock); never waits.
  virtual bool TryLock() = 0;
};

class Mutex : public IMutex {
 public:
  // Throws std::runtime_error "Cannot create or open NamedMutex".
  Mutex();
  ~Mutex() override;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() override;
  void Unlock() override;
  bool TryLock() override;

 private:
  pthread_mutex_t mutex_;
};

class NamedMutex : public IMutex {
 public:
  // Create mode makes a new segment (never attaches to an existing one):
  // std::runtime_error "Cannot create NamedMutex". Open mode needs one made by
  // the same user with no group or other access: "Cannot open NamedMutex".
  NamedMutex(const std::string& server, const std::string& name, IpcMode mode);
  ~NamedMutex() override;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  void Lock() override;
  void Unlock() override;
  bool TryLock() override;

  // The creator removes the segment's name when it goes; this hands that duty
  // over (true: this side removes it).
  void SetOwner(bool owner);
  bool IsOwner() const { return owner_; }
  const std::string& Name() const { return name_; }

 private:
  struct Shared;
  // Takes the lock's result of pthread_mutex_(try)lock; true when held.
  bool Acquired(int result);

  std::string segment_;
  std::string name_;
  Shared* shared_ = nullptr;
  bool owner_ = false;
};

// Holds an IMutex for a scope.
class MutexLocker {
 public:
  explicit MutexLocker(IMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLocker() { mutex_.Unlock(); }
  MutexLocker(const MutexLocker&) = delete;
  MutexLocker& operator=(const MutexLocker&) = delete;

 private:
  IMutex& mutex_;
};
