// The selector dispatch behind the entry point.
#pragma once

#include <cstdint>

#include "plugin/host_api.h"

// Never throws: every failure of a selector's step becomes the result.
void DispatchSelector(int16_t selector, DauberyFilterRecord *record, intptr_t *data, int16_t *result) noexcept;
