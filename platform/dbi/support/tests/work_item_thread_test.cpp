#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "platform/dbi/support/work_item_pool.h"
#include "platform/dbi/support/work_item_thread.h"

namespace Zantor {
namespace {

constexpr int kWaitMs = 10000;

bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Runs until its stop event is set (or fails at once), and tells when it is destroyed.
class TestJob : public TWorkItemThread {
 public:
  TestJob(bool fail, compat::Event* destroyed) : fail_(fail), destroyed_(destroyed) {}
  ~TestJob() override {
    if (destroyed_) destroyed_->Set();
  }
  std::atomic<int> runs{0};
  compat::Event running{compat::EventReset::kManual};

 protected:
  void ThreadMain() override {
    ++runs;
    running.Set();
    if (fail_) throw std::runtime_error("job failed");
    StopEvent().Wait(kWaitMs);
  }

 private:
  bool fail_;
  compat::Event* destroyed_;
};

TEST(WorkItemThread, BusyJobIsNotStartedAgainAndTheDoneEventTellsItsEnd) {
  compat::Event destroyed(compat::EventReset::kManual);
  auto* job = new TestJob(false, &destroyed);
  job->AddReference();
  EXPECT_TRUE(job->DoneEvent().IsSet());  // idle at creation
  EXPECT_FALSE(job->StopEvent().IsSet());
  ASSERT_TRUE(job->TryStart());
  ASSERT_TRUE(job->running.Wait(kWaitMs));
  EXPECT_TRUE(job->Busy());
  EXPECT_FALSE(job->DoneEvent().IsSet());
  EXPECT_FALSE(job->TryStart());
  // The job keeps itself alive while it runs.
  job->ReleaseReference();
  EXPECT_FALSE(destroyed.IsSet());
  job->StopEvent().Set();
  EXPECT_TRUE(destroyed.Wait(kWaitMs));
}

TEST(WorkItemThread, AFailingJobIsIdleAgainAndCanStartAnew) {
  auto* job = new TestJob(true, nullptr);
  job->AddReference();
  for (int run = 1; run <= 2; ++run) {
    job->StopEvent().Set();  // reset by the start
    job->running.Reset();
    ASSERT_TRUE(Eventually([&] { return !job->Busy(); }));
    ASSERT_TRUE(job->TryStart());
    EXPECT_FALSE(job->StopEvent().IsSet());
    ASSERT_TRUE(job->DoneEvent().Wait(kWaitMs));
    EXPECT_EQ(job->runs, run);
  }
  ASSERT_TRUE(Eventually([&] { return job->ReferenceCount() == 1; }));
  job->ReleaseReference();
}

TEST(WorkItemThread, ARefusedStartLeavesTheJobIdle) {
  WorkItemPool& pool = WorkItemPool::Instance();
  pool.SetThreadLimit(0);
  ASSERT_TRUE(Eventually([&] { return pool.ThreadCount() == 0; }));
  auto* job = new TestJob(false, nullptr);
  job->AddReference();
  EXPECT_FALSE(job->TryStart());
  EXPECT_FALSE(job->Busy());
  EXPECT_TRUE(job->DoneEvent().IsSet());
  EXPECT_EQ(job->ReferenceCount(), 1);
  EXPECT_EQ(job->runs, 0);
  pool.SetThreadLimit(WorkItemPool::kMaxThreads);
  job->ReleaseReference();
}

}  // namespace
}  // namespace Zantor
