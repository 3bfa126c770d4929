// Statements served by an SQL server: the rows pushed through the callback
// object are the engine's rows byte for byte, the server's failures, and the
// callback's COM contract and value methods.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "compat/com/com_iids.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/testing/test_server_cursor.h"
#include "platform/dbi/data/tests/local_fetch_fixture.h"
#include "platform/dbi/data/tests/raised.h"

namespace {

using namespace fetch_test;
using raised_test::Catch;
namespace sql = Zantor::Sql;

constexpr const char* kAllButTheBlob = "SELECT ID, I32, DBL, TXT, FLG, U8, U16, U32, TS, VEC FROM GEN";

// An engine whose cursor a test server can serve.
struct ServedEngine {
  ServedEngine() {
    engine.AddTable("GEN", 40, TGeneratedTable::kColumnCount);
    cursor = engine.Open(kAllButTheBlob);
    session = OpenEngineCursor(*engine.access, cursor);
  }
  // The test server serves the cursor from now on.
  TTestServerCursor& Serve() {
    Korrin::IServerCursor* created = TTestServerCursor::Create(session.Get());
    engine.access->SetServerCursor(cursor, created);
    created->Release();
    server = static_cast<TTestServerCursor*>(created);
    return *server;
  }

  LocalEngine engine;
  int32_t cursor = 0;
  Zantor::ReferencePointer<sql::CSQLSession> session;
  TTestServerCursor* server = nullptr;
};

TEST(ServerCursor, PushedRowsEqualTheEnginesRowsByteForByte) {
  struct Case {
    const char* label;
    uint16_t kind;
    int32_t mode;
    int32_t step;
    int64_t from;
    const char* condition;
    int32_t max_records;
    int32_t count;
  };
  const Case cases[] = {
      {"forward", kFetchKindFetch, 0, 1, -1, "", 32, 32},
      {"to the end", kFetchKindFetch, 0, 1, -1, "", 100, 40},
      {"backward", kFetchKindFetch, 1, -1, -1, "", 7, 7},
      {"after a row", kFetchKindFetch, 2, 1, 30, "", 32, 9},
      {"the bookmarked row", kFetchKindLocateBookmark, 2, 1, 12, "", 5, 5},
      {"three after a row", kFetchKindLocateBookmark, 3, 3, 12, "", 5, 5},
      {"a bookmark of no row", kFetchKindLocateBookmark, 2, 1, 90, "", 5, 0},
      {"where", kFetchKindLocateWhere, 0, 1, -1, "U8 >= 33", 32, 7},
      {"where nothing", kFetchKindLocateWhere, 0, 1, -1, "U8 > 200", 32, 0},
  };
  for (const Case& c : cases) {
    ServedEngine served;
    TLocalFetchCommand command = served.engine.Command(served.cursor, c.kind, c.mode);
    command.Params.Step = c.step;
    command.Params.MaxRecords = c.max_records;
    command.Params.Statement = c.condition;
    const Bytes position = RowBookmark(c.from);
    if (c.from >= 0) LocalEngine::SetPosition(command, {static_cast<int32_t>(position.size()), position.data()});
    const Fetched pulled = served.engine.Run(command);
    TTestServerCursor& server = served.Serve();
    const Fetched pushed = served.engine.Run(command);
    EXPECT_EQ(server.calls.load(), 1) << c.label;
    EXPECT_EQ(pushed.raw, pulled.raw) << c.label;
    EXPECT_EQ(pulled.count, c.count) << c.label;
  }
}

TEST(ServerCursor, FailuresOfTheServerAndOfItsRowsAreRaised) {
  {
    ServedEngine served;
    served.Serve().fail_with = -2147467259;
    const raised_test::Raised raised = Catch([&] { served.engine.Run(served.engine.Command(served.cursor)); });
    EXPECT_EQ(raised.error_class, kDBIClassSqlError);
    EXPECT_EQ(raised.code, -2147467259);
    EXPECT_EQ(raised.message, "SQL server error: -2147467259");
  }
  {
    ServedEngine served;
    served.Serve().extra_tables = 16;
    const raised_test::Raised raised = Catch([&] { served.engine.Run(served.engine.Command(served.cursor)); });
    EXPECT_EQ(raised.message, "Too many bookmark tables. Implementation limit exceeded.");
    EXPECT_EQ(raised.error_class, 0);
  }
  {
    // Sixteen tables fit.
    ServedEngine served;
    served.Serve().extra_tables = 15;
    TLocalFetchCommand command = served.engine.Command(served.cursor);
    command.Params.MaxRecords = 2;
    const Fetched fetched = served.engine.Run(command);
    EXPECT_EQ(fetched.count, 2);
    EXPECT_EQ(fetched.packet->RecordAt(1).Bookmark.Size, 24 + 16 * 12);
  }
}

// A cursor of a served statement with its callback, outside a transfer.
struct CallbackFixture {
  CallbackFixture() : result(Zantor::CreateSuccessResult()) {
    served.Serve();
    abort.Start(-1);
    cursor = std::make_unique<TSQLCursor>(served.engine.Command(served.cursor), *served.engine.access, abort, *result,
                                          nullptr);
    callback = cursor->Callback();
  }
  Bytes Written(size_t from) const {
    return Bytes(result->Data() + from, result->Data() + result->DataSize());
  }

