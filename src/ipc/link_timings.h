// Every time of the plug-in link in one injectable record, so tests can run the
// link's waits short. Times are milliseconds of a monotonic clock.
#pragma once

#include <cstdint>
#include <functional>

// Milliseconds of CLOCK_MONOTONIC: never jumps with the wall clock.
int64_t MonotonicMs();

struct LinkTimings {
  int postMs = 10000;          // a post waits this long for a free slot
  int sliceMs = 60000;         // a reply slice: one "not responding" line each
  int replyLimitMs = 300000;   // a live peer that has not replied by then breaks the link
  int replyPieceMs = 250;      // reply waits are cut into pieces of this length
  int livenessMs = 2000;       // the peer's liveness is tested this often while waiting
  int responseMs = 10000;      // a reply waits this long for a free slot
  int pollFastMs = 10;         // poll interval until the window is shown or a render asked
  int pollSlowMs = 100;        // poll interval from then on
  int idleMs = 3000;           // quiet time after which the plug-in's liveness is checked
  int ackWaitMs = 10000;       // limit of the wait for an output block's acknowledgement
  int ackPollMs = 1000;        // one incoming-message wait inside that limit
  std::function<int64_t()> now = MonotonicMs;

  static LinkTimings Defaults() { return LinkTimings(); }
};
