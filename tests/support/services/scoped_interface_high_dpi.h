// Turns the interface's high-DPI rendering on or off for the scope of a
// test, then returns to what was there before.
#pragma once

#include "ui/services/screen_info.h"

class ScopedInterfaceHighDpi {
 public:
  explicit ScopedInterfaceHighDpi(bool on) : previous_(IsInterfaceHighDpi()) { SetInterfaceHighDpi(on); }
  ~ScopedInterfaceHighDpi() { SetInterfaceHighDpi(previous_); }
  ScopedInterfaceHighDpi(const ScopedInterfaceHighDpi&) = delete;
  ScopedInterfaceHighDpi& operator=(const ScopedInterfaceHighDpi&) = delete;

 private:
  bool previous_;
};
