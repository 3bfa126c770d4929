/*
 * Checks the look-ups that lead from an action type id to its name, its action category and its
 * editor category. The expectations come from the tab-separated action table, read at run time,
 * and from id ranges written out by hand, so both are independent of the tables behind the
 * look-ups. Further tests cover ids that name no system type and foreign ids, whose class comes
 * from an installed catalogue. The catalogues are shared by the whole process, so each fake lives
 * only as long as its test.
 */
#include "setup/actioneditor/action_type_lookups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "setup/actioneditor/system_action_types.h"
#include "setup/actioneditor/tests/fake_catalogue.h"

namespace {

// Category is the column of the table that ActionCategoryOfType must return. The editor category
// is a different numbering and comes from GroupOf.
struct TTableType {
  std::string Name;
  int32_t Id;
  int32_t Category;
};

// The action table as its file holds it, read apart from the generated code.
std::vector<TTableType> ReadActionTable() {
  // The path is a macro that the build has to define. ASSERT macros cannot be used in a function
  // that returns a value, so a missing file only records a failure and gives an empty table.
  std::ifstream in(ACTION_TYPES_TSV);
  EXPECT_TRUE(in.good()) << "action_types.tsv not found";
  std::vector<TTableType> types;
  std::vector<std::string> header;
  std::string line;
  while (std::getline(in, line)) {
    // Skipped before the header is looked for, so comment lines may stand above the header.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    // An empty cell at the very end of a line is not produced: "a", tab, "b", tab gives two cells.
    for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
    if (header.empty()) {
      header = cells;
      continue;
    }
    // Columns are found by their header name, so their order in the file is free. An unknown name
    // gives the index behind the last header cell, and at() throws if the row has no cell there.
    auto cell = [&](const char* name) {
      return cells.at(static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin()));
    };
    types.push_back({cell("name"), std::stoi(cell("id")), std::stoi(cell("category"))});
  }
  return types;
}

// The editor's groups by type id ranges, written out apart from the editor table.
int32_t GroupOf(int32_t id) {
  // Both ends of a range belong to it: 612 is in group 10 and 613 in group 9. No two ranges
  // overlap, so the order of the search does not matter.
  static const std::map<int32_t, std::vector<std::pair<int, int>>> groups = {
      {1, {{1, 2}, {6, 9}, {49, 52}, {58, 77}, {80, 84}, {90, 93}, {220, 221}, {401, 402}, {460, 464}}},
      {2, {{3, 5}}},
      {3, {{303, 303}, {306, 308}, {380, 383}, {390, 393}, {500, 505}, {510, 516}, {520, 555}, {560, 562}, {568, 573}}},
      {4, {{100, 113}}},
      {5, {{203, 204}, {210, 212}}},
      {6, {{300, 301}}},
      {7, {{411, 419}}},
      {8, {{310, 318}, {320, 322}, {331, 334}, {341, 352}}},
      {9, {{613, 622}, {625, 626}}},
      {10, {{601, 612}, {623, 624}}},
      {11, {{450, 452}}},
      {12, {{700, 702}, {705, 718}, {720, 724}, {730, 738}}},
      {13, {{580, 595}}},
      {14, {{455, 457}}},
  };
  for (const auto& [group, ranges] : groups)
    for (const auto& [first, last] : ranges)
      if (id >= first && id <= last) return group;
  // No group has the number 0, so it can stand for an id outside all ranges.
  return 0;
}

// Folds only A to Z, independent of the locale, so the expected order is the same on every
// machine.
std::string Folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

TEST(ActionTypeLookups, EveryTypeOfTheActionTableHasItsGroupCategoryAndName) {
  const std::vector<TTableType> table = ReadActionTable();
  ASSERT_EQ(table.size(), 258u);
  for (const TTableType& t : table) {
    SCOPED_TRACE(t.Name);
    // Without this check an id missing from the ranges and from the look-up would pass, as both
    // sides would give 0.
    EXPECT_NE(GroupOf(t.Id), 0);
    EXPECT_EQ(ActionTypeCategory(t.Id), GroupOf(t.Id));
    EXPECT_EQ(ActionCategoryOfType(t.Id), t.Category);
    EXPECT_STREQ(ActionTypeName(t.Id), t.Name.c_str());
  }
}

TEST(ActionTypeLookups, TheFixedOrderIsTheActionTableByNameWithoutAsciiCase) {
  std::vector<TTableType> table = ReadActionTable();
  // std::sort leaves the order of equal keys open, so the comparison needs names that differ in
  // more than their case.
  std::sort(table.begin(), table.end(),
            [](const TTableType& a, const TTableType& b) { return Folded(a.Name) < Folded(b.Name); });
  const auto types = SystemActionTypes();
  ASSERT_EQ(types.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_STREQ(types[i].Name, table[i].Name.c_str()) << "position " << i;
    EXPECT_EQ(types[i].Id, table[i].Id) << table[i].Name;
  }
}

