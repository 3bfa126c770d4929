// CDB_TabPage: a record page of one table kind, with the reference counts that
// shared records carry and the idle unmap of pages not used for 30 seconds.
#pragma once

#include <cstdint>

#include "actiondb/db_format.h"
#include "actiondb/tab_page_header.h"
#include "base/time_stamp.h"

class CDB_TabPage : public CDB_TabPage_KeyRec {
 public:
  static constexpr int64_t kIdleMs = 30000;

  CDB_TabPage(TDB_PagedFile& file, bool writable, int32_t record_size, uint8_t kind);

  // The record's deleted mark; records beyond the marks count as live.
  bool IsRecordDeleted(int32_t record) const { return record < tavidb::kPageDeletedBits && IsDeleted(record); }
  // Every record of the page is deleted (an empty page included).
  bool AllDeleted() const { return FirstMarked(RecordCount()); }

  // A valid record page of this object's kind.
  bool IsValidFor() const;
  // Zeroed header with the record size and the kind.
  void Format() override;
  // Room for one more record; size is not used by record pages.
  virtual bool HasRoom(int32_t size);

  // Adjusts the reference count of a record shared by other records. The count
  // is the int32 at counter_offset inside the record, the referencing kind the
  // byte at kind_offset. A positive delta takes the caller's kind on the first
  // reference and 0 once kinds differ; delta 0 sets the count to 0. A count of 0
  // marks the record deleted. Returns the new count.
  int32_t AdjustRefCount(int32_t record, int32_t counter_offset, uint8_t kind, int32_t kind_offset, int32_t delta);

  // Unmaps the page when its last use lies more than 30 s before now (UTC). A
  // use since the last check counts as a use now, so the hot path reads no clock.
  void UnmapIfIdle();
  void UnmapIfIdle(const TQsmNativeDateTime& now_utc);

  void Touch() { touched_ = true; }
  void SetLastUse(const TQsmNativeDateTime& stamp) {
    last_use_ = stamp;
    touched_ = false;
  }
  const TQsmNativeDateTime& LastUse() const { return last_use_; }
  uint8_t TableKind() const { return kind_; }

  // Time stamp arithmetic with 86 400 000 ms per day.
  static TQsmNativeDateTime AddMs(const TQsmNativeDateTime& stamp, int64_t ms);
  static TQsmNativeDateTime SubMs(const TQsmNativeDateTime& stamp, int64_t ms);

 private:
  TQsmNativeDateTime last_use_;
  bool touched_ = true;
  uint8_t kind_;
};

// Pages that keep fixed records at the front and variable bodies at the back.
class CDB_TabPage_Blob : public CDB_TabPage {
 public:
  CDB_TabPage_Blob(TDB_PagedFile& file, bool writable, int32_t record_size, uint8_t kind, int32_t blob_header_size);

  // Where the lowest body begins: the header's blob end while the page holds
  // records, else the page size.
  int32_t BlobEnd() const;
  int32_t BlobHeaderSize() const { return blob_header_size_; }

 private:
  int32_t blob_header_size_;
};
