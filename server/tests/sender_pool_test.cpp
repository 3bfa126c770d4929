// The sender pool with tasks of its own on real sockets: wakes from many
// threads, a socket that takes nothing, deadlines, the kicks of a flush, the
// stop, and the thread count in the registry.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/tests/test_support.h"
#include "compat/registry.h"
#include "messages/message_queue.h"
#include "server/sender_pool.h"
#include "server/server_options.h"

namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

bool PollUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A task on one end of a socket pair. Each wake copies the count it was asked
// for; a writer fills its socket without blocking and waits for room.
class TestTask final : public CSenderTask {
 public:
  TestTask() {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_fds);
    const int small = 4096;
    setsockopt(m_fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
  ~TestTask() override {
    close(m_fds[0]);
    close(m_fds[1]);
  }

  using CSenderTask::Wake;
  int Peer() const { return m_fds[1]; }

  std::atomic<int64_t> asked{0};
  std::atomic<int64_t> seen{0};
  std::atomic<int32_t> wakes{0};
  std::atomic<int32_t> stops{0};
  std::atomic<int32_t> refs{0};
  // While set, a wake holds the thread in OnWake (inside is set meanwhile).
  std::atomic<bool> hold{false};
  std::atomic<bool> inside{false};
  // Bytes to write on each wake (and on room), and written so far.
  std::atomic<int64_t> toWrite{0};
  std::atomic<int64_t> written{0};
  // Deadlines to set on the first wake (ms from then); the order they came in.
  std::vector<int64_t> deadlines;
  std::mutex lock;
  std::vector<int64_t> came;
  std::thread::id servedBy;  // under lock
  // Set: the next wake leaves the pool.
  std::atomic<bool> leave{false};

  std::thread::id ServedBy() {
    std::lock_guard<std::mutex> guard(lock);
    return servedBy;
  }

 protected:
  void OnWake() override {
    {
      std::lock_guard<std::mutex> guard(lock);
      servedBy = std::this_thread::get_id();
    }
    if (leave.load()) {
      Leave();
      return;
    }
    seen.store(asked.load());
    wakes.fetch_add(1);
    if (hold.load()) {
      inside.store(true);
      while (hold.load()) std::this_thread::yield();
      inside.store(false);
    }
    if (!deadlines.empty()) {
      const int64_t now = SteadyMs();
      SetDeadline(now + deadlines.front());
      m_base = now;
    }
    Write();
  }
  void OnSocket(uint32_t events) override {
    if ((events & EPOLLOUT) != 0) Write();
  }
  void OnDeadline() override {
    std::lock_guard<std::mutex> guard(lock);
    came.push_back(deadlines[came.size()]);
    if (came.size() < deadlines.size()) SetDeadline(m_base + deadlines[came.size()]);
  }
  void OnPoolStop() override {
    stops.fetch_add(1);
    Leave();
  }
  void TaskAddRef() override { refs.fetch_add(1); }
  void TaskRelease() override { refs.fetch_sub(1); }

 private:
  void Write() {
    static const char kBlock[1024] = {};
    while (written.load() < toWrite.load()) {
      const ssize_t n = send(m_fds[0], kBlock, sizeof kBlock, MSG_NOSIGNAL);
      if (n <= 0) {
        Watch(m_fds[0], EPOLLOUT);
        return;
      }
      written.fetch_add(n);
    }
    Watch(-1, 0);
  }

  int m_fds[2] = {-1, -1};
  int64_t m_base = 0;
};

struct Pool {
  // prepare: what each task holds before the pool serves it (its first wake
  // comes with the adoption). fill 1 hands the tasks out in turn.
  explicit Pool(int32_t threads, size_t tasks, const std::function<void(TestTask&, size_t)>& prepare = {},
                int32_t fill = 1)
      : pool(threads, fill) {
    EXPECT_TRUE(pool.Start());
    for (size_t i = 0; i < tasks; ++i) {
      this->tasks.push_back(std::make_unique<TestTask>());
      if (prepare) prepare(*this->tasks.back(), i);
    }
    for (auto& task : this->tasks) EXPECT_TRUE(pool.Adopt(*task));
  }
  ~Pool() { pool.Stop(); }
  CSenderPool pool;
  std::vector<std::unique_ptr<TestTask>> tasks;
};

}  // namespace

