// The id mapping table: proposals of free local numbers in both directions,
// with whole and partial blocks, the range checks of Map and the freeing of
// repeated numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "setup/shared/mapped_ids.h"

namespace {

constexpr int32_t kMax = 2147483647;

struct TProposalCase {
  const char* Name;
  int32_t Lowest, Highest, Step;
  bool Descending;
  std::vector<int32_t> Taken;
  std::optional<int32_t> Expected;  // none: no proposal
};

std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> numbers;
  for (int32_t n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

TEST(MappedIds, NextFreeLocalProposesAFreeNumberOrFails) {
  const TProposalCase cases[] = {
      {"ascending, a gap", 1, kMax, 1, false, {1, 2, 4}, 3},
      {"ascending, empty", 1, kMax, 1, false, {}, 1},
      {"ascending, taken in any order and twice", 1, kMax, 1, false, {2, 1, 2, 1, 5}, 3},
      {"ascending, full", 1, 3, 1, false, {3, 1, 2}, std::nullopt},
      {"descending, empty", 4, 999, 4, true, {}, 999},
      {"descending, one whole block", 4, 999, 4, true, Range(996, 999), 995},
      {"descending, two whole blocks taken twice", 4, 999, 4, true, {992, 993, 994, 995, 996, 997, 998, 999, 999, 996}, 991},
      // A partly used block: its top is taken, so the highest free number.
      {"descending, only the highest", 4, 999, 4, true, {999}, 998},
      {"descending, ten keys", 4, 999, 4, true, Range(990, 999), 989},
      {"descending, highest free", 4, 999, 4, true, {995}, 999},
      {"descending, full", 4, 999, 4, true, Range(4, 999), std::nullopt},
      {"descending, only the lowest free", 4, 999, 4, true, Range(5, 999), 4},
      {"descending, near the type's end", 1, kMax - 1, 1, true, {kMax - 1}, kMax - 2},
  };
  for (const TProposalCase& c : cases) {
    CQX_MappedIDs table(c.Lowest, c.Highest, c.Step, c.Descending);
    int32_t global = 1;
    for (int32_t local : c.Taken) ASSERT_TRUE(table.Map(local, global++)) << c.Name;
    int32_t proposal = -1;
    const bool found = table.NextFreeLocal(proposal);
    EXPECT_EQ(found, c.Expected.has_value()) << c.Name;
    if (found && c.Expected) {
      EXPECT_EQ(proposal, *c.Expected) << c.Name;
      EXPECT_FALSE(table.IsLocalUsed(proposal)) << c.Name;
    }
  }
}

TEST(MappedIds, DescendingBlocksTakenWholeFollowEachOther) {
  CQX_MappedIDs table(4, 999, 4, true);
  // A caller that takes a block of four ending at each proposal.
  std::vector<int32_t> tops;
  int32_t global = 1;
  for (int i = 0; i < 3; ++i) {
    int32_t top = 0;
    ASSERT_TRUE(table.NextFreeLocal(top));
    tops.push_back(top);
    for (int32_t n = top - 3; n <= top; ++n) ASSERT_TRUE(table.Map(n, global++));
  }
  EXPECT_EQ(tops, (std::vector<int32_t>{999, 995, 991}));
}

TEST(MappedIds, MapRefusesNumbersOutsideTheRangeAndRecordsNeither) {
  struct TCase {
    int32_t Local, Global;
    bool Mapped;
  } const cases[] = {{0, 5, false}, {5, 0, false}, {1001, 5, false}, {-3, -3, false}, {1, 1, true}, {1000, 7, true}};
  for (const TCase& c : cases) {
    CQX_MappedIDs table(1, 1000, 1, false);
    EXPECT_EQ(table.Map(c.Local, c.Global), c.Mapped) << c.Local << "/" << c.Global;
    EXPECT_EQ(table.IsLocalUsed(c.Local), c.Mapped) << c.Local << "/" << c.Global;
    EXPECT_EQ(table.IsGlobalUsed(c.Global), c.Mapped) << c.Local << "/" << c.Global;
    EXPECT_EQ(table.IsMapped(c.Local, c.Global), c.Mapped) << c.Local << "/" << c.Global;
  }
  CQX_MappedIDs table(1, 1000, 1, false);
  EXPECT_FALSE(table.ReserveGlobal(0));
  EXPECT_TRUE(table.ReserveGlobal(9));
  EXPECT_TRUE(table.IsGlobalUsed(9));
  EXPECT_FALSE(table.IsMapped(1, 9));
}

TEST(MappedIds, NextFreeGlobalStartsAtTheLargerOfTheIdAndOne) {
  CQX_MappedIDs table(1, kMax, 1, false);
  for (int32_t id : {5, 2, 3, 1}) ASSERT_TRUE(table.ReserveGlobal(id));
  const struct {
    int32_t From, Expected;
  } cases[] = {{1, 4}, {6, 6}, {-7, 4}, {0, 4}, {5, 6}, {3, 4}};
  for (const auto& c : cases) {
    int32_t id = c.From;
    EXPECT_TRUE(table.NextFreeGlobal(id));
    EXPECT_EQ(id, c.Expected) << "from " << c.From;
  }
  // Appending after a proposal sorts again before the next.
  ASSERT_TRUE(table.ReserveGlobal(4));
  int32_t id = 1;
  EXPECT_TRUE(table.NextFreeGlobal(id));
  EXPECT_EQ(id, 6);
}

TEST(MappedIds, UnmapAndClearFreeEveryOccurrence) {
  CQX_MappedIDs table(1, kMax, 1, false);
  ASSERT_TRUE(table.Map(2, 7));
  ASSERT_TRUE(table.Map(2, 7));
  ASSERT_TRUE(table.Map(1, 3));
  EXPECT_TRUE(table.Unmap(2, 7));
  EXPECT_FALSE(table.IsLocalUsed(2));
  EXPECT_FALSE(table.IsGlobalUsed(7));
  EXPECT_TRUE(table.IsMapped(1, 3));
  int32_t local = 0;
  ASSERT_TRUE(table.NextFreeLocal(local));
  EXPECT_EQ(local, 2);

  ASSERT_TRUE(table.ReserveGlobal(8));
  ASSERT_TRUE(table.ReserveGlobal(8));
  EXPECT_TRUE(table.ReleaseGlobal(8));
  EXPECT_FALSE(table.IsGlobalUsed(8));

  table.Clear();
  EXPECT_FALSE(table.IsMapped(1, 3));
  ASSERT_TRUE(table.NextFreeLocal(local));
  EXPECT_EQ(local, 1);
}

}  // namespace
