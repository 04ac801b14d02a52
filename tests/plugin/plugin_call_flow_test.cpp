// Whole runs of start, continue and finish against an engine played by a
// thread of the test on real channels (the engine's named with id 0, which
// always counts as running). The scenarios with a separate engine process
// live with the test host.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "ipc/memory_buffer.h"
#include "ipc/wire/parameter_block.h"
#include "plugin/call_flow.h"
#include "plugin/loopback.h"
#include "plugin/plugin_info.h"
#include "plugin/scripting.h"

namespace {

constexpr int kEnginePid = 0;
constexpr int kBoundMs = 10000;

// What the engine answers. Connect copies gScript into the new engine, so a test must set it
// before Go(); later changes do not reach a running engine.
struct EngineScript {
  enum class Window { kOK, kCancel, kCannotShow } window = Window::kOK;
  int32_t setParametersStatus = 0;
  PluginParameterMap parameters;  // what the engine gives back
  int32_t renderResult = 0;
  int32_t getParametersStatus = 0;
  bool announceNoParameters = false;
};

// The engine's side: takes the plug-in's messages, answers, and posts its own.
class ThreadEngine {
 public:
  // The engine's own channel carries what it posts unasked; requests arrive and are answered on
  // the plug-in's channel, opened in Start. Both sides share one process, so the ids 0 and
  // getpid() keep the channel names apart.
  ThreadEngine(const std::string& server, EngineScript script) : server_(server), script_(std::move(script)) {
    const std::string zero = std::to_string(kEnginePid);
    own_ = std::make_unique<ProxyChannel>(server, "kwipcreq" + server + zero, "kwipcrsp" + server + zero, true);
  }
  ~ThreadEngine() { Stop(); }

  void Start() {
    const std::string pid = std::to_string(getpid());
    plugin_ = std::make_unique<ProxyChannel>(server_, "kwipcreq" + server_ + pid, "kwipcrsp" + server_ + pid, false);
    thread_ = std::thread([this] { Run(); });
  }
  // Joins the thread, so afterwards nothing more is recorded. The joinable test lets the
  // destructor call it again after Go() has.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<int32_t> Selectors() {
    std::lock_guard<std::mutex> lock(mutex_);
    return selectors_;
  }
  PluginParameterMap Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  std::vector<WireSlot> Messages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  template <class M>
  void Post(const M& m) {
    own_->Post(m.Bytes(), M::kSize, 1000);
  }
  template <class M>
  void Reply(const M& m) {
    plugin_->Answer(m.Bytes(), M::kSize, 1000);
  }

  void Run() {
    WireSlot slot;
    while (!stop_) {
      if (!plugin_->Receive(slot.bytes, sizeof slot.bytes, 20)) continue;
      {
        // The lock ends with this block because Handle takes the same mutex for kMsgSetParameters;
        // std::mutex is not recursive, and holding it would deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        selectors_.push_back(slot.Base()->Selector());
        messages_.push_back(slot);
      }
      Handle(slot);
    }
  }

