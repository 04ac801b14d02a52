#include "plugin/dispatch.h"

void DispatchSelector(int16_t selector, DauberyFilterRecord *record, intptr_t *,
                      int16_t *result) noexcept {
  if (selector == kDauberySelectorAbout)
    return;
  if (record == nullptr || result == nullptr)
    return;
  if (record->recordSize != int32_t(sizeof(DauberyFilterRecord)) ||
      record->version != DAUBERY_HOST_API_VERSION) {
    *result = kDauberyResultFailed;
    return;
  }
}