  ServedEngine served;
  CSQLAbortHandler abort;
  Zantor::Buffer::PtrType result;
  std::unique_ptr<TSQLCursor> cursor;
  Korrin::IFetchCallback* callback = nullptr;
};

TEST(FetchCallback, QueryInterfaceAnswersTheObjectForItsInterfaceAndIUnknownOnly) {
  CallbackFixture fixture;
  Korrin::IFetchCallback* callback = fixture.callback;
  ASSERT_NE(callback, nullptr);
  struct Case {
    IID iid;
    HRESULT result;
    bool object;
  };
  const Case cases[] = {
      {Korrin::IID_IFetchCallback, S_OK, true},
      {com_ids::IID_IUnknown, S_OK, true},
      {com_ids::IID_IMarshal, E_NOINTERFACE, false},
      {Korrin::IID_IServerCursor, E_NOINTERFACE, false},
  };
  for (const Case& c : cases) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(callback->QueryInterface(c.iid, &out), c.result);
    EXPECT_EQ(out, c.object ? static_cast<void*>(callback) : nullptr);
    if (c.object) {
      EXPECT_EQ(callback->Release(), 1u);
    }
  }
  EXPECT_EQ(callback->QueryInterface(Korrin::IID_IFetchCallback, nullptr), E_POINTER);
}

TEST(FetchCallback, TheFinalReleaseDestroysADetachedCallback) {
  const int64_t before = TSQLCursor::TSQLCursorFetchCallback::LiveCount();
  Korrin::IFetchCallback* kept = nullptr;
  {
    CallbackFixture fixture;
    EXPECT_EQ(TSQLCursor::TSQLCursorFetchCallback::LiveCount(), before + 1);
    kept = fixture.callback;
    kept->AddRef();
  }
  // The cursor is gone: the server's late calls write nothing.
  EXPECT_EQ(kept->Int32(0, 5), E_UNEXPECTED);
  EXPECT_EQ(TSQLCursor::TSQLCursorFetchCallback::LiveCount(), before + 1);
  EXPECT_EQ(kept->Release(), 0u);
  EXPECT_EQ(TSQLCursor::TSQLCursorFetchCallback::LiveCount(), before);
}

template <class T>
Bytes Entry(uint16_t index, T value) {
  Bytes bytes(2 + sizeof value);
  std::memcpy(bytes.data(), &index, 2);
  std::memcpy(bytes.data() + 2, &value, sizeof value);
  return bytes;
}

Bytes Words(uint16_t index, std::initializer_list<uint32_t> words) {
  Bytes bytes(2);
  std::memcpy(bytes.data(), &index, 2);
  for (uint32_t word : words) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &word, 4);
  }
  return bytes;
}

