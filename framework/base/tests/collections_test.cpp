#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/clist.h"
#include "framework/base/multiple_event.h"
#include "framework/base/text_compare.h"

namespace Zantor {
namespace {

TEST(CompareOrdinal, FoldsAsciiLettersOnlyAndOrdersHighBytesFirst) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"beta", "Beta", Text::kEqual},   {"ALPHA", "beta", Text::kLess}, {"b", "Beta", Text::kLess},
      {"zz", "gamma", Text::kGreater},  {"\xE4x", "A", Text::kLess},     {"a", "\xE4", Text::kGreater},
      {nullptr, "", Text::kEqual},      {nullptr, "a", Text::kLess},     {"_", "a", Text::kGreater},
      {"\xC4", "\xE4", Text::kLess},  // only a-z fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text::CompareOrdinalA(c.a, c.b), c.expected) << (c.a ? c.a : "null") << " / " << c.b;
  }
  EXPECT_EQ(Text::CompareA("abcX", 3, "ABCY", 3), Text::kEqual);
  EXPECT_EQ(Text::CompareA("abc", -1, "ABCD", 3), Text::kEqual);
}

struct Item : CListItem {
  explicit Item(const char* n) : name(n) {}
  const char* ListName() const override { return name; }
  const char* name;
};

class ListFixture : public ::testing::Test {
 protected:
  void Fill(CList& list, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      items_.push_back(std::make_unique<Item>(name));
      list.Add(items_.back().get());
    }
  }
  std::vector<std::unique_ptr<Item>> items_;
};

TEST_F(ListFixture, FindSortedGivesIndexOrInsertionPlace) {
  CList list(true);
  int32_t index = -1;
  EXPECT_FALSE(list.FindSorted("x", &index));
  EXPECT_EQ(index, 0);
  Fill(list, {"gamma", "ALPHA", "Beta", "\xE4hnlich"});
  ASSERT_EQ(list.Count(), 4);
  EXPECT_STREQ(list.Get(0)->ListName(), "\xE4hnlich");
  EXPECT_STREQ(list.Get(3)->ListName(), "gamma");
  struct Case {
    const char* name;
    bool found;
    int32_t index;
  };
  const Case cases[] = {{"beta", true, 2}, {"b", false, 2}, {"zz", false, 4}, {"", false, 0}, {"GAMMA", true, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.FindSorted(c.name, &index), c.found) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

TEST_F(ListFixture, CapacityAndErrors) {
  CList list;
  Fill(list, {"a", "b", "c"});
  list.SetCapacity(3);
  EXPECT_EQ(list.Capacity(), 3);
  EXPECT_STREQ(list.Get(2)->ListName(), "c");
  try {
    list.SetCapacity(2);
    ADD_FAILURE();
  } catch (const CListException& e) {
    EXPECT_EQ(e.ErrorCode(), -3);
    EXPECT_EQ(e.Message(), "Collection underflow - cannot shrink!");
  }
  EXPECT_EQ(list.Count(), 3);
  list.SetCapacity(100);
  EXPECT_STREQ(list.Get(0)->ListName(), "a");
  list.Delete(0);
  EXPECT_STREQ(list.Get(0)->ListName(), "b");
  EXPECT_THROW(list.Get(2), CListException);

  CList sorted(true);
  Item item("x");
  try {
    sorted.Insert(0, &item);
    ADD_FAILURE();
  } catch (const CListException& e) {
    EXPECT_EQ(e.ErrorCode(), -2);
    EXPECT_EQ(e.Message(), "Collection insert error; collection is sorted!");
  }
  struct ErrorCase {
    int32_t code;
    int32_t error_code;
    const char* text;
  };
  const ErrorCase errors[] = {{-1, -1, "Collection error; index out of range!"},
                              {-2, -2, "Collection overflow - cannot grow!"},
                              {-4, -2, "Collection insert error; collection is sorted!"},
                              {7, 0, "Unknown collection error!"}};
  for (const ErrorCase& c : errors) {
    try {
      RaiseCListError(c.code);
    } catch (const CListException& e) {
      EXPECT_EQ(e.ErrorCode(), c.error_code);
      EXPECT_EQ(e.Message(), c.text);
      EXPECT_EQ(e.ClassValue(), 0);
    }
  }
}

TEST(MultipleEvent, AddRefusesDuplicatesAndThe65th) {
  std::vector<std::unique_ptr<compat::Event>> events;
  MultipleEvent wait;
  for (int i = 0; i < 65; ++i) events.push_back(std::make_unique<compat::Event>());
  for (int i = 0; i < 64; ++i) EXPECT_EQ(wait.Add(events[i].get()), i);
  EXPECT_EQ(wait.Add(events[3].get()), -2);
  EXPECT_EQ(wait.Add(events[64].get()), -3);
  EXPECT_EQ(wait.Remove(events[3].get()), 3);
  EXPECT_EQ(wait.Remove(events[3].get()), -1);
  EXPECT_EQ(wait.Add(events[64].get()), 63);
  events[64]->Set();
  EXPECT_EQ(wait.Wait(0), 63);
}

TEST(MultipleEvent, WaitGivesTheSignalledIndex) {
  compat::Event first(compat::EventReset::kAuto), second(compat::EventReset::kAuto);
  MultipleEvent wait;
  try {
    wait.Wait(0);
    ADD_FAILURE();
  } catch (const MultipleEvent::MultipleEventsException& e) {
    EXPECT_EQ(e.Message(), "event count == 0");
  }
  wait.Add(&first);
  wait.Add(&second);
  EXPECT_EQ(wait.Wait(0), -1);
  second.Set();
  EXPECT_EQ(wait.Wait(0), 1);
  EXPECT_EQ(wait.Wait(0), -1);  // an auto-reset event is consumed
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    first.Set();
  });
  EXPECT_EQ(wait.Wait(compat::kInfinite), 0);
  setter.join();
}

}  // namespace
}  // namespace Zantor

