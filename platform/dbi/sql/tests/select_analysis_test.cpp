// The query description: names, result columns, joins, search order and the
// conditions handed to the tables, built through its operations.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dbi/sql/select_analysis.h"
#include "platform/dbi/sql/tests/tsv_tables.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {
namespace {

class SelectAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = AddTsvTable(tables_, "A", "KEY:INT64:key\tX:INT64\tW:INT64\tNAME:STRING:max=40\tH:STRING:hidden\n");
    b_ = AddTsvTable(tables_, "B", "KEY:INT64:key\tY:INT64\tC:INT64\tNAME:STRING:xml\n");
    c_ = AddTsvTable(tables_, "C", "KEY:INT64:key\tZ:INT64\n");
    AddTsvTable(tables_, "D", "ONLYD:INT64\n");
  }

  CFieldDef* Field(CTableDef* table, const char* name) { return table->FindField(name); }

  // The tables of the cursors in search order.
  std::string Order() const {
    std::string order;
    for (const auto& cursor : analysis_.Cursors) order += cursor->Table->Name;
    return order;
  }

  void From(const std::vector<const char*>& names) {
    for (const char* name : names) ASSERT_TRUE(analysis_.AddTable(name)) << name;
  }

  std::vector<std::string> ColumnNames() const {
    std::vector<std::string> names;
    for (CResultColumn* const* column = analysis_.ResultColumns(); *column != nullptr; ++column) {
      names.push_back(std::string((*column)->TableName) + "." + (*column)->FieldName);
    }
    return names;
  }

  CSQLTableSet tables_;
  CSelectAnalysis analysis_{&tables_};
  CTableDef* a_ = nullptr;
  CTableDef* b_ = nullptr;
  CTableDef* c_ = nullptr;
};

TEST_F(SelectAnalysisTest, TablesGetOneCursorEach) {
  From({"A", "b", "a"});
  EXPECT_EQ(Order(), "AB");
  EXPECT_FALSE(analysis_.AddTable("NOPE"));
  EXPECT_EQ(analysis_.CursorAt(1)->Table, b_);
  EXPECT_EQ(analysis_.CursorAt(2), nullptr);
}

TEST_F(SelectAnalysisTest, SelectItemsAreCheckedAgainstTheCatalogueThenTheFromTables) {
  EXPECT_TRUE(analysis_.AddSelectItem(std::nullopt, "onlyd"));  // some table of the catalogue has it
  EXPECT_FALSE(analysis_.AddSelectItem(std::nullopt, "MISSING"));
  EXPECT_FALSE(analysis_.AddSelectItem("A", "Y"));
  EXPECT_FALSE(analysis_.AddSelectItem("NOPE", "X"));
  EXPECT_TRUE(analysis_.AddSelectItem("a", "x"));
  EXPECT_FALSE(analysis_.AddAllFieldsItem("NOPE"));
  ASSERT_EQ(analysis_.SelectItems.size(), 2u);
  From({"A", "B"});
  EXPECT_FALSE(analysis_.BuildResultColumns());  // ONLYD is in no FROM table

  analysis_.Reset();
  From({"A", "B"});
  ASSERT_TRUE(analysis_.AddAllFieldsItem("D"));
  EXPECT_FALSE(analysis_.BuildResultColumns());
}

TEST_F(SelectAnalysisTest, UnqualifiedNamesResolveToTheLaterCursor) {
  From({"A", "B"});
  uint32_t id = 0;
  int32_t type = 0;
  ASSERT_TRUE(analysis_.ResolveField(std::nullopt, "name", 1, kWhereList, &id, &type));
  EXPECT_EQ(id, static_cast<uint32_t>(Field(b_, "NAME")->Id));
  EXPECT_EQ(type, kTypeString);
  ASSERT_TRUE(analysis_.ResolveField("a", "NAME", 1, kWhereList, &id, &type));
  EXPECT_EQ(id, static_cast<uint32_t>(Field(a_, "NAME")->Id));
  EXPECT_FALSE(analysis_.ResolveField(std::nullopt, "", 1, kWhereList, &id, &type));
  EXPECT_FALSE(analysis_.ResolveField(std::nullopt, "ONLYD", 1, kWhereList, &id, &type));
  EXPECT_FALSE(analysis_.ResolveField("C", "KEY", 1, kWhereList, &id, &type));  // C is not in FROM
  ASSERT_TRUE(analysis_.ResolveField(std::nullopt, "NAME", 1, kWhereList, &id, &type));
  ASSERT_EQ(analysis_.WhereFields.size(), 2u);

  // Order fields keep the first ascending flag; kind 3 enters nothing.
  ASSERT_TRUE(analysis_.ResolveField(std::nullopt, "X", 0, kOrderList, &id, &type));
  ASSERT_TRUE(analysis_.ResolveField(std::nullopt, "X", 1, kOrderList, &id, &type));
  ASSERT_EQ(analysis_.OrderFields.size(), 1u);
  EXPECT_EQ(analysis_.OrderFields[0].Value, 0);
  ASSERT_TRUE(analysis_.ResolveField(std::nullopt, "Y", 1, 3, &id, &type));
  EXPECT_EQ(analysis_.WhereFields.size() + analysis_.OrderFields.size() + analysis_.SelectFields.size(), 3u);
}

