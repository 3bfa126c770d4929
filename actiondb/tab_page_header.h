// Table pages. Every page of the page area starts with a 4096-byte header that
// names its owning table and describes its records; the records follow.
//
// Page layout (little-endian):
//   0    magic "TAB1"              4   header size 4096     8  CRC of bytes 12..4095
//   12   kind (DBID_Table byte)    13  reserved (3)
//   16   record size               20  record count (deleted ones included)
//   24   blob end (data pages)     28  reserved (68)
//   96   deleted marks: 16000 bits, bit i at byte 96 + i/8, bit i%8
//   2096 reserved (2000)
//   4096 records: record i at 4096 + i * record size
// A page is valid when magic, header size and CRC are right. When a page is
// written back, its records reach the disk before its header.
#pragma once

#include <cstdint>

#include "actiondb/db_bytes.h"
#include "actiondb/db_format.h"
#include "actiondb/mapped_page.h"

class CDB_TabPage_Header : public TDB_MappedPage {
 public:
  CDB_TabPage_Header(TDB_PagedFile& file, bool writable);
  // A page still mapped gets its header sealed, so that the write-back on
  // destruction leaves a valid page.
  ~CDB_TabPage_Header() override;

  // Marks the header's blocks dirty (151 read-only, 152 unmapped); once per flush.
  void MarkHeaderDirty();
  // Zeroes the whole header and marks it dirty.
  virtual void Format();
  // Format after checking that the page is writable.
  void FormatChecked();

  void SetKind(uint8_t kind);
  void SetRecordSize(int32_t size);
  void SetRecordCount(int32_t count);
  void SetBlobEnd(int32_t offset);
  void AddRecord();
  void SetKeyMark(int64_t mark);

  uint8_t Kind() const { return HeaderView()[tavidb::kPageKind]; }
  int32_t RecordSize() const { return Field32(tavidb::kPageRecordSize); }
  int32_t RecordCount() const { return Field32(tavidb::kPageRecordCount); }
  int32_t BlobEndField() const { return Field32(tavidb::kPageBlobEnd); }
  int64_t KeyMark() const;

  // Deleted marks: an index outside 0..15999 raises TBitArrayException.
  void MarkDeleted(int32_t index);
  bool IsDeleted(int32_t index) const {
    if (index < 0 || index >= tavidb::kPageDeletedBits || header_ == nullptr) return IsDeletedChecked(index);
    return (header_[tavidb::kPageDeletedMarks + index / 8] >> (index % 8)) & 1;
  }
  int32_t DeletedCount() const;
  // The records 0..count-1 are all marked; looked at from the newest, where a
  // live record is mostly found at once.
  bool FirstMarked(int32_t count) const;
  // Clears every mark and takes removed records off the count.
  void ClearDeleted(int32_t removed);

  // Mapped, magic, header size and CRC right.
  bool IsValid() const;
  bool IsHeaderDirty() const { return header_dirty_; }

 protected:
  void OnMapped() override;
  void OnUnmapping() override;
  void OnFlush() override;
  // The header bytes, 152 when unmapped.
  uint8_t* HeaderView() const {
    if (!header_) RaiseNotMapped();
    return header_;
  }

 private:
  [[noreturn]] static void RaiseNotMapped();
  int32_t Field32(int32_t offset) const { return tavidb::GetI32(HeaderView() + offset); }
  // IsDeleted with the index and the mapping checked (raises).
  bool IsDeletedChecked(int32_t index) const;

  uint8_t* header_ = nullptr;
  bool header_dirty_ = false;
};

// Pages of fixed-size records.
class CDB_TabPage_Rec : public CDB_TabPage_Header {
 public:
  CDB_TabPage_Rec(TDB_PagedFile& file, bool writable, int32_t record_size);

  void Format() override;
  // False when the page is full.
  bool Append(const void* record);
  // Squeezes out deleted records, keeping the order; returns the new count.
  virtual int32_t Compact();
  virtual bool CanTakeAll(CDB_TabPage_Rec& other);
  // Called on the middle of three neighbours: true when the three fit into two,
  // with out = the number of records the previous page can take.
  virtual bool CanSpreadThree(CDB_TabPage_Rec& previous, CDB_TabPage_Rec& next, int32_t* out);
  // Appends the first count records of source here and moves the rest of source
  // to its front. Deleted marks are not moved: compact both pages first.
  virtual void MoveFrom(CDB_TabPage_Rec& source, int32_t count);
  // Valid header, the expected record size and a record count within capacity.
  bool IsValid() const;

  int32_t RecordSizeOfPage() const { return record_size_; }
  int32_t Capacity() const { return capacity_; }
  const uint8_t* Record(int32_t index) const {
    if (index >= view_first_ && index < view_end_) return view_ + int64_t(index) * record_size_;
    return RecordOutsideView(index);
  }
  uint8_t* RecordForWrite(int32_t index);
  // Loads records first .. end - 1 with one read (the blocks not loaded yet);
  // Record reads them afterwards without the page lock.
  void LoadRecords(int32_t first, int32_t end) const;
  bool InView(int32_t index) const { return index >= view_first_ && index < view_end_; }
  int32_t ViewCount() const { return view_end_ - view_first_; }

 protected:
  void OnMapped() override;
  void OnUnmapping() override;

 private:
  const uint8_t* RecordOutsideView(int32_t index) const;
  // Adds records first .. end - 1 (loaded, record 0 at records) to the view: it
  // grows when they touch it, else they replace it.
  void AddToView(const uint8_t* records, int32_t first, int32_t end) const;
  void ClearView() const;

  int32_t record_size_;
  int32_t capacity_;
  // Records view_first_ .. view_end_ - 1 of the mapped page are loaded; a loaded
  // block stays loaded while the page is mapped, so they are read in place.
  mutable const uint8_t* view_ = nullptr;
  mutable int32_t view_first_ = 0;
  mutable int32_t view_end_ = 0;
};

// Records that begin with an int64 key, in ascending key order.
class CDB_TabPage_KeyRec : public CDB_TabPage_Rec {
 public:
  enum FindMode { kExact = 0, kFirstGreater = 1, kLastSmaller = 2 };

  using CDB_TabPage_Rec::CDB_TabPage_Rec;

  int64_t KeyAt(int32_t index) const { return tavidb::GetI64(Record(index)); }
  // Keys of the first and last record; true when the page has records and both are > 0.
  bool KeyRange(int64_t* first, int64_t* last) const;
  // Binary search. Exact: index of the match (true when not deleted) or the
  // insertion point (false). First greater: the first record with a greater key
  // (true when inside the page). Last smaller: the last record with a smaller key
  // (true when >= 0).
  bool Find(int32_t* index, int64_t key, int mode) const;
};
