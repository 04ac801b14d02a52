// The engine's progress reports on the host's bar, and its cancel polls
// answered from the host's abort test.
#pragma once

#include <cstdint>

#include "ipc/proxy_base.h"

// The host's bar runs 0..10000; the engine's report `value` of `total` lands
// inside the call's range [start, end].
constexpr int32_t kHostProgressSteps = 10000;
int32_t HostProgressDone(double start, double end, int32_t value,
                         int32_t total);

// The handler of msgProgress: a report goes to the host's progress callback
// without an answer; a poll (negative value) is answered once, and only when
// the host's abort test reports a cancel. Reads Module().record.
void ServeProgress(ProxyBase &proxy, msgBase *msg);
