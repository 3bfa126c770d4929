// Rounds of the dispatcher run by a poster while the dispatcher thread waits
// idle: queue order whoever runs them, the hand-over of what a round leaves,
// and no round while a reset holds the workers or after the thread stopped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "dispatch_fixture.h"

namespace dispatch_test {
namespace {

constexpr int kPosterShift = 100000;  // a value is poster * kPosterShift + its number

thread_local bool t_poster = false;

class PosterRounds : public testing::Test {
 protected:
  PosterRounds() {
    g_ServerOptions.ResetToDefaults();
    H.Setup.UserList.Add(new TestUser(kA, USER_KIND_OPERATOR, "A"));
    B = H.Setup.UserList.Add(new TestUser(kB, USER_KIND_OPERATOR, "B"));
    SessionB = std::make_unique<TestSession>(B);
    H.OnSetupFetch = [this] {
      if (t_poster) {
        ++OnPosters;
      } else {
        ++OnThread;
      }
      if (ResetHeld.load() || Stopped.load()) ++Violations;
      if (Hold.load() && t_poster) {
        std::unique_lock<std::mutex> lock(HoldLock);
        Holding = true;
        HoldChanged.notify_all();
        HoldChanged.wait(lock, [this] { return !Hold.load(); });
        Holding = false;
      }
    };
  }
  ~PosterRounds() override {
    if (H.Thread().IsRunning()) H.Thread().TerminateAndWaitForEnd(5000);
  }

  static CAction* Custom(int32_t value) {
    auto* action = new CActCustomAction(value, "");
    action->SetSender(kA);
    return action;
  }

  // Collects the values that reach B until there are n or the deadline passes.
  bool ReceiveAtB(size_t n, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (Received.size() < n && std::chrono::steady_clock::now() < deadline) {
      if (!DrainB()) std::this_thread::yield();
    }
    return Received.size() >= n;
  }
  // Takes what B's queue holds; false when it was empty.
  bool DrainB() {
    const std::vector<std::string> texts = SessionB->Take();
    for (const std::string& text : texts) {
      int value = -1;
      if (std::sscanf(text.c_str(), "CustomAction(%d,", &value) == 1) Received.push_back(value);
    }
    TakenAtB.store(static_cast<int>(Received.size()));
    return !texts.empty();
  }

  // Each poster's values in the order B got them.
  std::map<int, std::vector<int>> ByPoster() const {
    std::map<int, std::vector<int>> by;
    for (int value : Received) by[value / kPosterShift].push_back(value % kPosterShift);
    return by;
  }

  static std::vector<int> Numbers(int n) {
    std::vector<int> numbers;
    for (int i = 0; i < n; ++i) numbers.push_back(i);
    return numbers;
  }

  // Posts under a deferral as a session reader does after one receive, offers
  // to run the round, then flushes; true when the round ran here.
  bool PostAsReader(const std::vector<int>& values) {
    CWakeDeferral receive;
    for (int value : values) H.Thread().PostNormal(Custom(value));
    return H.Thread().RunRoundHere();
  }

  // Calls RunRoundHere until it runs (the thread has started and gone idle).
  bool RunWhenIdle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (H.Thread().RunRoundHere()) return true;
      std::this_thread::yield();
    }
    return false;
  }

  // One message posted as a reader does, its round run here once the thread idles.
  bool RunWhenIdleAfterPost() {
    t_poster = true;
    CWakeDeferral receive;
    H.Thread().PostNormal(Custom(kPosterShift));
    const bool ran = RunWhenIdle();
    t_poster = false;
    return ran && ReceiveAtB(1);
  }

  void WaitHolding() {
    std::unique_lock<std::mutex> lock(HoldLock);
    ASSERT_TRUE(HoldChanged.wait_for(lock, std::chrono::seconds(10), [this] { return Holding; }));
  }
  void ReleaseHold() {
    std::lock_guard<std::mutex> lock(HoldLock);
    Hold = false;
    HoldChanged.notify_all();
  }

