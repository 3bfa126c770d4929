// The engine operations of the local access object: statements become
// cursors, closing cancels what runs on them, conditions compile against a
// cursor, and the local data set and packet reach the driver through the
// transfer queue.
#include <gtest/gtest.h>

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/local_data_set.h"
#include "platform/dbi/data/testing/test_server_cursor.h"
#include "platform/dbi/data/tests/local_fetch_fixture.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/testing/test_abort_handler.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

using namespace fetch_test;
using raised_test::Catch;
namespace sql = Zantor::Sql;

TEST(EngineAccess, AStatementBecomesACursorWithItsColumnsAndARefusalIsRaised) {
  LocalEngine engine;
  engine.AddTable("GEN", 5, 4);
  sql::CResultColumns columns = nullptr;
  const int32_t cursor = OpenLocalStatement(*engine.access, "SELECT TXT, ID FROM GEN", columns);
  EXPECT_NE(cursor, 0);
  ASSERT_NE(columns, nullptr);
  EXPECT_STREQ(columns[0]->FieldName, "TXT");
  EXPECT_STREQ(columns[1]->FieldName, "ID");
  EXPECT_EQ(columns[2], nullptr);
  EXPECT_EQ(OpenEngineCursor(*engine.access, cursor)->Handle, static_cast<uint32_t>(cursor));

  const raised_test::Raised refused = Catch([&] { OpenLocalStatement(*engine.access, "SELECT ID FROM NONE", columns); });
  EXPECT_EQ(refused.error_class, kDBIClassSqlError);
  EXPECT_EQ(refused.code, sql::kErrUnknownTable);
  for (const int32_t unknown : {0, 999}) {
    const raised_test::Raised missing = Catch([&] { OpenEngineCursor(*engine.access, unknown); });
    EXPECT_EQ(missing.error_class, kDBIClassSqlError);
    EXPECT_EQ(missing.code, sql::kErrInvalCurHan);
    EXPECT_EQ(missing.message, sql::FormatParserError(sql::kErrInvalCurHan, 0, 0));
  }
}

TEST(EngineAccess, ClosingAnUnknownCursorAnswersFalseWithTheErrorRecordCleared) {
  LocalEngine engine;
  engine.AddTable("GEN", 5);
  const int32_t cursor = engine.Open("SELECT ID FROM GEN");
  sql::TSqlError error;
  sql::SetParserError(sql::kErrSyntax, 4, 7, error);
  EXPECT_FALSE(CloseEngineCursor(*engine.access, 999, error));
  EXPECT_EQ(error.error_class, sql::kErrNoErr);
  EXPECT_EQ(error.text, "");
  EXPECT_EQ(error.position, 0u);

  EXPECT_TRUE(CloseEngineCursor(*engine.access, cursor, error));
  EXPECT_FALSE(CloseEngineCursor(*engine.access, cursor, error));
  EXPECT_EQ(engine.access->Catalog().SessionCount(), 0u);
}

TEST(EngineAccess, ClosingCancelsTheRunningOperationAndDropsTheServerCursor) {
  LocalEngine engine;
  engine.AddTable("GEN", 5);
  const int32_t cursor = engine.Open("SELECT ID FROM GEN");
  const auto session = OpenEngineCursor(*engine.access, cursor);
  Korrin::IServerCursor* server = TTestServerCursor::Create(session.Get());
  engine.access->SetServerCursor(cursor, server);
  CSQLAbortHandler handler;
  handler.Start(-1);
  sql::TSqlError error;
  {
    const sql::CSQLSession::AbortAttachment attached(*session, &handler);
    EXPECT_TRUE(CloseEngineCursor(*engine.access, cursor, error));
  }
  // At once, without a test of the handler.
  EXPECT_EQ(handler.AbortState(), CSQLAbortHandler::kCancelled);
  EXPECT_EQ(engine.access->ServerCursor(cursor), nullptr);
  // Only the caller's reference is left.
  EXPECT_EQ(server->AddRef(), 2u);
  server->Release();
  server->Release();

  // Any other handler is asked to abort at the highest level.
  const int32_t other = engine.Open("SELECT ID FROM GEN");
  const auto other_session = OpenEngineCursor(*engine.access, other);
  sql::CTestAbortHandler test_handler;
  {
    const sql::CSQLSession::AbortAttachment attached(*other_session, &test_handler);
    EXPECT_TRUE(CloseEngineCursor(*engine.access, other, error));
  }
  EXPECT_EQ(test_handler.Requested(), Zantor::IAbortInterface::kCancelLevel);
}

