#include "plugin/module_state.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ipc/ipc_names.h"
#include "plugin/filter_globals.h"

namespace {

const SuiteName kSuites[kSuiteCount] = {
    {DAUBERY_SUITE_CHANNEL_PORTS, DAUBERY_SUITE_CHANNEL_PORTS_VERSION},
    {DAUBERY_SUITE_ACTION_CONTROL, DAUBERY_SUITE_ACTION_CONTROL_VERSION},
    {DAUBERY_SUITE_DESCRIPTOR, DAUBERY_SUITE_DESCRIPTOR_VERSION},
    {DAUBERY_SUITE_HANDLE, DAUBERY_SUITE_HANDLE_VERSION},
    {DAUBERY_SUITE_COLOR_SPACE, DAUBERY_SUITE_COLOR_SPACE_VERSION},
    {DAUBERY_SUITE_ZSTRING, DAUBERY_SUITE_ZSTRING_VERSION},
};

// At unload a call state left behind is destroyed; nothing goes to the engine.
struct ModuleHolder {
  ModuleState state;
  SelectorStepHook hook;
  ~ModuleHolder() { DiscardCallState(state); }
};

ModuleHolder &Holder() {
  static ModuleHolder holder;
  return holder;
}

}  // namespace

void DiscardCallState(ModuleState &state) {
  if (state.callState == nullptr) return;
  const std::string server = state.callState->ServerName();
  delete state.callState;
  state.callState = nullptr;
  // The engine finds its channel gone and quits.
  if (IsValidServerName(server)) UnlinkLinkSegments(server);
}

const SuiteName &SuiteTableEntry(int slot) { return kSuites[slot]; }

ModuleState &Module() { return Holder().state; }

void ResetModuleState() {
  ModuleState &m = Module();
  delete m.callState;
  m = ModuleState();
}

void ShowPluginMessage(const char *caption, const std::string &text) {
  const DauberyFilterRecord *record = Module().record;
  if (record != nullptr && record->platformData != nullptr && record->platformData->showMessage != nullptr) {
    record->platformData->showMessage(caption, text.c_str());
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
}

void DebugOutput(const std::string &text) {
  if (std::getenv("KW_DEBUG") == nullptr) return;
  std::fprintf(stderr, "daubery plug-in: %s\n", text.c_str());
}

void SetSelectorStepHook(SelectorStepHook hook) { Holder().hook = std::move(hook); }
const SelectorStepHook &SelectorStepHookFn() { return Holder().hook; }
