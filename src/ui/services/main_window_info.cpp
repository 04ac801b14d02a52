/*
 * Hands out the installed source of main window state, or a static fallback that reports no window
 * while the atomic pointer is null; the pointer is swapped whole and not deleted here.
 */
#include "ui/services/main_window_info.h"

#include <atomic>

namespace {

class NoMainWindow : public IMainWindowInfo {
 public:
  MainWindowState State() const override { return MainWindowState(); }
};

std::atomic<IMainWindowInfo*> installedProvider{nullptr};

}  // namespace

IMainWindowInfo& CurrentMainWindowInfo() {
  static NoMainWindow none;
  IMainWindowInfo* provider = installedProvider.load(std::memory_order_acquire);
  return provider ? *provider : none;
}

IMainWindowInfo* SetCurrentMainWindowInfo(IMainWindowInfo* provider) {
  return installedProvider.exchange(provider, std::memory_order_acq_rel);
}
