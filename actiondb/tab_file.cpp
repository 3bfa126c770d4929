#include "actiondb/tab_file.h"

#include <climits>
#include <cstring>

#include "actiondb/db_bytes.h"
#include "actiondb/db_crc32.h"
#include "actiondb/db_exception.h"
#include "actiondb/db_format.h"
#include "base/debug_out.h"

using namespace tavidb;

namespace {
constexpr int kFileOptions = TDB_Env::kOptHiddenSystem | TDB_Env::kOptWriteThrough;
// An open database syncs where order and durability need it (a page's records
// before its header; every write-back of the log thread) instead of on every write.
constexpr int kOpenOptions = TDB_Env::kOptHiddenSystem;

bool IsKnownPageSize(int32_t size) {
  for (int32_t s : {8192, 16384, 32768, 65536, 131072, 262144}) {
    if (size == s) return true;
  }
  return false;
}
}  // namespace

CDB_TabFile::CDB_TabFile(TDB_Env* env) : env_(env), paged_(env) {}

CDB_TabFile::~CDB_TabFile() {
  try {
    Close();
  } catch (const EException& e) {
    DebugOutError("TaviDB: closing the database: %i (%s)\n", e.Code(), e.Message());
  }
}

void CDB_TabFile::Create(const char* path, int64_t page_area_size, bool ring_mode) {
  try {
    int64_t pages = page_area_size > 0 ? page_area_size / kCreatePageSize : 0;
    if (pages > INT32_MAX) DB_Raise(DBERR_CREATE_ERROR);
    if (pages < kCreateMinPages) pages = kCreateMinPages;
    TDB_PagedFile file(env_);
    file.Create(path, kFileOptions, false);
    file.SetLayout(kCreatePageSize, kCreatePageAreaOffset);
    file.SetPageCount(int32_t(pages));

    // The setup slots first, the header page last: a file whose creation broke
    // off is never taken for a database.
    {
      TDB_RegistryStorage storage(file.FlatFile(), kCreateSetupAreaOffset, kCreateSetupAreaSize);
      storage.Format();
    }
    file.FlatFile().Sync();

    TDB_FilePage header_page(file.FlatFile(), 0, kHeaderSize, kBlockSize);
    header_page.Load(0, 0);
    header_page.MarkDirty(0, 0);
    uint8_t* h = header_page.Data();
    std::memset(h, 0, kHeaderSize);
    TQsmNativeDateTime now = GetCurrentTimeStamp();
    PutI32(h + kHdrCreationMs, now.Time);
    PutI32(h + kHdrCreationDay, now.Date);
    PutU32(h + kHdrVersion, kFormatVersion);
    PutI32(h + kHdrPageSize, file.PageSize());
    PutI32(h + kHdrPageCount, file.PageCount());
    PutI64(h + kHdrSetupOffset, kCreateSetupAreaOffset);
    PutI32(h + kHdrSetupSize, kCreateSetupAreaSize);
    PutI64(h + kHdrPageAreaOffset, kCreatePageAreaOffset);
    h[kHdrRingMode] = ring_mode ? 1 : 0;
    DB_HeaderSeal(h, kFileMagic);
    header_page.Flush(0, 0);
    file.FlatFile().Sync();
  } catch (...) {
    throw DB_Exception(DBERR_CREATE_ERROR);
  }
}

void CDB_TabFile::Open(const char* path) {
  Close();
  try {
    paged_.Open(path, kOpenOptions);
    header_page_ = std::make_unique<TDB_FilePage>(paged_.FlatFile(), 0, kHeaderSize, kBlockSize);
    header_page_->Load(0, 0);
    header_ = header_page_->Data();
    CheckHeader();
  } catch (...) {
    Close();
    throw;
  }
}

void CDB_TabFile::CheckHeader() {
  if (!DB_HeaderValid(header_, kFileMagic) || !IsKnownPageSize(PageSize())) DB_Raise(DBERR_NOT_TAVI_DATABASE);
  int64_t page_area = PageAreaOffset();
  if (page_area % 4096 != 0) DB_Raise(DBERR_PAGEDFILE_INVALID_RESERVED_SPACE);
  // The setup area must lie between the header page and the page area, in two
  // slots of whole blocks; anything else is not a file of ours.
  int64_t setup_offset = SetupAreaOffset();
  int64_t setup_size = SetupAreaSize();
  if (setup_offset < kHeaderSize || setup_offset % kBlockSize != 0 || setup_size < 4 * kBlockSize ||
      setup_size % (2 * kBlockSize) != 0 || page_area < setup_offset || page_area - setup_offset < setup_size)
    DB_Raise(DBERR_NOT_TAVI_DATABASE);
  paged_.SetLayout(PageSize(), page_area);
  if (PageCount() != paged_.PageCount()) DB_Raise(DBERR_NOT_TAVI_DATABASE);
}

bool CDB_TabFile::IsOpen() const {
  return paged_.IsOpen() && paged_.ReservedSize() > 0 && paged_.PageSize() > 0 && header_page_ != nullptr;
}

void CDB_TabFile::Close() {
  header_page_.reset();
  header_ = nullptr;
  paged_.Close();
}

uint32_t CDB_TabFile::FormatVersion() const { return GetU32(header_ + kHdrVersion); }
int32_t CDB_TabFile::PageSize() const { return GetI32(header_ + kHdrPageSize); }
int32_t CDB_TabFile::PageCount() const { return GetI32(header_ + kHdrPageCount); }
int64_t CDB_TabFile::SetupAreaOffset() const { return GetI64(header_ + kHdrSetupOffset); }
int32_t CDB_TabFile::SetupAreaSize() const { return GetI32(header_ + kHdrSetupSize); }
int64_t CDB_TabFile::PageAreaOffset() const { return GetI64(header_ + kHdrPageAreaOffset); }
bool CDB_TabFile::RingMode() const { return header_[kHdrRingMode] != 0; }
uint32_t CDB_TabFile::Reserved20() const { return GetU32(header_ + kHdrReserved20); }
uint32_t CDB_TabFile::Reserved24() const { return GetU32(header_ + kHdrReserved24); }
TQsmNativeDateTime CDB_TabFile::CreationTime() const {
  return TQsmNativeDateTime{GetI32(header_ + kHdrCreationMs), GetI32(header_ + kHdrCreationDay)};
}

std::unique_ptr<TDB_RegistryStorage> CDB_TabFile::NewStorage() {
  return std::make_unique<TDB_RegistryStorage>(paged_.FlatFile(), SetupAreaOffset(), SetupAreaSize());
}

std::unique_ptr<CDB_RegStream> CDB_TabFile::OpenSetupForRead() {
  if (!IsOpen()) return nullptr;
  auto storage = NewStorage();
  int32_t slot = storage->NewestSlot();
  if (slot < 0) return nullptr;
  int32_t length = storage->DataLength(slot);
  return std::make_unique<CDB_RegStream>(std::move(storage), slot, true, length, 0);
}

std::unique_ptr<CDB_RegStream> CDB_TabFile::OpenSetupForWrite() {
  if (!IsOpen()) return nullptr;
  auto storage = NewStorage();
  int64_t sequence = 0;
  int32_t slot = storage->SlotForWrite(&sequence);
  int32_t capacity = storage->SlotCapacity();
  return std::make_unique<CDB_RegStream>(std::move(storage), slot, false, capacity, sequence);
}
