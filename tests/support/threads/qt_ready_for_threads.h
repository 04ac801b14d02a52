// Qt sets up its locale codec and its logging on first use, under locks
// that pool threads starting at the same moment can deadlock on. The program
// makes its application object first, which sets both up; a test program
// may have none, or make it only in a later test, so every test program
// links qt_ready_for_threads.cpp and the same happens before any test
// starts the pool.
#pragma once

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTextCodec>
#include <QThreadPool>

namespace test_support {

class QtReadyForThreads : public ::testing::Environment {
 public:
  void SetUp() override {
    QTextCodec::codecForLocale();
    QLoggingCategory::defaultCategory();
  }
  // A pool thread still starting when the program exits names itself
  // through the codec that exit is taking down.
  // An application object that came and went took the pool with it.
  void TearDown() override {
    if (QThreadPool* pool = QThreadPool::globalInstance()) pool->waitForDone(30000);
  }
};

inline ::testing::Environment* const kQtReadyForThreads =
    ::testing::AddGlobalTestEnvironment(new QtReadyForThreads);

}  // namespace test_support
