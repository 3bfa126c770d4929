#include "base/debug_out.h"
#include "base/ptr_vector.h"
#include "base/reference_object.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Item {
  explicit Item(int v, int* deleted = nullptr) : value(v), deleted_count(deleted) {}
  ~Item() {
    if (deleted_count != nullptr) ++*deleted_count;
  }
  int value;
  int* deleted_count;
};

class Counted : public CReferenceObject {
 public:
  explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
  ~Counted() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

// The values in list order, walking First/Next as many steps as Count.
template <class V>
std::vector<int> Walk(V& v) {
  std::vector<int> out;
  int32_t slot = v.First();
  for (int32_t i = 0; i < v.Count(); ++i) {
    out.push_back(v.Get(slot)->value);
    slot = v.Next(slot);
  }
  return out;
}

TEST(PtrVectorTest, AddKeepsInsertionOrderAndWalkReturnsToTheHead) {
  CTPtrVector<Item, 16, 16> v;
  EXPECT_EQ(v.First(), -1);
  EXPECT_EQ(v.Find(nullptr), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v.Add(new Item(i)), i);
  EXPECT_EQ(Walk(v), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(v.Next(2), 0) << "the chain is circular";
  EXPECT_EQ(v.Get(-1), nullptr);
  EXPECT_EQ(v.Get(3), nullptr);
}

TEST(PtrVectorTest, GrowsOnlyWhenFullAndKeepsSlotNumbers) {
  CTPtrVector<Item, 32, 128> v;
  std::vector<Item*> items;
  for (int i = 0; i < 32; ++i) {
    items.push_back(new Item(i));
    ASSERT_EQ(v.Add(items.back()), i);
  }
  EXPECT_EQ(v.Capacity(), 32);
  items.push_back(new Item(32));
  EXPECT_EQ(v.Add(items.back()), 32);
  EXPECT_EQ(v.Capacity(), 128);
  for (int i = 0; i <= 32; ++i) EXPECT_EQ(v.Get(i), items[static_cast<size_t>(i)]) << i;
}

TEST(PtrVectorTest, GrowthGoesToTheNextMultipleOfTheStepAboveEnd) {
  CTPtrVector<Item, 16, 16> v;
  for (int i = 0; i < 16; ++i) v.Add(new Item(i));
  v.Add(new Item(16));
  EXPECT_EQ(v.Capacity(), 32);
  for (int i = 17; i < 32; ++i) v.Add(new Item(i));
  EXPECT_EQ(v.Capacity(), 32);
  v.Add(new Item(32));
  EXPECT_EQ(v.Capacity(), 48);
}

TEST(PtrVectorTest, FreedSlotsAreReusedThroughTheFreeChainOnlyWhenTheArrayIsUsedUp) {
  CTPtrVector<Item, 4, 4> v;
  std::vector<Item*> items;
  for (int i = 0; i < 4; ++i) {
    items.push_back(new Item(i));
    v.Add(items.back());
  }
  // Free slots 1 and 2: the free chain is 2 -> 1.
  EXPECT_TRUE(v.RemoveElement(items[1]));
  EXPECT_TRUE(v.RemoveElement(items[2]));
  delete items[1];
  delete items[2];
  EXPECT_EQ(v.Count(), 2);
  EXPECT_EQ(v.End(), 4) << "end is not lowered";

  EXPECT_EQ(v.Add(new Item(10)), 2) << "last freed slot first";
  EXPECT_EQ(v.Add(new Item(11)), 1);
  EXPECT_EQ(v.Capacity(), 4) << "no growth while freed slots remain";
  EXPECT_EQ(Walk(v), (std::vector<int>{0, 3, 10, 11})) << "list order is insertion order, not slot order";

  EXPECT_EQ(v.Add(new Item(12)), 4) << "full: grow and take the slot at end";
  EXPECT_EQ(v.Capacity(), 8);
  EXPECT_EQ(Walk(v), (std::vector<int>{0, 3, 10, 11, 12}));
}

TEST(PtrVectorTest, SlotAtEndIsTakenBeforeTheFreeChain) {
  CTPtrVector<Item, 8, 8> v;
  Item* first = new Item(0);
  v.Add(first);
  v.Add(new Item(1));
  v.Remove(0);
  delete first;
  EXPECT_EQ(v.Add(new Item(2)), 2) << "end (2) is below the capacity";
  EXPECT_EQ(Walk(v), (std::vector<int>{1, 2}));
}

TEST(PtrVectorTest, RemovingTheHeadMakesTheNextOneTheHead) {
  CTPtrVector<Item, 16, 16> v;
  for (int i = 0; i < 3; ++i) v.Add(new Item(i));
  Item* head = v.Get(v.First());
  EXPECT_EQ(v.Remove(v.First()), 1) << "returns the slot that followed";
  delete head;
  EXPECT_EQ(v.First(), 1);
  EXPECT_EQ(Walk(v), (std::vector<int>{1, 2}));
  EXPECT_EQ(v.Next(2), 1) << "the walk returns to the new head";
}

TEST(PtrVectorTest, RemovingTheLastElementEmptiesAndRestartsAtSlotZero) {
  CTPtrVector<Item, 16, 16> v;
  Item* a = new Item(1);
  Item* b = new Item(2);
  v.Add(a);
  v.Add(b);
  EXPECT_EQ(v.Remove(0), 1);
  EXPECT_EQ(v.Remove(1), -1);
  EXPECT_EQ(v.Count(), 0);
  EXPECT_EQ(v.First(), -1);
  EXPECT_EQ(v.End(), 0);
  EXPECT_EQ(v.Add(a), 0);
  EXPECT_EQ(v.Get(0), a);
  delete b;
}

TEST(PtrVectorTest, BadRemovalsChangeNothing) {
  CTPtrVector<Item, 16, 16> v;
  Item* a = new Item(1);
  v.Add(a);
  v.Add(new Item(2));
  v.Add(new Item(3));
  Item* second = v.Get(1);
  v.Remove(1);
  EXPECT_EQ(v.Get(1), nullptr);
  delete second;  // removed items are the caller's
  EXPECT_EQ(v.Remove(1), -1) << "a freed slot cannot be removed twice";
  EXPECT_EQ(v.Remove(-1), -1);
  EXPECT_EQ(v.Remove(99), -1);
  EXPECT_EQ(v.Add(nullptr), -1);
  Item stranger(9);
  EXPECT_FALSE(v.RemoveElement(&stranger));
  EXPECT_EQ(v.Count(), 2);
  EXPECT_EQ(Walk(v), (std::vector<int>{1, 3}));
}

TEST(PtrVectorTest, WalkOntoAnEmptySlotWritesOhje) {
  const int32_t mask = DebugOutLevelMask.exchange(DEBUGOUT_LEVEL_NOTICE);
  SetDebugOutputDestination(DEBUGOUT_LEVEL_NOTICE, DEBUGOUT_DEST_CONSOLE);
  CTPtrVector<Item, 16, 16> v;
  v.Add(new Item(0));
  Item* b = new Item(1);
  v.Add(b);
  v.Add(new Item(2));
  v.RemoveElement(b);
  delete b;
  test_support::FdCapture out(1);
  v.Next(0);
  EXPECT_EQ(out.Peek(), "");
  v.Next(1);
  const std::string text = out.Finish();
  DebugOutLevelMask = mask;
  EXPECT_EQ(text, "OHJE\n");
}

TEST(PtrVectorTest, ClearDeletesOwnedItemsAndCountsThem) {
  int deleted = 0;
  {
    CTPtrVector<Item, 16, 16> v;
    for (int i = 0; i < 20; ++i) v.Add(new Item(i, &deleted));
    EXPECT_EQ(v.Clear(), 20);
    EXPECT_EQ(deleted, 20);
    EXPECT_EQ(v.Count(), 0);
    v.Add(new Item(1, &deleted));
    v.Add(new Item(2, &deleted));
  }
  EXPECT_EQ(deleted, 22) << "the destructor deletes what is left";
}

TEST(PtrVectorTest, RemoveAllLeavesItemsAlone) {
  int deleted = 0;
  Item a(1, &deleted);
  Item b(2, &deleted);
  {
    CTPtrVector<Item, 4, 4> v;
    v.Add(&a);
    v.Add(&b);
    v.RemoveAll();
    EXPECT_EQ(v.Count(), 0);
    EXPECT_EQ(v.First(), -1);
  }
  EXPECT_EQ(deleted, 0);
}

TEST(PtrVectorTest, Int64VectorOwnsItsValues) {
  CTPtrVector<int64_t, 16, 16> v;
  for (int64_t i = 0; i < 40; ++i) v.Add(new int64_t(i * 1000000000000LL));
  EXPECT_EQ(*v.Get(39), 39000000000000LL);
  EXPECT_EQ(v.Clear(), 40);
}

TEST(PtrVectorTest, RefVectorTakesOverTheReferenceAndReleasesOnce) {
  int destroyed = 0;
  Counted* kept = new Counted(&destroyed);
  {
    CTRefPtrVector<Counted, 16, 16> v;
    v.Add(new Counted(&destroyed));
    kept->AddRef();
    v.Add(kept);
    EXPECT_EQ(v.Clear(), 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->RefCount(), 1);
    v.Add(new Counted(&destroyed));
  }
  EXPECT_EQ(destroyed, 2) << "the destructor releases what is left";
  kept->Release();
  EXPECT_EQ(destroyed, 3);
}

TEST(PtrVectorTest, UnsortedCompareThrows) {
  CTPtrVector<Item, 16, 16> v;
  Item a(1);
  try {
    v.Compare(&a, &a);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Das ist kein feiner englischer Art");
  }
}

TEST(PtrVectorTest, LockIsReentrantAndCountsDepth) {
  CTPtrVector<Item, 16, 16> v;
  {
    CAutoLock<CTPtrVector<Item, 16, 16>> outer(v);
    CAutoLock<CTPtrVector<Item, 16, 16>> inner(v);
    EXPECT_EQ(v.LockDepth(), 2);
  }
  EXPECT_EQ(v.LockDepth(), 0);
  // Another thread gets the lock only after it is left.
  v.Lock();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    CAutoLock<CTPtrVector<Item, 16, 16>> lock(v);
    entered = true;
  });
  EXPECT_FALSE(test_support::WaitUntil([&] { return entered.load(); }, 50));
  v.Unlock();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(PtrVectorTest, ForEachVisitsInListOrderAndAllowsRemovingTheCurrentElement) {
  int deleted = 0;
  CTPtrVector<Item, 4, 4> v;
  for (int i = 0; i < 6; ++i) v.Add(new Item(i, &deleted));
  std::vector<int> seen;
  v.ForEach([&](Item* item) {
    seen.push_back(item->value);
    if (item->value % 2 == 0) {
      v.RemoveElement(item);
      delete item;
    }
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Walk(v), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(deleted, 3);
}

TEST(PtrVectorTest, RandomChurnKeepsChainsConsistent) {
  CTPtrVector<Item, 4, 4> v;
  std::vector<Item*> model;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int step = 0; step < 5000; ++step) {
    if (model.empty() || next() % 3 != 0) {
      Item* item = new Item(step);
      ASSERT_GE(v.Add(item), 0);
      model.push_back(item);
    } else {
      const size_t index = next() % model.size();
      ASSERT_TRUE(v.RemoveElement(model[index]));
      delete model[index];
      model.erase(model.begin() + static_cast<long>(index));
    }
    ASSERT_EQ(v.Count(), static_cast<int32_t>(model.size()));
    ASSERT_LE(v.Count(), v.Capacity());
  }
  std::vector<int> expected;
  for (Item* item : model) expected.push_back(item->value);
  EXPECT_EQ(Walk(v), expected);
}

}  // namespace
