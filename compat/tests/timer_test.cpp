#include "compat/timer.h"

#include <chrono>

#include <gtest/gtest.h>

#include "compat/wait.h"

namespace compat {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(TimerTest, OneShotFiresOnceAfterItsDueTime) {
  Timer timer;
  ASSERT_TRUE(timer.valid());
  EXPECT_FALSE(timer.armed());
  auto start = steady_clock::now();
  ASSERT_TRUE(timer.Start(20));
  EXPECT_TRUE(timer.armed());
  EXPECT_TRUE(timer.Wait(5000));
  EXPECT_GE(steady_clock::now() - start, milliseconds(20));
  EXPECT_FALSE(timer.armed());
  EXPECT_FALSE(timer.Wait(30));
}

TEST(TimerTest, DueZeroFiresAtOnce) {
  Timer timer;
  ASSERT_TRUE(timer.Start(0));
  EXPECT_TRUE(timer.Wait(1000));
}

TEST(TimerTest, PeriodicFiresRepeatedly) {
  Timer timer;
  ASSERT_TRUE(timer.Start(1, 5));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(timer.Wait(5000)) << i;
  EXPECT_TRUE(timer.armed());
  timer.Cancel();
  EXPECT_FALSE(timer.armed());
  EXPECT_FALSE(timer.Wait(20));
}

TEST(TimerTest, CancelAndRestartDropAPendingExpiry) {
  Timer timer;
  ASSERT_TRUE(timer.Start(0));
  ASSERT_TRUE(WaitAny({Waitable::Readable(timer.fd())}, 1000) == 0);  // fired, not consumed
  timer.Cancel();
  EXPECT_EQ(timer.TryConsume(), 0u);

  ASSERT_TRUE(timer.Start(0));
  ASSERT_TRUE(WaitAny({Waitable::Readable(timer.fd())}, 1000) == 0);
  ASSERT_TRUE(timer.Start(60000));
  EXPECT_EQ(timer.TryConsume(), 0u);
}

}  // namespace
}  // namespace compat
