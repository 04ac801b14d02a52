// Forces the interface language UILanguage reports for the scope of a test,
// then returns to what was there before.
#pragma once

#include <QString>

#include "params/ui_language.h"

class ScopedUILanguage {
 public:
  explicit ScopedUILanguage(const QString& code) : previous_(UILanguageOverride()) {
    SetUILanguageOverride(code);
  }
  ~ScopedUILanguage() { SetUILanguageOverride(previous_); }
  ScopedUILanguage(const ScopedUILanguage&) = delete;
  ScopedUILanguage& operator=(const ScopedUILanguage&) = delete;

 private:
  QString previous_;
};
