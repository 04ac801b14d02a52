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

namespace test_support {

class QtReadyForThreads : public ::testing::Environment {
 public:
  void SetUp() override {
    QTextCodec::codecForLocale();
    QLoggingCategory::defaultCategory();
  }
};

inline ::testing::Environment* const kQtReadyForThreads =
    ::testing::AddGlobalTestEnvironment(new QtReadyForThreads);

}  // namespace test_support
