#include "actiondb/tab_page_header.h"

#include <algorithm>
#include <cstring>

#include "actiondb/db_bytes.h"
#include "actiondb/db_crc32.h"
#include "actiondb/db_exception.h"
#include "actiondb/db_format.h"
#include "base/bit_array.h"

using namespace tavidb;

namespace {

// Set bits in size bytes, eight at a time; where the processor has a popcount
// instruction it is used (the portable count is a library call per word).
// ThreadSanitizer instruments the clones' resolver, which the loader runs
// before the sanitizer's runtime is up: that build counts portably.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("popcnt", "default")))
#endif
int32_t CountSetBits(const uint8_t* bytes, int32_t size) {
  int32_t count = 0;
  int32_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if (word != 0) count += __builtin_popcountll(word);
  }
  for (; i < size; ++i) count += __builtin_popcount(bytes[i]);
  return count;
}

}  // namespace

// ---- CDB_TabPage_Header ----

CDB_TabPage_Header::CDB_TabPage_Header(TDB_PagedFile& file, bool writable) : TDB_MappedPage(file, writable) {
  header_bytes_ = kHeaderSize;
}

CDB_TabPage_Header::~CDB_TabPage_Header() {
  if (IsMapped() && IsWritable()) OnFlush();
}

void CDB_TabPage_Header::OnMapped() {
  header_dirty_ = false;
  header_ = const_cast<uint8_t*>(ReadBytes(0, kHeaderSize));
}

void CDB_TabPage_Header::OnUnmapping() { header_ = nullptr; }

void CDB_TabPage_Header::OnFlush() {
  if (!header_dirty_) return;
  DB_HeaderSeal(header_, kPageMagic);
  FilePage().MarkDirtyBytes(0, kHeaderSize);
  header_dirty_ = false;
}

void CDB_TabPage_Header::RaiseNotMapped() { DB_Raise(DBERR_MAPPEDPAGE_IS_NOT_MAPPED); }

void CDB_TabPage_Header::MarkHeaderDirty() {
  if (header_dirty_) return;
  CheckWritable();
  FilePage().MarkDirtyBytes(0, kHeaderSize);
  header_dirty_ = true;
}

void CDB_TabPage_Header::Format() {
  MarkHeaderDirty();
  std::memset(HeaderView(), 0, kHeaderSize);
}

void CDB_TabPage_Header::FormatChecked() {
  CheckWritable();
  Format();
}

void CDB_TabPage_Header::SetKind(uint8_t kind) {
  MarkHeaderDirty();
  HeaderView()[kPageKind] = kind;
}

void CDB_TabPage_Header::SetRecordSize(int32_t size) {
  MarkHeaderDirty();
  PutI32(HeaderView() + kPageRecordSize, size);
}

void CDB_TabPage_Header::SetRecordCount(int32_t count) {
  MarkHeaderDirty();
  PutI32(HeaderView() + kPageRecordCount, count);
}

void CDB_TabPage_Header::SetBlobEnd(int32_t offset) {
  MarkHeaderDirty();
  PutI32(HeaderView() + kPageBlobEnd, offset);
}

void CDB_TabPage_Header::AddRecord() { SetRecordCount(RecordCount() + 1); }

void CDB_TabPage_Header::SetKeyMark(int64_t mark) {
  if (KeyMark() == mark) return;
  MarkHeaderDirty();
  PutI64(HeaderView() + kPageKeyMark, mark);
}

int64_t CDB_TabPage_Header::KeyMark() const { return GetI64(HeaderView() + kPageKeyMark); }

namespace {
int32_t CheckedBit(int32_t index) {
  if (index < 0 || index >= kPageDeletedBits) throw TBitArrayException();
  return index;
}
}  // namespace

void CDB_TabPage_Header::MarkDeleted(int32_t index) {
  CheckedBit(index);
  uint8_t mask = uint8_t(1u << (index % 8));
  if (HeaderView()[kPageDeletedMarks + index / 8] & mask) return;
  MarkHeaderDirty();
  HeaderView()[kPageDeletedMarks + index / 8] |= mask;
}

