// The window's application-wide filter sees every event of the program, so
// it must not allocate: heap calls of the GUI thread are counted while the
// filter handles a mix of events. The count replaces the C library's
// allocator entry points for this executable; sanitizer builds keep their
// own allocator and skip the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QShortcut>
#include <QWheelEvent>
#include <atomic>
#include <cstddef>
#include <memory>
#include <pthread.h>
#include <vector>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

#if defined(__SANITIZE_ADDRESS__)
// The first branch that matches decides, and the later ones test for the macro before defining it.
// The feature test is nested because a compiler without __has_feature could not parse it on the
// same line.
#define DAUBERY_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DAUBERY_COUNTS_ALLOCATIONS 0
#endif
#endif
#if !defined(DAUBERY_COUNTS_ALLOCATIONS) && defined(__GLIBC__)
// Only glibc is accepted, because the replacements below forward to its __libc_ functions.
#define DAUBERY_COUNTS_ALLOCATIONS 1
#endif
#if !defined(DAUBERY_COUNTS_ALLOCATIONS)
#define DAUBERY_COUNTS_ALLOCATIONS 0
#endif

#if DAUBERY_COUNTS_ALLOCATIONS
namespace {
// Off from the start, so allocations made before the test runs are passed on without being
// counted.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// Set before counting goes on, and read only while it is on.
pthread_t countedThread;

// Must not allocate: it runs inside malloc and would call itself without end.
void Count() {
  if (counting.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), countedThread))
    allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

// The default operator new gets its memory here as well, so C++ allocations are counted. free
// needs no replacement, as the blocks still come from glibc's own heap.
void* malloc(size_t size) noexcept {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) noexcept {
  Count();
  return __libc_realloc(pointer, size);
}
}
#endif

namespace {

class FilterWindowAllocationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }
  void SetUp() override { general_ = CreateGeneralFilter(&host_, 0); }
  void TearDown() override {
    // The flag belongs to the application object, which outlives the test, so it is put back for
    // whatever runs next.
    WindowTestApp().ShowingOriginal = false;
    DestroyGeneralFilter(general_);
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  // The filter is given this object's address, and TearDown() destroys the filter before the
  // members go.
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};

TEST_F(FilterWindowAllocationTest, TheEventFilterAllocatesNothingPerEvent) {
#if !DAUBERY_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "the sanitizer keeps its own allocator";
#else
  // No recording fakes: they allocate their logs.
  TestFilterWindow window(false);
  window.SetPresetBrowser(nullptr);
  window.tooltipsEnabled = false;
  QPushButton target;
  GeneralFilter::Instance()->CurrentParameters()[7] = 1;

  // Built ahead of the counted part, since making an event allocates.
  std::vector<std::unique_ptr<QEvent>> events;
  const auto key = [&](QEvent::Type type, int code, Qt::KeyboardModifiers modifiers, bool repeat) {
    events.push_back(std::make_unique<QKeyEvent>(type, code, modifiers, QString(), repeat));
  };
  key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, false);
  key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, true);
  key(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, false);
  key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, false);
  key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, false);
  key(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, false);
  key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, false);
  key(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, false);
  key(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, false);
  events.push_back(std::make_unique<QWheelEvent>(QPointF(1, 1), QPointF(1, 1), QPoint(),
                                                 QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                 Qt::NoScrollPhase, false));
  events.push_back(std::make_unique<QHelpEvent>(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1)));
  events.push_back(std::make_unique<QPaintEvent>(QRect(0, 0, 4, 4)));
  events.push_back(std::make_unique<QEvent>(QEvent::ApplicationDeactivate));
  // Inside the window with its undo keys: their override checks.
  window.undoShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_Z), &window);
  window.redoShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_Y), &window);
  QPushButton inside(&window);
  std::vector<std::unique_ptr<QEvent>> insideEvents;
  for (int code : {Qt::Key_Z, Qt::Key_Y, Qt::Key_Q})
    insideEvents.push_back(
        std::make_unique<QKeyEvent>(QEvent::ShortcutOverride, code, Qt::ControlModifier));
  // Calls the filter directly, so Qt's own event delivery stays out of the count. One round is 16
  // events: 13 for a widget outside the window and 3 for one inside it.
  const auto round = [&] {
    for (const auto& event : events) window.eventFilter(&target, event.get());
    for (const auto& event : insideEvents) window.eventFilter(&inside, event.get());
  };

  // A first round fills what lives on (the usage counter's entry).
  round();

  countedThread = pthread_self();
  allocations = 0;
  counting = true;
  // Three rounds make 48 events, so even one allocation for a single kind of event would show up
  // as 3.
  for (int i = 0; i < 3; ++i) round();
  // Switched off before the check, so that nothing the test framework allocates is counted.
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
#endif
}

}  // namespace
