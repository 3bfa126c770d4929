// TDB_MappedPage: one user's view of one page of a TDB_PagedFile. Subclasses fill
// the hooks (the table pages keep their page header in step through them).
#pragma once

#include <cstdint>

#include "actiondb/paged_file.h"

class TDB_MappedPage {
 public:
  TDB_MappedPage(TDB_PagedFile& file, bool writable);
  // A page still mapped here is an owner's mistake (code 150): it is logged and
  // the page released, since a destructor cannot report it.
  virtual ~TDB_MappedPage();
  TDB_MappedPage(const TDB_MappedPage&) = delete;
  TDB_MappedPage& operator=(const TDB_MappedPage&) = delete;

  // Maps page; mapping the page already mapped does nothing. Loads the blocks of
  // bytes offset .. offset + length - 1 when length >= 1.
  void Map(int32_t page, int32_t offset, int32_t length);
  // Maps a page whose old bytes are of no use (a page being formatted): blocks
  // not loaded become zeros without a read (TDB_FilePage::ZeroUnloaded).
  void MapFresh(int32_t page);
  void Unmap();
  // Unmaps every user of this page, this one last.
  void UnmapAll();
  // Lets every writable user of the page update its bytes (OnFlush), then writes
  // the dirty blocks back.
  void Flush();
  // Flush in three steps, for writing many pages with one sync in between:
  // every writable user's OnFlush, the blocks behind the header, then the header
  // blocks. The caller syncs the file between the last two. The body step
  // changes no byte of the page, so readers may go on meanwhile; it writes
  // without the page lock (only the page's writer may call it).
  void PrepareFlush();
  void FlushBody();
  void FlushHeader();
  // Instead of FlushBody: the dirty runs behind the header for a writer on
  // another thread (TDB_FilePage::TakeBodyRunsLocked).
  void TakeBodyRuns(std::vector<TDB_BodyRun>& out);
  // Instead of FlushHeader: copies of the dirty header blocks for a later
  // write (TDB_FilePage::TakeHeaderLocked).
  void TakeHeader(std::vector<TDB_HeaderCopy>& out);

  bool IsMapped() const { return file_page_ != nullptr; }
  bool IsWritable() const { return writable_; }
  int32_t PageNumber() const { return page_number_; }
  TDB_PagedFile& PagedFile() { return paged_file_; }
  const TDB_PagedFile& PagedFile() const { return paged_file_; }
  // Raises 152 when unmapped.
  TDB_FilePage& FilePage() const {
    if (!file_page_) RaiseNotMapped();
    return *file_page_;
  }

  // Bytes of the mapped page: loaded for reading; loaded and marked dirty for
  // writing (151 on a read-only page, 152 when unmapped, 103 outside the page).
  const uint8_t* ReadBytes(int64_t offset, int64_t length) const {
    TDB_PageGuard guard(lock_);
    return FilePage().BytesForReadLocked(offset, length);
  }
  uint8_t* WriteBytes(int64_t offset, int64_t length) {
    TDB_PageGuard guard(lock_);
    CheckWritable();
    return file_page_->BytesForWriteLocked(offset, length);
  }

 protected:
  virtual void OnMapped() {}
  virtual void OnUnmapping() {}
  virtual void OnFlush() {}
  void CheckWritable() const {
    if (!file_page_ || !writable_) RaiseNotWritable();
  }
  // Blocks at the front of the page that hold its header: they are written after
  // the rest of the page is on disk. 0: no such order.
  int32_t header_bytes_ = 0;

  TDB_PageMutex& lock_;

 private:
  void MapWith(int32_t page, int32_t offset, int32_t length, bool fresh);
  [[noreturn]] static void RaiseNotMapped();
  // 152 when unmapped, else 151.
  [[noreturn]] void RaiseNotWritable() const;
  void Release();
  // OnFlush of every other writable user of the file page (last to first), then its own.
  void LetUsersUpdate();

  TDB_FilePage* file_page_ = nullptr;
  bool writable_;
  TDB_PagedFile& paged_file_;
  int32_t page_number_ = -1;
};