bool CDB_TabPage_Header::IsDeletedChecked(int32_t index) const {
  CheckedBit(index);
  return (HeaderView()[kPageDeletedMarks + index / 8] >> (index % 8)) & 1;
}

int32_t CDB_TabPage_Header::DeletedCount() const {
  return CountSetBits(HeaderView() + kPageDeletedMarks, kPageDeletedBytes);
}

bool CDB_TabPage_Header::FirstMarked(int32_t count) const {
  if (count <= 0) return true;
  if (count > kPageDeletedBits) return false;
  const uint8_t* marks = HeaderView() + kPageDeletedMarks;
  int32_t whole = count / 8;
  const int32_t rest = count % 8;
  if (rest != 0) {
    const uint8_t mask = static_cast<uint8_t>((1u << rest) - 1);
    if ((marks[whole] & mask) != mask) return false;
  }
  for (; whole >= 8; whole -= 8) {
    uint64_t word;
    std::memcpy(&word, marks + whole - 8, sizeof word);
    if (word != ~uint64_t{0}) return false;
  }
  for (; whole > 0; --whole) {
    if (marks[whole - 1] != 0xFF) return false;
  }
  return true;
}

void CDB_TabPage_Header::ClearDeleted(int32_t removed) {
  MarkHeaderDirty();
  std::memset(HeaderView() + kPageDeletedMarks, 0, kPageDeletedBytes);
  SetRecordCount(RecordCount() - removed);
}

bool CDB_TabPage_Header::IsValid() const { return IsMapped() && DB_HeaderValid(HeaderView(), kPageMagic); }

// ---- CDB_TabPage_Rec ----

CDB_TabPage_Rec::CDB_TabPage_Rec(TDB_PagedFile& file, bool writable, int32_t record_size)
    : CDB_TabPage_Header(file, writable),
      record_size_(record_size),
      capacity_(record_size > 0 && file.PageSize() > kHeaderSize ? (file.PageSize() - kHeaderSize) / record_size
                                                                 : 0) {}

void CDB_TabPage_Rec::Format() {
  CDB_TabPage_Header::Format();
  SetRecordSize(record_size_);
}

void CDB_TabPage_Rec::OnMapped() {
  ClearView();
  CDB_TabPage_Header::OnMapped();
}

void CDB_TabPage_Rec::OnUnmapping() {
  ClearView();
  CDB_TabPage_Header::OnUnmapping();
}

void CDB_TabPage_Rec::ClearView() const {
  view_ = nullptr;
  view_first_ = view_end_ = 0;
}

void CDB_TabPage_Rec::AddToView(const uint8_t* records, int32_t first, int32_t end) const {
  if (view_end_ > view_first_ && first <= view_end_ && end >= view_first_) {
    view_first_ = std::min(view_first_, first);
    view_end_ = std::max(view_end_, end);
  } else {
    view_first_ = first;
    view_end_ = end;
  }
  view_ = records;
}

const uint8_t* CDB_TabPage_Rec::RecordOutsideView(int32_t index) const {
  const uint8_t* record = ReadBytes(kHeaderSize + int64_t(index) * record_size_, record_size_);
  if (index >= 0) AddToView(record - int64_t(index) * record_size_, index, index + 1);
  return record;
}

void CDB_TabPage_Rec::LoadRecords(int32_t first, int32_t end) const {
  first = std::max(first, 0);
  end = std::min(end, capacity_);
  if (first >= end) return;
  const uint8_t* bytes = ReadBytes(kHeaderSize + int64_t(first) * record_size_, int64_t(end - first) * record_size_);
  AddToView(bytes - int64_t(first) * record_size_, first, end);
}

uint8_t* CDB_TabPage_Rec::RecordForWrite(int32_t index) {
  return WriteBytes(kHeaderSize + int64_t(index) * record_size_, record_size_);
}