TEST_F(SelectAnalysisTest, ResultColumns) {
  From({"A", "B"});
  analysis_.SelectAll = true;
  ASSERT_TRUE(analysis_.BuildResultColumns());
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"A.KEY", "A.X", "A.W", "A.NAME", "B.KEY", "B.Y", "B.C",
                                                     "B.NAME"}));
  EXPECT_EQ(analysis_.ResultColumnCount(), 8u);
  const CResultColumn& name = *analysis_.ResultColumns()[3];
  EXPECT_EQ(name.Buffer, &analysis_.CursorAt(0)->RecordBuffer);
  EXPECT_EQ(name.TableName, a_->Name.c_str());
  EXPECT_EQ(name.FieldName, Field(a_, "NAME")->Name.c_str());
  EXPECT_EQ(name.FieldIndex, 3);
  EXPECT_EQ(name.FieldId, 3u);
  EXPECT_EQ(name.TableIndex, 0);
  EXPECT_EQ(name.Type, kTypeString);
  EXPECT_EQ(name.MaxLength, 40);
  EXPECT_EQ(name.NonKey, 1);
  EXPECT_EQ(name.IsXml, 0);
  const CResultColumn& b_name = *analysis_.ResultColumns()[7];
  EXPECT_EQ(b_name.FieldId, 0x10003u);
  EXPECT_EQ(b_name.IsXml, 1);
  EXPECT_EQ(analysis_.ResultColumns()[0]->NonKey, 0);

  analysis_.Reset();
  From({"A", "B"});
  ASSERT_TRUE(analysis_.AddSelectItem(std::nullopt, "NAME"));
  ASSERT_TRUE(analysis_.AddAllFieldsItem("a"));
  ASSERT_TRUE(analysis_.AddSelectItem("B", "NAME"));  // already entered: the first entry stays
  ASSERT_TRUE(analysis_.BuildResultColumns());
  EXPECT_EQ(ColumnNames(), (std::vector<std::string>{"B.NAME", "A.KEY", "A.X", "A.W", "A.NAME"}));
}

TEST_F(SelectAnalysisTest, JoinsBetweenTheSameTablesOnce) {
  From({"A", "B", "C"});
  ASSERT_TRUE(analysis_.AddJoin(Field(b_, "KEY"), Field(a_, "X"), kJoinInner, "A"));
  const CJoinDescriptor& join = *analysis_.Joins[0];
  EXPECT_EQ(join.Located, analysis_.CursorAt(1));
  EXPECT_EQ(join.KeyField, Field(b_, "KEY"));
  EXPECT_EQ(join.Driving, analysis_.CursorAt(0));
  EXPECT_EQ(join.JoinedField, Field(a_, "X"));
  EXPECT_EQ(join.Named, join.Driving);
  EXPECT_FALSE(analysis_.AddJoin(Field(b_, "KEY"), Field(a_, "W"), kJoinLeft, "B"));
  EXPECT_FALSE(analysis_.AddJoin(Field(a_, "KEY"), Field(b_, "Y"), kJoinInner, "A"));  // the other way round
  ASSERT_TRUE(analysis_.AddJoin(Field(c_, "KEY"), Field(b_, "C"), kJoinRight, "c"));
  EXPECT_EQ(analysis_.Joins[1]->Named, analysis_.Joins[1]->Located);
  EXPECT_EQ(analysis_.Joins[1]->Kind, kJoinRight);
  EXPECT_EQ(analysis_.Joins.size(), 2u);
}

TEST_F(SelectAnalysisTest, JoinCycleIsInvalid) {
  From({"A", "B", "C"});
  ASSERT_TRUE(analysis_.AddJoin(Field(b_, "KEY"), Field(a_, "X"), kJoinInner, "B"));
  ASSERT_TRUE(analysis_.AddJoin(Field(c_, "KEY"), Field(b_, "Y"), kJoinInner, "C"));
  ASSERT_TRUE(analysis_.AddJoin(Field(a_, "KEY"), Field(c_, "Z"), kJoinInner, "A"));
  int32_t error = kErrNoErr;
  EXPECT_FALSE(analysis_.OrderJoins(error));
  EXPECT_EQ(error, kErrInvalJoin);
  EXPECT_EQ(Order(), "ABC");
}

