// The ground of the preset box tests: the widget application, the settings
// sandbox over a temporary factory data folder (the user folder beside it)
// and the process-wide filter over an in-memory host.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "widgets/widget_test_app.h"

class PresetBoxFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(factory_.isValid());
    ASSERT_TRUE(sandbox_.IsValid());
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    ASSERT_EQ(general_->GetDataFolder(), factory_.path());
  }
  void TearDown() override { DestroyGeneralFilter(general_); }

  QTemporaryDir factory_;
  SettingsSandbox sandbox_{factory_.path()};
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};