TEST(ActionTypeLookups, IdsThatNameNoSystemType) {
  struct TCase {
    int32_t Id;
    const char* Name;
    int32_t Category;
    int32_t EditorCategory;
  };
  // Ids below 4096 without a system type share one name and category 1; 4096 to 8191 and
  // everything from 8192 up take the name and base of their product. 10, 453, 600 and 739 lie
  // directly beside used ranges. The smallest int32_t is written as a subtraction because
  // 2147483648 does not fit an int.
  const TCase cases[] = {
      {0, "-UnknownAction-", 1, 0},       {-5, "-UnknownAction-", 1, 0},   {10, "-UnknownAction-", 1, 0},
      {453, "-UnknownAction-", 1, 0},     {600, "-UnknownAction-", 1, 0},  {739, "-UnknownAction-", 1, 0},
      {4095, "-UnknownAction-", 1, 0},    {-2147483647 - 1, "-UnknownAction-", 1, 0},
      {4096, "MrvAction", 4096, 0},       {8191, "MrvAction", 4096, 0},    {8192, "PlavikAction", 8192, 0},
      {2147483647, "PlavikAction", 8192, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Id);
    EXPECT_STREQ(ActionTypeName(c.Id), c.Name);
    EXPECT_EQ(ActionCategoryOfType(c.Id), c.Category);
    EXPECT_EQ(ActionTypeCategory(c.Id), c.EditorCategory);
  }
}

TEST(ActionTypeLookups, SystemTypesAtTheEdgesOfTheirRanges) {
  EXPECT_STREQ(ActionTypeName(6), "ChangeRightProfile");
  EXPECT_EQ(ActionCategoryOfType(738), 11);
  // Shows that the two numberings differ: 601 has action category 8 but lies in editor group 10.
  EXPECT_EQ(ActionCategoryOfType(601), 8);
  EXPECT_EQ(ActionTypeCategory(212), 5);
  EXPECT_EQ(ActionTypeCategory(613), 9);
  EXPECT_EQ(ActionTypeCategory(612), 10);
  EXPECT_EQ(ActionTypeCategory(626), 9);
  EXPECT_EQ(ActionTypeCategory(624), 10);
}

TEST(ActionTypeLookups, ForeignTypesTakeTheirClassFromTheCatalogue) {
  const TFakeCatalogue mirrane = MirraneFake();
  const TFakeCatalogue plavik(8192, {{7, u"\u00dcberwachung"}}, {{7, 4, u"Alarm"}});
  EXPECT_EQ(ActionCategoryOfType(4096 + 25), 4099);
  EXPECT_EQ(ActionCategoryOfType(4096 + 59), 4102);
  // Code 26 is not in the catalogue, so the bare base is returned instead of a class.
  EXPECT_EQ(ActionCategoryOfType(4096 + 26), 4096);
  EXPECT_EQ(ActionCategoryOfType(8192 + 4), 8199);
  // Code 25 exists only in the Mirrane catalogue; a Plavik id must not find it there.
  EXPECT_EQ(ActionCategoryOfType(8192 + 25), 8192);
  // The editor category of a foreign id is never looked up here.
  EXPECT_EQ(ActionTypeCategory(4121), 0);
  EXPECT_EQ(ActionTypeCategory(8199), 0);
  // The name stays the general one even though the installed catalogue knows this action.
  EXPECT_STREQ(ActionTypeName(4121), "MrvAction");
}

TEST(ActionTypeLookups, WithoutCataloguesNoForeignCodeIsKnown) {
  // The same ids as in the test before, now answered with the bare base. This holds only if each
  // earlier fake has removed itself.
  EXPECT_EQ(ActionCategoryOfType(4096 + 25), 4096);
  EXPECT_EQ(ActionCategoryOfType(8192 + 4), 8192);
  EXPECT_TRUE(ForeignCatalogues().Mirrane().Classes().empty());
  EXPECT_TRUE(ForeignCatalogues().Plavik().Actions().empty());
}

TEST(ForeignCatalogues, OnlyTheTwoBasesHaveASlot) {
  TEmptyForeignActionCatalogue other(1024);
  EXPECT_THROW(ForeignCatalogues().Install(other), std::invalid_argument);
  // The slots are chosen by id range: none below 4096, Mirrane up to 8191, Plavik from 8192. With
  // nothing installed a slot still refers to an empty catalogue.
  EXPECT_EQ(ForeignCatalogues().OfTypeId(4095), nullptr);
  EXPECT_EQ(ForeignCatalogues().OfTypeId(4096), &ForeignCatalogues().Mirrane());
  EXPECT_EQ(ForeignCatalogues().OfTypeId(8191), &ForeignCatalogues().Mirrane());
  EXPECT_EQ(ForeignCatalogues().OfTypeId(8192), &ForeignCatalogues().Plavik());
}

}  // namespace
