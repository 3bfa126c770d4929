#include "actiondb/paged_file.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "actiondb/db_exception.h"
#include "actiondb/mapped_page.h"
#include "base/debug_out.h"

TDB_PagedFile::TDB_PagedFile(TDB_Env* env) : lock_(TDB_PageLock()), flat_(env) {}

TDB_PagedFile::~TDB_PagedFile() {
  try {
    Close();
  } catch (const EException& e) {
    DebugOutError("TaviDB: closing %s: %i (%s)\n", flat_.Path().c_str(), e.Code(), e.Message());
  }
}

void TDB_PagedFile::Open(const char* path, int options) {
  TDB_PageGuard guard(lock_);
  flat_.Open(path, options);
}

void TDB_PagedFile::Create(const char* path, int options, bool overwrite) {
  TDB_PageGuard guard(lock_);
  flat_.Create(path, options, overwrite);
}

void TDB_PagedFile::Close() {
  TDB_PageGuard guard(lock_);
  // Pages still cached belong to mapped pages that were not unmapped; write them
  // back before the file goes. The file is closed even when that fails; the
  // first failure is raised afterwards.
  std::exception_ptr failure;
  for (auto& page : pages_) {
    if (!page) continue;
    try {
      page->FlushAll();
    } catch (...) {
      if (!failure) failure = std::current_exception();
      page->DiscardDirty();
    }
  }
  pages_.clear();
  pages_in_memory_ = 0;
  flat_.Close();
  page_size_ = 0;
  page_count_ = 0;
  reserved_ = 0;
  if (failure) std::rethrow_exception(failure);
}

void TDB_PagedFile::SetLayout(int32_t page_size, int64_t reserved) {
  TDB_PageGuard guard(lock_);
  if (page_size % 4096 != 0) DB_Raise(DBERR_PAGEDFILE_INVALID_PAGE_SIZE);
  if (reserved % 4096 != 0) DB_Raise(DBERR_PAGEDFILE_INVALID_RESERVED_SPACE);
  page_size_ = page_size;
  reserved_ = reserved;
  ResizePageList(PageCountForSize(flat_.GetSize()));
}

void TDB_PagedFile::CheckLayout() const {
  if (!flat_.IsOpen() || reserved_ <= 0 || page_size_ < 1) DB_Raise(DBERR_PAGEDFILE_NOT_OPEN);
}

int32_t TDB_PagedFile::PageCountForSize(int64_t size) const {
  TDB_PageGuard guard(lock_);
  CheckLayout();
  if (size <= reserved_) return 0;
  int64_t count = (size - reserved_) / page_size_;
  if (count > INT32_MAX) DB_Raise(DBERR_PAGELIST_INVALID_PAGE_NO);
  return int32_t(count);
}

void TDB_PagedFile::SetPageCount(int32_t count) {
  TDB_PageGuard guard(lock_);
  CheckLayout();
  if (count < 0) DB_Raise(DBERR_PAGELIST_INVALID_PAGE_NO);
  flat_.SetSize(int64_t(count) * page_size_ + reserved_, false);
  ResizePageList(PageCountForSize(flat_.GetSize()));
}

void TDB_PagedFile::ResizePageList(int32_t count) {
  for (size_t i = size_t(count); i < pages_.size(); ++i) {
    if (pages_[i]) --pages_in_memory_;
  }
  pages_.resize(size_t(count));
  page_count_ = count;
}

TDB_FilePage* TDB_PagedFile::GetFilePage(int32_t page, TDB_MappedPage* user) {
  TDB_PageGuard guard(lock_);
  if (page < 0 || size_t(page) >= pages_.size()) DB_RaiseIndexOutOfRange();
  auto& entry = pages_[size_t(page)];
  if (!entry) {
    entry = std::make_unique<TDB_FilePage>(flat_, PageOffset(page), page_size_, 4096);
    ++pages_in_memory_;
    pages_in_memory_max_ = std::max(pages_in_memory_max_.load(), pages_in_memory_.load());
  }
  entry->Users().push_back(user);
  return entry.get();
}

bool TDB_PagedFile::ReleaseFilePage(TDB_MappedPage* user, TDB_FilePage* file_page, int32_t page) {
  TDB_PageGuard guard(lock_);
  if (page < 0 || size_t(page) >= pages_.size() || pages_[size_t(page)].get() != file_page) return false;
  auto& users = file_page->Users();
  auto it = std::find(users.begin(), users.end(), user);
  if (it != users.end()) users.erase(it);
  if (users.empty() && file_page->Pins() == 0) {
    // Users flush before they release; the file page's destructor writes back
    // (and logs a failure of) whatever is left.
    pages_[size_t(page)].reset();
    --pages_in_memory_;
  }
  return true;
}

void TDB_PagedFile::Unpin(TDB_FilePage* file_page) {
  TDB_PageGuard guard(lock_);
  if (file_page->Unpin() > 0 || !file_page->Users().empty() || page_size_ < 1) return;
  int64_t page = (file_page->Offset() - reserved_) / page_size_;
  if (page < 0 || size_t(page) >= pages_.size() || pages_[size_t(page)].get() != file_page) return;
  pages_[size_t(page)].reset();
  --pages_in_memory_;
}
