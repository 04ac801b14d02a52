// The effect window builds and shows offscreen with the in-memory host.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "test_daubery_dialog.h"
#include "ui/artwork/artwork_resources.h"
#include "window/window_test_application.h"

namespace {

class DauberyDialogSmokeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowTestApp();
    InitArtworkResources();
  }
  void SetUp() override {
    host_ = std::make_unique<InMemoryHostAdapter>();
    host_->SetHostKind(IHostAdapter::Standalone);
    host_->AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 24, 16)),
                    InMemoryImageOptions());
    general_ = CreateGeneralFilter(host_.get(), 0);
    ASSERT_NE(general_, nullptr);
  }
  void TearDown() override {
    if (general_) DestroyGeneralFilter(general_);
    host_.reset();
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  ScriptedPrompts prompts_;
  std::unique_ptr<InMemoryHostAdapter> host_;
  IGeneralFilter* general_ = nullptr;
};

TEST_F(DauberyDialogSmokeTest, BuildsAndShowsOffscreen) {
  TestDauberyDialog window;
  window.BuildUI();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
  EXPECT_TRUE(window.controlsBuilt);
  EXPECT_EQ(window.fullPassDelay, 300);
}

}  // namespace
