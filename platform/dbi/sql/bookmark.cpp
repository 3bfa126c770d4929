#include "platform/dbi/sql/bookmark.h"

#include <algorithm>
#include <cstring>

#include "framework/base/exception.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/sql/table_cursor.h"
#include "platform/dbi/sql/table_def.h"

namespace Zantor::Sql {

namespace {

// The first entry with the table index, or null.
const TSQLBookmarkEntry* FindEntry(const TSQLBookmark& bookmark, int32_t table_index) {
  const int32_t count = bookmark.table_count < 0 ? 0 : std::min(bookmark.table_count, TSQLBookmark::kMaxTables);
  for (int32_t k = 0; k < count; ++k) {
    if (bookmark.entries[k].table_index == table_index) return &bookmark.entries[k];
  }
  return nullptr;
}

void CheckTableCount(size_t count) {
  if (count > static_cast<size_t>(TSQLBookmark::kMaxTables)) ThrowTooManyBookmarkTables();
}

}  // namespace

void ThrowTooManyBookmarkTables() {
  throw ZantorException(std::u16string(u"Too many bookmark tables. Implementation limit exceeded."), 0, 0);
}

TSQLBookmark TSQLBookmark::Empty() {
  TSQLBookmark bookmark;
  bookmark.position = -1;
  for (TSQLBookmarkEntry& entry : bookmark.entries) entry.record_id = -1;
  return bookmark;
}

TSQLBookmark TSQLBookmark::Validate(const TPlxBookmark& given) {
  TSQLBookmark bookmark = Empty();
  if (!given.IsSet()) return bookmark;
  int32_t count = 0;
  if (given.Size >= static_cast<int32_t>(kHeaderSize)) std::memcpy(&count, given.Bookmark, sizeof count);
  if (given.Size < static_cast<int32_t>(kHeaderSize) || count < 0 || count > kMaxTables ||
      int64_t(given.Size) != int64_t(kHeaderSize) + int64_t(sizeof(TSQLBookmarkEntry)) * count) {
    throw EDBI(kTextInvalidBookmark, kInvalidBookmark, kDBIClassDataSet);
  }
  std::memcpy(&bookmark, given.Bookmark, static_cast<size_t>(given.Size));
  return bookmark;
}

void TSQLBookmark::SetTables(int32_t count, const TSQLBookmarkEntry* tables) {
  if (count < 0) ThrowInvalidParameter("count", "TSQLBookmark::SetTables");
  CheckTableCount(static_cast<size_t>(count));
  table_count = count;
  if (count != 0) std::memcpy(entries, tables, sizeof(TSQLBookmarkEntry) * static_cast<size_t>(count));
}

void TSQLBookmark::Write(Buffer& buffer) const {
  const int32_t count = std::clamp(table_count, 0, kMaxTables);
  buffer.AppendInt32(count);
  buffer.AppendInt32(session_handle);
  buffer.AppendInt32(time_stamp);
  buffer.AppendInt32(serial);
  buffer.AppendInt64(position);
  buffer.Append(entries, sizeof(TSQLBookmarkEntry) * static_cast<size_t>(count));
}

void FillBookmark(TSQLBookmark& bookmark, int32_t session_handle, int32_t time_stamp, int32_t serial,
                  int64_t position, std::span<CTableCursor* const> cursors) {
  FillBookmarkFrom(bookmark, session_handle, time_stamp, serial, position, cursors);
}

bool BookmarkFits(const TSQLBookmark& bookmark, std::span<CTableCursor* const> cursors) {
  if (bookmark.table_count != static_cast<int32_t>(cursors.size())) return false;
  for (const CTableCursor* cursor : cursors) {
    if (FindEntry(bookmark, cursor->Table->Index) == nullptr) return false;
  }
  return true;
}

void ApplyBookmarkRestoreIds(const TSQLBookmark& bookmark, std::span<CTableCursor* const> cursors) {
  for (CTableCursor* cursor : cursors) {
    if (const TSQLBookmarkEntry* entry = FindEntry(bookmark, cursor->Table->Index)) {
      cursor->RestoreRecordId = entry->record_id;
    }
  }
}

bool SameBookmarkRow(const TSQLBookmark& a, const TSQLBookmark& b) {
  if (a.table_count != b.table_count) return false;
  const bool both_off_an_end =
      (a.position == kAfterLast && b.position == kAfterLast) || (a.position == kBeforeFirst && b.position == kBeforeFirst);
  const int32_t count = a.table_count < 0 ? 0 : std::min(a.table_count, TSQLBookmark::kMaxTables);
  for (int32_t k = 0; k < count; ++k) {
    const TSQLBookmarkEntry* other = FindEntry(b, a.entries[k].table_index);
    if (other == nullptr) return false;
    if (other->record_id != a.entries[k].record_id && !both_off_an_end) return false;
  }
  return true;
}

}  // namespace Zantor::Sql
