// Test hook over the global operator new of the parallel tests: lets large
// allocations fail with std::bad_alloc, or wait, so the out-of-memory paths
// of the tile jobs can be driven and a level job can be held in flight.
// Small allocations (the thread pool's own bookkeeping) are never touched.
#pragma once

#include <cstddef>
#include <cstdint>

enum class AllocationFault {
  kNone,
  kFailOnWorkers,  // threads other than the main thread get std::bad_alloc
  kFailEverywhere,
  kHoldWorkers,    // worker threads wait until the fault is lifted
};

// Allocations of at least minimumBytes take the fault while it is set.
class ScopedAllocationFault {
 public:
  ScopedAllocationFault(AllocationFault fault, size_t minimumBytes);
  ~ScopedAllocationFault();
  ScopedAllocationFault(const ScopedAllocationFault&) = delete;
  ScopedAllocationFault& operator=(const ScopedAllocationFault&) = delete;

  // Ends the fault early (a held worker goes on).
  void Lift();
};

// Allocations of 4 KiB or more made on worker threads so far.
uint64_t LargeWorkerAllocations();
