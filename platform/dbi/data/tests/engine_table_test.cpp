// The row operations of the engine's tables: moves by position, the retries
// on file errors, aborts, the empty table, joins through Locate, and the
// record test on loaded rows.
#include <gtest/gtest.h>

#include <chrono>

#include "compat/clock.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/engine_table.h"
#include "platform/dbi/data/tests/local_fetch_fixture.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

using namespace fetch_test;
namespace sql = Zantor::Sql;

TEST(EngineTable, IsOffRowOnlyBeforeTheFirstAndAfterTheLastRow) {
  EXPECT_TRUE(IsOffRow(-1));
  EXPECT_TRUE(IsOffRow(-2));
  EXPECT_FALSE(IsOffRow(-3));
  EXPECT_FALSE(IsOffRow(0));
  EXPECT_FALSE(IsOffRow(7));
}

TEST(EngineTable, MoveRowByKindAndPosition) {
  struct Case {
    int32_t kind;
    int64_t from;
    bool result;
    bool found;
    int64_t position;
    int64_t reads;
  };
  // Five rows, 0 to 4.
  const Case cases[] = {
      {0, 2, true, true, 2, 1},     {0, -1, true, false, -1, 0}, {0, -2, true, false, -2, 0},
      {0, 7, true, false, 7, 1},    {1, -1, true, true, 0, 1},   {1, 2, true, true, 3, 1},
      {1, 4, true, false, -2, 1},   {1, -2, true, false, -2, 0}, {2, -2, true, true, 4, 1},
      {2, 3, true, true, 2, 1},     {2, 0, true, false, -1, 1},  {2, -1, true, false, -1, 0},
      {3, 2, false, false, 2, 0},   {-1, 2, false, false, 2, 0},
  };
  for (const Case& c : cases) {
    sql::CSQLCatalog catalog(u"test");
    TGeneratedTable& table = *TGeneratedTable::Register(catalog, "GEN", 5, 1);
    sql::CTableCursor cursor(&table);
    int64_t position = c.from;
    bool found = !c.found;
    EXPECT_EQ(table.MoveRow(c.kind, position, found, cursor), c.result) << c.kind << " " << c.from;
    EXPECT_EQ(found, c.found) << c.kind << " " << c.from;
    EXPECT_EQ(position, c.position) << c.kind << " " << c.from;
    EXPECT_EQ(table.ReadCalls(), c.reads) << c.kind << " " << c.from;
  }
}

TEST(EngineTable, EachAttemptPassesTheCurrentTimeAsAFileTime) {
  compat::ManualClock clock(0, std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)));
  compat::SetClock(&clock);
  sql::CSQLCatalog catalog(u"test");
  TGeneratedTable& table = *TGeneratedTable::Register(catalog, "GEN", 5, 1);
  sql::CTableCursor cursor(&table);
  int64_t position = -1;
  bool found = false;
  table.MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor);
  compat::SetClock(nullptr);
  // 1601 to 1970 and the seconds since, in 100-ns units.
  EXPECT_EQ(table.LastFileTime(), (11644473600ull + 1700000000ull) * 10000000ull);
}

TEST(EngineTable, SevenFileErrorsAreHiddenAndTheEighthIsRaisedUnchanged) {
  for (const int failures : {7, 8}) {
    sql::CSQLCatalog catalog(u"test");
    TGeneratedTable& table = *TGeneratedTable::Register(catalog, "GEN", 5, 1);
    sql::CTableCursor cursor(&table);
    table.FailReads(failures, "the block at 4096 failed", 23, 1200);
    int64_t position = 1;
    bool found = false;
    if (failures == 7) {
      EXPECT_TRUE(table.MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
      EXPECT_TRUE(found);
      EXPECT_EQ(position, 2);
      EXPECT_EQ(table.ReadCalls(), 8);
      continue;
    }
    try {
      table.MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor);
      ADD_FAILURE() << "nothing raised";
    } catch (const EDbiFileError& e) {
      EXPECT_EQ(e.Message(), "the block at 4096 failed");
      EXPECT_EQ(e.ErrorCode(), 23);
      EXPECT_EQ(e.ClassValue(), 1200);
    }
    EXPECT_EQ(table.ReadCalls(), 8);
  }
}

