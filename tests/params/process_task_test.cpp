/*
 * Checks the path a failure takes out of a task. ProcessTask runs the task and turns whatever it
 * throws into a KWResult, ReduceResultByPriority merges the results of several tasks into the
 * worst one, and ThrowForResult turns a code back into an exception. The abort flag and the
 * progress sinks are tested on their own.
 */
#include "params/process_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include <QList>
#include <QtConcurrent>

namespace {

enum class Outcome { kReturns, kAborts, kRenderFails, kRuntimeError, kThrowsInt, kOutOfMemory };

// Run sets ran before it throws, so a test can tell a task that failed from one that was never
// started.
struct FakeTask {
  Outcome outcome;
  bool ran = false;
  void Run() {
    ran = true;
    switch (outcome) {
      case Outcome::kReturns: return;
      case Outcome::kAborts: throw RenderAbortException();
      case Outcome::kRenderFails: throw RenderException("tile failed");
      case Outcome::kRuntimeError: throw std::runtime_error("other");
      case Outcome::kThrowsInt: throw 42;
      case Outcome::kOutOfMemory: throw std::bad_alloc();
    }
  }
};

TEST(ProcessTaskTest, TurnsWhatLeavesATaskIntoACode) {
  struct Case { Outcome outcome; int code; };
  // Aborts and std::bad_alloc have codes of their own and the other failures share -1. That
  // includes the thrown int, which a handler for std::exception would not catch.
  const Case cases[] = {
      {Outcome::kReturns, 0},       {Outcome::kAborts, 1},      {Outcome::kRenderFails, -1},
      {Outcome::kRuntimeError, -1}, {Outcome::kThrowsInt, -1},  {Outcome::kOutOfMemory, -108},
  };
  for (const Case& c : cases) {
    auto task = std::make_shared<FakeTask>(FakeTask{c.outcome});
    EXPECT_EQ(ProcessTask()(task).Code(), c.code) << int(c.outcome);
    EXPECT_TRUE(task->ran);
    EXPECT_EQ(task.use_count(), 1);  // the functor let go of its copy
  }
}

TEST(ThrowForResultTest, MapsCodesBackToExceptions) {
  EXPECT_NO_THROW(ThrowForResult(KWResult(0)));
  EXPECT_THROW(ThrowForResult(KWResult(1)), RenderAbortException);
  // Both 1 and -128 read back as an abort, although ProcessTask reports an abort as 1.
  EXPECT_THROW(ThrowForResult(KWResult(-128)), RenderAbortException);
  EXPECT_THROW(ThrowForResult(KWResult(-108)), std::bad_alloc);
  for (int code : {2, -2, -1}) {
    bool failure = false;
    // The first handler reports an abort as a failure of its own, and an exception of any other
    // type escapes and fails the test.
    try {
      ThrowForResult(KWResult(code));
    } catch (const RenderAbortException&) {
      ADD_FAILURE() << code << " must not read as an abort";
    } catch (const RenderException&) {
      failure = true;
    }
    EXPECT_TRUE(failure) << code;
  }
}

TEST(ReduceStageResultsTest, KeepsTheWorstCodeWhateverTheOrder) {
  struct Case { std::vector<int> results; int reduced; };
  // From weakest to strongest the codes rank 0, 1, -1, -108, so an abort yields to a failure and
  // running out of memory outranks both. An empty list keeps the starting kDone, which is 0.
  const Case cases[] = {
      {{}, 0},          {{0, 0}, 0},         {{0, 1, 0}, 1},          {{1, -1}, -1},
      {{-1, 1}, -1},    {{-108, -1}, -108},  {{-1, -108, 1, 0}, -108}, {{1, 1}, 1},
  };
  for (const Case& c : cases) {
    KWResult accumulated = KWResult::kDone;
    for (int r : c.results) ReduceResultByPriority(accumulated, KWResult(r));
    EXPECT_EQ(accumulated.Code(), c.reduced) << testing::PrintToString(c.results);
  }
}

TEST(ProcessTaskTest, WorksAsTheMapFunctionOfAMapReduceJob) {
  QList<std::shared_ptr<FakeTask>> tasks;
  for (Outcome o : {Outcome::kReturns, Outcome::kAborts, Outcome::kOutOfMemory,
                    Outcome::kRenderFails, Outcome::kReturns})
    tasks.append(std::make_shared<FakeTask>(FakeTask{o}));
  // By default QtConcurrent reduces in no fixed order but one call at a time. The reduction
  // therefore needs no lock, but its result must not depend on the order.
  const KWResult result =
      QtConcurrent::blockingMappedReduced<KWResult>(tasks, ProcessTask(), ReduceResultByPriority);
  EXPECT_EQ(result.Code(), -108);
  for (const auto& task : tasks) EXPECT_TRUE(task->ran);  // one failure stops no other task
}

TEST(PreviewRenderAbortTesterTest, ThrowsWhileTheFlagIsSet) {
  PreviewRenderAbortTester tester;
  // Polling through the base reference shows that a flag set on the derived object is seen by code
  // that knows only AbortTester.
  AbortTester& polled = tester;
  EXPECT_FALSE(polled.IsAborted());
  EXPECT_NO_THROW(polled.ThrowIfAborted());
  tester.SetAborted(true);
  // Throwing does not clear the flag, so each later poll throws too until it is reset.
  for (int i = 0; i < 3; ++i) EXPECT_THROW(polled.ThrowIfAborted(), RenderAbortException);
  tester.SetAborted(false);
  EXPECT_NO_THROW(polled.ThrowIfAborted());
}

TEST(RenderStageTaskProgressTest, ReportsTheLastFraction) {
  RenderStageTaskProgress progress;
  EXPECT_EQ(progress.Fraction(), 0.0);
  progress.SetProgress(0.25);
  // The new value replaces the old one: the result is 0.75 and not the sum 1.0.
  progress.SetProgress(0.75);
  EXPECT_EQ(progress.Fraction(), 0.75);

  // Owners find stage sinks by a cast; the single-task sink is skipped.
  std::shared_ptr<ProgressUpdateSink> stage = std::make_shared<RenderStageTaskProgress>();
  std::shared_ptr<ProgressUpdateSink> single = std::make_shared<RenderStageTaskProgressSingle>();
  EXPECT_NE(dynamic_cast<RenderStageTaskProgress*>(stage.get()), nullptr);
  // The cast gives null because the single-task sink does not derive from the stage sink; deriving
  // it would make owners pick it up as a stage.
  EXPECT_EQ(dynamic_cast<RenderStageTaskProgress*>(single.get()), nullptr);
  single->SetProgress(0.5);
  EXPECT_EQ(static_cast<RenderStageTaskProgressSingle&>(*single).Fraction(), 0.5);
  EXPECT_EQ(RenderStageTaskProgressSingle().Fraction(), 0.0);
}

}  // namespace
