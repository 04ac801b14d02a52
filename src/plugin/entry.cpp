// The library's only two exports.
#include <cstdio>

#include "plugin/dispatch.h"
#include "plugin/host_api.h"
#include "plugin/plugin_info.h"

// Keeps a symbol exported even in a build whose default visibility is hidden.
#define DAUBERY_EXPORT __attribute__((visibility("default")))

// An exception that left a noexcept function would terminate the host, so the catch-all turns it
// into a result code.
extern "C" DAUBERY_EXPORT void DauberyEntryPoint(int16_t selector, DauberyFilterRecord *record, intptr_t *data,
                                                 int16_t *result) noexcept {
  try {
    DispatchSelector(selector, record, data, result);
  } catch (...) {
    // DispatchSelector catches everything itself; this is the last fence.
    if (result != nullptr) *result = kDauberyResultFailed;
  }
}

extern "C" DAUBERY_EXPORT const uint8_t *DauberyPluginInfo(int32_t which, size_t *length) noexcept {
  try {
    const std::vector<uint8_t> *table = nullptr;
    if (which == kDauberyInfoDescription)
      table = &DescriptionTable();
    else if (which == kDauberyInfoTerminology)
      table = &TerminologyTable();
    // An unknown table number gives null and length 0. The caller may pass a null length.
    if (length != nullptr) *length = table != nullptr ? table->size() : 0;
    return table != nullptr ? table->data() : nullptr;
  } catch (...) {
    // A table that cannot be built gets the same answer as an unknown number.
    if (length != nullptr) *length = 0;
    return nullptr;
  }
}
