#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "framework/base/buffer.h"

// A row of a statement for a later return: the session's header and, per
// table cursor, its table index and record id. Little-endian, packed:
//   0 table count n (0 to 16)   4 session handle   8 time stamp   12 serial
//   16 int64 position (-1 before first, -2 after last, 0 on a row)
//   24 + 12k int64 record id of entry k, 32 + 12k int32 table index
// Size 24 + 12n bytes, at most 216. The result data hands these bytes on
// without looking into them: it only copies, checks and writes them.

namespace Zantor::Sql {

class CTableCursor;

// How a bookmark is handed around: its size in bytes and its bytes (native
// layout). Size 0 or no bytes: no bookmark.
struct TPlxBookmark {
  int32_t Size = 0;
  const void* Bookmark = nullptr;

  bool IsSet() const { return Size != 0 && Bookmark != nullptr; }
};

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

  // Header words 0 but the position (-1, the two words at 16 and 20), no
  // tables, every entry's record id -1.
  static TSQLBookmark Empty();
  // A caller's bookmark in the 216-byte form; no bookmark gives Empty().
  // Unless the size is at least 24, the count at most 16 and the size 24 +
  // 12 x count, raises EDBI "Invalid bookmark." (class 1007, code 11).
  static TSQLBookmark Validate(const TPlxBookmark& bookmark);
  // The count and that many entries; more than 16 raise "Too many bookmark
  // tables. Implementation limit exceeded.", a negative count class 1.
  void SetTables(int32_t count, const TSQLBookmarkEntry* tables);
  // Appends the header and the table entries.
  void Write(Buffer& buffer) const;
};
#pragma pack(pop)
static_assert(sizeof(TSQLBookmarkEntry) == 12);
static_assert(sizeof(TSQLBookmark) == 216);

// Raises "Too many bookmark tables. Implementation limit exceeded.".
[[noreturn]] void ThrowTooManyBookmarkTables();
// Header from the arguments, one entry per cursor in search order; more than
// 16 cursors raise "Too many bookmark tables. Implementation limit exceeded.".
void FillBookmark(TSQLBookmark& bookmark, int32_t session_handle, int32_t time_stamp, int32_t serial,
                  int64_t position, std::span<CTableCursor* const> cursors);
// The same over any sequence of cursor pointers (instantiated where the
// cursor is a complete type).
template <typename Cursors>
void FillBookmarkFrom(TSQLBookmark& bookmark, int32_t session_handle, int32_t time_stamp, int32_t serial,
                      int64_t position, const Cursors& cursors) {
  const size_t count = std::size(cursors);
  if (count > static_cast<size_t>(TSQLBookmark::kMaxTables)) ThrowTooManyBookmarkTables();
  bookmark.table_count = static_cast<int32_t>(count);
  bookmark.session_handle = session_handle;
  bookmark.time_stamp = time_stamp;
  bookmark.serial = serial;
  bookmark.position = position;
  for (size_t k = 0; k < count; ++k) {
    bookmark.entries[k].record_id = cursors[k]->RecordId;
    bookmark.entries[k].table_index = cursors[k]->Table->Index;
  }
}
// Same count, and every cursor's table index among the entries.
bool BookmarkFits(const TSQLBookmark& bookmark, std::span<CTableCursor* const> cursors);
// Each cursor's restore record id from the first entry with its table index.
void ApplyBookmarkRestoreIds(const TSQLBookmark& bookmark, std::span<CTableCursor* const> cursors);
// Whether two bookmarks denote the same row (handle, stamp and serial aside).
bool SameBookmarkRow(const TSQLBookmark& a, const TSQLBookmark& b);

}  // namespace Zantor::Sql
