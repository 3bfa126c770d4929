// The data table (kind 1): byte strings (blobs) that the other tables refer to
// by key: the binary form of logged actions, action and alarm texts, the texts
// of descriptions. A blob may be shared; its reference count decides when it goes.
//
// Data page (page size P): the page header; from 4096 upward the 24-byte data
// records in key order; from P downward the blob bodies, record 0's highest.
// The header's blob end (offset 24) is where the lowest body begins (P when empty).
//
// Data record (24 bytes, little-endian):
//   0 int64 key   8 int32 data length   12 int32 page offset of the body
//   16 int32 reference count   20 uint8 kind of the referencing tables (0: several)
//   21..23 zero
// Body: an 8-byte copy of the key, then the data; it takes length + 8 rounded up
// to a multiple of 16 bytes.
#pragma once

#include <cstdint>

#include "actiondb/tab.h"

namespace tavidb {
constexpr int32_t kDataRecordSize = 24;
constexpr int kDataKey = 0;
constexpr int kDataLength = 8;
constexpr int kDataBody = 12;
constexpr int kDataRefCount = 16;
constexpr int kDataRefKind = 20;
constexpr int32_t kBlobKeySize = 8;

inline int32_t BlobBodySize(int32_t length) { return (length + kBlobKeySize + 15) & ~15; }
}  // namespace tavidb

class CDB_TabPage_Data : public CDB_TabPage_Blob {
 public:
  CDB_TabPage_Data(TDB_PagedFile& file, bool writable);

  void Format() override;
  // Room for a record and a body of size data bytes.
  bool HasRoom(int32_t size) override;
  int32_t Compact() override;
  bool CanTakeAll(CDB_TabPage_Rec& other) override;
  bool CanSpreadThree(CDB_TabPage_Rec& previous, CDB_TabPage_Rec& next, int32_t* out) override;
  void MoveFrom(CDB_TabPage_Rec& source, int32_t count) override;

  // Writes a body and appends its record (room checked by the caller).
  void WriteBlob(int64_t key, const void* data, int32_t length, uint8_t kind);
  int32_t BodyOffset(int32_t record) const;
  int32_t BodySizeOf(int32_t record) const;
  // Bytes all bodies take: P - blob end.
  int32_t BodyBytes() const { return PagedFile().PageSize() - BlobEnd(); }

 private:
  // Moves the adjacent bodies of records first .. first + count - 1 so that they
  // end where the body of record target - 1 begins (at P for target 0).
  void MoveBlobs(int32_t target, int32_t first, int32_t count);
  void ResetBlobEnd();
};

class CDB_Tab_Data : public CDB_Tab {
 public:
  CDB_Tab_Data(TDB_PagedFile& file, CDB_ContentsOfAllPages& map);
  ~CDB_Tab_Data() override;

  CDB_TabPage* NewPageObject(bool writable) override;
  void Initialize() override;

  // The largest blob a page can hold.
  int32_t MaxDataLength() const;
  // Stores a blob with reference count 1; 303 when it is larger than a page holds.
  int64_t AddData(const void* data, int32_t length, uint8_t kind);
  // 0 for a null or empty text; otherwise the text with its zero (cut to what a
  // page holds, never inside a UTF-8 sequence).
  int64_t AddText(const char* text, uint8_t kind);
  bool AddRef(int64_t key, uint8_t kind);
  // One reference less; at 0 the blob is deleted and an emptied page given back.
  bool Release(int64_t key, bool* dropped = nullptr);
  // The data of a blob whose body carries its key, mapped in page; null otherwise.
  const uint8_t* GetData(int64_t key, CDB_TabPage& page, int32_t* length);
  // GetData when the data is exactly one zero-terminated text.
  const char* GetText(int64_t key, CDB_TabPage& page);

 private:
  CDB_TabPagePtr ref_page_;
};
