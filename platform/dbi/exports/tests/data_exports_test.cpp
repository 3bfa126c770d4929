// The data set and packet exports over local data sets and packets of the
// local engine (generated tables): open, descriptions, fetches, locates,
// statements of a packet's own, texts and the close.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/data/local_data_set.h"
#include "platform/dbi/data/tests/local_fetch_fixture.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

// Drives the exported data set and packet calls against an in-process engine holding one generated
// table. The fixture enters a local data set and a local packet in the shared data object list,
// and the tests reach both only through their handles. A fetch, a locate or a statement starts a
// transfer on the packet; Accept has to take that transfer over before its rows are read. Refused
// calls are checked through the calling thread's last error.
constexpr int32_t kWaitMs = 10000;

struct LastError {
  int32_t error_class = -1;
  int32_t code = -1;
  std::string message;
};

// Keeps -1 in both numbers when no error is set, so that case cannot pass for class 0 or code 0.
// The message is copied out of the pointer the export hands back.
LastError Error() {
  TPlxDBIErrorInfo info{};
  LastError error;
  if (!PlxDBIGetLastError(&info)) return error;
  return {info.ErrorClass, info.ErrorCode, info.Message};
}

// Appends instead of replacing, so several reads into one vector can be compared in order. The
// length is passed in, so the text is not scanned for a terminator.
void CollectText(void* user, const char* text, int32_t length) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(text, static_cast<size_t>(length));
}

class LocalDataExports : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_.AddTable("GEN", 10, 11);
    data_set_ = DataObjectHandles().Add(new TCustomLocalDataSet(engine_.access.Get()));
    packet_ = DataObjectHandles().Add(new TCustomLocalDataPacket(engine_.access.Get(), nullptr));
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the engine is still alive while both handles are
    // given up.
    EXPECT_TRUE(PlxDataSet_Destroy(data_set_));
    EXPECT_TRUE(PlxDataPacket_Destroy(packet_));
  }

  // Accepts the pending transfer: its record count, or -1.
  int32_t Accept() {
    // A failed call and a transfer not completed within kWaitMs both give -1, which no expected
    // row count matches.
    TPlxDataPacketState state{};
    uint8_t completed = 0;
    if (!PlxDataPacket_Accept(packet_, &state, &completed, kWaitMs) || completed != 1) return -1;
    return state.RecordCount;
  }
  // Reads column 0, so the statement must select ID first. Record -1 is the last row: with IDs 0
  // to 9 loaded it gives 9.
  int64_t Id(int32_t record) {
    int64_t id = -1;
    uint8_t present = 0;
    EXPECT_TRUE(PlxDataPacket_AsInt64(packet_, record, 0, &id, &present)) << Error().message;
    return id;
  }

  fetch_test::LocalEngine engine_{true};
  uint32_t data_set_ = 0;
  uint32_t packet_ = 0;
};

TEST_F(LocalDataExports, OpenFetchAndReadTheEnginesRows) {
  ASSERT_TRUE(PlxDataSet_OpenSqlA(data_set_, "SELECT ID, TXT, DBL, VEC FROM GEN", 0)) << Error().message;
  int32_t kind = -1;
  ASSERT_TRUE(PlxDataSet_Kind(data_set_, &kind));
  EXPECT_EQ(kind, PLXDBI_DATASET_LOCAL);
  int32_t count = -1;
  ASSERT_TRUE(PlxDataSet_FieldCount(data_set_, &count));
  EXPECT_EQ(count, 4);
  TPlxFieldDesc field{};
  uint8_t found = 0;
  // Names match without regard to case: "txt" in "gen" finds TXT, and the description reports the
  // table as GEN. Field indexes count from 0.
  ASSERT_TRUE(PlxDataSet_FindField(data_set_, &field, "txt", "gen", &found));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(field.Type, PLXDBI_FIELD_STRING);
  EXPECT_EQ(field.Index, 1);
  EXPECT_STREQ(field.TableName, "GEN");

  int32_t transfer = -5;
  ASSERT_TRUE(PlxDataPacket_FetchA(packet_, data_set_, &transfer, nullptr, 2, nullptr, nullptr, nullptr))
      << Error().message;
  EXPECT_GE(transfer, 0);
  ASSERT_EQ(Accept(), 10);
  EXPECT_EQ(Id(-1), 9);
  std::vector<std::string> texts;
  uint8_t present = 9;
  ASSERT_TRUE(PlxDataPacket_AsAnsiString(packet_, 4, 1, CollectText, &texts, &present));
  // A vector field is read as text with its elements joined by semicolons.
  ASSERT_TRUE(PlxDataPacket_AsAnsiString(packet_, 5, 3, CollectText, &texts, &present));
  EXPECT_EQ(texts, (std::vector<std::string>{"R4", "5;-5"}));
  // Row 4 has a null DBL.
  double value = 7;
  // The preset 7 shows that a null field writes 0; only the present flag tells it from a stored
  // zero.
  ASSERT_TRUE(PlxDataPacket_AsFloat(packet_, 4, 2, &value, &present));
  EXPECT_EQ(value, 0);
  EXPECT_EQ(present, 0);
  int32_t whole = -1;
  ASSERT_TRUE(PlxDataPacket_AsInt(packet_, 3, 2, &whole, &present));
  EXPECT_EQ(whole, 0);  // 0.75 cut toward zero
  EXPECT_EQ(present, 1);
}

