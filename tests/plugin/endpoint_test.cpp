// The plug-in's own endpoint against the scripted fake engine, found through
// the install's setting and started by the real launcher.
#include "plugin/endpoint.h"
#include "plugin/filter_globals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ipc/ipc_names.h"
#include "ipc/process_watch.h"
#include "ipc/wire/messages.h"
#include "plugin/module_state.h"
#include "plugin/server_proxy.h"
#include "support/plugin_host/engine_process.h"
#include "support/plugin_host/fake_engine_script.h"

namespace {

constexpr int kBoundMs = 10000;

std::string ReadText(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitFor(const std::function<bool()> &done) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int Received(const std::vector<fake_engine::Event> &events, int32_t selector) {
  int n = 0;
  for (const fake_engine::Event &e : events)
    if (e.kind == "recv" && e.selector == selector)
      ++n;
  return n;
}

// Host callbacks the wait reaches through the module's filter record.
std::vector<int> gNotices;
int gActivationsLeft = 0;
std::vector<std::string> gNoticeTexts;
void RecordNotice(int32_t shown) { gNotices.push_back(shown); }
void RecordNoticeText(const char *text) { gNoticeTexts.push_back(text); }
int32_t PollActivation() {
  return gActivationsLeft > 0 ? (--gActivationsLeft, 1) : 0;
}

class EngineEndpointTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/daubery-endpoint-XXXXXX";
    root_ = mkdtemp(pattern);
    mkdir((root_ + "/etc").c_str(), 0755);
    mkdir((root_ + "/etc/Velquor").c_str(), 0755);
    setenv("XDG_CONFIG_DIRS", (root_ + "/etc").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ + "/home").c_str(), 1);
    setenv("DAUBERY_IPC_PREFIX", ("ep" + std::to_string(getpid())).c_str(), 1);
    setenv(fake_engine::kRecordVariable, (root_ + "/record").c_str(), 1);
    setenv(fake_engine::kStepsVariable, (root_ + "/steps").c_str(), 1);
    const char *lang = std::getenv("LANG");
    savedLang_ = lang ? lang : "";
    setenv("LANG", "C", 1);
    SetServerEndpointFactory(nullptr);
    UseEngine(FakeEngineProgram());
    platform_.showWaitNotice = RecordNotice;
    platform_.activationPoll = PollActivation;
    platform_.setWaitNoticeText = RecordNoticeText;
    record_.platformData = &platform_;
    Module().record = &record_;
    gNotices.clear();
    gNoticeTexts.clear();
    gActivationsLeft = 0;
  }
  void TearDown() override {
    ResetModuleState();
    // An engine killed here cannot remove its own channel: only then are the
    // link's segments swept; one that ended by itself must have left none.
    for (size_t i = 0; i < engines_.size(); ++i) {
      ProcessWatch watch(engines_[i]);
      if (watch.IsRunning()) {
        kill(engines_[i], SIGKILL);
        WaitFor([&] { return !watch.IsRunning(); });
        UnlinkLinkSegments(servers_[i]);
      }
      EXPECT_TRUE(NoSegments(servers_[i])) << "segments left by " << servers_[i];
      UnlinkLinkSegments(servers_[i]);
    }
    unsetenv("DAUBERY_IPC_PREFIX");
    if (savedLang_.empty())
      unsetenv("LANG");
    else
      setenv("LANG", savedLang_.c_str(), 1);
    const std::string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0)
      ADD_FAILURE() << "cannot remove " << root_;
  }

  void UseEngine(const std::string &path) {
    std::ofstream(root_ + "/etc/Velquor/Daubery 4.conf")
        << "[General]\nServerPath=" << path << "\n";
  }
  // A shell script as the engine: runs `body`, then the fake engine.
  void UseScriptEngine(const std::string &body) {
    const std::string path = root_ + "/engine.sh";
    std::ofstream(path) << "#!/bin/sh\n"
                        << body << "\nexec '" << FakeEngineProgram()
                        << "' \"$@\"\n";
    chmod(path.c_str(), 0755);
    UseEngine(path);
  }
  void Steps(const std::string &text) {
    std::ofstream(root_ + "/steps") << text;
  }
  void Connect(ServerProxy &proxy) {
    proxy.Connect();
    engines_.push_back(proxy.PeerPid());
    servers_.push_back(proxy.ServerName());
  }
  // The engine's record once it has ended.
  std::vector<fake_engine::Event> Finish(pid_t engine) {
    ProcessWatch watch(engine);
    EXPECT_TRUE(WaitFor([&] { return !watch.IsRunning(); }));
    return fake_engine::ParseRecord(ReadText(root_ + "/record"));
  }
  bool NoSegments(const std::string &server) {
    return ListSegments(LinkStem(server)).empty();
  }

  std::string root_;
  std::string savedLang_;
  std::vector<pid_t> engines_;
  std::vector<std::string> servers_;
  DauberyPlatformData platform_{};
  DauberyFilterRecord record_{};
};

