// In a program of its own, each test in a process of its own (as ctest runs
// them): the reporter's making and end, where the application object lives.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <thread>

#include "reports/analytics.h"

TEST(AnalyticsThreadTest, MadeOffTheGuiThreadItLivesOnIt) {
  int argc = 1;
  char name[] = "analytics_thread_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  Analytics* fromWorkers[4] = {};
  std::thread workers[4];
  for (int i = 0; i < 4; ++i) workers[i] = std::thread([&, i] { fromWorkers[i] = &Analytics::Instance(); });
  for (std::thread& worker : workers) worker.join();
  for (Analytics* analytics : fromWorkers) EXPECT_EQ(analytics, fromWorkers[0]);
  EXPECT_EQ(fromWorkers[0]->thread(), application.thread());
}

TEST(AnalyticsThreadTest, GoneBeforeTheApplicationObject) {
  bool destroyed = false;
  bool applicationAlive = false;
  {
    int argc = 1;
    char name[] = "analytics_thread_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QObject::connect(&Analytics::Instance(), &QObject::destroyed, [&] {
      destroyed = true;
      applicationAlive = QCoreApplication::instance() != nullptr;
    });
  }
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(applicationAlive);
}
