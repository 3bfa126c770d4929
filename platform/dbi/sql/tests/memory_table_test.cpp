// The TSV test tables: the typed header and cells, faulty files, and Move and
// Locate of the in-memory table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/statement_search.h"
#include "platform/dbi/sql/tests/sql_tables.h"
#include "platform/dbi/sql/tests/tsv_tables.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {
namespace {

// Reads one row with values at the limits of their types and one that is null wherever a type has
// no empty form, then checks the raw bytes LoadRow puts in the buffer. The CRLF after the header
// and the blank line between the rows must not count as data, which is why two rows are expected.
TEST(TsvTableTest, EveryTypeAndOption) {
  const std::string header =
      "ID:INT64:key\tF:BOOL\tU8:UINT8\tU16:UINT16\tU32:UINT32\tI32:INT32\tD:DOUBLE\tS:STRING:xml:max=100\t"
      "T:DATETIME:hidden\tV:VECTOR";
  const std::string text = header + "\r\n" +
                           "-5\t1\t255\t65535\t4294967295\t-2147483648\t-1.5e3\ta\\tb\\\\c\\nd\xC3\xA4\t"
                           "281474976710655/-60\t1;-2;3\n"
                           "\n"
                           "\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\t1/32767\t\n";
  CSQLTableSet tables;
  CMemoryTable* table = AddTsvTable(tables, "Every", text);
  ASSERT_EQ(table->RowCount(), 2u);
  EXPECT_EQ(table->Name, "EVERY");
  std::string headers;
  // TsvFieldHeader is the reverse of the header parser: joined with tabs, its results must give
  // the same header again, options included.
  for (const auto& field : table->Fields) headers += (headers.empty() ? "" : "\t") + TsvFieldHeader(*field);
  EXPECT_EQ(headers, "ID:INT64:key\tF:BOOL\tU8:UINT8\tU16:UINT16\tU32:UINT32\tI32:INT32\tD:DOUBLE\t"
                     "S:STRING:xml:max=100\tT:DATETIME:hidden\tV:VECTOR");
  EXPECT_EQ(table->FindField("S")->IsXml, 1);
  EXPECT_TRUE(table->FindField("T")->Hidden);
  // The table is the first in its set, so the packed id equals the field index.
  EXPECT_EQ(table->FindField("V")->Id, 9);

  CTableRecordBuffer buffer(table);
  table->LoadRow(0, buffer);
  EXPECT_EQ(Read<int64_t>(buffer.FieldData(0)), -5);
  EXPECT_EQ(Read<uint8_t>(buffer.FieldData(1)), 1);
  EXPECT_EQ(Read<uint8_t>(buffer.FieldData(2)), 255);
  EXPECT_EQ(Read<uint16_t>(buffer.FieldData(3)), 65535);
  EXPECT_EQ(Read<uint32_t>(buffer.FieldData(4)), 4294967295u);
  // Written as a difference because 2147483648 does not fit in an int, so a plain minus before it
  // would give a wider type.
  EXPECT_EQ(Read<int32_t>(buffer.FieldData(5)), -2147483647 - 1);
  EXPECT_EQ(Read<double>(buffer.FieldData(6)), -1500.0);
  EXPECT_EQ(ReadText(buffer.FieldData(7)), u"a\tb\\c\nd\u00e4");
  // The time fills the low 48 bits and the bias the top 16. 281474976710655 is 2^48 - 1, hence
  // twelve F digits, and -60 as a signed 16-bit number is FFC4.
  EXPECT_EQ(Read<uint64_t>(buffer.FieldData(8)), 0xFFC4FFFFFFFFFFFFull);
  const uint8_t* v = buffer.FieldData(9);
  ASSERT_EQ(Read<uint32_t>(v), 3u);
  // A vector is a 32-bit count followed directly by 64-bit elements, so element i is at 4 + 8 * i
  // and element 1 at byte 12.
  EXPECT_EQ(Read<int64_t>(v + 12), -2);

  // The same buffer is used again on purpose: values of row 0 must not show through where row 1
  // has \N.
  table->LoadRow(1, buffer);
  for (int32_t field = 0; field < 7; ++field) EXPECT_EQ(buffer.FieldData(field), nullptr) << field;
  EXPECT_EQ(Read<uint16_t>(buffer.FieldData(7)), 0);  // an empty STRING is a value
  EXPECT_EQ(Read<uint64_t>(buffer.FieldData(8)), 0x7FFF000000000001ull);
  // An empty VECTOR cell is a vector of no elements and, like the empty STRING, not a null.
  EXPECT_EQ(Read<uint32_t>(buffer.FieldData(9)), 0u);
}

TEST(TsvTableTest, FaultyTextsAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    // The start of the expected message. An empty one marks a text that must parse.
    std::string error;
  };
  const Case cases[] = {
      {"", "no header line"},
      {"\n\n", "no header line"},
      {"A\n", "line 1: field \"A\" has no type"},
      {"A:INT8\n", "line 1: unknown type \"INT8\""},
      {"A:int64\n", "line 1: unknown type \"int64\""},
      {"1A:INT64\n", "line 1: bad field name \"1A\""},
      {std::string(33, 'A') + ":INT64\n", "line 1: bad field name"},
      {"A:INT64\ta:STRING\n", "line 1: field a given twice"},
      {"A:INT64:key\tB:INT64:key\n", "line 1: a second key field B"},
      {"A:STRING:key\n", "line 1: bad option \"key\" of field A"},
      {"A:INT64:xml\n", "line 1: bad option \"xml\""},
      {"A:STRING:max=0\n", "line 1: bad option \"max=0\""},
      {"A:STRING:max=65536\n", "line 1: bad option \"max=65536\""},
      {"A:STRING:max=1x\n", "line 1: bad option \"max=1x\""},
      {"A:INT64\n1\t2\n", "line 2: 2 cells for 1 fields"},
      {"A:INT64\tB:INT64\n1\n", "line 2: 1 cells for 2 fields"},
      {"A:INT64\n\n1\nx\n", "line 4: bad INT64 value of field A"},
      {"A:BOOL\n2\n", "line 2: bad BOOL value"},
      {"A:UINT8\n256\n", "line 2: bad UINT8 value"},
      {"A:UINT16\n-1\n", "line 2: bad UINT16 value"},
      {"A:INT32\n2147483648\n", "line 2: bad INT32 value"},
      {"A:INT64\n9223372036854775808\n", "line 2: bad INT64 value"},
      {"A:INT64\n 1\n", "line 2: bad INT64 value"},
      {"A:INT64\n\n", ""},
      {"A:DOUBLE\n1,5\n", "line 2: bad DOUBLE value"},
      {"A:DATETIME\n5\n", "line 2: bad DATETIME value"},
      {"A:DATETIME\n281474976710656/0\n", "line 2: bad DATETIME value"},
      {"A:DATETIME\n1/32768\n", "line 2: bad DATETIME value"},
      {"A:DATETIME\n-1/0\n", "line 2: bad DATETIME value"},
      {"A:VECTOR\n1;;2\n", "line 2: bad VECTOR value"},
      {"A:VECTOR\n1;\n", "line 2: bad VECTOR value"},
      {"A:STRING\na\\qb\n", "line 2: bad STRING value"},
      {"A:STRING\nab\\\n", "line 2: bad STRING value"},
  };
  for (const Case& c : cases) {
    TTsvTable table;
    std::string error;
    EXPECT_EQ(ParseTsvTable(c.text, &table, &error), c.error.empty()) << c.text;
    // Only the start is compared, so a row can stop before the detail, as the one with the name of
    // 33 letters does.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
}

TEST(TsvTableTest, FilesAndFolders) {
  CSQLTableSet tables;
  std::string error;
  ASSERT_TRUE(LoadTsvFolder(tables, SQL_FIXTURE_DIR, &error)) << error;
  ASSERT_EQ(tables.TableCount(), 3u);
  // The tables are registered in order of name, which a directory listing does not promise. Their
  // indexes, and so the packed field ids, stay the same from run to run.
  EXPECT_EQ(tables.Table(0)->Name, "ALARMS");
  EXPECT_EQ(tables.Table(1)->Name, "EVENTS");
  EXPECT_EQ(tables.Table(2)->Name, "MEDIACHANNELS");
  // EVENTS is in the set from the folder load, and a second table of that name is refused instead
  // of replacing the first. Errors begin with the path of the file.
  EXPECT_EQ(LoadTsvTable(tables, FixturePath("Events.tsv"), &error), nullptr);
  EXPECT_EQ(error, FixturePath("Events.tsv") + ": table EVENTS is already there");
  EXPECT_EQ(LoadTsvTable(tables, FixturePath("Missing.tsv"), &error), nullptr);
  EXPECT_EQ(error, FixturePath("Missing.tsv") + ": cannot be read");
  EXPECT_FALSE(LoadTsvFolder(tables, FixturePath("missing"), &error));

  // mkdtemp writes the final name over the X letters, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/halcyra-sql-tsv-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string bad = std::string(folder) + "/Bad.tsv";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is loaded.
  std::ofstream(bad) << "A:INT64\nx\n";
  CSQLTableSet other;
  EXPECT_FALSE(LoadTsvFolder(other, folder, &error));
  EXPECT_EQ(error, bad + ": line 2: bad INT64 value of field A");
  EXPECT_EQ(other.TableCount(), 0u);  // nothing registered from a bad file
  const std::string dashed = std::string(folder) + "/no-name.tsv";
  // The content is valid here, so only the hyphen in the file name, which would become the table
  // name, can be the reason for the refusal.
  std::ofstream(dashed) << "A:INT64\n";
  EXPECT_EQ(LoadTsvTable(other, dashed, &error), nullptr);
  EXPECT_EQ(error, dashed + ": the file name is no table name");
  // rmdir removes only an empty folder, so both files go first.
  unlink(bad.c_str());
  unlink(dashed.c_str());
  rmdir(folder);
}

class MemoryTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Record ids are the row positions 0 to 3. The key column has a duplicate, 3 at ids 1 and 3,
    // and a null at id 2, and its values are not in order.
    table_ = AddTsvTable(tables_, "T", "K:INT64:key\tN:STRING\n7\tseven\n3\tthree\n\\N\tnone\n3\tagain\n");
    // The cursor belongs to the statement and exists only once the table has been added, so
    // CursorAt must come after this.
    ASSERT_TRUE(statement_.Analysis.AddTable("T"));
    cursor_ = statement_.Analysis.CursorAt(0);
  }

  // The record id after a Move, or "-" when nothing was found.
  std::string Move(int32_t mode, int64_t& record_id) {
    bool found = true;
    EXPECT_TRUE(table_->Move(mode, record_id, found, statement_, *cursor_));
    if (!found) return "-";
    return std::to_string(record_id) + ":" + std::to_string(ReadText(cursor_->RecordBuffer.FieldData(1)).size());
  }

  // Declared before the statement, which takes its address: members are built in this order and
  // destroyed in reverse, so the set outlives the statement.
  CSQLTableSet tables_;
  CSQLStatement statement_{&tables_};
  CMemoryTable* table_ = nullptr;
  CTableCursor* cursor_ = nullptr;
};

