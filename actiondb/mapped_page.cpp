#include "actiondb/mapped_page.h"

#include "actiondb/db_exception.h"
#include "base/debug_out.h"

TDB_MappedPage::TDB_MappedPage(TDB_PagedFile& file, bool writable)
    : lock_(TDB_PageLock()), writable_(writable), paged_file_(file) {}

TDB_MappedPage::~TDB_MappedPage() {
  if (!file_page_) return;
  DebugOutError("TaviDB: %i (%s): page %d\n", DBERR_MAPPEDPAGE_STILL_MAPPED,
                DB_ErrorText(DBERR_MAPPEDPAGE_STILL_MAPPED), page_number_);
  TDB_PageGuard guard(lock_);
  try {
    file_page_->FlushAll();
  } catch (const EException& e) {
    DebugOutError("TaviDB: page %d not written back: %s\n", page_number_, DB_Describe(e).c_str());
    // The last user's release must not write what failed: a header could land
    // without its records.
    if (file_page_->Users().size() == 1) file_page_->DiscardDirty();
  }
  try {
    Release();
  } catch (const EException& e) {
    DebugOutError("TaviDB: page %d: %s\n", page_number_, DB_Describe(e).c_str());
  }
}

void TDB_MappedPage::RaiseNotMapped() { DB_Raise(DBERR_MAPPEDPAGE_IS_NOT_MAPPED); }

void TDB_MappedPage::RaiseNotWritable() const {
  if (!file_page_) RaiseNotMapped();
  DB_Raise(DBERR_MAPPEDPAGE_IS_READ_ONLY);
}

void TDB_MappedPage::Release() {
  TDB_FilePage* page = file_page_;
  int32_t number = page_number_;
  file_page_ = nullptr;
  page_number_ = -1;
  if (!paged_file_.ReleaseFilePage(this, page, number)) DB_Raise(DBERR_MAPPEDPAGE_UNMAP_INVALID);
}

void TDB_MappedPage::Map(int32_t page, int32_t offset, int32_t length) { MapWith(page, offset, length, false); }

void TDB_MappedPage::MapFresh(int32_t page) { MapWith(page, 0, 0, true); }

void TDB_MappedPage::MapWith(int32_t page, int32_t offset, int32_t length, bool fresh) {
  TDB_PageGuard guard(lock_);
  if (file_page_ && page == page_number_) {
    if (fresh) file_page_->ZeroUnloaded();
    return;
  }
  if (file_page_) {
    if (writable_) Flush();
    OnUnmapping();
    Release();
  }
  file_page_ = paged_file_.GetFilePage(page, this);
  page_number_ = page;
  if (header_bytes_ > 0) file_page_->SetHeaderBlocks(header_bytes_ >> file_page_->BlockShift());
  if (fresh) file_page_->ZeroUnloaded();
  if (length >= 1) file_page_->LoadBytes(offset, length);
  OnMapped();
}

void TDB_MappedPage::LetUsersUpdate() {
  auto& users = file_page_->Users();
  for (size_t i = users.size(); i-- > 0;) {
    if (users[i] != this && users[i]->writable_) users[i]->OnFlush();
  }
  if (writable_) OnFlush();
}

void TDB_MappedPage::Flush() {
  TDB_PageGuard guard(lock_);
  if (!file_page_ || file_page_->DirtyCount() == 0) return;
  LetUsersUpdate();
  file_page_->FlushAll();
}

void TDB_MappedPage::PrepareFlush() {
  TDB_PageGuard guard(lock_);
  if (!file_page_ || file_page_->DirtyCount() == 0) return;
  LetUsersUpdate();
}

void TDB_MappedPage::FlushBody() {
  TDB_FilePage* page = nullptr;
  int32_t header_blocks = 0;
  {
    TDB_PageGuard guard(lock_);
    if (!file_page_ || file_page_->DirtyCount() == 0) return;
    page = file_page_;
    header_blocks = header_bytes_ >> page->BlockShift();
  }
  // Only the owner maps or unmaps this page, so it stays while written.
  if (header_blocks < page->BlockCount()) page->FlushOutsideLock(header_blocks, page->BlockCount() - 1);
}

void TDB_MappedPage::TakeBodyRuns(std::vector<TDB_BodyRun>& out) {
  TDB_PageGuard guard(lock_);
  if (!file_page_ || file_page_->DirtyCount() == 0) return;
  const int32_t header_blocks = header_bytes_ >> file_page_->BlockShift();
  if (header_blocks < file_page_->BlockCount())
    file_page_->TakeBodyRunsLocked(header_blocks, file_page_->BlockCount() - 1, out);
}

void TDB_MappedPage::FlushHeader() {
  TDB_PageGuard guard(lock_);
  if (!file_page_ || file_page_->DirtyCount() == 0) return;
  file_page_->FlushAll();
}

void TDB_MappedPage::TakeHeader(std::vector<TDB_HeaderCopy>& out) {
  TDB_PageGuard guard(lock_);
  if (!file_page_ || file_page_->DirtyCount() == 0) return;
  file_page_->TakeHeaderLocked(out);
}

void TDB_MappedPage::Unmap() {
  TDB_PageGuard guard(lock_);
  if (!file_page_) return;
  // A reader leaves the writers' changes to the writers: they write them back at
  // their own flush points (or their unmap), never at a reader's pace.
  if (writable_) Flush();
  OnUnmapping();
  Release();
}

void TDB_MappedPage::UnmapAll() {
  TDB_PageGuard guard(lock_);
  if (!file_page_) return;
  Flush();
  auto& users = file_page_->Users();
  for (size_t i = users.size(); i-- > 0;) {
    TDB_MappedPage* other = users[i];
    if (other == this) continue;
    other->OnUnmapping();
    other->Release();
  }
  OnUnmapping();
  Release();
}
