/*
 * Checks the rules by which two processes arrive at the same segment names, and the default times
 * of a link. A name is built from a prefix, the effective user id, the server name and the wire
 * name, joined by hyphens. The prefix can be replaced through an environment variable, which the
 * tests set and clear for the whole process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ipc/ipc_names.h"
#include "ipc/link_timings.h"
#include "support/ipc/forked_peer.h"

namespace {

// The two long names have 16 and 17 characters and mark the limit. The accented letter is two
// bytes outside ASCII.
TEST(LinkNames, ServerNamesAreOneToSixteenAsciiLettersOrDigits) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {
      {"1742", true},         {"a", true},    {"ABCdef0123456789", true}, {"", false},
      {"ABCdef01234567890", false}, {"../x", false}, {"17 42", false},   {"17-42", false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidServerName(c.name), c.valid) << c.name;
}

TEST(LinkNames, SegmentNameIsPrefixEuidServerAndWireName) {
  unsetenv("DAUBERY_IPC_PREFIX");
  const std::string euid = std::to_string(geteuid());
  // The segment name has the leading slash that shm_open expects; the stem lacks it, so it can be
  // matched against file names in /dev/shm.
  EXPECT_EQ(SegmentName("1742", "kwipcreq17429876"), "/daubery-" + euid + "-1742-kwipcreq17429876");
  EXPECT_EQ(LinkStem("1742"), "daubery-" + euid + "-1742-");

  const struct {
    const char* prefix;
    const char* used;
  } prefixes[] = {{"test42", "test42"}, {"bad-prefix", "daubery"}, {"", "daubery"}, {"a/b", "daubery"}};
  // An unusable prefix, the empty one included, falls back to the built-in one without an error.
  for (const auto& p : prefixes) {
    setenv("DAUBERY_IPC_PREFIX", p.prefix, 1);
    EXPECT_EQ(LinkPrefix(), p.used) << p.prefix;
  }
  unsetenv("DAUBERY_IPC_PREFIX");
}

TEST(LinkTimingsDefaults, AreTheLinksTimes) {
  const LinkTimings timings = LinkTimings::Defaults();
  EXPECT_EQ(timings.postMs, 10000);
  EXPECT_EQ(timings.sliceMs, 60000);
  EXPECT_EQ(timings.replyLimitMs, 300000);
  EXPECT_EQ(timings.replyPieceMs, 250);
  EXPECT_EQ(timings.livenessMs, 2000);
  EXPECT_EQ(timings.responseMs, 10000);
  EXPECT_EQ(timings.pollFastMs, 10);
  EXPECT_EQ(timings.pollSlowMs, 100);
  EXPECT_EQ(timings.idleMs, 3000);
  EXPECT_EQ(timings.ackWaitMs, 10000);
  EXPECT_EQ(timings.ackPollMs, 1000);
  ASSERT_TRUE(timings.now);
  // Read before MonotonicMs, so on the same clock it can be equal or earlier but not later.
  const int64_t first = timings.now();
  EXPECT_LE(first, MonotonicMs());
}

}  // namespace
