/*
 * Keeps one process-wide pointer to the installed notifier and falls back to a static stderr
 * object while it is null.
 */
#include "host/standalone/notifier.h"

#include <atomic>
#include <cstdio>

namespace {

class StderrNotifier final : public UserNotifier {
 public:
  void Warn(const QString& title, const QString& text) override {
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
  }
  void ShowErrorList(const QString& text) override {
    std::fputs(qUtf8Printable(text), stderr);
    if (!text.endsWith('\n')) std::fputc('\n', stderr);
  }
};

StderrNotifier stderrNotifier;
std::atomic<UserNotifier*> installed{nullptr};

}  // namespace

UserNotifier& Notifier() {
  // Loaded once, so the null test and the returned reference use the same pointer even if
  // SetNotifier runs in between.
  UserNotifier* n = installed.load();
  return n ? *n : stderrNotifier;
}

void SetNotifier(UserNotifier* notifier) { installed.store(notifier); }
