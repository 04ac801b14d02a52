// Waiting in tests without sleeping: the event loop runs, woken by the
// events it is waiting for, until the condition holds or the bound passes.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// True once done() holds; false when timeoutMs passed first. Needs an
// application object; a 10 ms tick wakes the loop when no event comes.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
  const QDeadlineTimer deadline(timeoutMs);
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}
