// The test host with the shared object itself: both exports resolved by
// dlopen, the description read as a host lists the filter, and calls that
// end cleanly without an engine.
#include <gtest/gtest.h>

#include "support/plugin_host/test_host.h"

namespace {

TestDocument SmallDocument() {
  TestDocument d(4, 3, 1, false, false);
  d.FillPattern(2);
  return d;
}

TEST(TestHostLibrary, ResolvesBothExportsAndReadsTheDescription) {
  TestHost host(SmallDocument());
  std::string error;
  ASSERT_TRUE(host.Load(DAUBERY_PLUGIN_LIBRARY, &error)) << error;
  const PluginDescription d = ReadDescription(host.Info(kDauberyInfoDescription));
  EXPECT_TRUE(d.valid);
  EXPECT_EQ(d.menuName, "Daubery 4...");
  EXPECT_EQ(d.category, "Velquor");
  EXPECT_EQ(d.enableRule, "in( PSHOP_ImageMode, RGBMode, RGB48Mode )");
  EXPECT_EQ(d.entryName, DAUBERY_ENTRY_POINT_NAME);
  EXPECT_FALSE(host.Info(kDauberyInfoTerminology).empty());
}

TEST(TestHostLibrary, ARefusedLoadSaysWhy) {
  TestHost host(SmallDocument());
  std::string error;
  EXPECT_FALSE(host.Load("/nonexistent/VelquorDaubery4Filter.so", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(host.Loaded());
}

TEST(TestHostLibrary, WithoutAnEngineTheCallFailsAndTheDocumentStays) {
  TestHost host(SmallDocument());
  ASSERT_TRUE(host.Load(DAUBERY_PLUGIN_LIBRARY));
  const TestDocument before = host.Document();
  EXPECT_EQ(host.Call(kDauberySelectorAbout, 17), 17);
  const TestHost::Run run = host.RunFilter();
  EXPECT_EQ(run.prepare, 0);
  EXPECT_EQ(host.Record().maxSpace, 52428800);
  EXPECT_NE(run.start, 0);
  EXPECT_FALSE(run.committed);
  EXPECT_TRUE(host.Document() == before);
  EXPECT_EQ(host.OpenSuites(), 0);
}

}  // namespace
