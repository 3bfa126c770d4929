#include "actiondb/tab.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "actiondb/db_bytes.h"
#include "actiondb/db_exception.h"
#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "base/thread.h"

using namespace tavidb;

void CDB_TabPageDeleter::operator()(CDB_TabPage* page) const {
  if (!page) return;
  try {
    page->Unmap();
  } catch (const EException& e) {
    DebugOutError("TaviDB: page %d not written back: %s\n", page->PageNumber(), DB_Describe(e).c_str());
  }
  delete page;
}

namespace {
bool Stopped(const CThread* stop) { return stop && stop->IsStopRequested(); }
}  // namespace

CDB_Tab::CDB_Tab(TDB_PagedFile& file, uint8_t kind, CDB_ContentsOfAllPages& map)
    : file_(file), kind_(kind), map_(map) {}

CDB_Tab::~CDB_Tab() = default;

namespace {
// What a walk reads ahead at first on a page.
constexpr int32_t kReadAheadBytes = 32768;
// Records of at most this size a search reads at once.
constexpr int32_t kSearchInPlaceBytes = 65536;
}  // namespace

void CDB_Tab::Initialize() {
  write_page_.reset(NewPageObject(true));
  read_page_.reset(NewPageObject(true));
  entries_.clear();
  lowest_ordered_ = highest_ordered_ = false;  // until sorted below
  int64_t newest_high = 0;
  int64_t newest_mark = 0;
  CDB_TabPage& page = *read_page_;
  for (int32_t p = 0; p < map_.Size(); ++p) {
    if (map_.Get(p) != kind_) continue;
    page.Map(p, 0, 0);
    int64_t first = 0, last = 0;
    bool valid = page.IsValidFor();
    int32_t count = valid ? page.RecordCount() : 0;
    if (valid && count == 0) {
      // An empty page: give it back.
      page.CDB_TabPage_Header::Format();
      page.Unmap();
      map_.Clear(p);
      continue;
    }
    bool usable = valid && page.KeyRange(&first, &last) && last >= first;
    if (usable && std::any_of(entries_.begin(), entries_.end(),
                              [first](const TDB_TabPageContentsEntry& e) { return e.Lowest == first; }))
      usable = false;
    if (!usable) {
      // Left out with its bytes as they are: records may still be read from it by hand.
      DebugOutError("TaviDB: page %d of table %d cannot be used, page left out\n", p, kind_);
      page.Unmap();
      map_.SetDamaged(p);
      continue;
    }
    Initialize_AtPage(page);
    entries_.push_back({first, last, p});
    if (last > newest_high) {
      newest_high = last;
      newest_mark = page.KeyMark();
    }
    page.Unmap();
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const TDB_TabPageContentsEntry& a, const TDB_TabPageContentsEntry& b) { return a.Lowest < b.Lowest; });
  lowest_ordered_ = highest_ordered_ = true;
  for (size_t i = 1; i < entries_.size(); ++i) {
    if (entries_[i].Lowest <= entries_[i - 1].Highest)
      DebugOutError("TaviDB: pages %d and %d of table %d share keys\n", entries_[i - 1].Page, entries_[i].Page, kind_);
    CheckOrderAt(int32_t(i));
  }
  last_key_ = std::max(newest_high, newest_mark);
  {
    std::lock_guard<std::mutex> pack(pack_lock_);
    pack_all_ = true;
    pack_pages_.clear();
  }
  // The pack after the start is for the pages found here; pages appended later
  // give it nothing to merge until something is deleted.
  needs_pack_ = !entries_.empty();
}

void CDB_Tab::CheckOrderAt(int32_t at) {
  const int32_t n = int32_t(entries_.size());
  for (int32_t i = std::max(at, 1); i <= std::min(at + 1, n - 1); ++i) {
    const TDB_TabPageContentsEntry& before = entries_[size_t(i - 1)];
    const TDB_TabPageContentsEntry& entry = entries_[size_t(i)];
    if (entry.Lowest < before.Lowest) lowest_ordered_ = false;
    if (entry.Highest < before.Highest) highest_ordered_ = false;
  }
}