TEST_F(SelectAnalysisTest, SearchOrder) {
  struct Join {
    CTableDef* located;
    const char* key;
    CTableDef* driving;
    const char* joined;
  };
  struct Case {
    std::vector<const char*> from;
    std::vector<Join> joins;
    std::string order;
  };
  const Case cases[] = {
      // FROM A, B JOIN C ON C.KEY = B.C: the join graph first, the rest after it.
      {{"A", "B", "C"}, {{c_, "KEY", b_, "C"}}, "BCA"},
      // Two tables ready at once: the last one stacked is taken first.
      {{"A", "B", "C"}, {{c_, "KEY", a_, "X"}, {c_, "KEY", b_, "Y"}}, "BAC"},
      // Successors of a node are taken newest edge first.
      {{"C", "B", "A"}, {{b_, "KEY", a_, "X"}, {c_, "KEY", a_, "W"}}, "ABC"},
      {{"C", "B", "A"}, {}, "CBA"},
  };
  for (const Case& c : cases) {
    analysis_.Reset();
    From(c.from);
    for (const Join& join : c.joins) {
      ASSERT_TRUE(analysis_.AddJoin(Field(join.located, join.key), Field(join.driving, join.joined), kJoinInner, ""));
    }
    int32_t error = kErrNoErr;
    EXPECT_TRUE(analysis_.OrderJoins(error));
    EXPECT_EQ(error, kErrNoErr);
    EXPECT_EQ(Order(), c.order);
  }
}

TEST_F(SelectAnalysisTest, JoinOfTwoKeysLocatesTheLaterCursor) {
  From({"C", "B"});
  ASSERT_TRUE(analysis_.AddJoin(Field(c_, "KEY"), Field(b_, "KEY"), kJoinInner, "B"));
  int32_t error = kErrNoErr;
  ASSERT_TRUE(analysis_.OrderJoins(error));
  EXPECT_EQ(Order(), "CB");
  const CJoinDescriptor& join = *analysis_.Joins[0];
  EXPECT_EQ(join.Located->Table, b_);
  EXPECT_EQ(join.KeyField, Field(b_, "KEY"));
  EXPECT_EQ(join.Driving->Table, c_);
  EXPECT_EQ(join.JoinedField, Field(c_, "KEY"));
}

TEST_F(SelectAnalysisTest, ConditionsGoToTheirTablesKeyFirst) {
  CFieldDef* blob = tables_.RegisterField(new CBlobFieldDef<TZbkBlobDesc>(a_, "DATA"));
  From({"A", "B"});
  const auto add = [&](CFieldDef* field, int32_t kind) {
    CFieldCondition& condition = analysis_.NewCondition();
    condition.table = field->Table;
    condition.field = field;
    condition.kind = kind;
  };
  add(Field(a_, "X"), kCondEqual);
  add(blob, kCondIsNull);
  add(Field(b_, "Y"), kCondLess);
  add(Field(a_, "KEY"), kCondGreater);
  add(Field(c_, "Z"), kCondEqual);  // C is not in FROM
  analysis_.DistributeConditions();
  const auto& a_conditions = analysis_.CursorAt(0)->Conditions;
  ASSERT_EQ(a_conditions.size(), 2u);
  EXPECT_EQ(a_conditions[0].field, Field(a_, "KEY"));
  EXPECT_EQ(a_conditions[0].kind, kCondGreater);
  EXPECT_EQ(a_conditions[1].field, Field(a_, "X"));
  ASSERT_EQ(analysis_.CursorAt(1)->Conditions.size(), 1u);
  EXPECT_EQ(analysis_.CursorAt(1)->Conditions[0].field, Field(b_, "Y"));
  EXPECT_EQ(analysis_.Conditions.size(), 5u);
}

TEST_F(SelectAnalysisTest, ResetEmptiesEverything) {
  From({"A", "B"});
  analysis_.SelectAll = true;
  analysis_.Optimise = false;
  ASSERT_TRUE(analysis_.BuildResultColumns());
  ASSERT_TRUE(analysis_.AddJoin(Field(b_, "KEY"), Field(a_, "X"), kJoinInner, "B"));
  analysis_.NewCondition();
  analysis_.Reset();
  EXPECT_TRUE(analysis_.Optimise);
  EXPECT_FALSE(analysis_.SelectAll);
  EXPECT_TRUE(analysis_.Cursors.empty());
  EXPECT_TRUE(analysis_.Joins.empty());
  EXPECT_TRUE(analysis_.Conditions.empty());
  EXPECT_TRUE(analysis_.SelectFields.empty());
  EXPECT_EQ(analysis_.ResultColumns()[0], nullptr);
  EXPECT_EQ(analysis_.ResultColumnCount(), 0u);
}

}  // namespace
}  // namespace Zantor::Sql
