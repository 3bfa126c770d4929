// Table cursors and bookmarks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/sql/bookmark.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_set.h"
#include "platform/dbi/sql/tests/sql_tables.h"

namespace Zantor::Sql {
namespace {

class CursorTest : public ::testing::Test {
 protected:
  // `count` tables of two INT64 fields, one cursor each.
  void MakeCursors(int count) {
    for (int i = 0; i < count; ++i) {
      CTableDef* table = set_.RegisterTable(new TestTable("T" + std::to_string(i)));
      set_.RegisterField(new CInt64FieldDef(table, "A", 0));
      set_.RegisterField(new CInt64FieldDef(table, "B"));
      owned_.push_back(std::make_unique<CTableCursor>(table));
      cursors_.push_back(owned_.back().get());
    }
  }

  CSQLTableSet set_;
  std::vector<std::unique_ptr<CTableCursor>> owned_;
  std::vector<CTableCursor*> cursors_;
};

TEST_F(CursorTest, GetFieldValue) {
  MakeCursors(2);
  CTableCursor& cursor = *cursors_[1];
  const uint8_t* address = reinterpret_cast<const uint8_t*>(1);
  bool no_row = false;
  EXPECT_TRUE(cursor.GetFieldValue(0x10001, &address, &no_row));
  EXPECT_EQ(address, nullptr);
  EXPECT_TRUE(no_row);
  EXPECT_FALSE(cursor.GetFieldValue(0x00001, &address, &no_row));  // another table's field
  EXPECT_FALSE(cursor.GetFieldValue(0x10002, &address, &no_row));  // past the fields
  EXPECT_FALSE(cursor.GetFieldValue(0x20000, &address, &no_row));  // no table of the statement

  ASSERT_TRUE(cursor.RecordBuffer.SetInt64(1, 42));
  cursor.HasRow = true;
  EXPECT_TRUE(cursor.GetFieldValue(0x10001, &address, &no_row));
  EXPECT_FALSE(no_row);
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(*reinterpret_cast<const int64_t*>(address), 42);
  EXPECT_TRUE(cursor.GetFieldValue(0x10000, &address, &no_row));
  EXPECT_EQ(address, nullptr);
  EXPECT_FALSE(no_row);

  // The active buffer is the one read.
  CTableRecordBuffer scratch(cursor.Table);
  ASSERT_TRUE(scratch.SetInt64(0, 7));
  cursor.ActiveBuffer = &scratch;
  EXPECT_TRUE(cursor.GetFieldValue(0x10000, &address, &no_row));
  ASSERT_NE(address, nullptr);
}

TEST_F(CursorTest, ResetAndRestore) {
  MakeCursors(1);
  CTableCursor& cursor = *cursors_[0];
  EXPECT_EQ(cursor.RecordId, -1);
  EXPECT_EQ(cursor.RestoreRecordId, -1);
  EXPECT_EQ(cursor.ActiveBuffer, &cursor.RecordBuffer);
  cursor.HasRow = true;
  cursor.Located = true;
  cursor.Reset(true);
  EXPECT_EQ(cursor.RecordId, -2);
  EXPECT_FALSE(cursor.HasRow);
  EXPECT_FALSE(cursor.Located);
  EXPECT_FALSE(cursor.Restore);
  cursor.Reset(false);
  EXPECT_EQ(cursor.RecordId, -1);

  cursor.RestoreRecordId = 17;
  cursor.Reset(true);
  EXPECT_EQ(cursor.RecordId, 17);
  EXPECT_TRUE(cursor.Restore);
  cursor.ClearRestore();
  EXPECT_EQ(cursor.RestoreRecordId, -1);
  EXPECT_FALSE(cursor.Restore);
  cursor.RestoreRecordId = -2;  // an end is no record to restore
  cursor.Reset(false);
  EXPECT_EQ(cursor.RecordId, -1);
  EXPECT_FALSE(cursor.Restore);
}

TEST_F(CursorTest, BookmarkLayout) {
  MakeCursors(16);
  for (size_t k = 0; k < cursors_.size(); ++k) cursors_[k]->RecordId = 100 + static_cast<int64_t>(k);
  TSQLBookmark bookmark;
  FillBookmark(bookmark, 5, 6, 7, 0, cursors_);
  EXPECT_EQ(bookmark.Size(), 216u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&bookmark);
  const uint8_t header[] = {16, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 24), std::vector<uint8_t>(std::begin(header), std::end(header)));
  // Entry 1: record id 101 at 36, table index 1 at 44.
  const uint8_t entry[] = {101, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes + 36, bytes + 48), std::vector<uint8_t>(std::begin(entry), std::end(entry)));
  EXPECT_TRUE(BookmarkFits(bookmark, cursors_));

  MakeCursors(1);
  try {
    FillBookmark(bookmark, 5, 6, 7, 0, cursors_);
    FAIL() << "17 tables made a bookmark";
  } catch (const ZantorException& error) {
    EXPECT_STREQ(error.what(), "Too many bookmark tables. Implementation limit exceeded.");
  }
}

TEST_F(CursorTest, FitsAndRestoreIds) {
  MakeCursors(3);
  cursors_[0]->RecordId = 10;
  cursors_[1]->RecordId = 11;
  cursors_[2]->RecordId = 12;
  TSQLBookmark bookmark;
  FillBookmark(bookmark, 1, 0, 0, 0, cursors_);
  EXPECT_EQ(bookmark.Size(), 60u);
  const std::vector<CTableCursor*> two(cursors_.begin(), cursors_.begin() + 2);
  EXPECT_FALSE(BookmarkFits(bookmark, two));
  TSQLBookmark foreign = bookmark;
  foreign.entries[2].table_index = 9;
  EXPECT_FALSE(BookmarkFits(foreign, cursors_));

  ApplyBookmarkRestoreIds(bookmark, cursors_);
  for (size_t k = 0; k < cursors_.size(); ++k) {
    EXPECT_EQ(cursors_[k]->RestoreRecordId, 10 + static_cast<int64_t>(k));
    cursors_[k]->Reset(false);
    EXPECT_EQ(cursors_[k]->RecordId, 10 + static_cast<int64_t>(k));
  }
}

TEST_F(CursorTest, Comparison) {
  MakeCursors(2);
  cursors_[0]->RecordId = 1;
  cursors_[1]->RecordId = 2;
  TSQLBookmark a, b;
  FillBookmark(a, 1, 2, 3, 0, cursors_);
  FillBookmark(b, 4, 5, 6, 0, cursors_);
  EXPECT_TRUE(SameBookmarkRow(a, b));  // handle, stamp and serial aside
  std::swap(b.entries[0], b.entries[1]);
  EXPECT_TRUE(SameBookmarkRow(a, b));  // matched by table index
  b.entries[0].record_id = 9;
  EXPECT_FALSE(SameBookmarkRow(a, b));
  a.position = b.position = -2;
  EXPECT_TRUE(SameBookmarkRow(a, b));
  b.position = -1;
  EXPECT_FALSE(SameBookmarkRow(a, b));
  a.position = -1;
  EXPECT_TRUE(SameBookmarkRow(a, b));
  b.table_count = 1;
  EXPECT_FALSE(SameBookmarkRow(a, b));
  TSQLBookmark empty_a, empty_b;
  empty_b.position = 5;
  EXPECT_TRUE(SameBookmarkRow(empty_a, empty_b));
}

}  // namespace
}  // namespace Zantor::Sql
