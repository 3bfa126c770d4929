#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A row of a statement for a later return: the session's header and, per
// table cursor, its table index and record id. Little-endian, packed:
//   0 table count n (0 to 16)   4 session handle   8 time stamp   12 serial
//   16 int64 position (-1 before first, -2 after last, 0 on a row)
//   24 + 12k int64 record id of entry k, 32 + 12k int32 table index
// Size 24 + 12n bytes, at most 216.

namespace Zantor::Sql {

class CTableCursor;

#pragma pack(push, 4)
struct TSQLBookmarkEntry {
  int64_t record_id;
  int32_t table_index;
};

struct TSQLBookmark {
  static constexpr int32_t kMaxTables = 16;
  static constexpr size_t kHeaderSize = 24;

  int32_t table_count = 0;
  int32_t session_handle = 0;
  int32_t time_stamp = 0;
  int32_t serial = 0;
  int64_t position = 0;
  TSQLBookmarkEntry entries[kMaxTables] = {};

  size_t Size() const { return kHeaderSize + sizeof(TSQLBookmarkEntry) * static_cast<size_t>(table_count); }
};
#pragma pack(pop)
static_assert(sizeof(TSQLBookmarkEntry) == 12);
static_assert(sizeof(TSQLBookmark) == 216);

// Header from the arguments, one entry per cursor in search order; more than
// 16 cursors raise "Too many bookmark tables. Implementation limit exceeded.".
void FillBookmark(TSQLBookmark& bookmark, int32_t session_handle, int32_t time_stamp, int32_t serial,
                  int64_t position, const std::vector<CTableCursor*>& cursors);
// Same count, and every cursor's table index among the entries.
bool BookmarkFits(const TSQLBookmark& bookmark, const std::vector<CTableCursor*>& cursors);
// Each cursor's restore record id from the first entry with its table index.
void ApplyBookmarkRestoreIds(const TSQLBookmark& bookmark, const std::vector<CTableCursor*>& cursors);
// Whether two bookmarks denote the same row (handle, stamp and serial aside).
bool SameBookmarkRow(const TSQLBookmark& a, const TSQLBookmark& b);

}  // namespace Zantor::Sql
