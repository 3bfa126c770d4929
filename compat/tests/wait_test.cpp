/*
 * Exercises WaitAny over events, timers and raw descriptors, checking both the index it returns
 * and the state it leaves in the items. A timeout of 0 turns a call into a poll of state the test
 * has just set up, while the longer timeouts are upper bounds for something the kernel, a timer or
 * another thread brings about. The last case runs several threads against one auto-reset event to
 * check that sets and successful waits match one to one.
 */
#include "compat/wait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "compat/timer.h"

namespace compat {
namespace {

// A connected pair of stream sockets, closed together at the end of the scope; what is written to
// b() is read at a().
class SocketPair {
 public:
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0); }
  ~SocketPair() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int a() const { return fds_[0]; }
  int b() const { return fds_[1]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(WaitTest, ReturnsTheLowestReadyIndex) {
  Event e0(EventReset::kManual), e1(EventReset::kManual), e2(EventReset::kManual);
  e1.Set();
  e2.Set();
  // Items 1 and 2 are both set, and the lower index wins. Manual-reset events stay set, so the
  // next result changes only through e0.
  EXPECT_EQ(WaitAny({e0, e1, e2}, 0), 1);
  e0.Set();
  EXPECT_EQ(WaitAny({e0, e1, e2}, 0), 0);
}

TEST(WaitTest, AutoResetEventConsumedOnlyWhenReturned) {
  Event first(EventReset::kAuto), second(EventReset::kAuto);
  first.Set();
  second.Set();
  EXPECT_EQ(WaitAny({first, second}, 0), 0);
  EXPECT_FALSE(first.IsSet());
  EXPECT_TRUE(second.IsSet());  // seen ready but not returned: still set
  EXPECT_EQ(WaitAny({first, second}, 0), 1);
  EXPECT_FALSE(second.IsSet());
  EXPECT_EQ(WaitAny({first, second}, 0), kWaitTimeout);
}

TEST(WaitTest, ManualResetEventIsNotConsumed) {
  Event manual(EventReset::kManual);
  manual.Set();
  EXPECT_EQ(WaitAny({manual}, 0), 0);
  EXPECT_EQ(WaitAny({manual}, 0), 0);
}

TEST(WaitTest, SocketReadableAndWritable) {
  SocketPair pair;
  Event stop(EventReset::kManual);
  EXPECT_EQ(WaitAny({stop, Waitable::Readable(pair.a())}, 0), kWaitTimeout);
  ASSERT_EQ(write(pair.b(), "x", 1), 1);
  EXPECT_EQ(WaitAny({stop, Waitable::Readable(pair.a())}, 1000), 1);
  // A raw descriptor is left as it is: still readable.
  EXPECT_EQ(WaitAny({stop, Waitable::Readable(pair.a())}, 0), 1);
  // Nothing was written to a(), so its send buffer has room and it is writable at once.
  EXPECT_EQ(WaitAny({Waitable::Writable(pair.a())}, 0), 0);
}

TEST(WaitTest, PeerCloseMakesSocketReady) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  close(fds[1]);
  // End of file counts as readable, since a read would return 0 without blocking.
  EXPECT_EQ(WaitAny({Waitable::Readable(fds[0])}, 1000), 0);
  close(fds[0]);
}

TEST(WaitTest, ThreadEndIsWaitable) {
  Event stop(EventReset::kManual);
  Event ended(EventReset::kManual);
  std::thread worker([&] {
    stop.Wait(kInfinite);
    ended.Set();  // the thread's last act
  });
  // The worker cannot get past its wait on stop yet, so this times out however the threads are
  // scheduled.
  EXPECT_EQ(WaitAny({ended}, 0), kWaitTimeout);
  stop.Set();
  EXPECT_EQ(WaitAny({ended}, 5000), 0);
  worker.join();
}

TEST(WaitTest, TimerItemIsConsumedWhenReturned) {
  Timer timer;
  Event never(EventReset::kAuto);
  // Without a period the timer fires once, so after its expiry is consumed the second wait must
  // time out.
  ASSERT_TRUE(timer.Start(1));
  EXPECT_EQ(WaitAny({never, timer}, 5000), 1);
  EXPECT_EQ(WaitAny({never, timer}, 0), kWaitTimeout);
}

TEST(WaitTest, EmptyListAndClosedDescriptorFail) {
  std::vector<Waitable> none;
  EXPECT_EQ(WaitAny(none, 0), kWaitFailed);
  EXPECT_EQ(WaitAny({Waitable::Readable(-1)}, 0), kWaitFailed);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(WaitAny({Waitable::Readable(fds[0])}, 0), kWaitFailed);
}

TEST(WaitTest, StolenAutoResetEventDoesNotEndTheWaitEarly) {
  // Many threads race for single sets; each successful wait must match one set.
  Event e(EventReset::kAuto);
  Event quit(EventReset::kManual);
  std::atomic<int> taken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      for (;;) {
        // quit comes first in the list, so it is the index returned when both events are ready.
        int r = WaitAny({quit, e}, 5000);
        if (r != 1) return;
        ++taken;
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    // Set only once the previous set was consumed, so each set counts once.
    e.Set();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (e.IsSet() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  }
  // The counter can lag behind the event: a waiter consumes the set inside WaitAny and increments
  // taken only after the call returns.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (taken.load() < 200 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  quit.Set();
  for (auto& t : waiters) t.join();
  // Fewer would mean a set was lost, more that a wait returned 1 without a set of its own.
  EXPECT_EQ(taken.load(), 200);
}

}  // namespace
}  // namespace compat
