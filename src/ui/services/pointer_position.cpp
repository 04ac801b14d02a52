/*
 * Answers where the pointer is through an atomically swapped, unowned provider, and falls back on
 * QCursor while none is installed.
 */
#include "ui/services/pointer_position.h"

#include <QCursor>
#include <atomic>

namespace {

class SystemPointerPosition : public IPointerPosition {
 public:
  QPoint GlobalPos() const override { return QCursor::pos(); }
};

std::atomic<IPointerPosition*> installedProvider{nullptr};

}  // namespace

IPointerPosition& CurrentPointerPosition() {
  static SystemPointerPosition system;
  IPointerPosition* provider = installedProvider.load(std::memory_order_acquire);
  return provider ? *provider : system;
}

// Passing the returned pointer back in later undoes the swap, even when it was null.
IPointerPosition* SetCurrentPointerPosition(IPointerPosition* provider) {
  return installedProvider.exchange(provider, std::memory_order_acq_rel);
}
