/*
 * Checks that the critical section can be entered repeatedly by its owner and keeps other threads
 * out until each enter has its leave. The guard class is tested for leaving exactly once, and both
 * together for protecting a plain counter. Ownership is probed from a second thread, since the
 * owner's own attempt would succeed.
 */
#include "base/critical_section.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

bool TakenByAnotherThread(CXCriticalSection& section) {
  bool taken = false;
  // The join makes it valid to read taken afterwards, and a successful attempt is undone at once
  // so that the probe leaves the section as it was.
  std::thread other([&] {
    taken = section.TryEnter();
    if (taken) section.Leave();
  });
  other.join();
  return taken;
}

TEST(CriticalSectionTest, OwnerMayEnterAgainAndEachEnterNeedsItsLeave) {
  CXCriticalSection section;
  section.Enter();
  section.Enter();
  // A successful TryEnter counts as an enter, so three leaves are needed below.
  EXPECT_TRUE(section.TryEnter());
  EXPECT_FALSE(TakenByAnotherThread(section));
  section.Leave();
  section.Leave();
  EXPECT_FALSE(TakenByAnotherThread(section));
  section.Leave();
  EXPECT_TRUE(TakenByAnotherThread(section));
}

TEST(CriticalSectionTest, AutoLockLeavesOnceWhetherLeftEarlyOrAtScopeEnd) {
  CXCriticalSection section;
  {
    CAutoCriticalSection lock(section);
    EXPECT_TRUE(lock.IsEntered());
    {
      CAutoCriticalSection nested(section);  // re-entrant through the guard too
      EXPECT_FALSE(TakenByAnotherThread(section));
    }
    EXPECT_FALSE(TakenByAnotherThread(section));
    lock.Leave();
    EXPECT_TRUE(TakenByAnotherThread(section));
    lock.Enter();
    lock.Enter();  // entering an entered guard does not count twice
    EXPECT_FALSE(TakenByAnotherThread(section));
  }
  EXPECT_TRUE(TakenByAnotherThread(section));
  {
    // A guard built with false has entered nothing, so its destructor must not leave either.
    CAutoCriticalSection idle(section, false);
    EXPECT_FALSE(idle.IsEntered());
    EXPECT_TRUE(TakenByAnotherThread(section));
  }
  EXPECT_TRUE(TakenByAnotherThread(section));
}

TEST(CriticalSectionTest, SerialisesThreads) {
  CXCriticalSection section;
  long counter = 0;  // deliberately not atomic
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        // Without the exclusion, increments from different threads could be lost and the sum would
        // fall short of 160000.
        CAutoCriticalSection lock(section);
        CAutoCriticalSection again(section);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 8 * 20000);
}

}  // namespace
