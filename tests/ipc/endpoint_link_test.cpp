// The endpoints across two processes: the parent is the engine (ClientProxy),
// a forked child plays the plug-in with its own channel made first. Points
// of the child's script are synchronised through ForkedPeer's pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ipc/ipc_error.h"
#include "ipc/message_queue.h"
#include "ipc/proxy_base.h"
#include "ipc/proxy_channel.h"
#include "support/ipc/forked_peer.h"
#include "support/ipc/plugin_side_endpoint.h"

namespace {

// Runs real channels, mostly between two processes, and checks requests, replies, posts, time
// limits and the removal of segments. A two-process test makes a TestLinkPrefix, forks a child
// with PluginScript and opens the engine with EngineFor; the letters of the two have to meet in
// order, 'c', 'e', 'o', before the test's own part begins. A child that lives to the end usually
// waits for 'q', and its exit code, read by Reap, tells at which step its script stopped. The
// tests of the handler table, of a full reply queue and of the names use Loopback, which needs no
// second process.
const std::string kServer = "1742";
constexpr int kPatienceMs = 10000;  // bound of every wait for the other process

// The plug-in's end with short time limits. Constructing it makes the child's channel, so it has
// to be built in the child.
class PluginSide : public PluginSideEndpoint {
 public:
  PluginSide() : PluginSideEndpoint(kServer, ShortLinkTimings()) {}
};

// Serves one engine request from the plug-in's side; false when none came.
bool ServeOne(PluginSide& plugin) {
  // A hundred waits of 100 ms, about the 10 s of kPatienceMs. An exception from a handler passes
  // through.
  for (int i = 0; i < 100; ++i)
    if (plugin.ProcessIncoming(100)) return true;
  return false;
}

// The child's opening: channel, 'c'; wait for the engine ('e'); open its
// channel, 'o'. Then `rest`.
std::function<int(ForkedPeer&)> PluginScript(std::function<int(ForkedPeer&, PluginSide&)> rest) {
  // `rest` is captured by value because the returned function is run after this one has ended.
  // Exit code 2 is taken here, so the tests number their own failures from 3.
  return [rest](ForkedPeer& self) {
    // A local of the script: its destructor, and with it the closing of the channel, runs when the
    // script returns.
    PluginSide plugin;
    self.Tell('c');
    if (!self.Hear('e', kPatienceMs)) return 2;
    // The engine's channel is known by the pid of its process, here the parent. It exists once 'e'
    // has come, not before.
    plugin.ConnectEngine(int(getppid()));
    self.Tell('o');
    return rest(self, plugin);
  };
}

// The parent's opening to match: an engine over the child's channel.
std::unique_ptr<ClientProxy> EngineFor(ForkedPeer& child, LinkTimings timings = ShortLinkTimings()) {
  // The engine's constructor opens the child's channel and throws when there is none, so it has to
  // wait for 'c'. A child that misses a signal gives null, which the tests assert against.
  if (!child.WaitFor('c', kPatienceMs)) return nullptr;
  auto engine = std::make_unique<ClientProxy>(kServer, int(child.Pid()), std::move(timings));
  child.Say('e');
  // After 'o' both directions are open, so a test may send at once.
  if (!child.WaitFor('o', kPatienceMs)) return nullptr;
  return engine;
}

msgReadScaledInputPixels TileRequest(int step) {
  msgReadScaledInputPixels request;
  request.SetStep(step);
  return request;
}

// Answers a tile request with its step as status, so the reply proves the
// request's contents crossed.
void AnswerTilesWithTheirStep(PluginSide& plugin) {
  // The reference to `plugin` is good as long as the handler, which is kept by that same object.
  plugin.RegisterHandler(kMsgReadScaledInputPixels, [&plugin](msgBase* msg) {
    msgReadScaledInputPixelsResponse reply;
    reply.SetStatus(msg->As<msgReadScaledInputPixels>().Step());
    plugin.SendResponse(reply);
  });
}

// The status of the reply to a tile request of the given step.
int TileStatus(ProxyBase& endpoint, int step) {
  // Lets what sendRequest throws pass through; the tests of failures catch it with ThrownText.
  return endpoint.sendRequest<msgReadScaledInputPixels, msgReadScaledInputPixelsResponse>(TileRequest(step))
      ->Status();
}

// Gives the text of the exception, so that one comparison checks both that the call failed and
// why. A call that succeeds yields a text that matches none of the expected ones.
std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// The child pings first and the engine requests afterwards, so each side is once the one that
// asks.
TEST(LinkEndpoints, RequestsAndRepliesBothWays) {
  TestLinkPrefix prefix;
  ForkedPeer child(PluginScript([](ForkedPeer& self, PluginSide& plugin) {
    AnswerTilesWithTheirStep(plugin);
    const auto pong = plugin.sendRequest<msgPing, msgPingResponse>(msgPing());
    if (pong->Selector() != kMsgPingResponse) return 3;
    if (!ServeOne(plugin)) return 4;
    return self.Hear('q', kPatienceMs) ? 0 : 5;
  }));
  auto engine = EngineFor(child);
  ASSERT_TRUE(engine);
  bool pinged = false;
  // The child blocks in its request until the engine handles the ping here. The test registers no
  // handler for it, so the engine has to answer by itself.
  for (int i = 0; i < 100 && !pinged; ++i) pinged = engine->ProcessIncoming(100);
  ASSERT_TRUE(pinged);
  EXPECT_EQ(TileStatus(*engine, 7), 7);
  // Until now the child has held its channel open; 'q' lets it end, and an exit code of 3 to 5
  // would name the step that failed.
  child.Say('q');
  EXPECT_EQ(child.Reap(kPatienceMs), 0);
}

// A slice that ends without a reply is reported but does not give the request up.
TEST(LinkEndpoints, ReplyAfterASliceComesWithOneNotRespondingLine) {
  TestLinkPrefix prefix;
  ForkedPeer child(PluginScript([](ForkedPeer& self, PluginSide& plugin) {
    AnswerTilesWithTheirStep(plugin);
    if (!self.Hear('r', kPatienceMs)) return 3;
    if (!ServeOne(plugin)) return 4;
    return self.Hear('q', kPatienceMs) ? 0 : 5;
  }));
  LinkTimings timings = ShortLinkTimings();
  // Short enough to end soon, since the child does not answer before it has.
  timings.sliceMs = 300;
  auto engine = EngineFor(child, timings);
  ASSERT_TRUE(engine);
  std::vector<std::string> lines;
  // The child answers only once the first slice has ended.
  engine->SetDebugSink([&](const std::string& line) {
    lines.push_back(line);
    // The report itself sets the child free. That fixes the order without a sleep: the reply
    // cannot come before the first slice has ended.
    child.Say('r');
  });
  EXPECT_EQ(TileStatus(*engine, 3), 3);
  EXPECT_EQ(lines, std::vector<std::string>{ipc_text::kRemoteNotResponding});
  EXPECT_FALSE(engine->IsBroken());
  child.Say('q');
  EXPECT_EQ(child.Reap(kPatienceMs), 0);
}

// A request gives up at the reply limit even though the peer's process is alive.
TEST(LinkEndpoints, ALivePeerThatNeverRepliesBreaksTheLinkAtTheReplyLimit) {
  TestLinkPrefix prefix;
  ForkedPeer child(PluginScript([](ForkedPeer& self, PluginSide& plugin) {
    // Takes the request and keeps it unanswered while it lives.
    plugin.RegisterHandler(kMsgReadScaledInputPixels, [&self](msgBase*) { self.Hear('q', kPatienceMs); });
    ServeOne(plugin);
    return 0;
  }));
  LinkTimings timings = ShortLinkTimings();
  timings.sliceMs = 300;
  // Slices of 300 ms end at about 300, 600 and 900 ms, before the limit at 1000. So the first line
  // reports a silent peer and the last the missing reply; how many come between is left open.
  timings.replyLimitMs = 1000;
  auto engine = EngineFor(child, timings);
  ASSERT_TRUE(engine);
  std::vector<std::string> lines;
  engine->SetDebugSink([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(ThrownText([&] { TileStatus(*engine, 1); }), ipc_text::kRemoteNoReply);
  EXPECT_TRUE(engine->IsBroken());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), ipc_text::kRemoteNotResponding);
  EXPECT_EQ(lines.back(), ipc_text::kRemoteNoReply);
  // A broken link refuses the next request with a text of its own instead of waiting again.
  EXPECT_EQ(ThrownText([&] { TileStatus(*engine, 2); }), ipc_text::kComsBroken);
  child.Say('q');
  EXPECT_EQ(child.Reap(kPatienceMs), 0);
}

// The messages waiting in a queue of this test's link, taken out.
std::vector<int32_t> DrainQueue(const std::string& name) {
  // Opens the queue by name as a further reader and empties it, so the content can be checked just
  // once. Each message is received into a slot of the full wire size, of which the selector is
  // kept.
  MessageQueue queue(kServer, name);
  std::vector<int32_t> selectors;
  uint8_t slot[kWireSlotBytes];
  while (queue.TryReceive(slot, sizeof slot)) selectors.push_back(reinterpret_cast<msgBase*>(slot)->Selector());
  return selectors;
}

TEST(LinkEndpoints, ADeadPeerEndsTheRequestWithinTheLivenessTime) {
  // A killed child that is not yet reaped still has its pid, and a signal test on it succeeds, so
  // a zombie has to be told from a living process. Once reaped, the pid is gone. In the third case
  // the peer dies after it has taken the request.
  enum class Death { kZombie, kReaped, kWhileWaiting };
  const struct {
    const char* name;
    Death death;
  } cases[] = {{"killed, not reaped", Death::kZombie},
               {"killed and reaped", Death::kReaped},
               {"killed while the request waits", Death::kWhileWaiting}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestLinkPrefix prefix;
    ForkedPeer child(PluginScript([](ForkedPeer& self, PluginSide& plugin) {
      plugin.RegisterHandler(kMsgReadScaledInputPixels, [&self](msgBase*) {
        // 't' says that the request has left the queue. 'x' is not sent by anyone, so the child
        // stays in the handler until it is killed.
        self.Tell('t');
        self.Hear('x', kPatienceMs);
      });
      ServeOne(plugin);
      return self.Hear('x', kPatienceMs) ? 0 : 3;
    }));
    // The link's own pieces of 250 ms and liveness tests every 2000 ms; a
    // slice of 3 s ends the test instead of hanging when the peer is missed.
    LinkTimings timings = LinkTimings::Defaults();
    timings.sliceMs = 3000;
    auto engine = EngineFor(child, timings);
    ASSERT_TRUE(engine);
    std::vector<std::string> lines;
    engine->SetDebugSink([&](const std::string& line) {
      lines.push_back(line);
      // Throwing out of the sink ends the request with a text other than the expected one, so a
      // missed death fails the test instead of leaving it waiting.
      if (line == ipc_text::kRemoteNotResponding) throw std::runtime_error("the dead peer was missed");
    });
    std::thread killer;
    if (c.death == Death::kWhileWaiting) {
      // The kill needs a thread of its own, because this one is blocked in the request by then.
      killer = std::thread([&] {
        if (child.WaitFor('t', kPatienceMs)) child.Kill();
      });
    } else {
      child.Kill();
      // Makes sure that the child has ended before the request starts, yet leaves it unreaped.
      ASSERT_TRUE(child.WaitEndedKeepZombie(kPatienceMs));
      if (c.death == Death::kReaped) child.Reap(kPatienceMs);
    }
    const int64_t start = MonotonicMs();
    EXPECT_EQ(ThrownText([&] {
                TileStatus(*engine, 1);
              }),
              ipc_text::kRemoteNotRunning);
    // One liveness interval of 2000 ms plus two pieces of 250 ms.
    EXPECT_LE(MonotonicMs() - start, 2500);
    // Joined before `child` and `lines` go out of scope; a thread destroyed while joinable would
    // end the whole test program.
    if (killer.joinable()) killer.join();
    EXPECT_TRUE(engine->IsBroken());
    EXPECT_EQ(lines, std::vector<std::string>{ipc_text::kRemoteNotRunning});

    // From now on nothing reaches the queues.
    EXPECT_EQ(ThrownText([&] { engine->sendMessage(msgOK()); }), ipc_text::kComsBrokenInSendMessage);
    EXPECT_EQ(ThrownText([&] {
                TileStatus(*engine, 2);
              }),
              ipc_text::kComsBroken);
    EXPECT_FALSE(engine->TryPostNow(msgProgress()));
    // The engine's requests wait in the queue named after its own pid, so they can be read here
    // although the peer is gone.
    const std::vector<int32_t> left = DrainQueue(engine->RequestChannelName(int(getpid())));
    // A child killed in its handler had already taken the request; in the other cases it still
    // lies there. Nothing else may be in the queue, so the post, the second request and the
    // progress post were all stopped before it.
    const std::vector<int32_t> expected =
        c.death == Death::kWhileWaiting ? std::vector<int32_t>{} : std::vector<int32_t>{kMsgReadScaledInputPixels};
    EXPECT_EQ(left, expected);
  }
}

TEST(LinkEndpoints, AReplyOfTheWrongKindKeepsTheLink) {
  TestLinkPrefix prefix;
  ForkedPeer child(PluginScript([](ForkedPeer& self, PluginSide& plugin) {
    int served = 0;
    plugin.RegisterHandler(kMsgReadScaledInputPixels, [&](msgBase* msg) {
      // Just the first request gets a reply of the wrong type.
      if (served++ == 0) {
        plugin.SendResponse(msgPingResponse());
        return;
      }
      msgReadScaledInputPixelsResponse reply;
      reply.SetStatus(msg->As<msgReadScaledInputPixels>().Step());
      plugin.SendResponse(reply);
    });
    if (!ServeOne(plugin) || !ServeOne(plugin)) return 3;
    return self.Hear('q', kPatienceMs) ? 0 : 4;
  }));
  auto engine = EngineFor(child);
  ASSERT_TRUE(engine);
  EXPECT_EQ(ThrownText([&] {
              engine->sendRequest<msgReadScaledInputPixels, msgReadScaledInputPixelsResponse>(TileRequest(1));
            }),
            ipc_text::kUnexpectedSelector);
  EXPECT_FALSE(engine->IsBroken());
  // The wrong reply has been taken out of the queue: this request gets its own answer, 9, and not
  // a leftover from the one before.
  EXPECT_EQ(TileStatus(*engine, 9), 9);
  child.Say('q');
  EXPECT_EQ(child.Reap(kPatienceMs), 0);
}

// The child reads nothing here, so the posts pile up until the queue is full. Then the two kinds
// of post part: one reports false, the other throws and breaks the link.
TEST(LinkEndpoints, TheEleventhUnreadPostBreaksTheLinkAProgressPostNever) {
  TestLinkPrefix prefix;
  ForkedPeer child(PluginScript([](ForkedPeer& self, PluginSide&) { return self.Hear('q', kPatienceMs) ? 0 : 3; }));
  auto engine = EngineFor(child);
  ASSERT_TRUE(engine);
  std::vector<std::string> lines;
  engine->SetDebugSink([&](const std::string& line) { lines.push_back(line); });
  // Fills the queue to its last slot; none of these may throw.
  for (int i = 0; i < kLinkSlotCount; ++i) engine->sendMessage(msgOK());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(engine->TryPostNow(msgProgress()));
  EXPECT_FALSE(engine->IsBroken()) << "a dropped progress post is no failure";
  // One more than there are slots. An ordinary post must not be lost silently, so it throws and
  // breaks the link.
  EXPECT_EQ(ThrownText([&] { engine->sendMessage(msgOK()); }), ipc_text::kUnableToSendMessage);
  EXPECT_TRUE(engine->IsBroken());
  EXPECT_EQ(lines, std::vector<std::string>{ipc_text::kUnableToSendMessage});
  // False again, now because the link is broken and no longer just for want of room.
  EXPECT_FALSE(engine->TryPostNow(msgProgress()));
  child.Say('q');
  EXPECT_EQ(child.Reap(kPatienceMs), 0);
}

TEST(LinkEndpoints, AProgressPostNeverWaitsForARequestInFlight) {
  TestLinkPrefix prefix;
  ForkedPeer child(PluginScript([](ForkedPeer& self, PluginSide& plugin) {
    plugin.RegisterHandler(kMsgReadScaledInputPixels, [&](msgBase*) {
      // 'g' tells that the request is in flight, and the reply waits for 'a', so the test decides
      // how long that lasts.
      self.Tell('g');
      if (self.Hear('a', kPatienceMs)) plugin.SendResponse(msgReadScaledInputPixelsResponse());
    });
    if (!ServeOne(plugin)) return 3;
    return self.Hear('q', kPatienceMs) ? 0 : 4;
  }));
  auto engine = EngineFor(child);
  ASSERT_TRUE(engine);
  std::thread requester([&] { TileStatus(*engine, 1); });
  ASSERT_TRUE(child.WaitFor('g', kPatienceMs));
  // The requester holds the send lock until the reply: every post is dropped.
  int posted = 0;
  // A post that waited for the lock would hang here, since the reply that frees it comes after the
  // 'a' below.
  for (int i = 0; i < 1000; ++i) posted += engine->TryPostNow(msgProgress()) ? 1 : 0;
  EXPECT_EQ(posted, 0);
  child.Say('a');
  requester.join();
  // With the reply in, the lock is free and there is room, so the post goes through.
  EXPECT_TRUE(engine->TryPostNow(msgProgress()));
  EXPECT_FALSE(engine->IsBroken());
  child.Say('q');
  EXPECT_EQ(child.Reap(kPatienceMs), 0);
}

// The plug-in's channel is removed by whoever owns it at the end: the plug-in itself on a plain
// close, the engine after a hand-over.
TEST(LinkEndpoints, NoSegmentIsLeftAfterCloseOrHandOver) {
  for (const bool handOver : {false, true}) {
    SCOPED_TRACE(handOver ? "hand-over" : "close");
    TestLinkPrefix prefix;
    ForkedPeer child(PluginScript([handOver](ForkedPeer& self, PluginSide& plugin) {
      if (!self.Hear('q', kPatienceMs)) return 3;
      if (handOver) {
        // The plug-in gives its channel up before it asks to be kept.
        plugin.OwnChannel()->SetOwner(false);
        msgKeepAlive keep;
        keep.SetSeconds(600);
        plugin.sendMessage(keep);
      }
      return 0;
    }));
    // Needed for the queue's name after the child has been reaped.
    const pid_t pluginPid = child.Pid();
    {
      // The engine lives in a block of its own, because its destructor has to run before the last
      // look at the segments.
      auto engine = EngineFor(child);
      ASSERT_TRUE(engine);
      ClientProxy* e = engine.get();
      // Becoming the owner makes the engine's end remove the plug-in's channel. The handler holds
      // a plain pointer, which is enough since the engine itself keeps the handler.
      engine->RegisterHandler(kMsgKeepAlive, [e](msgBase*) { e->PeerChannel()->SetOwner(true); });
      child.Say('q');
      ASSERT_EQ(child.Reap(kPatienceMs), 0);
      // The same make-up as RequestChannelName gives: prefix, server name and pid without a
      // separator.
      const std::string pluginQueue = "kwipcreq" + kServer + std::to_string(pluginPid);
      bool pluginChannelLeft = false;
      for (const std::string& s : prefix.Segments()) pluginChannelLeft |= s.find(pluginQueue) != std::string::npos;
      // Looked at between the two ends: the plug-in is gone and the engine has not yet read the
      // message. After a plain close its queue must be gone already; after a hand-over it must
      // still exist.
      EXPECT_EQ(pluginChannelLeft, handOver);
      if (handOver) {
        // The message has outlived its sender in the queue; handling it now takes the channel
        // over.
        EXPECT_TRUE(engine->ProcessIncoming(kPatienceMs));
      }
    }
    EXPECT_EQ(prefix.Segments(), std::vector<std::string>{});
  }
}

TEST(LinkEndpoints, AnEngineWithoutThePluginChannelMakesNothing) {
  TestLinkPrefix prefix;
  // No channel with this pid exists under the fresh prefix, so the constructor throws, and it must
  // leave no segment behind.
  EXPECT_EQ(ThrownText([] { ClientProxy engine(kServer, 4242, ShortLinkTimings()); }),
            ipc_text::kCannotOpenMutex);
  EXPECT_EQ(prefix.Segments(), std::vector<std::string>{});
}

// One process talking to itself: its own channel is also its peer channel.
class Loopback : public ProxyBase {
 public:
  Loopback() : ProxyBase(ShortLinkTimings()) {
    // The order counts: the server name is part of the channel's name, and the channel must exist
    // before it can be opened as the peer's. The process watched is this one, so the peer is alive
    // throughout.
    SetServerName(kServer);
    CreateOwnChannel();
    WatchPeer(int(getpid()));
    OpenPeerChannel();
  }
};

TEST(LinkEndpoints, HandlerTable) {
  TestLinkPrefix prefix;
  Loopback link;
  std::vector<std::string> calls;
  EXPECT_FALSE(link.ProcessIncoming(0)) << "nothing waiting";
  link.RegisterHandler(kMsgRender, [&](msgBase*) { calls.push_back("first"); });
  // A second handler for the same selector replaces the first; "first" must not show up in
  // `calls`.
  link.RegisterHandler(kMsgRender, [&](msgBase*) { calls.push_back("second"); });
  link.RegisterHandler(kMsgFinishedRendering, [&](msgBase* msg) {
    calls.push_back("finished " + std::to_string(msg->As<msgFinishedRendering>().Result()));
  });
  // An empty function still makes the selector known, so its message fails with bad_function_call
  // and not as an unknown one.
  link.RegisterHandler(kMsgHideUI, {});

  // No handler is registered for this one, and it is the first to be read. The four messages come
  // out in the order they were sent.
  link.sendMessage(msgCancel());
  link.sendMessage(msgRender());
  msgFinishedRendering finished;
  finished.SetResult(-1);
  link.sendMessage(finished);
  link.sendMessage(msgHideUI());

  EXPECT_EQ(ThrownText([&] { link.ProcessIncoming(0); }), ipc_text::kUnknownSelector);
  EXPECT_TRUE(link.ProcessIncoming(0)) << "the unknown message was consumed";
  EXPECT_TRUE(link.ProcessIncoming(0));
  EXPECT_THROW(link.ProcessIncoming(0), std::bad_function_call);
  // The message with the empty handler was consumed too, although the call threw.
  EXPECT_FALSE(link.ProcessIncoming(0));
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "finished -1"}));
  EXPECT_FALSE(link.IsBroken());
}

TEST(LinkEndpoints, AnAnswerWithoutRoomFailsButLeavesTheLink) {
  TestLinkPrefix prefix;
  Loopback link;
  // Nobody reads the replies, so they fill the slots. The one more then throws, but unlike a
  // failed sendMessage it does not break the link.
  for (int i = 0; i < kLinkSlotCount; ++i) link.SendResponse(msgPingResponse());
  EXPECT_EQ(ThrownText([&] { link.SendResponse(msgPingResponse()); }), ipc_text::kUnableToSendResponse);
  EXPECT_FALSE(link.IsBroken());
}

TEST(LinkEndpoints, ChannelNamesCarryServerAndPid) {
  TestLinkPrefix prefix;
  Loopback link;
  // Prefix, "1742" and "9876" run together. The hand-over test builds the same name by hand, so a
  // change here has to be made there too.
  EXPECT_EQ(link.RequestChannelName(9876), "kwipcreq17429876");
  EXPECT_EQ(link.ResponseChannelName(9876), "kwipcrsp17429876");
}

}  // namespace
