// CList and CDynamicList: growth, search, ownership and their errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "setupmodel/dynamic_list.h"
#include "setupmodel/list.h"

namespace {

// An item that counts its destructions and is sorted by its number.
struct Probe : CListObject {
  Probe(int k, int* deaths = nullptr) : key(k), deaths(deaths) {}
  ~Probe() override {
    if (deaths != nullptr) ++*deaths;
  }
  intptr_t key;
  int* deaths;
};

class ProbeList : public CList {
 public:
  ProbeList(int32_t ownership, bool sorted, bool duplicates) : CList(ownership, sorted, duplicates) {}
  Key KeyOf(const CListObject* item) const override {
    return reinterpret_cast<Key>(static_cast<const Probe*>(item)->key);
  }
  static Key KeyFor(intptr_t k) { return reinterpret_cast<Key>(k); }
  int Compare(Key a, Key b) const override {
    const auto x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  intptr_t KeyAt(int32_t i) const { return static_cast<Probe*>(GetAt(i))->key; }
};

std::string ErrorText(auto&& action) {
  try {
    action();
  } catch (const CListException& e) {
    EXPECT_EQ(e.Category(), 200);
    return e.Message();
  }
  return "";
}

TEST(CListGrowth, DefaultStepDoublesFromEightAndAddsTwoThousandFromThere) {
  ProbeList list(CList::kNotOwned, false, true);
  Probe item(0);
  // (items inserted, capacity afterwards)
  const std::vector<std::pair<int, int>> steps = {{1, 8},       {8, 8},       {9, 16},      {17, 32},
                                                  {1024, 1024}, {1025, 2048}, {2048, 2048}, {2049, 4096},
                                                  {4097, 6144}};
  int inserted = 0;
  for (const auto& [count, capacity] : steps) {
    while (inserted < count) {
      list.Add(&item);
      ++inserted;
    }
    EXPECT_EQ(list.Capacity(), capacity) << "after " << count;
  }
  EXPECT_EQ(GrownListCapacity(7, -1), 8);
  EXPECT_EQ(GrownListCapacity(100, 5), 105);
}

TEST(CListGrowth, StepZeroCannotGrow) {
  ProbeList list(CList::kNotOwned, false, true);
  list.SetDelta(0);
  Probe item(0);
  EXPECT_EQ(ErrorText([&] { list.Add(&item); }), "Collection overflow - cannot grow!");
  EXPECT_EQ(list.Count(), 0);
}

TEST(CListErrors, IndexAndCapacityMisuseRaiseTheirTexts) {
  ProbeList list(CList::kNotOwned, false, true);
  Probe a(1), b(2), c(3);
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  const char* kIndex = "Collection error; index out of range!";
  EXPECT_EQ(ErrorText([&] { list.GetAt(-1); }), kIndex);
  EXPECT_EQ(ErrorText([&] { list.GetAt(3); }), kIndex);
  EXPECT_EQ(ErrorText([&] { list.RemoveAt(3); }), kIndex);
  EXPECT_EQ(ErrorText([&] { list.Delete(-1); }), kIndex);
  EXPECT_EQ(ErrorText([&] { list.InsertAt(4, &a); }), kIndex);
  EXPECT_EQ(ErrorText([&] { list.SetCapacity(2); }), "Collection underflow - cannot shrink!");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Capacity(), 8);
  list.SetCapacity(3);
  EXPECT_EQ(list.Capacity(), 3);
  EXPECT_STREQ(CListException::TextOf(0), "Unknown collection error!");
  EXPECT_STREQ(CListException::TextOf(17), "Unknown collection error!");
}

TEST(CListSorted, RefusesDuplicatesAndReturnsTheHolder) {
  ProbeList list(CList::kNotOwned, true, false);
  Probe p5(5), p1(1), p3(3), again(3);
  EXPECT_EQ(list.Add(&p5), 0);
  EXPECT_EQ(list.Add(&p1), 0);
  EXPECT_EQ(list.Add(&p3), 1);
  EXPECT_EQ(list.Add(&again), 1);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetAt(1), &p3);
  int32_t index = -1;
  EXPECT_FALSE(list.Find(ProbeList::KeyFor(4), index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(ProbeList::KeyFor(9), index));
  EXPECT_EQ(index, 3);
}

TEST(CListSorted, WithDuplicatesFindsTheFirstAndAddsInFront) {
  ProbeList list(CList::kNotOwned, true, true);
  Probe a(2), b(2), c(2), low(1), high(3), newest(2);
  for (Probe* p : {&high, &a, &low, &b, &c}) list.Add(p);
  int32_t index = -1;
  EXPECT_TRUE(list.Find(ProbeList::KeyFor(2), index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.Add(&newest), 1);
  EXPECT_EQ(list.GetAt(1), &newest);
  EXPECT_EQ(list.KeyAt(0), 1);
  EXPECT_EQ(list.KeyAt(5), 3);
}

TEST(CListUnsorted, FindIsLinearAndMissingGivesTheCount) {
  ProbeList list(CList::kNotOwned, false, false);
  Probe a(7), b(3), c(7);
  EXPECT_EQ(list.Add(&a), 0);
  EXPECT_EQ(list.Add(&b), 1);
  EXPECT_EQ(list.Add(&c), 2);  // no duplicate check without sorting
  int32_t index = -1;
  EXPECT_TRUE(list.Find(ProbeList::KeyFor(7), index));
  EXPECT_EQ(index, 0);
  EXPECT_FALSE(list.Find(ProbeList::KeyFor(4), index));
  EXPECT_EQ(index, 3);
}

TEST(CListOwnership, DeleteClearAndDestructorReleaseByMode) {
  int deaths = 0;
  {
    ProbeList owning(CList::kDelete, true, false);
    for (int k : {4, 2, 9}) owning.Add(new Probe(k, &deaths));
    owning.Delete(0);
    EXPECT_EQ(deaths, 1);
    CListObject* taken = owning.RemoveAt(0);
    EXPECT_EQ(deaths, 1);
    delete taken;
    EXPECT_EQ(deaths, 2);
    owning.Add(new Probe(1, &deaths));
    owning.Clear();
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(owning.Count(), 0);
    EXPECT_EQ(owning.Capacity(), 8);
    owning.Add(new Probe(5, &deaths));
  }
  EXPECT_EQ(deaths, 5);

  deaths = 0;
  Probe kept(1, &deaths);
  {
    ProbeList borrowing(CList::kNotOwned, false, true);
    borrowing.Add(&kept);
    borrowing.Clear();
  }
  EXPECT_EQ(deaths, 0);

  // Mode 1 frees blocks from malloc without running destructors.
  {
    ProbeList freeing(CList::kFree, false, true);
    void* block = std::malloc(sizeof(Probe));
    freeing.Add(new (block) Probe(3, &deaths));
  }
  EXPECT_EQ(deaths, 0);
}

class IdSet : public CDynamicList<int64_t, int64_t, true> {
 public:
  int64_t KeyOf(const int64_t& item) const override { return item; }
  bool Insert(int64_t id) {
    int32_t index = 0;
    if (Find(id, index)) return false;
    InsertAt(index, id);
    return true;
  }
};

TEST(CDynamicListOrder, SignedSixtyFourBitKeys) {
  IdSet set;
  for (int64_t id : std::vector<int64_t>{4294967296LL, 0, -1, 4294967295LL, INT64_MIN, INT64_MAX, 0}) set.Insert(id);
  std::vector<int64_t> order;
  for (int32_t i = 0; i < set.Count(); ++i) order.push_back(set.GetAt(i));
  EXPECT_EQ(order, (std::vector<int64_t>{INT64_MIN, -1, 0, 4294967295LL, 4294967296LL, INT64_MAX}));
  EXPECT_EQ(ErrorText([&] { set.GetAt(6); }), "Collection error; index out of range!");
  EXPECT_EQ(ErrorText([&] { set.SetCapacity(5); }), "Collection underflow - cannot shrink!");
  EXPECT_EQ(set.Capacity(), 8);
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.Capacity(), 0);
}

TEST(CDynamicListRelease, ReleaseFunctionRunsOnClearAndDestruction) {
  static int deaths;
  deaths = 0;
  struct Owned : CDynamicList<Probe*, int64_t, true> {
    Owned() : CDynamicList([](Probe* p) { delete p; }) {}
    int64_t KeyOf(Probe* const& item) const override { return item->key; }
  };
  {
    Owned list;
    list.InsertAt(0, new Probe(1, &deaths));
    list.InsertAt(1, new Probe(2, &deaths));
    Probe* out = list.RemoveAt(0);
    delete out;
    EXPECT_EQ(deaths, 1);
  }
  EXPECT_EQ(deaths, 2);
}

}  // namespace
