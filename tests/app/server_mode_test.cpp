// The application object as the plug-in's engine, in process, with a fake
// remote adapter through its seam: the server start's checks, the render
// requests and what reaches the plug-in when a window cannot be shown. The
// real link and the real program are end_to_end_server_test's.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/base/filter_window_interface.h"
#include "app/standalone_host_application.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"

namespace {

// A small picture with distinct samples, so a render has something to do.
Image<unsigned char> SmallPicture() {
  const Rect area(0, 0, 40, 30);
  Image<unsigned char> image(PixelFormat::RGB(), area);
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      unsigned char* p = image.PixelAddress(x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>((x * 37 + y * 11 + c * 101) % 256);
    }
  return image;
}

// What the plug-in's side of the link would see: the OK, Cancel and
// finished-rendering calls the in-memory adapter counts, with host kind 3
// and an abort flag the tests raise as the plug-in's answers would.
class FakeRemoteAdapter : public InMemoryHostAdapter, public ProgressAbortDelegate {
 public:
  FakeRemoteAdapter() {
    SetHostKind(IHostAdapter::Plugin);
    imageId = AddImage(SmallPicture());
  }

  bool IsAborted() override { return aborted; }
  void SetProgress(double, QString) override {}
  void SetImageProgress(int, int) override {}

  // Output blocks come back on the GUI thread, inside the render: the place
  // where the plug-in's messages are handled meanwhile.
  KWResult WriteOutputPixels(const KWImageBuffer& block) override {
    if (duringRender && !duringRenderRan) {
      duringRenderRan = true;
      duringRender(*this);
    }
    return InMemoryHostAdapter::WriteOutputPixels(block);
  }

  // The plug-in's parameters would arrive with msgSetParameters: the
  // filter's own defaults here.
  void TakeFilterParameters() { SetImageParameters(imageId, GeneralFilter::Instance()->CurrentParameters()); }

  int imageId = -1;
  bool aborted = false;
  std::function<void(FakeRemoteAdapter&)> duringRender;
  bool duringRenderRan = false;
};

class ProbeWindow : public IFilterWindow {
 public:
  explicit ProbeWindow(bool failToPrepare) : failToPrepare_(failToPrepare) {}
  void PrepareFilterWindow() override {
    if (failToPrepare_) throw std::runtime_error("no panes");
  }
  void showFileOpen() override {}

  // As the window does when OK or Cancel is pressed.
  void CloseWith(int result) {
    SetWindowResult(result);
    hide();
    emit mainWindowClosed();
  }

 private:
  bool failToPrepare_;
};

enum class WindowKind { kWorking, kNone, kFailsToPrepare };

class ServerApplication : public StandaloneHostApplication {
 public:
  ServerApplication(int& argc, char** argv) : StandaloneHostApplication(argc, argv) {}

  std::function<void()> adapterFailure;  // throws, as an unopenable channel does
  WindowKind windowKind = WindowKind::kWorking;
  FakeRemoteAdapter* adapter = nullptr;
  int adapterRequests = 0;
  std::shared_ptr<ProbeWindow> lastWindow;

 protected:
  std::unique_ptr<IHostAdapter> CreateRemoteHostAdapter(const QString&, int) override {
    ++adapterRequests;
    if (adapterFailure) adapterFailure();
    auto made = std::make_unique<FakeRemoteAdapter>();
    adapter = made.get();
    return made;
  }
  std::shared_ptr<IFilterWindow> CreateMainWindow(QWidget*) override {
    if (windowKind == WindowKind::kNone) return nullptr;
    lastWindow = std::make_shared<ProbeWindow>(windowKind == WindowKind::kFailsToPrepare);
    return lastWindow;
  }
  // No box in a test; the texts are end_to_end_server_test's.
  void ShowCriticalMessage(const QString&) override {}
};

// One application object on the stack: its event loop runs the scenario,
// which starts once the server start has run, and the loop's end is bounded.
class ServerModeTest : public ::testing::Test {
 protected:
  static constexpr int kBoundMs = 60000;
  static constexpr int kBoundExit = 99;

