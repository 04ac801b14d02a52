#include <gtest/gtest.h>

#include "batch/batch_test_application.h"
#include "batch/batch_test_images.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "ui/batch/multiple_thumbnails_widget.h"

namespace {

class StripItemsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BatchTestApp(); }
  void SetUp() override { general_ = CreateGeneralFilter(&host_, 0); }
  void TearDown() override { DestroyGeneralFilter(general_); }

  SettingsSandbox sandbox_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  ScopedFakeBatchWindow window_;
};

TEST_F(StripItemsTest, CarriesTheObjectNameAndTheImageIDs) {
  MultipleThumbnailsWidget strip(nullptr, 75, 0.0f, 1, false, 0, false);
  EXPECT_EQ(strip.objectName(), QStringLiteral("MultiThumbWidget"));
  strip.AddImage(7, *SolidBatchImage(50, 50, PixelFormat::RGB(), 0, 0, 0), QStringLiteral("a.jpg"), QString());
  ASSERT_EQ(strip.count(), 1);
  EXPECT_EQ(MultipleThumbnailsWidget::ImageIDOf(strip.item(0)), 7);
  EXPECT_EQ(strip.item(0)->toolTip(), QStringLiteral("a.jpg"));
}

}  // namespace