TEST_F(EngineEndpointTest, ServerNamesAreNineDigits) {
  const std::string a = FreshServerName(), b = FreshServerName();
  EXPECT_EQ(a.size(), 9u);
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(a, b);
}

TEST_F(EngineEndpointTest, SlowEngineIsWaitedForAndExits) {
  UseScriptEngine("sleep 0.5");
  Steps("expect 25\n");
  ServerProxy proxy;
  Connect(proxy);
  EXPECT_TRUE(proxy.IsConnected());
  const pid_t engine = proxy.PeerPid();
  proxy.SendExit();
  const auto events = Finish(engine);
  EXPECT_EQ(Received(events, kMsgExitApplication), 1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, "exit");
}

TEST_F(EngineEndpointTest, EngineEndingBeforeThePingLeavesNothing) {
  UseScriptEngine("exit 3");
  ServerProxy proxy;
  try {
    proxy.Connect();
    FAIL() << "connected";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "The remote process is not running.");
  }
  EXPECT_TRUE(NoSegments(proxy.ServerName()));
}

TEST_F(EngineEndpointTest, LoopNoticesADeadIdleEngine) {
  Steps("expect 9\ndie 3\n");
  ServerProxy proxy;
  Connect(proxy);
  proxy.SendActivateWindow();
  EXPECT_THROW(
      try { proxy.RunMessageLoop(); } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "The remote process is not running.");
        throw;
      },
      std::runtime_error);
  EXPECT_TRUE(NoSegments(proxy.ServerName()));
}

TEST_F(EngineEndpointTest, LoopNoticesADeadIdleEngineWithinItsBound) {
  Steps("expect 9\ndie 3\n");
  ServerProxy proxy;
  Connect(proxy);
  proxy.SendActivateWindow();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(proxy.RunMessageLoop(), std::runtime_error);
  EXPECT_LE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(2500));
}

TEST_F(EngineEndpointTest, LoopKeepsServingRequestsEvery100msFor5s) {
  // 50 requests 100 ms apart, then the verdict that ends the loop; the
  // engine stays alive throughout, so the loop must not give up on it.
  std::string steps = "expect 9\n";
  for (int i = 0; i < 50; ++i)
    steps += "wait 100\nsend 16 rect@4=0,0,1,1 i32@28=4\n";
  Steps(steps + "post ok\nexpect 25\n");
  ServerProxy proxy;
  int served = 0;
  proxy.RegisterHandler(kMsgReadScaledInputPixels, [&](msgBase *) {
    ++served;
    proxy.SendResponse(msgReadScaledInputPixelsResponse());
  });
  proxy.RegisterHandler(kMsgOK, [&](msgBase *) { proxy.SetRunFlag(false); });
  Connect(proxy);
  proxy.SendActivateWindow();
  EXPECT_NO_THROW(proxy.RunMessageLoop());
  EXPECT_EQ(served, 50);
  const pid_t engine = proxy.PeerPid();
  proxy.SendExit();
  const auto events = Finish(engine);
  int replies = 0;
  for (const auto &e : events) {
    EXPECT_NE(e.kind, "fail") << e.text;
    replies += e.kind == "reply" && e.selector == kMsgReadScaledInputPixelsResponse;
  }
  EXPECT_EQ(replies, 50);
}