TEST(EngineAccess, ConditionsCompileAgainstACursorAndStatementsGiveTheirText) {
  LocalEngine engine;
  engine.AddTable("GEN", 10);
  const auto cursor = OpenEngineCursor(*engine.access, engine.Open("SELECT ID FROM GEN WHERE ID < 8"));
  Zantor::ReferencePointer<sql::CSQLSession> statement = cursor;
  sql::TSqlError error;
  ASSERT_TRUE(PrepareForCursor(*engine.access, statement, "ID >= 5", *cursor, error));
  EXPECT_NE(statement.Get(), cursor.Get());
  std::u16string text;
  ASSERT_TRUE(StatementText(*statement, text, error));
  // The combined text the engine compiled the condition into.
  EXPECT_EQ(text, u"SELECT  ID  FROM  GEN  WHERE ( ID < 8) AND ( ID >= 5)");
  ASSERT_TRUE(StatementText(*cursor, text, error));
  EXPECT_EQ(text, u"SELECT ID FROM GEN WHERE ID < 8");

  Zantor::ReferencePointer<sql::CSQLSession> refused = cursor;
  EXPECT_FALSE(PrepareForCursor(*engine.access, refused, "NOPE = 1", *cursor, error));
  EXPECT_EQ(error.error_class, sql::kErrInvalidField);
  EXPECT_EQ(refused.Get(), cursor.Get());

  Zantor::ReferencePointer<sql::CSQLSession> never(new sql::CSQLSession(&engine.access->Catalog(), nullptr));
  EXPECT_FALSE(StatementText(*never, text, error));
  EXPECT_EQ(error.error_class, sql::kErrNotExecAble);
}

TEST(EngineAccess, ALocalDataSetAndPacketFetchThroughTheTransferQueue) {
  LocalEngine engine(true);
  engine.AddTable("GEN", 50, 4);
  Zantor::ReferencePointer<TCustomLocalDataSet> data_set(new TCustomLocalDataSet(engine.access.Get()));
  data_set->OpenStatement("SELECT ID, TXT FROM GEN", 0);
  Zantor::ReferencePointer<TCustomLocalDataPacket> packet(new TCustomLocalDataPacket(engine.access.Get(), nullptr));
  TPlxFetchParams params{};
  params.MaxRecords = 20;
  packet->Fetch(*data_set, kStatementUtf8, nullptr, 2, &params, TPlxBookmark{});
  TPlxDataPacketState state{};
  ASSERT_TRUE(packet->WaitForTransfer(state, 10000));
  EXPECT_EQ(state.Status, kStatusOnRow);
  EXPECT_EQ(state.RecordCount, 20);
  EXPECT_EQ(state.FieldCount, 2);
  int64_t id = -1;
  ASSERT_TRUE(packet->AsInt64(id, -1, 0));
  EXPECT_EQ(id, 19);

  // On from the packet's last row to the end.
  params.MaxRecords = 100;
  packet->Fetch(*data_set, kStatementUtf8, nullptr, 7, &params, TPlxBookmark{});
  ASSERT_TRUE(packet->WaitForTransfer(state, 10000));
  EXPECT_EQ(state.Status, kStatusEnd);
  EXPECT_EQ(state.RecordCount, 30);
  ASSERT_TRUE(packet->AsInt64(id, 0, 0));
  EXPECT_EQ(id, 20);

  // A statement of its own runs on a cursor that is closed afterwards.
  packet->ExecuteSql(kStatementUtf8, "SELECT TXT FROM GEN WHERE ID > 45", 2, &params, TPlxBookmark{});
  ASSERT_TRUE(packet->WaitForTransfer(state, 10000));
  EXPECT_EQ(state.RecordCount, 4);
  EXPECT_EQ(state.FieldCount, 1);
  EXPECT_EQ(engine.access->Catalog().SessionCount(), 1u);

  data_set->DoClose();
  EXPECT_EQ(engine.access->Catalog().SessionCount(), 0u);
}

}  // namespace
