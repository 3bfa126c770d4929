// The nested-loop row search over the TSV fixtures of tests/data:
//   MEDIACHANNELS  1 Entrance, 2 Yard, 3 Hall (no events)
//   EVENTS         1 -> channel 1, 2 -> 2, 3 -> absent, 4 -> 9 (no such channel), 5 -> 1
//   ALARMS         10 -> channel 1, 11 -> channel 2
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/session.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/tests/sql_tables.h"
#include "platform/dbi/sql/tests/tsv_tables.h"

namespace Zantor::Sql {
namespace {

// Lets a number of abort tests pass, then aborts.
class CountdownAbort : public IAbortInterface {
 public:
  int32_t SetAbortLevel(int32_t) override { return -1; }
  bool Aborted(int32_t) override { return --allowed < 0; }
  int allowed = 0;
};

std::string ColumnText(const CResultColumn& column) {
  const uint8_t* data = column.Buffer->FieldData(column.FieldIndex);
  if (data == nullptr) return "-";
  if (column.Type == kTypeString) return WideToUtf8(ReadText(data));
  return std::to_string(Read<int64_t>(data));
}

class StatementSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadTsvFolder(tables_, SQL_FIXTURE_DIR, &error)) << error;
    channels_ = static_cast<CMemoryTable*>(tables_.FindTable("MediaChannels"));
    events_ = static_cast<CMemoryTable*>(tables_.FindTable("Events"));
    ASSERT_NE(channels_, nullptr);
    ASSERT_NE(events_, nullptr);
  }

  CSelectAnalysis& analysis() { return statement_.Analysis; }
  CStackProgram& program() { return statement_.Program; }
  CFieldDef* Field(const char* table, const char* name) { return tables_.FindField(table, name); }
  uint32_t Id(const char* table, const char* name) { return static_cast<uint32_t>(Field(table, name)->Id); }

  // FROM the tables, the select items as table.field, then the end of the FROM list.
  void Prepare(const std::vector<const char*>& from, const std::vector<std::pair<const char*, const char*>>& select) {
    for (const char* table : from) ASSERT_TRUE(analysis().AddTable(table)) << table;
    for (const auto& [table, field] : select) ASSERT_TRUE(analysis().AddSelectItem(table, field)) << field;
    ASSERT_TRUE(analysis().BuildResultColumns());
  }
  void Join(const char* located, const char* joined_table, const char* joined_field, int32_t kind) {
    ASSERT_TRUE(analysis().AddJoin(Field(located, "ChannelID"), Field(joined_table, joined_field), kind, located));
  }
  CFieldCondition& AddCondition(const char* table, const char* field, int32_t kind, int64_t number) {
    CFieldCondition& condition = analysis().NewCondition();
    condition.field = Field(table, field);
    condition.table = condition.field->Table;
    condition.kind = kind;
    condition.value.number = number;
    return condition;
  }
  void OrderJoins() {
    int32_t error = kErrNoErr;
    ASSERT_TRUE(analysis().OrderJoins(error));
  }

  // Every row from the start (or the end), each as its column texts joined by "/".
  std::vector<std::string> Rows(bool backward = false) {
    for (const auto& cursor : analysis().Cursors) cursor->Reset(backward);
    std::vector<std::string> rows;
    for (int guard = 0; guard < 100; ++guard) {
      TSqlError error;
      CResultColumn* const* columns = statement_.Seek(backward, false, false, error);
      EXPECT_EQ(error.error_class, kErrNoErr);
      if (columns == nullptr) return rows;
      std::string row;
      for (; *columns != nullptr; ++columns) row += (row.empty() ? "" : "/") + ColumnText(**columns);
      rows.push_back(row);
    }
    ADD_FAILURE() << "the search does not end";
    return rows;
  }

  // EVENTS JOIN MEDIACHANNELS ON MEDIACHANNELS.CHANNELID = EVENTS.CHANNELID
  void EventsWithChannels(int32_t kind) {
    Prepare({"Events", "MediaChannels"}, {{"Events", "EventID"}, {"MediaChannels", "Name"}});
    Join("MediaChannels", "Events", "ChannelID", kind);
    OrderJoins();
  }

  CSQLTableSet tables_;
  CSQLStatement statement_{&tables_};
  CMemoryTable* channels_ = nullptr;
  CMemoryTable* events_ = nullptr;
};

