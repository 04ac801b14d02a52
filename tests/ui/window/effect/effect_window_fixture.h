// The effect window's test fixture: the window test application, the
// in-memory host with one small image, the process-wide filter, the
// settings sandbox, the test clock, scripted prompts and one 96 dpi screen.
// Build() makes the window and runs its own set-up (BuildUI).
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/fake_screen_info.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "test_daubery_dialog.h"
#include "ui/artwork/artwork_resources.h"
#include "window/window_test_application.h"

class EffectWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowTestApp();
    InitArtworkResources();
  }
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    host_ = std::make_unique<InMemoryHostAdapter>();
    host_->SetHostKind(IHostAdapter::Standalone);
    host_->AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 24, 16)),
                    InMemoryImageOptions());
    general_ = CreateGeneralFilter(host_.get(), 0);
    ASSERT_NE(general_, nullptr);
  }
  void TearDown() override {
    windows_.clear();
    if (general_) DestroyGeneralFilter(general_);
    general_ = nullptr;
    host_.reset();
  }

  // A new window with its pane built; it lives to the end of the test.
  TestDauberyDialog& Build() {
    windows_.push_back(std::make_unique<TestDauberyDialog>());
    windows_.back()->BuildUI();
    return *windows_.back();
  }
  // Build(), then shown offscreen.
  TestDauberyDialog& BuildShown() {
    TestDauberyDialog& window = Build();
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
    return window;
  }
  ParameterMap& Parameters() { return GeneralFilter::Instance()->CurrentParameters(); }

  SettingsSandbox sandbox_;
  TestClock clock_;
  ScriptedPrompts prompts_;
  FakeScreenInfo screens_;
  std::unique_ptr<InMemoryHostAdapter> host_;
  IGeneralFilter* general_ = nullptr;
  std::vector<std::unique_ptr<TestDauberyDialog>> windows_;
};