TEST(EngineTable, AnAbortOfTheScanEndsTheMoveWithNothingFound) {
  sql::CSQLCatalog catalog(u"test");
  TGeneratedTable& table = *TGeneratedTable::Register(catalog, "GEN", 5, 1);
  table.OnRead([](int64_t) { throw TSqlAbortException(); });
  sql::CTableCursor cursor(&table);
  int64_t position = -1;
  bool found = true;
  EXPECT_FALSE(table.MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
  EXPECT_FALSE(found);
  EXPECT_EQ(table.ReadCalls(), 1);
}

TEST(EngineTable, JoinsLocateByPositionWithRetriesAndTheEmptyTableKeepsOuterRows) {
  struct Case {
    const char* text;
    std::vector<int64_t> ids;
    std::vector<bool> joined;  // the right side present
  };
  const Case cases[] = {
      {"SELECT A.ID, B.I32 FROM A LEFT JOIN B ON B.ID = A.ID", {0, 1, 2, 3, 4, 5}, {1, 1, 1, 1, 0, 0}},
      {"SELECT A.ID, B.I32 FROM A JOIN B ON B.ID = A.ID", {0, 1, 2, 3}, {1, 1, 1, 1}},
      {"SELECT A.ID, B.I32 FROM A LEFT JOIN B ON B.ID = A.ID WHERE B.I32 > -998", {1, 2, 3}, {1, 1, 1}},
      {"SELECT A.ID, E.N FROM A LEFT JOIN E ON E.ID = A.ID", {0, 1, 2, 3, 4, 5}, {0, 0, 0, 0, 0, 0}},
      {"SELECT A.ID, E.N FROM A JOIN E ON E.ID = A.ID", {}, {}},
      {"SELECT * FROM E", {}, {}},
  };
  for (const Case& c : cases) {
    LocalEngine engine;
    engine.AddTable("A", 6);
    TGeneratedTable& b = engine.AddTable("B", 4, 2);
    auto* empty = static_cast<TSqlCustomTable*>(engine.access->Catalog().RegisterTable(new TSqlEmptyTable("E")));
    engine.access->Catalog().RegisterField(new sql::CInt64FieldDef(empty, "ID", 0));
    engine.access->Catalog().RegisterField(new sql::CInt32FieldDef(empty, "N"));
    b.FailReads(5, "B is busy", 1, 2);
    const Fetched fetched = engine.Run(engine.Command(engine.Open(c.text)));
    EXPECT_EQ(fetched.Ids(), c.ids) << c.text;
    std::vector<bool> joined;
    for (size_t k = 0; k < fetched.packet->RecordCount(); ++k) {
      joined.push_back(fetched.packet->RecordAt(static_cast<int32_t>(k)).Values[1] != nullptr);
    }
    EXPECT_EQ(joined, c.joined) << c.text;
  }
}

TEST(EngineTable, TheRecordTestRunsOnTheLoadedRowAndAMatchingRowIsTakenWhole) {
  LocalEngine engine;
  TGeneratedTable& table = engine.AddTable("GEN", 600);
  const auto session = OpenEngineCursor(*engine.access, engine.Open("SELECT ID, I32 FROM GEN WHERE I32 > 0"));
  sql::CSQLStatement& statement = session->Statement;
  sql::CTableCursor& cursor = *statement.Analysis.Cursors[0];
  const auto id = [&] {
    const uint8_t* data = cursor.RecordBuffer.FieldData(0);
    int64_t value = -1;
    if (data != nullptr) std::memcpy(&value, data, sizeof value);
    return value;
  };
  // I32 = 3 ID - 1000 is positive from ID 334 on.
  EXPECT_TRUE(EvaluateWhereClause(table, statement, cursor, 400));
  EXPECT_EQ(id(), 400);
  EXPECT_FALSE(EvaluateWhereClause(table, statement, cursor, 10));
  EXPECT_EQ(id(), 10);

  EXPECT_TRUE(ReadMatchingRow(table, statement, cursor, 500));
  EXPECT_EQ(id(), 500);
  EXPECT_FALSE(ReadMatchingRow(table, statement, cursor, 20));
  EXPECT_EQ(id(), 500);
  // Absent fields do not satisfy the condition.
  EXPECT_FALSE(ReadMatchingRow(table, statement, cursor, -1));
  EXPECT_EQ(id(), 500);

  const auto all = OpenEngineCursor(*engine.access, engine.Open("SELECT ID FROM GEN"));
  sql::CTableCursor& plain = *all->Statement.Analysis.Cursors[0];
  EXPECT_TRUE(EvaluateWhereClause(table, all->Statement, plain, 10));
  EXPECT_TRUE(ReadMatchingRow(table, all->Statement, plain, -1));
  EXPECT_EQ(plain.RecordBuffer.FieldData(0), nullptr);
}

}  // namespace
