// The local fetch driver over the real engine with generated tables: limits,
// the fetch kinds and their status, aborts, closes, the repetitions while a
// minimum is not reached, blobs and the errors.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

#include "compat/clock.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/tests/local_fetch_fixture.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/sql/parser_error.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

using namespace fetch_test;
using raised_test::Catch;

// The result only points at the storage of bytes, so the vector has to outlive each use of the
// bookmark.
TPlxBookmark AsBookmark(const Bytes& bytes) { return {static_cast<int32_t>(bytes.size()), bytes.data()}; }

// Both ends are included and the sign of step picks the comparison: Range(9, 0, -1) counts down to
// 0, and Range(0, -1) is empty, which the abort cases use for a count of 0. The step must not be
// 0.
std::vector<int64_t> Range(int64_t from, int64_t to, int64_t step = 1) {
  std::vector<int64_t> ids;
  for (int64_t id = from; step > 0 ? id <= to : id >= to; id += step) ids.push_back(id);
  return ids;
}

// A clock whose pauses are recorded and pass at once, and whose time moves
// only by them and by Advance.
class RecordingClock final : public compat::Clock {
 public:
  // The instance installs itself as the clock and takes itself out again when destroyed. Tests
  // declare it before their engine, so it is still installed while the engine is being destroyed.
  RecordingClock() { compat::SetClock(this); }
  ~RecordingClock() override { compat::SetClock(nullptr); }
  uint64_t TickCount64() override { return ms_.load(); }
  std::chrono::system_clock::time_point Now() override {
    // A fixed start plus the same counter as TickCount64, so wall time and ticks advance together.
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000000 + ms_.load()));
  }
  // A million counts per millisecond: an Advance(30) moves this reading by 30000000.
  int64_t PerformanceCounter() override { return static_cast<int64_t>(ms_.load()) * 1000000; }
  // The pause is recorded and its time added before on_pause runs. The callback therefore gets a
  // number counted from 1, and whatever it changes is in place when Sleep returns to the driver.
  void Sleep(uint32_t ms) override {
    pauses.push_back(ms);
    Advance(ms);
    if (on_pause) on_pause(pauses.size());
  }
  void Advance(uint64_t ms) { ms_.fetch_add(ms); }

  std::vector<uint32_t> pauses;
  std::function<void(size_t)> on_pause;

 private:
  std::atomic<uint64_t> ms_{0};
};