TEST_F(EngineEndpointTest, WaitServesUntilOKAndSendsOneActivationPerPoll) {
  Steps("expect 9\nexpect 9\npost ok\nexpect 25\n");
  ServerProxy proxy;
  int oks = 0;
  proxy.RegisterHandler(kMsgOK, [&](msgBase *) {
    ++oks;
    proxy.CloseWaitDialog();
  });
  Connect(proxy);
  gActivationsLeft = 2;
  setenv("LANG", "ja_JP.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  proxy.ShowWaitDialog(nullptr);
  ASSERT_EQ(gNoticeTexts.size(), 1u);
  EXPECT_EQ(gNoticeTexts[0].rfind("Velquor のプラグインが", 0), 0u);
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(proxy.WaitFlag());
  EXPECT_EQ(gNotices, (std::vector<int>{1, 0}));
  const pid_t engine = proxy.PeerPid();
  proxy.SendExit();
  const auto events = Finish(engine);
  EXPECT_EQ(Received(events, kMsgActivateWindow), 2);
  for (const auto &e : events)
    EXPECT_NE(e.kind, "fail") << e.text;
}

TEST_F(EngineEndpointTest, WaitEndsWhenTheEngineDies) {
  Steps("expect 9\ndie 3\n");
  ServerProxy proxy;
  Connect(proxy);
  gActivationsLeft = 1;
  EXPECT_THROW(proxy.ShowWaitDialog(nullptr), std::runtime_error);
  EXPECT_FALSE(proxy.WaitFlag());
  EXPECT_EQ(gNotices, (std::vector<int>{1, 0}));
  ASSERT_EQ(gNoticeTexts.size(), 1u);
  EXPECT_EQ(gNoticeTexts[0].rfind(
                "The Velquor plug-in is running in a different window.\n", 0),
            0u);
  EXPECT_TRUE(NoSegments(proxy.ServerName()));
}

TEST_F(EngineEndpointTest, WaitEndsBeforeAHandlerFailureLeaves) {
  Steps("post ok\n");
  ServerProxy proxy;
  proxy.RegisterHandler(
      kMsgOK, [](msgBase *) { throw std::runtime_error("handler failed"); });
  Connect(proxy);
  try {
    proxy.ShowWaitDialog(nullptr);
    FAIL() << "returned";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "handler failed");
  }
  EXPECT_FALSE(proxy.WaitFlag());
  EXPECT_EQ(gNotices, (std::vector<int>{1, 0}));
  const pid_t engine = proxy.PeerPid();
  proxy.SendExit();
  // The engine ends on the exit request and takes its channel with it.
  Finish(engine);
}

TEST_F(EngineEndpointTest, ReconnectToAnEndedEngineFails) {
  Steps("expect 27\n");
  std::string server;
  pid_t engine = 0;
  {
    ServerProxy first;
    Connect(first);
    first.SendKeepAlive();
    server = first.ServerName();
    engine = first.PeerPid();
  }
  kill(engine, SIGKILL);
  ProcessWatch watch(engine);
  ASSERT_TRUE(WaitFor([&] { return !watch.IsRunning(); }));
  ServerProxy second;
  try {
    second.Reconnect(server, engine);
    FAIL() << "reconnected";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open NamedMutex"),
              std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(NoSegments(server));
}

TEST_F(EngineEndpointTest, UnloadWithALiveCallSendsNothingAndLeavesNoSegment) {
  Steps("");
  auto *call = new FilterGlobals();
  Module().callState = call;
  Connect(*call);
  const std::string server = call->ServerName();
  const pid_t engine = call->PeerPid();
  DiscardCallState(Module());
  EXPECT_EQ(Module().callState, nullptr);
  EXPECT_TRUE(NoSegments(server));
  // The engine finds the plug-in's channel gone and quits by itself.
  const auto events = Finish(engine);
  EXPECT_EQ(Received(events, kMsgPing), 1);
  for (const auto &e : events)
    if (e.kind == "recv") {
      EXPECT_EQ(e.selector, kMsgPing);
    }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, "exit");
  EXPECT_EQ(events.back().text, "4");
}

TEST_F(EngineEndpointTest,
       KeepAliveOnABrokenLinkHandsTheChannelOverThenThrows) {
  Steps("expect 9\ndie 3\n");
  std::string server;
  {
    ServerProxy proxy;
    Connect(proxy);
    proxy.SendActivateWindow();
    server = proxy.ServerName();
    ProcessWatch watch(proxy.PeerPid());
    ASSERT_TRUE(WaitFor([&] { return !watch.IsRunning(); }));
    // A request to the dead engine breaks the link.
    EXPECT_THROW((proxy.sendRequest<msgPing, msgPingResponse>(msgPing())),
                 std::runtime_error);
    ASSERT_TRUE(proxy.IsBroken());
    try {
      proxy.SendKeepAlive();
      FAIL() << "sent";
    } catch (const std::runtime_error &e) {
      EXPECT_STREQ(e.what(), "Coms are broken in sendMessage.");
    }
  }
  // Handed over: the plug-in's own channel outlives the endpoint.
  EXPECT_FALSE(NoSegments(server));
  UnlinkLinkSegments(server);
}

TEST(WaitNotice, TextFollowsTheLanguage) {
  const char *saved = std::getenv("LANG");
  const std::string keep = saved ? saved : "";
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C", 1);
  EXPECT_EQ(
      std::string(WaitNoticeText())
          .rfind("The Velquor plug-in is running in a different window.\n", 0),
      0u);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(std::string(WaitNoticeText()).rfind("Velquor のプラグインが", 0),
            0u);
  if (saved)
    setenv("LANG", keep.c_str(), 1);
  else
    unsetenv("LANG");
}

} // namespace