  // Posters that post groups of 1 to 40 as readers do until told to end.
  struct Posters {
    ~Posters() { Join(*this); }
    std::vector<std::thread> Threads;
    std::atomic<bool> End{false};
    std::atomic<int> Ran{0};
    std::atomic<int> Sent{0};
  };
  // While watch is set (when given), each offer to run a round counts in
  // tried, and a round that ran as a violation.
  void StartPosters(Posters& posters, int count, int each, const std::atomic<bool>* watch = nullptr,
                    std::atomic<int>* tried = nullptr) {
    for (int p = 0; p < count; ++p) {
      posters.Threads.emplace_back([this, &posters, p, each, watch, tried] {
        t_poster = true;
        std::mt19937 rng(165 + p);
        int next = 0;
        while (next < each && !posters.End.load()) {
          // Well below the overflow rule of the queues in flight at most.
          // B's queue stays below its overflow rule too, however late the test thread reads it.
          if (posters.Sent.load() - Handled() > kInFlight || posters.Sent.load() - TakenAtB.load() > kQueuedAtB) {
            std::this_thread::yield();
            continue;
          }
          const int group = std::min(static_cast<int>(rng() % 40) + 1, each - next);
          std::vector<int> values;
          for (int i = 0; i < group; ++i) values.push_back((p + 1) * kPosterShift + next++);
          const bool watched = watch != nullptr && watch->load();
          const bool ran = PostAsReader(values);
          posters.Sent += group;
          if (ran) ++posters.Ran;
          // Set before and after: the offer came while it was set.
          if (watched && watch->load()) {
            ++*tried;
            if (ran) ++Violations;
          }
          // Now and then a reader waits for what it sent, so that the next
          // post finds the dispatcher idle.
          if (rng() % 2 == 0) WaitHandled(posters.Sent.load());
        }
      });
    }
  }
  // Reads B meanwhile, so that the posters are not held back by B's queue.
  bool WaitTried(const std::atomic<int>& tried, int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tried.load() < n && std::chrono::steady_clock::now() < deadline) {
      if (!DrainB()) std::this_thread::yield();
    }
    return tried.load() >= n;
  }
  // Each poster's values came in the order posted, none missing before the last.
  void ExpectEachPostersOrder() const {
    for (const auto& [poster, numbers] : ByPoster()) {
      EXPECT_EQ(numbers, Numbers(static_cast<int>(numbers.size()))) << "poster " << poster;
    }
  }
  int Handled() const { return OnPosters.load() + OnThread.load(); }
  // Until n messages were handled and the thread waits again (not while a
  // reset holds or after the stop).
  void WaitHandled(int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((Handled() < n || !H.Thread().LendsRole()) && !ResetHeld.load() && !Stopped.load() &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  }
  static constexpr int kInFlight = 1500;
  static constexpr int kQueuedAtB = 4000;
  static void Join(Posters& posters) {
    posters.End = true;
    for (std::thread& thread : posters.Threads) {
      if (thread.joinable()) thread.join();
    }
  }

  DispatcherHarness H;
  TestUser* B;
  std::unique_ptr<TestSession> SessionB;
  std::vector<int> Received;
  std::atomic<int> TakenAtB{0};  // Received's size, for the posters
  std::atomic<int> OnPosters{0};
  std::atomic<int> OnThread{0};
  std::atomic<int> Violations{0};
  std::atomic<bool> ResetHeld{false};
  std::atomic<bool> Stopped{false};
  // While set, the first message a poster handles blocks until it is cleared.
  std::atomic<bool> Hold{false};
  std::mutex HoldLock;
  std::condition_variable HoldChanged;
  bool Holding = false;
};

TEST_F(PosterRounds, PostersAndTheThreadKeepEachPostersOrder) {
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  constexpr int kPosters = 4;
  constexpr int kEach = 1500;
  Posters posters;
  StartPosters(posters, kPosters, kEach);
  const bool all = ReceiveAtB(kPosters * kEach);
  Join(posters);
  ASSERT_TRUE(all) << Received.size() << " of " << kPosters * kEach;
  const std::map<int, std::vector<int>> by = ByPoster();
  ASSERT_EQ(by.size(), static_cast<size_t>(kPosters));
  for (const auto& [poster, numbers] : by) EXPECT_EQ(numbers, Numbers(kEach)) << "poster " << poster;
  EXPECT_GT(posters.Ran.load(), 0) << "posters ran rounds";
  EXPECT_GT(OnPosters.load(), 0);
  EXPECT_GT(OnThread.load(), 0) << "and the thread took its share";
  EXPECT_EQ(OnPosters.load() + OnThread.load(), kPosters * kEach) << "each message handled once";
  EXPECT_TRUE(H.Thread().TerminateAndWaitForEnd(5000));
  EXPECT_EQ(H.Globals.GetSetupLock().GetLockCount(), 0);
}

TEST_F(PosterRounds, WhatARoundLeavesGoesToTheThreadWithOneWake) {
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  Hold = true;
  std::atomic<bool> ran{false};
  std::atomic<bool> all{false};
  std::thread reader([&] {
    t_poster = true;
    CWakeDeferral receive;
    for (int i = 0; i < 40; ++i) H.Thread().PostNormal(Custom(kPosterShift + i));
    ran = RunWhenIdle();
    // The deferral ends only after everything arrived: nothing but the
    // round's hand-over can have woken the thread.
    all = ReceiveAtB(41);
  });
  WaitHolding();
  // The round took its share; the rest waits in the queue, unsignalled.
  EXPECT_EQ(H.Thread().NormalQueue().GetCount(), 40 - CDispatchThread::kMessagesPerLentRound);
  // Posted onto a queue that is not empty, this brings no wake-up of its own.
  H.Thread().PostNormal(Custom(2 * kPosterShift));
  ReleaseHold();
  reader.join();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(all.load()) << Received.size() << " of 41";
  const std::map<int, std::vector<int>> by = ByPoster();
  EXPECT_EQ(by.at(1), Numbers(40));
  EXPECT_EQ(OnPosters.load(), CDispatchThread::kMessagesPerLentRound) << "a round runs no more than that";
  EXPECT_EQ(OnThread.load(), 41 - CDispatchThread::kMessagesPerLentRound);
}