// Checks TFetchLimits::From by itself, without an engine or cursor, so a wrong limit shows up here
// before it shows as a wrong row count in the fetch tests.
TEST(FetchLimits, EachLimitIsNormalised) {
  struct Case {
    int32_t max_records, min_records, max_bytes, min_bytes, max_time, min_time;
    // Where MaxBytes is defaulted, the expected reserve fits 8000 plus 196 per record: 1 record
    // gives 8196, 10 give 9960, 100 give 27600. 30000 records would give 5888000 and are held at
    // 0x400000, which is 4194304.
    uint32_t want_max_records, want_min_records, want_max_bytes, want_min_bytes, want_reserve, want_max_time,
        want_min_time;
    // True in the rows whose three minimums are all 0. A MinTime alone is enough to make it false,
    // as the last two rows show.
    bool no_minimum;
  };
  const Case cases[] = {
      // MaxRecords 0 gives 1; every default.
      {0, 0, 0, 0, 0, 0, 1, 0, 0x200000, 0, 8196, 0xFFFFFFFF, 0, true},
      // Above 30000 gives 30000; the reserve of the defaulted bytes is capped.
      {40000, 0, -1, 0, -1, 0, 30000, 0, 0x200000, 0, 0x400000, 0xFFFFFFFF, 0, true},
      // A negative count is a large one.
      {-5, 0, 0, 0, 0, 0, 30000, 0, 0x200000, 0, 0x400000, 0xFFFFFFFF, 0, true},
      {100, 0, 0, 0, 0, 0, 100, 0, 0x200000, 0, 27600, 0xFFFFFFFF, 0, true},
      // Bytes clamped to 16000 .. 0x600000; the reserve is MaxBytes + 8000 up to 0x400000.
      {10, 0, 1000, 0, 0, 0, 10, 0, 16000, 0, 24000, 0xFFFFFFFF, 0, true},
      {10, 0, 0x700000, 0, 0, 0, 10, 0, 0x600000, 0, 0x400000, 0xFFFFFFFF, 0, true},
      {10, 0, 100000, 0, 0, 0, 10, 0, 100000, 0, 108000, 0xFFFFFFFF, 0, true},
      // Times of 1 .. 99 ms become 100.
      {10, 0, 0, 0, 1, 0, 10, 0, 0x200000, 0, 9960, 100, 0, true},
      {10, 0, 0, 0, 99, 0, 10, 0, 0x200000, 0, 9960, 100, 0, true},
      {10, 0, 0, 0, 250, 0, 10, 0, 0x200000, 0, 9960, 250, 0, true},
      // Minimums at most their maximums; a minimum without MinTime gets 100 ms.
      {10, 20, 16000, 20000, 0, 0, 10, 10, 16000, 16000, 24000, 0xFFFFFFFF, 100, false},
      {10, 5, 0, 0, 0, 0, 10, 5, 0x200000, 0, 9960, 0xFFFFFFFF, 100, false},
      {10, 0, 0, 0, 200, 500, 10, 0, 0x200000, 0, 9960, 200, 200, false},
      {10, 0, 0, 0, 0, 300, 10, 0, 0x200000, 0, 9960, 0xFFFFFFFF, 300, false},
  };
  for (const Case& c : cases) {
    TSQLFetchCommandBaseParams params;
    params.MaxRecords = c.max_records;
    params.MinRecords = c.min_records;
    params.MaxBytes = c.max_bytes;
    params.MinBytes = c.min_bytes;
    params.MaxTime = c.max_time;
    params.MinTime = c.min_time;
    const TFetchLimits limits = TFetchLimits::From(params);
    // The label leaves out MinRecords and MinBytes.
    const std::string label = std::to_string(c.max_records) + "/" + std::to_string(c.max_bytes) + "/" +
                              std::to_string(c.max_time) + "/" + std::to_string(c.min_time);
    EXPECT_EQ(limits.MaxRecords, c.want_max_records) << label;
    EXPECT_EQ(limits.MinRecords, c.want_min_records) << label;
    EXPECT_EQ(limits.MaxBytes, c.want_max_bytes) << label;
    EXPECT_EQ(limits.MinBytes, c.want_min_bytes) << label;
    EXPECT_EQ(limits.BufferReserve, c.want_reserve) << label;
    EXPECT_EQ(limits.MaxTime, c.want_max_time) << label;
    EXPECT_EQ(limits.MinTime, c.want_min_time) << label;
    EXPECT_EQ(limits.NoMinimum, c.no_minimum) << label;
  }
}

// Both runs use the same cursor, and the second begins at row 0 again: mode 0 starts from the
// first row and doesn't go on from where the last transfer stopped. With 50000 rows the record
// limit ends each run before the end of the table, hence the on-row status.
TEST(LocalFetch, MaxRecordsZeroFetchesOneRowAndAboveTheLimitThirtyThousand) {
  LocalEngine engine;
  engine.AddTable("GEN", 50000, 1);
  const int32_t cursor = engine.Open("SELECT ID FROM GEN");
  TLocalFetchCommand command = engine.Command(cursor);
  command.Params.MaxRecords = 0;
  const Fetched one = engine.Run(command);
  EXPECT_EQ(one.status, kStatusOnRow);
  EXPECT_EQ(one.Ids(), std::vector<int64_t>{0});

  command.Params.MaxRecords = 40000;
  const Fetched many = engine.Run(command);
  EXPECT_EQ(many.count, 30000);
  EXPECT_EQ(many.Ids(), Range(0, 29999));
  EXPECT_EQ(many.status, kStatusOnRow);
}

