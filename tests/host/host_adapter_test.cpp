/*
 * Checks the Qt meta-object side of IHostAdapter: signals and slots can be found by their exact
 * signatures, slots called by name reach the derived class, and a list of ids passes through a
 * signal unchanged.
 */
#include "host/host_adapter.h"

#include <gtest/gtest.h>

#include "host/fake_host_adapter.h"

namespace {

// The application object wires adapters by these names.
TEST(HostAdapterTest, SignalsAndSlotsAreThoseTheApplicationConnects) {
  const QMetaObject& meta = IHostAdapter::staticMetaObject;
  const char* signalsInOrder[] = {
      "exitApplication()",
      "RenderFiles(QList<int>)",
      "showUI()",
      "hideUI()",
      "ImagePyramidDone()",
      "FilesAdded(QList<int>)",
      "FilesRemoved(QList<int>)",
  };
  // Starts below any valid index, so the first signal may sit at 0. Each later one needs a larger
  // index, which fixes the order but allows other signals in between.
  int previous = -1;
  for (const char* signature : signalsInOrder) {
    const int index = meta.indexOfSignal(signature);
    ASSERT_GE(index, 0) << signature;
    EXPECT_GT(index, previous) << signature;
    previous = index;
  }
  for (const char* slot : {"onOK()", "onCancel()", "onFinishedRendering(int,int)"})
    EXPECT_GE(meta.indexOfSlot(slot), 0) << slot;
}

TEST(HostAdapterTest, SlotsInvokedByNameReachTheImplementation) {
  FakeHostAdapter adapter;
  IHostAdapter& host = adapter;
  // Caller and adapter share a thread, so the call is direct and its record is there for the
  // checks below.
  ASSERT_TRUE(
      QMetaObject::invokeMethod(&host, "onFinishedRendering", Q_ARG(int, 7), Q_ARG(int, -108)));
  ASSERT_TRUE(QMetaObject::invokeMethod(&host, "onOK"));
  ASSERT_EQ(adapter.finishedRenders.size(), 1);
  EXPECT_EQ(adapter.finishedRenders[0], qMakePair(7, -108));
  EXPECT_EQ(adapter.okCalls.size(), 1);
}

TEST(HostAdapterTest, IdListsTravelThroughSignals) {
  FakeHostAdapter adapter;
  QList<QList<int>> received;
  QObject::connect(&adapter, &IHostAdapter::RenderFiles,
                   [&received](QList<int> ids) { received.append(ids); });
  emit adapter.RenderFiles({3, 1, 2});
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0], (QList<int>{3, 1, 2}));
}

}  // namespace