// Every count asked for is seen by a wake that came after it, however the
// wakes of four threads fall together; no wake-up is lost.
TEST(SenderPool, WakesFromManyThreadsAreServedAndNoneIsLost) {
  Pool p(3, 12);
  constexpr int kRounds = 2000;
  std::vector<std::thread> wakers;
  for (int w = 0; w < 4; ++w) {
    wakers.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        for (auto& task : p.tasks) {
          task->asked.fetch_add(1);
          task->Wake();
        }
      }
    });
  }
  for (std::thread& t : wakers) t.join();
  for (auto& task : p.tasks) {
    EXPECT_TRUE(PollUntil([&] { return task->seen.load() == 4 * kRounds; })) << task->seen.load();
    EXPECT_LE(task->wakes.load(), 4 * kRounds + 1);
  }
}

// One thread serves both: the task whose peer reads nothing waits for room
// without holding the other one back, and goes on once there is room.
TEST(SenderPool, ASocketThatTakesNothingHoldsBackOnlyItsOwnTask) {
  Pool p(1, 2);
  TestTask& stuck = *p.tasks[0];
  TestTask& free = *p.tasks[1];
  stuck.toWrite.store(1 << 22);
  stuck.Wake();
  ASSERT_TRUE(PollUntil([&] { return stuck.written.load() > 0; }));
  for (int i = 1; i <= 50; ++i) {
    free.toWrite.store(i * 1024);
    free.Wake();
    int64_t got = 0;
    char area[4096];
    ASSERT_TRUE(PollUntil([&] {
      const ssize_t n = recv(free.Peer(), area, sizeof area, MSG_DONTWAIT);
      if (n > 0) got += n;
      return got >= 1024;
    })) << "wake " << i;
  }
  EXPECT_LT(stuck.written.load(), 1 << 22) << "the peer never read";
  // Its peer reads: the task writes the rest as room comes.
  std::thread reader([&] {
    char area[65536];
    int64_t got = 0;
    while (got < (1 << 22)) {
      const ssize_t n = recv(stuck.Peer(), area, sizeof area, 0);
      if (n <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      got += n;
    }
  });
  EXPECT_TRUE(PollUntil([&] { return stuck.written.load() >= (1 << 22); }));
  reader.join();
}

TEST(SenderPool, DeadlinesComeInTheirOrder) {
  // The deadlines are set from the wake of the adoption.
  Pool p(2, 2, [](TestTask& task, size_t i) { task.deadlines = i == 0 ? std::vector<int64_t>{30, 60, 90}
                                                                       : std::vector<int64_t>{10, 40}; });
  for (auto& task : p.tasks) {
    EXPECT_TRUE(PollUntil([&] {
      std::lock_guard<std::mutex> guard(task->lock);
      return task->came.size() == task->deadlines.size();
    }));
    std::lock_guard<std::mutex> guard(task->lock);
    EXPECT_EQ(task->came, task->deadlines);
  }
}

// Wakes under a wake deferral kick at its flush, at most one kick per thread
// (and the flushing thread wakes one of them); every task is served after it.
TEST(SenderPool, AFlushKicksEachSleepingThreadOnceAtMost) {
  Pool p(4, 20);
  // The adoption's wake may be served before this one or take it along: one
  // or two wakes each.
  for (auto& task : p.tasks) task->Wake();
  for (auto& task : p.tasks) ASSERT_TRUE(PollUntil([&] { return task->wakes.load() >= 1; }));
  for (int round = 0; round < 20; ++round) {
    const uint64_t kicks = p.pool.KickCount();
    {
      CWakeDeferral deferral;
      for (auto& task : p.tasks) {
        task->asked.fetch_add(1);
        task->Wake();
      }
    }
    EXPECT_LE(p.pool.KickCount() - kicks, 4u) << "round " << round;
    for (auto& task : p.tasks) EXPECT_TRUE(PollUntil([&] { return task->seen.load() == round + 1; }));
  }
}

// A flush that finds a sender thread awake leaves the kicks of the sleeping
// ones to it: it passes them on when it has finished what it serves, even when
// it took its last wake before the flush. Without its look at the kicks left
// to it before it sleeps, the other thread's task would never be served. The
// first thread is held inside a task's wake and the second one has announced
// its sleep before the flush, so every round takes this way.
TEST(SenderPool, KicksLeftToAnAwakeThreadReachTheSleepingOnes) {
  Pool p(2, 3);
  // Handed out in turn: 0 and 2 on the first thread, 1 on the second.
  TestTask& first = *p.tasks[0];
  TestTask& other = *p.tasks[2];
  TestTask& asleep = *p.tasks[1];
  for (auto& task : p.tasks) ASSERT_TRUE(PollUntil([&] { return task->wakes.load() >= 1; }));
  const uint64_t passed = p.pool.PassedOnCount();
  for (int round = 1; round <= 5; ++round) {
    first.hold.store(true);
    first.Wake();
    ASSERT_TRUE(PollUntil([&] { return first.inside.load(); }));
    {
      CWakeDeferral deferral;
      other.hold.store(true);
      other.asked.store(round);
      other.Wake();  // the first thread is awake
      first.hold.store(false);
      // The first thread has taken its last wake and serves it.
      ASSERT_TRUE(PollUntil([&] { return other.inside.load(); }));
      ASSERT_TRUE(PollUntil([&] { return p.pool.IsSleeping(1); }));
      asleep.asked.store(round);
      asleep.Wake();  // the second thread sleeps: its kick is left to the first
    }
    other.hold.store(false);
    EXPECT_TRUE(PollUntil([&] { return asleep.seen.load() == round; }, 5000)) << "round " << round;
    EXPECT_EQ(other.seen.load(), round);
    EXPECT_EQ(p.pool.PassedOnCount(), passed + round) << "the flush left its kick to the awake thread";
  }
}

// Two threads flush wakes of their own tasks round after round, each waiting
// for its tasks before the next round, while the sender threads are awake
// with the other's: every round is served, whichever thread kicks. Whether a
// flush finds a sender thread awake is up to the scheduler; the test above
// takes that way every time.
TEST(SenderPool, FlushesAmongAwakeSenderThreadsLoseNoKick) {
  Pool p(4, 16);
  for (auto& task : p.tasks) ASSERT_TRUE(PollUntil([&] { return task->wakes.load() >= 1; }));
  constexpr int kRounds = 3000;
  std::atomic<bool> lost{false};
  std::vector<std::thread> flushers;
  for (int f = 0; f < 2; ++f) {
    flushers.emplace_back([&, f] {
      uint32_t seed = 7 + f;
      for (int round = 1; round <= kRounds && !lost.load(); ++round) {
        {
          CWakeDeferral deferral;
          for (size_t i = f; i < p.tasks.size(); i += 2) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 4 == 0) continue;  // some stay idle this round
            p.tasks[i]->asked.store(round);
            p.tasks[i]->Wake();
          }
        }
        // A lost kick is never made good: the deadline only ends the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (size_t i = f; i < p.tasks.size(); i += 2) {
          TestTask& task = *p.tasks[i];
          while (task.seen.load() != task.asked.load()) {
            if (std::chrono::steady_clock::now() > deadline) {
              ADD_FAILURE() << "round " << round << ": task " << i << " saw " << task.seen.load();
              lost.store(true);
              return;
            }
            std::this_thread::yield();
          }
        }
      }
    });
  }
  for (std::thread& flusher : flushers) flusher.join();
  EXPECT_FALSE(lost.load());
}