// Mode 1 goes to the next record, 2 to the previous one, and 0 reads the record the id names.
// Running off an end is no error: Move returns true with found false and leaves the id at
// kAfterLast or kBeforeFirst, from where the other direction starts again.
TEST_F(MemoryTableTest, MoveThroughTheRows) {
  int64_t id = kBeforeFirst;
  EXPECT_EQ(Move(1, id), "0:5");
  EXPECT_EQ(Move(1, id), "1:5");
  EXPECT_EQ(Move(0, id), "1:5");
  EXPECT_EQ(Move(1, id), "2:4");
  EXPECT_EQ(Move(1, id), "3:5");
  EXPECT_EQ(Move(1, id), "-");
  EXPECT_EQ(id, kAfterLast);
  EXPECT_EQ(Move(1, id), "-");
  EXPECT_EQ(Move(2, id), "3:5");
  EXPECT_EQ(Move(2, id), "2:4");
  id = 0;
  EXPECT_EQ(Move(2, id), "-");
  EXPECT_EQ(id, kBeforeFirst);
  EXPECT_EQ(Move(2, id), "-");
  EXPECT_EQ(Move(0, id), "-");
  bool found = true;
  // Ids end at 3. An id that names no row makes the call itself fail, unlike the marker
  // kBeforeFirst above, which is merely not found.
  id = 4;
  EXPECT_FALSE(table_->Move(0, id, found, statement_, *cursor_));  // no such record
  EXPECT_FALSE(found);
  EXPECT_FALSE(table_->Move(3, id, found, statement_, *cursor_));
  // Only records that pass the cursor's conditions are found.
  CFieldCondition condition;
  condition.field = table_->FindField("K");
  condition.kind = kCondIsNull;
  cursor_->Conditions.push_back(condition);
  id = kBeforeFirst;
  EXPECT_EQ(Move(1, id), "2:4");
  EXPECT_EQ(Move(1, id), "-");
  // Five reads going forward and two going back, then three to reach id 2 under the condition and
  // one more for id 3. Moves that end at a marker or fail read nothing.
  EXPECT_EQ(table_->Reads.move_reads, 11);
}

