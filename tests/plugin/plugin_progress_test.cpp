// The engine's progress reports and cancel polls, served inside a host call.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "plugin/loopback.h"
#include "plugin/progress.h"

namespace {

// Checks the progress arithmetic on its own, then serves `msgProgress` messages inside a host
// call. The host's callbacks are plain function pointers with no context argument, so what they
// see and answer is kept in globals, which `SetUp` clears before each test.
std::vector<std::pair<int32_t, int32_t>> gShown;
bool gAbort = false;
int gAbortTests = 0;
void ShowProgress(int32_t done, int32_t total) {
  gShown.emplace_back(done, total);
}
uint8_t TestAbort() {
  ++gAbortTests;
  return gAbort ? 1 : 0;
}

TEST(Progress, ReportsLandInsideTheRange) {
  struct Case {
    double start, end;
    int32_t value, total, done;
  } cases[] = {
      {0.25, 0.75, 500, 1000, 5000},
      {0.25, 0.75, 0, 1000, 2500},
      {0.25, 0.75, 1000, 1000, 7500},
      {0.0, 1.0, 1, 1000, 10},
      {0.0, 1.0, 1000, 1000, 10000},
      // Reports beyond their total, or without one, stay inside the range.
      {0.25, 0.75, 5000, 1000, 7500},
      {0.25, 0.75, 5, 0, 2500},
  };
  // The result is in ten-thousandths of the whole job: 500 of 1000 in 0.25..0.75 is 0.25 + 0.5 *
  // 0.5 = 0.5, so 5000. A value over the total stops at the end of the range, and a total of 0
  // gives its start without dividing.
  for (const Case &c : cases)
    EXPECT_EQ(HostProgressDone(c.start, c.end, c.value, c.total), c.done)
        << c.start << " " << c.value;
}

class ProgressServed : public ::testing::Test {
protected:
  void SetUp() override {
    gShown.clear();
    gAbort = false;
    gAbortTests = 0;
    host.record.progressProc = ShowProgress;
    host.record.abortProc = TestAbort;
  }
  // Serves one msgProgress inside a host call; what the plug-in posted back.
  std::vector<WireSlot> Serve(int32_t value) {
    msgProgress m;
    m.SetValue(value);
    WireSlot in;
    std::memcpy(in.bytes, m.Bytes(), msgProgress::kSize);
    // The range is set inside the host call, just before the message is handled.
    link.Run([&] {
      Module().progressStart = 0.25;
      Module().progressEnd = 0.75;
      link.Call().handleRequest(in.Base());
    });
    return link.Posted();
  }

  FakeHost host;
  LoopbackCall link{host};
};

TEST_F(ProgressServed, AReportReachesTheHostWithoutAnAnswer) {
  EXPECT_TRUE(Serve(500).empty());
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0], std::make_pair(5000, 10000));
  EXPECT_EQ(gAbortTests, 0);
}

TEST_F(ProgressServed, APollIsAnsweredOnlyOnceACancelIsReported) {
  EXPECT_TRUE(Serve(msgProgress::kTestAbort).empty());
  EXPECT_TRUE(Serve(msgProgress::kTestAbort).empty());
  gAbort = true;
  for (int poll = 0; poll < 2; ++poll) {
    const std::vector<WireSlot> posted = Serve(msgProgress::kTestAbort);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Base()->Selector(), kMsgProgress);
  }
  // Each of the four polls asked the host once, though only the two after the cancel were
  // answered.
  EXPECT_EQ(gAbortTests, 4);
  EXPECT_TRUE(gShown.empty());
}

} // namespace
