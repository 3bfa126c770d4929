// The setup's readers/writer lock: readers share, a waiting writer holds new
// readers back, the writer may also lock shared.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

// Polls until pred holds or the deadline passes.
template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(MultiLockTest, ReadersShareTheLock) {
  CMultiLock lock;
  lock.LockShared();
  std::atomic<bool> second{false};
  std::thread t([&] {
    CAutoMultiLock hold(lock);
    second = true;
  });
  EXPECT_TRUE(WaitFor([&] { return second.load(); }));
  t.join();
  EXPECT_EQ(lock.GetLockCount(), 1);
  lock.UnlockShared();
  EXPECT_EQ(lock.GetLockCount(), 0);
}

TEST(MultiLockTest, WaitingWriterHoldsNewReadersBackUntilItHadItsTurn) {
  CMultiLock lock;
  lock.LockShared();  // the first reader
  std::atomic<int> step{0};
  std::atomic<int> writer_done_at{0};
  std::atomic<int> reader_in_at{0};
  std::atomic<bool> writer_going{false};
  EXPECT_EQ(lock.GetWaitingWriters(), 0);
  std::thread writer([&] {
    writer_going = true;
    lock.LockExclusive();
    writer_done_at = ++step;
    lock.UnlockExclusive();
  });
  // The writer waits for the first reader, and the reader can see it.
  ASSERT_TRUE(WaitFor([&] { return writer_going.load() && lock.GetWaitingWriters() == 1; }));
  std::this_thread::sleep_for(50ms);
  std::thread reader([&] {
    lock.LockShared();
    reader_in_at = ++step;
    lock.UnlockShared();
  });
  // Neither the writer nor the new reader may get in while the first reader holds.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(step.load(), 0);
  lock.UnlockShared();
  writer.join();
  reader.join();
  EXPECT_EQ(writer_done_at.load(), 1);
  EXPECT_EQ(reader_in_at.load(), 2);
  EXPECT_EQ(lock.GetLockCount(), 0);
  EXPECT_EQ(lock.GetWaitingWriters(), 0) << "no longer waiting once it had the lock";
}

TEST(MultiLockTest, ExclusiveHolderMayAlsoLockShared) {
  CMultiLock lock;
  lock.LockExclusive();
  {
    CAutoMultiLock shared(lock);
    EXPECT_EQ(lock.GetLockCount(), 2);
  }
  EXPECT_EQ(lock.GetLockCount(), 1);
  // Another thread stays out meanwhile and gets in after the release.
  std::atomic<bool> got{false};
  std::thread t([&] {
    CAutoMultiLock shared(lock);
    got = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(got.load());
  lock.UnlockExclusive();
  t.join();
  EXPECT_TRUE(got.load());
  EXPECT_EQ(lock.GetLockCount(), 0);
  std::thread w([&] { CAutoExclusiveLock exclusive(lock); });
  w.join();
}

// A writer that lets go of the lock while it still holds it shared leaves a
// reader's hold: other readers join it, a writer waits until it ends.
TEST(MultiLockTest, AWriterLeavingWithASharedHoldLeftHoldsItShared) {
  CMultiLock lock;
  lock.LockExclusive();
  lock.LockShared();
  lock.UnlockExclusive();
  EXPECT_EQ(lock.GetLockCount(), 1);
  std::atomic<bool> reader_in{false};
  std::thread reader([&] {
    CAutoMultiLock shared(lock);
    reader_in = true;
  });
  EXPECT_TRUE(WaitFor([&] { return reader_in.load(); })) << "a reader joins the hold that is left";
  reader.join();
  std::atomic<bool> writer_in{false};
  std::thread writer([&] {
    CAutoExclusiveLock exclusive(lock);
    writer_in = true;
    EXPECT_EQ(lock.GetLockCount(), 1);
  });
  ASSERT_TRUE(WaitFor([&] { return lock.GetWaitingWriters() == 1; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(writer_in.load()) << "the writer waits for the hold that is left";
  lock.UnlockShared();
  writer.join();
  EXPECT_TRUE(writer_in.load());
  EXPECT_EQ(lock.GetLockCount(), 0);
}

TEST(MultiLockTest, WritersExcludeEachOther) {
  CMultiLock lock;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 2000; ++j) {
        if (j % 3 == 0) {
          CAutoMultiLock shared(lock);
          (void)counter;
        } else {
          CAutoExclusiveLock exclusive(lock);
          ++counter;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4 * (2000 - 667));
  EXPECT_EQ(lock.GetLockCount(), 0);
}

// Readers on their own threads hand the gate to each other and to writers
// again and again; no reader is ever inside while a writer is.
TEST(MultiLockTest, ReadersAndWritersNeverOverlap) {
  CMultiLock lock;
  std::atomic<int> readers_in{0};
  std::atomic<int> writers_in{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int j = 0; j < 3000; ++j) {
        if (i == 0 && j % 4 == 0) {
          CAutoExclusiveLock exclusive(lock);
          if (writers_in.fetch_add(1) != 0 || readers_in.load() != 0) overlaps.fetch_add(1);
          writers_in.fetch_sub(1);
        } else {
          CAutoMultiLock shared(lock);
          readers_in.fetch_add(1);
          if (writers_in.load() != 0) overlaps.fetch_add(1);
          readers_in.fetch_sub(1);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(lock.GetLockCount(), 0);
}

// A writer that takes the lock again and again lets a reader that waits in first.
TEST(MultiLockTest, AWriterComingBackLetsWaitingReadersInFirst) {
  CMultiLock lock;
  lock.LockExclusive();
  std::atomic<bool> read{false};
  std::thread reader([&] {
    CAutoMultiLock hold(lock);
    read = true;
  });
  ASSERT_TRUE(WaitFor([&] { return lock.GetWaitingReaders() == 1; }));
  lock.UnlockExclusive();
  EXPECT_TRUE(lock.LockExclusiveAfterReaders(5000));
  EXPECT_TRUE(read.load()) << "the reader had its turn before the writer got the lock back";
  lock.UnlockExclusive();
  reader.join();
  EXPECT_EQ(lock.GetWaitingReaders(), 0);

  // A reader that cannot get in (another holder keeps it out) bounds the wait.
  lock.LockExclusive();
  std::thread stuck([&] { CAutoMultiLock hold(lock); });
  ASSERT_TRUE(WaitFor([&] { return lock.GetWaitingReaders() == 1; }));
  std::atomic<bool> tried{false};
  std::thread writer([&] {
    tried = true;
    lock.LockExclusiveAfterReaders(20);  // times out waiting, then queues for the lock
    lock.UnlockExclusive();
  });
  ASSERT_TRUE(WaitFor([&] { return tried.load(); }));
  lock.UnlockExclusive();
  stuck.join();
  writer.join();
  EXPECT_EQ(lock.GetLockCount(), 0);
}

TEST(MultiLockTest, DestroyingAHeldLockIsReported) {
  DebugOutLevelMask = 0xFE;
  SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
  test_support::FdCapture out(STDOUT_FILENO);
  {
    auto* lock = new CMultiLock;
    lock->LockShared();
    lock->UnlockShared();
    delete lock;  // released: nothing to say
  }
  EXPECT_EQ(out.Peek().find("still locked"), std::string::npos);
  {
    auto* lock = new CMultiLock;
    lock->LockShared();
    delete lock;
  }
  EXPECT_NE(out.Finish().find("### ERROR: MultiLock object still locked!\n"), std::string::npos);
  DebugOutLevelMask = DEBUGOUT_DEFAULT_LEVEL_MASK;
}

}  // namespace