// The size is tested after a row has been written, with 32 bytes kept for the end, so the row that
// crosses the limit is still delivered whole.
TEST(LocalFetch, MaxBytesStopsTheRowThatReachesItWithRoomForTheEnd) {
  LocalEngine engine;
  engine.AddTable("GEN", 50000, TGeneratedTable::kColumnCount);
  // 48-byte rows: a bookmark of one table, ID, 0xFFFF.
  const int32_t narrow = engine.Open("SELECT ID FROM GEN");
  TLocalFetchCommand command = engine.Command(narrow);
  command.Params.MaxRecords = 30000;
  command.Params.MaxBytes = 1000;  // raised to 16000
  const Fetched small = engine.Run(command);
  // 9 + 48 n + 32 >= 16000 first for n = 333.
  EXPECT_EQ(small.count, 333);
  // The 9 bytes are the answer flag and the 4-byte status and count. With 333 rows of 36 + 2 + 8 +
  // 2 bytes the result has 15993 bytes; 332 rows would give 15945, and 15945 + 32 is still below
  // 16000.
  EXPECT_EQ(small.result->DataSize(), 9u + 333 * 48);
  EXPECT_LE(small.result->DataSize(), 16000u);

  // MaxBytes 0 allows 2 MiB: the row that reaches 2 MiB - 32 is the last.
  const int32_t wide = engine.Open("SELECT * FROM GEN");
  command = engine.Command(wide);
  command.Params.MaxRecords = 30000;
  command.Params.MaxBytes = 0;
  const Fetched large = engine.Run(command);
  ASSERT_GT(large.count, 1);
  EXPECT_LT(large.count, 30000);
  const auto* start = large.result->Data();
  // Record -1 is the last one. Its bookmark points into the result's own buffer, so the difference
  // from the start is the offset at which the last row begins.
  const auto last_row = static_cast<uint32_t>(
      static_cast<const uint8_t*>(large.packet->RecordAt(-1).Bookmark.Bookmark) - start);
  // Together the two checks pin the stopping row without knowing the row sizes: with the last row
  // the limit is reached, and without it, at the offset where that row begins, it was not.
  EXPECT_GE(large.result->DataSize() + 32, 0x200000u);
  EXPECT_LT(last_row + 32, 0x200000u);
}

// Reaching an edge gives the end or beginning status even when no row was delivered, as after the
// last row. The not-found status belongs to the two locate kinds, when their starting row does not
// exist.
TEST(LocalFetch, KindsModesAndTheStatusOfThePositionReached) {
  struct Case {
    const char* label;
    uint16_t kind;
    int32_t mode;
    int32_t step;
    int64_t from;  // the position's row, or -1 for none
    const char* text;
    int32_t max_records;
    int32_t status;
    std::vector<int64_t> ids;
  };
  // Mode is read differently for each kind. For a plain fetch, 0 starts at the first row, 1 at the
  // last, 2 next to the position, and 3 gives the last row alone. For a bookmark, 2 starts on the
  // row itself and 3 moves by Step first: from row 5 with step 2 come 7 and 9. For a condition, 0,
  // 1 and 2 find the first, last and next match; modes 0 and 1 then deliver neighbouring rows
  // despite a Step of 5, and mode 1 runs backward although Step is positive.
  const Case cases[] = {
      {"forward to the end", kFetchKindFetch, 0, 1, -1, "", 32, kStatusEnd, Range(0, 9)},
      {"backward to the beginning", kFetchKindFetch, 1, -1, -1, "", 32, kStatusBeginning, Range(9, 0, -1)},
      {"stopped by MaxRecords", kFetchKindFetch, 0, 1, -1, "", 4, kStatusOnRow, Range(0, 3)},
      {"every third row", kFetchKindFetch, 0, 3, -1, "", 32, kStatusEnd, {0, 3, 6, 9}},
      {"after a row", kFetchKindFetch, 2, 1, 3, "", 32, kStatusEnd, Range(4, 9)},
      {"before a row", kFetchKindFetch, 2, -1, 3, "", 32, kStatusBeginning, Range(2, 0, -1)},
      {"after the last row", kFetchKindFetch, 2, 1, 9, "", 32, kStatusEnd, {}},
      {"before the first row", kFetchKindFetch, 2, -1, 0, "", 32, kStatusBeginning, {}},
      {"the last row", kFetchKindFetch, 3, 1, -1, "", 32, kStatusOnRow, {9}},
      {"a statement against the cursor", kFetchKindFetch, 0, 1, -1, "ID >= 5", 32, kStatusEnd, Range(5, 9)},
      {"the bookmarked row", kFetchKindLocateBookmark, 2, 1, 5, "", 32, kStatusEnd, Range(5, 9)},
      {"two after the bookmarked row", kFetchKindLocateBookmark, 3, 2, 5, "", 32, kStatusEnd, {7, 9}},
      {"a bookmark of no row", kFetchKindLocateBookmark, 2, 1, 20, "", 32, kStatusNotFound, {}},
      {"the first satisfying row", kFetchKindLocateWhere, 0, 5, -1, "ID >= 7", 32, kStatusEnd, Range(7, 9)},
      {"the last satisfying row", kFetchKindLocateWhere, 1, 5, -1, "ID <= 2", 32, kStatusBeginning,
       Range(2, 0, -1)},
      {"the next satisfying row", kFetchKindLocateWhere, 2, 1, 2, "I32 > -993", 2, kStatusOnRow, {3, 4}},
      {"no satisfying row", kFetchKindLocateWhere, 0, 1, -1, "ID = 100", 32, kStatusNotFound, {}},
  };
  LocalEngine engine;
  engine.AddTable("GEN", 10);
  for (const Case& c : cases) {
    // A new cursor for each case keeps the result independent of where an earlier case ended.
    const int32_t cursor = engine.Open("SELECT ID, I32 FROM GEN");
    TLocalFetchCommand command = engine.Command(cursor, c.kind, c.mode);
    command.Params.Step = c.step;
    command.Params.MaxRecords = c.max_records;
    command.Params.Statement = c.text;
    // This local owns the bytes the bookmark points at, so it has to stay in scope until Run
    // returns. For a from of -1 it is built but not handed over.
    const Bytes position = RowBookmark(c.from);
    if (c.from >= 0) LocalEngine::SetPosition(command, AsBookmark(position));
    const Fetched fetched = engine.Run(command);
    EXPECT_EQ(fetched.status, c.status) << c.label;
    EXPECT_EQ(fetched.count, static_cast<int32_t>(c.ids.size())) << c.label;
    EXPECT_EQ(fetched.Ids(), c.ids) << c.label;
  }
}

