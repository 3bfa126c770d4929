#include "actiondb/page_map.h"

#include <algorithm>

#include "actiondb/db_crc32.h"
#include "actiondb/db_exception.h"
#include "actiondb/tab_file.h"
#include "base/debug_out.h"

using namespace tavidb;

void CDB_ContentsOfAllPages::Init(int32_t count) {
  if (count < 0) count = 0;
  kinds_.assign(size_t(count), DBID_None);
  damaged_.assign(size_t(count), false);
  used_ = 0;
  size_ = count;
}

int32_t CDB_ContentsOfAllPages::Checked(int32_t page) const {
  if (page < 0 || page >= Size()) DB_RaiseIndexOutOfRange();
  return page;
}

uint8_t CDB_ContentsOfAllPages::Get(int32_t page) const { return kinds_[size_t(Checked(page))]; }

void CDB_ContentsOfAllPages::Set(int32_t page, uint8_t kind) {
  if (kind == DBID_None) {
    Clear(page);
    return;
  }
  uint8_t& entry = kinds_[size_t(Checked(page))];
  if (entry == DBID_None) ++used_;
  entry = kind;
  damaged_[size_t(page)] = false;
}

void CDB_ContentsOfAllPages::Clear(int32_t page) {
  uint8_t& entry = kinds_[size_t(Checked(page))];
  if (entry != DBID_None) --used_;
  entry = DBID_None;
}

int32_t CDB_ContentsOfAllPages::ClaimFree(uint8_t kind) {
  int32_t fallback = -1;
  for (int32_t page = 0; page < Size(); ++page) {
    if (kinds_[size_t(page)] != DBID_None) continue;
    if (!damaged_[size_t(page)]) {
      Set(page, kind);
      return page;
    }
    if (fallback < 0) fallback = page;
  }
  if (fallback < 0) DB_Raise(DBERR_LOG_NO_FREE_PAGES);
  DebugOutError("TaviDB: reusing page %d, whose header was damaged\n", fallback);
  Set(fallback, kind);
  return fallback;
}

bool CDB_ContentsOfAllPages::IsDamaged(int32_t page) const { return damaged_[size_t(Checked(page))]; }

void CDB_ContentsOfAllPages::SetDamaged(int32_t page) {
  Clear(page);
  damaged_[size_t(page)] = true;
}

int32_t CDB_ContentsOfAllPages::DamagedCount() const {
  return int32_t(std::count(damaged_.begin(), damaged_.end(), true));
}

void CDB_ContentsOfAllPages::LoadFromFile(CDB_TabFile& file) {
  TDB_PagedFile& paged = file.PagedFile();
  Init(paged.PageCount());
  TDB_FilePage probe(paged.FlatFile(), paged.PageOffset(0), kHeaderSize, kBlockSize);
  for (int32_t page = 0; page < Size(); ++page) {
    const uint8_t* header = probe.Data();
    try {
      probe.SetOffset(paged.PageOffset(page));
      probe.Load(0, 0);
    } catch (const EException& e) {
      DebugOutError("TaviDB: page %d header cannot be read, page left out: %i (%s)\n", page, e.Code(),
                    e.Message());
      damaged_[size_t(page)] = true;
      continue;
    }
    if (DB_HeaderValid(header, kPageMagic)) {
      Set(page, header[kPageKind]);
      continue;
    }
    if (std::all_of(header, header + kHeaderSize, [](uint8_t b) { return b == 0; })) continue;
    DebugOutError("TaviDB: page %d has a damaged header, page left out\n", page);
    damaged_[size_t(page)] = true;
  }
}