TEST(FetchCallback, EveryValueMethodWritesTheIndexThenTheValue) {
  CallbackFixture fixture;
  Korrin::IFetchCallback& callback = *fixture.callback;
  const char16_t text[] = u"Zähler";
  const uint8_t blob[] = {1, 2, 3};
  const int64_t values[] = {-1, 1ll << 40};
  const Zantor::TZantorDateTime moment(13000000000123, -60);
  struct Case {
    const char* label;
    std::function<HRESULT()> call;
    std::function<Bytes(uint32_t at)> bytes;  // `at`: where the entry starts
  };
  const Case cases[] = {
      {"Bool", [&] { return callback.Bool(3, 1); }, [](uint32_t) { return Entry<uint8_t>(3, 1); }},
      {"UInt8", [&] { return callback.UInt8(4, 200); }, [](uint32_t) { return Entry<uint8_t>(4, 200); }},
      {"UInt16", [&] { return callback.UInt16(5, 65000); }, [](uint32_t) { return Entry<uint16_t>(5, 65000); }},
      {"Int16", [&] { return callback.Int16(6, -2); }, [](uint32_t) { return Entry<int16_t>(6, -2); }},
      {"UInt32", [&] { return callback.UInt32(7, 4000000000u); },
       [](uint32_t) { return Entry<uint32_t>(7, 4000000000u); }},
      {"Int32", [&] { return callback.Int32(8, -7); }, [](uint32_t) { return Entry<int32_t>(8, -7); }},
      {"Int64", [&] { return callback.Int64(9, -(1ll << 50)); },
       [](uint32_t) { return Entry<int64_t>(9, -(1ll << 50)); }},
      {"Float", [&] { return callback.Float(10, 0.5f); }, [](uint32_t) { return Entry<float>(10, 0.5f); }},
      {"Double", [&] { return callback.Double(11, -0.25); }, [](uint32_t) { return Entry<double>(11, -0.25); }},
      {"Unused", [&] { return callback.Unused(1, 2, 3, 4, 5); }, [](uint32_t) { return Bytes{}; }},
      {"DateTime", [&] { return callback.DateTime(12, &moment); },
       [&](uint32_t) { return Entry<Zantor::TZantorDateTime>(12, moment); }},
      {"String",
       [&] { return callback.String(13, 6, text); },
       [&](uint32_t) {
         Bytes bytes = Words(13, {6});
         const auto* units = reinterpret_cast<const uint8_t*>(text);
         bytes.insert(bytes.end(), units, units + 14);
         return bytes;
       }},
      {"Blob",
       [&] { return callback.Blob(14, 3, blob); },
       [&](uint32_t at) {
         Bytes bytes = Words(14, {3, at + 10});
         bytes.insert(bytes.end(), blob, blob + 3);
         return bytes;
       }},
      {"Int64Vector",
       [&] { return callback.Int64Vector(15, 2, values); },
       [&](uint32_t at) {
         Bytes bytes = Words(15, {2, at + 10});
         const auto* data = reinterpret_cast<const uint8_t*>(values);
         bytes.insert(bytes.end(), data, data + 16);
         return bytes;
       }},
      {"an empty String", [&] { return callback.String(16, 0, nullptr); },
       [](uint32_t) {
         Bytes bytes = Words(16, {0});
         bytes.insert(bytes.end(), {0, 0});
         return bytes;
       }},
  };
  for (const Case& c : cases) {
    const uint32_t at = fixture.result->DataSize();
    EXPECT_EQ(c.call(), S_OK) << c.label;
    EXPECT_EQ(fixture.Written(at), c.bytes(at)) << c.label;
  }
}

TEST(FetchCallback, BadArgumentsWriteNothing) {
  CallbackFixture fixture;
  Korrin::IFetchCallback& callback = *fixture.callback;
  const uint32_t size = fixture.result->DataSize();
  VARIANT_BOOL* no_stop = nullptr;
  EXPECT_EQ(callback.String(1, -1, u"x"), E_INVALIDARG);
  EXPECT_EQ(callback.String(1, 2, nullptr), E_POINTER);
  EXPECT_EQ(callback.Blob(1, -5, nullptr), E_INVALIDARG);
  EXPECT_EQ(callback.Blob(1, 5, nullptr), E_POINTER);
  EXPECT_EQ(callback.Int64Vector(1, -1, nullptr), E_INVALIDARG);
  EXPECT_EQ(callback.Int64Vector(1, 1, nullptr), E_POINTER);
  EXPECT_EQ(callback.DateTime(1, nullptr), E_POINTER);
  EXPECT_EQ(callback.EndRecord(0, no_stop), E_POINTER);
  EXPECT_EQ(callback.BeginRecord(0, -1, nullptr), E_INVALIDARG);
  EXPECT_EQ(callback.BeginRecord(0, 1, nullptr), E_POINTER);
  EXPECT_EQ(callback.DeferredValue(1, nullptr), E_POINTER);
  EXPECT_EQ(callback.FillDeferredValue(1, 1, nullptr), E_POINTER);
  EXPECT_EQ(fixture.result->DataSize(), size);
}

