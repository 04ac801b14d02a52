// The slot ring between two processes: capacity, order, time-outs and wake-ups.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "ipc/ipc_error.h"
#include "ipc/link_timings.h"
#include "ipc/memory_buffer.h"
#include "ipc/message_queue.h"
#include "ipc/mutex.h"
#include "ipc/named_condition.h"
#include "support/ipc/forked_peer.h"

namespace {

constexpr const char* kServer = "1742";
constexpr const char* kQueue = "kwipcreq17429876";
// The short time is for waits that are meant to run out; the long one is a bound that a passing
// test does not reach.
constexpr int kShortMs = 200;
constexpr int kPeerBoundMs = 10000;

using Slot = std::array<unsigned char, kLinkSlotSize>;

// A message whose int32 selector and filler both come from `n`.
Slot Message(int32_t n, size_t length = 64) {
  // Bytes past the length stay zero, which lets tests compare whole slots. The filler is n + i cut
  // to a byte: in Message(3), byte 4 is 7.
  Slot slot{};
  std::memcpy(slot.data(), &n, sizeof n);
  for (size_t i = sizeof n; i < length; ++i) slot[i] = static_cast<unsigned char>(n + i);
  return slot;
}

int32_t Selector(const Slot& slot) {
  int32_t n = 0;
  std::memcpy(&n, slot.data(), sizeof n);
  return n;
}

// Gives each test a freshly created queue of its own.
class MessageQueueTest : public ::testing::Test {
 protected:
  // Declared before the queue, so it is set up first and outlives it; the queue's segments are
  // both made and removed under this prefix.
  TestLinkPrefix prefix_;
  std::unique_ptr<MessageQueue> queue_ = std::make_unique<MessageQueue>(kServer, kQueue, kLinkSlotCount, kLinkSlotSize);
};

TEST_F(MessageQueueTest, TenMessagesFillTheRingAndOnlyAReceiveInBetweenLetsTheEleventhThrough) {
  const struct {
    const char* name;
    bool peerReceives;
    bool eleventhSent;
  } cases[] = {
      {"nobody receives", false, false},
      {"the peer receives one while the eleventh waits", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old queue has to go first. Building the new one while it still exists would fail,
    // because creation does not attach to a name that is taken.
    queue_.reset();
    queue_ = std::make_unique<MessageQueue>(kServer, kQueue, kLinkSlotCount, kLinkSlotSize);
    for (int i = 0; i < kLinkSlotCount; ++i) ASSERT_TRUE(queue_->Send(Message(i).data(), 64, 0));

    // The peer takes one message when told 'r' and expects selector 0, the oldest. Codes 2, 3 and
    // 4 mean no 'r', nothing received and the wrong message.
    ForkedPeer peer([&](ForkedPeer& self) {
      MessageQueue opened(kServer, kQueue);
      if (!self.Hear('r', kPeerBoundMs)) return 2;
      Slot got{};
      if (!opened.Receive(got.data(), got.size(), kPeerBoundMs)) return 3;
      return Selector(got) == 0 ? 0 : 4;
    });
    // If the peer receives, it is released first and the eleventh Send has ten seconds to get the
    // freed slot. Otherwise Send must use up its 200 ms, and 'r' follows only so that the peer can
    // finish.
    if (c.peerReceives) peer.Say('r');
    const int64_t start = MonotonicMs();
    EXPECT_EQ(queue_->Send(Message(10).data(), 64, c.peerReceives ? kPeerBoundMs : kShortMs), c.eleventhSent);
    if (!c.peerReceives) {
      EXPECT_GE(MonotonicMs() - start, kShortMs);
      peer.Say('r');
    }
    EXPECT_EQ(peer.Reap(kPeerBoundMs), 0);
  }
}

// A thousand messages take the ten slots round a hundred times, with the sender waiting whenever
// the ring is full.
TEST_F(MessageQueueTest, AThousandMessagesKeepTheirOrderAsTheReadIndexCycles) {
  constexpr int kCount = 1000;
  ForkedPeer receiver([&](ForkedPeer&) {
    MessageQueue opened(kServer, kQueue);
    for (int i = 0; i < kCount; ++i) {
      Slot got{};
      if (!opened.Receive(got.data(), got.size(), kPeerBoundMs)) return 2;
      // Compares all 768 bytes. This works because the segment is new and every message is 64
      // bytes long, so the rest of each slot is still zero.
      if (got != Message(i)) return 3;
    }
    return 0;
  });
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(queue_->Send(Message(i).data(), 64, kPeerBoundMs)) << i;
  EXPECT_EQ(receiver.Reap(kPeerBoundMs), 0);
}

TEST_F(MessageQueueTest, SendersInTwoProcessesLoseAndRepeatNothingOnAFullRing) {
  constexpr int kPerSender = 500;
  const auto sender = [&](int id) {
    return [id](ForkedPeer&) {
      MessageQueue opened(kServer, kQueue);
      for (int i = 0; i < kPerSender; ++i) {
        // The selector carries both sender and position: sender 2's message 37 is 20037, which the
        // receiver splits back into 2 and 37.
        if (!opened.Send(Message(id * 10000 + i).data(), 64, kPeerBoundMs)) return 2;
      }
      return 0;
    };
  };
  ForkedPeer first(sender(1));
  ForkedPeer second(sender(2));
  int next[3] = {0, 0, 0};
  for (int n = 0; n < 2 * kPerSender; ++n) {
    Slot got{};
    ASSERT_TRUE(queue_->Receive(got.data(), got.size(), kPeerBoundMs)) << n;
    const int32_t selector = Selector(got);
    const int id = selector / 10000;
    ASSERT_TRUE(id == 1 || id == 2) << selector;
    // Messages of the two senders may interleave freely, but each sender's own must arrive in
    // sequence. A lost or repeated one shows up here as a wrong position.
    ASSERT_EQ(selector % 10000, next[id]) << "sender " << id;
    ASSERT_EQ(got, Message(selector));
    ++next[id];
  }
  EXPECT_EQ(first.Reap(kPeerBoundMs), 0);
  EXPECT_EQ(second.Reap(kPeerBoundMs), 0);
}

TEST_F(MessageQueueTest, AShortMessageAfterALongOneInTheSameSlotBringsTheOldTail) {
  // Cycle once round the ring so the short message lands in the long one's slot.
  const Slot longMessage = Message(7, kLinkSlotSize);
  ASSERT_TRUE(queue_->Send(longMessage.data(), longMessage.size(), 0));
  Slot got{};
  ASSERT_TRUE(queue_->TryReceive(got.data(), got.size()));
  // The long message used slot 0 and these nine use slots 1 to 9, so the next Send is back at slot
  // 0. Receiving after each Send keeps the ring from filling, so a time-out of 0 is enough.
  for (int i = 1; i < kLinkSlotCount; ++i) {
    ASSERT_TRUE(queue_->Send(Message(i).data(), 64, 0));
    ASSERT_TRUE(queue_->TryReceive(got.data(), got.size()));
  }
  const int32_t shortSelector = 24;
  ASSERT_TRUE(queue_->Send(&shortSelector, sizeof shortSelector, 0));
  ASSERT_TRUE(queue_->TryReceive(got.data(), got.size()));
  EXPECT_EQ(Selector(got), shortSelector);
  // Send writes just the bytes it is given, here four, while a receive copies the whole slot and
  // reports no length. The other 764 bytes are still those of the long message.
  EXPECT_EQ(0, std::memcmp(got.data() + 4, longMessage.data() + 4, kLinkSlotSize - 4));
}

TEST_F(MessageQueueTest, AnEmptyQueueAnswersTryReceiveAtOnceAndReceiveAfterItsTime) {
  Slot got{};
  EXPECT_FALSE(queue_->TryReceive(got.data(), got.size()));
  const int64_t start = MonotonicMs();
  EXPECT_FALSE(queue_->Receive(got.data(), got.size(), 250));
  const int64_t waited = MonotonicMs() - start;
  EXPECT_GE(waited, 250);
  // The upper bound is loose so that a busy machine does not fail the test.
  EXPECT_LT(waited, 5000);
}

// One byte over the slot size makes Send return false rather than throw or cut the message short.
// The empty queue afterwards shows that no slot was marked as filled.
TEST_F(MessageQueueTest, AMessageLongerThanASlotIsRefusedAndChangesNothing) {
  std::array<unsigned char, kLinkSlotSize + 1> tooLong{};
  EXPECT_FALSE(queue_->Send(tooLong.data(), tooLong.size(), 0));
  Slot got{};
  EXPECT_FALSE(queue_->TryReceive(got.data(), got.size()));
}

// A wake-up with nothing changed must not end the call: it waits again for
// the time left, so a full ring gives false only at the time-out.
TEST_F(MessageQueueTest, AWakeUpThatFindsNothingChangedWaitsAgainForTheTimeLeft) {
  const struct {
    const char* name;
    bool sending;
    const char* condition;  // the one the waiting call sleeps on
  } cases[] = {
      {"Send on a full ring", true, "_receivedCond"},
      {"Receive on an empty ring", false, "_sentCond"},
  };
  constexpr int kTimeoutMs = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue_.reset();
    queue_ = std::make_unique<MessageQueue>(kServer, kQueue, kLinkSlotCount, kLinkSlotSize);
    if (c.sending) {
      for (int i = 0; i < kLinkSlotCount; ++i) ASSERT_TRUE(queue_->Send(Message(i).data(), 64, 0));
    }
    const std::string conditionName = std::string(kQueue) + c.condition;
    ForkedPeer poker([&](ForkedPeer&) {
      NamedMutex lock(kServer, std::string(kQueue) + "_mutex", IpcMode::kOpen);
      NamedCondition condition(kServer, conditionName, IpcMode::kOpen);
      // The wake-up must find the other side already waiting; a notify with no waiter would leave
      // the test passing without having tried anything.
      if (!WaitForConditionWaiters(kServer, conditionName, 1, kPeerBoundMs)) return 2;
      MutexLocker locked(lock);
      condition.notify();  // nothing freed, nothing sent
      return 0;
    });
    Slot got{};
    const int64_t start = MonotonicMs();
    const bool done = c.sending ? queue_->Send(Message(10).data(), 64, kTimeoutMs)
                                : queue_->Receive(got.data(), got.size(), kTimeoutMs);
    EXPECT_FALSE(done);
    // The wake-up comes well before the second is over, so a call that gave up on it would return
    // too early for this check.
    EXPECT_GE(MonotonicMs() - start, kTimeoutMs);
    EXPECT_EQ(poker.Reap(kPeerBoundMs), 0);
  }
}

TEST_F(MessageQueueTest, TheSegmentHasTheLinksByteLayout) {
  IPCMemoryBuffer raw(kServer, false);
  raw.Open(kQueue);
  // Data() points just past the 4-byte size word; stepping back four bytes gives offsets from the
  // start of the segment.
  const auto* segment = static_cast<const unsigned char*>(raw.Data()) - 4;
  const auto word = [&](size_t offset) {
    int32_t value = 0;
    std::memcpy(&value, segment + offset, sizeof value);
    return value;
  };
  const Slot first = Message(3);
  const Slot second = Message(4);
  ASSERT_TRUE(queue_->Send(first.data(), 64, 0));
  ASSERT_TRUE(queue_->Send(second.data(), 64, 0));
  Slot got{};
  ASSERT_TRUE(queue_->TryReceive(got.data(), got.size()));

  // The size word is at 0, the header at 4 to 15, the ten flags at 16 to 55 and slot 0 at 56. Two
  // sends and one receive leave the read index at 1, flag 0 cleared and flag 1 set. Receiving does
  // not wipe the slot, so selector 3 can still be read.
  const struct {
    size_t offset;
    int32_t value;
    const char* meaning;
  } words[] = {
      {0, 7732, "payload size"}, {4, 10, "slot count"}, {8, 768, "slot size"}, {12, 1, "read index"},
      {16, 0, "flag of slot 0, taken"}, {20, 1, "flag of slot 1"}, {24, 0, "flag of slot 2"},
      {56, 3, "selector in slot 0"}, {56 + 768, 4, "selector in slot 1"},
  };
  for (const auto& w : words) EXPECT_EQ(word(w.offset), w.value) << w.meaning;
  EXPECT_EQ(0, std::memcmp(segment + 56 + 768, second.data(), 64));
}

// The queue opens its mutex before its ring, so a queue that does not exist is reported as a
// missing mutex.
TEST_F(MessageQueueTest, OpeningAQueueThatWasNotCreatedFailsAtItsLock) {
  try {
    MessageQueue opened(kServer, "kwipcrsp17429876");
    FAIL() << "opened a queue nobody made";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "Cannot open NamedMutex");
  }
}