  void Handle(WireSlot& slot) {
    switch (slot.Base()->Selector()) {
      case kMsgSetParameters: {
        // Reads the block before replying: once the reply arrives the plug-in may drop the buffer.
        // A second request replaces received_.
        IPCMemoryBuffer buffer(server_, true);
        buffer.Open(slot.Base()->As<msgSetParameters>().BufferName());
        const auto* data = static_cast<const uint8_t*>(buffer.Data());
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_ = DeserializeParameters(std::vector<uint8_t>(data, data + buffer.Size()));
        }
        msgSetParametersResponse reply;
        reply.SetStatus(script_.setParametersStatus);
        Reply(reply);
        break;
      }
      case kMsgGetParametersSize: {
        // Serialized here and kept in block_, because the kMsgGetParameters that follows copies
        // these bytes. A size request must therefore come first. With announceNoParameters the
        // size is 0.
        block_ = script_.announceNoParameters ? std::vector<uint8_t>() : SerializeParameters(script_.parameters);
        msgGetParametersSizeResponse reply;
        reply.SetBlockSize(int32_t(block_.size()));
        Reply(reply);
        break;
      }
      case kMsgGetParameters: {
        IPCMemoryBuffer buffer(server_, true);
        buffer.Open(slot.Base()->As<msgGetParameters>().BufferName());
        // The smaller of the two sizes limits the copy, so a short buffer is not overrun. The
        // bytes are written even when the status is to report an error.
        std::memcpy(buffer.Data(), block_.data(), std::min<size_t>(block_.size(), size_t(buffer.Size())));
        msgGetParametersResponse reply;
        reply.SetStatus(script_.getParametersStatus);
        Reply(reply);
        break;
      }
      case kMsgGetNewLayerParameters: {
        msgGetNewLayerParametersResponse reply;
        reply.SetFilterTitle("Wet");
        Reply(reply);
        break;
      }
      // Gets no direct reply; the outcome comes as a post on the engine's own channel. A window
      // that cannot be shown is reported as a finished rendering with result -1.
      case kMsgShowUI:
        if (script_.window == EngineScript::Window::kOK)
          Post(msgOK());
        else if (script_.window == EngineScript::Window::kCancel)
          Post(msgCancel());
        else {
          msgFinishedRendering finished;
          finished.SetResult(-1);
          Post(finished);
        }
        break;
      case kMsgRender: {
        msgFinishedRendering finished;
        finished.SetImageId(1);
        finished.SetResult(script_.renderResult);
        Post(finished);
        break;
      }
      default:
        break;
    }
  }

  std::string server_;
  EngineScript script_;
  std::unique_ptr<ProxyChannel> own_;
  std::unique_ptr<ProxyChannel> plugin_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Guards selectors_, messages_ and received_, which the test thread may read while the engine
  // runs. block_ belongs to the engine thread alone.
  std::mutex mutex_;
  std::vector<int32_t> selectors_;
  std::vector<WireSlot> messages_;
  PluginParameterMap received_;
  std::vector<uint8_t> block_;
};

ThreadEngine* gEngine = nullptr;
EngineScript gScript;

// The endpoint tests put in: the engine is the thread above.
class ThreadEndpoint : public ServerEndpoint {
 public:
  // The order matters: the engine's channel exists before the plug-in attaches to it, and the
  // plug-in's before Start opens it by name.
  void Connect(ServerProxy& proxy) override {
    engine_ = std::make_unique<ThreadEngine>(proxy.ServerName(), gScript);
    proxy.MakeOwnChannel();
    engine_->Start();
    proxy.AttachEngine(kEnginePid);
    gEngine = engine_.get();
  }
  bool Reconnect(ServerProxy&, const std::string&, int) override {
    throw std::runtime_error("The remote process is not running.");
  }
  // The flag is raised before pumping, otherwise the condition could be false at once and no
  // message would be handled. Handling a message has to clear it, or Pump throws at its bound.
  void RunMessageLoop(ServerProxy& proxy) override {
    proxy.SetRunFlag(true);
    Pump(proxy, [&] { return proxy.RunFlag(); });
  }
  bool ProcessOneMessage(ServerProxy& proxy) override { return proxy.ProcessIncoming(50); }
  void ShowWaitDialog(ServerProxy& proxy, void*) override {
    proxy.SetWaitFlag(true);
    Pump(proxy, [&] { return proxy.WaitFlag(); });
  }
  void CloseWaitDialog(ServerProxy& proxy) override { proxy.SetWaitFlag(false); }
  void SendExit(ServerProxy& proxy) override { proxy.sendMessage(msgExitApplication()); }
  void SendKeepAlive(ServerProxy& proxy) override {
    msgKeepAlive keep;
    keep.SetSeconds(kKeepAliveSeconds);
    proxy.sendMessage(keep);
  }
  void SendActivateWindow(ServerProxy& proxy) override { proxy.sendMessage(msgActivateWindow()); }
  // The engine outlives the call state so that the test can read it.
  static std::unique_ptr<ThreadEngine> TakeEngine() { return std::move(last_); }
  // Parks the still running engine in last_, where Go() picks it up once the call state is gone.
  // Its thread goes on recording, so an exit message sent just before can still be logged.
  ~ThreadEndpoint() override {
    if (engine_) last_ = std::move(engine_);
  }