  void SetUp() override { ASSERT_TRUE(settings_.IsValid()); }

  int Run(const char* serverArgument, const std::function<void(ServerApplication&)>& configure,
          const std::function<void(ServerApplication&)>& scenario) {
    char program[] = "daubery";
    QByteArray server(serverArgument);
    char clientPid[] = "-clientpid:4242";
    char* argv[] = {program, server.data(), clientPid, nullptr};
    int argc = 3;
    ServerApplication application(argc, argv);
    configure(application);
    // Queued after the server start the constructor scheduled.
    QTimer::singleShot(0, &application, [&application, &scenario] { scenario(application); });
    QTimer::singleShot(kBoundMs, &application, [&application] { application.exit(kBoundExit); });
    const int code = application.exec();
    adapterRequests_ = application.adapterRequests;
    return code;
  }

  // The brushes and papers the renders need are in the build's data folder.
  SettingsSandbox settings_{QStringLiteral(DAUBERY_BUILD_DATA_DIR)};
  int adapterRequests_ = 0;
};

void Nothing(ServerApplication&) {}

TEST_F(ServerModeTest, ABadServerNameEndsWithTwoBeforeAnyChannelIsOpened) {
  for (const char* name : {"-server:../x", "-server:abcdefghijklmnopq", "-server:a b", "-server:na\xc3\xafve"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run(name, Nothing, Nothing), int(kExitCodeCannotRun));
    EXPECT_EQ(adapterRequests_, 0);
  }
  // Sixteen letters and digits are a name.
  EXPECT_EQ(Run("-server:abcdefghijklmno1", Nothing, [](ServerApplication& a) { a.exit(0); }), 0);
  EXPECT_EQ(adapterRequests_, 1);
}

TEST_F(ServerModeTest, AChannelThatCannotBeOpenedEndsWithTwoAndNoFatalFailure) {
  const auto unopenable = [](ServerApplication& a) {
    a.adapterFailure = [] { throw std::runtime_error("Cannot open NamedMutex"); };
  };
  EXPECT_EQ(Run("-server:abc", unopenable, Nothing), int(kExitCodeCannotRun));
}

TEST_F(ServerModeTest, EachRenderRequestReportsItsFirstIdAndResult) {
  struct Case {
    const char* what;
    bool emptyList;
    KWResult readStatus;
    bool aborted;
    int expectedResult;
  };
  const Case cases[] = {
      {"a render", false, KWResult::kDone, false, KWResult::kDone},
      {"an empty id list", true, KWResult::kDone, false, KWResult::kFailed},
      {"a source the host cannot give", false, KWResult::kFailed, false, KWResult::kFailed},
      {"the host's abort", false, KWResult::kDone, true, KWResult::kAborted},
      // After a cancel the next render of the same engine runs whole.
      {"a render after the abort", false, KWResult::kDone, false, KWResult::kDone},
  };
  QList<QPair<int, int>> reported;
  QList<QPair<int, int>> expected;
  int imageId = -1;
  const int code = Run("-server:abc", Nothing, [&](ServerApplication& a) {
    ASSERT_NE(a.adapter, nullptr);
    imageId = a.adapter->imageId;
    a.adapter->TakeFilterParameters();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      a.adapter->ClearScripts();
      if (c.readStatus != KWResult::kDone) a.adapter->ScriptAllReads(c.readStatus);
      a.adapter->aborted = c.aborted;
      emit a.adapter->RenderFiles(c.emptyList ? QList<int>() : QList<int>{imageId});
      expected.append({c.emptyList ? 0 : imageId, c.expectedResult});
    }
    reported = a.adapter->FinishedRenders();
    // The engine keeps running until the plug-in's exit request.
    emit a.adapter->exitApplication();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(reported, expected);
}

TEST_F(ServerModeTest, ARenderRequestDuringARenderIsIgnoredAndAnExitWaitsForTheRender) {
  struct Case {
    const char* what;
    bool exitDuringRender;
    int exitCode;
    int finishedReports;
  };
  for (const Case& c : {Case{"a second render request", false, 0, 1},
                        Case{"the exit request", true, 0, 0}}) {
    SCOPED_TRACE(c.what);
    int readsInNestedRequest = -1;
    int finished = -1;
    const int code = Run("-server:abc", Nothing, [&](ServerApplication& a) {
      ASSERT_NE(a.adapter, nullptr);
      FakeRemoteAdapter& adapter = *a.adapter;
      adapter.TakeFilterParameters();
      adapter.duringRender = [&](FakeRemoteAdapter& host) {
        const int before = host.TotalReadCount();
        emit host.RenderFiles({host.imageId});
        readsInNestedRequest = host.TotalReadCount() - before;
        if (c.exitDuringRender) {
          // The remote adapter raises the abort with the exit request.
          host.aborted = true;
          emit host.exitApplication();
        }
      };
      emit adapter.RenderFiles({adapter.imageId});
      finished = adapter.FinishedRenders().size();
      // Without the exit request the engine stays.
      if (!c.exitDuringRender) QTimer::singleShot(0, &a, [&a] { a.exit(7); });
    });
    EXPECT_TRUE(readsInNestedRequest == 0) << readsInNestedRequest;
    EXPECT_EQ(finished, c.finishedReports);
    EXPECT_EQ(code, c.exitDuringRender ? c.exitCode : 7);
  }
}

TEST_F(ServerModeTest, AWindowThatCannotBeShownIsAFailedRenderOfTheCurrentImage) {
  struct Case {
    const char* what;
    WindowKind kind;
    int failures;
    bool windowLeft;
  };
  const Case cases[] = {
      {"a working window", WindowKind::kWorking, 0, true},
      {"no window in this build", WindowKind::kNone, 1, false},
      {"a window that fails to prepare", WindowKind::kFailsToPrepare, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QList<QPair<int, int>> reported;
    int imageId = -1;
    bool windowLeft = false;
    const int code = Run(
        "-server:abc", [&](ServerApplication& a) { a.windowKind = c.kind; },
        [&](ServerApplication& a) {
          ASSERT_NE(a.adapter, nullptr);
          imageId = a.adapter->imageId;
          emit a.adapter->showUI();
          reported = a.adapter->FinishedRenders();
          windowLeft = a.MainWindow() != nullptr;
          // The engine stays for the plug-in's next word.
          QTimer::singleShot(0, &a, [&a] { a.exit(7); });
        });
    EXPECT_EQ(code, 7);
    QList<QPair<int, int>> expected;
    for (int i = 0; i < c.failures; ++i) expected.append({imageId, KWResult::kFailed});
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(windowLeft, c.windowLeft);
  }
}

TEST_F(ServerModeTest, OkAndCancelOfTheWindowGoToThePluginAndTheEngineStays) {
  struct Case {
    const char* what;
    int windowResult;
    int okCalls;
    int cancelCalls;
  };
  for (const Case& c : {Case{"OK", 0, 1, 0}, Case{"Cancel", 1, 0, 1}}) {
    SCOPED_TRACE(c.what);
    int ok = -1;
    int cancel = -1;
    bool windowGone = false;
    const int code = Run("-server:abc", Nothing, [&](ServerApplication& a) {
      ASSERT_NE(a.adapter, nullptr);
      emit a.adapter->showUI();
      ASSERT_NE(a.lastWindow, nullptr);
      a.lastWindow->CloseWith(c.windowResult);
      ok = a.adapter->OkCalls();
      cancel = a.adapter->CancelCalls();
      windowGone = a.MainWindow() == nullptr;
      // Closing the window does not end the engine; the exit request does.
      QTimer::singleShot(0, a.adapter, [&a] { emit a.adapter->exitApplication(); });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ok, c.okCalls);
    EXPECT_EQ(cancel, c.cancelCalls);
    EXPECT_TRUE(windowGone);
  }
}

}  // namespace