int32_t CDB_Tab::EntryOfPage(int32_t page) const {
  for (int32_t i = int32_t(entries_.size()); i-- > 0;) {
    if (entries_[size_t(i)].Page == page) return i;
  }
  return -1;
}

template <class Fn>
void CDB_Tab::ForEachOwnPage(Fn&& fn) {
  if (write_page_) fn(*write_page_);
  if (read_page_) fn(*read_page_);
  for (CDB_TabPage* own : own_pages_) fn(*own);
  for (CDB_TabPagePtr& retired : retired_) fn(*retired);
}

void CDB_Tab::MapWritePage(int32_t page, bool fresh) {
  if (write_page_->IsMapped() && write_page_->PageNumber() != page && write_page_->FilePage().DirtyCount() > 0) {
    if (retired_.size() >= 4 * kMaxRetiredPages) Flush();
    retired_.push_back(std::move(write_page_));
    write_page_.reset(NewPageObject(true));
  }
  if (fresh)
    write_page_->MapFresh(page);
  else
    write_page_->Map(page, 0, 0);
}

void CDB_Tab::NewPage(int64_t key) {
  int32_t page = map_.ClaimFree(kind_);
  try {
    MapWritePage(page, true);  // nothing of the old bytes is kept, nothing is read
    // The formatted header goes out with the page's first flush point, after
    // the records it will count: an empty page on disk would be given back at
    // the next start anyway, so writing it now would only cost a write.
    write_page_->Format();
  } catch (...) {
    map_.Clear(page);
    throw;
  }
  TDB_TabPageContentsEntry entry{key, key, page};
  auto at = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const TDB_TabPageContentsEntry& e, int64_t k) { return e.Lowest < k; });
  if (at != entries_.end() && at->Lowest == key) return;
  CheckOrderAt(int32_t(entries_.insert(at, entry) - entries_.begin()));
}

CDB_TabPage& CDB_Tab::PageForInsert(int64_t key, int32_t size) {
  if (!entries_.empty()) {
    // The usual case: the next key onto the newest page, which the write page
    // holds and which has room. Only the entry's highest key grows; the order
    // of the list cannot change by it.
    TDB_TabPageContentsEntry& last = entries_.back();
    if (write_page_->IsMapped() && write_page_->PageNumber() == last.Page && last.Lowest > 0 &&
        last.Lowest <= key && last.Highest < key && write_page_->HasRoom(size)) {
      last.Highest = key;
      KeepKeyMark(key);
      write_page_->Touch();
      return *write_page_;
    }
  }
  if (entries_.empty()) {
    NewPage(key);
  } else {
    MapWritePage(entries_.back().Page);
    if (!write_page_->HasRoom(size)) {
      NewPage(key);
    }
  }
  int32_t at = EntryOfPage(write_page_->PageNumber());
  if (at >= 0) {
    TDB_TabPageContentsEntry& e = entries_[size_t(at)];
    if (e.Lowest == 0 || e.Lowest > key) e.Lowest = key;
    if (e.Highest == 0 || e.Highest < key) e.Highest = key;
    CheckOrderAt(at);
  }
  KeepKeyMark(key);
  write_page_->Touch();
  return *write_page_;
}

void CDB_Tab::KeepKeyMark(int64_t key) {
  // The mark stays at least half the reserve above every key handed out, and
  // is moved only when it comes nearer: one header change per 2^23 keys, not
  // one per record.
  const int64_t handed_out = std::max(LastKey(), key);
  if (write_page_->KeyMark() - handed_out >= kKeyReserve / 2) return;
  write_page_->SetKeyMark(handed_out + kKeyReserve);
}

void CDB_Tab::AppendRecord(int64_t key, const void* record) {
  CDB_TabPage& page = PageForInsert(key, 0);
  if (!page.Append(record)) DB_Raise(DBERR_LOG_NO_FREE_PAGES);
}

