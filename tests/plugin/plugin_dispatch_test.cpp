// The entry's dispatch: what each selector touches, suites around every
// call, the prepare budget, and failures turned into results.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin/fake_host.h"
#include "plugin/filter_globals.h"
#include "plugin/module_state.h"

namespace {

// The order in which the suites are acquired and also released. It follows the slot numbers as
// well, since a test below removes an entry by its slot index.
const std::vector<std::string> kSuiteOrder = {DAUBERY_SUITE_CHANNEL_PORTS, DAUBERY_SUITE_ACTION_CONTROL,
                                              DAUBERY_SUITE_DESCRIPTOR,    DAUBERY_SUITE_HANDLE,
                                              DAUBERY_SUITE_COLOR_SPACE,   DAUBERY_SUITE_ZSTRING};

// The module state outlives a test, so it is reset on both sides of each one.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetModuleState(); }
  void TearDown() override {
    // The hooks capture locals of the test by reference, so none may stay installed once its body
    // has returned.
    SetSelectorStepHook(nullptr);
    ResetModuleState();
  }
  FakeHost host;
};

TEST_F(DispatchTest, SelectorsTouchOnlyWhatTheyOwn) {
  struct Case {
    int16_t selector;
    int16_t expected;  // 0x55: left as the host set it
    bool createsCallState;
    bool acquires;
  };
  // Selector 0 touches nothing. Selectors 1 and 2 write 0 as their result; 7 and 99 leave the
  // result alone but still get a call state and a round of suites.
  const Case cases[] = {
      {0, 0x55, false, false}, {1, 0, true, true}, {2, 0, true, true}, {7, 0x55, true, true}, {99, 0x55, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selector);
    // Without the reset, a call state made by the previous case would hide that this selector
    // makes none.
    ResetModuleState();
    host.acquired.clear();
    host.released.clear();
    EXPECT_EQ(host.Call(c.selector), c.expected);
    EXPECT_EQ(Module().callState != nullptr, c.createsCallState);
    EXPECT_EQ(host.acquired, c.acquires ? kSuiteOrder : std::vector<std::string>());
    EXPECT_EQ(host.released, c.acquires ? kSuiteOrder : std::vector<std::string>());
    // The slots are empty again on return, so their contents can only be observed from inside a
    // call.
    for (const void *slot : Module().suites) EXPECT_EQ(slot, nullptr);
  }
}

TEST_F(DispatchTest, ARefusedSuiteLeavesOnlyItsSlotEmpty) {
  host.refused.insert(DAUBERY_SUITE_DESCRIPTOR);
  const void *seen[kSuiteCount] = {};
  // The hook runs while the suites are held, which makes it the place to copy the slots.
  SetSelectorStepHook([&](int16_t) {
    for (int i = 0; i < kSuiteCount; ++i) seen[i] = Module().suites[i];
  });
  EXPECT_EQ(host.Call(1), 0);
  for (int i = 0; i < kSuiteCount; ++i) EXPECT_EQ(seen[i] == nullptr, i == kSuiteDescriptor) << i;
  std::vector<std::string> releasedExpected = kSuiteOrder;
  // A suite that was refused must not be released either.
  releasedExpected.erase(releasedExpected.begin() + kSuiteDescriptor);
  EXPECT_EQ(host.released, releasedExpected);
}

TEST_F(DispatchTest, AHostWithoutTheBasicSuiteIsStillServed) {
  host.record.basicSuite = nullptr;
  host.record.maxSpace = 100000000;
  EXPECT_EQ(host.Call(2), 0);
  // The cap is 50 * 1024 * 1024 bytes.
  EXPECT_EQ(host.record.maxSpace, 52428800);
  EXPECT_NE(Module().callState, nullptr);
}

TEST_F(DispatchTest, PrepareCapsTheBudget) {
  // One budget below the cap, one above it and one equal to it; only the one above is changed.
  const std::pair<int32_t, int32_t> cases[] = {{10000000, 10000000}, {100000000, 52428800}, {52428800, 52428800}};
  for (const auto &[given, kept] : cases) {
    host.record.maxSpace = given;
    EXPECT_EQ(host.Call(2), 0);
    EXPECT_EQ(host.record.maxSpace, kept) << given;
  }
}

TEST_F(DispatchTest, TheLargeDocumentSwitchIsTurnedOn) {
  EXPECT_EQ(host.Call(1), 0);
  EXPECT_EQ(host.big.using32BitCoordinates, 1);
}