TEST_F(MemoryTableTest, LocateByKey) {
  int64_t id = kBeforeFirst;
  bool found = false;
  const int64_t three = 3;
  // Locate takes a pointer to the key and returns true for a miss too; found tells the two apart.
  ASSERT_TRUE(table_->Locate(&three, found, id, false, statement_, *cursor_));
  EXPECT_TRUE(found);
  EXPECT_EQ(id, 1);  // the first row with the key
  const int64_t eight = 8;
  ASSERT_TRUE(table_->Locate(&eight, found, id, false, statement_, *cursor_));
  EXPECT_FALSE(found);
  // A null key matches nothing, not even row 2, whose own key is null.
  ASSERT_TRUE(table_->Locate(nullptr, found, id, false, statement_, *cursor_));
  EXPECT_FALSE(found);
  // With this flag set a miss counts as found and the buffer holds a row of nulls, which the null
  // FieldData below shows. The id still names the record of the last hit.
  ASSERT_TRUE(table_->Locate(&eight, found, id, true, statement_, *cursor_));
  EXPECT_TRUE(found);
  EXPECT_EQ(cursor_->RecordBuffer.FieldData(0), nullptr);
  EXPECT_EQ(cursor_->RecordBuffer.FieldData(1), nullptr);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(table_->Reads.locates, 4);
  // Only the hit on key 3 read a row. Misses, the null key and the row of nulls cost no read.
  EXPECT_EQ(table_->Reads.locate_reads, 1);
  EXPECT_EQ(table_->Reads.move_reads, 0);
}

