// The remote adapter's construction, handler table, poll, keep-alive, quiet
// time, abort and progress, with the plug-in's end played in process.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "host/remote/remote_host_adapter.h"
#include "ipc/ipc_names.h"
#include "ipc/memory_buffer.h"
#include "remote_adapter_fixture.h"

namespace {

// Compares whole names, the server's stem followed by the wire name, so a segment that merely
// contains the wire name does not count.
bool HasSegment(const TestLinkPrefix& prefix, const std::string& server, const std::string& wire) {
  const std::vector<std::string> segments = prefix.Segments();
  return std::find(segments.begin(), segments.end(), LinkStem(server) + wire) != segments.end();
}

// Writes every flag, so exactly one is 1 whatever a new message holds. The index must be below
// kFlagCount.
msgHostInfo HostInfoWithFlag(int index) {
  msgHostInfo msg;
  for (int i = 0; i < msgHostInfo::kFlagCount; ++i) msg.SetHostFlag(i, 0);
  msg.SetHostFlag(index, 1);
  return msg;
}

// Returns the record by value, so it stays good when the slot is filled with the next message.
template <class M>
M ReadAs(const WireSlot& slot) {
  return slot.Base()->As<M>();
}

TEST_F(RemoteAdapterTest, ConstructionMakesTheEngineChannelAndBuffersAndPollsFast) {
  // The engine's queues carry this process's id and the plug-in's carry pluginPid, which keeps the
  // two channels of one server apart.
  const std::string engine = std::to_string(getpid());
  for (const std::string& wire :
       {"kwipcreq" + server + engine, "kwipcrsp" + server + engine, "OutData" + server + "0",
        "CCOutBuffer" + server + "0", "CCInBuffer" + server + "0"})
    EXPECT_TRUE(HasSegment(prefix, server, wire)) << wire;
  EXPECT_EQ(adapter->PollIntervalMs(), 10);
  EXPECT_TRUE(adapter->IsPolling());
  // -1 means that no deadline is set.
  EXPECT_EQ(adapter->KeepAliveDeadline(), -1);
  EXPECT_EQ(adapter->GetHostKind(), IHostAdapter::Plugin);
  EXPECT_FALSE(adapter->WasUIShown());
  EXPECT_FALSE(adapter->IsAborted());

  // Before any image: neutral answers everywhere.
  EXPECT_EQ(adapter->GetImageCount(), 0);
  EXPECT_FALSE(adapter->HasMultipleImages());
  EXPECT_TRUE(adapter->GetImageIDs().isEmpty());
  EXPECT_FALSE(adapter->SelectImage(1, false));
  EXPECT_EQ(adapter->GetFilterRect(), Rect());
  EXPECT_EQ(adapter->GetBytesPerChannel(), 0);
  EXPECT_EQ(adapter->GetPixelFormat(nullptr).colorModel, kColorModelNone);
  EXPECT_EQ(adapter->GetPixelFormat(nullptr).totalChannels, 0);

  // A destroyed adapter leaves none of its own segments and sends nothing.
  adapter.reset();
  for (const std::string& wire : {"kwipcreq" + server + engine, "OutData" + server + "0"})
    EXPECT_FALSE(HasSegment(prefix, server, wire)) << wire;
  // This queue belongs to the plug-in's end, so the adapter has to leave it in place.
  EXPECT_TRUE(HasSegment(prefix, server, "kwipcreq" + server + std::to_string(pluginPid)));
}

TEST_F(RemoteAdapterTest, HostInfoFlagsReachTheirReadersOnlyOnceSent) {
  using Reader = bool (RemoteHostAdapter::*)();
  const struct {
    int flag;  // message byte 4 + flag
    Reader reader;
    const char* name;
  } cases[] = {
      {0, &RemoteHostAdapter::HostInfoByte4, "byte 4"},
      {4, &RemoteHostAdapter::CanOutputToNewLayer, "new layer allowed"},
      {8, &RemoteHostAdapter::IsMaskFromTransparency, "mask from transparency"},
      {9, &RemoteHostAdapter::IsMaskFullySelected, "mask fully selected"},
      {10, &RemoteHostAdapter::HasScriptParameters, "script parameters"},
      {11, &RemoteHostAdapter::IsInSmartLayer, "smart layer"},
      {12, &RemoteHostAdapter::IsPlayingBackAction, "action playback"},
  };
  for (const auto& c : cases) EXPECT_FALSE((adapter.get()->*c.reader)()) << c.name << " before any host info";
  // 77 and 9 are marks: without host info the getter must leave both arguments as they were.
  int model = 77;
  HostColor colour;
  colour.components[0] = 9;
  adapter->GetForegroundColor(model, colour);
  EXPECT_EQ(model, 77);
  EXPECT_EQ(colour.components[0], 9);

  // Each message replaces the one before it as a whole. A flag set by the previous case has to
  // read false again, so all readers are checked after every message.
  for (const auto& c : cases) {
    Send(HostInfoWithFlag(c.flag));
    for (const auto& other : cases)
      EXPECT_EQ((adapter.get()->*other.reader)(), other.flag == c.flag) << other.name << " with " << c.name;
  }

  msgHostInfo colours;
  colours.SetBackground({10, 20, 30, 255});
  colours.SetForeground({200, 100, 0, 255});
  Send(colours);
  adapter->GetForegroundColor(model, colour);
  EXPECT_EQ(model, kColorModelRGB);
  EXPECT_EQ(std::vector<int>(colour.components, colour.components + 4), (std::vector<int>{200, 100, 0, 255}));
  adapter->GetBackgroundColor(model, colour);
  EXPECT_EQ(std::vector<int>(colour.components, colour.components + 4), (std::vector<int>{10, 20, 30, 255}));
}

TEST_F(RemoteAdapterTest, ShowHideRenderAndExitBecomeSignalsAndSlowThePoll) {
  int shown = 0, hidden = 0, exits = 0;
  QList<QList<int>> renders;
  QObject::connect(adapter.get(), &IHostAdapter::showUI, [&] { ++shown; });
  QObject::connect(adapter.get(), &IHostAdapter::hideUI, [&] { ++hidden; });
  QObject::connect(adapter.get(), &IHostAdapter::exitApplication, [&] { ++exits; });
  QObject::connect(adapter.get(), &IHostAdapter::RenderFiles, [&](QList<int> ids) { renders << ids; });
  // Sent as 3 and then 1, so the ascending list in the render signal cannot be mere order of
  // arrival.
  Send(MakeImageInfo(3, 40, 30));
  Send(MakeImageInfo(1, 40, 30));

  Send(msgHideUI());
  EXPECT_EQ(hidden, 1);
  // Hiding keeps the 10 ms poll; showing the UI is what slows it to 100 ms.
  EXPECT_EQ(adapter->PollIntervalMs(), 10);
  Send(msgActivateWindow());
  EXPECT_EQ(activateCount, 1);

  Send(msgShowUI());
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(adapter->WasUIShown());
  EXPECT_EQ(adapter->PollIntervalMs(), 100);

  Send(msgRender());
  ASSERT_EQ(renders.size(), 1);
  EXPECT_EQ(renders[0], (QList<int>{1, 3}));  // every id, ascending
  EXPECT_EQ(adapter->PollIntervalMs(), 100);
  // The plug-in's requests after the verdict are answered without the slow poll's delay.
  adapter->onFinishedRendering(1, 0);
  EXPECT_EQ(adapter->PollIntervalMs(), 10);

  // The request closes the link, stopping the poll and removing the segments, but does not end the
  // process itself: exitCodes stays empty, and the signal's receiver decides what follows.
  Send(msgExitApplication());
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(adapter->IsPolling());
  EXPECT_TRUE(adapter->IsAborted());  // a render still running stops
  EXPECT_TRUE(prefix.Segments().empty());
  EXPECT_TRUE(exitCodes.isEmpty());
}

TEST_F(RemoteAdapterTest, RenderAndShowRequestsClearAnEarlierAbort) {
  Send(MakeImageInfo(1, 40, 30));
  const struct {
    const char* what;
    std::function<void()> request;
  } requests[] = {
      {"render", [this] { Send(msgRender()); }},
      {"show", [this] { Send(msgShowUI()); }},
  };
  for (const auto& r : requests) {
    // A progress message from the plug-in means abort. Its value plays no part, so 500 of 1000
    // aborts as well.
    msgProgress hostAbort;
    hostAbort.SetValue(500);  // whatever the fields hold
    Send(hostAbort);
    EXPECT_TRUE(adapter->IsAborted()) << r.what;
    // Called to empty the queue, so that the check after SetProgress sees only what SetProgress
    // itself posted.
    EngineSelectors();
    adapter->SetProgress(0.5, QString());
    EXPECT_TRUE(EngineSelectors().empty()) << "an aborted render reports no progress";
    r.request();
    EXPECT_FALSE(adapter->IsAborted()) << "after " << r.what;
  }
}

TEST_F(RemoteAdapterTest, ARenderRequestDuringARenderIsIgnoredAndKeepsItsAbort) {
  Send(MakeImageInfo(1, 40, 30));
  int renders = 0;
  QObject::connect(adapter.get(), &IHostAdapter::RenderFiles, [&](QList<int>) {
    ++renders;
    // The render's waits take the plug-in's messages: an abort, then a
    // second render request.
    msgProgress hostAbort;
    msgRender again;
    // The signal's handler is still running here, so the adapter takes both messages in the middle
    // of a render. The abort goes first; were the second request not ignored, it would clear that
    // abort, as render requests otherwise do.
    ASSERT_TRUE(pluginChannel->Post(hostAbort.Bytes(), msgProgress::kSize, 100));
    ASSERT_TRUE(pluginChannel->Post(again.Bytes(), msgRender::kSize, 100));
    QMetaObject::invokeMethod(adapter.get(), "processClientMessage");
    QMetaObject::invokeMethod(adapter.get(), "processClientMessage");
    EXPECT_TRUE(adapter->IsAborted());
  });
  // Drops earlier lines, so the single line counted below is the one for the ignored request.
  logLines.clear();
  Send(msgRender());
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(logLines.size(), 1);
  // The mark of a running render has to be gone once the first signal has returned, or this
  // request would be ignored too. The handler posts its two messages again, and the count still
  // rises by just one.
  Send(msgRender());
  EXPECT_EQ(renders, 2) << "a later render runs";
}

TEST_F(RemoteAdapterTest, ProgressAndAbortPollsPostWithoutWaitingAndDropWhenFull) {
  EXPECT_FALSE(adapter->IsAborted());
  adapter->SetProgress(0.4567, QStringLiteral("ignored"));
  WireSlot msg;
  ASSERT_TRUE(TakeEngineMessage(msg));
  // This one comes from the IsAborted call above, which posts a progress message with value -1 as
  // its poll.
  EXPECT_EQ(ReadAs<msgProgress>(msg).Value(), -1);
  EXPECT_EQ(ReadAs<msgProgress>(msg).Total(), 1000);
  ASSERT_TRUE(TakeEngineMessage(msg));
  // Progress is sent in thousandths and cut, not rounded: 0.4567 gives 456.
  EXPECT_EQ(ReadAs<msgProgress>(msg).Value(), 456);

  // A ring the plug-in does not read: the polls are dropped, the link stays.
  for (int i = 0; i < 12; ++i) {
    adapter->SetProgress(0.1, QString());
    EXPECT_FALSE(adapter->IsAborted());
  }
  EXPECT_FALSE(adapter->IsBroken());
  // Twelve rounds try 24 posts; the ring takes 10 and the other 14 are dropped without breaking
  // the link.
  EXPECT_EQ(EngineSelectors().size(), 10u);
}

TEST_F(RemoteAdapterTest, OutputAcknowledgementsClearThePendingFlagAndAFailureAborts) {
  msgOutputWritten written;
  // A new message has a status that counts as success, so it leaves the adapter running; the 3 set
  // below does not.
  Send(written);
  EXPECT_FALSE(adapter->IsOutputAcknowledgementPending());
  EXPECT_FALSE(adapter->IsAborted());
  written.SetStatus(3);
  Send(written);
  EXPECT_TRUE(adapter->IsAborted());

  // Messages are still handled after the abort, so the flag can be tested in both directions here.
  msgNewLayerFlag layer;
  layer.SetOnNewLayer(true);
  Send(layer);
  EXPECT_TRUE(adapter->IsOutputOnNewLayer());
  layer.SetOnNewLayer(false);
  Send(layer);
  EXPECT_FALSE(adapter->IsOutputOnNewLayer());
}

TEST_F(RemoteAdapterTest, OkCancelAndFinishedRenderingArePostedToThePlugin) {
  adapter->onOK();
  adapter->onCancel();
  adapter->onFinishedRendering(1, -108);
  WireSlot msg;
  ASSERT_TRUE(TakeEngineMessage(msg));
  EXPECT_EQ(msg.Base()->Selector(), kMsgOK);
  ASSERT_TRUE(TakeEngineMessage(msg));
  EXPECT_EQ(msg.Base()->Selector(), kMsgCancel);
  ASSERT_TRUE(TakeEngineMessage(msg));
  EXPECT_EQ(ReadAs<msgFinishedRendering>(msg).ImageId(), 1);
  // The result crosses the wire with its sign.
  EXPECT_EQ(ReadAs<msgFinishedRendering>(msg).Result(), -108);
  EXPECT_EQ(linkLostCount, 0);
}

TEST_F(RemoteAdapterTest, AnUnknownSelectorIsConsumedAndThePingAfterItAnswered) {
  // The third value is a selector the adapter sends itself; arriving as a request it is treated
  // like an unknown one.
  for (int32_t selector : {26, 99, int(kMsgPingResponse)}) {
    WireRecord<0, 8> unknown;
    wire_bytes::Store<int32_t>(unknown.Bytes(), selector);
    Send(unknown);
    // An answer to this ping shows that the unknown message has left the queue and does not block
    // what comes after it.
    Send(msgPing());
    WireSlot reply;
    ASSERT_TRUE(TakeReply(reply)) << selector;
    EXPECT_EQ(reply.Base()->Selector(), kMsgPingResponse);
    EXPECT_FALSE(TakeReply(reply)) << "only the ping is answered";
  }
  // One line for each unknown selector; the pings add none.
  EXPECT_EQ(logLines.size(), 3);
  EXPECT_EQ(linkLostCount, 0);
  EXPECT_TRUE(adapter->IsPolling());
}

TEST_F(RemoteAdapterTest, AReplyThatCannotBeSentLosesTheLink) {
  // The plug-in takes none of the answers: the eleventh finds no room.
  for (int i = 0; i < 10; ++i) Send(msgPing());
  EXPECT_EQ(linkLostCount, 0);
  Send(msgPing());
  // A progress poll without room is dropped, but a reply without room ends the link: the poll
  // stops and the segments go.
  EXPECT_EQ(linkLostCount, 1);
  EXPECT_TRUE(logLines.contains("request failed: Unable to send response"));
  EXPECT_FALSE(adapter->IsPolling());
  EXPECT_TRUE(prefix.Segments().empty());
}

TEST_F(RemoteAdapterTest, FailingParameterHandlersStillAnswer) {
  // A handler that fails reports it as status -1 in its own response type, and the link stays up,
  // so a bad buffer name costs that one request and no more.
  msgSetParameters set;
  set.SetBufferName("SetParams999999");  // no such buffer
  Send(set);
  WireSlot reply;
  ASSERT_TRUE(TakeReply(reply));
  EXPECT_EQ(reply.Base()->Selector(), kMsgSetParametersResponse);
  EXPECT_EQ(ReadAs<msgSetParametersResponse>(reply).Status(), -1);

  msgGetParameters get;
  get.SetBufferName("GetParams999999");
  Send(get);
  ASSERT_TRUE(TakeReply(reply));
  EXPECT_EQ(ReadAs<msgGetParametersResponse>(reply).Status(), -1);

  // No filter object: the new-layer reply is all zero but its selector.
  Send(msgGetNewLayerParameters());
  ASSERT_TRUE(TakeReply(reply));
  EXPECT_EQ(std::memcmp(reply.bytes, msgGetNewLayerParametersResponse().Bytes(),
                        msgGetNewLayerParametersResponse::kSize),
            0);
  EXPECT_EQ(linkLostCount, 0);
}

TEST_F(RemoteAdapterTest, AGetParametersBufferSmallerThanTheBlockGetsNothingWritten) {
  Send(MakeImageInfo(1, 40, 30));
  Send(msgGetParametersSize());
  WireSlot reply;
  ASSERT_TRUE(TakeReply(reply));
  // The size is asked for first, so the cases below can be set exactly at, above and just under
  // what the block needs.
  const int32_t size = ReadAs<msgGetParametersSizeResponse>(reply).BlockSize();
  ASSERT_GT(size, 0);  // NLnl at least

  const struct {
    int bytes;
    int32_t status;
  } cases[] = {{size, 0}, {size + 7, 0}, {size - 1, -1}};
  for (const auto& c : cases) {
    IPCMemoryBuffer buffer(server, "GetParams", std::to_string(pluginPid), c.bytes, true);
    // The fill marks the buffer: a first byte still at 0xab means nothing was written. This relies
    // on the block itself not starting with 0xab.
    std::memset(buffer.Data(), 0xab, size_t(c.bytes));
    msgGetParameters get;
    get.SetBufferName(buffer.FullName());
    Send(get);
    ASSERT_TRUE(TakeReply(reply));
    EXPECT_EQ(ReadAs<msgGetParametersResponse>(reply).Status(), c.status) << c.bytes;
    const auto* bytes = static_cast<const uint8_t*>(buffer.Data());
    EXPECT_EQ(bytes[0] == 0xab, c.status != 0) << c.bytes << " bytes: written only when it fits";
  }
}

TEST_F(RemoteAdapterTest, AKeptEngineTakesOverThePluginChannel) {
  const std::string pid = std::to_string(pluginPid);
  const std::string request = "kwipcreq" + server + pid;
  pluginChannel->SetOwner(false);  // as the plug-in does before the message
  msgKeepAlive keep;
  keep.SetSeconds(600);
  Send(keep);
  // The plug-in's end has given up ownership, so closing it leaves the segment behind. The adapter
  // owns it from the keep-alive message on and removes it when destroyed; without that message it
  // would leave the queue in place.
  pluginChannel.reset();
  EXPECT_TRUE(HasSegment(prefix, server, request)) << "the next call reopens it";
  adapter.reset();
  EXPECT_FALSE(HasSegment(prefix, server, request));
}

TEST_F(RemoteAdapterTest, APostThatFindsNoRoomTakesTheLostLinkPathAndAbortsRenders) {
  // Ten posts fill the ring, so the OK that follows finds no room. Unlike progress, OK may not be
  // dropped, and the link is given up.
  for (int i = 0; i < 10; ++i) adapter->SetProgress(0.1 * i, QString());  // the plug-in reads nothing
  adapter->onOK();
  EXPECT_TRUE(adapter->IsBroken());
  EXPECT_EQ(linkLostCount, 1);
  EXPECT_TRUE(adapter->IsAborted());
  EXPECT_FALSE(adapter->IsPolling());
  adapter->onFinishedRendering(1, 0);  // at once, without touching the queues
  // A broken link is reported once; later calls return without a second report.
  EXPECT_EQ(linkLostCount, 1);
}

// Keep-alive and quiet time run on the test clock.

TEST_F(RemoteAdapterTest, KeepAliveDeadlineEndsTheProcessUnlessAnotherMessageComes) {
  // Only a single positive keep-alive followed by silence ends the process. Zero and negative
  // seconds leave no deadline, and a second keep-alive in a row counts as another message and
  // cancels the first.
  const struct {
    const char* what;
    std::vector<int32_t> keepAlives;  // seconds, sent in order
    bool pingAfter;
    bool exits;
  } cases[] = {
      {"then a ping", {600}, true, false},
      {"0 s", {0}, false, false},
      {"negative", {-5}, false, false},
      {"twice in a row", {600, 600}, false, false},
      {"600 s then silence", {600}, false, true},  // last: the process would end
  };
  // All cases share one adapter and one clock, so each but the last has to leave the link working
  // and no deadline behind.
  for (const auto& c : cases) {
    exitCodes.clear();
    for (int32_t seconds : c.keepAlives) {
      msgKeepAlive keep;
      keep.SetSeconds(seconds);
      Send(keep);
    }
    if (c.pingAfter) {
      Send(msgPing());
      WireSlot reply;
      EXPECT_TRUE(TakeReply(reply));
    }
    // 599 s is just short of the 600 s deadline, and the 2 s added below carry the clock to 601 s,
    // just past it.
    clock.Advance(599 * 1000);
    EXPECT_TRUE(exitCodes.isEmpty()) << c.what << ": before the deadline";
    clock.Advance(2 * 1000);
    EXPECT_EQ(exitCodes, c.exits ? QList<int>{0} : QList<int>{}) << c.what;
    if (c.exits) {
      EXPECT_TRUE(prefix.Segments().empty()) << "the link's segments go before the end";
      EXPECT_FALSE(adapter->IsPolling());
      continue;
    }
    EXPECT_EQ(adapter->KeepAliveDeadline(), -1) << c.what;
  }
}

TEST_F(RemoteAdapterTest, QuietTimeTestsThePluginEveryThreeSecondsAndLosesItWithItsChannel) {
  // Tested at 3010 and 6020 ms, each time found running.
  clock.Advance(3000);
  // Brings the clock to 6020 ms, far enough for the second test.
  clock.Advance(3020);
  EXPECT_EQ(linkLostCount, 0) << "the plug-in still runs";
  EXPECT_TRUE(adapter->IsPolling());

  // The plug-in unloaded without a word: its request queue went.
  const std::string pid = std::to_string(pluginPid);
  // Removes the queue's name as an unloading plug-in would; pluginPid itself is left alone, so the
  // missing channel is what gives the loss away.
  shm_unlink(SegmentName(server, "kwipcreq" + server + pid).c_str());
  // The last test was at 6020 ms, so this reaches 9020 ms, exactly 3000 ms of quiet, which is not
  // yet enough. The next 10 ms poll, at 9030 ms, runs the test and finds the queue gone.
  clock.Advance(3000);
  EXPECT_EQ(linkLostCount, 0) << "tested once the quiet time has passed again";
  clock.Advance(10);
  EXPECT_EQ(linkLostCount, 1);
  EXPECT_FALSE(adapter->IsPolling());
  EXPECT_TRUE(adapter->IsAborted());
  EXPECT_TRUE(prefix.Segments().empty());
  // Long enough for three more tests, none of which may report the loss again.
  clock.Advance(10000);
  EXPECT_EQ(linkLostCount, 1);
}

}  // namespace