TEST_F(DispatchTest, AnUnknownRecordIsRefusedUntouched) {
  // A record 8 bytes short, a version one too high, and both fields zero.
  const std::pair<int32_t, int32_t> bad[] = {{int32_t(sizeof(DauberyFilterRecord)) - 8, DAUBERY_HOST_API_VERSION},
                                             {int32_t(sizeof(DauberyFilterRecord)), DAUBERY_HOST_API_VERSION + 1},
                                             {0, 0}};
  for (const auto &[size, version] : bad) {
    host.record.recordSize = size;
    host.record.version = version;
    host.record.maxSpace = 100000000;
    // The log is cleared per case, and the budget above set over the cap, so any work done before
    // the refusal would show.
    host.acquired.clear();
    EXPECT_EQ(host.Call(2), -1);
    EXPECT_EQ(host.record.maxSpace, 100000000);
    EXPECT_TRUE(host.acquired.empty());
    EXPECT_EQ(host.big.using32BitCoordinates, 0);
    EXPECT_EQ(Module().callState, nullptr);
  }
  int16_t result = 7;
  // Even with no record to read, the result is still written: 7 becomes -1.
  DauberyEntryPoint(3, nullptr, nullptr, &result);
  EXPECT_EQ(result, -1);
}

TEST_F(DispatchTest, ARuntimeFailureInStartLeavesNoCallState) {
  // No engine can be started here: the link's failure is a runtime failure.
  EXPECT_EQ(host.Call(3), -1);
  EXPECT_EQ(Module().callState, nullptr);
  // The suites are given back although the start failed, and the next call can build a new state.
  EXPECT_EQ(host.released, kSuiteOrder);
  EXPECT_EQ(host.Call(1), 0);
  EXPECT_NE(Module().callState, nullptr);
}

TEST_F(DispatchTest, NothingThrownCrossesTheEntry) {
  struct Case {
    const char *what;
    std::function<void()> raise;
    int16_t expected;
  };
  const Case cases[] = {
      {"runtime_error", [] { throw std::runtime_error("link gone"); }, -1},
      {"logic_error", [] { throw std::logic_error("bad kind"); }, -1},
      {"bad_alloc", [] { throw std::bad_alloc(); }, -108},
      {"not an exception", [] { throw 42; }, -1},
  };
  for (const Case &c : cases) {
    // Selector 9 is included so that the guard is seen to cover selectors beyond the first few.
    for (int16_t selector : {int16_t(1), int16_t(2), int16_t(3), int16_t(4), int16_t(5), int16_t(9)}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(selector));
      host.released.clear();
      // The hook refers to this iteration's case. The next iteration replaces it before calling
      // the host again.
      SetSelectorStepHook([&](int16_t) { c.raise(); });
      EXPECT_EQ(host.Call(selector), c.expected);
      EXPECT_EQ(Module().callState, nullptr);
      // The full list shows that the throw happens with all suites acquired and that they are
      // released on the way out. The call state is gone as well.
      EXPECT_EQ(host.released, kSuiteOrder);
    }
  }
}

TEST_F(DispatchTest, FinishWithoutALinkUsesNoLink) {
  // After a failed start: a new call state without a link, the saved result.
  EXPECT_EQ(host.Call(3), -1);
  // The failed start has already deleted its call state, so the -1 returned here must be kept
  // outside it.
  EXPECT_EQ(host.Call(5), -1);
  EXPECT_EQ(Module().callState, nullptr);
  // A finish on its own returns the saved result of the run, 0.
  ResetModuleState();
  EXPECT_EQ(host.Call(1), 0);
  EXPECT_EQ(host.Call(5), 0);
  EXPECT_EQ(Module().callState, nullptr);
}

TEST_F(DispatchTest, StartWithoutRequiredCallbacksGivesOne) {
  host.record.displayPixels = nullptr;
  EXPECT_EQ(host.Call(3), 1);
  // A start that ends with 1 must not wait for a finish call to clean up.
  EXPECT_EQ(Module().callState, nullptr);  // finished at once
}

TEST_F(DispatchTest, StartOnAHostWithASelectionFailsUntilTheMaskLoaderComes) {
  // The flag and the filter case are set together, so that the record describes one selection.
  host.record.haveMask = 1;
  host.record.filterCase = kDauberyCaseFlatImageWithSelection;
  EXPECT_EQ(host.Call(3), -1);
  EXPECT_EQ(Module().callState, nullptr);
}

}  // namespace