// Builds the expected bytes of one row by hand and compares them with the raw result, which fixes
// the row layout byte for byte.
TEST(LocalFetch, RowsCarryTheEnginesBookmarksAndEveryValueByItsType) {
  LocalEngine engine;
  engine.AddTable("GEN", 10, TGeneratedTable::kColumnCount);
  const int32_t cursor = engine.Open("SELECT ID, I32, DBL, TXT, FLG, U8, U16, U32, TS, VEC, BLB FROM GEN");
  TLocalFetchCommand command = engine.Command(cursor);
  command.Params.MaxRecords = 5;
  const Fetched fetched = engine.Run(command);
  ASSERT_EQ(fetched.count, 5);
  // The open session supplies the handle, time stamp and serial that the engine puts into its
  // bookmarks; they can't be written down as constants.
  const auto session = OpenEngineCursor(*engine.access, cursor);
  // Row 4: the bookmark, then every field but DBL (NULL) and BLB's data.
  Bytes want;
  const auto put = [&](const void* bytes, size_t size) {
    want.insert(want.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  };
  // The first 16 bytes of the bookmark: a table count of 1, then the three values that identify
  // the cursor.
  const int32_t header[4] = {1, static_cast<int32_t>(session->Handle), static_cast<int32_t>(session->TimeStamp),
                             static_cast<int32_t>(session->Serial)};
  put(header, sizeof header);
  // The position lands at offset 16, the record number at 24 and the table at 32, which makes the
  // 36 bytes that RowBookmark also produces.
  const int64_t position = 0;
  const int64_t record = 4;
  const int32_t table = 0;
  put(&position, 8);
  put(&record, 8);
  put(&table, 4);
  // A field is its 2-byte column index followed directly by the value. NULL fields are left out,
  // so the index is what tells a reader which column comes next; here it jumps from 1 to 3.
  const auto entry = [&](uint16_t index, const Bytes& value) {
    put(&index, 2);
    put(value.data(), value.size());
  };
  const auto of = [](auto value) {
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
  };
  entry(0, of(int64_t{4}));
  entry(1, of(int32_t{-988}));
  // Text is a 4-byte count of characters, then two bytes for each character and a two-byte
  // terminator that the count of 2 does not include.
  entry(3, Bytes{2, 0, 0, 0, 'R', 0, '4', 0, 0, 0});
  entry(4, Bytes{0});
  entry(5, Bytes{4});
  entry(6, of(uint16_t{28}));
  // The product is formed in 64 bits and cut to 32: 4 * 2654435761 is 10617743044, which leaves
  // 2027808452.
  entry(7, of(uint32_t{static_cast<uint32_t>(4ull * 2654435761u)}));
  const uint64_t ms = TGeneratedTable::kFirstTime + 4000;
  // The time takes the low six bytes of the millisecond value, lowest first, followed by the bytes
  // 60 and 0.
  entry(8, Bytes{uint8_t(ms), uint8_t(ms >> 8), uint8_t(ms >> 16), uint8_t(ms >> 24), uint8_t(ms >> 32),
                 uint8_t(ms >> 40), 60, 0});
  const TPlxRecord last = fetched.packet->RecordAt(4);
  // The offset of the vector's header, counted from the start of the whole result and not of the
  // row. The 2 stands for the column index, which entry has not yet appended at this point, so
  // this must be computed before entry(9, ...).
  const auto vector_header = static_cast<uint32_t>(want.size() + 2) +
                             static_cast<uint32_t>(static_cast<const uint8_t*>(last.Bookmark.Bookmark) -
                                                   fetched.result->Data());
  Bytes vector = of(uint32_t{1});
  // The header is the count and this position, 8 bytes together, and the data follows at once, so
  // it begins at the header's offset plus 8.
  const Bytes data_position = of(vector_header + 8);
  vector.insert(vector.end(), data_position.begin(), data_position.end());
  const Bytes value = of(int64_t{4});
  vector.insert(vector.end(), value.begin(), value.end());
  entry(9, vector);
  // Run was given no blob list, so the blob's length and position both stay 0.
  entry(10, Bytes(8, 0));
  const uint16_t end = 0xFFFF;
  put(&end, 2);
  const auto row = static_cast<size_t>(static_cast<const uint8_t*>(last.Bookmark.Bookmark) - fetched.result->Data());
  // Compares the copy taken before the packet read the result, because reading changes the vector
  // header. Running to the end of the copy also shows that nothing follows the last row.
  EXPECT_EQ(Bytes(fetched.raw.begin() + static_cast<std::ptrdiff_t>(row), fetched.raw.end()), want);
}

// Requests an abort when the engine reads the row after the first `rows`.
struct AbortCase {
  const char* label;
  // Called from inside the engine's read of position 100, the 101st row, when rows 0 to 99 are
  // complete.
  std::function<void(LocalEngine&, int32_t cursor)> request;
  uint16_t flags;
  int32_t status;
  int32_t count;
};

TEST(LocalFetch, SoftAbortsKeepTheRowsAndHardAbortsAndClosesDiscardThem) {
  const AbortCase cases[] = {
      {"soft", [](LocalEngine& e, int32_t) { e.abort.SetAbortLevel(CSQLAbortHandler::kStop); }, 0, kStatusOnRow,
       100},
      {"hard", [](LocalEngine& e, int32_t) { e.abort.SetAbortLevel(CSQLAbortHandler::kDiscard); }, 0,
       kStatusAborted, 0},
      {"hard without blob data", [](LocalEngine& e, int32_t) { e.abort.SetAbortLevel(CSQLAbortHandler::kDiscard); },
       kFetchFlagNoBlobData, kStatusAborted, 0},
      {"the cursor closed from another thread",
       [](LocalEngine& e, int32_t cursor) {
         // The closing thread is joined inside the read callback, while the transfer still holds
         // the cursor's lock. CloseEngineCursor therefore has to return without waiting for the
         // transfer to finish, or the test would hang here.
         bool closed = false;
         std::thread closer([&] {
           Zantor::Sql::TSqlError error;
           closed = CloseEngineCursor(*e.access, cursor, error);
         });
         closer.join();
         EXPECT_TRUE(closed);
       },
       kFetchFlagNoBlobData, kStatusAborted, 0},
      {"the stop handle", [](LocalEngine& e, int32_t) { e.access->stop.Set(); }, 0, kStatusAborted, 0},
  };
  for (const AbortCase& c : cases) {
    // The access object is created with a stop handle, which the last case sets.
    LocalEngine engine(true);
    TGeneratedTable& table = engine.AddTable("GEN", 1000);
    const int32_t cursor = engine.Open("SELECT ID FROM GEN");
    table.OnRead([&](int64_t position) {
      if (position == 100) c.request(engine, cursor);
    });
    TLocalFetchCommand command = engine.Command(cursor);
    command.Params.MaxRecords = 1000;
    command.Params.Flags = c.flags;
    const Fetched fetched = engine.Run(command);
    // A soft abort keeps the 100 finished rows and reports an ordinary on-row status; a hard
    // abort, a close and the stop handle all report kStatusAborted and no rows, with or without
    // the blob flag.
    EXPECT_EQ(fetched.status, c.status) << c.label;
    EXPECT_EQ(fetched.count, c.count) << c.label;
    EXPECT_EQ(fetched.Ids(), Range(0, c.count - 1)) << c.label;
    if (c.status == kStatusAborted) {
      // The answer flag and the two slots only.
      EXPECT_EQ(fetched.result->DataSize(), 9u) << c.label;
    }
  }
}

TEST(LocalFetch, AnAbortBeforeTheStartRunsNoCommand) {
  LocalEngine engine;
  TGeneratedTable& table = engine.AddTable("GEN", 10);
  const int32_t cursor = engine.Open("SELECT ID FROM GEN");
  // before_run is called after the handler's Start and before RunLocalFetch, so the abort belongs
  // to this transfer and is already pending when the driver begins.
  engine.before_run = [&] { engine.abort.SetAbortLevel(CSQLAbortHandler::kStop); };
  const Fetched fetched = engine.Run(engine.Command(cursor));
  EXPECT_EQ(fetched.count, 0);
  // A soft abort gives the same status here as in the middle of a scan, even with no rows. The
  // zero read calls show that the table was not touched.
  EXPECT_EQ(fetched.status, kStatusOnRow);
  EXPECT_EQ(table.ReadCalls(), 0);
}

TEST(LocalFetch, AMinimumRepeatsWithGrowingPausesAndGoesOnAfterTheLastRow) {
  struct Case {
    const char* label;
    int32_t min_records;
    int32_t min_time;
    int32_t step;
    size_t grow_at_pause;  // 0: the table keeps its 3 rows
    std::vector<uint32_t> pauses;
    std::vector<int64_t> ids;
  };
  // Pauses grow by 10 ms up to 50 and end once their sum reaches MinTime: 10 + 20 + 30 + 40 is
  // 100, and four more of 50 make 300. With rows added in the second pause, the next repetition
  // goes on after row 2, finds rows 3 and 4, and the minimum of 5 is met after 30 ms.
  const Case cases[] = {
      {"the default MinTime of 100 ms passes", 5, 0, 1, 0, {10, 20, 30, 40}, {0, 1, 2}},
      {"MinTime 300 ms", 5, 300, 1, 0, {10, 20, 30, 40, 50, 50, 50, 50}, {0, 1, 2}},
      {"rows added during the second pause", 5, 0, 1, 2, {10, 20}, {0, 1, 2, 3, 4}},
      {"a backward transfer never repeats", 5, 0, -1, 0, {}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    RecordingClock clock;
    LocalEngine engine;
    TGeneratedTable& table = engine.AddTable("GEN", 3);
    clock.on_pause = [&](size_t pause) {
      // Pauses are numbered from 1, so a grow_at_pause of 0 never matches.
      if (pause == c.grow_at_pause) table.SetRowCount(5);
    };
    const int32_t cursor = engine.Open("SELECT ID FROM GEN");
    // A backward case needs mode 1 to start at the last row.
    TLocalFetchCommand command = engine.Command(cursor, kFetchKindFetch, c.step > 0 ? 0 : 1);
    command.Params.Step = c.step;
    command.Params.MaxRecords = 100;
    command.Params.MinRecords = c.min_records;
    command.Params.MinTime = c.min_time;
    const Fetched fetched = engine.Run(command);
    // The exact sequence can be compared because only the pauses move this clock; reading rows
    // takes no time here.
    EXPECT_EQ(clock.pauses, c.pauses) << c.label;
    EXPECT_EQ(fetched.Ids(), c.ids) << c.label;
  }
}

TEST(LocalFetch, MaxTimeEndsTheRowThatPassesIt) {
  struct Case {
    int32_t max_time;
    int32_t count;
  };
  // Each row read takes 30 ms of the clock.
  const Case cases[] = {{0, 10}, {50, 4}, {100, 4}, {200, 7}};
  for (const Case& c : cases) {
    RecordingClock clock;
    LocalEngine engine;
    TGeneratedTable& table = engine.AddTable("GEN", 10);
    table.OnRead([&](int64_t) { clock.Advance(30); });
    const int32_t cursor = engine.Open("SELECT ID FROM GEN");
    TLocalFetchCommand command = engine.Command(cursor);
    command.Params.MaxTime = c.max_time;
    const Fetched fetched = engine.Run(command);
    EXPECT_EQ(fetched.count, c.count) << c.max_time;
  }
}

// Blobs are taken for later and appended by Transfer: data of length bytes
// 0xC0 + k, its position in the header.
class TestBlobs : public TSqlBlobTransferList {
 public:
  // Keeps the header as an offset into the result, which stays valid while the buffer grows. The
  // returned length is what the tests later expect in the header's first word.
  int32_t Add(const TZbkBlobDesc& blob, int32_t header) override {
    added.push_back({blob, header});
    return static_cast<int32_t>(blob.length);
  }
  // Set by the test itself and independent of the blobs in added.
  uint32_t PendingBytes() const override { return pending; }
  void Transfer(Zantor::Buffer& buffer, CSQLAbortHandler*) override {
    ++transfers;
    for (const auto& [blob, header] : added) {
      // The position is taken before the bytes are appended, so it names the first of them. Data()
      // is called again afterwards because appending may move the buffer's storage.
      const uint32_t position = buffer.DataSize();
      for (uint32_t k = 0; k < blob.length; ++k) buffer.AppendUInt8(static_cast<uint8_t>(0xC0 + k));
      std::memcpy(buffer.Data() + header + 4, &position, 4);
    }
  }
  void Clear() override { added.clear(); }

  std::vector<std::pair<TZbkBlobDesc, int32_t>> added;
  uint32_t pending = 0;
  int transfers = 0;
};

TEST(LocalFetch, BlobsGoToTheBlobListWhichAppendsTheirDataUnlessFlagBitZero) {
  for (const uint16_t flags : {uint16_t{0}, kFetchFlagNoBlobData}) {
    LocalEngine engine;
    engine.AddTable("GEN", 10, TGeneratedTable::kColumnCount);
    const int32_t cursor = engine.Open("SELECT ID, BLB FROM GEN");
    TLocalFetchCommand command = engine.Command(cursor);
    command.Params.Flags = flags;
    TestBlobs blobs;
    const Fetched fetched = engine.Run(command, &blobs);
    ASSERT_EQ(fetched.count, 10);
    // Row 3 has no blob.
    ASSERT_EQ(blobs.added.size(), 9u);
    // With the flag set the blobs are still added to the list, but Transfer is not called.
    EXPECT_EQ(blobs.transfers, flags == 0 ? 1 : 0);
    for (const auto& [blob, header] : blobs.added) {
      uint32_t words[2];
      // Reads the header from the raw copy, since the packet rewrites blob headers in the result.
      std::memcpy(words, fetched.raw.data() + header, 8);
      EXPECT_EQ(words[0], blob.length);
      EXPECT_EQ(blob.position, 4096u * blob.key_low);
      if (flags == 0) {
        // The data lies beyond the header's own 8 bytes; without a transfer the position keeps its
        // 0.
        EXPECT_GT(words[1], static_cast<uint32_t>(header) + 8);
      } else {
        EXPECT_EQ(words[1], 0u);
      }
    }
    if (flags == 0) {
      // Row 5's 5 bytes read back through the packet.
      const TPlxRecord row = fetched.packet->RecordAt(5);
      ASSERT_NE(row.Values[1], nullptr);
      uint32_t size;
      std::memcpy(&size, row.Values[1], 4);
      EXPECT_EQ(size, 5u);
    }
  }
}

TEST(LocalFetch, ThePendingBlobBytesCountTowardsMaxBytes) {
  LocalEngine engine;
  engine.AddTable("GEN", 10, TGeneratedTable::kColumnCount);
  const int32_t cursor = engine.Open("SELECT ID FROM GEN");
  TLocalFetchCommand command = engine.Command(cursor);
  command.Params.MaxBytes = 16000;
  TestBlobs blobs;
  // The pending 15815 bytes make the third row land exactly on the limit: 9 + 144 + 32 + 15815 is
  // 16000, while two rows give 15952. One byte less would let a fourth row in.
  blobs.pending = 16000 - 32 - 9 - 48 * 3;
  EXPECT_EQ(engine.Run(command, &blobs).count, 3);
}

TEST(LocalFetch, ErrorsOfTheCommandAndOfTheEngine) {
  LocalEngine engine;
  engine.AddTable("GEN", 10);
  const int32_t cursor = engine.Open("SELECT ID FROM GEN");
  struct Case {
    uint16_t kind;
    int32_t mode;
    int32_t cursor;
    const char* text;
    int32_t error_class;
    int32_t code;
    std::string message;
  };
  const std::string prefix = "Command 'ExecuteFetchCommand";
  // Class 1010 reports a bad kind or mode of the command, and 1006 what the engine or its parser
  // raised. An unknown kind such as 3 has no kind name in its message. A condition of blanks only
  // counts as missing, not as a syntax error.
  const Case cases[] = {
      {kFetchKindLocateWhere, 4, cursor, "ID = 1", 1010, 0,
       "Command 'ExecuteFetchCommand (sfkLocateWhere)' called with invalid parameter 'LocateWhereMode'."},
      {3, 0, cursor, "", 1010, 0, "Command 'ExecuteFetchCommand' called with invalid parameter 'FetchKind'."},
      {kFetchKindFetch, 4, cursor, "", 1010, 0,
       "Command 'ExecuteFetchCommand (sfkFetch)' called with invalid parameter 'LocateMode'."},
      {kFetchKindFetch, -1, cursor, "", 1010, 0,
       "Command 'ExecuteFetchCommand (sfkFetch)' called with invalid parameter 'LocateMode'."},
      {kFetchKindLocateBookmark, 5, cursor, "", 1010, 0,
       "Command 'ExecuteFetchCommand (sfkLocateBookmark)' called with invalid parameter 'LocateBookmarkMode'."},
      {kFetchKindFetch, 0, 999, "", 1006, Zantor::Sql::kErrInvalCurHan,
       Zantor::Sql::FormatParserError(Zantor::Sql::kErrInvalCurHan, 0, 0)},
      {kFetchKindFetch, 0, cursor, "ID >", 1006, Zantor::Sql::kErrSyntax, ""},
      {kFetchKindLocateWhere, 0, cursor, "  ", 1006, Zantor::Sql::kErrMissWhere,
       Zantor::Sql::FormatParserError(Zantor::Sql::kErrMissWhere, 0, 0)},
  };
  for (const Case& c : cases) {
    TLocalFetchCommand command = engine.Command(c.cursor, c.kind, c.mode);
    command.Params.Statement = c.text;
    const raised_test::Raised raised = Catch([&] { engine.Run(command); });
    EXPECT_EQ(raised.error_class, c.error_class) << c.kind << " " << c.mode;
    EXPECT_EQ(raised.code, c.code) << c.kind << " " << c.mode;
    // An empty expected message stands for a syntax error, of which only the beginning is
    // compared.
    if (!c.message.empty()) {
      EXPECT_EQ(raised.message, c.message);
    } else {
      EXPECT_EQ(raised.message.rfind("Error: class=ParserErrors, type=Syntax", 0), 0u) << raised.message;
    }
  }
}

// Seven failures are used up by the retries and the row still arrives. With eight, the last
// attempt fails too, and its error reaches the caller.
TEST(LocalFetch, FileErrorsAreRetriedSevenTimesAndTheEighthIsRaisedAsItIs) {
  for (const int failures : {7, 8}) {
    LocalEngine engine;
    TGeneratedTable& table = engine.AddTable("GEN", 10);
    const int32_t cursor = engine.Open("SELECT ID FROM GEN");
    table.FailReads(failures, "block 7 cannot be read", 38, 4711);
    TLocalFetchCommand command = engine.Command(cursor);
    // One row is enough, so all the failures fall on the same read.
    command.Params.MaxRecords = 1;
    if (failures == 7) {
      EXPECT_EQ(engine.Run(command).Ids(), std::vector<int64_t>{0});
      continue;
    }
    try {
      engine.Run(command);
      ADD_FAILURE() << "nothing raised";
    } catch (const EDbiFileError& e) {
      EXPECT_EQ(e.Message(), "block 7 cannot be read");
      EXPECT_EQ(e.ErrorCode(), 38);
      EXPECT_EQ(e.ClassValue(), 4711);
    }
  }
}

TEST(LocalFetch, TheCursorsLockIsHeldForTheWholeTransfer) {
  LocalEngine engine;
  TGeneratedTable& table = engine.AddTable("GEN", 10);
  const int32_t cursor = engine.Open("SELECT ID FROM GEN");
  const auto session = OpenEngineCursor(*engine.access, cursor);
  std::vector<bool> taken;
  table.OnRead([&](int64_t) {
    bool entered = false;
    // The attempt is made on a separate thread, so that it tells whether others are kept out while
    // a row is being read. If it does get in, it leaves at once and the lock stays usable.
    std::thread other([&] {
      entered = session->Lock.TryEnter();
      if (entered) session->Lock.Leave();
    });
    other.join();
    taken.push_back(entered);
  });
  engine.Run(engine.Command(cursor));
  // One failed attempt for each of the 10 rows: the lock is not let go between rows. The next
  // check shows that it is free once Run has returned.
  EXPECT_EQ(taken, std::vector<bool>(10, false));
  EXPECT_TRUE(session->Lock.TryEnter());
  session->Lock.Leave();
}

}  // namespace