TEST(FetchCallback, ADeferredValueFilledLaterHoldsItsCountAndPositionAndItsValuesAtTheEnd) {
  CallbackFixture fixture;
  Korrin::IFetchCallback& callback = *fixture.callback;
  const Korrin::TSQLBookmarkEntry table{5, 0};
  ASSERT_EQ(callback.BeginRecord(0, 1, &table), S_OK);
  int32_t header = -1;
  ASSERT_EQ(callback.DeferredValue(2, &header), S_OK);
  EXPECT_EQ(fixture.Written(static_cast<uint32_t>(header) - 2), (Words(2, {0, 0})));
  ASSERT_EQ(callback.Int32(3, 9), S_OK);
  VARIANT_BOOL stop = VARIANT_TRUE;
  ASSERT_EQ(callback.EndRecord(0, &stop), S_OK);
  EXPECT_EQ(stop, VARIANT_FALSE);
  const uint32_t end = fixture.result->DataSize();
  const int64_t values[] = {11, -12, 13};
  EXPECT_EQ(callback.FillDeferredValue(header, 3, values), S_OK);
  uint32_t words[2];
  std::memcpy(words, fixture.result->Data() + header, 8);
  EXPECT_EQ(words[0], 3u);
  EXPECT_EQ(words[1], end);
  EXPECT_EQ(fixture.Written(end),
            Bytes(reinterpret_cast<const uint8_t*>(values), reinterpret_cast<const uint8_t*>(values) + 24));
  // Once only, and only a deferred header.
  EXPECT_EQ(callback.FillDeferredValue(header, 1, values), E_INVALIDARG);
  EXPECT_EQ(callback.FillDeferredValue(static_cast<int32_t>(end), 1, values), E_INVALIDARG);
  EXPECT_EQ(callback.FillDeferredValue(-1, 1, values), E_INVALIDARG);
  EXPECT_EQ(fixture.result->DataSize(), end + 24);
}

TEST(FetchCallback, BeginRecordWritesTheBookmarkAndSeventeenTablesAreRefused) {
  CallbackFixture fixture;
  Korrin::IFetchCallback& callback = *fixture.callback;
  std::vector<Korrin::TSQLBookmarkEntry> tables(17, Korrin::TSQLBookmarkEntry{7, 1});
  const uint32_t start = fixture.result->DataSize();
  EXPECT_EQ(callback.BeginRecord(0, 17, tables.data()), E_FAIL);
  EXPECT_EQ(fixture.result->DataSize(), start);
  const std::exception_ptr error = static_cast<TSQLCursor::TSQLCursorFetchCallback*>(fixture.callback)->TakeError();
  ASSERT_TRUE(error);
  const raised_test::Raised raised = Catch([&] { std::rethrow_exception(error); });
  EXPECT_EQ(raised.message, "Too many bookmark tables. Implementation limit exceeded.");

  // The statement's identifiers, position 0, the tables; the buffer grown once.
  ASSERT_EQ(callback.BeginRecord(0, 2, tables.data()), S_OK);
  const sql::CSQLSession& session = *fixture.served.session;
  Bytes want = Words(0, {2, session.Handle, session.TimeStamp, session.Serial, 0, 0});
  want.erase(want.begin(), want.begin() + 2);
  for (int k = 0; k < 2; ++k) {
    const Bytes entry = Words(0, {7, 0, 1});
    want.insert(want.end(), entry.begin() + 2, entry.end());
  }
  EXPECT_EQ(fixture.Written(start), want);
  EXPECT_GE(fixture.result->Capacity(), start + fixture.cursor->Limits().BufferReserve);
}

}  // namespace