// Every record id a scan of the cursor finds, forward or backward.
std::vector<int64_t> Scan(CMemoryTable& table, CSQLStatement& statement, CTableCursor& cursor, bool backward) {
  std::vector<int64_t> ids;
  // A scan starts at the marker outside the rows, so the first Move gives the first or last
  // record. After that the id is the only state carried from one step to the next.
  int64_t id = backward ? kAfterLast : kBeforeFirst;
  bool found = true;
  while (table.Move(backward ? 2 : 1, id, found, statement, cursor) && found) ids.push_back(id);
  return ids;
}

// Keys 10, 20, ..., 100 at record ids 0 to 9, N from 1 to 10 beside them.
class MemoryTableKeySeekTest : public ::testing::Test {
 protected:
  MemoryTableKeySeekTest() : statement_(&tables_) {
    std::string text = "K:INT64:key\tN:INT32\n";
    // Keys rise with the record ids, which the seek depends on. Row k has key 10 * k, N = k and id
    // k - 1.
    for (int k = 1; k <= 10; ++k) text += std::to_string(10 * k) + "\t" + std::to_string(k) + "\n";
    table_ = AddTsvTable(tables_, "T", text);
    statement_.Analysis.AddTable("T");
  }
  CTableCursor& Cursor() { return *statement_.Analysis.CursorAt(0); }
  // The value goes to both the single operand and the lower bound, so one helper serves
  // comparisons and intervals. Which of them counts depends on the kind.
  CFieldCondition On(const char* field, int32_t kind, int64_t value, int64_t upper = 0) const {
    CFieldCondition condition;
    condition.field = table_->FindField(field);
    condition.kind = kind;
    condition.value.number = value;
    condition.lower.number = value;
    condition.upper.number = upper;
    return condition;
  }