 private:
  // Tests the condition before each round and checks the bound between rounds, so the last round
  // may overrun it slightly. A silent engine becomes an exception rather than a hang.
  template <class Condition>
  void Pump(ServerProxy& proxy, Condition go) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (go()) {
      if (std::chrono::steady_clock::now() > end) throw std::runtime_error("The test engine did not answer.");
      proxy.ProcessIncoming(50);
    }
  }
  std::unique_ptr<ThreadEngine> engine_;
  static std::unique_ptr<ThreadEngine> last_;
};
std::unique_ptr<ThreadEngine> ThreadEndpoint::last_;

// Runs the plug-in in FakeHost against a scripted engine. A test prepares host and gScript, then
// calls Go() and checks the Run it returns.
class CallFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModuleState();
    SetServerEndpointFactory([] { return std::make_unique<ThreadEndpoint>(); });
    // gScript is global, so it is reset for each test; the two parameters are what the engine
    // gives back unless a test changes them.
    gScript = EngineScript();
    gScript.parameters.Assign(FourCC("SEna"), std::string("Wet"));
    gScript.parameters.Assign(FourCC("brsz"), int32_t(12));
  }
  void TearDown() override {
    SetServerEndpointFactory(nullptr);
    ResetModuleState();
    gEngine = nullptr;
  }
  // The 0x55 in cont and finish stays when start fails, because Go() then skips both calls.
  struct Run {
    int16_t start = 0x55, cont = 0x55, finish = 0x55;
    std::vector<int32_t> selectors;
    PluginParameterMap sent;
    std::vector<WireSlot> messages;
  };
  Run Go() {
    Run run;
    run.start = host.Call(kDauberySelectorStart);
    if (run.start == 0) {
      run.cont = host.Call(kDauberySelectorContinue);
      run.finish = host.Call(kDauberySelectorFinish);
    }
    // Null unless an endpoint that had connected has been destroyed by now.
    std::unique_ptr<ThreadEngine> engine = ThreadEndpoint::TakeEngine();
    if (engine) {
      // Let the last posts arrive.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Stopping joins the thread; messages still queued at that point are not read, hence the
      // pause above.
      engine->Stop();
      run.selectors = engine->Selectors();
      run.sent = engine->Received();
      run.messages = engine->Messages();
    }
    return run;
  }
  static int Count(const std::vector<int32_t>& v, int32_t selector) {
    return int(std::count(v.begin(), v.end(), selector));
  }

  TestLinkPrefix prefix;
  FakeHost host;
};

TEST_F(CallFlowTest, WithoutADescriptorTheWindowIsShownThenTheResultRendered) {
  PluginParameterMap stored;
  stored.Assign(FourCC("brsz"), int32_t(7));
  host.record.parameters = host.NewHandle(SerializeParameters(stored));
  const Run run = Go();
  EXPECT_EQ(run.start, 0);
  EXPECT_EQ(run.cont, 0);
  EXPECT_EQ(run.finish, 0);
  // The parameters are fetched twice: after OK, when the window is hidden, and again after the
  // rendering. The exit message comes last, so the engine is not kept.
  EXPECT_EQ(run.selectors, (std::vector<int32_t>{kMsgHostInfo, kMsgImageInfoNewEngine, kMsgSetParameters, kMsgShowUI,
                                                 kMsgHideUI, kMsgGetParametersSize, kMsgGetParameters, kMsgRender,
                                                 kMsgGetParametersSize, kMsgGetParameters, kMsgExitApplication}));
  EXPECT_EQ(run.sent, stored);
  // The engine's parameters are stored for the next run.
  ASSERT_NE(host.record.parameters, nullptr);
  EXPECT_EQ(DeserializeParameters(host.HandleBytes(host.record.parameters)), gScript.parameters);
  EXPECT_EQ(host.record.autoMask, 0);
  EXPECT_EQ(Module().callState, nullptr);
}

