/*
 * Serves one selector call from the host: it puts the host's record into the module state,
 * acquires the suites, runs the selector's step and releases the suites. The call state outlives a
 * single selector and lasts until the finish step or a failure destroys it. Exceptions become
 * result codes, and those from the start and continue steps are also saved for a later finish.
 */
#include "plugin/dispatch.h"

#include <new>
#include <stdexcept>
#include <string>

#include "ipc/ipc_names.h"
#include "plugin/call_flow.h"
#include "plugin/color_conversions.h"
#include "plugin/filter_globals.h"
#include "plugin/host_data.h"
#include "plugin/module_state.h"

namespace {

constexpr int32_t kMaxSpaceCap = 52428800;  // 50 MiB

void AcquireSuites(ModuleState &m) {
  for (int slot = 0; slot < kSuiteCount; ++slot) {
    m.suites[slot] = nullptr;
    if (m.basic == nullptr || m.basic->acquireSuite == nullptr) continue;
    const void *suite = nullptr;
    const SuiteName &entry = SuiteTableEntry(slot);
    // A suite the host refuses leaves its slot null, and ReleaseSuites skips null slots, so only
    // acquired suites are released.
    if (m.basic->acquireSuite(entry.name, entry.version, &suite) == 0) m.suites[slot] = suite;
  }
}

void ReleaseSuites(ModuleState &m) {
  for (int slot = 0; slot < kSuiteCount; ++slot) {
    if (m.suites[slot] == nullptr) continue;
    const SuiteName &entry = SuiteTableEntry(slot);
    if (m.basic != nullptr && m.basic->releaseSuite != nullptr) m.basic->releaseSuite(entry.name, entry.version);
    m.suites[slot] = nullptr;
  }
}

void DestroyCallState(ModuleState &m) {
  // A failure that found the engine dead leaves its objects to nobody.
  std::string deadServer;
  // The name has to be copied before the delete below. The segments of an engine that is still
  // running are left alone.
  if (m.callState != nullptr && m.callState->PeerPid() > 0 && !m.callState->IsPeerAlive())
    deadServer = m.callState->ServerName();
  delete m.callState;
  m.callState = nullptr;
  if (!deadServer.empty() && IsValidServerName(deadServer)) UnlinkLinkSegments(deadServer);
}

int16_t Prepare(DauberyFilterRecord &record) {
  if (record.maxSpace > kMaxSpaceCap) record.maxSpace = kMaxSpaceCap;
  return 0;
}

// The selector's step; what it throws is the caller's.
void RunStep(int16_t selector, DauberyFilterRecord &record, int16_t *result) {
  ModuleState &m = Module();
  if (const SelectorStepHook &hook = SelectorStepHookFn()) hook(selector);
  switch (selector) {
    case kDauberySelectorParameters:
      *result = 0;
      break;
    case kDauberySelectorPrepare:
      *result = Prepare(record);
      break;
    case kDauberySelectorStart: {
      const int16_t started = StartFilter();
      if (started != 0) {
        // Set before FinishFilter, which reads it to decide whether to contact the engine. The
        // host gets the start step's result, not the one FinishFilter returns.
        m.savedResult = started;
        FinishFilter();
      }
      *result = started;
      break;
    }
    case kDauberySelectorContinue: {
      const int16_t continued = ContinueFilter();
      // Kept for the finish step, which arrives as a separate call and returns this value.
      m.savedResult = continued;
      *result = continued;
      break;
    }
    case kDauberySelectorFinish:
      *result = FinishFilter();
      break;
    default:
      // An unknown selector leaves the host's result as it was.
      break;
  }
}

// Size and version must match exactly before other fields of the record are used.
bool RecordKnown(const DauberyFilterRecord *record) {
  return record != nullptr && record->recordSize == int32_t(sizeof(DauberyFilterRecord)) &&
         record->version == DAUBERY_HOST_API_VERSION;
}

}  // namespace

void DispatchSelector(int16_t selector, DauberyFilterRecord *record, intptr_t *, int16_t *result) noexcept {
  if (selector == kDauberySelectorAbout || result == nullptr) return;
  if (!RecordKnown(record)) {
    *result = kDauberyResultFailed;
    return;
  }
  ModuleState &m = Module();
  // The record and basic suite must be set first, because AcquireSuites and the colour probe read
  // them from the module state.
  m.record = record;
  m.basic = record->basicSuite;
  AcquireSuites(m);
  EnableBigDocumentCoordinates();
  // Called to fill the probe table on the first call; the answer itself is not used.
  ProbeColorServices(0, 0);
  try {
    if (m.callState == nullptr) m.callState = new FilterGlobals();
    RunStep(selector, *record, result);
  } catch (const std::bad_alloc &) {
    DebugOutput("Out of memory.");
    DestroyCallState(m);
    // The call state is gone by now, so a later finish can learn of the failure only from this
    // value.
    if (selector == kDauberySelectorStart || selector == kDauberySelectorContinue) m.savedResult = -108;
    *result = kDauberyResultOutOfMemory;
  } catch (const std::exception &e) {
    DebugOutput(e.what());
    DestroyCallState(m);
    if (selector == kDauberySelectorStart || selector == kDauberySelectorContinue) m.savedResult = -1;
    *result = kDauberyResultFailed;
  } catch (...) {
    DebugOutput("An unknown failure.");
    DestroyCallState(m);
    if (selector == kDauberySelectorStart || selector == kDauberySelectorContinue) m.savedResult = -1;
    *result = kDauberyResultFailed;
  }
  ReleaseSuites(m);
  // While a call state exists the record stays set between selectors; without one it is dropped.
  if (m.callState == nullptr) m.record = nullptr;
}
