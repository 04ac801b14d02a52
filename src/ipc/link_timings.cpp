/*
 * Turns the monotonic clock into whole milliseconds, rounding down: 2 s and 345,678,901 ns give
 * 2345.
 */
#include "ipc/link_timings.h"

#include <time.h>

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