TEST_F(CallFlowTest, ASilentPlaybackRendersWithoutTheWindow) {
  FakeDescriptor d;
  d.entries = {{FourCC("brsz"), FakeDescValue(FourCC("long"), int32_t(9))}};
  host.SetDescriptor(d, 0);
  const Run run = Go();
  EXPECT_EQ(run.start, 0);
  EXPECT_EQ(run.cont, 0);
  EXPECT_EQ(Count(run.selectors, kMsgShowUI), 0);
  EXPECT_EQ(Count(run.selectors, kMsgRender), 1);
  EXPECT_EQ(run.sent.Int(FourCC("brsz")), 9);
  ASSERT_NE(host.RecordedStep(), nullptr);
  // The input held just 'brsz', so finding 'SEna' proves the step was recorded anew and is not the
  // descriptor passed in.
  EXPECT_NE(host.RecordedStep()->Find(FourCC("SEna")), nullptr);
}

TEST_F(CallFlowTest, SuppressedFinalRenderingStillRecords) {
  FakeDescriptor d;
  // 'KWsf' true drops the rendering, yet continue still answers 0 and a step is recorded. 'brsz',
  // looked for below, is in the engine's parameters and not in this input.
  d.entries = {{FourCC("KWsf"), FakeDescValue(FourCC("bool"), true)}};
  host.SetDescriptor(d, 0);
  const Run run = Go();
  EXPECT_EQ(run.cont, 0);
  EXPECT_EQ(Count(run.selectors, kMsgRender), 0);
  ASSERT_NE(host.RecordedStep(), nullptr);
  EXPECT_NE(host.RecordedStep()->Find(FourCC("brsz")), nullptr);
}

// Go() stops after a start of 1, so both exit messages are sent during start. No parameters are
// fetched, and the record's handle stays null.
TEST_F(CallFlowTest, CancelEndsTheRunWithTwoExits) {
  gScript.window = EngineScript::Window::kCancel;
  const Run run = Go();
  EXPECT_EQ(run.start, 1);
  EXPECT_EQ(Count(run.selectors, kMsgExitApplication), 2);
  EXPECT_EQ(Count(run.selectors, kMsgGetParameters), 0);
  EXPECT_EQ(host.record.parameters, nullptr);
  EXPECT_EQ(Module().callState, nullptr);
}

TEST_F(CallFlowTest, AWindowTheEngineCannotShowFailsTheStart) {
  gScript.window = EngineScript::Window::kCannotShow;
  const Run run = Go();
  EXPECT_EQ(run.start, -1);
  EXPECT_EQ(Count(run.selectors, kMsgRender), 0);
}

TEST_F(CallFlowTest, RefusedParametersFailTheStart) {
  PluginParameterMap stored;
  stored.Assign(FourCC("SEna"), std::string("No such setting"));
  host.record.parameters = host.NewHandle(SerializeParameters(stored));
  gScript.setParametersStatus = 1;
  const Run run = Go();
  EXPECT_EQ(run.start, -1);
  EXPECT_EQ(Count(run.selectors, kMsgShowUI), 0);
  EXPECT_EQ(Count(run.selectors, kMsgRender), 0);
  EXPECT_EQ(Module().callState, nullptr);
}

TEST_F(CallFlowTest, AnEmptyMapSendsNoParameters) {
  const Run run = Go();
  EXPECT_EQ(Count(run.selectors, kMsgSetParameters), 0);
}

// Both ways start gives 1 and the engine gets one exit message; the text for the user appears with
// playInfo 1 and not with 0. The messages are cleared first because host serves both passes.
TEST_F(CallFlowTest, ProtectedTransparencyGivesOneWithTheMessageOnlyWithTheDialog) {
  for (int16_t playInfo : {int16_t(1), int16_t(0)}) {
    SCOPED_TRACE(playInfo);
    host.messages.clear();
    host.SetDescriptor(FakeDescriptor(), playInfo);
    host.record.filterCase = kDauberyCaseProtectedTransparencyNoSelection;
    const Run run = Go();
    EXPECT_EQ(run.start, 1);
    EXPECT_EQ(host.messages.size(), playInfo == 1 ? 1u : 0u);
    EXPECT_EQ(Count(run.selectors, kMsgExitApplication), 1);
  }
}

