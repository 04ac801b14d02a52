/*
 * Replaces the global operator new and delete with malloc and free, sending the new forms through
 * Allocate, which counts large worker requests and then throws, waits or allocates. Global atomics
 * hold the fault and its size limit; ScopedAllocationFault sets them and its destructor clears the
 * fault. The main thread is never held, so it stays free to call Lift.
 */
#include "failing_allocation.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<int> gFault{int(AllocationFault::kNone)};
std::atomic<size_t> gMinimumBytes{0};
std::atomic<uint64_t> gLargeWorkerAllocations{0};
// Static initialisation runs on the main thread.
const std::thread::id gMainThread = std::this_thread::get_id();

// Worker allocations from this size on are counted: every resample pass makes some.
constexpr size_t kCountedBytes = 4096;

void* Allocate(size_t size) {
  const bool worker = std::this_thread::get_id() != gMainThread;
  if (worker && size >= kCountedBytes) ++gLargeWorkerAllocations;
  const auto fault = AllocationFault(gFault.load());
  if (fault != AllocationFault::kNone && size >= gMinimumBytes.load()) {
    if (fault == AllocationFault::kFailEverywhere || (worker && fault == AllocationFault::kFailOnWorkers))
      throw std::bad_alloc();
    while (worker && AllocationFault(gFault.load()) == AllocationFault::kHoldWorkers)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // malloc(0) may return null, which would pass for running out of memory, so an empty request
  // takes one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

ScopedAllocationFault::ScopedAllocationFault(AllocationFault fault, size_t minimumBytes) {
  // The limit goes in before the fault, so a thread that sees this fault compares against its
  // limit.
  gMinimumBytes = minimumBytes;
  gFault = int(fault);
}

ScopedAllocationFault::~ScopedAllocationFault() { Lift(); }

void ScopedAllocationFault::Lift() { gFault = int(AllocationFault::kNone); }

uint64_t LargeWorkerAllocations() { return gLargeWorkerAllocations.load(); }

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
