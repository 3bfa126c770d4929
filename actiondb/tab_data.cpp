#include "actiondb/tab_data.h"

#include <cstring>
#include <string_view>

#include "actiondb/db_bytes.h"
#include "actiondb/db_exception.h"
#include "compat/utf8.h"

using namespace tavidb;

// ---- CDB_TabPage_Data ----

CDB_TabPage_Data::CDB_TabPage_Data(TDB_PagedFile& file, bool writable)
    : CDB_TabPage_Blob(file, writable, kDataRecordSize, DBID_Data, kBlobKeySize) {}

void CDB_TabPage_Data::Format() {
  CDB_TabPage::Format();
  SetBlobEnd(PagedFile().PageSize());
}

bool CDB_TabPage_Data::HasRoom(int32_t size) {
  int64_t free = int64_t(BlobEnd()) - int64_t(RecordCount() + 1) * kDataRecordSize - kHeaderSize;
  return RecordCount() < Capacity() && free >= BlobBodySize(size);
}

int32_t CDB_TabPage_Data::BodyOffset(int32_t record) const {
  int32_t offset = GetI32(Record(record) + kDataBody);
  int32_t size = BodySizeOf(record);
  if (offset < kHeaderSize || size <= 0 || int64_t(offset) + size > PagedFile().PageSize())
    DB_Raise(DBERR_FILEPAGE_ACCESS_VIOLATION);
  return offset;
}

int32_t CDB_TabPage_Data::BodySizeOf(int32_t record) const {
  int32_t length = GetI32(Record(record) + kDataLength);
  if (length < 0 || length > PagedFile().PageSize()) DB_Raise(DBERR_FILEPAGE_ACCESS_VIOLATION);
  return BlobBodySize(length);
}

void CDB_TabPage_Data::ResetBlobEnd() {
  int32_t count = RecordCount();
  SetBlobEnd(count > 0 ? BodyOffset(count - 1) : PagedFile().PageSize());
}

void CDB_TabPage_Data::WriteBlob(int64_t key, const void* data, int32_t length, uint8_t kind) {
  int32_t size = BlobBodySize(length);
  int32_t offset = BlobEnd() - size;
  uint8_t* body = WriteBytes(offset, size);
  PutI64(body, key);
  if (length > 0) std::memcpy(body + kBlobKeySize, data, size_t(length));
  // Only the padding behind the bytes is zeroed: the rest is written above.
  std::memset(body + kBlobKeySize + length, 0, size_t(size - kBlobKeySize - length));
  SetBlobEnd(offset);
  uint8_t record[kDataRecordSize] = {};
  PutI64(record + kDataKey, key);
  PutI32(record + kDataLength, length);
  PutI32(record + kDataBody, offset);
  PutI32(record + kDataRefCount, 1);
  record[kDataRefKind] = kind;
  if (!Append(record)) DB_Raise(DBERR_LOG_NO_FREE_PAGES);
}

void CDB_TabPage_Data::MoveBlobs(int32_t target, int32_t first, int32_t count) {
  if (count <= 0) return;
  int32_t low = BodyOffset(first + count - 1);
  int32_t high = BodyOffset(first) + BodySizeOf(first);
  int32_t end = target == 0 ? PagedFile().PageSize() : BodyOffset(target - 1);
  int32_t distance = end - high;
  if (distance == 0) return;
  int32_t from = std::min(low, low + distance);
  int32_t span = (high - low) + (distance < 0 ? -distance : distance);
  uint8_t* area = WriteBytes(from, span);
  std::memmove(area + (low + distance - from), area + (low - from), size_t(high - low));
  for (int32_t i = first; i < first + count; ++i) {
    uint8_t* rec = RecordForWrite(i);
    PutI32(rec + kDataBody, GetI32(rec + kDataBody) + distance);
  }
}

int32_t CDB_TabPage_Data::Compact() {
  CheckWritable();
  int32_t count = RecordCount();
  int32_t kept = 0;
  int32_t deleted = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (IsRecordDeleted(j)) {
      ++deleted;
      continue;
    }
    if (j != kept) {
      MoveBlobs(kept, j, 1);
      std::memmove(RecordForWrite(kept), Record(j), kDataRecordSize);
    }
    ++kept;
  }
  if (deleted > 0) {
    ClearDeleted(deleted);
    ResetBlobEnd();
  }
  return RecordCount();
}

bool CDB_TabPage_Data::CanTakeAll(CDB_TabPage_Rec& other_rec) {
  auto& other = static_cast<CDB_TabPage_Data&>(other_rec);
  int64_t live = int64_t(RecordCount()) - DeletedCount() + other.RecordCount() - other.DeletedCount();
  return live * kDataRecordSize + BodyBytes() + other.BodyBytes() + kHeaderSize <= PagedFile().PageSize();
}

bool CDB_TabPage_Data::CanSpreadThree(CDB_TabPage_Rec& previous_rec, CDB_TabPage_Rec& next_rec, int32_t* out) {
  auto& previous = static_cast<CDB_TabPage_Data&>(previous_rec);
  auto& next = static_cast<CDB_TabPage_Data&>(next_rec);
  int64_t free = int64_t(previous.BlobEnd()) - int64_t(previous.RecordCount()) * kDataRecordSize - kHeaderSize;
  int32_t count = RecordCount();
  int32_t fit = 0;
  int64_t moved_bodies = 0;
  while (fit < count) {
    int64_t need = kDataRecordSize + BodySizeOf(fit);
    if (need > free) break;
    free -= need;
    moved_bodies += BodySizeOf(fit);
    ++fit;
  }
  if (fit == 0) return false;
  int64_t rest = int64_t(count - fit + next.RecordCount()) * kDataRecordSize + (BodyBytes() - moved_bodies) +
                 next.BodyBytes() + kHeaderSize;
  if (rest > PagedFile().PageSize()) return false;
  *out = fit;
  return true;
}