TEST_F(StatementSearchTest, InnerJoinLocatesTheChannelByKey) {
  for (const bool channels_first : {false, true}) {
    SCOPED_TRACE(channels_first ? "FROM MediaChannels, Events" : "FROM Events, MediaChannels");
    analysis().Reset();
    channels_->Reads = {};
    Prepare(channels_first ? std::vector<const char*>{"MediaChannels", "Events"}
                           : std::vector<const char*>{"Events", "MediaChannels"},
            {{"Events", "EventID"}, {"MediaChannels", "Name"}});
    Join("MediaChannels", "Events", "ChannelID", kJoinInner);
    OrderJoins();
    EXPECT_EQ(analysis().CursorAt(0)->Table, events_);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1/Entrance", "2/Yard", "5/Entrance"}));
    // One Locate for each event with a ChannelID, and no scan.
    EXPECT_EQ(channels_->Reads.locates, 4);
    EXPECT_EQ(channels_->Reads.moves, 0);
    EXPECT_EQ(channels_->Reads.move_reads, 0);
  }
}

TEST_F(StatementSearchTest, LeftAndRightKeepEveryEvent) {
  // The preserved side is the driving side, whichever of LEFT and RIGHT is written.
  for (const int32_t kind : {int32_t{kJoinLeft}, int32_t{kJoinRight}}) {
    SCOPED_TRACE(kind);
    analysis().Reset();
    channels_->Reads = {};
    EventsWithChannels(kind);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1/Entrance", "2/Yard", "3/-", "4/-", "5/Entrance"}));
    EXPECT_EQ(channels_->Reads.locates, 5);
    EXPECT_EQ(channels_->Reads.move_reads, 0);
  }
  // Every field of the missing channel is absent, the key too.
  analysis().Reset();
  Prepare({"Events", "MediaChannels"}, {{"Events", "EventID"}, {"MediaChannels", "ChannelID"}});
  Join("MediaChannels", "Events", "ChannelID", kJoinLeft);
  OrderJoins();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1/1", "2/2", "3/-", "4/-", "5/1"}));
}

TEST_F(StatementSearchTest, WhereOnTheLocatedTableRejectsAbsentRowsUnlessIsNull) {
  EventsWithChannels(kJoinLeft);
  program().EmitPush(Id("MediaChannels", "Name"), kTypeString);
  program().EmitString(u"yard");
  program().Emit(kOpEqual);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2/Yard"}));

  program().Clear();
  program().EmitPush(Id("MediaChannels", "Name"), kTypeString);
  program().Emit(kOpIsNull);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"3/-", "4/-"}));

  // A condition handed to the located table rejects the empty record too.
  program().Clear();
  AddCondition("MediaChannels", "Enabled", kCondEqual, 1);
  analysis().DistributeConditions();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1/Entrance", "2/Yard", "5/Entrance"}));
}

TEST_F(StatementSearchTest, TwoJoinsOntoOneLocatedTableNeedTheSameKey) {
  Prepare({"Events", "Alarms", "MediaChannels"}, {{"Events", "EventID"}, {"Alarms", "AlarmID"}});
  Join("MediaChannels", "Events", "ChannelID", kJoinInner);
  Join("MediaChannels", "Alarms", "ChannelID", kJoinInner);
  OrderJoins();
  EXPECT_EQ(analysis().CursorAt(0)->Table->Name, "ALARMS");
  EXPECT_EQ(analysis().CursorAt(2)->Table, channels_);
  // Every pair with different channels yields nothing.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1/10", "5/10", "2/11"}));
  EXPECT_EQ(channels_->Reads.move_reads, 0);
}

TEST_F(StatementSearchTest, OrderByChangesNothing) {
  EventsWithChannels(kJoinLeft);
  const std::vector<std::string> unordered = Rows();
  uint32_t id;
  int32_t type;
  ASSERT_TRUE(analysis().ResolveField("MediaChannels", "Name", 0, kOrderList, &id, &type));
  ASSERT_TRUE(analysis().ResolveField(std::nullopt, "Kind", 0, kOrderList, &id, &type));
  EXPECT_EQ(Rows(), unordered);
  EXPECT_EQ(Rows(true), (std::vector<std::string>(unordered.rbegin(), unordered.rend())));
}

