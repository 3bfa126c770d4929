#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/auto_destroy.h"
#include "framework/base/critical_section.h"
#include "framework/base/deliverable.h"
#include "framework/base/library_state.h"
#include "framework/base/privilege.h"
#include "framework/base/reference.h"
#include "framework/base/timer.h"

namespace Zantor {
namespace {

bool OtherThreadCanEnter(CriticalSection& section) {
  bool entered = false;
  std::thread other([&] {
    entered = section.TryEnter();
    if (entered) section.Leave();
  });
  other.join();
  return entered;
}

TEST(CriticalSection, RecursiveForTheOwner) {
  CriticalSection section(1000);
  section.Enter();
  section.Enter();
  EXPECT_FALSE(OtherThreadCanEnter(section));
  section.Leave();
  EXPECT_FALSE(OtherThreadCanEnter(section));
  section.Leave();
  EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(CriticalSection, TimedEnterWaitsForTheOwnerOrGivesUp) {
  CriticalSection section;
  section.Enter();
  bool entered = true;
  std::thread refused([&] { entered = section.TryEnterFor(20); });
  refused.join();
  EXPECT_FALSE(entered);
  EXPECT_TRUE(section.TryEnterFor(0)) << "the owner enters again";
  section.Leave();
  // Released while the other thread waits: it enters.
  std::atomic<bool> waiting{false};
  std::thread waiter([&] {
    waiting = true;
    entered = section.TryEnterFor(60000);
    if (entered) {
      ScopedLock adopted(section, std::adopt_lock);
    }
  });
  while (!waiting.load()) std::this_thread::yield();
  section.Leave();
  waiter.join();
  EXPECT_TRUE(entered);
  EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(CriticalSection, ScopedLockLeavesOnceAndMayLockAgain) {
  CriticalSection section;
  {
    ScopedLock lock(section);
    EXPECT_TRUE(section.IsHeldByCurrentThread());
    lock.Unlock();
    lock.Unlock();
    EXPECT_TRUE(OtherThreadCanEnter(section));
    lock.Lock();
    EXPECT_FALSE(OtherThreadCanEnter(section));
  }
  EXPECT_TRUE(OtherThreadCanEnter(section));
  try {
    ScopedLock lock(section);
    throw std::runtime_error("leave");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(CriticalSection, SharedStaticSectionSerialises) {
  static SafeStaticCriticalSection lock;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        auto guard = lock.Lock();
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
}

// Plain enters, timed enters and nested enters of several threads on one
// section: never two owners at once, and every increment kept.
TEST(CriticalSection, ContendedEntersExcludeEachOther) {
  CriticalSection section;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int64_t counter = 0;
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        const int way = (i + t) % 3;
        if (way == 0) {
          section.Enter();
        } else if (way == 1) {
          while (!section.TryEnterFor(60000)) {
          }
        } else {
          while (!section.TryEnter()) std::this_thread::yield();
        }
        if (inside.fetch_add(1) != 0) overlapped = true;
        {
          ScopedLock nested(section);
          ++counter;
        }
        if (!section.IsHeldByCurrentThread()) overlapped = true;
        inside.fetch_sub(1);
        section.Leave();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(counter, int64_t{kThreads} * kRounds);
  EXPECT_TRUE(OtherThreadCanEnter(section));
}

// A waiter that gives up leaves the section free to the next one when the
// owner leaves.
TEST(CriticalSection, AWaiterThatGivesUpLeavesTheSectionUsable) {
  CriticalSection section;
  section.Enter();
  bool gave_up = false;
  std::thread impatient([&] { gave_up = !section.TryEnterFor(5); });
  impatient.join();
  EXPECT_TRUE(gave_up);
  std::atomic<bool> entered{false};
  std::thread patient([&] {
    section.Enter();
    entered = true;
    section.Leave();
  });
  section.Leave();
  patient.join();
  EXPECT_TRUE(entered.load());
  EXPECT_TRUE(OtherThreadCanEnter(section));
}

struct Counted : ReferenceBaseClass<> {
  explicit Counted(std::atomic<int>* destroyed = nullptr, bool throw_on_delete = false)
      : destroyed_(destroyed), throw_on_delete_(throw_on_delete) {}
  ~Counted() override {
    if (destroyed_) ++*destroyed_;
  }
  void OnFinalRelease() override {
    if (throw_on_delete_) throw std::runtime_error("final release failed");
  }
  std::atomic<int>* destroyed_;
  bool throw_on_delete_;
};

TEST(ReferencePointer, CountsCopiesAssignmentsAndMoves) {
  std::atomic<int> destroyed{0};
  auto* raw = new Counted(&destroyed);
  EXPECT_EQ(raw->ReferenceCount(), 0);
  EXPECT_EQ(raw->AsText(), "<refptr/>");
  {
    ReferencePointer<Counted> a(raw);
    EXPECT_EQ(raw->ReferenceCount(), 1);
    ReferencePointer<Counted> b(a);
    EXPECT_EQ(raw->ReferenceCount(), 2);
    b = raw;
    EXPECT_EQ(raw->ReferenceCount(), 2);
    ReferencePointer<Counted> c;
    c.MoveAssign(b);
    EXPECT_FALSE(b);
    EXPECT_EQ(raw->ReferenceCount(), 2);
    c.Release();
    c.Release();
    EXPECT_EQ(raw->ReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);

  // An exception out of the final release does not leave the pointer (the
  // object stays: the test deletes it).
  auto* stays = new Counted(nullptr, true);
  ReferencePointer<Counted> failing(stays);
  EXPECT_NO_THROW(failing.Release());
  EXPECT_FALSE(failing);
  delete stays;
}

// Each holder writes its own slot before it lets go; the final release must
// see every slot written and find the count at 0, once per object.
struct Slotted : ReferenceBaseClass<> {
  static constexpr int kHolders = 4;
  void OnFinalRelease() override {
    for (const int slot : slots) seen += slot;
    count_at_release = ReferenceCount();
  }
  int slots[kHolders] = {};
  int seen = 0;
  int32_t count_at_release = -1;
};

struct SlottedResult {
  int seen = 0;
  int32_t count_at_release = -1;
  int releases = 0;
};

struct RecordingSlotted : Slotted {
  explicit RecordingSlotted(SlottedResult* result) : result_(result) {}
  ~RecordingSlotted() override {
    result_->seen = seen;
    result_->count_at_release = count_at_release;
    ++result_->releases;
  }
  SlottedResult* result_;
};

TEST(ReferencePointer, TheLastHolderOfManyThreadsReleasesOnceAfterTheOthersWrites) {
  for (int round = 0; round < 300; ++round) {
    SlottedResult result;
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};  // outlives the block: the threads read it until they end
    {
      ReferencePointer<RecordingSlotted> object(new RecordingSlotted(&result));
      for (int t = 0; t < Slotted::kHolders; ++t) {
        threads.emplace_back([held = object, t, &go]() mutable {
          while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
          for (int i = 0; i < 50; ++i) {
            ReferencePointer<RecordingSlotted> copy(held);
            copy.Release();
          }
          held->slots[t] = t + 1;
          held.Release();
        });
      }
      go.store(true, std::memory_order_release);
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(result.releases, 1) << "round " << round;
    EXPECT_EQ(result.seen, 1 + 2 + 3 + 4) << "round " << round;
    EXPECT_EQ(result.count_at_release, 0) << "round " << round;
  }
}

// A final release that takes the object back (as pools of objects do) and
// lets go again is followed by a second final release.
struct Revived : ReferenceBaseClass<> {
  explicit Revived(int* final_releases) : final_releases_(final_releases) {}
  void FinalRelease() override {
    if (++*final_releases_ > 1) {
      delete this;
      return;
    }
    EXPECT_EQ(ReferenceCount(), 0);
    ReferencePointer<Revived> again(this);
    EXPECT_EQ(ReferenceCount(), 1);
  }
  int* final_releases_;
};

TEST(ReferencePointer, AnObjectTakenBackInItsFinalReleaseIsReleasedAgain) {
  int final_releases = 0;
  {
    ReferencePointer<Revived> holder(new Revived(&final_releases));
    ReferencePointer<Revived> second(holder);
  }
  EXPECT_EQ(final_releases, 2);
}

struct Global : IGlobalObjectInterface, ReferenceBaseClass<> {
  Global() { ++created; }
  ~Global() override { ++destroyed; }
  static inline std::atomic<int> created{0};
  static inline std::atomic<int> destroyed{0};
};

TEST(AutoDestroyRefCountedObject, CreatesOnceAndReleasesAtUnload) {
  Global::created = Global::destroyed = 0;
  {
    AutoDestroyRefCountedObject<Global> holder;
    auto first = holder.Instance();
    auto second = holder.Instance();
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(Global::created, 1);
    IGlobalObjectInterface* as_interface = first.Get();
    EXPECT_EQ(as_interface->ReferenceCount(), 3);  // holder and two callers share one count
    holder.Destroy();
    EXPECT_FALSE(holder.Exists());
    EXPECT_EQ(Global::destroyed, 0);
  }
  EXPECT_EQ(Global::destroyed, 1);
  {
    AutoDestroyRefCountedObject<Global> holder;
    holder.Instance();
  }
  EXPECT_EQ(Global::destroyed, 2);
}

TEST(AutoDestroyRefCountedObject, LeavesAnObjectStillHeldAlive) {
  Global::created = Global::destroyed = 0;
  ReferencePointer<Global> kept;
  const auto start = std::chrono::steady_clock::now();
  {
    AutoDestroyRefCountedObject<Global> holder;
    kept = holder.Instance();
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(Global::destroyed, 0);
  EXPECT_GE(kept->ReferenceCount(), 1);
  // The reference the unload left for the process's end.
  kept->ReleaseReference();
}

TEST(Timer, CountsFromLoadIn100ns) {
  const int64_t first = TZantorTimer::GetCurrentTimer();
  EXPECT_GE(first, 0);
  EXPECT_TRUE(TZantorTimer::Elapsed(first, 0));
  EXPECT_FALSE(TZantorTimer::Elapsed(first, int64_t{10000000} * 3600));
  TZantorTimer timer;
  while (!TZantorTimer::Elapsed(timer.Start(), 20000)) std::this_thread::yield();
  EXPECT_GE(timer.ElapsedTime(), 20000);
  struct Case {
    int64_t ticks, ms;
  };
  for (const Case& c : {Case{0, 0}, Case{4999, 0}, Case{5000, 1}, Case{-4999, 0}, Case{-5000, -1},
                        Case{15000, 2}, Case{-15000, -2}}) {
    EXPECT_EQ(RoundTicksToMilliseconds(c.ticks), c.ms) << c.ticks;
  }
}

TEST(Deliverables, TableNamesEachFormAndDefaultsToPlxDbi) {
  EXPECT_STREQ(CurrentDeliverable().name, "PlxDBI");
  for (const char* older : {"TaviCondition", "MrvActionsDlgs", "TaviOPC", "TRAVO", "TaviSerial", "TaviPlavik"}) {
    ASSERT_NE(FindDeliverable(older), nullptr) << older;
    EXPECT_EQ(FindDeliverable(older)->date_text, DateTextForm::kOlder) << older;
  }
  for (const char* current : {"PlxDBI", "PlxActions", "PlxActionsDlgs", "HalcyraActionGateTravo"}) {
    EXPECT_EQ(FindDeliverable(current)->date_text, DateTextForm::kCurrent) << current;
  }
  EXPECT_EQ(FindDeliverable("Nothing"), nullptr);
  EXPECT_FALSE(SelectDeliverable("Nothing"));
  EXPECT_FALSE(IsLibraryUnloading());
}

TEST(Privilege, KnownNamesOnly) {
  EXPECT_TRUE(SetProcessPrivilege("SeManageVolumePrivilege", true));
  EXPECT_TRUE(SetProcessPrivilege(u"SeManageVolumePrivilege", true));
  EXPECT_FALSE(SetProcessPrivilege("SeDebugPrivilege", true));
  EXPECT_FALSE(SetProcessPrivilege("SeManageVolumePrivilege", true, 1));
  EXPECT_FALSE(SetProcessPrivilege(static_cast<const char*>(nullptr), true));
  // Dropping a capability from the effective set always works; taking it back needs it permitted.
  std::thread([] {
    EXPECT_TRUE(SetProcessPrivilege("SeBackupPrivilege", false));
  }).join();
}

}  // namespace
}  // namespace Zantor
