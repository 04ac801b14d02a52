/*
 * Scales the engine's counts into the slice of the host's bar set in the module state, which
 * ReadDescriptorParameters can narrow, and passes a cancel seen by the host's abort test back to
 * the engine.
 */
#include "plugin/progress.h"

#include <algorithm>

#include "plugin/module_state.h"

int32_t HostProgressDone(double start, double end, int32_t value,
                         int32_t total) {
  const int64_t lo = int64_t(start * kHostProgressSteps);
  const int64_t hi = int64_t(end * kHostProgressSteps);
  // A report without a total, or beyond it, cannot run past the range.
  if (total <= 0)
    return int32_t(lo);
  const int64_t v = std::min<int64_t>(value, total);
  // The product needs 64 bits for large counts. With range 0.5 to 1 and 25 of 100 this gives 5000
  // + 25 x 5000 / 100 = 6250.
  return int32_t(lo + v * (hi - lo) / total);
}

void ServeProgress(ProxyBase &proxy, msgBase *msg) {
  const ModuleState &m = Module();
  const DauberyFilterRecord *record = m.record;
  const msgProgress &progress = msg->As<msgProgress>();
  if (progress.Value() >= 0) {
    if (record != nullptr && record->progressProc != nullptr)
      record->progressProc(HostProgressDone(m.progressStart, m.progressEnd,
                                            progress.Value(), progress.Total()),
                           kHostProgressSteps);
    return;
  }
  if (record == nullptr || record->abortProc == nullptr ||
      record->abortProc() == 0)
    return;
  msgProgress answer;
  answer.SetTotal(msgProgress::kTotal);
  proxy.sendMessage(answer);
}
