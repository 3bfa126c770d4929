#include "base/debug_out.h"
#include "base/reference_object.h"
#include "base/sorted_ptr_vector.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Entry {
  Entry(int k, std::string t) : key(k), tag(std::move(t)) {}
  int key;
  std::string tag;
};

class EntryList : public CTSortedPtrVector<Entry, 16, 16> {
 public:
  bool Less(const Entry* left, const Entry* right) const override {
    if (left->key < 0 || right->key < 0) throw std::runtime_error("bad key");
    return left->key < right->key;
  }
};

std::vector<std::string> Tags(const EntryList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Get(i)->tag);
  return out;
}

TEST(SortedPtrVectorTest, EqualItemsKeepTheirInsertionOrder) {
  EntryList list;
  const std::pair<int, const char*> adds[] = {{5, "5a"}, {1, "1a"}, {5, "5b"}, {3, "3a"}, {1, "1b"},
                                              {9, "9a"}, {5, "5c"}, {0, "0a"}, {9, "9b"}};
  for (const auto& [key, tag] : adds) list.Add(new Entry(key, tag));
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"0a", "1a", "1b", "3a", "5a", "5b", "5c", "9a", "9b"}));
}

TEST(SortedPtrVectorTest, AddReturnsTheIndexBehindAllEqualItems) {
  EntryList list;
  EXPECT_EQ(list.Add(new Entry(2, "a")), 0);
  EXPECT_EQ(list.Add(new Entry(2, "b")), 1);
  EXPECT_EQ(list.Add(new Entry(1, "c")), 0);
  EXPECT_EQ(list.Add(new Entry(2, "d")), 3);
  EXPECT_EQ(list.Add(new Entry(3, "e")), 4);
}

TEST(SortedPtrVectorTest, GrowsBySixteenAtFirstThenDoubles) {
  EntryList list;
  for (int i = 0; i < 16; ++i) list.Add(new Entry(100 - i, "x"));
  EXPECT_EQ(list.Capacity(), 16);
  list.Add(new Entry(50, "y"));
  EXPECT_EQ(list.Capacity(), 32);
  for (int i = 0; i < 16; ++i) list.Add(new Entry(i, "z"));
  EXPECT_EQ(list.Capacity(), 64);
  for (int32_t i = 1; i < list.Count(); ++i) EXPECT_LE(list.Get(i - 1)->key, list.Get(i)->key);
}

TEST(SortedPtrVectorTest, AddAllEndsAsAddingOneByOne) {
  const std::pair<int, const char*> held[] = {{5, "5a"}, {1, "1a"}, {9, "9a"}};
  const std::pair<int, const char*> batch[] = {{5, "5b"}, {0, "0a"}, {9, "9b"}, {1, "1b"}, {5, "5c"},
                                               {7, "7a"}, {0, "0b"}, {12, "12a"}};
  EntryList one_by_one;
  EntryList merged;
  std::vector<Entry*> entries;
  for (const auto& [key, tag] : held) {
    one_by_one.Add(new Entry(key, tag));
    merged.Add(new Entry(key, tag));
  }
  for (const auto& [key, tag] : batch) {
    one_by_one.Add(new Entry(key, tag));
    entries.push_back(new Entry(key, tag));
  }
  ASSERT_TRUE(merged.AddAll(entries.data(), int32_t(entries.size())));
  EXPECT_EQ(Tags(merged), Tags(one_by_one));
  EXPECT_EQ(Tags(merged), (std::vector<std::string>{"0a", "0b", "1a", "1b", "5a", "5b", "5c", "7a", "9a", "9b",
                                                     "12a"}));
}

TEST(SortedPtrVectorTest, AddAllThatRaisesInsertsNothing) {
  SetDebugOutputDestination(DEBUGOUT_LEVEL_ERROR, DEBUGOUT_DEST_CONSOLE);
  EntryList list;
  list.Add(new Entry(3, "a"));
  Entry good(1, "good");
  Entry bad(-1, "bad");
  Entry* batch[] = {&good, &bad};
  test_support::FdCapture out(1);
  EXPECT_FALSE(list.AddAll(batch, 2));
  EXPECT_NE(out.Finish().find("Eine Exception in CTSortedPtrVectorBase"), std::string::npos);
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"a"}));
}

TEST(SortedPtrVectorTest, RemoveByPointerMovesTheTailDown) {
  EntryList list;
  Entry* middle = new Entry(2, "b");
  list.Add(new Entry(1, "a"));
  list.Add(middle);
  list.Add(new Entry(3, "c"));
  EXPECT_TRUE(list.Remove(middle));
  EXPECT_FALSE(list.Remove(middle));
  delete middle;
  EXPECT_EQ(Tags(list), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(list.Find(list.Get(1)), 1);
  EXPECT_FALSE(list.RemoveAt(5));
}

TEST(SortedPtrVectorTest, ExceptionWhileInsertingIsLoggedAndNothingIsInserted) {
  SetDebugOutputDestination(DEBUGOUT_LEVEL_ERROR, DEBUGOUT_DEST_CONSOLE);
  EntryList list;
  list.Add(new Entry(1, "a"));
  Entry bad(-1, "bad");
  test_support::FdCapture out(1);
  EXPECT_EQ(list.Add(&bad), -1);
  const std::string text = out.Finish();
  EXPECT_NE(text.find("### ERROR: Eine Exception in CTSortedPtrVectorBase\n"), std::string::npos) << text;
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find(&bad), -1);
}

class KeyedCounted : public CReferenceObject {
 public:
  KeyedCounted(int k, int* destroyed) : key(k), m_destroyed(destroyed) {}
  ~KeyedCounted() override { ++*m_destroyed; }
  int key;

 private:
  int* m_destroyed;
};

class CountedList : public CTSortedRefPtrVector<KeyedCounted, 16, 16> {
 public:
  bool Less(const KeyedCounted* left, const KeyedCounted* right) const override { return left->key < right->key; }
};

TEST(SortedPtrVectorTest, RefFormReleasesEveryElementWhenEmptiedOrDestroyed) {
  int destroyed = 0;
  KeyedCounted* shared = new KeyedCounted(7, &destroyed);
  {
    CountedList list;
    shared->AddRef();
    list.Add(shared);
    list.Add(new KeyedCounted(3, &destroyed));
    EXPECT_EQ(list.Clear(), 2);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(shared->RefCount(), 1);
    list.Add(new KeyedCounted(4, &destroyed));
  }
  EXPECT_EQ(destroyed, 2);
  shared->Release();
  EXPECT_EQ(destroyed, 3);
}

}  // namespace
