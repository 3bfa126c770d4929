#include "compat/event.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/wait.h"

namespace compat {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(EventTest, ManualResetStaysSetUntilReset) {
  Event e(EventReset::kManual);
  ASSERT_TRUE(e.valid());
  EXPECT_FALSE(e.Wait(0));
  e.Set();
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.Wait(0));
  EXPECT_TRUE(e.IsSet());
  e.Reset();
  EXPECT_FALSE(e.Wait(0));
  EXPECT_FALSE(e.IsSet());
}

TEST(EventTest, AutoResetIsConsumedByOneWait) {
  Event e(EventReset::kAuto);
  e.Set();
  e.Set();  // setting twice still releases only one wait
  EXPECT_TRUE(e.IsSet());
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
}

TEST(EventTest, InitiallySet) {
  Event manual(EventReset::kManual, true);
  Event automatic(EventReset::kAuto, true);
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(automatic.Wait(0));
  EXPECT_FALSE(automatic.Wait(0));
}

TEST(EventTest, WaitTimesOutNoEarlierThanAsked) {
  Event e(EventReset::kAuto);
  auto start = steady_clock::now();
  EXPECT_FALSE(e.Wait(30));
  EXPECT_GE(steady_clock::now() - start, milliseconds(30));
}

TEST(EventTest, SetFromAnotherThreadWakesAnEndlessWait) {
  Event e(EventReset::kAuto);
  std::thread setter([&] { e.Set(); });
  EXPECT_TRUE(e.Wait(kInfinite));
  setter.join();
}

TEST(EventTest, AutoResetReleasesExactlyOneOfManyWaiters) {
  Event e(EventReset::kAuto);
  Event done(EventReset::kManual);
  Event quit(EventReset::kManual);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (WaitAny({e, quit}, 5000) == 0) {
        ++woken;
        done.Set();
      }
    });
  }
  e.Set();
  ASSERT_TRUE(done.Wait(5000));
  quit.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 1);
}

TEST(EventTest, ManualResetReleasesAllWaiters) {
  Event e(EventReset::kManual);
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      if (e.Wait(5000)) ++woken;
    });
  }
  e.Set();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 4);
}

}  // namespace
}  // namespace compat