bool CDB_TabPage_Rec::Append(const void* record) {
  CheckWritable();
  int32_t count = RecordCount();
  if (count >= capacity_) return false;
  std::memcpy(RecordForWrite(count), record, size_t(record_size_));
  SetRecordCount(count + 1);
  return true;
}

namespace {
bool DeletedOrBeyondMarks(const CDB_TabPage_Header& page, int32_t index) {
  return index < kPageDeletedBits && page.IsDeleted(index);
}
}  // namespace

int32_t CDB_TabPage_Rec::Compact() {
  CheckWritable();
  int32_t count = RecordCount();
  if (DeletedCount() == 0) return count;
  int32_t write = 0;
  int32_t deleted = 0;
  for (int32_t read = 0; read < count; ++read) {
    if (DeletedOrBeyondMarks(*this, read)) {
      ++deleted;
      continue;
    }
    if (write != read) std::memmove(RecordForWrite(write), Record(read), size_t(record_size_));
    ++write;
  }
  if (deleted > 0) ClearDeleted(deleted);
  return RecordCount();
}

bool CDB_TabPage_Rec::CanTakeAll(CDB_TabPage_Rec& other) {
  int64_t live = int64_t(RecordCount()) - DeletedCount() + other.RecordCount() - other.DeletedCount();
  return capacity_ >= live;
}

bool CDB_TabPage_Rec::CanSpreadThree(CDB_TabPage_Rec& previous, CDB_TabPage_Rec& next, int32_t* out) {
  int64_t all = int64_t(previous.RecordCount()) + RecordCount() + next.RecordCount();
  if (2 * int64_t(capacity_) < all) return false;
  *out = capacity_ - previous.RecordCount();
  return true;
}

void CDB_TabPage_Rec::MoveFrom(CDB_TabPage_Rec& source, int32_t count) {
  CheckWritable();
  source.CheckWritable();
  int32_t source_count = source.RecordCount();
  if (count > source_count) count = source_count;
  if (count < 0) count = 0;
  int32_t own = RecordCount();
  if (own + count > capacity_) DB_Raise(DBERR_FILEPAGE_ACCESS_VIOLATION);
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(RecordForWrite(own + i), source.Record(i), size_t(record_size_));
  SetRecordCount(own + count);
  int32_t rest = source_count - count;
  for (int32_t i = 0; i < rest; ++i)
    std::memmove(source.RecordForWrite(i), source.Record(count + i), size_t(record_size_));
  source.SetRecordCount(rest);
}

bool CDB_TabPage_Rec::IsValid() const {
  if (!CDB_TabPage_Header::IsValid() || RecordSize() != record_size_) return false;
  int32_t count = RecordCount();
  return count >= 0 && count <= capacity_;
}

// ---- CDB_TabPage_KeyRec ----

bool CDB_TabPage_KeyRec::KeyRange(int64_t* first, int64_t* last) const {
  *first = 0;
  *last = 0;
  int32_t count = RecordCount();
  if (count <= 0) return false;
  *first = KeyAt(0);
  *last = KeyAt(count - 1);
  return *first > 0 && *last > 0;
}

bool CDB_TabPage_KeyRec::Find(int32_t* index, int64_t key, int mode) const {
  int32_t count = RecordCount();
  int32_t low = 0;
  int32_t high = count - 1;
  if (mode == kExact) {
    while (low <= high) {
      int32_t middle = (low + high) / 2;
      int64_t k = KeyAt(middle);
      if (k == key) {
        *index = middle;
        return !DeletedOrBeyondMarks(*this, middle);
      }
      if (k < key)
        low = middle + 1;
      else
        high = middle - 1;
    }
    *index = low;
    return false;
  }
  // First record with a key greater than key (mode 1), or not smaller than key (for mode 2).
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    int64_t k = KeyAt(middle);
    if (mode == kFirstGreater ? k <= key : k < key)
      low = middle + 1;
    else
      high = middle - 1;
  }
  if (mode == kFirstGreater) {
    *index = low;
    return low < count;
  }
  *index = low - 1;
  return *index >= 0;
}