TEST_F(PosterRounds, APostWhileTheRoleIsHeldWakesTheThread) {
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  Hold = true;
  std::atomic<bool> ran{false};
  std::thread reader([&] {
    t_poster = true;
    CWakeDeferral receive;
    for (int i = 0; i < 10; ++i) H.Thread().PostNormal(Custom(kPosterShift + i));
    ran = RunWhenIdle();
  });
  WaitHolding();
  EXPECT_EQ(H.Thread().NormalQueue().GetCount(), 0) << "the round took everything";
  {
    // A second reader's post finds the role taken: its flush wakes the thread.
    CWakeDeferral receive;
    H.Thread().PostNormal(Custom(2 * kPosterShift));
    EXPECT_FALSE(H.Thread().RunRoundHere());
  }
  H.Thread().PostPrior(Custom(3 * kPosterShift));
  ReleaseHold();
  reader.join();
  EXPECT_TRUE(ran.load());
  ASSERT_TRUE(ReceiveAtB(12)) << Received.size() << " of 12";
  EXPECT_EQ(ByPoster().at(1), Numbers(10));
  EXPECT_EQ(OnPosters.load(), 10) << "the round keeps to what was queued when it started";
  EXPECT_EQ(OnThread.load(), 2);
}

TEST_F(PosterRounds, NoRoundWhileAResetHoldsTheWorkers) {
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  Posters posters;
  std::atomic<int> triedWhileHeld{0};
  StartPosters(posters, 3, 1 << 30, &ResetHeld, &triedWhileHeld);
  ASSERT_TRUE(ReceiveAtB(500));
  // As a reset does: every worker parks, then the work runs while they wait.
  CWorkerSemaphore& workers = H.Globals.GetWorkerSemaphore();
  compat::Event& reset = H.Globals.GetResetEvent();
  reset.Set();
  int32_t taken = 0;
  while (taken < workers.Maximum() && workers.Acquire(5000)) ++taken;
  reset.Reset();
  ASSERT_EQ(taken, workers.Maximum()) << "the dispatcher parked";
  ResetHeld = true;
  EXPECT_TRUE(WaitTried(triedWhileHeld, 3));
  ResetHeld = false;
  workers.Release(taken);
  const size_t before = Received.size();
  EXPECT_TRUE(ReceiveAtB(before + 500)) << "the dispatcher goes on after the reset";
  Join(posters);
  ASSERT_TRUE(ReceiveAtB(static_cast<size_t>(posters.Sent.load())));
  EXPECT_EQ(Violations.load(), 0) << "nothing handled while the reset held the workers";
  ExpectEachPostersOrder();
  // A reset asked for and not yet taken up: no round either.
  const int onPosters = OnPosters.load();
  reset.Set();
  EXPECT_FALSE(PostAsReader({9 * kPosterShift}));
  reset.Reset();
  EXPECT_TRUE(ReceiveAtB(Received.size() + 1)) << "the thread takes it after the reset";
  EXPECT_EQ(OnPosters.load(), onPosters);
}

TEST_F(PosterRounds, NoRoundOnceAStopIsRequested) {
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  ASSERT_TRUE(RunWhenIdleAfterPost());
  H.Thread().Terminate();
  EXPECT_FALSE(PostAsReader({2 * kPosterShift}));
  EXPECT_TRUE(H.Thread().TerminateAndWaitForEnd(5000));
  EXPECT_FALSE(PostAsReader({3 * kPosterShift}));
  EXPECT_EQ(OnPosters.load(), 1);
  EXPECT_EQ(H.Globals.GetWorkerSemaphore().Available(), H.Globals.GetWorkerSemaphore().Maximum());
}

TEST_F(PosterRounds, NoRoundAfterTheThreadStopped) {
  ASSERT_TRUE(H.Thread().StartThread(false, false));
  Posters posters;
  std::atomic<int> triedAfter{0};
  StartPosters(posters, 3, 1 << 30, &Stopped, &triedAfter);
  ASSERT_TRUE(ReceiveAtB(500));
  ASSERT_TRUE(H.Thread().TerminateAndWaitForEnd(5000)) << "a stop ends the thread while posters run rounds";
  Stopped = true;
  EXPECT_TRUE(WaitTried(triedAfter, 3));
  Join(posters);
  EXPECT_EQ(Violations.load(), 0) << "nothing handled after the stop";
  EXPECT_EQ(H.Globals.GetWorkerSemaphore().Available(), H.Globals.GetWorkerSemaphore().Maximum());
  EXPECT_EQ(H.Globals.GetSetupLock().GetLockCount(), 0);
  ReceiveAtB(0);
  ExpectEachPostersOrder();
}

}  // namespace
}  // namespace dispatch_test