  CSQLTableSet tables_;
  CMemoryTable* table_ = nullptr;
  CSQLStatement statement_;
};

// Each case is scanned with the seek off and on; the ids must agree and only the number of reads
// may differ. For K >= 75 the first key inside is 80 at id 7, so 3 records are read instead of 10.
// A key of 35 that is not there, bounds in reverse order, and greater than kMax read nothing. Not
// equal and not between leave keys at both ends, so they still read all 10.
TEST_F(MemoryTableKeySeekTest, ReadsOnlyTheKeyRangeAndFindsTheSameRecords) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    int32_t kind;
    int64_t value;  // or the lower bound
    int64_t upper;
    std::vector<int64_t> ids;
    int64_t reads;  // records read with the seek
  };
  // Keys 10, 20, ..., 100 at record ids 0 to 9.
  const Case cases[] = {
      {kCondEqual, 30, 0, {2}, 1},
      {kCondEqual, 35, 0, {}, 0},
      {kCondGreaterEqual, 75, 0, {7, 8, 9}, 3},
      {kCondGreater, 80, 0, {8, 9}, 2},
      {kCondGreater, kMax, 0, {}, 0},
      {kCondLessEqual, 20, 0, {0, 1}, 2},
      {kCondLess, 20, 0, {0}, 1},
      {kCondLess, kMin, 0, {}, 0},
      {kCondBetween, 20, 40, {1, 2, 3}, 3},
      {kCondBetween + 1, 20, 40, {1, 2}, 2},
      {kCondBetween + 2, 20, 40, {2, 3}, 2},
      {kCondBetween + 3, 20, 40, {2}, 1},
      {kCondBetween, 50, 40, {}, 0},
      {kCondNotBetween, 20, 90, {0, 9}, 10},
      {kCondNotEqual, 50, 0, {0, 1, 2, 3, 5, 6, 7, 8, 9}, 10},
  };
  CTableCursor& cursor = Cursor();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.value));
    cursor.Conditions = {On("K", c.kind, c.value, c.upper)};
    for (const bool seek : {false, true}) {
      table_->SetKeySeek(seek);
      // The counter is reset for each scan and checked before the backward scan, which would add
      // its own reads.
      table_->Reads = {};
      EXPECT_EQ(Scan(*table_, statement_, cursor, false), c.ids);
      EXPECT_EQ(table_->Reads.move_reads, seek ? c.reads : 10);
      const std::vector<int64_t> reversed(c.ids.rbegin(), c.ids.rend());
      EXPECT_EQ(Scan(*table_, statement_, cursor, true), reversed);
    }
  }
  // Keys that do not rise with the record ids are read in full.
  CMemoryTable* unordered = AddTsvTable(tables_, "U", "K:INT64:key\n30\n10\n20\n");
  // The new table needs its own statement, since cursor 0 of the fixture's statement stands on T.
  CSQLStatement other(&tables_);
  ASSERT_TRUE(other.Analysis.AddTable("U"));
  CTableCursor& unordered_cursor = *other.Analysis.CursorAt(0);
  CFieldCondition condition;
  condition.field = unordered->FindField("K");
  condition.kind = kCondGreaterEqual;
  condition.value.number = 20;
  unordered_cursor.Conditions = {condition};
  unordered->SetKeySeek(true);
  // Keys 30, 10, 20 have their matches at ids 0 and 2 with a miss between them. Bounds on record
  // ids would not fit here, so the table reads all three rows even with the seek on.
  EXPECT_EQ(Scan(*unordered, other, unordered_cursor, false), (std::vector<int64_t>{0, 2}));
  EXPECT_EQ(unordered->Reads.move_reads, 3);
}