void CDB_TabPage_Data::MoveFrom(CDB_TabPage_Rec& source_rec, int32_t count) {
  auto& source = static_cast<CDB_TabPage_Data&>(source_rec);
  CheckWritable();
  source.CheckWritable();
  int32_t source_count = source.RecordCount();
  int32_t m = std::max(0, std::min(count, source_count));
  if (m == 0) return;
  int32_t low = source.BodyOffset(m - 1);
  int32_t high = source.BodyOffset(0) + source.BodySizeOf(0);
  int32_t length = high - low;
  int32_t own = RecordCount();
  int32_t destination = BlobEnd() - length;
  if (int64_t(own + m) * kDataRecordSize + kHeaderSize > destination || own + m > Capacity())
    DB_Raise(DBERR_FILEPAGE_ACCESS_VIOLATION);
  std::memcpy(WriteBytes(destination, length), source.ReadBytes(low, length), size_t(length));
  int32_t shift = destination - low;
  for (int32_t i = 0; i < m; ++i) {
    uint8_t* rec = RecordForWrite(own + i);
    std::memcpy(rec, source.Record(i), kDataRecordSize);
    PutI32(rec + kDataBody, GetI32(rec + kDataBody) + shift);
  }
  SetRecordCount(own + m);
  SetBlobEnd(destination);
  int32_t rest = source_count - m;
  source.MoveBlobs(0, m, rest);
  for (int32_t i = 0; i < rest; ++i) std::memmove(source.RecordForWrite(i), source.Record(m + i), kDataRecordSize);
  source.SetRecordCount(rest);
  source.ResetBlobEnd();
}

// ---- CDB_Tab_Data ----

CDB_Tab_Data::CDB_Tab_Data(TDB_PagedFile& file, CDB_ContentsOfAllPages& map) : CDB_Tab(file, DBID_Data, map) {}

CDB_Tab_Data::~CDB_Tab_Data() = default;

CDB_TabPage* CDB_Tab_Data::NewPageObject(bool writable) { return new CDB_TabPage_Data(PagedFile(), writable); }

void CDB_Tab_Data::Initialize() {
  CDB_Tab::Initialize();
  ref_page_.reset(NewPageObject(true));
  AddOwnPage(ref_page_.get());
}

int32_t CDB_Tab_Data::MaxDataLength() const {
  auto& file = const_cast<CDB_Tab_Data*>(this)->PagedFile();
  return ((file.PageSize() - kHeaderSize - kDataRecordSize) & ~15) - kBlobKeySize;
}

int64_t CDB_Tab_Data::AddData(const void* data, int32_t length, uint8_t kind) {
  if (length < 0 || length > MaxDataLength() || (length > 0 && !data)) DB_Raise(DBERR_LOG_CANNOT_READ_ACTION);
  int64_t key = NextKey();
  auto& page = static_cast<CDB_TabPage_Data&>(PageForInsert(key, length));
  page.WriteBlob(key, data, length, kind);
  return key;
}

int64_t CDB_Tab_Data::AddText(const char* text, uint8_t kind) {
  if (!text || !*text) return 0;
  std::string_view view = compat::Utf8Prefix(text, size_t(MaxDataLength() - 1));
  // The whole text is written with its own terminator; a cut one from a copy.
  if (text[view.size()] == 0) return AddData(text, int32_t(view.size() + 1), kind);
  std::string copy(view);
  return AddData(copy.c_str(), int32_t(copy.size() + 1), kind);
}

bool CDB_Tab_Data::AddRef(int64_t key, uint8_t kind) { return AddRefAt(*ref_page_, key, kind, kDataRefCount, kDataRefKind); }

bool CDB_Tab_Data::Release(int64_t key, bool* dropped) {
  if (dropped) *dropped = false;
  if (key == 0) return true;
  TDB_TabPosition position;
  if (!Locate(kExact, key, *read_page_, &position)) return false;
  bool gone = ReleaseRefAt(*read_page_, position, kDataRefCount, kDataRefKind);
  if (dropped) *dropped = gone;
  return true;
}

const uint8_t* CDB_Tab_Data::GetData(int64_t key, CDB_TabPage& page_object, int32_t* length) {
  *length = 0;
  if (key == 0) return nullptr;
  TDB_TabPosition position;
  const uint8_t* record = Fetch(key, 0, kExact, position, page_object);
  if (!record) return nullptr;
  auto& page = static_cast<CDB_TabPage_Data&>(page_object);
  int32_t n = GetI32(record + kDataLength);
  if (n <= 0) return nullptr;
  int32_t offset = 0;
  try {
    offset = page.BodyOffset(position.Record);
  } catch (const DB_Exception&) {
    return nullptr;
  }
  const uint8_t* body = page.ReadBytes(offset, int64_t(n) + kBlobKeySize);
  if (GetI64(body) != key) return nullptr;
  *length = n;
  return body + kBlobKeySize;
}

const char* CDB_Tab_Data::GetText(int64_t key, CDB_TabPage& page) {
  int32_t length = 0;
  const uint8_t* data = GetData(key, page, &length);
  if (!data) return nullptr;
  const void* zero = std::memchr(data, 0, size_t(length));
  if (!zero || static_cast<const uint8_t*>(zero) - data + 1 != length) return nullptr;
  return reinterpret_cast<const char*>(data);
}