// A thread takes tasks up to the fill before the next one gets any; with all
// full the one with the fewest gets the next, and a thread that lost a task
// takes the next one again.
TEST(SenderPool, ATaskGoesToTheFirstThreadWithRoomElseToTheOneWithTheFewest) {
  Pool p(3, 7, {}, 2);
  for (auto& task : p.tasks) ASSERT_TRUE(PollUntil([&] { return task->wakes.load() >= 1; }));
  std::vector<std::thread::id> by;
  for (auto& task : p.tasks) by.push_back(task->ServedBy());
  EXPECT_EQ(by[0], by[1]);
  EXPECT_EQ(by[2], by[3]);
  EXPECT_EQ(by[4], by[5]);
  EXPECT_NE(by[0], by[2]);
  EXPECT_NE(by[0], by[4]);
  EXPECT_NE(by[2], by[4]);
  EXPECT_EQ(by[6], by[0]) << "all full: the first of those with the fewest";
  p.tasks[3]->leave.store(true);
  p.tasks[3]->Wake();
  ASSERT_TRUE(PollUntil([&] { return p.pool.TaskCount() == 6; }));
  // Served until the pool stops.
  TestTask& next = *p.tasks.emplace_back(std::make_unique<TestTask>());
  ASSERT_TRUE(p.pool.Adopt(next));
  ASSERT_TRUE(PollUntil([&] { return next.wakes.load() >= 1; }));
  EXPECT_EQ(next.ServedBy(), by[2]) << "the thread that has room again";
  TestTask& pinned = *p.tasks.emplace_back(std::make_unique<TestTask>());
  EXPECT_FALSE(p.pool.AdoptOn(pinned, 3));
  ASSERT_TRUE(p.pool.AdoptOn(pinned, 2));
  ASSERT_TRUE(PollUntil([&] { return pinned.wakes.load() >= 1; }));
  EXPECT_EQ(pinned.ServedBy(), by[4]);
}

