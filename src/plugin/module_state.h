// What outlives one host call: one record for the loaded library, used on
// the host's thread only (the host makes one call at a time).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/host_api.h"

class FilterGlobals;

// The suites acquired at every entry, in this order.
enum SuiteSlot : int {
  kSuiteChannelPorts = 0,
  kSuiteActionControl = 1,
  kSuiteDescriptor = 2,
  kSuiteHandle = 3,
  kSuiteColorSpace = 4,
  kSuiteZString = 5,
  kSuiteCount = 6,
};

struct SuiteName {
  const char *name;
  int32_t version;
};
const SuiteName &SuiteTableEntry(int slot);

struct ModuleState {
  DauberyFilterRecord *record = nullptr;
  const DauberyBasicSuite *basic = nullptr;
  const void *suites[kSuiteCount] = {};
  FilterGlobals *callState = nullptr;

  // The engine's verdict, written by the OK, Cancel and finished handlers.
  int32_t exchangeResult = 0;
  // The result of a failed start or of continue, returned by finish.
  int16_t savedResult = 0;
  bool showDialog = false;

  // Scripting state that stays while the library is loaded.
  double progressStart = 0.0;
  double progressEnd = 1.0;
  bool scriptParametersRead = false;
  bool automation = false;

  // The new-layer capability test runs once per load.
  bool newLayerTestPending = true;
  bool newLayerCapable = false;
  bool sixteenBitRestriction = false;

  // Which conversions between RGB, grey and CMYK the host's colour services
  // make, probed once per load: index result + 3 x source, in that order.
  bool colorTableFilled = false;
  uint8_t colorTable[9] = {};

  const DauberyActionControlSuite *ActionControl() const {
    return static_cast<const DauberyActionControlSuite *>(suites[kSuiteActionControl]);
  }
  const DauberyDescriptorSuite *Descriptor() const {
    return static_cast<const DauberyDescriptorSuite *>(suites[kSuiteDescriptor]);
  }
  const DauberyZStringSuite *ZString() const { return static_cast<const DauberyZStringSuite *>(suites[kSuiteZString]); }
  const void *HandleSuite() const { return suites[kSuiteHandle]; }
  const DauberyColorSpaceSuite *ColorSpace() const {
    return static_cast<const DauberyColorSpaceSuite *>(suites[kSuiteColorSpace]);
  }
};

ModuleState &Module();

// Destroys a call state left behind, sending nothing, and removes its link's
// segments; what unloading the library does.
void DiscardCallState(ModuleState &state);

// Back to the state of a freshly loaded library (destroys a call state left
// behind). For tests that run several hosts in one process.
void ResetModuleState();

// A message for the user: the host's error callback when it has one, else
// standard error.
void ShowPluginMessage(const char *caption, const std::string &text);
// Developer diagnostics: standard error, only when KW_DEBUG is set.
void DebugOutput(const std::string &text);

// Test hook: runs inside the failure guard before a selector's step.
using SelectorStepHook = std::function<void(int16_t selector)>;
void SetSelectorStepHook(SelectorStepHook hook);
const SelectorStepHook &SelectorStepHookFn();
