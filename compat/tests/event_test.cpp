#include "compat/event.h"

#include <poll.h>
#include <unistd.h>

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

// The fd is written only while someone can poll it. An event set while
// nobody polls must still be seen by every later kind of wait: a WaitAny that
// has to poll (the event behind a descriptor), a watch, and a poller of the
// handed-out fd.
TEST(EventTest, ASetWhileNobodyPollsIsSeenByEveryLaterWait) {
  int never[2];
  ASSERT_EQ(pipe(never), 0);
  for (EventReset kind : {EventReset::kManual, EventReset::kAuto}) {
    const bool manual = kind == EventReset::kManual;
    {
      Event e(kind);
      e.Set();
      EXPECT_EQ(WaitAny({Waitable::Readable(never[0]), e}, 2000), 1);
      EXPECT_EQ(e.IsSet(), manual);
      EXPECT_EQ(WaitAny({Waitable::Readable(never[0]), e}, 0), manual ? 1 : kWaitTimeout);
    }
    {
      Event e(kind);
      e.Set();
      EXPECT_EQ(WaitAny({Waitable::Readable(never[0]), Waitable::Watch(e)}, 2000), 1);
      EXPECT_TRUE(e.IsSet()) << "a watch never consumes";
      EXPECT_TRUE(e.Wait(0));
      EXPECT_EQ(WaitAny({Waitable::Readable(never[0]), Waitable::Watch(e)}, 0), manual ? 1 : kWaitTimeout);
    }
    {
      Event e(kind);
      e.Set();
      EXPECT_TRUE(FdReadable(e)) << "handing the fd out shows a set made before";
      EXPECT_TRUE(e.Wait(0));
      EXPECT_EQ(FdReadable(e), manual);
      e.Reset();
      EXPECT_FALSE(FdReadable(e));
      e.Set();
      EXPECT_TRUE(FdReadable(e)) << "once handed out, every set shows";
    }
  }
  close(never[0]);
  close(never[1]);
}

// A set that races the start of a poll must end it, whether the setter saw
// the poller or the poller saw the set. Here the event is never handed out,
// and it waits behind a descriptor so that every wait polls.
TEST(EventTest, ASetRacingTheStartOfAPollAlwaysEndsIt) {
  int never[2];
  ASSERT_EQ(pipe(never), 0);
  for (EventReset kind : {EventReset::kManual, EventReset::kAuto}) {
    for (bool watch : {false, true}) {
      Event e(kind);
      constexpr int kRounds = 5000;
      std::atomic<int> round{0};
      std::atomic<int> missed{0};
      std::thread waiter([&] {
        for (int n = 1; n <= kRounds; ++n) {
          round.store(n);  // the setter goes now, racing this wait's start
          const Waitable item = watch ? Waitable::Watch(e) : Waitable(e);
          if (WaitAny({Waitable::Readable(never[0]), item}, 5000) != 1) ++missed;
          e.Reset();
        }
      });
      for (int n = 1; n <= kRounds; ++n) {
        while (round.load() < n) {
        }
        e.Set();
      }
      waiter.join();
      EXPECT_EQ(missed.load(), 0) << (kind == EventReset::kManual ? "manual" : "auto") << (watch ? " watched" : "");
      EXPECT_EQ(e.IsSet(), FdReadable(e));
    }
  }
  close(never[0]);
  close(never[1]);
}

// A handed-out fd polled by another thread with plain poll is woken by a
// later set, as any eventfd would be.
TEST(EventTest, AHandedOutFdIsWokenBySetsFromOtherThreads) {
  for (EventReset kind : {EventReset::kManual, EventReset::kAuto}) {
    Event e(kind);
    const int fd = e.fd();
    for (int n = 0; n < 50; ++n) {
      std::atomic<bool> polling{false};
      std::thread poller([&] {
        pollfd p{fd, POLLIN, 0};
        polling = true;
        EXPECT_EQ(poll(&p, 1, 5000), 1);
      });
      while (!polling.load()) {
      }
      e.Set();
      poller.join();
      EXPECT_TRUE(e.Wait(0));
      e.Reset();
      EXPECT_FALSE(FdReadable(e));
    }
  }
}

}  // namespace
}  // namespace compat