TEST_F(CallFlowTest, RenderFailuresFromTheAutomationShowTheirMessages) {
  // Engine result and expected continue result. -108 gives 1 and -1 gives -1, each with a message;
  // -128 gives 1 silently; 0 succeeds. Start answers 0 in each case, since the rendering runs in
  // continue.
  const std::pair<int32_t, int16_t> cases[] = {{-108, 1}, {-1, -1}, {-128, 1}, {0, 0}};
  for (const auto& [engineResult, hostResult] : cases) {
    SCOPED_TRACE(engineResult);
    ResetModuleState();
    host.messages.clear();
    gScript.renderResult = engineResult;
    host.typeIds[kAutomationRunId] = {0, 5};
    FakeDescriptor d;
    d.entries = {{FourCC("NLap"), FakeDescValue(FourCC("bool"), false)}};
    host.SetDescriptor(d, 0);
    const Run run = Go();
    EXPECT_EQ(run.start, 0);
    EXPECT_EQ(run.cont, hostResult);
    EXPECT_EQ(host.messages.size(), engineResult == -108 || engineResult == -1 ? 1u : 0u);
    EXPECT_EQ(Count(run.selectors, kMsgNewLayerFlag), 1);
  }
}

// With the output id known and 'NLnl' 1 from the engine, no kMsgRender is sent. The run ends with
// a keep-alive of 600 seconds in place of an exit, and the link to the engine is stored under
// 'NLrt' and 'NLri'.
TEST_F(CallFlowTest, ANewLayerKeepsTheEngineAndStoresItsLink) {
  host.typeIds[kNewLayerOutputId] = {0, 11};
  host.SetDescriptor(FakeDescriptor(), 1);  // the dialog is shown
  gScript.parameters.Assign(FourCC("NLnl"), int32_t(1));
  const Run run = Go();
  EXPECT_EQ(run.start, 0);
  EXPECT_EQ(run.cont, 0);
  EXPECT_EQ(Count(run.selectors, kMsgRender), 0);
  ASSERT_FALSE(run.selectors.empty());
  EXPECT_EQ(run.selectors.back(), kMsgKeepAlive);
  EXPECT_EQ(run.messages.back().Base()->As<msgKeepAlive>().Seconds(), 600);
  const PluginParameterMap stored = DeserializeParameters(host.HandleBytes(host.record.parameters));
  EXPECT_FALSE(stored.String(FourCC("NLrt")).empty());
  EXPECT_EQ(stored.Int(FourCC("NLri")), kEnginePid);
  const FakeDescriptor* step = host.RecordedStep();
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->entries.front().first, FourCC("NLav"));
  // The host info told the engine a new layer is possible.
  EXPECT_TRUE(run.messages.front().Base()->As<msgHostInfo>().NewLayerAllowed());
}

// At 16 bits with the restriction id known, the host info denies a new layer. 'NLnl' 1 from the
// engine then has no effect: the run renders and ends with an exit.
TEST_F(CallFlowTest, TheSixteenBitRestrictionMeansNoNewLayer) {
  host.typeIds[kNewLayerOutputId] = {0, 11};
  host.typeIds[kNewLayerRestrictionId] = {0, 12};
  host.SetDocument(8, 6, 16, false);
  gScript.parameters.Assign(FourCC("NLnl"), int32_t(1));
  const Run run = Go();
  EXPECT_FALSE(run.messages.front().Base()->As<msgHostInfo>().NewLayerAllowed());
  EXPECT_EQ(Count(run.selectors, kMsgRender), 1);
  EXPECT_EQ(run.selectors.back(), kMsgExitApplication);
}

