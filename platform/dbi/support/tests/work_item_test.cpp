#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "framework/base/exception.h"
#include "platform/dbi/support/work_item.h"
#include "platform/dbi/support/work_item_pool.h"
#include "platform/dbi/support/work_item_thread.h"

namespace Zantor {
namespace {

constexpr int kWaitMs = 10000;

// Polls a condition for up to 10 s.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

std::string CurrentThreadName() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// Records its runs and its destruction; the work is the test's.
class TestItem : public RefCntQueueUserWorkItem {
 public:
  TestItem(std::function<void()> work, compat::Event* destroyed) : work_(std::move(work)), destroyed_(destroyed) {}
  ~TestItem() override {
    destroyed_on = CurrentThreadName();
    if (destroyed_) destroyed_->Set();
  }
  void BeforeRun() override { ++before_runs; }
  void Run() override {
    ++runs;
    run_on = CurrentThreadName();
    work_();
  }

  std::atomic<int> before_runs{0};
  std::atomic<int> runs{0};
  std::string run_on;
  static inline std::string destroyed_on;

 private:
  std::function<void()> work_;
  compat::Event* destroyed_;
};

TEST(WorkItem, FailingRunLeavesDoneResetAndThePoolRunning) {
  compat::Event destroyed(compat::EventReset::kManual);
  auto* failing = new TestItem([] { throw std::runtime_error("work failed"); }, &destroyed);
  failing->AddReference();
  failing->Queue();
  ASSERT_TRUE(Eventually([&] { return failing->ReferenceCount() == 1; }));  // the pool's reference is gone
  EXPECT_EQ(failing->runs, 1);
  EXPECT_FALSE(failing->DoneEvent().IsSet());
  EXPECT_FALSE(destroyed.IsSet());

  compat::Event second_destroyed(compat::EventReset::kManual);
  auto* next = new TestItem([] {}, &second_destroyed);
  next->AddReference();
  next->Queue();
  ASSERT_TRUE(next->DoneEvent().Wait(kWaitMs));  // the pool carries on
  next->ReleaseReference();
  ASSERT_TRUE(second_destroyed.Wait(kWaitMs));

  failing->ReleaseReference();
  EXPECT_TRUE(destroyed.IsSet());
}

TEST(WorkItem, FailingBeforeRunSkipsRunAndDone) {
  struct Failing : TestItem {
    using TestItem::TestItem;
    void BeforeRun() override { throw ZantorException("before", 0, 0); }
  };
  compat::Event destroyed(compat::EventReset::kManual);
  auto* item = new Failing([] {}, &destroyed);
  item->AddReference();
  EXPECT_THROW(item->Execute(), ZantorException);
  EXPECT_EQ(item->runs, 0);
  EXPECT_FALSE(item->DoneEvent().IsSet());
  item->ReleaseReference();
  EXPECT_TRUE(destroyed.IsSet());
}

TEST(WorkItem, QueuedItemOutlivesItsCreatorAndDiesOnThePoolThread) {
  compat::Event gate(compat::EventReset::kManual);
  compat::Event destroyed(compat::EventReset::kManual);
  auto* item = new TestItem([&] { gate.Wait(kWaitMs); }, &destroyed);
  item->AddReference();
  item->Queue();
  item->ReleaseReference();
  EXPECT_FALSE(destroyed.IsSet());
  gate.Set();
  ASSERT_TRUE(destroyed.Wait(kWaitMs));
  // Thread names hold 15 bytes.
  EXPECT_EQ(TestItem::destroyed_on, std::string(WorkItemPool::kThreadName).substr(0, 15));
  EXPECT_NE(TestItem::destroyed_on, CurrentThreadName());
}

TEST(WorkItem, RefusedItemNeverRunsAndDiesWithItsCreatorsReference) {
  WorkItemPool& pool = WorkItemPool::Instance();
  // No thread left over from earlier work: the long item gets the only one.
  pool.SetThreadLimit(0);
  ASSERT_TRUE(Eventually([&] { return pool.ThreadCount() == 0; }));
  pool.SetThreadLimit(1);

  compat::Event gate(compat::EventReset::kManual);
  compat::Event running(compat::EventReset::kManual);
  compat::Event long_destroyed(compat::EventReset::kManual);
  auto* long_item = new TestItem(
      [&] {
        running.Set();
        gate.Wait(kWaitMs);
      },
      &long_destroyed);
  long_item->AddReference();
  long_item->Queue();
  ASSERT_TRUE(running.Wait(kWaitMs));

  compat::Event refused_destroyed(compat::EventReset::kManual);
  auto* refused = new TestItem([] {}, &refused_destroyed);
  refused->AddReference();
  refused->Queue();
  EXPECT_EQ(refused->ReferenceCount(), 1);  // the pool's reference went at once
  EXPECT_EQ(refused->before_runs, 0);
  EXPECT_EQ(refused->runs, 0);
  EXPECT_FALSE(refused->DoneEvent().IsSet());
  refused->ReleaseReference();
  EXPECT_TRUE(refused_destroyed.IsSet());

  gate.Set();
  ASSERT_TRUE(long_item->DoneEvent().Wait(kWaitMs));
  long_item->ReleaseReference();
  EXPECT_TRUE(long_destroyed.Wait(kWaitMs));
  pool.SetThreadLimit(WorkItemPool::kMaxThreads);
}

TEST(WorkItem, SignalDoneWakesEveryWaiter) {
  auto* item = new TestItem([] {}, nullptr);
  item->AddReference();
  std::atomic<int> woken{0};
  std::thread first([&] { woken += item->DoneEvent().Wait(kWaitMs) ? 1 : 0; });
  std::thread second([&] { woken += item->DoneEvent().Wait(kWaitMs) ? 1 : 0; });
  item->SignalDone();
  first.join();
  second.join();
  EXPECT_EQ(woken, 2);
  EXPECT_TRUE(item->DoneEvent().IsSet());
  item->ReleaseReference();
}

TEST(WorkItem, QueueingResetsTheEvents) {
  compat::Event gate(compat::EventReset::kManual);
  auto* item = new TestItem([&] { gate.Wait(kWaitMs); }, nullptr);
  item->AddReference();
  item->DoneEvent().Set();
  item->SecondEvent().Set();
  item->Queue();
  EXPECT_FALSE(item->DoneEvent().IsSet());
  EXPECT_FALSE(item->SecondEvent().IsSet());
  gate.Set();
  EXPECT_TRUE(item->DoneEvent().Wait(kWaitMs));
  EXPECT_EQ(item->before_runs, 1);
  item->ReleaseReference();
}

TEST(WorkItemPool, IdleThreadsEnd) {
  WorkItemPool& pool = WorkItemPool::Instance();
  pool.SetIdleMilliseconds(20);
  compat::Event ran(compat::EventReset::kManual);
  ASSERT_TRUE(pool.Queue(
      [](void* context) -> uint32_t {
        static_cast<compat::Event*>(context)->Set();
        return 0;
      },
      &ran));
  ASSERT_TRUE(ran.Wait(kWaitMs));
  EXPECT_TRUE(Eventually([&] { return pool.ThreadCount() == 0; }));
  pool.SetIdleMilliseconds(WorkItemPool::kIdleMilliseconds);
}

// Without a free descriptor the item is not built: exits 7 when the right
// exception came.
void BuildWithoutDescriptors() {
  const rlimit none{1, 1};
  setrlimit(RLIMIT_NOFILE, &none);
  try {
    new TestItem([] {}, nullptr);
  } catch (const SystemException& e) {
    const bool named =
        std::string(e.what()).find("RefCntQueueUserWorkItem::RefCntQueueUserWorkItem") != std::string::npos;
    std::_Exit(named && e.ErrorCode() != 0 ? 7 : 8);
  }
  std::_Exit(9);
}

TEST(WorkItemDeathTest, EventsThatCannotBeMadeRaise) {
#if defined(__SANITIZE_ADDRESS__)
  // tools/sanitize.sh address builds with the undefined-behaviour sanitizer too,
  // whose type checks need descriptors of their own.
  GTEST_SKIP() << "the sanitizers' runtime cannot run without free descriptors";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(BuildWithoutDescriptors(), testing::ExitedWithCode(7), "");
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
  const int32_t references = job->ReferenceCount();
  EXPECT_FALSE(job->TryStart());
  // The refused start changed nothing: still busy, not done, no reference taken.
  EXPECT_TRUE(job->Busy());
  EXPECT_FALSE(job->DoneEvent().IsSet());
  EXPECT_FALSE(job->StopEvent().IsSet());
  EXPECT_EQ(job->ReferenceCount(), references);
  EXPECT_EQ(job->runs, 1);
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

// A waiter released by the done event may start the job again at once, even
// while the pool thread has not yet cleared the busy flag.
TEST(WorkItemThread, AJobSeenDoneStartsAgainAtOnce) {
  auto* job = new TestJob(true, nullptr);
  job->AddReference();
  for (int run = 1; run <= 300; ++run) {
    ASSERT_TRUE(job->TryStart()) << "run " << run;
    ASSERT_TRUE(job->DoneEvent().Wait(kWaitMs));
    EXPECT_FALSE(job->Running());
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

TEST(WorkItemThread, AJobThatNeverRanIsDoneAndNeedsNoWait) {
  auto* job = new TestJob(false, nullptr);
  job->AddReference();
  job->StopAndWait();  // returns at once
  EXPECT_TRUE(job->DoneEvent().IsSet());
  EXPECT_FALSE(job->StopEvent().IsSet());
  job->StopAndWait();
  EXPECT_FALSE(job->Busy());
  job->ReleaseReference();
}

}  // namespace
}  // namespace Zantor