// The key bounds stand for the conditions they were made from: every other
// condition, on the key or not, is still tested, and a record read by id
// outside the bounds is tested in full.
TEST_F(MemoryTableKeySeekTest, ConditionsBesideTheKeyBoundsAreStillTested) {
  CFieldCondition in_list = On("K", kCondIn, 0);
  // The keys 40 and 90 are at ids 3 and 8. A list gives no bounds, so it has to be tested on each
  // record within those of the other condition.
  in_list.singles = {TSqlValueCell{40, {}}, TSqlValueCell{90, {}}};
  struct Case {
    const char* name;
    std::vector<CFieldCondition> conditions;
    std::vector<int64_t> ids;
  };
  // In the first case the bounds leave ids 1 to 7, the not-equal test drops id 4 (key 50) and N >=
  // 3 drops id 1, which gives 2, 3, 5, 6, 7. In the fourth, two conditions on the key narrow the
  // range together. The last expects nothing because N has a value in every row.
  const Case cases[] = {
      {"between, not equal, other field",
       {On("K", kCondBetween, 20, 80), On("K", kCondNotEqual, 50), On("N", kCondGreaterEqual, 3)},
       {2, 3, 5, 6, 7}},
      {"other field first", {On("N", kCondLess, 9), On("K", kCondGreater, 60)}, {6, 7}},
      {"in beside a bound", {On("K", kCondGreaterEqual, 30), in_list}, {3, 8}},
      {"two bounds", {On("K", kCondLess, 70), On("K", kCondGreaterEqual, 40)}, {3, 4, 5}},
      {"null test", {On("K", kCondGreater, 10), On("N", kCondIsNull, 0)}, {}},
  };
  CTableCursor& cursor = Cursor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cursor.Conditions = c.conditions;
    for (const bool seek : {false, true}) {
      table_->SetKeySeek(seek);
      EXPECT_EQ(Scan(*table_, statement_, cursor, false), c.ids);
      const std::vector<int64_t> reversed(c.ids.rbegin(), c.ids.rend());
      EXPECT_EQ(Scan(*table_, statement_, cursor, true), reversed);
    }
  }
  // A scan inside the bounds, then a read by id of a record outside them.
  table_->SetKeySeek(true);
  cursor.Conditions = {On("K", kCondGreaterEqual, 50)};
  EXPECT_EQ(Scan(*table_, statement_, cursor, false), (std::vector<int64_t>{4, 5, 6, 7, 8, 9}));
  // Record 1 has key 20, below the bound of 50. A read by id does not pass through the bounds, so
  // the key condition they replaced in the scan must be tested here. The record exists, so Move
  // returns true and only found is false.
  int64_t id = 1;
  bool found = true;
  ASSERT_TRUE(table_->Move(0, id, found, statement_, cursor));
  EXPECT_FALSE(found);
  // Key 70 is inside the bounds, so the same kind of read finds this record.
  id = 6;
  ASSERT_TRUE(table_->Move(0, id, found, statement_, cursor));
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace Zantor::Sql