// The peer's header is trusted for nothing: each use checks it.
TEST_F(MessageQueueTest, ACorruptHeaderThrowsAtEveryUse) {
  // The words are slot count, slot size and read index. Eleven slots would need 12 + 44 + 8448 =
  // 8504 bytes of a 7732-byte payload. Read indexes run from 0 to 9, so 10 is the first one
  // outside.
  const struct {
    const char* name;
    int word;  // int32 index into the payload
    int32_t value;
  } cases[] = {
      {"slot count", 0, 11},       {"slot count zero", 0, 0}, {"slot size", 1, 4096},
      {"read index past the end", 2, kLinkSlotCount}, {"negative read index", 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    queue_.reset();
    queue_ = std::make_unique<MessageQueue>(kServer, kQueue, kLinkSlotCount, kLinkSlotSize);
    IPCMemoryBuffer raw(kServer, false);
    raw.Open(kQueue);
    ASSERT_EQ(raw.Size(), 7732);
    static_cast<int32_t*>(raw.Data())[c.word] = c.value;
    Slot slot = Message(1);
    // The ring is empty here, so a receive that skipped the header check would just return false.
    // Demanding the exception proves that the check comes before the test for a message.
    const auto expectCorrupt = [&](const char* call, auto&& body) {
      try {
        body();
        ADD_FAILURE() << call << " used a corrupt queue";
      } catch (const InterProcessException& failure) {
        EXPECT_STREQ(failure.what(), "IPC queue is corrupt") << call;
      }
    };
    expectCorrupt("Send", [&] { queue_->Send(slot.data(), 64, 0); });
    expectCorrupt("TryReceive", [&] { queue_->TryReceive(slot.data(), slot.size()); });
    expectCorrupt("Receive", [&] { queue_->Receive(slot.data(), slot.size(), 10); });
    // A process that attaches later must notice the damage as well, so opening alone has to throw.
    expectCorrupt("open", [&] { MessageQueue opened(kServer, kQueue); });
  }
}

}  // namespace