namespace Zantor {
namespace {

TEST(CListGrowthTest, AutomaticGrowthAndShrink) {
  CList list(false, kCListAutomaticGrowth);
  Item item("x");
  std::vector<int32_t> capacities;
  for (int i = 0; i < 6200; ++i) {
    list.Add(&item);
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  const std::vector<int32_t> grown = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 6144, 8192};
  EXPECT_EQ(capacities, grown);
  // Shrinking: one step per removal when the rest still has room for half a step.
  while (list.Count() > 3) list.Delete(0);
  EXPECT_LE(list.Capacity(), 8);
  EXPECT_GE(list.Capacity(), list.Count());
  list.Delete(0);
  list.Delete(0);
  EXPECT_EQ(list.Capacity(), 2);
  list.Delete(0);
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(CListGrowthTest, ShrinkSteps) {
  CList list(false, kCListAutomaticGrowth);
  Item item("x");
  for (int i = 0; i < 8; ++i) list.Add(&item);
  ASSERT_EQ(list.Capacity(), 8);
  // Capacity 8, step 4: shrinks when 4 >= count + 2.
  list.Delete(0);
  list.Delete(0);
  list.Delete(0);
  EXPECT_EQ(list.Capacity(), 8);  // count 5
  list.Delete(0);
  list.Delete(0);
  EXPECT_EQ(list.Capacity(), 8);  // count 3
  list.Delete(0);
  EXPECT_EQ(list.Capacity(), 4);  // count 2
}

TEST(CListGrowthTest, FixedAndNoGrowth) {
  Item item("x");
  CList stepped(false, 3);
  for (int i = 0; i < 4; ++i) stepped.Add(&item);
  EXPECT_EQ(stepped.Capacity(), 6);
  stepped.Delete(0);
  EXPECT_EQ(stepped.Capacity(), 6);
  CList fixed(false, 0);
  try {
    fixed.Add(&item);
    ADD_FAILURE();
  } catch (const CListException& e) {
    EXPECT_EQ(e.Message(), "Collection overflow - cannot grow!");
  }
  EXPECT_EQ(fixed.Count(), 0);
}

TEST(MultipleEvent, WaitablesOfSocketsAndEvents) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  compat::Event stop(compat::EventReset::kManual);
  MultipleWaitable wait;
  EXPECT_EQ(wait.Add(compat::Waitable::Readable(pipe_ends[0])), 0);
  EXPECT_EQ(wait.Add(stop), 1);
  // The same descriptor with the same events, and the same event, are in the list already.
  EXPECT_EQ(wait.Add(compat::Waitable::Readable(pipe_ends[0])), -2);
  EXPECT_EQ(wait.Add(stop), -2);
  EXPECT_EQ(wait.Add(compat::Waitable::Writable(pipe_ends[0])), 2);
  EXPECT_EQ(wait.Remove(compat::Waitable::Writable(pipe_ends[0])), 2);
  EXPECT_EQ(wait.Wait(0), -1);
  ASSERT_EQ(write(pipe_ends[1], "x", 1), 1);
  EXPECT_EQ(wait.Wait(compat::kInfinite), 0);
  stop.Set();
  EXPECT_EQ(wait.Wait(0), 0);  // the lowest ready entry
  EXPECT_EQ(wait.Items().size(), 2u);
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
}  // namespace Zantor