void CDB_Tab::SealKeyMark() {
  if (entries_.empty()) return;
  write_page_->Map(entries_.back().Page, 0, 0);
  write_page_->SetKeyMark(LastKey());
  write_page_->Flush();
}

bool CDB_Tab::Locate(int mode, int64_t key, CDB_TabPage& page, TDB_TabPosition* position) {
  if (entries_.empty()) return false;
  int32_t found = -1;
  int32_t n = int32_t(entries_.size());
  using Entry = TDB_TabPageContentsEntry;
  // With the list in order, the halving searches find what the walks below find.
  if (mode == kExact) {
    // Entries behind the last one that begins at or below key begin above it.
    if (lowest_ordered_)
      n = int32_t(std::upper_bound(entries_.begin(), entries_.end(), key,
                                   [](int64_t k, const Entry& e) { return k < e.Lowest; }) -
                  entries_.begin());
    for (int32_t i = n; i-- > 0;) {
      if (entries_[size_t(i)].Lowest <= key && key <= entries_[size_t(i)].Highest) {
        found = i;
        break;
      }
    }
  } else if (mode == kNext) {
    if (highest_ordered_) {
      found = int32_t(std::partition_point(entries_.begin(), entries_.end(),
                                           [key](const Entry& e) { return e.Highest <= key; }) -
                      entries_.begin());
      if (found == n) found = -1;
    } else {
      for (int32_t i = 0; i < n; ++i) {
        if (entries_[size_t(i)].Highest > key) {
          found = i;
          break;
        }
      }
    }
  } else if (lowest_ordered_) {
    found = int32_t(std::partition_point(entries_.begin(), entries_.end(),
                                         [key](const Entry& e) { return e.Lowest < key; }) -
                    entries_.begin()) -
            1;
  } else {
    for (int32_t i = n; i-- > 0;) {
      if (entries_[size_t(i)].Lowest < key) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) return false;
  page.Map(entries_[size_t(found)].Page, 0, 0);
  // A page of few records (data and description pages) is searched in place:
  // its records are read at once instead of a block per step of the search.
  const int32_t count = page.RecordCount();
  if (count > 0 && int64_t(count) * page.RecordSizeOfPage() <= kSearchInPlaceBytes &&
      !(page.InView(0) && page.InView(count - 1)))
    page.LoadRecords(0, count);
  int32_t record = 0;
  bool hit = page.Find(&record, key, mode);
  position->Entry = found;
  position->Record = record;
  return hit;
}

const uint8_t* CDB_Tab::Fetch(int64_t key, int64_t bound, int mode, TDB_TabPosition& position, CDB_TabPage& page) {
  if (mode == kExact) {
    if (!Locate(kExact, key, page, &position)) return nullptr;
    return page.Record(position.Record);
  }
  if (bound != 0 && (mode == kNext ? bound < key : bound > key)) return nullptr;
  // A miss inside the chosen page (its last live records were packed away, so
  // the entry's key range is wider than its records) still walks on from there.
  position = TDB_TabPosition{-1, 0};
  Locate(mode, key, page, &position);
  if (position.Entry < 0) return nullptr;
  return FetchFrom(bound, mode, position, page);
}

bool CDB_Tab::FetchCopy(int64_t key, int64_t bound, int mode, CDB_TabPage& page, uint8_t* record, int32_t size,
                        TDB_TabPosition* cursor) {
  TDB_TabPosition position;
  const uint8_t* found = nullptr;
  if (cursor && cursor->Entry >= 0 && mode != kExact) {
    position = *cursor;
    position.Record += mode == kPrevious ? -1 : 1;
    found = FetchFrom(bound, mode, position, page);
  } else {
    found = Fetch(key, bound, mode, position, page);
  }
  if (cursor) *cursor = found ? position : TDB_TabPosition{-1, 0};
  if (!found) return false;
  std::memcpy(record, found, size_t(size));
  return true;
}

const uint8_t* CDB_Tab::FetchFrom(int64_t bound, int mode, TDB_TabPosition& position, CDB_TabPage& page) {
  const bool forward = mode != kPrevious;
  while (position.Entry >= 0 && position.Entry < int32_t(entries_.size())) {
    int32_t number = entries_[size_t(position.Entry)].Page;
    if (!page.IsMapped() || page.PageNumber() != number) page.Map(number, 0, 0);
    int32_t count = page.RecordCount();
    if (!forward && position.Record >= count) position.Record = count - 1;
    // The walk reads ahead in its direction, 32 KB first and then as much as
    // the page's records read so far: a long walk reads a page in few reads, a
    // short one little more than it needs.
    if (position.Record >= 0 && position.Record < count && !page.InView(position.Record)) {
      const int32_t ahead = std::max(page.ViewCount(), kReadAheadBytes / std::max(1, page.RecordSizeOfPage()));
      if (forward)
        page.LoadRecords(position.Record, int32_t(std::min<int64_t>(count, int64_t(position.Record) + ahead)));
      else
        page.LoadRecords(std::max(0, position.Record + 1 - ahead), position.Record + 1);
    }
    while (position.Record >= 0 && position.Record < count) {
      const uint8_t* record = page.Record(position.Record);
      int64_t key = GetI64(record);
      if (bound != 0 && (forward ? key > bound : key < bound)) return nullptr;
      if (!page.IsRecordDeleted(position.Record)) return record;
      position.Record += forward ? 1 : -1;
    }
    page.Unmap();
    position.Entry += forward ? 1 : -1;
    position.Record = forward ? 0 : INT32_MAX;
  }
  return nullptr;
}

bool CDB_Tab::Delete(int64_t key, bool* dropped) {
  if (dropped) *dropped = false;
  if (key == 0) return true;
  read_page_->Touch();
  TDB_TabPosition position;
  if (!Locate(kExact, key, *read_page_, &position)) return false;
  read_page_->MarkDeleted(position.Record);
  bool gone = DropIfAllDeleted(*read_page_, position.Entry);
  if (dropped) *dropped = gone;
  return true;
}

bool CDB_Tab::DropIfAllDeleted(CDB_TabPage& page, int32_t entry) {
  if (page.AllDeleted()) {
    DropPage(entry, page);
    return true;
  }
  const int32_t number = entries_[size_t(entry)].Page;
  {
    std::lock_guard<std::mutex> pack(pack_lock_);
    if (pack_pages_.empty() || pack_pages_.back() != number) pack_pages_.push_back(number);
  }
  needs_pack_ = true;
  return false;
}

void CDB_Tab::NotePackDue() {
  {
    std::lock_guard<std::mutex> pack(pack_lock_);
    pack_all_ = true;
  }
  needs_pack_ = true;
}

void CDB_Tab::DropPage(int32_t entry, CDB_TabPage& page) {
  int32_t number = entries_[size_t(entry)].Page;
  RemoveEntry(entry);
  if (!page.IsMapped() || page.PageNumber() != number) page.Map(number, 0, 0);
  page.CDB_TabPage_Header::Format();
  page.Flush();
  UnmapOwnPagesOn(number);
  page.Unmap();
}

void CDB_Tab::RemoveEntry(int32_t entry) {
  if (entry < 0 || entry >= int32_t(entries_.size())) DB_RaiseIndexOutOfRange();
  map_.Clear(entries_[size_t(entry)].Page);
  entries_.erase(entries_.begin() + entry);
}

void CDB_Tab::RefreshEntry(int32_t entry, CDB_TabPage& page) {
  if (entry < 0 || entry >= int32_t(entries_.size())) DB_RaiseIndexOutOfRange();
  int64_t first = 0, last = 0;
  page.KeyRange(&first, &last);
  entries_[size_t(entry)].Lowest = first;
  entries_[size_t(entry)].Highest = last;
  CheckOrderAt(entry);
}

void CDB_Tab::UnmapOwnPagesOn(int32_t page) {
  ForEachOwnPage([page](CDB_TabPage& own) {
    if (own.PageNumber() == page) own.Unmap();
  });
}

void CDB_Tab::DeleteAll() {
  if (!read_page_) return;
  for (const TDB_TabPageContentsEntry& e : entries_) {
    map_.Clear(e.Page);
    read_page_->Map(e.Page, 0, 0);
    read_page_->CDB_TabPage_Header::Format();
    UnmapOwnPagesOn(e.Page);
  }
  entries_.clear();
  lowest_ordered_ = highest_ordered_ = true;
  last_key_ = 0;
}

void CDB_Tab::GetInfo(int32_t info[4]) {
  info[0] = int32_t(entries_.size());
  info[1] = info[2] = info[3] = 0;
  if (entries_.empty()) return;
  CDB_TabPagePtr page(NewPageObject(false));
  page->Map(entries_.back().Page, 0, 0);
  info[1] = page->Capacity();
  info[2] = page->RecordCount();
  info[3] = page->DeletedCount();
}

void CDB_Tab::Flush() {
  PrepareFlush();
  FlushBodies();
  file_.FlatFile().Sync();
  FlushHeaders();
  FinishFlush();
}

void CDB_Tab::PrepareFlush() {
  ForEachOwnPage([](CDB_TabPage& page) { page.PrepareFlush(); });
}

void CDB_Tab::FlushBodies() {
  ForEachOwnPage([](CDB_TabPage& page) { page.FlushBody(); });
}

void CDB_Tab::TakeRetiredBodies(std::vector<TDB_BodyRun>& out) {
  for (CDB_TabPagePtr& retired : retired_) retired->TakeBodyRuns(out);
}

void CDB_Tab::FlushHeaders() {
  ForEachOwnPage([](CDB_TabPage& page) { page.FlushHeader(); });
}

void CDB_Tab::TakeHeaders(std::vector<TDB_HeaderCopy>& out) {
  ForEachOwnPage([&out](CDB_TabPage& page) { page.TakeHeader(out); });
}

void CDB_Tab::FinishFlush() {
  retired_.clear();  // written: unmapping writes nothing more
  const TQsmNativeDateTime now = GetCurrentTimeStampUtc();
  ForEachOwnPage([&now](CDB_TabPage& page) {
    if (page.IsMapped()) page.UnmapIfIdle(now);
  });
}

bool CDB_Tab::AddRefAt(CDB_TabPage& page, int64_t key, uint8_t kind, int32_t counter_offset, int32_t kind_offset) {
  if (key == 0) return true;
  // Records referred to again and again (the sender of every action) are found
  // where the last look-up found them, while the page there is still this
  // table's and the record there still has the key and lives.
  RefHint& hint = ref_hints_[size_t(uint64_t(key) % kRefHints)];
  if (hint.Page == &page && hint.Key == key && page.IsMapped() && page.PageNumber() == hint.PageNumber &&
      page.Kind() == page.TableKind() && hint.Record < page.RecordCount() && page.KeyAt(hint.Record) == key &&
      !page.IsRecordDeleted(hint.Record)) {
    page.AdjustRefCount(hint.Record, counter_offset, kind, kind_offset, 1);
    return true;
  }
  TDB_TabPosition position;
  if (!Locate(kExact, key, page, &position)) return false;
  hint = RefHint{&page, key, page.PageNumber(), position.Record};
  page.AdjustRefCount(position.Record, counter_offset, kind, kind_offset, 1);
  return true;
}

bool CDB_Tab::ReleaseRefAt(CDB_TabPage& page, const TDB_TabPosition& position, int32_t counter_offset,
                           int32_t kind_offset) {
  int32_t left = page.AdjustRefCount(position.Record, counter_offset, 0, kind_offset, -1);
  if (left > 0) return false;
  // A count that went below zero (a damaged record) still ends the record.
  page.MarkDeleted(position.Record);
  return DropIfAllDeleted(page, position.Entry);
}

// ---- packing ----

bool CDB_Tab::CompactOrDrop(int32_t entry, CDB_TabPage& page) {
  page.Map(entries_[size_t(entry)].Page, 0, 0);
  if (page.AllDeleted() || page.Compact() == 0) {
    DropPage(entry, page);
    return true;
  }
  return false;
}

int32_t CDB_Tab::PackStep(int32_t start, CDB_TabPage& a, CDB_TabPage& b, CDB_TabPage& c) {
  const int32_t n = int32_t(entries_.size());
  for (int32_t i = start; i < std::min(n, start + 3); ++i) UnmapOwnPagesOn(entries_[size_t(i)].Page);
  if (CompactOrDrop(start, a)) return start;
  if (start + 1 >= int32_t(entries_.size())) return -1;
  if (CompactOrDrop(start + 1, b)) return start;
  if (a.CanTakeAll(b)) {
    a.MoveFrom(b, b.RecordCount());
    a.SetKeyMark(std::max(a.KeyMark(), b.KeyMark()));
    RefreshEntry(start, a);
    a.Flush();
    DropPage(start + 1, b);
    return start;
  }
  if (start + 2 >= int32_t(entries_.size())) return -1;
  if (CompactOrDrop(start + 2, c)) return start;
  int32_t count = 0;
  if (b.CanSpreadThree(a, c, &count)) {
    a.MoveFrom(b, count);
    b.MoveFrom(c, c.RecordCount());
    b.SetKeyMark(std::max(b.KeyMark(), c.KeyMark()));
    RefreshEntry(start, a);
    RefreshEntry(start + 1, b);
    a.Flush();
    b.Flush();
    DropPage(start + 2, c);
  }
  return start + 1;
}

void CDB_Tab::Pack(int32_t start, bool continuous, const CThread* stop, CMultiLock* lock, bool lock_per_step,
                   const std::vector<int32_t>* near) {
  auto near_step = [this, near](int32_t at) {
    const int32_t n = int32_t(entries_.size());
    for (int32_t i = at; i < std::min(n, at + 3); ++i) {
      if (std::binary_search(near->begin(), near->end(), entries_[size_t(i)].Page)) return true;
    }
    return false;
  };
  CDB_TabPagePtr a(NewPageObject(true)), b(NewPageObject(true)), c(NewPageObject(true));
  CMultiLock* step_lock = lock_per_step ? lock : nullptr;
  while (start >= 0 && !Stopped(stop)) {
    // The page list changes between steps: it is only looked at under the lock.
    if (step_lock) step_lock->LockExclusive();
    struct StepEnd {
      CDB_TabPage* pages[3];
      CMultiLock* lock;
      ~StepEnd() {
        for (CDB_TabPage* page : pages) {
          try {
            page->Unmap();
          } catch (const EException& e) {
            DebugOutError("TaviDB: pack: page not written back: %s\n", DB_Describe(e).c_str());
          }
        }
        if (lock) lock->UnlockExclusive();
      }
    } end{{a.get(), b.get(), c.get()}, step_lock};
    if (near != nullptr) {
      while (start < int32_t(entries_.size()) && !near_step(start)) ++start;
    }
    if (start >= int32_t(entries_.size())) break;
    start = PackStep(start, *a, *b, *c);
    if (!continuous) break;
  }
}

void CDB_Tab::PackIfNeeded(const CThread* stop, CMultiLock* lock) {
  if (!needs_pack_.exchange(false)) return;
  std::vector<int32_t> near;
  bool all = false;
  {
    std::lock_guard<std::mutex> pack(pack_lock_);
    all = std::exchange(pack_all_, false);
    near.swap(pack_pages_);
  }
  std::sort(near.begin(), near.end());
  near.erase(std::unique(near.begin(), near.end()), near.end());
  // A pack that did not get through leaves every page to the next one.
  try {
    Pack(0, true, stop, lock, true, all ? nullptr : &near);
  } catch (...) {
    NotePackDue();
    throw;
  }
  if (Stopped(stop)) NotePackDue();
}
