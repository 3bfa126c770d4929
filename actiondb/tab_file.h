// CDB_TabFile: the database file as a whole: creation with its header page and
// empty setup storage, opening with the header checks, the header's fields while
// open, and the setup streams. Layout constants: db_format.h.
#pragma once

#include <cstdint>
#include <memory>

#include "actiondb/paged_file.h"
#include "actiondb/registry_storage.h"
#include "base/time_stamp.h"

class CDB_TabFile {
 public:
  explicit CDB_TabFile(TDB_Env* env = TDB_Env::Default());
  ~CDB_TabFile();
  CDB_TabFile(const CDB_TabFile&) = delete;
  CDB_TabFile& operator=(const CDB_TabFile&) = delete;

  // Creates a new file of page_area_size bytes of pages (at least 16 pages; a
  // size of 0 or below gives 16) and closes it again. Every failure, an existing
  // file included, raises DB_Exception 10; so does a size whose page count does
  // not fit the header's int32 field.
  void Create(const char* path, int64_t page_area_size, bool ring_mode);
  // Opens and checks an existing file: 11 when the header page fails a check or
  // the file's length does not match its page count, 12 when the file is shorter
  // than the header page, 132/133 for an unaligned page area or page size, a
  // system error when the file cannot be opened.
  void Open(const char* path);
  bool IsOpen() const;
  void Close();

  // Header fields; valid while open.
  const uint8_t* Header() const { return header_; }
  uint32_t FormatVersion() const;
  int32_t PageSize() const;
  int32_t PageCount() const;
  int64_t SetupAreaOffset() const;
  int32_t SetupAreaSize() const;
  int64_t PageAreaOffset() const;
  bool RingMode() const;
  TQsmNativeDateTime CreationTime() const;
  // The two reserved header words at +20 and +24 (0 in files made here).
  uint32_t Reserved20() const;
  uint32_t Reserved24() const;

  TDB_PagedFile& PagedFile() { return paged_; }
  TDB_Env* Env() const { return env_; }

  // A read stream over the newest setup, or null (closed file, no setup stored).
  std::unique_ptr<CDB_RegStream> OpenSetupForRead();
  // A write stream over the slot that does not hold the current setup; null when closed.
  std::unique_ptr<CDB_RegStream> OpenSetupForWrite();

 private:
  void CheckHeader();
  std::unique_ptr<TDB_RegistryStorage> NewStorage();

  TDB_Env* env_;
  std::unique_ptr<TDB_FilePage> header_page_;
  const uint8_t* header_ = nullptr;
  TDB_PagedFile paged_;
};