TEST_F(CallFlowTest, APlaybackNeverGoesToANewLayer) {
  host.typeIds[kNewLayerOutputId] = {0, 11};
  // The property marks an action playback, which rules out a new layer although the output id is
  // known and the engine asks for one.
  host.properties[FourCC("plip")] = 1;
  gScript.parameters.Assign(FourCC("NLnl"), int32_t(1));
  const Run run = Go();
  EXPECT_EQ(Count(run.selectors, kMsgRender), 1);
  EXPECT_EQ(run.selectors.back(), kMsgExitApplication);
  EXPECT_TRUE(run.messages.front().Base()->As<msgHostInfo>().ActionPlayback());
}

// The requests of the call state as the engine receives them.
TEST_F(CallFlowTest, HostInformationByteForByte) {
  host.properties[FourCC("liss")] = 1;
  // 16-bit colours are cut to their high byte: 0x34FF goes out as 0x34, where rounding would give
  // 0x35. Each then fills two bytes, low byte first, with 255 as a fourth component.
  host.record.backColor[0] = 0x1200;
  host.record.backColor[1] = 0x34FF;
  host.record.backColor[2] = 0xFF00;
  host.record.foreColor[0] = 0x0100;
  host.record.foreColor[1] = 0x0200;
  host.record.foreColor[2] = 0x0300;
  FakeDescriptor d;
  d.entries = {{FourCC("brsz"), FakeDescValue(FourCC("long"), int32_t(9))}};
  host.SetDescriptor(d, 0);
  const Run run = Go();
  ASSERT_FALSE(run.messages.empty());
  const uint8_t* b = run.messages.front().bytes;
  const uint8_t expected[36] = {2,    0, 0,    0,                                     // selector
                                0,    1, 1,    0, 0,    0, 0,   1, 0, 1, 1, 1, 0, 1,  // bytes 4 to 17
                                0x12, 0, 0x34, 0, 0xFF, 0, 255, 0,                    // background
                                0x01, 0, 0x02, 0, 0x03, 0, 255, 0, 0, 0};             // foreground, reserved
  for (int i = 0; i < 36; ++i) EXPECT_EQ(b[i], expected[i]) << "byte " << i;
}

TEST_F(CallFlowTest, ParameterBuffersAreGoneAfterTheirReplies) {
  PluginParameterMap stored;
  stored.Assign(FourCC("brsz"), int32_t(7));
  host.record.parameters = host.NewHandle(SerializeParameters(stored));
  const Run run = Go();
  EXPECT_EQ(run.finish, 0);
  const std::string names[] = {"SetParams", "GetParams"};
  // Looks at what is left after the whole run: a segment whose name contains either word is a
  // buffer that was not removed.
  for (const std::string& segment : prefix.Segments())
    for (const std::string& name : names) EXPECT_EQ(segment.find(name), std::string::npos) << segment;
  // The request named the buffer "SetParams<pid>0".
  for (const WireSlot& m : run.messages) {
    if (m.Base()->Selector() != kMsgSetParameters) continue;
    EXPECT_EQ(m.Base()->As<msgSetParameters>().BufferName(), "SetParams" + std::to_string(getpid()) + "0");
  }
}

TEST_F(CallFlowTest, NoParametersFromTheEngineMeansNothingStored) {
  // Two ways to get nothing: a size of 0, after which kMsgGetParameters is not sent, or status 3,
  // which comes back both after the window and after the rendering. Either way the record's
  // handle, set before the run, ends up null.
  for (bool sizeZero : {true, false}) {
    SCOPED_TRACE(sizeZero);
    ResetModuleState();
    gScript.announceNoParameters = sizeZero;
    gScript.getParametersStatus = sizeZero ? 0 : 3;
    PluginParameterMap stored;
    stored.Assign(FourCC("brsz"), int32_t(7));
    host.record.parameters = host.NewHandle(SerializeParameters(stored));
    const Run run = Go();
    EXPECT_EQ(run.finish, 0);
    EXPECT_EQ(Count(run.selectors, kMsgGetParameters), sizeZero ? 0 : 2);
    EXPECT_EQ(host.record.parameters, nullptr);
  }
}

}  // namespace
