#include "compat/event.h"

#include <poll.h>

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

// What poll sees on the descriptor, the truth for every waiter.
bool FdReadable(const Event& e) {
  pollfd p{e.fd(), POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(EventTest, StateAndDescriptorAgreeAfterRacingSetsAndResets) {
  for (EventReset kind : {EventReset::kManual, EventReset::kAuto}) {
    Event e(kind);
    std::atomic<bool> go{false};
    auto hammer = [&](bool set) {
      while (!go.load()) {
      }
      for (int i = 0; i < 20000; ++i) set ? e.Set() : e.Reset();
    };
    std::thread setter(hammer, true);
    std::thread resetter(hammer, false);
    std::thread waiter([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 2000; ++i) e.Wait(0);
    });
    go = true;
    setter.join();
    resetter.join();
    waiter.join();
    EXPECT_EQ(e.IsSet(), FdReadable(e));
    e.Reset();
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(FdReadable(e)) << "a reset after the race must clear the descriptor";
    e.Set();
    EXPECT_TRUE(FdReadable(e));
    EXPECT_TRUE(e.Wait(0));
    EXPECT_EQ(FdReadable(e), kind == EventReset::kManual);
  }
}

// Waiters consume an auto-reset event without the setters' lock: several of
// each racing leave the flag and the descriptor agreeing, and the event works
// as before afterwards.
TEST(EventTest, RacingSettersAndWaitersOfAnAutoResetEventKeepItConsistent) {
  Event e(EventReset::kAuto);
  Event quit(EventReset::kManual);
  std::atomic<bool> go{false};
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) {
      }
      for (int n = 0; n < 5000; ++n) e.Set();
    });
  }
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      while (!go.load()) {
      }
      while (WaitAny({e, quit}, 10000) == 0) ++taken;
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  quit.Set();
  for (auto& t : waiters) t.join();
  EXPECT_GT(taken.load(), 0);
  EXPECT_EQ(e.IsSet(), FdReadable(e));
  e.Set();
  e.Set();
  EXPECT_TRUE(FdReadable(e));
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(FdReadable(e));
  EXPECT_FALSE(e.Wait(0));
}

TEST(EventTest, ResetThenCheckThenWaitLosesNoWakeUp) {
  // The consumer's pattern: reset, look for work, wait. A set that follows
  // published work must always end the wait.
  for (EventReset kind : {EventReset::kManual, EventReset::kAuto}) {
    Event e(kind);
    constexpr int kRounds = 20000;
    std::atomic<int> published{0};
    std::atomic<bool> lost{false};
    std::thread consumer([&] {
      int seen = 0;
      while (seen < kRounds && !lost.load()) {
        if (published.load() > seen) {
          seen = published.load();
          continue;
        }
        if (kind == EventReset::kManual) e.Reset();
        if (published.load() > seen) continue;
        if (!e.Wait(10000)) lost = true;
      }
    });
    for (int i = 1; i <= kRounds; ++i) {
      published.store(i);
      e.Set();
    }
    consumer.join();
    EXPECT_FALSE(lost.load());
  }
}

}  // namespace
}  // namespace compat