TEST(SenderPool, StopEndsTheTasksStillServedAndLetsGoOfThem) {
  Pool p(3, 6);
  for (auto& task : p.tasks) task->Wake();
  for (auto& task : p.tasks) ASSERT_TRUE(PollUntil([&] { return task->wakes.load() >= 1; }));
  p.pool.Stop();
  EXPECT_EQ(p.pool.TaskCount(), 0);
  for (auto& task : p.tasks) {
    EXPECT_EQ(task->stops.load(), 1);
    EXPECT_EQ(task->refs.load(), 0);
  }
  TestTask late;
  EXPECT_FALSE(p.pool.Adopt(late));
}

// "SenderThreads": 1..64, a value outside taken to the nearest end; without it
// the number of cores the process may run on, at most 8.
TEST(SenderPool, TheThreadCountComesFromTheRegistry) {
  TempDir dir;
  ScopedEnv registry("HALCYRA_REGISTRY", dir.path() + "/registry");
  cpu_set_t usable;
  CPU_ZERO(&usable);
  ASSERT_EQ(sched_getaffinity(0, sizeof usable, &usable), 0);
  const int32_t cores = CPU_COUNT(&usable);
  EXPECT_EQ(CSenderPool::ConfiguredThreads(), CSenderPool::DefaultThreads(cores));
  const struct {
    int32_t cores;
    int32_t threads;
  } defaults[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {8, 3}, {15, 5}, {22, 8}, {64, 8}};
  for (const auto& d : defaults) EXPECT_EQ(CSenderPool::DefaultThreads(d.cores), d.threads) << d.cores;
  const struct {
    uint32_t value;
    int32_t threads;
  } cases[] = {{0, 1}, {1, 1}, {5, 5}, {64, 64}, {65, 64}, {0xFFFFFFFF, 64}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteServerOptionDword("SenderThreads", c.value));
    EXPECT_EQ(CSenderPool::ConfiguredThreads(), c.threads) << c.value;
  }
  CSenderPool pool(CSenderPool::ConfiguredThreads());
  EXPECT_EQ(pool.ThreadCount(), 64);
}