TEST_F(StatementSearchTest, OptimiseClearedGivesTheSameRows) {
  EventsWithChannels(kJoinLeft);
  // Kind = "ALARM" OR MediaChannels.Name = "Entrance"
  program().EmitPush(Id("Events", "Kind"), kTypeString);
  program().EmitString(u"ALARM");
  program().Emit(kOpEqual).Target = 6;
  program().EmitPush(Id("MediaChannels", "Name"), kTypeString);
  program().EmitString(u"Entrance");
  program().Emit(kOpEqual);
  program().Emit(kOpOr);
  const std::vector<std::string> expected = {"1/Entrance", "2/Yard", "5/Entrance"};
  EXPECT_EQ(Rows(), expected);
  analysis().Optimise = false;
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(Rows(true), (std::vector<std::string>(expected.rbegin(), expected.rend())));
}

TEST_F(StatementSearchTest, KeyConditionIsTestedBeforeTheProgram) {
  Prepare({"Events"}, {{"Events", "EventID"}});
  AddCondition("Events", "EventID", kCondGreaterEqual, 4);
  analysis().DistributeConditions();
  // Kind <> "Door"
  CountingSource counting(analysis());
  program().Source = &counting;
  program().EmitPush(Id("Events", "Kind"), kTypeString);
  program().EmitString(u"Door");
  program().Emit(kOpNotEqu);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"4", "5"}));
  EXPECT_EQ(events_->Reads.move_reads, 5);
  EXPECT_EQ(counting.reads[Id("Events", "Kind")], 2);
}

TEST_F(StatementSearchTest, ExactSeekFromARestoreRecord) {
  Prepare({"Events"}, {{"Events", "EventID"}});
  CTableCursor& cursor = *analysis().CursorAt(0);
  cursor.RestoreRecordId = 1;
  cursor.Reset(false);
  TSqlError error;
  CResultColumn* const* columns = statement_.Seek(false, true, false, error);
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(ColumnText(*columns[0]), "2");
  EXPECT_FALSE(cursor.Restore);
  cursor.ClearRestore();
  // The next exact step takes the next row.
  columns = statement_.Seek(false, true, false, error);
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(ColumnText(*columns[0]), "3");

  // A restore record that the program now rejects: no row, after the last.
  program().EmitPush(Id("Events", "EventID"), kTypeInt64);
  program().EmitInt64(2);
  program().Emit(kOpNotEqu);
  cursor.RestoreRecordId = 1;
  cursor.Reset(false);
  EXPECT_EQ(statement_.Seek(false, true, false, error), nullptr);
  EXPECT_EQ(cursor.RecordId, kAfterLast);
  EXPECT_EQ(error.error_class, kErrNoErr);
}

TEST_F(StatementSearchTest, EvaluationErrorEndsTheSearch) {
  Prepare({"Events"}, {{"Events", "EventID"}});
  // TRUE, EventID, NOT: NOT of an INT64 is Critical, the TRUE is left.
  program().EmitBool(true);
  program().EmitPush(Id("Events", "EventID"), kTypeInt64);
  program().Emit(kOpNot);
  for (const bool optimise : {true, false}) {
    analysis().Optimise = optimise;
    analysis().CursorAt(0)->Reset(false);
    TSqlError error;
    statement_.Seek(false, false, false, error);
    EXPECT_EQ(error.error_class, kErrCritical);
    EXPECT_EQ(statement_.EvalError, kErrNoErr);
    EXPECT_EQ(analysis().CursorAt(0)->RecordId, 0);
  }
}

TEST_F(StatementSearchTest, AbortEndsTheSearchWithoutRowOrError) {
  EventsWithChannels(kJoinInner);
  CSQLCatalog catalog(nullptr);
  const ReferencePointer<CSQLSession> session(new CSQLSession(&catalog, &catalog.Language()));
  CountdownAbort abort;
  const CSQLSession::AbortAttachment attached(*session, &abort);
  statement_.Session = session.Get();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(events_->Reads.moves, 0);
  // Aborted inside the scan of the table.
  abort.allowed = 2;
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(events_->Reads.move_reads, 1);
  abort.allowed = 1000;
  EXPECT_EQ(Rows().size(), 3u);
}

}  // namespace
}  // namespace Zantor::Sql