TEST_F(LocalDataExports, LocatesAndStatementsOfThePacketsOwn) {
  int32_t transfer = -5;
  // Closed: no locate.
  EXPECT_FALSE(PlxDataPacket_LocateWhereA(packet_, data_set_, &transfer, "ID = 3", 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(Error().code, 1);
  // A refused locate leaves the caller's transfer number as it was.
  EXPECT_EQ(transfer, -5);
  ASSERT_TRUE(PlxDataSet_SetSQLStatementA(data_set_, "SELECT ID FROM GEN"));
  ASSERT_TRUE(PlxDataSet_Open(data_set_, 0)) << Error().message;
  ASSERT_TRUE(PlxDataPacket_LocateWhereA(packet_, data_set_, &transfer, "ID = 3", 0, nullptr, nullptr, nullptr))
      << Error().message;
  // The located row and the rows after it.
  ASSERT_EQ(Accept(), 7);
  EXPECT_EQ(Id(0), 3);
  EXPECT_EQ(Id(-1), 9);
  // The rows from the located one's bookmark on.
  std::vector<uint8_t> mark;
  // The bytes are copied inside the callback. If it never ran, the vector would stay empty and the
  // size check below would stop the test.
  PlxDataPacket_Bookmark(
      packet_, 0,
      [](void* user, const void* data, int32_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(user)->assign(bytes, bytes + size);
      },
      &mark);
  ASSERT_EQ(mark.size(), 36u);
  TPlxFetchParams params{};
  params.MaxRecords = 2;
  ASSERT_TRUE(PlxDataPacket_LocateBookmark(packet_, data_set_, &transfer, mark.data(), int32_t(mark.size()), 0,
                                           &params))
      << Error().message;
  // The bookmarked row itself is included, and MaxRecords ends the transfer after IDs 3 and 4.
  ASSERT_EQ(Accept(), 2);
  EXPECT_EQ(Id(0), 3);
  EXPECT_EQ(Id(1), 4);

  const char16_t statement[] = u"SELECT TXT FROM GEN WHERE ID > 6";
  // Takes no data set handle: the packet runs the statement itself and gets IDs 7, 8 and 9.
  ASSERT_TRUE(PlxDataPacket_ExecuteSqlW(packet_, &transfer, statement, nullptr, 2, nullptr, nullptr))
      << Error().message;
  ASSERT_EQ(Accept(), 3);
  int32_t count = -1;
  // The field count export accepts a packet handle too and describes the packet's own statement.
  ASSERT_TRUE(PlxDataSet_FieldCount(packet_, &count));
  EXPECT_EQ(count, 1);
  // The one session belongs to the data set that is still open; the packet's statement has left
  // none behind.
  EXPECT_EQ(engine_.access->Catalog().SessionCount(), 1u);
  ASSERT_TRUE(PlxDataSet_Close(data_set_));
  EXPECT_EQ(engine_.access->Catalog().SessionCount(), 0u);
}

TEST_F(LocalDataExports, AnEngineRefusalIsTheExportsError) {
  EXPECT_FALSE(PlxDataSet_OpenSqlA(data_set_, "SELECT NOPE FROM GEN", 0));
  EXPECT_EQ(Error().error_class, 1006);
  int32_t count = -1;
  // After a refused open the data set's handle still answers, with no fields.
  ASSERT_TRUE(PlxDataSet_FieldCount(data_set_, &count));
  EXPECT_EQ(count, 0);
}

}  // namespace
